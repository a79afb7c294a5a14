#pragma once
// A slice of the scene parts and the geometry combiners: static parts of
// in-memory shapes, gathered up to 256 in a combined part per oc-tree cell,
// lit per vertex into blocks of at most 65,535 vertices (16-bit indices),
// each block one group of the render lists whose elements are its parts.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "fileio/value_nodes.h"
#include "gfx/object_info.h"
#include "gfx/programs.h"
#include "gfx/render_context.h"
#include "gfx/texture.h"
#include "misc/nstl/vector.h"
#include "misc/transform_stack.h"
#include "scene/decals/decal_types.h"
#include "scene/light_state.h"
#include "scene/render_lists.h"
#include "scene/vertex_lighting.h"
#include "scene/volume_node.h"

namespace NGScene
{
class CAnimationWatch;

// An in-memory shape as a geometry node: a box of half-sizes (x, y, z) or a
// sphere of radius x with rings and segments, unit normals, built on demand.
class CShapeGeometry : public CPtrFuncBase<CObjectInfo>
{
	OBJECT_NOCOPY_METHODS(CShapeGeometry);

public:
	enum EKind : int32_t
	{
		BOX = 0,
		SPHERE = 1,
	};
	CShapeGeometry() = default;
	CShapeGeometry(int32_t kind, const CVec3 &size, int32_t detail = 8) : kind(kind), size(size), detail(detail) {}
	void Recalc() override;
	int Serialize(IBinSaver &saver) override;

private:
	int32_t kind = BOX;
	CVec3 size{1, 1, 1};
	int32_t detail = 8;
};

// What the view tells the scene of a part: the flags word (low half the
// part flags, high half the pass bits), the owner the caller associates
// with it, and its id (low 24 bits the caller's number, high 8 the index of
// the part within its object).
struct SPartInfo
{
	// Part flags: bit 0 never settles into a static holder; bits 1, 2 and 3
	// switch lighting switches 0, 1 and 2 on; bit 4 switches 4 off.
	static constexpr uint32_t NEVER_SETTLES = 0x1;
	uint32_t flags = 0;
	CPtr<CObjectBase> owner;
	int32_t id = 0;
	uint16_t GetPassBits() const { return static_cast<uint16_t>(flags >> 16); }
	uint16_t GetPartFlags() const { return static_cast<uint16_t>(flags & 0xFFFF); }
};

// A static part: a geometry node placed by a transform node, in one colour,
// drawn with the scene's material or one of its own.
class CStaticPart : public CObjectBase, public IDecalSurface
{
	OBJECT_NOCOPY_METHODS(CStaticPart);

public:
	CStaticPart() = default;
	// Pass bits of a shape: solid (traces and shadows), not an optional
	// effect, drawn from detail level 0 up.
	static constexpr uint16_t SHAPE_PASS_BITS = 0xC008;

	CStaticPart(CPtrFuncBase<CObjectInfo> *geometry, CFuncBase<SFBTransform> *transform, uint32_t colour)
		: pGeometry(geometry), pTransform(transform), colour(colour)
	{
	}
	// The decal parts lying on it end with it.
	~CStaticPart() override;
	uint16_t GetPassBits() const { return passBits; }
	// Its combined part takes the new bits into its entries.
	void SetPassBits(uint16_t bits);
	// The part's info from the view (pass bits included) and the material it is drawn with.
	void SetInfo(const SPartInfo &info);
	SPartInfo GetInfo() const;
	// The lighting switches from the part flags, the material (unlit, its
	// specular colour) and the lightmap; run whenever one of them is set.
	void UpdateRenderFlags();
	bool NeverSettles() const { return (partFlags & SPartInfo::NEVER_SETTLES) != 0; }
	// Whether its material sends it to a cell's alpha-tested combined parts
	// (a sorted material: the transparent renderer draws them).
	bool IsAlphaTested() const { return IsValid(pMaterial) && pMaterial->IsSorted(); }
	// The geometry (built when missing), or null.
	CObjectInfo *GetGeometry() { return IsValid(pGeometry) ? pGeometry->GetValue() : nullptr; }
	CFuncBase<SFBTransform> *GetTransform() const { return pTransform.GetPtr(); }
	CPtrFuncBase<CObjectInfo> *GetGeometryNode() const { return pGeometry.GetPtr(); }
	// A new geometry node (lightmaps wrap the part's own); its combined part builds again.
	void SetGeometryNode(CPtrFuncBase<CObjectInfo> *geometry);
	// The lightmap texture applied to the part (null: none).
	CPtrFuncBase<NGfx::CTexture> *GetLightmapTexture() const { return pLightmap.GetPtr(); }
	// Moves the part between its combined part's blocks and its lightmapped parts.
	void SetLightmapTexture(CPtrFuncBase<NGfx::CTexture> *texture);
	uint32_t GetColour() const { return colour; }
	SPartLighting &GetLighting() { return lighting; }
	// The world bound of the geometry (zero when there is none).
	virtual SBound GetWorldBound();
	// The node whose new versions move the part's vertices (its transform).
	virtual CVersioningBase *GetPlacementNode() const { return pTransform.GetPtr(); }
	// A geometry node whose new versions its combined part watches too (null:
	// the geometry never changes once built).
	virtual CVersioningBase *GetWatchedGeometryNode() const { return nullptr; }
	// Hands the watch the nodes whose new versions change the part's
	// vertices: with animation its placement (transform or bones).
	virtual void AddWatchedNodes(CAnimationWatch *watch, bool withAnimation);
	// Its material draws its triangles from both sides.
	bool IsTwoSided() const { return IsValid(pMaterial) && pMaterial->GetFlagB(); }
	// The lit vertices the vertex combiner keeps between rebuilds (empty: none).
	std::vector<SShaderLitVertex> &GetVertexCache() { return vertexCache; }
	SBound &GetCachedBound() { return cachedBound; }
	// Drops the kept vertices and the lighting caches, so that the next
	// rebuild computes the part again.
	void ClearCaches();
	// The geometry's positions and normals (packed) in world space, one
	// normal per vertex record.
	virtual void ComputeWorldVertices(const CObjectInfo &info, std::vector<CVec3> *positions, std::vector<uint32_t> *normals);
	// Null: drawn with the scene's material.
	IMaterial *GetMaterial() const { return pMaterial.GetPtr(); }
	void SetMaterial(IMaterial *material)
	{
		pMaterial = material;
		UpdateRenderFlags();
	}
	// The owner and the part's number in it name the part to decals across
	// re-creation; index -1 (the default) takes no decals.
	void SetDecalKey(CObjectBase *owner, int32_t index)
	{
		pOwner = owner;
		nIndex = index;
	}
	SDecalKey GetDecalKey() const override { return SDecalKey{pOwner.GetPtr(), nIndex}; }
	bool GetSurfaceGeometry(std::vector<CVec3> *positions, std::vector<uint16_t> *triangles) override;
	CObjectInfo *GetSurfaceInfo() override
	{
		CObjectInfo *info = GetGeometry();
		return IsValidObject(info) ? info : nullptr;
	}
	SHMatrix GetSurfacePlacement() const override;
	const CObjectBase *GetSurfaceNode() const override { return pGeometry.GetPtr(); }
	void HoldDecalPart(CObjectBase *decalPart) override;
	// The decal parts kept (dead ones included until the next compaction).
	int GetHeldDecalPartCount() const { return static_cast<int>(decalParts.size()); }
	// The combined part that lists the part (null while it is in none).
	CCombinedPart *GetCombinedPart() const { return pCombined.GetPtr(); }
	void SetCombinedPart(CCombinedPart *combined) { pCombined = combined; }
	// The visibility factor a fader gives the part, kept within 0..1; not
	// saved: the fader sets it again every drawn frame.
	void SetFade(float value) { fFade = value > 1 ? 1 : (value > 0 ? value : 0); }
	float GetFade() const { return fFade; }
	// The opacity (kept within 0..1) and the material parameter word its
	// material draws it with; parts of one material and both values share a
	// material group.
	void SetOpacity(float value);
	float GetOpacity() const { return fOpacity; }
	void SetMaterialParam(int32_t value);
	int32_t GetMaterialParam() const { return nMaterialParam; }
	int Serialize(IBinSaver &saver) override;

private:
	CObj<CPtrFuncBase<CObjectInfo>> pGeometry;
	CObj<CFuncBase<SFBTransform>> pTransform;
	uint32_t colour = 0xFFFFFFFFu;
	uint16_t passBits = SHAPE_PASS_BITS;
	SPartLighting lighting;
	CObj<IMaterial> pMaterial;
	CPtr<CObjectBase> pOwner;
	int32_t nIndex = -1;
	CPtr<CCombinedPart> pCombined;
	uint16_t partFlags = 0;
	int32_t id = 0;
	float fFade = 1;
	float fOpacity = 1;
	int32_t nMaterialParam = 0;
	CObj<CPtrFuncBase<NGfx::CTexture>> pLightmap;
	// The parts drawing decals on this one: they go with it.
	nstl::vector<CObj<CObjectBase>> decalParts;
	std::vector<SShaderLitVertex> vertexCache;
	SBound cachedBound;
};

// A unit normal as the combiners pack it: bytes z, y, x from the lowest, top byte 255.
uint32_t PackPartNormal(CVec3 normal);

// The part's vertices in world space, lit per vertex by the state, one per
// vertex record of the geometry; the part's world bound comes back too.
// False when the geometry has no vertices or its tables do not agree.
bool WritePartLitVertices(CStaticPart *part, const CObjectInfo &info, const SPerVertexLightState &state, SShaderLitVertex *out, SBound *worldBound);

// Gives a part its fade, opacity or material parameter; any other object ignores it.
void SetPartFade(CObjectBase *object, float value);
void SetOpacity(CObjectBase *object, float value);
void SetMaterialParam(CObjectBase *object, int32_t value);

// A selection of parts by their pass bits: a part is taken when its bits
// share one with any and hold every bit of all.
struct SSelectionMask
{
	uint16_t any = 0xFFFF;
	uint16_t all = 0;
	bool Selects(uint16_t bits) const { return (bits & any) != 0 && (bits & all) == all; }
};

// The device geometry of one block: its vertices copied into a range of a
// shared vertex buffer, made again when the block gets new vertices or the
// range was lost (a device reset).
class CBlockVertices : public CPtrFuncBase<NGfx::CGeometry>
{
	OBJECT_NOCOPY_METHODS(CBlockVertices);

public:
	void SetVertices(std::vector<NGfx::SGeomVecFull> &&newVertices);
	const std::vector<NGfx::SGeomVecFull> &GetVertices() const { return vertices; }
	bool NeedUpdate() override { return changed; }
	void Recalc() override;

private:
	std::vector<NGfx::SGeomVecFull> vertices;
	bool changed = false;
};

// The triangle lists of one block, one per element (part): each points at
// the element's indices in the block's own index array.
class CBlockTriLists : public CFuncBase<std::vector<NGfx::STriListRange>>
{
	OBJECT_NOCOPY_METHODS(CBlockTriLists);

public:
	// elementTriangles: each element's triangle count, in index order.
	void Set(std::vector<uint16_t> &&newIndices, const std::vector<int32_t> &elementTriangles);
	int32_t GetTriangleCount() const { return static_cast<int32_t>(indices.size() / 3); }

private:
	std::vector<uint16_t> indices;
};

// Where a part's vertices go when parts are packed into blocks of at most
// 65,535 vertices (16-bit indices): its block and its first vertex in it. A
// part of more than 65,535 vertices cannot be drawn with 16-bit indices: it
// gets block -1 and a console line, never truncated indices.
struct SBlockPlace
{
	int32_t block = 0;
	int32_t firstVertex = 0;
};
constexpr int32_t MAX_BLOCK_VERTICES = 65535;
std::vector<SBlockPlace> PlaceInBlocks(const std::vector<int32_t> &vertexCounts, int32_t *blockCount);

class CMeshCombiner;
class CTransparentRenderer;

// What the parts of one material group of a combined part share: their own
// material (null: the scene's), opacity, parameter word and lightmap.
struct SMaterialGroup
{
	CPtr<IMaterial> material;
	float opacity = 1;
	int32_t param = 0;
	CObj<CPtrFuncBase<NGfx::CTexture>> lightmap;
	int Serialize(IBinSaver &saver);
};

// A part of a combined part as its draw reads it: the flags word (low half
// the part flags, high half the pass bits) and its material group.
struct SCombinedEntry
{
	int32_t flags = static_cast<int32_t>(0xFFFF0000u);
	int32_t group = 0;
	uint16_t GetPassBits() const { return static_cast<uint16_t>(static_cast<uint32_t>(flags) >> 16); }
};

// A part whose geometry is in world space already.
class CNonePart : public CStaticPart
{
	OBJECT_NOCOPY_METHODS(CNonePart);

public:
	CNonePart() = default;
	CNonePart(CPtrFuncBase<CObjectInfo> *geometry, uint32_t colour);
};

// A part placed by a transform node that may move. Each frame it is placed
// again when its transform changed, in the moving holder of the cell its
// moved bound chooses; on its third frame in a row without a change it
// settles into that cell's static holder, unless it never settles.
class CDynamicPart : public CStaticPart
{
	OBJECT_NOCOPY_METHODS(CDynamicPart);

public:
	CDynamicPart() = default;
	CDynamicPart(CPtrFuncBase<CObjectInfo> *geometry, CFuncBase<SFBTransform> *transform, uint32_t colour, bool neverSettles)
		: CStaticPart(geometry, transform, colour), neverSettles(neverSettles)
	{
	}
	// Once per frame, before the walk.
	virtual void UpdatePlacement(CVolumeNode *root, CFuncBase<SPerVertexLightState> *lighting);
	CMeshCombiner *GetCombiner() const { return combiner.GetPtr(); }
	// In a static holder (settled), a moving one, or nowhere.
	bool IsSettled() const { return settled; }
	int Serialize(IBinSaver &saver) override;

protected:
	void SetCombiner(CMeshCombiner *next);

private:
	SBound localBound{CVec3(0, 0, 0), 1e20f, CVec3(1e20f, 1e20f, 1e20f)};
	int32_t transformVersion = 0;
	int32_t frameCounter = 0;
	bool neverSettles = false;
	bool settled = false;
	CPtr<CMeshCombiner> combiner;
};

// A part whose geometry itself changes (its bound node says where it is),
// at a transform node or at the identity. Placed in the moving holder of the
// bound's cell while its geometry or transform changes and again whenever
// its bound changes; it settles after four frames whose geometry was
// examined but unchanged, unless it never settles.
class CDynamicGeometryPart : public CDynamicPart
{
	OBJECT_NOCOPY_METHODS(CDynamicGeometryPart);

public:
	CDynamicGeometryPart() = default;
	CDynamicGeometryPart(CPtrFuncBase<CObjectInfo> *geometry, CFuncBase<SFBTransform> *transform, uint32_t colour, CFuncBase<SBound> *bound)
		: CDynamicPart(geometry, transform, colour, false), pBound(bound)
	{
	}
	void UpdatePlacement(CVolumeNode *root, CFuncBase<SPerVertexLightState> *lighting) override;
	CVersioningBase *GetWatchedGeometryNode() const override { return GetGeometryNode(); }
	// Its geometry, then its transform when it has one, with animation or without.
	void AddWatchedNodes(CAnimationWatch *watch, bool withAnimation) override;
	// 2 not placed, 1 in a moving holder, 0 in a static one.
	int32_t GetPlacementState() const { return placementState; }
	int Serialize(IBinSaver &saver) override;

private:
	CObj<CFuncBase<SBound>> pBound;
	int32_t boundVersion = 0;
	int32_t transformSeen = 0;
	int32_t geometryVersion = 0;
	int32_t geometryStamp = 0;
	int32_t stillFrames = 0;
	int32_t placementState = 2;
};

// The combined part of one holder of a cell: up to 256 static parts drawn
// from one vertex array, rebuilt when a part came or left, a part's
// transform moved or the lights changed. Its parts are listed by its
// per-material combiner, in the order they came, which is the order of its
// blocks, entries and material groups. Parts that carry a lightmap are
// drawn instead through the geometry combiners: a per-material combiner of
// those parts, its vertex combiner and its two index combiners, each rebuilt
// by the value-node rule when what feeds it changed.
class CMeshCombiner : public CCombinedPart
{
	OBJECT_NOCOPY_METHODS(CMeshCombiner);

public:
	static constexpr int MAX_PARTS = 256;

	// Made with an empty per-material combiner.
	CMeshCombiner();
	// Parts their owners let go no longer count.
	bool HoldsParts() const override;
	bool IsFull() const { return GetPartCount() >= MAX_PARTS; }
	int GetPartCount() const { return static_cast<int>(Parts().size()); }
	CStaticPart *GetPart(int index) const { return Parts()[index].GetPtr(); }
	// A CPerMaterialCombiner (scene/view/geometry_combiners.h) listing the parts.
	CObjectBase *GetPerMaterialCombiner() const { return pPerMaterial.GetPtr(); }
	// Combined parts of one list are told apart by their key (the scene's are all 0).
	int32_t GetKey() const { return key; }
	// 1 in a cell's static holder, 0 in its moving one.
	uint8_t IsSettled() const { return settled; }
	// The scene's light-state node the parts are lit by (null until given).
	CFuncBase<SPerVertexLightState> *GetLightingNode() const { return pLighting.GetPtr(); }
	// Kept with the combined part and saved: a mask of its parts, and the
	// parts (in the per-material combiner's order) hidden in the occlusion
	// frame named.
	using TPartBits = std::array<uint32_t, 8>;
	const TPartBits &GetPartMask() const { return partMask; }
	int32_t GetOcclusionFrame() const { return occlusionFrame; }
	const TPartBits &GetHiddenSet() const { return hiddenSet; }
	void AddPart(CStaticPart *part);
	void RemovePart(CStaticPart *part);
	// The next update builds the vertices again (a part's geometry changed).
	void MarkChanged();
	// The next draw takes the parts' flags and material groups again.
	void MarkGroupsChanged() { dirty = 1; }
	// A part's opacity or parameter word changed: its material groups (and
	// the order of the lightmapped parts) are made again, its vertices stay.
	void MarkBindingChanged();
	// One entry per part and the material groups, brought up to date when
	// parts came or left or a part's flags or material binding changed.
	void UpdateGroups();
	const std::vector<SCombinedEntry> &GetEntries() const { return entries; }
	const std::vector<SMaterialGroup> &GetMaterialGroups() const { return materialGroups; }
	// The first combined part with room and the key of the holder's list the
	// part goes to (alpha-tested or other), or a new one lit by the lighting
	// node; settled tells a static holder from a moving one.
	static CMeshCombiner *FindOrCreate(SPartHolder &holder, const CStaticPart *part, CFuncBase<SPerVertexLightState> *lighting, bool settled,
		int32_t key = 0);
	// In a cell's alpha-tested list: its parts are drawn by the transparent
	// renderer, each visible element a group of its own.
	bool IsAlphaTested() const { return alphaTested; }
	// Hands every selected element the clip volume sees to the renderer, keyed
	// by its sphere's depth along the renderer's view. Answers their number.
	int32_t AddToTransparent(CTransparentRenderer *renderer, CTransformStack &clip, const SSelectionMask &selection, IMaterial *material);
	// The bound of every part's world bound, computed on floats.
	SBound GetBound();
	// Rebuilds the vertices and indices when a part was added or left (its
	// owner let it go) or the light state's version moved. A combined part made without a
	// lighting node takes the one given.
	void Update(CFuncBase<SPerVertexLightState> *lightState);
	// One group per block in the render lists (its bound grows their box even
	// when it is out of view), with the block's parts that the selection takes
	// and the clip volume sees as the visible elements of the material.
	// Answers the number of elements found visible.
	int32_t AddToRenderLists(SRenderLists &lists, CTransformStack &clip, const SSelectionMask &selection, IMaterial *material);
	int GetBlockCount() const { return static_cast<int>(blocks.size()); }
	int GetVertexCount() const;
	// The vertices and triangle lists of a block as the render lists draw them.
	const SGeometryTriple &GetBlockGeometry(int block) const { return blocks[block]->triple; }
	// The combiners of the lightmapped parts (a CCombinerSet), made on first
	// use; null while no part carried a lightmap.
	CObjectBase *GetLightmapCombiners() const { return pLightmapped.GetPtr(); }
	// Where a part is drawn: its block's (or the combiners') vertices and
	// triangle lists, its element index there and its sphere; false when the
	// part is not drawn here.
	bool FindElement(const CStaticPart *part, CPtrFuncBase<NGfx::CGeometry> **vertices, CFuncBase<std::vector<NGfx::STriListRange>> **triLists,
		int32_t *element, CVec4 *sphere);
	// The scene's frame number of the last walk that drew this combined part.
	int32_t lastDrawnFrame = 0;
	// Chunks 2 the per-material combiner, 3 the key, 4 the part mask, 5 the
	// occlusion frame, 6 the hidden set, 7 the entries, 8 the material groups,
	// 9 the lighting node, 10 dirty, 11 settled, 12 alpha-tested. A chunk that
	// does not hold what it should is refused: a foreign per-material combiner
	// or lighting node reads as a new empty one or none, entries that do not
	// match the parts are made again.
	int Serialize(IBinSaver &saver) override;

private:
	struct SBlock
	{
		CObj<CBlockVertices> vertices;
		CObj<CBlockTriLists> triLists;
		// The triangles cast into the shadow map (index set 0) where some part
		// casts fewer than it draws; else null and set 0 is triLists.
		CObj<CBlockTriLists> casterLists;
		SGeometryTriple triple;
		// Element i is part elementParts[i], seen by the clip volume as
		// elementSpheres[i], its vertices in the box elementBoxes[i].
		std::vector<int32_t> elementParts;
		std::vector<CVec4> elementSpheres;
		std::vector<SBound> elementBoxes;
		SBound bound;
		// The transparent renderer's view of the block (alpha-tested only).
		CObj<CObjectBase> transparentHolder;
	};
	// Lists the lightmapped parts in the combiners (made on first need).
	void UpdateLightmapped(CFuncBase<SPerVertexLightState> *lightState);
	// The part's index in the list, -1 when it is not listed or not alive.
	int32_t PartIndex(const CStaticPart *part) const;
	int32_t AddLightmappedToRenderLists(SRenderLists &lists, CTransformStack &clip, const SSelectionMask &selection, IMaterial *material);
	// Adds the group's items: the visible elements of each material group,
	// groups in the order their first visible element came.
	void AddGroupItems(SRenderLists &lists, int32_t group, const std::vector<int32_t> &groupOrder,
		const std::vector<std::array<uint32_t, 8>> &visible, IMaterial *material);

	const nstl::vector<CPtr<CStaticPart>> &Parts() const;

	// Plain references in the per-material combiner: a part lives as long as
	// its owner holds it, and a released part leaves at the next update.
	CObj<CObjectBase> pPerMaterial;
	int32_t key = 0;
	TPartBits partMask{};
	int32_t occlusionFrame = 0;
	TPartBits hiddenSet{};
	CObj<CFuncBase<SPerVertexLightState>> pLighting;
	uint8_t settled = 0;
	// A CCombinerSet (scene/view/geometry_combiners.h): the parts with a lightmap.
	CObj<CObjectBase> pLightmapped;
	// The transform versions the vertices were made with, one per part, and
	// the watched geometry versions.
	std::vector<int32_t> transformVersions;
	std::vector<int32_t> geometryVersions;
	// Held by pointer: the render lists keep the triples' addresses for a draw.
	std::vector<std::unique_ptr<SBlock>> blocks;
	int32_t lightVersion = 0;
	std::vector<SCombinedEntry> entries;
	std::vector<SMaterialGroup> materialGroups;
	uint8_t dirty = 1;
	bool alphaTested = false;
	bool changed = true;
	bool boundValid = false;
	SBound bound;
};
} // namespace NGScene
