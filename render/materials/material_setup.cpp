/*
 * Holds the device set-up that the material classes have in common. Small wrappers write shader
 * constants, and SetupCommonLit uses them to load one pass-data record together with the light
 * set-up and the fog of war. Constants and textures stay on the device between draws, so optional
 * inputs are mostly given neutral values instead of being skipped. The unit also keeps two pieces
 * of shared state: the substitute texture and the replaceable tick source.
 */
#include "render/materials/material_setup.h"

#include <memory>

#include "gfx/device_state.h"
#include "gfx/gfx_device.h"
#include "gfx/programs.h"
#include "gfx/texture_format_kind.h"
#include "platform/clock.h"

namespace NGScene
{
namespace
{
constexpr float SHADOW_BIAS = 0.484375f;
constexpr uint32_t FOG_OF_WAR_MAPPING_REGISTER = 38;
constexpr uint32_t FOG_OF_WAR_FADE_REGISTER = 6;
constexpr uint32_t FOG_OF_WAR_STAGE = 5;

uint32_t PlatformTicks() { return NPlatform::GetTickCountMs(); }
TTickSource tickSource = &PlatformTicks;
CObj<NGfx::CTexture> transparentBlack;
} // namespace

// These four accessors hold the layout of the light words: ambient in 4 to 6, sun colour in 7 to
// 9, sun vector in 16 to 19 and blend in 24.
CVec3 GetSunColour(const SLightSetup &light) { return CVec3(light.words[7], light.words[8], light.words[9]); }
CVec3 GetAmbientColour(const SLightSetup &light) { return CVec3(light.words[4], light.words[5], light.words[6]); }
CVec4 GetSunVector(const SLightSetup &light) { return CVec4(light.words[16], light.words[17], light.words[18], light.words[19]); }
float GetLightBlend(const SLightSetup &light) { return light.words[24]; }

void SetVertexConstant(uint32_t reg, float x, float y, float z, float w)
{
	const float v[4] = {x, y, z, w};
	NGfx::SetVertexShaderConstantF(reg, v, 1);
}
void SetVertexConstant(uint32_t reg, const CVec4 &value) { SetVertexConstant(reg, value.x, value.y, value.z, value.w); }
void SetPixelConstant(uint32_t reg, float x, float y, float z, float w)
{
	const CVec4 v(x, y, z, w);
	NGfx::SetConstantColor(reg, &v, 1);
}
void SetPixelConstant(uint32_t reg, const CVec4 &value) { NGfx::SetConstantColor(reg, &value, 1); }

void SetPrograms(NGfx::SRenderContext &context, int32_t pixel, int32_t vertex)
{
	context.SetProgram(pixel);
	context.SetProgramParam(vertex);
}

void SetLightBlendConstant(const SLightSetup &light)
{
	// A blend of 0.25 is stored as (0.25, 0.75, 0, 0), so the two weights add up to 1.
	const float b = GetLightBlend(light);
	SetVertexConstant(30, b, 1.0f - b, 0, 0);
}

void SetShadowBiasConstant() { SetPixelConstant(4, 0, 0, 0, SHADOW_BIAS); }

void SetupCommonLit(const SLightSetup &light, const SPassData &data)
{
	// Without a matrix, constants 24 to 27 keep whatever was loaded last.
	if (data.matrix)
		for (int row = 0; row < 4; ++row)
			SetVertexConstant(24 + row, data.matrix->m[row][0], data.matrix->m[row][1], data.matrix->m[row][2], data.matrix->m[row][3]);
	SetVertexConstant(29, data.colour);
	SetLightBlendConstant(light);
	NGfx::SetTexture(0, data.texture0, NGfx::FILTER_BEST);
	NGfx::SetTexture(1, data.shadowTexture, NGfx::FILTER_BILINEAR);
	NGfx::SetAlphaRef(data.alphaRef);
	// Register 35 is written in both cases, so the sun vector of an earlier part cannot remain for
	// one with its own specular colour.
	if (data.hasSpecularColour)
		SetVertexConstant(35, 0, 0, 0, 0.00001f);
	else
		SetVertexConstant(35, GetSunVector(light));
	SetFogOfWarConstants(data.fogOfWar);
}

// Everything is written even for a null fog, since the previous part's fog would otherwise stay in
// force. A fog without a texture keeps its own mapping and strength but reads the transparent
// black one.
void SetFogOfWarConstants(const SFogOfWarLayer *fog)
{
	SetVertexConstant(FOG_OF_WAR_MAPPING_REGISTER, fog ? fog->mapping : CVec4(0, 0, 0, 0));
	SetPixelConstant(FOG_OF_WAR_FADE_REGISTER, fog ? fog->blend : 1.0f, fog ? fog->strength : 0.0f, 0, 0);
	NGfx::SetTexture(FOG_OF_WAR_STAGE, fog && fog->texture ? fog->texture : GetTransparentBlackTexture(), NGfx::FILTER_BILINEAR);
}

// Blends linearly between the two nearest exponents, and the weights add up to 1. A power of 12
// gives w = 4 * 0.125 = 0.5, so (0.5, 0.5, 0); 20 gives w = 4 * 0.0625 = 0.25, so (0, 0.75, 0.25).
// Powers below 8 or above 32 are held at the end weights.
CVec3 GetSpecularWeights(float p)
{
	if (p <= 8.0f)
		return CVec3(1, 0, 0);
	if (p <= 16.0f)
	{
		const float w = (p - 8.0f) * 0.125f;
		return CVec3(1.0f - w, w, 0);
	}
	if (p <= 32.0f)
	{
		const float w = (p - 16.0f) * 0.0625f;
		return CVec3(0, 1.0f - w, w);
	}
	return CVec3(0, 0, 1);
}

// The static reference owns the texture and callers only borrow it. Validity is tested on each
// call, so a failed creation is tried again the next time.
NGfx::CTexture *GetTransparentBlackTexture()
{
	if (IsValid(transparentBlack))
		return transparentBlack.GetPtr();
	transparentBlack = NGfx::MakeTexture(1, 1, 1, NGfx::TFK_A8R8G8B8, NGfx::TEXTURE_MANAGED, 1);
	if (IsValid(transparentBlack))
	{
		// The lock object is destroyed at the end of this block, before the texture is returned.
		// One 32-bit write covers the single A8R8G8B8 texel.
		std::unique_ptr<NGfx::I2DBufferLock> lock(transparentBlack->Lock(0, NGfx::LOCK_WRITE));
		if (lock && lock->GetData())
			*static_cast<uint32_t *>(lock->GetData()) = 0;
	}
	return transparentBlack.GetPtr();
}

uint32_t GetMaterialTicks() { return tickSource(); }

// Returns the previous source so that the caller can put it back. Null selects the platform clock,
// which keeps tickSource callable without a check in GetMaterialTicks.
TTickSource SetMaterialTickSource(TTickSource source)
{
	const TTickSource old = tickSource;
	tickSource = source ? source : &PlatformTicks;
	return old;
}
} // namespace NGScene
