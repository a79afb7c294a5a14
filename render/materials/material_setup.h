#pragma once
// What the materials' pass set-ups share: the device programs they select,
// the constants of the light set-up, the common set-up of a lit pass, the
// specular weights and the substitute texture of a missing one.
#include <cstdint>

#include "gfx/render_context.h"
#include "gfx/texture.h"
#include "render/materials/material_passes.h"
#include "scene/view/effect_states.h"

namespace NGScene
{
// Vertex programs the materials select. The tracks' vertex-coloured pass
// and the animated water take 36 and 37: the device's 29 and 34 already
// draw the cloud shadows and the scene's lit shapes.
enum EMaterialVertexProgram : int32_t
{
	VP_LIT = 15,
	VP_LIT_SECOND = 16,
	VP_LIT_DETAIL = 17,
	VP_LIT_SECOND_DETAIL = 18,
	VP_TERRAIN = 19,
	VP_TERRAIN_OVERLAY = 20,
	VP_TERRAIN_SECOND = 21,
	VP_SPECULAR = 23,
	VP_SPECULAR_LIGHTMAP = 24,
	VP_WATER = 25,
	VP_REFLECTION = 27,
	VP_LIT_REFLECTION = 28,
	VP_SCROLL = 33,
	VP_SURF = 35,
	VP_VERTEX_COLOUR = 36,
	VP_ANIMATED_WATER = 37,
};

// Fixed-function set-ups (no vertex program).
constexpr int32_t FIXED_FUNCTION_UNLIT = 1;
constexpr int32_t FIXED_FUNCTION_TEXTURED = 2;
constexpr int32_t FIXED_FUNCTION_BLENDED = 3;

// The vertex constant of the clouds' coordinate offset and scale.
constexpr uint32_t SCROLL_REGISTER = 16;

// The light set-up as the materials read it.
CVec3 GetSunColour(const SLightSetup &light);
CVec3 GetAmbientColour(const SLightSetup &light);
// Towards the sun, with the back-facing threshold in w.
CVec4 GetSunVector(const SLightSetup &light);
float GetLightBlend(const SLightSetup &light);

void SetVertexConstant(uint32_t reg, float x, float y, float z, float w);
void SetVertexConstant(uint32_t reg, const CVec4 &value);
void SetPixelConstant(uint32_t reg, float x, float y, float z, float w);
void SetPixelConstant(uint32_t reg, const CVec4 &value);
void SetPrograms(NGfx::SRenderContext &context, int32_t pixel, int32_t vertex);

// The common set-up of a lit pass: matrix rows to 24-27, colour to 29,
// light blend to 30, texture 0 to stage 0, shadow texture to stage 1,
// alpha reference, sun vector to 35 (none when the part has its own
// specular colour), the fog of war of the pass data.
void SetupCommonLit(const SLightSetup &light, const SPassData &data);
// Where the model, water and surf programs read the fog of war: the grid's
// mapping (vertex constant 38), the cross-fade and the strength (pixel
// constant 6) and the grid (stage 5). Without a fog the strength 0 keeps
// every pixel's light.
void SetFogOfWarConstants(const SFogOfWarLayer *fog);
// Vertex constant 30: (b, 1 - b, 0, 0).
void SetLightBlendConstant(const SLightSetup &light);
// The 0.484375 in pixel constant 4: a fragment is shadowed only when the
// caster is nearer the sun by more than 1/256.
void SetShadowBiasConstant();

// Weights of the highlights of exponents 8, 16 and 32 for a specular power.
CVec3 GetSpecularWeights(float power);

// The 1x1 transparent black texture (made on first use).
NGfx::CTexture *GetTransparentBlackTexture();

// The tick count the animated set-ups read (milliseconds); tests replace it.
using TTickSource = uint32_t (*)();
uint32_t GetMaterialTicks();
TTickSource SetMaterialTickSource(TTickSource source);
} // namespace NGScene
