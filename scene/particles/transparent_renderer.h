#pragma once
// The transparent renderer: during one draw of the scene it collects what
// must be blended after the opaque passes (the quads of particle systems and
// the transparent triangle groups of scene parts), sorts them back to front
// and draws them with one render context.
//
// Particle quads go straight into particle geometries of 1024 quads and 256
// records; every quad is one sort entry (its depth key and a word: the
// record number in bits 17-30, the quad's 1-based index in its record in
// bits 0-16, 0 for a group). Drawing takes one of two paths: merged, one
// radix sort of every entry drawn in a single run that gathers the
// triangles of consecutive quads of one record; or by records, the records
// sorted by depth and each record's quads sorted on their own. The merged
// path packs record numbers in 14 bits (bit 14 of the record marks the
// overlay tail), so it is taken only with 32-bit indices, fewer than 14,000
// quads and fewer than 16,384 records.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "gfx/render_context.h"
#include "gfx/texture.h"
#include "misc/transform_stack.h"
#include "scene/light_state.h"
#include "scene/particle_animators.h"
#include "scene/particles/particle_geometry.h"
#include "scene/particles/particle_output.h"
#include "scene/render_lists.h"

namespace NGScene
{
class IParticles;

// One triangle range of a transparent part: index triples into the holder's
// vertex positions.
struct STransparentRange
{
	const uint16_t *indices = nullptr;
	int32_t triCount = 0;
};

// The part side of a transparent triangle group: the geometry to draw, the
// positions its triangles are sorted by, and its ranges.
class ITransparentHolder : public CObjectBase
{
public:
	// The device geometry, made when missing; null when there is none.
	virtual NGfx::CGeometry *GetTransparentGeometry() = 0;
	virtual const std::vector<CVec3> &GetTransparentPositions() = 0;
	// False when the holder has no range of that number.
	virtual bool GetTransparentRange(int32_t group, STransparentRange *range) = 0;
};

// What the renderer asks of a group's sorted material (IMaterial::IsSorted):
// its lighting set-up for the group (the pass's light set-up handed on).
class ITransparentMaterial
{
public:
	virtual void SetupLighting(NGfx::SRenderContext &context, float parameter, int32_t word, CObjectBase *object, const void *lightSetup,
		const SPerVertexLightState *lightState) = 0;

protected:
	~ITransparentMaterial() = default;
};

// Receives every finished particle record (the scene's lit particles adder).
class IParticleRecordCallback
{
public:
	virtual void OnRecord(CBaseParticlesGeometry *geometry, CParticlesTriList *triList, int32_t boundIndex, int32_t quads, const CVec4 &sphere) = 0;

protected:
	~IParticleRecordCallback() = default;
};

struct STransparentGroup
{
	CPtr<ITransparentHolder> holder;
	CPtr<IMaterial> material;
	float parameter = 1.0f;
	int32_t word = 0;
	CObj<CObjectBase> object;
};

struct STransparentRecord
{
	CObj<CBaseParticlesGeometry> geometry;
	STransparentGroup *group = nullptr;
	float depth = 0;
	int32_t param = 0;
};

enum ETransparentPassMode : int32_t
{
	TRANSP_PASS_NORMAL = 0,
	TRANSP_PASS_LIGHT = 1,
	TRANSP_PASS_STENCIL = 2,
};

struct STranspDrawParams
{
	bool fixedFunction = false;
	NGfx::SRenderContext *context = nullptr;
	NGfx::CTexture *particleLightTexture = nullptr;
	int32_t passMode = TRANSP_PASS_NORMAL;
	// Handed to the materials' lighting set-up unread.
	const void *lightSetup = nullptr;
	const SPerVertexLightState *lightState = nullptr;
	// Loads the light state's constants into the context (may be empty).
	std::function<void(NGfx::SRenderContext &)> loadLighting;
};

// What one Draw did, in order: for tests and the frame's counters.
struct STranspDrawStep
{
	// -1 for a flush of gathered quads.
	int32_t record = -1;
	// Quads drawn (0 for a group).
	int32_t quads = 0;
	int32_t depthMode = 0;
	// The quads' 1-based indices in their record, in drawing order.
	std::vector<uint32_t> quadOrder;
};

class CTransparentRenderer : public CObjectBase, public IParticleOutput
{
	OBJECT_NOCOPY_METHODS(CTransparentRenderer);

public:
	CTransparentRenderer() = default;
	// fake: the 2 x 1 fake particle light texture (texel 0 unlit, 1 lit),
	// else a light texture of lightWidth x lightHeight in blocks of 4 x 4.
	CTransparentRenderer(const CTransformStack &stack, int32_t lightWidth, int32_t lightHeight, bool fake, uint32_t litColour, uint32_t unlitColour,
		const SPerVertexLightState *lightState);
	~CTransparentRenderer() override;

	void AddParticles(IParticles *source, bool lit, const SBound &bound, IParticleRecordCallback *callback);
	void AddGroup(ITransparentHolder *holder, IMaterial *material, float parameter, int32_t word, CObjectBase *object, int32_t groupIndex, float key);
	void Draw(const STranspDrawParams &params);
	// Closes the geometry being written and drops the renderer's hold on it.
	void CloseGeometry();

	// IParticleOutput
	const SCameraFrame *GetCameraFrame() override { return &frame; }
	void AddQuad(const CVec3 corners[4], uint32_t colour, const SQuadUV uv[4], float key) override;
	void GetPointLighting(const std::vector<CVec3> &points, std::vector<float> *out) override;

	int32_t GetRecordCount() const { return static_cast<int32_t>(records.size()); }
	const STransparentRecord &GetRecord(int32_t index) const { return records[index]; }
	int32_t GetEntryCount() const { return entryCount; }
	int32_t GetTotalQuads() const { return totalQuads; }
	// The particle sets that gave quads (empty effects are not counted).
	int32_t GetParticleSystemCount() const { return particleSystems; }
	int32_t GetLitQuads() const { return litQuads; }
	CVec3 GetBoundMin() const { return boundMin; }
	CVec3 GetBoundMax() const { return boundMax; }
	const SParticleLightCursor &GetLitCursor() const { return litCursor; }
	const SParticleLightCursor &GetUnlitCursor() const { return unlitCursor; }
	// Whether the last Draw took the merged path, and what it drew.
	bool DrewMerged() const { return drewMerged; }
	const std::vector<STranspDrawStep> &GetDrawSteps() const { return drawSteps; }
	// Whether a draw of the entries collected so far may take the merged path.
	bool CanDrawMerged() const;

private:
	void OpenGeometry();
	void NewRecord();
	void BeginRecord();
	void EndRecord();
	void ApplyParticleEffect(const STranspDrawParams &params);
	void ApplyGroupMaterial(const STranspDrawParams &params, const STransparentGroup &group);
	void DrawGroup(const STranspDrawParams &params, const STransparentRecord &record, bool flush);
	void DrawByRecords(const STranspDrawParams &params);
	void DrawMerged(const STranspDrawParams &params);
	void FlushQuadTriangles(const STranspDrawParams &params, int32_t *current, std::vector<uint16_t> *triangles);

	SParticleLightCursor litCursor;
	SParticleLightCursor unlitCursor;
	SParticleLightCursor *cursor = nullptr;
	SCameraFrame frame;
	std::vector<STransparentRecord> records;
	std::vector<std::unique_ptr<STransparentGroup[]>> groupPool;
	int32_t groupsUsed = 0;
	std::vector<float> keys;
	std::vector<uint32_t> entries;
	std::vector<uint32_t> batchStarts;
	int32_t entryCount = 0;
	int32_t particleSystems = 0;
	uint32_t recordWord = 0;
	uint32_t normal = 0;
	CObj<CBaseParticlesGeometry> geometry;
	CObj<CParticlesTriList> triList;
	int32_t systemStart = 0;
	int32_t systemQuads = 0;
	int32_t recordStart = 0;
	CPtr<CParticleEffect> effect;
	SBound bound;
	uint32_t colour = 0;
	IParticleRecordCallback *callback = nullptr;
	int32_t totalQuads = 0;
	// The context's cull mode when drawing began: transparent groups keep it.
	int32_t groupCullMode = 0;
	int32_t litQuads = 0;
	CVec3 boundMin{1e38f, 1e38f, 1e38f};
	CVec3 boundMax{-1e38f, -1e38f, -1e38f};
	bool fixedFunction = false;
	uint32_t litColour = 0;
	uint32_t unlitColour = 0;
	const SPerVertexLightState *lightState = nullptr;
	bool drewMerged = false;
	std::vector<STranspDrawStep> drawSteps;
};

// The camera frame of a transform stack: the view-to-world axes and
// position, and the depth direction of its top transform.
SCameraFrame MakeCameraFrame(const CTransformStack &stack);
// Samples a shade map of the light state at a point (0..255).
int32_t SampleShadeMap(const CArray2D<uint8_t> &map, float shadeMapParam, const CVec3 &point);
} // namespace NGScene
