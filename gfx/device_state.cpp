/*
 * Filters state changes on their way to the device through one shared set of shadow tables, so
 * that repeated values cost nothing. The raw setters compare, record and send; the texture
 * functions sit above them with a second, per-stage shadow of address mode and filter kind.
 * Functions that change how waiting triangles would look flush the dynamic batch before they touch
 * the device. InitRenderStates must run after each device creation or reset, since it clears the
 * tables and brings them back in line with the new device.
 */
#include "gfx/device_state.h"

#include <cmath>

#include "gfx/device_module.h"
#include "gfx/dynamic_tris.h"
#include "gfx/programs.h"
#include "gfx/texture.h"

namespace NGfx
{
using namespace NGfxDevice;

namespace
{
// Holds two layers of memory: raw device values, and per stage the address mode and filter kind
// they came from. Code that sends a stage's addresses or filters straight through SetSamplerState
// must update the second layer too, as InitRenderStates does, or SetStageAddressAndFilter will
// compare with an outdated entry.
struct SStateShadows
{
	uint32_t renderStates[RENDER_STATE_COUNT];
	uint32_t stageStates[TEXTURE_STAGE_COUNT][TEXTURE_STAGE_STATE_COUNT];
	uint32_t samplerStates[TEXTURE_STAGE_COUNT][SAMPLER_STATE_COUNT];
	// Per stage: wrap (1) or clamp (0) last set, -1 unknown; the filter kind last set.
	int32_t stageWrap[TEXTURE_STAGE_COUNT];
	int32_t stageFilter[TEXTURE_STAGE_COUNT];

	SStateShadows() { Reset(); }
	void Reset()
	{
		for (uint32_t &value : renderStates)
			value = UNKNOWN_STATE;
		for (auto &stage : stageStates)
			for (uint32_t &value : stage)
				value = UNKNOWN_STATE;
		for (auto &sampler : samplerStates)
			for (uint32_t &value : sampler)
				value = UNKNOWN_STATE;
		for (int32_t stage = 0; stage < TEXTURE_STAGE_COUNT; ++stage)
		{
			stageWrap[stage] = -1;
			stageFilter[stage] = -1;
		}
	}
};

SStateShadows &GetShadows()
{
	static SStateShadows shadows;
	return shadows;
}

constexpr int32_t CLAMPED = 0;
constexpr int32_t WRAPPED = 1;

// gfx_anisotropic_filter limited to what the adapter takes (written back).
uint32_t GetMaxAnisotropy()
{
	// Taken by reference, so the lowered value stays in the setting. With 16 set and a limit of 8,
	// both the setting and the result become 8; a setting of 0 gives 1 and stays 0.
	int32_t &anisotropy = GetDeviceVars().anisotropicFilter;
	const uint32_t limit = GetCaps().maxAnisotropy;
	if (limit >= 1 && anisotropy > int32_t(limit))
		anisotropy = int32_t(limit);
	return anisotropy > 1 ? uint32_t(anisotropy) : 1u;
}

void SendAnisotropicFilters(uint32_t sampler)
{
	// Magnification and minification are checked apart, since an adapter may offer anisotropic
	// filtering for only one of them; the other falls back to linear.
	const uint32_t caps = GetCaps().textureFilterCaps;
	SetSamplerState(sampler, SAMP_MAGFILTER, (caps & PTFILTERCAPS_MAGFANISOTROPIC) != 0 ? uint32_t(TEXF_ANISOTROPIC) : uint32_t(TEXF_LINEAR));
	SetSamplerState(sampler, SAMP_MINFILTER, (caps & PTFILTERCAPS_MINFANISOTROPIC) != 0 ? uint32_t(TEXF_ANISOTROPIC) : uint32_t(TEXF_LINEAR));
	SetSamplerState(sampler, SAMP_MIPFILTER, TEXF_LINEAR);
	SetSamplerState(sampler, SAMP_MAXANISOTROPY, GetMaxAnisotropy());
}

void SendFilters(uint32_t sampler, int32_t filterKind)
{
	switch (filterKind)
	{
	case FILTER_POINT:
		SetSamplerState(sampler, SAMP_MAGFILTER, TEXF_POINT);
		SetSamplerState(sampler, SAMP_MINFILTER, TEXF_POINT);
		SetSamplerState(sampler, SAMP_MIPFILTER, TEXF_POINT);
		return;
	case FILTER_BILINEAR:
		SetSamplerState(sampler, SAMP_MAGFILTER, TEXF_LINEAR);
		SetSamplerState(sampler, SAMP_MINFILTER, TEXF_LINEAR);
		// A point mip filter picks the nearest mip level without blending two levels, which is the
		// one difference from the trilinear case at the end.
		SetSamplerState(sampler, SAMP_MIPFILTER, TEXF_POINT);
		return;
	case FILTER_ANISOTROPIC:
	case FILTER_BEST:
		if (GetDeviceVars().anisotropicFilter > 1)
		{
			SendAnisotropicFilters(sampler);
			return;
		}
		// With anisotropy at 1 or below, both kinds leave the switch and get the trilinear set,
		// like unknown kinds.
		break;
	default:
		break;
	}
	SetSamplerState(sampler, SAMP_MAGFILTER, TEXF_LINEAR);
	SetSamplerState(sampler, SAMP_MINFILTER, TEXF_LINEAR);
	SetSamplerState(sampler, SAMP_MIPFILTER, TEXF_LINEAR);
}

uint32_t ClampToByte(float value)
{
	const float rounded = std::round(value);
	// Written as a negated test so that NaN, for which each comparison is false, also gives 0 and
	// never reaches the integer conversion.
	if (!(rounded > 0))
		return 0;
	return rounded > 255 ? 255u : uint32_t(rounded);
}

bool IsValidStage(int32_t stage)
{
	return stage >= 0 && stage < TEXTURE_STAGE_COUNT;
}
} // namespace

// The device check comes before the table is touched, so a value is not recorded as sent when
// there was nowhere to send it. States beyond the table are sent each time. Nothing is flushed
// here: a caller whose change must not affect triangles already gathered calls FlushDynamicTris
// first.
void SetRenderState(uint32_t state, uint32_t value)
{
	IGfxDevice *device = GetDevice();
	if (device == nullptr)
		return;
	if (state < uint32_t(RENDER_STATE_COUNT))
	{
		uint32_t &shadow = GetShadows().renderStates[state];
		if (shadow == value)
			return;
		shadow = value;
	}
	device->SetRenderState(state, value);
}

void SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value)
{
	IGfxDevice *device = GetDevice();
	if (device == nullptr)
		return;
	// Both indices must fit the table; otherwise the call goes to the device unfiltered.
	if (stage < uint32_t(TEXTURE_STAGE_COUNT) && type < uint32_t(TEXTURE_STAGE_STATE_COUNT))
	{
		uint32_t &shadow = GetShadows().stageStates[stage][type];
		if (shadow == value)
			return;
		shadow = value;
	}
	device->SetTextureStageState(stage, type, value);
}

void SetSamplerState(uint32_t sampler, uint32_t type, uint32_t value)
{
	IGfxDevice *device = GetDevice();
	if (device == nullptr)
		return;
	if (sampler < uint32_t(TEXTURE_STAGE_COUNT) && type < uint32_t(SAMPLER_STATE_COUNT))
	{
		uint32_t &shadow = GetShadows().samplerStates[sampler][type];
		if (shadow == value)
			return;
		shadow = value;
	}
	device->SetSamplerState(sampler, type, value);
}

uint32_t GetShadowRenderState(uint32_t state)
{
	return state < uint32_t(RENDER_STATE_COUNT) ? GetShadows().renderStates[state] : UNKNOWN_STATE;
}

// Forgets what was sent without changing the device, so the next set of each state goes out even
// if the value is the same.
void ResetStateShadows()
{
	GetShadows().Reset();
}

// A null texture is still passed on for binding, but the stage keeps its address mode and filters,
// and the shadows stay true for the next texture.
int32_t SetTexture(int32_t stage, CTexture *texture, int32_t filterKind)
{
	if (!IsValidStage(stage))
		return 0;
	// Triangles gathered so far were meant to be drawn with the old texture.
	FlushDynamicTris();
	BindTexture(stage, texture);
	if (texture != nullptr)
		SetStageAddressAndFilter(stage, texture->GetClamp() == 0, filterKind);
	return 0;
}

void SetSamplerDefaults(int32_t stage, CCubeTexture *cube)
{
	if (!IsValidStage(stage))
		return;
	FlushDynamicTris();
	BindCubeTexture(stage, cube);
	SetStageAddressAndFilter(stage, true, FILTER_BILINEAR);
}

// Does not flush by itself: SetTexture and SetSamplerDefaults do so before calling it. The stage
// shadows save the raw calls when nothing changed, and SetSamplerState still drops single values
// that are equal.
void SetStageAddressAndFilter(int32_t stage, bool wrap, int32_t filterKind)
{
	if (!IsValidStage(stage))
		return;
	SStateShadows &shadows = GetShadows();
	const int32_t address = wrap ? WRAPPED : CLAMPED;
	if (shadows.stageWrap[stage] != address)
	{
		shadows.stageWrap[stage] = address;
		const uint32_t mode = wrap ? uint32_t(TADDRESS_WRAP) : uint32_t(TADDRESS_CLAMP);
		SetSamplerState(uint32_t(stage), SAMP_ADDRESSU, mode);
		SetSamplerState(uint32_t(stage), SAMP_ADDRESSV, mode);
	}
	if (shadows.stageFilter[stage] != filterKind)
	{
		shadows.stageFilter[stage] = filterKind;
		SendFilters(uint32_t(stage), filterKind);
	}
}

void SetAlphaRef(uint32_t value)
{
	SetRenderState(RS_ALPHAREF, value);
}

void SetMaterialColor(const CVec4 &color)
{
	IGfxDevice *device = GetDevice();
	if (device == nullptr)
		return;
	FlushDynamicTris();
	// Colour (1, 0.5, 0) becomes 0xFF8000: 0.5 x 255 is 127.5, which rounds to 128, or 0x80.
	const uint32_t ambient = ClampToByte(color.x * 255) << 16 | ClampToByte(color.y * 255) << 8 | ClampToByte(color.z * 255);
	SetRenderState(RS_AMBIENT, ambient);
	SGfxMaterial material;
	// InitRenderStates makes the material the source of diffuse colour, so the alpha has to travel
	// in the material and not in a render state.
	material.diffuse.a = color.w;
	device->SetMaterial(&material);
}

void SetTextureTransform(const SHMatrix &matrix)
{
	IGfxDevice *device = GetDevice();
	if (device == nullptr)
		return;
	FlushDynamicTris();
	SGfxMatrix transposed;
	// Rows and columns trade places, so a translation held in m[0][3] of the source arrives in
	// m[3][0].
	for (int row = 0; row < 4; ++row)
		for (int column = 0; column < 4; ++column)
			transposed.m[row][column] = matrix.m[column][row];
	device->SetTransform(TS_TEXTURE0, &transposed);
}

uint32_t PackColor(const CVec4 &color)
{
	// The factor is 256 here and 255 in SetMaterialColor, so 0.75 packs to 192 here but to 191
	// there. A component of 1 gives 256 and is clamped to 255.
	return ClampToByte(color.w * 256) << 24 | ClampToByte(color.x * 256) << 16 | ClampToByte(color.y * 256) << 8 | ClampToByte(color.z * 256);
}

void InitRenderStates()
{
	IGfxDevice *device = GetDevice();
	if (device == nullptr)
		return;
	if (!GetCapabilities().hardwareVertexProcessing)
		device->SetSoftwareVertexProcessing(true);
	// These four go straight to the device and are not in the tables, which are cleared just
	// below; a later SetRenderState for one of them is therefore sent.
	device->SetRenderState(RS_LIGHTING, 0);
	device->SetRenderState(RS_DITHERENABLE, 1);
	device->SetRenderState(RS_AMBIENTMATERIALSOURCE, MCS_COLOR1);
	device->SetRenderState(RS_DIFFUSEMATERIALSOURCE, MCS_MATERIAL);
	// Must come before the sampler loop: with old entries in place, values equal to those of the
	// former device state would be held back and never reach the new one.
	ResetStateShadows();
	SStateShadows &shadows = GetShadows();
	// Read once before the loop, so that all samplers take the same branch even if
	// GetMaxAnisotropy lowers the setting meanwhile.
	const bool anisotropic = GetDeviceVars().anisotropicFilter > 1;
	for (uint32_t sampler = 0; sampler < uint32_t(TEXTURE_STAGE_COUNT); ++sampler)
	{
		if (anisotropic)
			SendAnisotropicFilters(sampler);
		else
		{
			SetSamplerState(sampler, SAMP_MAGFILTER, TEXF_LINEAR);
			SetSamplerState(sampler, SAMP_MINFILTER, TEXF_LINEAR);
			SetSamplerState(sampler, SAMP_MIPFILTER, TEXF_LINEAR);
		}
		SetSamplerState(sampler, SAMP_MIPMAPLODBIAS, 0);
		SetSamplerState(sampler, SAMP_ADDRESSU, TADDRESS_CLAMP);
		SetSamplerState(sampler, SAMP_ADDRESSV, TADDRESS_CLAMP);
		SetTextureStageState(sampler, TSS_TEXTURETRANSFORMFLAGS, TTFF_DISABLE);
		// Record what the loop has just sent: clamped addresses, and the filters that FILTER_BEST
		// stands for under the same anisotropy setting. The first SetTexture with those modes then
		// sends nothing.
		shadows.stageWrap[sampler] = CLAMPED;
		shadows.stageFilter[sampler] = FILTER_BEST;
	}
	ForgetAppliedPrograms();
	CreateShaders();
}
} // namespace NGfx
