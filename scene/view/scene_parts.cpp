/*
 * Gathers placed parts into combined meshes and lists these for drawing. A CMeshCombiner keeps its
 * parts in order of arrival; Update lights their vertices into blocks whenever a light, geometry
 * or placement version moves or the changed flag is set. AddToRenderLists, AddToTransparent and
 * FindElement then read those blocks, which hold indexes into the part list, so Update has to
 * follow a change of that list before they run. Lightmapped parts go through a CCombinerSet
 * instead, unless the combiner is alpha-tested. Moving parts pick their combiner in
 * UpdatePlacement. The dirty flag asks only for new material groups.
 */
#include "scene/view/scene_parts.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "console/console_stream.h"
#include "gfx/linear_buffer.h"
#include "misc/class_registry.h"
#include "scene/particles/transparent_renderer.h"
#include "scene/scene_registration.h"
#include "scene/view/geometry_combiners.h"

REGISTER_CLASS(0x02662160, NGScene::CNonePart)
REGISTER_CLASS(0x02662161, NGScene::CStaticPart)
REGISTER_CLASS(0x02662163, NGScene::CDynamicPart)
REGISTER_CLASS(0x02662165, NGScene::CDynamicGeometryPart)
REGISTER_CLASS(0x11791170, NGScene::CMeshCombiner)
// Our own id: an in-memory shape has no record to be built from.
REGISTER_CLASS(0x7E5C0001, NGScene::CShapeGeometry)
DEFINE_REGISTRATION_UNIT(SceneParts)

namespace NGScene
{
// Packs a normal into four bytes with z lowest, then y, then x, and a full 255 on top that
// WritePartLitVertices may replace with a blend weight. A component maps as f * 127 + 128, so -1
// gives 1, 0 gives 128 and 1 gives 255.
uint32_t PackPartNormal(CVec3 n)
{
	Normalize(&n);
	auto b = [](float f) {
		// A NaN component fails the comparison with itself and is packed as 128, the code of zero,
		// because rounding a NaN to an integer has no defined result.
		if (!(f == f))
			return 128u;
		return static_cast<uint32_t>(std::clamp(static_cast<int>(std::lround(f * 127.0f + 128.0f)), 0, 255));
	};
	return b(n.z) | (b(n.y) << 8) | (b(n.x) << 16) | (255u << 24);
}

namespace
{
// Each vertex gets a position of its own, so the position map is one to one here. The index is 16
// bits wide, which limits a shape to 65,536 vertices.
void AddVertex(CObjectInfo *info, const CVec3 &position, const CVec3 &normal)
{
	info->positions.push_back(position);
	SPackedVertex vertex;
	vertex.normal = normal;
	info->packedVertices.push_back(vertex);
	info->positionMap.push_back(static_cast<uint16_t>(info->positions.size() - 1));
}

// Builds a box from half sizes, so h = (1, 2, 3) spans -1..1, -2..2 and -3..3. The six faces share
// no vertices, as each needs its own flat normal: 24 vertices and 12 triangles in all.
void BuildBox(CObjectInfo *info, const CVec3 &h)
{
	// Each row names the two axes that span the face and then the axis of its normal. Rows come in
	// pairs, the even one for the positive side and the odd one for the negative side.
	static const int axes[6][3] = {{0, 1, 2}, {0, 1, 2}, {1, 2, 0}, {1, 2, 0}, {2, 0, 1}, {2, 0, 1}};
	for (int face = 0; face < 6; ++face)
	{
		const float sign = (face & 1) ? -1.0f : 1.0f;
		const int n = axes[face][2], a = axes[face][0], b = axes[face][1];
		const uint16_t first = static_cast<uint16_t>(info->positions.size());
		for (int corner = 0; corner < 4; ++corner)
		{
			float p[3], nv[3] = {0, 0, 0};
			const float hs[3] = {h.x, h.y, h.z};
			p[n] = sign * hs[n];
			p[a] = ((corner == 1 || corner == 2) ? 1.0f : -1.0f) * hs[a];
			// The factor sign mirrors the second axis on the negative faces. Without it their
			// corners would run the other way round when seen from outside, and the two sides of
			// the box would have opposite winding.
			p[b] = (corner >= 2 ? 1.0f : -1.0f) * hs[b] * sign;
			nv[n] = sign;
			AddVertex(info, CVec3(p[0], p[1], p[2]), CVec3(nv[0], nv[1], nv[2]));
		}
		info->triangles.push_back(STriangle(first, uint16_t(first + 1), uint16_t(first + 2)));
		info->triangles.push_back(STriangle(first, uint16_t(first + 2), uint16_t(first + 3)));
	}
}

// Builds a sphere from rings of latitude, from the +z pole to the -z pole, with twice as many
// segments around. The clamp to 64 rings keeps the vertices at 65 * 129 = 8,385 at most, well
// within 16-bit indices.
void BuildSphere(CObjectInfo *info, float radius, int detail)
{
	const int rings = std::clamp(detail, 3, 64);
	const int segments = rings * 2;
	const float pi = 3.14159265f;
	for (int r = 0; r <= rings; ++r)
	{
		const float theta = pi * static_cast<float>(r) / static_cast<float>(rings);
		// The loop includes s == segments, so the first column is repeated at the full turn. The
		// triangle loop can then use s + 1 without wrapping round.
		for (int s = 0; s <= segments; ++s)
		{
			const float phi = 2 * pi * static_cast<float>(s) / static_cast<float>(segments);
			const CVec3 n(std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi), std::cos(theta));
			AddVertex(info, n * radius, n);
		}
	}
	for (int r = 0; r < rings; ++r)
		for (int s = 0; s < segments; ++s)
		{
			// A ring holds segments + 1 vertices, so b is the vertex right below a on the next
			// ring. With 3 rings and 6 segments, r = 1 and s = 2 give a = 9 and b = 16.
			const uint16_t a = static_cast<uint16_t>(r * (segments + 1) + s);
			const uint16_t b = static_cast<uint16_t>(a + segments + 1);
			info->triangles.push_back(STriangle(a, b, uint16_t(a + 1)));
			info->triangles.push_back(STriangle(uint16_t(a + 1), b, uint16_t(b + 1)));
		}
}
// The box around spheres (centre, radius), computed on floats.
SBound BoundOfSpheres(const std::vector<CVec4> &spheres)
{
	CVec3 lo(1e38f, 1e38f, 1e38f), hi(-1e38f, -1e38f, -1e38f);
	for (const CVec4 &s : spheres)
	{
		lo = CVec3(std::min(lo.x, s.x - s.w), std::min(lo.y, s.y - s.w), std::min(lo.z, s.z - s.w));
		hi = CVec3(std::max(hi.x, s.x + s.w), std::max(hi.y, s.y + s.w), std::max(hi.z, s.z + s.w));
	}
	SBound bound;
	// With no spheres lo stays above hi, and the bound is returned as constructed instead of being
	// computed from the huge start values.
	if (lo.x <= hi.x)
	{
		bound.centre = (lo + hi) * 0.5f;
		bound.halfSize = (hi - lo) * 0.5f;
		bound.radius = Length(bound.halfSize);
	}
	return bound;
}

// A block of an alpha-tested combined part as the transparent renderer
// draws it: its device vertices, their positions and one range per element.
class CTransparentBlock : public ITransparentHolder
{
	OBJECT_NOCOPY_METHODS(CTransparentBlock);

public:
	CObj<CBlockVertices> vertices;
	CObj<CBlockTriLists> triLists;
	std::vector<CVec3> positions;

	NGfx::CGeometry *GetTransparentGeometry() override { return IsValid(vertices) ? vertices->GetValue() : nullptr; }
	const std::vector<CVec3> &GetTransparentPositions() override { return positions; }
	// The group is the element number that AddToTransparent hands to the renderer. The range
	// points into the index storage of triLists and is valid only until that list is set again;
	// for a number out of range nothing is written.
	bool GetTransparentRange(int32_t group, STransparentRange *range) override
	{
		if (!IsValid(triLists))
			return false;
		const std::vector<NGfx::STriListRange> &ranges = triLists->GetValue();
		if (group < 0 || group >= static_cast<int32_t>(ranges.size()))
			return false;
		range->indices = ranges[group].indices;
		range->triCount = ranges[group].triCount;
		return true;
	}
};
} // namespace

// A sphere takes its radius from size.x and ignores y and z; a box takes all three as half sizes.
// Any kind other than SPHERE is built as a box.
void CShapeGeometry::Recalc()
{
	CObjectInfo *info = new CObjectInfo;
	if (kind == SPHERE)
		BuildSphere(info, size.x, detail);
	else
		BuildBox(info, size);
	info->triangleCount = static_cast<int32_t>(info->triangles.size());
	pValue = info;
}

int CShapeGeometry::Serialize(IBinSaver &saver)
{
	saver.DataChunk(1, &kind, 4, 1);
	saver.DataChunk(2, &size, 12, 1);
	saver.DataChunk(3, &detail, 4, 1);
	return 0;
}

// This and the two setters below accept any object. One that is not a CStaticPart, or a null
// pointer, fails the cast and is left alone.
void SetPartFade(CObjectBase *object, float value)
{
	if (CStaticPart *part = dynamic_cast<CStaticPart *>(object))
		part->SetFade(value);
}

void SetOpacity(CObjectBase *object, float value)
{
	if (CStaticPart *part = dynamic_cast<CStaticPart *>(object))
		part->SetOpacity(value);
}

void SetMaterialParam(CObjectBase *object, int32_t value)
{
	if (CStaticPart *part = dynamic_cast<CStaticPart *>(object))
		part->SetMaterialParam(value);
}

// Limits the opacity to 0..1; a NaN fails both comparisons and becomes 0. Opacity is part of the
// material group and not of the vertices, so the combiner is told of a binding change and its
// blocks stay as they are.
void CStaticPart::SetOpacity(float value)
{
	fOpacity = value > 1 ? 1 : (value > 0 ? value : 0);
	if (CMeshCombiner *combined = dynamic_cast<CMeshCombiner *>(pCombined.GetPtr()))
		combined->MarkBindingChanged();
}

void CStaticPart::SetMaterialParam(int32_t value)
{
	nMaterialParam = value;
	if (CMeshCombiner *combined = dynamic_cast<CMeshCombiner *>(pCombined.GetPtr()))
		combined->MarkBindingChanged();
}

CNonePart::CNonePart(CPtrFuncBase<CObjectInfo> *geometry, uint32_t colour) : CStaticPart(geometry, new CCFBTransform(SFBTransform()), colour) {}

// Positions and normals are filled separately: one position per entry of info.positions and one
// normal per packed vertex. The two lists may differ in length and are joined only through the
// position map. Normals are rotated and then brought back to unit length by PackPartNormal.
// Without a transform the identity is used.
void CStaticPart::ComputeWorldVertices(const CObjectInfo &info, std::vector<CVec3> *positions, std::vector<uint32_t> *normals)
{
	const SHMatrix m = IsValid(pTransform) ? pTransform->GetValue().forward : SHMatrix::Identity();
	positions->clear();
	for (const CVec3 &p : info.positions)
		positions->push_back(m.TransformPoint(p).GetXYZ());
	normals->resize(info.packedVertices.size());
	for (size_t v = 0; v < info.packedVertices.size(); ++v)
		(*normals)[v] = PackPartNormal(m.RotateVector(info.packedVertices[v].normal));
}

// Transforms every position and boxes the results, which is tighter than transforming a local box
// but costs a pass over all positions on each call. The radius is the half diagonal of the box. A
// part without geometry, positions or a transform gives a default bound.
SBound CStaticPart::GetWorldBound()
{
	CObjectInfo *info = GetGeometry();
	if (!info || info->positions.empty() || !IsValid(pTransform))
		return SBound();
	CVec3 lo(1e38f, 1e38f, 1e38f), hi(-1e38f, -1e38f, -1e38f);
	const SHMatrix &m = pTransform->GetValue().forward;
	for (const CVec3 &p : info->positions)
	{
		const CVec3 w = m.TransformPoint(p).GetXYZ();
		lo = CVec3(std::min(lo.x, w.x), std::min(lo.y, w.y), std::min(lo.z, w.z));
		hi = CVec3(std::max(hi.x, w.x), std::max(hi.y, w.y), std::max(hi.z, w.z));
	}
	SBound b;
	b.centre = (lo + hi) * 0.5f;
	b.halfSize = (hi - lo) * 0.5f;
	b.radius = Length(b.halfSize);
	return b;
}

// The vertex cache and the lighting switches are not written. The switches follow from the flags,
// the material and the lightmap, as UpdateRenderFlags shows.
int CStaticPart::Serialize(IBinSaver &saver)
{
	saver.AddObj(1, &pGeometry);
	saver.AddObj(2, &pTransform);
	saver.DataChunk(3, &colour, 4, 1);
	saver.DataChunk(4, &passBits, 2, 1);
	saver.AddObj(5, &pMaterial);
	saver.AddPtr(6, &pOwner);
	saver.DataChunk(7, &nIndex, 4, 1);
	saver.AddPtr(8, &pCombined);
	saver.DataChunk(9, &partFlags, 2, 1);
	saver.DataChunk(10, &id, 4, 1);
	saver.AddObj(11, &pLightmap);
	saver.AddObjVector(12, &decalParts);
	saver.DataChunk(13, &fOpacity, 4, 1);
	saver.DataChunk(14, &nMaterialParam, 4, 1);
	return 0;
}

// The decal parts held here end with the part they lie on, even if something else still refers to
// them.
CStaticPart::~CStaticPart()
{
	for (CObj<CObjectBase> &decalPart : decalParts)
		if (IsValid(decalPart))
			decalPart->ForceDestroyContents();
}

// Keeps a decal part for as long as this part lives. If 20 of 32 entries are dead when the next
// one comes, the list shrinks to 12 and grows to 13, and is next swept when it has reached 32
// again.
void CStaticPart::HoldDecalPart(CObjectBase *decalPart)
{
	// Dead entries are let go only now and then: at every 32nd entry.
	if (decalParts.size() % 32 == 0)
		decalParts.erase(std::remove_if(decalParts.begin(), decalParts.end(), [](const CObj<CObjectBase> &held) { return !IsValid(held); }),
			decalParts.end());
	decalParts.push_back(decalPart);
}

void CStaticPart::AddWatchedNodes(CAnimationWatch *watch, bool withAnimation)
{
	if (withAnimation)
		watch->AddNode(GetPlacementNode());
}

// The flag is ignored here: both the geometry and the transform are watched on every call, since
// either one can change the vertices.
void CDynamicGeometryPart::AddWatchedNodes(CAnimationWatch *watch, bool)
{
	watch->AddNode(GetGeometryNode());
	watch->AddNode(GetTransform());
}

void CStaticPart::ClearCaches()
{
	vertexCache.clear();
	vertexCache.shrink_to_fit();
	lighting.ClearCaches();
}

// The caches belong to the old geometry and have to go with it. The full MarkChanged is needed
// because the new node may carry the same version number as the old one, which a version check
// would miss.
void CStaticPart::SetGeometryNode(CPtrFuncBase<CObjectInfo> *geometry)
{
	pGeometry = geometry;
	ClearCaches();
	if (CMeshCombiner *combined = dynamic_cast<CMeshCombiner *>(pCombined.GetPtr()))
		combined->MarkChanged();
}

// The texture has to be stored before UpdateRenderFlags, which reads it to decide on the static
// point lights. The combiner is rebuilt because gaining or losing a lightmap moves the part
// between the blocks and the combiner set.
void CStaticPart::SetLightmapTexture(CPtrFuncBase<NGfx::CTexture> *texture)
{
	pLightmap = texture;
	UpdateRenderFlags();
	if (CMeshCombiner *combined = dynamic_cast<CMeshCombiner *>(pCombined.GetPtr()))
		combined->MarkChanged();
}

// Gives the surface in the part's own space; GetSurfacePlacement has the matrix to the world.
// Triangles are turned from vertex indexes into position indexes, so vertices that differ only in
// normal or texture coordinates fall together. With the map {0, 0, 1}, triangle 0, 1, 2 becomes 0,
// 0, 1 and is dropped as having no area.
bool CStaticPart::GetSurfaceGeometry(std::vector<CVec3> *positions, std::vector<uint16_t> *triangles)
{
	CObjectInfo *info = GetGeometry();
	if (!IsValidObject(info))
		return false;
	positions->assign(info->positions.begin(), info->positions.end());
	triangles->clear();
	const size_t vertexCount = info->packedVertices.size();
	// A vertex beyond the end of the map stands for the position of the same number; the range
	// check on the positions below still applies to it.
	auto position = [&](uint16_t vertex) { return vertex < info->positionMap.size() ? info->positionMap[vertex] : vertex; };
	for (const STriangle &t : info->triangles)
	{
		if (t.i1 >= vertexCount || t.i2 >= vertexCount || t.i3 >= vertexCount)
			continue;
		const uint16_t a = position(t.i1), b = position(t.i2), c = position(t.i3);
		if (a == b || b == c || a == c || a >= positions->size() || b >= positions->size() || c >= positions->size())
			continue;
		triangles->insert(triangles->end(), {a, b, c});
	}
	return true;
}

SHMatrix CStaticPart::GetSurfacePlacement() const
{
	return IsValid(pTransform) ? pTransform->GetValue().forward : SHMatrix::Identity();
}

// The combiner keeps a copy of these bits in its entries for the selection test, so its groups
// must be made again, but no vertices.
void CStaticPart::SetPassBits(uint16_t bits)
{
	passBits = bits;
	if (CMeshCombiner *combined = dynamic_cast<CMeshCombiner *>(pCombined.GetPtr()))
		combined->MarkGroupsChanged();
}

void CStaticPart::SetInfo(const SPartInfo &info)
{
	passBits = info.GetPassBits();
	partFlags = info.GetPartFlags();
	pOwner = info.owner;
	id = info.id;
	UpdateRenderFlags();
}

// Derives the lighting switches from the part's flags, material and lightmap, so it has to run
// after any of them changes. Flag bits 1 to 3 set switches 0 to 2: partFlags 0x0A has bits 1 and 3
// and sets switches 0 and 2. Lit vertices depend on the result, hence the cleared caches and the
// rebuilt combiner.
void CStaticPart::UpdateRenderFlags()
{
	uint8_t *switches = lighting.switches;
	for (int bit = 1; bit <= 3; ++bit)
		if (partFlags & (1u << bit))
			switches[bit - 1] = 1;
	if (partFlags & 0x10)
		switches[4] = 0;
	IMaterial *material = IsValid(pMaterial) ? pMaterial.GetPtr() : nullptr;
	if (material && material->GetFlagC())
		switches[2] = switches[3] = 1;
	// A lightmap holds the still lights: the part takes no static point lights.
	switches[5] = IsValid(pLightmap) ? 1 : 0;
	lighting.specularColour = material ? material->GetSpecularColor() : CVec3(0, 0, 0);
	switches[6] = Length2(lighting.specularColour) > 0 ? 1 : 0;
	ClearCaches();
	if (CMeshCombiner *combined = dynamic_cast<CMeshCombiner *>(pCombined.GetPtr()))
		combined->MarkChanged();
}

// Puts the two 16-bit halves back together, pass bits on top: pass bits 0x0003 and part flags
// 0x0010 give 0x00030010.
SPartInfo CStaticPart::GetInfo() const
{
	SPartInfo info;
	info.flags = (uint32_t(passBits) << 16) | partFlags;
	info.owner = pOwner;
	info.id = id;
	return info;
}

// Lights one part into out, which must have room for a vertex per packed vertex of info. Returns
// false, with out and worldBound untouched, when there are no vertices or when the position map
// does not cover all of them, since the lighting looks up a position for each one.
bool WritePartLitVertices(CStaticPart *part, const CObjectInfo &info, const SPerVertexLightState &state, SShaderLitVertex *out, SBound *worldBound)
{
	const int n = static_cast<int>(info.packedVertices.size());
	if (n == 0 || info.positionMap.size() < info.packedVertices.size())
		return false;
	std::vector<CVec3> worldPositions;
	std::vector<uint32_t> normals;
	part->ComputeWorldVertices(info, &worldPositions, &normals);
	std::vector<uint32_t> colours(n, part->GetColour());
	std::vector<SVertexRecord> records(n);
	// A blend weight per vertex rides in the normal's alpha (full without one).
	const nstl::vector<uint32_t> &weights = FindEntryByKey16(info, VERTEX_COLOUR_ARRAY_KEY);
	for (int v = 0; v < n; ++v)
	{
		// Only the top byte of a weight is used: 0x80FFFFFF gives the normal an alpha of 0x80 in
		// place of 255. Vertices past the end of a short weight list keep 255.
		if (v < static_cast<int>(weights.size()))
			normals[v] = (normals[v] & 0x00FFFFFFu) | (weights[v] & 0xFF000000u);
		records[v].tu0 = info.packedVertices[v].u;
		records[v].tv0 = info.packedVertices[v].v;
		records[v].tu1 = info.packedVertices[v].u2;
		records[v].tv1 = info.packedVertices[v].v2;
	}
	*worldBound = part->GetWorldBound();
	// The geometry only points at the local vectors above, so it must not be kept beyond this
	// call.
	SLitGeometry geometry;
	geometry.positions = worldPositions.data();
	geometry.positionCount = static_cast<int>(worldPositions.size());
	geometry.vertices = records.data();
	geometry.positionIndex = info.positionMap.data();
	geometry.normals = normals.data();
	geometry.vertexCount = n;
	geometry.colourStream = colours.data();
	return WriteShaderLitVertices(out, geometry, state, part->GetLighting(), *worldBound);
}

// Places parts in blocks in their given order and never goes back to fill an earlier block, which
// keeps the drawing order. With a limit of 65,535, counts of 40,000, 30,000 and 20,000 get blocks
// 0, 1 and 1 and first vertices 0, 0 and 30,000. A part too big for any block gets block -1 and
// takes no room.
std::vector<SBlockPlace> PlaceInBlocks(const std::vector<int32_t> &vertexCounts, int32_t *blockCount)
{
	std::vector<SBlockPlace> places(vertexCounts.size());
	int32_t block = 0;
	int32_t used = 0;
	for (size_t i = 0; i < vertexCounts.size(); ++i)
	{
		const int32_t s = vertexCounts[i];
		if (s > MAX_BLOCK_VERTICES)
		{
			GetConsoleOut() << "scene: a part of " << s << " vertices needs more than 65,535 vertices of 16-bit indices; not drawn"
							<< CConsoleStream::EndLine;
			places[i].block = -1;
			continue;
		}
		if (used + s > MAX_BLOCK_VERTICES)
		{
			++block;
			used = 0;
		}
		places[i].block = block;
		places[i].firstVertex = used;
		used += s;
	}
	*blockCount = vertexCounts.empty() ? 0 : block + 1;
	return places;
}

CMeshCombiner::CMeshCombiner() : pPerMaterial(new CPerMaterialCombiner) {}

namespace
{
// The unchecked cast relies on the constructor and on Serialize, which both make sure that a
// CPerMaterialCombiner is held.
CPerMaterialCombiner *PerMaterial(const CObj<CObjectBase> &held) { return static_cast<CPerMaterialCombiner *>(held.GetPtr()); }
} // namespace

const nstl::vector<CPtr<CStaticPart>> &CMeshCombiner::Parts() const { return PerMaterial(pPerMaterial)->GetValue(); }

// Counts only living parts: the list may still hold pointers to dead ones until Update drops them.
bool CMeshCombiner::HoldsParts() const
{
	const nstl::vector<CPtr<CStaticPart>> &parts = Parts();
	return std::any_of(parts.begin(), parts.end(), [](const CPtr<CStaticPart> &part) { return IsValid(part); });
}

// The part is not checked for being in the list already. CDynamicPart::SetCombiner keeps to this
// by returning early when the combiner stays the same.
void CMeshCombiner::AddPart(CStaticPart *part)
{
	PerMaterial(pPerMaterial)->AddPart(part);
	part->SetCombinedPart(this);
	changed = true;
	dirty = 1;
	boundValid = false;
}

void CMeshCombiner::RemovePart(CStaticPart *part)
{
	const nstl::vector<CPtr<CStaticPart>> &parts = Parts();
	if (std::none_of(parts.begin(), parts.end(), [part](const CPtr<CStaticPart> &p) { return p.GetPtr() == part; }))
		return;
	// The link back is cleared only if it still leads here, so a part that another combiner has
	// taken over keeps its new link.
	if (part->GetCombinedPart() == this)
		part->SetCombinedPart(nullptr);
	PerMaterial(pPerMaterial)->RemovePart(part);
	// The versions are stored by place in the list, and the places shift when a part leaves.
	// Without the clearing, a part would be compared with its neighbour's version.
	transformVersions.clear();
	geometryVersions.clear();
	changed = true;
	dirty = 1;
	boundValid = false;
}

// Returns a combiner of the cell that has the same key and room left, or makes one; the result is
// never null. Alpha-tested parts have a list of their own, because their combiners are drawn by
// the transparent renderer. The lighting and settled arguments matter only for a new combiner.
CMeshCombiner *CMeshCombiner::FindOrCreate(SPartHolder &holder, const CStaticPart *part, CFuncBase<SPerVertexLightState> *lighting, bool settled,
	int32_t key)
{
	const bool alphaTested = part && part->IsAlphaTested();
	nstl::vector<CObj<CCombinedPart>> &list = alphaTested ? holder.alphaTestedParts : holder.otherParts;
	for (auto &candidate : list)
	{
		CMeshCombiner *c = dynamic_cast<CMeshCombiner *>(candidate.GetPtr());
		if (c && !c->IsFull() && c->key == key)
			return c;
	}
	CMeshCombiner *combiner = new CMeshCombiner;
	combiner->alphaTested = alphaTested;
	combiner->key = key;
	combiner->pLighting = lighting;
	combiner->settled = settled ? 1 : 0;
	list.push_back(combiner);
	holder.allParts.push_back(combiner);
	return combiner;
}

// Moves the part from one combiner to another. Keeping the same one has to be free of cost, as
// leaving and joining would both force a rebuild of all the vertices in it.
void CDynamicPart::SetCombiner(CMeshCombiner *next)
{
	if (combiner.GetPtr() == next)
		return;
	if (IsValid(combiner))
		combiner->RemovePart(this);
	combiner = next;
	if (next)
		next->AddPart(this);
}

// Sorts the part into the moving or the static combiners of its cell, one call per frame. Whenever
// its transform has a new version it goes to the moving ones. If it last moved in frame 10, the
// calls of frames 11, 12 and 13 bring the counter to 3 and it joins the static ones, so its still
// vertices are no longer rebuilt along with moving neighbours.
void CDynamicPart::UpdatePlacement(CVolumeNode *root, CFuncBase<SPerVertexLightState> *lighting)
{
	CObjectInfo *info = GetGeometry();
	CFuncBase<SFBTransform> *transform = GetTransform();
	if (!IsValidObject(info) || !IsValid(transform) || !root)
	{
		// Drawn nowhere until it can be placed again.
		SetCombiner(nullptr);
		return;
	}
	// A radius of 1e20 marks a local bound that has not been taken yet. It is read from the
	// geometry once and then kept.
	if (localBound.radius == 1e20f)
		localBound = info->GetBound();
	transform->Refresh();
	const bool moved = transform->GetVersion() != transformVersion;
	transformVersion = transform->GetVersion();
	if (!moved)
	{
		++frameCounter;
		// The test is for exactly 3, so the change to a static combiner is tried once per rest and
		// not again on every later frame.
		if (frameCounter == 3 && !neverSettles && !NeverSettles())
		{
			settled = true;
			SetCombiner(CMeshCombiner::FindOrCreate(root->FindCellForBound(transform, localBound)->staticParts, this, lighting, true));
		}
		return;
	}
	frameCounter = 0;
	settled = false;
	SetCombiner(CMeshCombiner::FindOrCreate(root->FindCellForBound(transform, localBound)->movingParts, this, lighting, false));
}

// Like the base version, but the geometry itself may change too. placementState is 0 in a static
// combiner, 1 in a moving one and 2 when the part must be placed again whatever the outcome, as 2
// never equals the wanted state.
void CDynamicGeometryPart::UpdatePlacement(CVolumeNode *root, CFuncBase<SPerVertexLightState> *lighting)
{
	CFuncBase<SFBTransform> *transform = GetTransform();
	CPtrFuncBase<CObjectInfo> *geometry = GetGeometryNode();
	if (!root || !IsValid(geometry))
	{
		SetCombiner(nullptr);
		placementState = 2;
		return;
	}
	// 0: nobody examined the geometry since the last frame; 1 examined but
	// unchanged; 2 changed.
	int32_t change = 0;
	if (geometry->GetUpdateStamp() != geometryStamp)
	{
		change = geometry->GetVersion() == geometryVersion ? 1 : 2;
		geometryStamp = geometry->GetUpdateStamp();
		geometryVersion = geometry->GetVersion();
	}
	if (IsValid(transform))
	{
		transform->Refresh();
		if (transform->GetVersion() != transformSeen)
		{
			transformSeen = transform->GetVersion();
			change = 2;
		}
	}
	// A change resets the count and wants a moving combiner. Frames in which the geometry was
	// examined and found unchanged count up: the first three still want 1, the fourth wants 0.
	// Frames in which nobody examined it do not count and leave a static part static.
	int32_t wanted = 1;
	if (change == 0)
		wanted = placementState == 0 ? 0 : 1;
	else if (change == 1)
		wanted = ++stillFrames < 4 || NeverSettles() ? 1 : 0;
	else
		stillFrames = 0;
	SBound bound;
	if (IsValid(pBound))
	{
		pBound->Refresh();
		if (pBound->GetVersion() != boundVersion)
		{
			boundVersion = pBound->GetVersion();
			// A new bound may lie in another cell, so the state is set to 2 to get past the early
			// return below and look the cell up again.
			placementState = 2;
		}
		bound = pBound->GetValue();
	}
	else
		bound = GetWorldBound();
	if (wanted == placementState)
		return;
	placementState = wanted;
	CVolumeNode *cell = root->FindCell(bound.centre, bound.radius);
	SetCombiner(CMeshCombiner::FindOrCreate(wanted == 1 ? cell->movingParts : cell->staticParts, this, lighting, wanted != 1));
}

int CDynamicGeometryPart::Serialize(IBinSaver &saver)
{
	saver.AddBase<CDynamicPart>(this, 1);
	saver.AddObj(2, &pBound);
	saver.DataChunk(3, &stillFrames, 4, 1);
	saver.DataChunk(4, &placementState, 4, 1);
	// Versions and stamps are not saved, as they only compare nodes within one run. Zeroes make
	// the next UpdatePlacement look at the nodes afresh.
	if (saver.IsReading())
		boundVersion = transformSeen = geometryVersion = geometryStamp = 0;
	return 0;
}

int CDynamicPart::Serialize(IBinSaver &saver)
{
	saver.AddBase<CStaticPart>(this);
	saver.DataChunk(2, &frameCounter, 4, 1);
	// The 28 bytes are the seven floats of the bound: centre, half sizes and radius.
	saver.DataChunk(3, &localBound, 28, 1);
	// Through bytes: a damaged save may hold any value there.
	uint8_t neverSettlesByte = neverSettles ? 1 : 0, settledByte = settled ? 1 : 0;
	saver.DataChunk(4, &neverSettlesByte, 1, 1);
	saver.DataChunk(5, &settledByte, 1, 1);
	saver.AddPtr(6, &combiner);
	if (saver.IsReading())
	{
		neverSettles = neverSettlesByte != 0;
		settled = settledByte != 0;
	}
	return 0;
}

// The box around the world bounds of the living parts, kept until boundValid is cleared. Whatever
// moves, adds or removes a part has to clear it.
SBound CMeshCombiner::GetBound()
{
	const nstl::vector<CPtr<CStaticPart>> &parts = Parts();
	if (boundValid)
		return bound;
	CVec3 lo(1e38f, 1e38f, 1e38f), hi(-1e38f, -1e38f, -1e38f);
	for (auto &part : parts)
	{
		if (!IsValid(part))
			continue;
		const SBound b = part->GetWorldBound();
		lo = CVec3(std::min(lo.x, b.centre.x - b.halfSize.x), std::min(lo.y, b.centre.y - b.halfSize.y), std::min(lo.z, b.centre.z - b.halfSize.z));
		hi = CVec3(std::max(hi.x, b.centre.x + b.halfSize.x), std::max(hi.y, b.centre.y + b.halfSize.y), std::max(hi.z, b.centre.z + b.halfSize.z));
	}
	bound = SBound();
	if (lo.x <= hi.x)
	{
		bound.centre = (lo + hi) * 0.5f;
		bound.halfSize = (hi - lo) * 0.5f;
		bound.radius = Length(bound.halfSize);
	}
	boundValid = true;
	return bound;
}

namespace
{
// The one test for which way a part is drawn. Update leaves such parts out of the blocks and
// UpdateLightmapped puts them into the set, so both must use it or a part would be drawn twice or
// not at all.
bool DrawnThroughCombiners(const CStaticPart *part) { return IsValid(part) && IsValid(part->GetLightmapTexture()); }

} // namespace

void CMeshCombiner::MarkChanged()
{
	changed = true;
	dirty = 1;
	boundValid = false;
	// A replaced geometry node may start at the version the old one had.
	if (CCombinerSet *set = dynamic_cast<CCombinerSet *>(pLightmapped.GetPtr()))
		set->GetPerMaterialCombiner()->MarkChanged();
}

// For opacity, material parameter and the like: the groups are made again, but changed stays as it
// is, so no vertices are lit anew.
void CMeshCombiner::MarkBindingChanged()
{
	dirty = 1;
	// The lightmapped parts are sorted by batch keys, which the binding feeds.
	if (CCombinerSet *set = dynamic_cast<CCombinerSet *>(pLightmapped.GetPtr()))
		set->GetPerMaterialCombiner()->MarkChanged();
}

// Brings the combiner set in line with the lightmapped parts. The set is made when the first such
// part appears and is then kept, even when its list runs empty.
void CMeshCombiner::UpdateLightmapped(CFuncBase<SPerVertexLightState> *lightState)
{
	const nstl::vector<CPtr<CStaticPart>> &parts = Parts();
	CCombinerSet *set = dynamic_cast<CCombinerSet *>(pLightmapped.GetPtr());
	const bool any = std::any_of(parts.begin(), parts.end(), [](const CPtr<CStaticPart> &part) { return DrawnThroughCombiners(part); });
	if (!set && !any)
		return;
	if (!set)
	{
		pLightmapped = new CCombinerSet(lightState);
		set = static_cast<CCombinerSet *>(pLightmapped.GetPtr());
	}
	CPerMaterialCombiner *combiner = set->GetPerMaterialCombiner();
	// Parts that lost their lightmap (or left) leave; new ones join in the
	// order of this combined part.
	std::vector<CStaticPart *> listed;
	for (const CPtr<CStaticPart> &part : combiner->GetValue())
		listed.push_back(part.GetPtr());
	// Works on a copy, since RemovePart alters the list that is being walked. The copy also serves
	// below to tell which parts were in the set before.
	for (CStaticPart *part : listed)
	{
		const bool held = std::any_of(parts.begin(), parts.end(), [part](const CPtr<CStaticPart> &p) { return p.GetPtr() == part; });
		if (!held || !DrawnThroughCombiners(part))
			combiner->RemovePart(part);
	}
	for (const CPtr<CStaticPart> &part : parts)
		if (DrawnThroughCombiners(part) && std::find(listed.begin(), listed.end(), part.GetPtr()) == listed.end())
			combiner->AddPart(part);
}

// Lists the lightmapped parts and returns how many are visible. The part list is refreshed before
// the vertices, so that sphere e belongs to part e; that order differs from the order in Parts,
// hence the lookup through PartIndex.
int32_t CMeshCombiner::AddLightmappedToRenderLists(SRenderLists &lists, CTransformStack &clip, const SSelectionMask &selection, IMaterial *material)
{
	CCombinerSet *set = dynamic_cast<CCombinerSet *>(pLightmapped.GetPtr());
	if (!set)
		return 0;
	CPerMaterialCombiner *combiner = set->GetPerMaterialCombiner();
	combiner->Refresh();
	const nstl::vector<CPtr<CStaticPart>> &listed = combiner->GetValue();
	if (listed.empty())
		return 0;
	CVBCombiner *vertices = set->GetVertices();
	vertices->Refresh();
	if (!vertices->GetValue())
		return 0;
	const SBound bound = vertices->GetBound();
	const std::vector<CVec4> &spheres = vertices->GetPartSpheres();
	const int32_t group = lists.AddGroup(this, set->GetTriple(), bound);
	if (!clip.PushClipMask(CVec4(bound.centre, bound.radius)))
	{
		// Out of view: under gfx_low_ram its parts keep nothing until they are seen again.
		if (GetSceneFlags().lowRam)
			vertices->FreePartCaches();
		return 0;
	}
	UpdateGroups();
	int32_t visibleCount = 0;
	std::vector<int32_t> groupOrder;
	std::vector<std::array<uint32_t, 8>> visible(materialGroups.size());
	// When no clip planes remain after the push, the whole bound lies inside and the parts need no
	// test of their own.
	const bool planesLeft = clip.GetClipMask() != 0;
	for (size_t e = 0; e < listed.size() && e < 256 && e < spheres.size(); ++e)
	{
		const int32_t index = PartIndex(listed[e].GetPtr());
		if (index < 0 || !selection.Selects(entries[index].GetPassBits()))
			continue;
		if (planesLeft && !clip.IsSphereVisible(spheres[e]))
			continue;
		const int32_t g = entries[index].group;
		if (std::find(groupOrder.begin(), groupOrder.end(), g) == groupOrder.end())
			groupOrder.push_back(g);
		// Eight words of 32 bits hold the visible elements, which is why the loop ends at 256.
		// Element 70 is bit 6 of word 2.
		visible[g][e / 32] |= 1u << (e % 32);
		SBound box;
		box.centre = spheres[e].GetXYZ();
		box.halfSize = CVec3(spheres[e].w, spheres[e].w, spheres[e].w);
		lists.AddDrawnBound(box);
		++visibleCount;
	}
	clip.PopClipMask();
	if (!groupOrder.empty())
		AddGroupItems(lists, group, groupOrder, visible, material);
	// Counts the triangles of the whole set, hidden parts included.
	CIBCombiner *triangles = set->GetTriangles(1);
	triangles->Refresh();
	for (const NGfx::STriListRange &range : triangles->GetValue())
		lists.triangleCount += range.triCount;
	return visibleCount;
}

// Counts the vertices in the blocks only; those of lightmapped parts in the combiner set are not
// in the sum.
int CMeshCombiner::GetVertexCount() const
{
	int count = 0;
	for (const auto &block : blocks)
		count += static_cast<int>(block->vertices->GetVertices().size());
	return count;
}

// Brings the blocks up to date: compares the versions of the lights, geometries and placements
// with those last seen and rebuilds every block if one differs or if changed is set. The light
// state passed in is adopted only when the combiner has none.
void CMeshCombiner::Update(CFuncBase<SPerVertexLightState> *given)
{
	if (!IsValid(pLighting) && given)
		pLighting = given;
	CFuncBase<SPerVertexLightState> *lightState = pLighting.GetPtr();
	if (lightState)
	{
		lightState->Refresh();
		if (lightState->GetVersion() != lightVersion)
		{
			lightVersion = lightState->GetVersion();
			changed = true;
		}
	}
	// Parts their owners let go leave; the rest are built again without them.
	// The blocks keep the parts in the order they came: blended materials
	// drawn from the blocks depend on it, so the list is never sorted here.
	CPerMaterialCombiner *perMaterial = PerMaterial(pPerMaterial);
	if (perMaterial->DropDeadParts())
	{
		transformVersions.clear();
		geometryVersions.clear();
		changed = true;
		dirty = 1;
		boundValid = false;
	}
	const nstl::vector<CPtr<CStaticPart>> &parts = perMaterial->GetValue();
	// A moving part's vertices follow its transform, a changing geometry's its geometry.
	transformVersions.resize(parts.size(), 0);
	// Parts added since the last call get version 0 here, and the entries of older parts keep
	// their place because new parts join at the end.
	geometryVersions.resize(parts.size(), 0);
	for (size_t i = 0; i < parts.size(); ++i)
	{
		CVersioningBase *geometry = parts[i]->GetWatchedGeometryNode();
		if (!IsValid(geometry))
			continue;
		geometry->Refresh();
		if (geometry->GetVersion() != geometryVersions[i])
		{
			geometryVersions[i] = geometry->GetVersion();
			changed = true;
			boundValid = false;
		}
	}
	for (size_t i = 0; i < parts.size(); ++i)
	{
		CVersioningBase *placement = IsValid(parts[i]) ? parts[i]->GetPlacementNode() : nullptr;
		if (!IsValid(placement))
			continue;
		placement->Refresh();
		if (placement->GetVersion() != transformVersions[i])
		{
			transformVersions[i] = placement->GetVersion();
			changed = true;
			boundValid = false;
		}
	}
	if (!changed)
		return;
	// Cleared before the rebuild, so a change marked while it runs is kept for the next Update.
	changed = false;
	static const SPerVertexLightState noLights;
	const SPerVertexLightState &state = lightState ? lightState->GetValue() : noLights;
	// The transparent renderer draws every alpha-tested part from the blocks.
	if (!alphaTested)
		UpdateLightmapped(lightState);
	std::vector<int32_t> counts;
	for (auto &part : parts)
	{
		// Parts that are not drawn from the blocks count as 0 vertices instead of being left out,
		// so that counts and places keep the same indexes as the part list.
		CObjectInfo *info = IsValid(part) && (alphaTested || !DrawnThroughCombiners(part)) ? part->GetGeometry() : nullptr;
		counts.push_back(info ? static_cast<int32_t>(info->packedVertices.size()) : 0);
	}
	int32_t blockCount = 0;
	const std::vector<SBlockPlace> places = PlaceInBlocks(counts, &blockCount);
	struct SBuild
	{
		std::vector<NGfx::SGeomVecFull> vertices;
		std::vector<uint16_t> indices, casterIndices;
		std::vector<int32_t> elementTriangles, elementCasters;
		bool castsFewer = false;
	};
	std::vector<SBuild> builds(static_cast<size_t>(blockCount));
	// The render lists are given the address of a block's triple, so the old blocks must no longer
	// be in use by a list when they are dropped here.
	blocks.clear();
	for (int32_t b = 0; b < blockCount; ++b)
		blocks.push_back(std::make_unique<SBlock>());
	std::vector<SShaderLitVertex> lit;
	for (size_t i = 0; i < parts.size(); ++i)
	{
		if (places[i].block < 0 || counts[i] == 0)
			continue;
		CStaticPart *part = parts[i].GetPtr();
		CObjectInfo *info = part->GetGeometry();
		const int n = counts[i];
		lit.assign(n, SShaderLitVertex());
		SBound worldBound;
		if (!WritePartLitVertices(part, *info, state, lit.data(), &worldBound))
			continue;
		SBuild &build = builds[places[i].block];
		SBlock &block = *blocks[places[i].block];
		// Taken from what has really been written, not from the planned firstVertex: if an earlier
		// part could not be lit, the later ones move down, and their indices have to follow.
		const size_t base = build.vertices.size();
		build.vertices.resize(base + n);
		// Both are plain 32-byte vertices; the lit layout is the one the program reads.
		std::memcpy(static_cast<void *>(&build.vertices[base]), lit.data(), n * sizeof(SShaderLitVertex));
		const size_t firstIndex = build.indices.size();
		const size_t firstCaster = build.casterIndices.size();
		std::vector<STriangle> taken, cast;
		// This i counts triangles and hides the part index i only inside the loop; elementParts
		// below gets the part index again.
		for (size_t i = 0; i < info->triangles.size(); ++i)
		{
			const STriangle &t = info->triangles[i];
			// An index beyond the part's own vertices would reach into the next part of the block,
			// so such a triangle is left out.
			if (t.i1 >= n || t.i2 >= n || t.i3 >= n)
				continue;
			taken.push_back(t);
			// The list of triangles that cast elsewhere may be shorter than the triangle list;
			// those past its end cast their shadow here.
			if (i >= info->castElsewhere.size() || info->castElsewhere[i] == 0)
				cast.push_back(t);
		}
		AppendPartTriangles(taken, static_cast<int32_t>(base), part->IsTwoSided(), &build.indices);
		AppendPartTriangles(cast, static_cast<int32_t>(base), part->IsTwoSided(), &build.casterIndices);
		// Measured by the growth of the index list, because AppendPartTriangles is told whether
		// the part is two-sided and decides how much it writes. A growth of 36 indices is 12
		// triangles.
		build.elementTriangles.push_back(static_cast<int32_t>((build.indices.size() - firstIndex) / 3));
		build.elementCasters.push_back(static_cast<int32_t>((build.casterIndices.size() - firstCaster) / 3));
		build.castsFewer = build.castsFewer || cast.size() != taken.size();
		// The element arrays and the triangle ranges share one numbering within the block, the
		// same that the visibility bits and the transparent renderer use. A part that was skipped
		// above must add to none of them.
		block.elementParts.push_back(static_cast<int32_t>(i));
		block.elementSpheres.push_back(CVec4(worldBound.centre, worldBound.radius));
		block.elementBoxes.push_back(worldBound);
	}
	for (int32_t b = 0; b < blockCount; ++b)
	{
		SBlock &block = *blocks[b];
		block.bound = BoundOfSpheres(block.elementSpheres);
		block.vertices = new CBlockVertices;
		block.vertices->SetVertices(std::move(builds[b].vertices));
		block.triLists = new CBlockTriLists;
		block.triLists->Set(std::move(builds[b].indices), builds[b].elementTriangles);
		// Separate caster lists are made only if some triangle of the block casts elsewhere.
		// Otherwise node 1 of the triple shares the full lists.
		if (builds[b].castsFewer)
		{
			block.casterLists = new CBlockTriLists;
			block.casterLists->Set(std::move(builds[b].casterIndices), builds[b].elementCasters);
		}
		block.triple.nodes[0] = block.vertices.GetPtr();
		block.triple.nodes[1] = block.casterLists ? block.casterLists.GetPtr() : block.triLists.GetPtr();
		block.triple.nodes[2] = block.triLists.GetPtr();
		if (alphaTested)
		{
			CTransparentBlock *holder = new CTransparentBlock;
			holder->vertices = block.vertices;
			holder->triLists = block.triLists;
			for (const NGfx::SGeomVecFull &vertex : block.vertices->GetVertices())
				holder->positions.push_back(vertex.pos);
			block.transparentHolder = holder;
		}
	}
}

// Hands each visible part of an alpha-tested combiner to the transparent renderer as a group of
// its own. Blocks without a holder are passed over. The element number goes in directly, so the
// limit of 256 in AddToRenderLists does not apply.
int32_t CMeshCombiner::AddToTransparent(CTransparentRenderer *renderer, CTransformStack &clip, const SSelectionMask &selection, IMaterial *material)
{
	const nstl::vector<CPtr<CStaticPart>> &parts = Parts();
	const CVec3 depth = renderer->GetCameraFrame()->depthDirection;
	int32_t visibleCount = 0;
	for (const auto &pointer : blocks)
	{
		SBlock &block = *pointer;
		ITransparentHolder *holder = dynamic_cast<ITransparentHolder *>(block.transparentHolder.GetPtr());
		if (!holder || block.elementParts.empty() || !clip.PushClipMask(CVec4(block.bound.centre, block.bound.radius)))
			continue;
		const bool planesLeft = clip.GetClipMask() != 0;
		for (size_t e = 0; e < block.elementParts.size(); ++e)
		{
			CStaticPart *part = parts[block.elementParts[e]].GetPtr();
			const CVec4 &sphere = block.elementSpheres[e];
			if (!IsValid(part) || !selection.Selects(part->GetPassBits()) || (planesLeft && !clip.IsSphereVisible(sphere)))
				continue;
			IMaterial *own = IsValid(part->GetMaterial()) ? part->GetMaterial() : material;
			// The sort key is the distance of the sphere's centre along the depth direction:
			// direction (0, 0, 1) and centre (5, 2, 30) give 30.
			const float key = depth.x * sphere.x + depth.y * sphere.y + depth.z * sphere.z;
			renderer->AddGroup(holder, own, part->GetOpacity(), part->GetMaterialParam(), part->GetLightmapTexture(), static_cast<int32_t>(e), key);
			++visibleCount;
		}
		clip.PopClipMask();
	}
	return visibleCount;
}

// Groups the parts that can be drawn with one binding: the same material, opacity, parameter and
// lightmap. Three parts of one material and opacities 1, 1 and 0.5 get groups 0, 0 and 1. Dead
// parts keep a default entry, so that entries stay parallel to the part list.
void CMeshCombiner::UpdateGroups()
{
	const nstl::vector<CPtr<CStaticPart>> &parts = Parts();
	if (!dirty && entries.size() == parts.size())
		return;
	dirty = 0;
	entries.assign(parts.size(), SCombinedEntry());
	materialGroups.clear();
	for (size_t i = 0; i < parts.size(); ++i)
	{
		const CStaticPart *part = parts[i].GetPtr();
		if (!IsValid(part))
			continue;
		SMaterialGroup wanted;
		wanted.material = part->GetMaterial();
		wanted.opacity = part->GetOpacity();
		wanted.param = part->GetMaterialParam();
		wanted.lightmap = part->GetLightmapTexture();
		size_t g = 0;
		while (g < materialGroups.size() &&
			   !(materialGroups[g].material == wanted.material && materialGroups[g].opacity == wanted.opacity && materialGroups[g].param == wanted.param &&
				   materialGroups[g].lightmap == wanted.lightmap))
			++g;
		if (g == materialGroups.size())
			materialGroups.push_back(wanted);
		entries[i].flags = static_cast<int32_t>(part->GetInfo().flags);
		entries[i].group = static_cast<int32_t>(g);
	}
}

// Returns -1 both for a part that is not in the list and for a dead one, so a caller may use any
// other result as an index into entries.
int32_t CMeshCombiner::PartIndex(const CStaticPart *part) const
{
	const nstl::vector<CPtr<CStaticPart>> &parts = Parts();
	for (size_t i = 0; i < parts.size(); ++i)
		if (parts[i].GetPtr() == part)
			return IsValid(part) ? static_cast<int32_t>(i) : -1;
	return -1;
}

void CMeshCombiner::AddGroupItems(SRenderLists &lists, int32_t group, const std::vector<int32_t> &groupOrder,
	const std::vector<std::array<uint32_t, 8>> &visible, IMaterial *material)
{
	// Groups are added in the order in which their first visible part came up, not by group
	// number. A group without a material of its own is drawn with the one passed in.
	for (int32_t g : groupOrder)
	{
		const SMaterialGroup &m = materialGroups[g];
		IMaterial *drawn = IsValid(m.material) ? m.material.GetPtr() : material;
		lists.AddBucketItems(group, visible[g].data(), drawn, m.opacity, m.param, m.lightmap.GetPtr());
	}
}

int SMaterialGroup::Serialize(IBinSaver &saver)
{
	saver.AddPtr(1, &material);
	saver.DataChunk(2, &opacity, 4, 1);
	saver.DataChunk(3, &param, 4, 1);
	saver.AddObj(4, &lightmap);
	return 0;
}

// Lists the blocks and then the lightmapped set, and returns the number of visible parts.
// UpdateGroups has to come first, since the loop takes pass bits and group numbers from entries.
int32_t CMeshCombiner::AddToRenderLists(SRenderLists &lists, CTransformStack &clip, const SSelectionMask &selection, IMaterial *material)
{
	const nstl::vector<CPtr<CStaticPart>> &parts = Parts();
	UpdateGroups();
	int32_t visibleCount = 0;
	for (const auto &pointer : blocks)
	{
		SBlock &block = *pointer;
		if (block.elementParts.empty())
			continue;
		// The group is added before the clip test, so a block out of view is still known to the
		// lists but gets no items. A push that fails is not followed by a pop.
		const int32_t group = lists.AddGroup(this, &block.triple, block.bound);
		if (!clip.PushClipMask(CVec4(block.bound.centre, block.bound.radius)))
			continue;
		// One set of visible elements per material group of the block's parts.
		std::vector<int32_t> groupOrder;
		std::vector<std::array<uint32_t, 8>> visible(materialGroups.size());
		const bool planesLeft = clip.GetClipMask() != 0;
		for (size_t e = 0; e < block.elementParts.size() && e < 256; ++e)
		{
			const int32_t index = block.elementParts[e];
			if (!IsValid(parts[index]) || !selection.Selects(entries[index].GetPassBits()))
				continue;
			if (planesLeft && !clip.IsSphereVisible(block.elementSpheres[e]))
				continue;
			const int32_t g = entries[index].group;
			if (std::find(groupOrder.begin(), groupOrder.end(), g) == groupOrder.end())
				groupOrder.push_back(g);
			visible[g][e / 32] |= 1u << (e % 32);
			lists.AddDrawnBound(block.elementBoxes[e]);
			++visibleCount;
		}
		clip.PopClipMask();
		// A block in view without a visible element still gets one item, with no bit set and the
		// material passed in.
		if (groupOrder.empty())
			lists.AddBucketItems(group, std::array<uint32_t, 8>{}.data(), material, 1.0f, 0, nullptr);
		AddGroupItems(lists, group, groupOrder, visible, material);
		lists.triangleCount += block.triLists->GetTriangleCount();
	}
	return visibleCount + AddLightmappedToRenderLists(lists, clip, selection, material);
}

// Finds where a part is drawn: in a block, or else in the lightmapped set. The four outputs are
// written only when the result is true, and the pointers stay owned by the combiner.
bool CMeshCombiner::FindElement(const CStaticPart *part, CPtrFuncBase<NGfx::CGeometry> **vertices,
	CFuncBase<std::vector<NGfx::STriListRange>> **triLists, int32_t *element, CVec4 *sphere)
{
	const nstl::vector<CPtr<CStaticPart>> &parts = Parts();
	for (const auto &pointer : blocks)
		for (size_t e = 0; e < pointer->elementParts.size(); ++e)
			if (parts[pointer->elementParts[e]].GetPtr() == part)
			{
				*vertices = pointer->vertices.GetPtr();
				*triLists = pointer->triLists.GetPtr();
				*element = static_cast<int32_t>(e);
				*sphere = pointer->elementSpheres[e];
				return true;
			}
	CCombinerSet *set = dynamic_cast<CCombinerSet *>(pLightmapped.GetPtr());
	if (!set)
		return false;
	const nstl::vector<CPtr<CStaticPart>> &listed = set->GetPerMaterialCombiner()->GetValue();
	for (size_t e = 0; e < listed.size(); ++e)
		if (listed[e].GetPtr() == part)
		{
			set->GetVertices()->Refresh();
			const std::vector<CVec4> &spheres = set->GetVertices()->GetPartSpheres();
			// The set may hold fewer spheres than listed parts after the refresh; such a part is
			// reported as not found.
			if (e >= spheres.size())
				return false;
			*vertices = set->GetVertices();
			*triLists = set->GetTriangles(1);
			*element = static_cast<int32_t>(e);
			*sphere = spheres[e];
			return true;
		}
	return false;
}

// Keeps the vertices in main memory as well, since Recalc may have to fill a device buffer from
// them more than once. The old device geometry is let go at once, as it no longer matches.
void CBlockVertices::SetVertices(std::vector<NGfx::SGeomVecFull> &&newVertices)
{
	vertices = std::move(newVertices);
	pValue = nullptr;
	changed = true;
}

// Copies the vertices into a device buffer. The value stays null for an empty or oversized list
// and when no buffer can be had or locked, so users have to check it. It is set only after the
// copy, and thus never names a buffer that was not filled.
void CBlockVertices::Recalc()
{
	changed = false;
	pValue = nullptr;
	if (vertices.empty() || vertices.size() > static_cast<size_t>(MAX_BLOCK_VERTICES))
		return;
	const int32_t count = static_cast<int32_t>(vertices.size());
	// A range of the static buffer, or of the per-frame one when that is full.
	CObj<NGfx::ILinearBuffer> buffer = NGfx::GetTriList(NGfx::BUFFER_KIND_FULL, count, false);
	if (!buffer)
		buffer = NGfx::GetTriList(NGfx::BUFFER_KIND_FULL, count, true);
	NGfx::CGeometry *geometry = dynamic_cast<NGfx::CGeometry *>(buffer.GetPtr());
	if (!geometry)
		return;
	void *data = buffer->Lock();
	if (!data)
	{
		buffer->Unlock();
		return;
	}
	std::memcpy(data, vertices.data(), vertices.size() * sizeof(NGfx::SGeomVecFull));
	buffer->Unlock();
	pValue = geometry;
}

// Cuts one index list into a range per element. Counts of 12 and 4 triangles give ranges that
// start at index 0 and 36. The ranges point into indices, so the new list has to be in place
// before they are made, and the counts times three must add up to its length.
void CBlockTriLists::Set(std::vector<uint16_t> &&newIndices, const std::vector<int32_t> &elementTriangles)
{
	indices = std::move(newIndices);
	value.clear();
	size_t first = 0;
	for (int32_t triangles : elementTriangles)
	{
		NGfx::STriListRange range;
		range.indices = indices.data() + first;
		range.triCount = triangles;
		value.push_back(range);
		first += static_cast<size_t>(triangles) * 3;
	}
	IncrementVersion();
}

int CMeshCombiner::Serialize(IBinSaver &saver)
{
	saver.AddObj(2, &pPerMaterial);
	saver.DataChunk(3, &key, 4, 1);
	saver.DataChunk(4, partMask.data(), sizeof(partMask), 1);
	saver.DataChunk(5, &occlusionFrame, 4, 1);
	saver.DataChunk(6, hiddenSet.data(), sizeof(hiddenSet), 1);
	// The saver is given nstl vectors, so entries and groups go through copies that are taken back
	// below when reading.
	nstl::vector<SCombinedEntry> savedEntries(entries.begin(), entries.end());
	saver.AddRawVector(7, &savedEntries);
	nstl::vector<SMaterialGroup> savedGroups(materialGroups.begin(), materialGroups.end());
	saver.AddVector(8, &savedGroups);
	saver.AddObj(9, &pLighting);
	saver.Add(10, &dirty);
	saver.Add(11, &settled);
	// Through a byte: a damaged save may hold any value there.
	uint8_t alphaTestedByte = alphaTested ? 1 : 0;
	saver.DataChunk(12, &alphaTestedByte, 1, 1);
	if (saver.IsReading())
	{
		// A chunk naming an object of another kind reads as none.
		if (!dynamic_cast<CPerMaterialCombiner *>(pPerMaterial.GetPtr()))
			pPerMaterial = new CPerMaterialCombiner;
		entries.assign(savedEntries.begin(), savedEntries.end());
		materialGroups.assign(savedGroups.begin(), savedGroups.end());
		// Entries that do not name a group of their own part list are made again.
		dirty = dirty || entries.size() != Parts().size() ||
				std::any_of(entries.begin(), entries.end(), [this](const SCombinedEntry &e) { return e.group < 0 || size_t(e.group) >= materialGroups.size(); });
		settled = settled ? 1 : 0;
		alphaTested = alphaTestedByte != 0;
		// The blocks and the lightmapped set are not saved. Setting changed makes the next Update
		// build both again from the loaded parts.
		changed = true;
		boundValid = false;
		lightVersion = 0;
	}
	return 0;
}
} // namespace NGScene
