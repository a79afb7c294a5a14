#include "gfx/device_effects.h"

#include "gfx/device_state.h"
#include "gfx/gfx_device.h"
#include "gfx/programs.h"

namespace NGfx
{
namespace
{
constexpr int32_t PROGRAM_CONST_COLOR = 13;
constexpr int32_t PROGRAM_ALPHA_AS_COLOR = 15;
constexpr int32_t PROGRAM_DIFFUSE = 24;
constexpr int32_t PROGRAM_LINEAR_TO_GAMMA = 32;
constexpr int32_t VERTEX_PROGRAM_FIXED = 1;
constexpr int32_t VERTEX_PROGRAM_CONST_LIGHT = 4;
constexpr int32_t VERTEX_PROGRAM_QUADS = 5;
// Gamma of the display the linear colours are converted to.
constexpr float DISPLAY_GAMMA = 2.4f;

void SetTexelScale(float uScale, float vScale)
{
	const float scale[4] = {uScale, vScale, 0, 0};
	SetVertexShaderConstantF(QUAD_TEXEL_SCALE_REGISTER, scale, 1);
}
} // namespace

void CShowAlphaEffect::Setup(SRenderContext &context, CTexture *texture, float uScale, float vScale)
{
	context.SetProgram(PROGRAM_ALPHA_AS_COLOR);
	context.SetProgramParam(VERTEX_PROGRAM_QUADS);
	SetTexelScale(uScale, vScale);
	SetTexture(0, texture, FILTER_BILINEAR);
}

void CLinearToGammaEffect::Setup(SRenderContext &context, CTexture *texture, float uScale, float vScale)
{
	context.SetProgram(PROGRAM_LINEAR_TO_GAMMA);
	context.SetProgramParam(VERTEX_PROGRAM_QUADS);
	SetTexelScale(uScale, vScale);
	const CVec4 exponent(1.0f / DISPLAY_GAMMA, 0, 0, 0);
	SetConstantColor(0, &exponent, 1);
	// Texel for texel: drawn at the texture's own size, a rectangle of any
	// size and place reads exactly the texels under it.
	SetTexture(0, texture, FILTER_POINT);
}

void SEffConstLight::Apply(SRenderContext &context)
{
	if (IsFixedFunctionOnly())
	{
		context.SetProgram(PROGRAM_CONST_COLOR);
		context.SetProgramParam(VERTEX_PROGRAM_FIXED);
		SetConstantColor(0, &color, 1);
		return;
	}
	context.SetProgram(PROGRAM_DIFFUSE);
	context.SetProgramParam(VERTEX_PROGRAM_CONST_LIGHT);
	SetVertexShaderConstantF(QUAD_TEXEL_SCALE_REGISTER, &color.x, 1);
}
} // namespace NGfx
