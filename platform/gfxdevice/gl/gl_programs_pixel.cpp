// The numbered pixel programs. The ones that only combine the texture, the
// vertex colour and a constant colour are their texture-stage settings run
// by the fixed-function generator (the texture factor read from constant
// c0); linear-to-gamma is written out.
#include "platform/gfxdevice/gl/gl_programs.h"

#include <string>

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

// 1: the texture's colour, its alpha times the vertex alpha.
const SGlStageOps TEXTURE_FADE[] = {{TOP_SELECTARG1, TEXTURE, CURRENT, TOP_MODULATE, TEXTURE, DIFFUSE}};

// 23: lit particles: lit (c1) where the particle is no farther from the sun
// than the shadow map's nearest caster (alpha; depth grows towards the sun),
// else unlit (c2); the map's colour is the cloud light, which lets that much
// of the sun through.
const char PARTICLE_LIGHT_SOURCE[] = "vec4 PixelProgram()\n{\n"
									 "\tvec4 map = texture(uTexture0, vTexCoord[0].xy);\n"
									 "\tfloat lit = step(map.a - 2.5 / 255.0, vDiffuse.a);\n"
									 "\treturn vec4(mix(uPc[2].rgb, uPc[1].rgb, lit * map.rgb), 1.0);\n"
									 "}\n";

// 25: per-vertex-lit geometry under the sun's shadow map: the lit colour
// where the pixel is no farther from the sun than the map's nearest caster
// (alpha, with a bias of two and a half steps against the map's own surfaces), the shadowed colour (vSpecular) behind it;
// the map's colour is the cloud light, which lets that much of the sun through.
const char SHADOWED_LIT_SOURCE[] = "vec4 PixelProgram()\n{\n"
								   "\tvec4 map = texture(uTexture0, vTexCoord[0].xy);\n"
								   "\tfloat lit = step(map.a - 2.5 / 255.0, vTexCoord[0].z);\n"
								   "\treturn vec4(mix(vSpecular.rgb, vDiffuse.rgb, lit * map.rgb), 1.0);\n"
								   "}\n";

// 30 and 31: three lights, each with a shadow-map test (stage 0's alpha
// against the light depth, c0 and c9 turning bytes into signed values) and
// its falloff texture (stage 1), over the normal from the cube (stage 2):
// c5 the sun's colour, c6-c8 the lights' colours; 31 lights both sides and
// adds c10.
const char THREE_LIGHTS_COMMON[] = "float Shadow(vec4 place)\n{\n"
								   "\tfloat depth = texture(uTexture0, place.xy).a;\n"
								   "\treturn step(place.z + uPc[0].w, depth);\n"
								   "}\n"
								   "vec3 Lights(float sides)\n{\n"
								   "\tvec3 n = texture(uTexture2, vTexCoord[3].xyz).rgb * uPc[9].x + uPc[9].y;\n"
								   "\tvec3 sum = vec3(0.0);\n"
								   "\tfor (int i = 0; i < 3; ++i)\n\t{\n"
								   "\t\tvec4 place = vTexCoord[i];\n"
								   "\t\tvec3 falloff = texture(uTexture1, place.xy).rgb;\n"
								   "\t\tfloat facing = mix(max(n.z, 0.0), abs(n.z), sides);\n"
								   "\t\tsum += uPc[6 + i].rgb * falloff * Shadow(place) * facing;\n"
								   "\t}\n"
								   "\treturn sum * uPc[4].rgb;\n"
								   "}\n";
const char THREE_LIGHTS_SOURCE[] = "vec4 PixelProgram()\n{\n"
								   "\treturn vec4(uPc[5].rgb * vDiffuse.rgb + Lights(0.0), 1.0);\n"
								   "}\n";
const char THREE_LIGHTS_BOTH_SIDES_SOURCE[] = "vec4 PixelProgram()\n{\n"
											  "\treturn vec4(uPc[5].rgb * vDiffuse.rgb + Lights(1.0) + uPc[10].rgb, 1.0);\n"
											  "}\n";

// 33: the distance to the light in units of its radius, at most 1 (the
// lightmap baker's distance cubes).
const char LIGHT_DISTANCE_SOURCE[] = "vec4 PixelProgram()\n{\n"
									 "\treturn vec4(min(1.0, length(vTexCoord[0].xyz)));\n"
									 "}\n";

// 34: a point light with a shadow cube (stage 0: distance in red, scaled by
// c4.x), falloff texture (stage 1) and the normal cube (stage 2); c3 the
// light set-up's colour, c5 the light's colour, c2.w the depth bias.
const char POINT_SHADOW_SOURCE[] = "vec4 PixelProgram()\n{\n"
								   "\tvec3 d = vTexCoord[0].xyz;\n"
								   "\tfloat stored = texture(uTexture0, d).r * uPc[4].x;\n"
								   "\tfloat lit = step(length(d) * uPc[4].x * uPc[4].y, stored + uPc[2].w * uPc[4].x);\n"
								   "\tvec3 n = texture(uTexture2, vTexCoord[1].xyz).rgb * uPc[0].x + uPc[0].y;\n"
								   "\tvec3 l = normalize(-d + vec3(1e-6));\n"
								   "\tfloat falloff = texture(uTexture1, vec2(clamp(dot(d, d), 0.0, 1.0), 0.5)).r;\n"
								   "\tvec3 light = uPc[5].rgb * falloff * lit * max(dot(n, l), 0.0);\n"
								   "\treturn vec4(uPc[3].rgb * vDiffuse.rgb + light, 1.0);\n"
								   "}\n";

// 27: particles on shader devices: texture x premultiplied vertex colour x
// the particle light texture (0.25 is full light) x 4; alpha texture x vertex.
const char TRANSPARENT_PARTICLES_SOURCE[] = "vec4 PixelProgram()\n{\n"
											"\tvec4 t = texture(uTexture0, vTexCoord[0].xy);\n"
											"\tvec3 light = texture(uTexture1, vTexCoord[1].xy).rgb;\n"
											"\treturn vec4(t.rgb * vDiffuse.rgb * light * 4.0, t.a * vDiffuse.a);\n"
											"}\n";

// The lightmap baker's accumulation programs draw a part at its place in
// the page (world position in t0, normal in t1) and add their light to the
// sum so far, read from stage 1 at the very texel being written.

// 37: sky light of LM_SKY_GROUPS groups of three directions, each group
// under its own height map, at the stages and with the rows and directions
// of lightmap_sky_layout.h; c6 the height row, c10 the light's colour, c11
// the colour of light from behind (rgb) and the shadow bias (w). Direction i
// of a group is shadowed where channel i of its map lies above the
// receiver's height by the bias or more. Each group's light is added and
// clamped as a pass of its own would write it: the sums are those of one
// pass per group.
std::string LightmapSkySource()
{
	std::string s = "vec3 SkyGroup(sampler2D heights, int rows, int directions, vec4 p, vec3 n, float h)\n{\n"
					"\tvec3 sum = vec3(0.0);\n"
					"\tfor (int i = 0; i < 3; ++i)\n\t{\n"
					"\t\tvec2 place = vec2(dot(uPc[rows + 2 * i], p), dot(uPc[rows + 2 * i + 1], p));\n"
					"\t\tfloat stored = texture(heights, place)[i];\n"
					"\t\tfloat open = 1.0 - step(uPc[11].w, stored - h);\n"
					"\t\tfloat facing = dot(n, uPc[directions + i].xyz);\n"
					"\t\tsum += open * (vec3(max(facing, 0.0)) + max(-facing, 0.0) * uPc[11].rgb);\n"
					"\t}\n"
					"\treturn sum;\n"
					"}\n"
					"vec4 PixelProgram()\n{\n"
					"\tvec4 p = vec4(vTexCoord[0].xyz, 1.0);\n"
					"\tvec3 n = normalize(vTexCoord[1].xyz);\n"
					"\tfloat h = dot(uPc[6], p);\n"
					"\tvec3 light = texelFetch(uTexture1, ivec2(gl_FragCoord.xy), 0).rgb;\n";
	for (int32_t g = 0; g < LM_SKY_GROUPS; ++g)
		s += "\tlight = clamp(light + SkyGroup(uTexture" + std::to_string(LMSkyHeightStage(g)) + ", " + std::to_string(LMSkyRowRegister(g)) + ", " +
			std::to_string(LMSkyDirectionRegister(g)) + ", p, n, h) * uPc[10].rgb, 0.0, 1.0);\n";
	return s + "\treturn vec4(light, 1.0);\n}\n";
}

// 38: a point light: c0 its position and 1 / radius, c1 its colour, c2 the
// pass colour (rgb) and the distance bias (w). The distance cube (stage 0)
// holds the nearest surface's distance / radius in every direction.
const char LM_POINT_SOURCE[] = "vec4 PixelProgram()\n{\n"
							   "\tvec3 n = normalize(vTexCoord[1].xyz);\n"
							   "\tvec3 v = (vTexCoord[0].xyz - uPc[0].xyz) * uPc[0].w;\n"
							   "\tfloat q = min(1.0, dot(v, v));\n"
							   "\tfloat attenuation = max(0.0, 1.0 - q);\n"
							   "\tvec3 l = v * inversesqrt(max(dot(v, v), 1e-12));\n"
							   "\tfloat a = max(0.0, -dot(l, n));\n"
							   "\tfloat b = clamp(a * (n.x + n.y + n.z), 0.0, 1.0);\n"
							   "\tfloat stored = texture(uTexture0, v).r;\n"
							   "\tfloat visible = step(sqrt(q), stored + uPc[2].w);\n"
							   "\tvec3 lit = (vec3(a) + b * uPc[2].rgb) * attenuation * uPc[1].rgb * visible;\n"
							   "\tvec4 previous = texelFetch(uTexture1, ivec2(gl_FragCoord.xy), 0);\n"
							   "\treturn vec4(previous.rgb + lit, 1.0);\n"
							   "}\n";

const std::string THREE_LIGHTS = std::string(THREE_LIGHTS_COMMON) + THREE_LIGHTS_SOURCE;
const std::string THREE_LIGHTS_BOTH_SIDES = std::string(THREE_LIGHTS_COMMON) + THREE_LIGHTS_BOTH_SIDES_SOURCE;
const std::string LM_SKY = LightmapSkySource();

constexpr SGlPixelProgram Generated(uint32_t number, const SGlStageOps *stages, uint32_t count)
{
	return SGlPixelProgram{number, PS11, stages, count, nullptr, count, count};
}

const SGlPixelProgram PIXEL_PROGRAMS[] = {
	Generated(1, TEXTURE_FADE, 1),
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
	{23, PS11, nullptr, 0, PARTICLE_LIGHT_SOURCE, 1, 1},
	{25, PS11, nullptr, 0, SHADOWED_LIT_SOURCE, 1, 1},
	{27, PS11, nullptr, 0, TRANSPARENT_PARTICLES_SOURCE, 2, 2},
	{30, PS20, nullptr, 0, THREE_LIGHTS.c_str(), 3, 4, 1u << 2},
	{31, PS20, nullptr, 0, THREE_LIGHTS_BOTH_SIDES.c_str(), 3, 4, 1u << 2},
	{32, PS20, nullptr, 0, LINEAR_TO_GAMMA_SOURCE, 1, 1},
	{33, PS20, nullptr, 0, LIGHT_DISTANCE_SOURCE, 0, 1},
	{34, PS20, nullptr, 0, POINT_SHADOW_SOURCE, 3, 3, (1u << 0) | (1u << 2)},
	{37, PS20, nullptr, 0, LM_SKY.c_str(), LM_SKY_GROUPS + 1, 2},
	{38, PS20, nullptr, 0, LM_POINT_SOURCE, 2, 2, 1u << 0},
};
} // namespace

const SGlPixelProgram *FindPixelProgram(uint32_t number)
{
	for (const SGlPixelProgram &program : PIXEL_PROGRAMS)
	{
		if (program.number == number)
			return &program;
	}
	return FindMaterialPixelProgram(number);
}
} // namespace NGfxDevice::NGl
