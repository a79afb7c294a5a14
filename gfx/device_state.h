#pragma once
// Device state sent through shadow tables: every render, texture-stage and
// sampler state remembers the value last sent and is sent again only when it
// differs. After every device creation or reset the tables hold a value no
// state takes, so the first set of each state reaches the device. Also the
// texture-stage set-up for a bound texture (address and filter modes) and the
// few global states the drawing code sets outside render contexts.
#include <cstdint>

#include "misc/matrix.h"
#include "misc/vectors.h"

namespace NGfx
{
class CTexture;
class CCubeTexture;

// The value every shadow entry holds after a reset.
constexpr uint32_t UNKNOWN_STATE = 0xCCCCCCCCu;

// Filter kinds of a texture stage: 0 point, 1 bilinear without mips, 2 and 3
// anisotropic when gfx_anisotropic_filter is above 1 (else trilinear), any
// other non-zero value trilinear.
enum ETextureFilterKind : int32_t
{
	FILTER_POINT = 0,
	FILTER_BILINEAR = 1,
	FILTER_ANISOTROPIC = 2,
	FILTER_BEST = 3,
};

void SetRenderState(uint32_t state, uint32_t value);
void SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value);
void SetSamplerState(uint32_t sampler, uint32_t type, uint32_t value);
// The value last sent (UNKNOWN_STATE when none since the reset).
uint32_t GetShadowRenderState(uint32_t state);
// Every shadow entry back to UNKNOWN_STATE.
void ResetStateShadows();

// Binds a texture (the placeholder under gfx_notexture, nothing for a null or
// destroyed texture) and, for a texture, sets the stage's address mode from
// its clamp flag and the filter kind; returns 0.
int32_t SetTexture(int32_t stage, CTexture *texture, int32_t filterKind);
// Binds a cube texture with wrapping addresses and bilinear filtering.
void SetSamplerDefaults(int32_t stage, CCubeTexture *cube);
// Address mode (wrap or clamp) and filter kind of a stage, sent only when they
// differ from what the stage has.
void SetStageAddressAndFilter(int32_t stage, bool wrap, int32_t filterKind);

void SetAlphaRef(uint32_t value);
// Ambient render state from the colour's red, green and blue; the material's
// diffuse alpha from its fourth component.
void SetMaterialColor(const CVec4 &color);
// The texture transform of stage 0 (sent transposed, as the device takes it).
void SetTextureTransform(const SHMatrix &matrix);
void SetFillMode(bool wireframe);

// 32-bit ARGB: each component x 256, rounded, clamped to 0..255; alpha from w.
uint32_t PackColor(const CVec4 &color);

// --- Device life cycle ---
// After every creation or reset: the fixed states, the shadow tables, the
// samplers' defaults, then the programs' device objects, constant registers
// and test queries. (ReapplyRenderStates, render_context.h, follows it.)
void InitRenderStates();
} // namespace NGfx
