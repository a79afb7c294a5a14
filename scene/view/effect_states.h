#pragma once
// The batch drawing every opaque pass shares: batches that materials made
// for the buckets of the render lists are sorted so that batches with the
// same device set-up follow each other, each set-up is sent once (blend,
// depth and stencil from the batch's state byte, then the program, textures
// and constants of its effect kind) and the items are drawn 32 elements at
// a time through a mask per chunk.
#include <cstdint>
#include <vector>

#include "gfx/gfx_query.h"
#include "gfx/render_context.h"
#include "gfx/texture.h"
#include "scene/render_lists.h"

namespace NGScene
{
// What the passes hand to the materials and the effect kinds: the sun's pass
// record in words 0 to 19 (kind, colour, ambient, diffuse, back light, second
// diffuse, negated direction, 0), words 20 to 23 (1.0 each: word 20 is the
// distance whose reciprocal the distance-falloff kinds load) and word 24,
// the light state's shade blend.
struct SLightSetup
{
	float words[25] = {};
	SLightSetup()
	{
		for (int i = 20; i < 24; ++i)
			words[i] = 1.0f;
	}
	CVec3 GetColour() const { return CVec3(words[7], words[8], words[9]); }
};

// The fog of war as the materials' own passes darken by it: one texel per
// map corner, the previous grid's explored share in red and the current
// one's in green, the world-to-texture mapping (x and y scaled by the first
// two, then offset by the last two), the cross-fade factor (0 previous, 1
// current) and the strength over the unexplored.
struct SFogOfWarLayer
{
	NGfx::CTexture *texture = nullptr;
	CVec4 mapping{0, 0, 0, 0};
	float blend = 1;
	float strength = 0;
};

// Handed to the materials by each pass.
struct SPassLighting
{
	const float *shadowTransform = nullptr;
	NGfx::CTexture *shadowMap = nullptr;
	bool fog = false;
	const void *sceneConstants = nullptr;
	uint8_t flags = 0;
	// Null: no fog of war in this pass.
	const SFogOfWarLayer *fogOfWar = nullptr;
};

// The custom effects (kinds 100 to 255): parameter 1 points to one. False
// means it cannot draw here; the batch then shows plain red.
class ICustomEffect
{
public:
	virtual bool SetupEffect(NGfx::SRenderContext &context, const SLightSetup &light, int32_t kind, const void *p2, const void *p3) = 0;

protected:
	~ICustomEffect() = default;
};

// Parameter 1 of kind 2 (a plain textured material).
struct SEffectMaterial
{
	CObj<NGfx::CTexture> texture;
	CObj<NGfx::CTexture> texture2;
	CVec4 colour{1, 1, 1, 1};
	uint8_t alphaRef = 0;
	// Drawn with the position-only vertex program.
	bool positionOnly = false;
};

// Parameter 1 of kinds 13 and 14: three shadowed lights drawn per pixel.
struct SShadowedLights
{
	CObj<NGfx::CTexture> lightTexture;  // stage 1
	CObj<NGfx::CTexture> shadowTexture; // stage 0
	// Three projection rows per light.
	CVec4 projections[3][3];
	CVec3 colours[3];
	int32_t mapSize = 512;
};

// Parameter 1 of kind 16: a point light with a shadow cube.
struct SPointShadow
{
	CObj<NGfx::CCubeTexture> cube;       // stage 0
	CObj<NGfx::CTexture> falloffTexture; // stage 1
	int32_t mapSize = 512;
};

// The render contexts' modes the state byte's fields stand for.
int32_t GetBatchBlendMode(uint8_t state);
int32_t GetBatchDepthMode(uint8_t state);
// False for stencil bits 3 (the stencil is left as it is).
bool GetBatchStencil(uint8_t state, int32_t *mode, int32_t *reference, int32_t *mask);

// The sort order of batches and whether two batches share a set-up.
bool IsSameSetup(const SEffectBatch &a, const SEffectBatch &b);
// Pointers to the batches in drawing order (a stable sort); batches that
// differ only in textures or items keep the order the frame met those in.
std::vector<const SEffectBatch *> SortBatches(const std::vector<SEffectBatch> &batches);

// Sets the device state of one batch; the index set to draw (0 or 1).
int32_t SetupEffect(const SEffectBatch &batch, NGfx::SRenderContext &context, const SLightSetup &light);
// Vertex constants 14 (colour), 15 (direction) and 21 (words 20 to 23).
void SetLightVertexConstants(NGfx::SRenderContext &context, const SLightSetup &light);
// The four rows of a matrix as vertex constants 24 to 27.
void SetShadowMatrixConstants(const SHMatrix &matrix);

// One query and the masks of the chunks recorded for a group.
struct SOcclusionEntry
{
	CObj<NGfx::CQuery> query;
	uint32_t masks[8] = {};
	uint8_t flag = 0;
};
// Per group: the number of pixels its query counted (-1 when it has none).
using TOcclusionResults = std::vector<int32_t>;

// Draws the items of one batch, or (occlusion mode) records their chunks.
void DrawBatchItems(NGfx::SRenderContext &context, const std::vector<SRenderItem> &items, SRenderLists &lists, int32_t indexSet, int32_t occlusionMode);
// Draws the recorded chunks group by group, nearest first; in mode 2 each
// group inside its own query, whose results go to the output.
void DrawOcclusionChunks(NGfx::SRenderContext &context, int32_t indexSet, SRenderLists &lists, int32_t mode, TOcclusionResults *results);
// Sorts and draws the batches with the camera's transform.
void DrawRenderLists(const SFBTransform &camera, NGfx::SRenderContext &context, const std::vector<SEffectBatch> &batches, SRenderLists &lists,
	const SLightSetup &light, TOcclusionResults *occlusion);

// The occlusion entries every pass shares (persist between frames).
std::vector<SOcclusionEntry> &GetOcclusionEntries();
// How many set-ups the last DrawRenderLists sent (for diagnostics and tests).
int32_t GetLastSetupCount();
} // namespace NGScene
