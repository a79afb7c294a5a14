#pragma once
// What a material hands to the passes it adds: the pass-data record of a
// lit pass, the pools such records come from, the draw context a pass of
// the scene gives the materials and the builder that appends pass records
// (the scene's batches) for the part being collected.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "gfx/texture.h"
#include "misc/matrix.h"
#include "scene/render_lists.h"
#include "scene/view/effect_states.h"

namespace NGScene
{
// The pass ids of the scene's own effects that materials use (ids 100 and
// up call back into the material).
enum EMaterialEffect : uint8_t
{
	EFFECT_CONSTANT_COLOUR = 1,
	EFFECT_UNLIT_TEXTURED = 2,
	EFFECT_TEXTURE = 3,
	EFFECT_SHIFTED_TEXTURE = 4,
	EFFECT_CONSTANT_COLOUR_PROGRAM = 5,
	EFFECT_CASTER = 6,
	EFFECT_CASTER_PROJECTED = 7,
	EFFECT_OVERLAY = 12,
};

// Order keys: where a material's passes fall in the sorted pass list.
constexpr uint8_t ORDER_OPAQUE = 10;
constexpr uint8_t ORDER_TERRAIN = 11;
constexpr uint8_t ORDER_BLENDED = 31;
constexpr uint8_t ORDER_REFLECTION = 51;
constexpr uint8_t ORDER_FADE_DEPTH = 99;
constexpr uint8_t ORDER_FADE = 100;
constexpr uint8_t ORDER_FADE_BLENDED = 101;
constexpr uint8_t ORDER_OVERLAY = 120;

// State bytes: blend in bits 5-7, depth in bits 3-4, stencil off.
constexpr uint8_t STATE_OPAQUE = 0x00;
constexpr uint8_t STATE_DEPTH_ONLY = 0x20;
constexpr uint8_t STATE_MULTIPLY = 0x70;
constexpr uint8_t STATE_ALPHA_WRITE = 0xA0;
constexpr uint8_t STATE_ALPHA_EQUAL = 0xA8;
constexpr uint8_t STATE_ALPHA_NO_WRITE = 0xB0;
constexpr uint8_t STATE_PREMULTIPLIED = 0xC0;
constexpr uint8_t STATE_PREMULTIPLIED_EQUAL = 0xC8;
constexpr uint8_t STATE_PREMULTIPLIED_NO_WRITE = 0xD0;

// The record a lit pass of a material reads when it is set up.
struct SPassData
{
	NGfx::CTexture *texture0 = nullptr;
	NGfx::CTexture *shadowTexture = nullptr;
	NGfx::CTexture *texture2 = nullptr;
	NGfx::CTexture *specularTexture = nullptr;
	NGfx::CTexture *lightmapTexture = nullptr;
	CVec4 colour{1, 1, 1, 1};
	// The part's shadow projection rows (vertex constants 24 to 27).
	const SHMatrix *matrix = nullptr;
	float specularPower = 0;
	float detailScale = 1.0f;
	uint8_t alphaRef = 0;
	uint8_t fixedFunctionBlend = 0;
	uint8_t hasSpecularColour = 0;
	const void *overlayData = nullptr;
	uint32_t time = 0;
	// The fog of war the pass darkens by itself (null: none).
	const SFogOfWarLayer *fogOfWar = nullptr;
};

// Blocks of 4,096 records handed out one by one and never freed singly; a
// new drawn frame (frame stamp) starts again at the first block, since the
// records of a frame are only read while that frame is drawn.
template <class T> class CRecordPool
{
public:
	T *Take();
	int32_t GetBlockCount() const { return static_cast<int32_t>(blocks.size()); }

private:
	static constexpr int32_t BLOCK = 4096;
	std::vector<std::unique_ptr<std::array<T, BLOCK>>> blocks;
	int32_t block = 0;
	int32_t used = 0;
	int32_t stamp = -1;
};

// The offset record of the shifted-texture effect.
struct SOffsetRecord
{
	float offset[3] = {0, 0, 0};
};

// What one pass of the scene gives every material.
struct SMaterialDrawContext
{
	const SHMatrix *matrix = nullptr;
	NGfx::CTexture *shadowTexture = nullptr;
	// 1: add the overlay (the scene's fog) pass.
	int32_t overlay = 0;
	const void *overlayData = nullptr;
	CRecordPool<SPassData> *passData = nullptr;
	CRecordPool<SOffsetRecord> *offsets = nullptr;
	CRecordPool<SEffectMaterial> *unlitData = nullptr;
	// Set: only simple unlit passes (the fixed-function pass).
	bool unlit = false;
	// The fog of war the materials darken by in their own passes (null: none).
	const SFogOfWarLayer *fogOfWar = nullptr;
};

// The builder of one part's passes: the scene's request for the bucket and
// what the materials read of the part.
struct SPassBuilder
{
	SRenderPass *request = nullptr;
	float opacity = 1.0f;
	// Where the opacity lives while the pass list does (the caster passes point to it).
	const float *opacityValue = nullptr;
	// The part's lightmap node, or null.
	CPtrFuncBase<NGfx::CTexture> *lightmap = nullptr;
	bool added = false;

	void AddPass(uint8_t id, uint8_t order, uint8_t state, uint8_t target, const void *data, const void *passData, const void *extra);
};

// The pools the scene's passes share.
CRecordPool<SPassData> &GetPassDataPool();
CRecordPool<SOffsetRecord> &GetOffsetPool();
CRecordPool<SEffectMaterial> &GetUnlitDataPool();

// The draw context of a pass from what the scene hands the materials: the
// fixed-function pass (no shadow map) is unlit; the shadow matrix is made
// once per shadow transform and frame.
SMaterialDrawContext MakeDrawContext(const SPassLighting &lighting);
} // namespace NGScene
