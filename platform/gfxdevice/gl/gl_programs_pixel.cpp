// The numbered pixel programs. The ones that only combine the texture, the
// vertex colour and a constant colour are their texture-stage settings run
// by the fixed-function generator (the texture factor read from constant
// c0); linear-to-gamma is written out.
#include "platform/gfxdevice/gl/gl_programs.h"

#include "platform/gfxdevice/gfx_types.h"

namespace NGfxDevice::NGl
{
namespace
{
constexpr uint32_t PS11 = 0xFFFF0101u;
constexpr uint32_t PS20 = 0xFFFF0200u;

constexpr uint8_t TEXTURE = TA_TEXTURE;
constexpr uint8_t DIFFUSE = TA_DIFFUSE;
constexpr uint8_t FACTOR = TA_TFACTOR;
constexpr uint8_t CURRENT = TA_CURRENT;

// 13: the constant colour.
const SGlStageOps FACTOR_ONLY[] = {{TOP_SELECTARG1, FACTOR, CURRENT, TOP_SELECTARG1, FACTOR, CURRENT}};
// 14: the texture.
const SGlStageOps TEXTURE_ONLY[] = {{TOP_SELECTARG1, TEXTURE, CURRENT, TOP_SELECTARG1, TEXTURE, CURRENT}};
// 15: the texture's alpha as grey, alpha kept.
const SGlStageOps TEXTURE_ALPHA[] = {{TOP_SELECTARG1, TEXTURE | TA_ALPHAREPLICATE, CURRENT, TOP_SELECTARG1, TEXTURE, CURRENT}};
// 16: texture x constant colour.
const SGlStageOps TEXTURE_FACTOR[] = {{TOP_MODULATE, TEXTURE, FACTOR, TOP_MODULATE, TEXTURE, FACTOR}};
// 17: texture x vertex colour.
const SGlStageOps TEXTURE_DIFFUSE[] = {{TOP_MODULATE, TEXTURE, DIFFUSE, TOP_MODULATE, TEXTURE, DIFFUSE}};
// 18: texture + vertex colour.
const SGlStageOps TEXTURE_ADD_DIFFUSE[] = {{TOP_ADD, TEXTURE, DIFFUSE, TOP_ADD, TEXTURE, DIFFUSE}};
// 19 and 26: texture x vertex colour four times brighter, alphas multiplied.
const SGlStageOps TEXTURE_DIFFUSE_4X[] = {{TOP_MODULATE4X, TEXTURE, DIFFUSE, TOP_MODULATE, TEXTURE, DIFFUSE}};
// 20: then a second texture, four times brighter; alpha times the vertex alpha again.
const SGlStageOps TWO_TEXTURES_4X[] = {
	{TOP_MODULATE, TEXTURE, DIFFUSE, TOP_MODULATE, TEXTURE, DIFFUSE},
	{TOP_MODULATE4X, CURRENT, TEXTURE, TOP_MODULATE, CURRENT, DIFFUSE},
};
// 21: texture x vertex colour four times brighter, alphas added.
const SGlStageOps TEXTURE_DIFFUSE_4X_ADD_ALPHA[] = {{TOP_MODULATE4X, TEXTURE, DIFFUSE, TOP_ADD, TEXTURE, DIFFUSE}};
// 22: as 21, then a second texture multiplied in.
const SGlStageOps TWO_TEXTURES_4X_ADD_ALPHA[] = {
	{TOP_MODULATE4X, TEXTURE, DIFFUSE, TOP_ADD, TEXTURE, DIFFUSE},
	{TOP_MODULATE, CURRENT, TEXTURE, TOP_MODULATE, CURRENT, TEXTURE},
};
// 24: the vertex colour.
const SGlStageOps DIFFUSE_ONLY[] = {{TOP_SELECTARG1, DIFFUSE, CURRENT, TOP_SELECTARG1, DIFFUSE, CURRENT}};

// 32: linear colours raised to the exponent in c0.x (1 / the display's
// gamma), alpha kept.
const char LINEAR_TO_GAMMA_SOURCE[] = "vec4 PixelProgram()\n{\n"
									  "\tvec4 t = texture(uTexture0, vTexCoord[0].xy);\n"
									  "\treturn vec4(pow(max(t.rgb, vec3(0.0)), vec3(uPc[0].x)), t.a);\n"
									  "}\n";

constexpr SGlPixelProgram Generated(uint32_t number, const SGlStageOps *stages, uint32_t count)
{
	return SGlPixelProgram{number, PS11, stages, count, nullptr, count, count};
}

const SGlPixelProgram PIXEL_PROGRAMS[] = {
	Generated(13, FACTOR_ONLY, 1),
	Generated(14, TEXTURE_ONLY, 1),
	Generated(15, TEXTURE_ALPHA, 1),
	Generated(16, TEXTURE_FACTOR, 1),
	Generated(17, TEXTURE_DIFFUSE, 1),
	Generated(18, TEXTURE_ADD_DIFFUSE, 1),
	Generated(19, TEXTURE_DIFFUSE_4X, 1),
	Generated(20, TWO_TEXTURES_4X, 2),
	Generated(21, TEXTURE_DIFFUSE_4X_ADD_ALPHA, 1),
	Generated(22, TWO_TEXTURES_4X_ADD_ALPHA, 2),
	Generated(24, DIFFUSE_ONLY, 1),
	Generated(26, TEXTURE_DIFFUSE_4X, 1),
	{32, PS20, nullptr, 0, LINEAR_TO_GAMMA_SOURCE, 1, 1},
};
} // namespace

const SGlPixelProgram *FindPixelProgram(uint32_t number)
{
	for (const SGlPixelProgram &program : PIXEL_PROGRAMS)
	{
		if (program.number == number)
			return &program;
	}
	return nullptr;
}
} // namespace NGfxDevice::NGl
