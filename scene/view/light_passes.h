#pragma once
// The opaque passes that turn the render lists into draw calls: the light
// pass (the sun's shadow map, then every material bucket with the sun's
// light set-up), the fixed-function pass, the overdraw count and the
// lightmap view.
#include <cstdint>
#include <functional>
#include <vector>

#include "gfx/render_context.h"
#include "misc/transform_stack.h"
#include "scene/light_state.h"
#include "scene/render_lists.h"
#include "scene/shadow_fitting.h"
#include "scene/view/effect_states.h"
#include "scene/view/fog_of_war.h"

namespace NGScene
{
// Fills render lists with the solid shadow casters the shadow camera sees.
using TShadowGeometryFill = std::function<void(const CTransformStack &shadowCamera, SRenderLists &lists)>;

struct SLightPassInput
{
	SFBTransform camera;
	// The camera's clip volume (the shadow fit clips by it).
	const CTransformStack *view = nullptr;
	SRenderLists *lists = nullptr;
	CDirectionalLight *sun = nullptr;
	float shadeBlend = 0;
	// Bit 0: no shadows.
	int32_t flags = 0;
	bool fog = false;
	const void *sceneConstants = nullptr;
	uint32_t clearColour = 0;
	// 2 clears colour, depth and stencil before the pass; 1 depth and stencil; 0 nothing.
	int32_t clearMode = 2;
	// 2: no opaque materials.
	int32_t drawOption = 0;
	// The sun's shadow: four parameters, the direction, the casters' height.
	float shadowParams[4] = {0, 0, 0, 1};
	CVec3 shadowDirection{0, 0, -1};
	float shadowRange = 20.0f;
	TShadowGeometryFill shadowGeometry;
	// The moving cloud shadows (no texture: none) and the cloud texture matrix.
	NGfx::CTexture *cloudTexture = nullptr;
	SHMatrix cloudMatrix = SHMatrix::Identity();
	// The light target of the lit particles (null: no particle lighting), its
	// size, and the size in texels of the block every unlit particle reads.
	NGfx::CTexture *particleLight = nullptr;
	int32_t particleLightWidth = 512;
	int32_t particleLightHeight = 512;
	float unlitBlockWidth = 4;
	float unlitBlockHeight = 4;
	// Rectangles of the target in pixels that something opaque covers after
	// the pass (null: none): after the clear they get the nearest depth, so
	// that the early depth test rejects every opaque pixel there.
	const std::vector<CTRect<float>> *coveredPixels = nullptr;
	// The fog of war the materials' passes darken by themselves (null: none),
	// and its grid, which tells the buckets that lie wholly where it
	// darkens nothing (those are drawn without it).
	const SFogOfWarLayer *fogOfWar = nullptr;
	const CFogOfWar *fogOfWarGrid = nullptr;
};

struct SLightPassResult
{
	bool shadowsOff = false;
	// The sun's shadow parameters, then the shadow projection (row U, row V, scale U and V, offset U and V).
	float shadowTransform[16] = {0, 0, 0, 1, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0};
	NGfx::CTexture *shadowMap = nullptr;
	int32_t materialBatches = 0;
	int32_t shadowBatches = 0;
	// Batches that lit particles into the particle light target.
	int32_t particleBatches = 0;
};

// The shadow transform every pass starts with.
void ResetShadowTransform(float transform[16]);
// The shadow map's batch matrix from the shadow transform for a map of n texels.
SHMatrix MakeShadowBatchMatrix(const float transform[16], int32_t n);

// Clears the depth of the rectangles (target pixels), colour kept: 0 the
// nearest, which no later depth-tested pixel passes; 1 the farthest, as
// after a clear.
void MaskCoveredPixels(NGfx::SRenderContext &context, const std::vector<CTRect<float>> &rectangles, float depth = 0.0f);
// The smallest rectangle of a width x height target that holds every pixel
// the covered rectangles (target pixels) leave: one that spans the rest's
// whole height or width from one of its sides cuts that side off.
CTRect<int32_t> GetUncoveredBound(int32_t width, int32_t height, const std::vector<CTRect<float>> &covered);
// The part of the context's target its draws keep to, in clip space (left,
// top, right, bottom; y up): the whole target (-1, 1, 1, -1) without a scissor.
CTRect<float> GetShownClipRect(const NGfx::SRenderContext &context);
// Texels of the shadow map beyond the receivers' own places that a receiver
// may read: its place is interpolated across its triangle rather than mapped
// at every pixel, and the filtering takes a neighbour.
constexpr int32_t SHADOW_READ_MARGIN = 4;
// The texels of an n x n shadow map (target pixels, row 0 the top one) that
// what the lists draw in the shown part of the view (clip space, y up) can
// read: the map places of that part of the view within the lists' box and of
// the lit particles' records, grown by the margin; empty when none.
CTRect<int32_t> GetShadowTexelsRead(SRenderLists &lists, const CTransformStack &view, const CTRect<float> &shown,
	const SShadowProjection &projection, int32_t n);
// The sun's shadow projection over the lists' box, the receivers' height
// kept by the sun (its shadow extent) when there is one.
void FitSunShadow(const SLightPassInput &input, SShadowProjection *projection, CTransformStack *shadowCamera);
// Marks (state 1) the groups of the lists whose box the camera
// (view-projection, Direct3D clip space) shows wholly outside the shown part
// of the target (clip space, y up; see GetShownClipRect), within a margin of
// a few pixels, so that no pixel of theirs could be drawn; a box reaching
// behind the eye is kept. Answers how many it marked.
int32_t LeaveOutGroupsBeyond(SRenderLists &lists, const SHMatrix &viewProjection, const CTRect<float> &shown);
SLightPassResult DrawLightPass(NGfx::SRenderContext &context, const SLightPassInput &input);
// The material buckets (from 1) with the fixed-function lighting.
int32_t DrawFixedFunctionPass(NGfx::SRenderContext &context, const SFBTransform &camera, SRenderLists &lists, int32_t drawOption);
// Every bucket (from 0) counted into the stencil.
int32_t DrawOverdrawPass(NGfx::SRenderContext &context, const SFBTransform &camera, SRenderLists &lists);
// The lightmaps alone: every material bucket from 1 on whose material takes
// lightmaps and that carries a lightmap texture node, drawn through it.
int32_t DrawLightmapPass(NGfx::SRenderContext &context, const SFBTransform &camera, SRenderLists &lists);
// Asks every material bucket from 1 on for its batches; with a fog grid, a
// bucket whose every element lies where the fog darkens nothing is asked
// without the fog of war.
void AddMaterialBatches(std::vector<SEffectBatch> *batches, SRenderLists &lists, const SPassLighting &lighting, const CFogOfWar *fogGrid = nullptr);
// The camera that draws into a target of w x h texels at texture
// coordinates: (u, v) lands on the texel whose centre it names.
SFBTransform MakeTargetTexelCamera(int32_t w, int32_t h);
// The particle light colours of a light set-up: lit (ambient + diffuse),
// then unlit (ambient + back light).
void GetParticleLightColours(const SLightSetup &light, float colours[6]);
// The shadow map's texture while a light pass draws (null outside one).
NGfx::CTexture *GetCurrentShadowMap();
} // namespace NGScene
