// The numbered vertex programs. 1 to 3 are the lighting set-ups of the
// fixed-function stage over the transform in c10-c13; 4 to 7 are written:
// scene geometry in one constant colour, the 2D quads with and without a
// texture (vertex colour in the first tangent, texture coordinates in
// eighths of a texel scaled by c16), and scene geometry lit per vertex on
// the processor (the scene engine's vertex format 5).
#include "platform/gfxdevice/gl/gl_programs.h"

#include <string>

#include "platform/gfxdevice/gfx_types.h"

namespace NGfxDevice::NGl
{
namespace
{
// Geometry in the colour of c16 (a constant light).
const char CONST_LIGHT_SOURCE[] = "void VertexProgram()\n{\n"
								  "\toPos = Transform(aPosition);\n"
								  "\toD0 = uVc[16];\n"
								  "}\n";

// 2D quads: the colour rides in the first tangent, the texel coordinates
// (eighths of a texel) become texture coordinates through the scale in c16.
const char QUADS_SOURCE[] = "void VertexProgram()\n{\n"
							"\toPos = Transform(aPosition);\n"
							"\toD0 = aTangent0;\n"
							"\toT[0] = vec4(aTexCoord0.xy * uVc[16].xy, 0.0, 1.0);\n"
							"}\n";

const char QUADS_COLOR_SOURCE[] = "void VertexProgram()\n{\n"
								  "\toPos = Transform(aPosition);\n"
								  "\toD0 = aTangent0;\n"
								  "}\n";

// Geometry lit per vertex: the first tangent holds lit colour 1 with the
// previous shade-map sample in alpha, the second lit colour 2 with the
// current sample. The shade is the previous sample blended to the current one
// by c21.x; colour 1 where the sun reaches (shade 1), colour 2 in full shadow.
const char LIT_GEOMETRY_SOURCE[] = "void VertexProgram()\n{\n"
								   "\toPos = Transform(aPosition);\n"
								   "\tfloat shade = mix(aTangent0.a, aTangent1.a, clamp(uVc[21].x, 0.0, 1.0));\n"
								   "\toD0 = vec4(mix(aTangent1.rgb, aTangent0.rgb, shade), 1.0);\n"
								   "}\n";

// The light passes' programs. Texture coordinates of vertex format 5 are
// 16-bit integers: c6 holds (1/2048, 1/65536, 0.5, 0) for them.

// 8: textured effect geometry; the vertex alpha fades by c16.x.
const char EFFECT_FADE_SOURCE[] = "void VertexProgram()\n{\n"
								  "\toPos = Transform(aPosition);\n"
								  "\toD0 = vec4(1.0, 1.0, 1.0, uVc[16].x);\n"
								  "\toT[0] = vec4(aTexCoord0.xy * uVc[6].x, 0.0, 1.0);\n"
								  "}\n";

// The shadow map's warped projection: rows U and V in c25 and c26, each
// divided by sqrt(1 + s^2) and mapped by the scale and offset of c27.
const char SHADOW_WARP[] = "vec2 ShadowMap(vec4 p)\n{\n"
						   "\tvec2 s = vec2(dot(uVc[25], p), dot(uVc[26], p));\n"
						   "\ts = s / sqrt(s * s + 1.0);\n"
						   "\treturn s * uVc[27].xy + uVc[27].zw;\n"
						   "}\n";

// 9: casters into the shadow map; depth (c17) in the colour's alpha. The
// depth grows towards the sun, so the depth test keeps the caster nearest
// to it by testing 1 - depth.
const char SHADOW_CASTER_SOURCE[] = "void VertexProgram()\n{\n"
									"\tvec4 p = vec4(aPosition.xyz, 1.0);\n"
									"\tfloat depth = dot(uVc[17], p);\n"
									"\toPos = vec4(ShadowMap(p), 1.0 - clamp(depth, 0.0, 1.0), 1.0);\n"
									"\toD0 = vec4(1.0, 1.0, 1.0, depth);\n"
									"}\n";

// 34: geometry lit per vertex (as 7, the shade blend in c22.x) under the
// sun's shadow map: the shade-blended colour in oD0, the shadowed colour 2
// in oD1, and in oT0 the map place of the vertex (the warped projection of
// c25-c27) with its depth (c17) for the pixel program's test.
const char SHADOWED_LIT_GEOMETRY_SOURCE[] = "void VertexProgram()\n{\n"
											"\tvec4 p = vec4(aPosition.xyz, 1.0);\n"
											"\toPos = Transform(aPosition);\n"
											"\tfloat shade = mix(aTangent0.a, aTangent1.a, clamp(uVc[22].x, 0.0, 1.0));\n"
											"\toD0 = vec4(mix(aTangent1.rgb, aTangent0.rgb, shade), 1.0);\n"
											"\toD1 = vec4(aTangent1.rgb, 1.0);\n"
											"\toT[0] = vec4(ShadowMap(p) * vec2(0.5, -0.5) + 0.5, dot(uVc[17], p), 1.0);\n"
											"}\n";

// 26: particle quads (vertex format 5): the colour in the first tangent,
// premultiplied by its alpha; texture coordinates in 1/2048 (c6.x); the
// light-texture place s / 65536 + 0.5 (c6.y, c6.z).
const char PARTICLES_SOURCE[] = "void VertexProgram()\n{\n"
								"\toPos = Transform(aPosition);\n"
								"\toD0 = vec4(aTangent0.rgb * aTangent0.a, aTangent0.a);\n"
								"\toT[0] = vec4(aTexCoord0.xy * uVc[6].x, 0.0, 1.0);\n"
								"\toT[1] = vec4(aTexCoord1.xy * uVc[6].y + uVc[6].z, 0.0, 1.0);\n"
								"}\n";

// 10: the height row (c24) of the position into every channel (the
// lightmap baker's height maps).
const char HEIGHT_ROW_SOURCE[] = "void VertexProgram()\n{\n"
								 "\toPos = Transform(aPosition);\n"
								 "\toD0 = vec4(dot(uVc[24], vec4(aPosition.xyz, 1.0)));\n"
								 "}\n";

// 11: a texture projected by the matrix in c24-c27; alpha fades with the
// depth row (c17) and c18.x.
const char PROJECTED_TEXTURE_SOURCE[] = "void VertexProgram()\n{\n"
										"\tvec4 p = vec4(aPosition.xyz, 1.0);\n"
										"\toPos = Transform(aPosition);\n"
										"\tvec4 t = vec4(dot(uVc[24], p), dot(uVc[25], p), dot(uVc[26], p), dot(uVc[27], p));\n"
										"\toT[0] = vec4(t.xy / max(abs(t.w), 1e-6), 0.0, 1.0);\n"
										"\toD0 = vec4(1.0, 1.0, 1.0, clamp(dot(uVc[17], p), 0.0, 1.0) * uVc[18].x);\n"
										"}\n";

// 12: lit particles into the particle light target: each corner goes to
// its light-texture place (s / 65536 + 0.5 by c6.y, c6.z) under the
// target's texel camera; the shadow-map place of its world position (the
// warped projection of c25-c27) and its depth towards the sun (the depth
// row c24 scaled as the casters' depth) go to the pixel program.
const char PARTICLE_LIGHT_SOURCE[] = "void VertexProgram()\n{\n"
									 "\tvec4 p = vec4(aPosition.xyz, 1.0);\n"
									 "\tvec2 light = aTexCoord1.xy * uVc[6].y + uVc[6].z;\n"
									 "\toPos = Transform(vec4(light, 0.0, 1.0));\n"
									 "\toT[0] = vec4(ShadowMap(p) * vec2(0.5, -0.5) + 0.5, 0.0, 1.0);\n"
									 "\toD0 = vec4(1.0, 1.0, 1.0, dot(uVc[24], p) * 0.25 + 0.5);\n"
									 "}\n";

// 14: the fog table by height (c36.x) and projected distance (c36.y).
const char FOG_SOURCE[] = "void VertexProgram()\n{\n"
						  "\toPos = Transform(aPosition);\n"
						  "\toT[0] = vec4(aPosition.z * uVc[36].x, oPos.w * uVc[36].y, 0.0, 1.0);\n"
						  "}\n";

// 22: the second texture coordinate set x c16.x + c16.y (lightmaps).
const char SECOND_SET_SOURCE[] = "void VertexProgram()\n{\n"
								 "\toPos = Transform(aPosition);\n"
								 "\toT[0] = vec4(aTexCoord1.xy * uVc[16].x + uVc[16].y, 0.0, 1.0);\n"
								 "}\n";

// 30: three shadowed lights per pixel: each light's projection rows (c16-18,
// c25-27, c28-30) give its map place (mapped by c34) and depth; the normal
// goes to the cube lookup.
const char THREE_LIGHTS_SOURCE[] = "vec4 LightPlace(vec4 p, int r)\n{\n"
								   "\tvec3 t = vec3(dot(uVc[r], p), dot(uVc[r + 1], p), dot(uVc[r + 2], p));\n"
								   "\treturn vec4(t.xy * uVc[34].xy + uVc[34].zw, t.z, 1.0);\n"
								   "}\n"
								   "void VertexProgram()\n{\n"
								   "\tvec4 p = vec4(aPosition.xyz, 1.0);\n"
								   "\toPos = Transform(aPosition);\n"
								   "\toT[0] = LightPlace(p, 16);\n"
								   "\toT[1] = LightPlace(p, 25);\n"
								   "\toT[2] = LightPlace(p, 28);\n"
								   "\toT[3] = vec4(aNormal.xyz * 2.0 - 1.0, 0.0);\n"
								   "}\n";

// 31: the vector from the light (c15) scaled by 1 / radius (c16.x).
const char FALLOFF_SOURCE[] = "void VertexProgram()\n{\n"
							  "\toPos = Transform(aPosition);\n"
							  "\toT[0] = vec4((aPosition.xyz - uVc[15].xyz) * uVc[16].x, 0.0);\n"
							  "}\n";

// 32: as 31, with the normal and the shadow cube's map constants (c17).
const char POINT_SHADOW_SOURCE[] = "void VertexProgram()\n{\n"
								   "\toPos = Transform(aPosition);\n"
								   "\toT[0] = vec4((aPosition.xyz - uVc[15].xyz) * uVc[16].x, 0.0);\n"
								   "\toT[1] = vec4(aNormal.xyz * 2.0 - 1.0, 0.0);\n"
								   "\toT[2] = uVc[17];\n"
								   "}\n";

// 29: the cloud-shadow grid over the sun's shadow map. A grid point is a
// place of the map (clip x and y); c27 undoes the map's scale and offset,
// the warp is undone (s = w / sqrt(1 - w^2)), c30 moves by the shadow
// origin and c25, c26 (the inverse ground mapping) give the ground point,
// whose cloud texture coordinates are the rows c28 and c29 of the cloud
// matrix (offset in the third column).
const char CLOUD_SHADOW_SOURCE[] = "void VertexProgram()\n{\n"
								   "\tvec2 w = clamp(aPosition.xy * uVc[27].xy + uVc[27].zw, -0.9999, 0.9999);\n"
								   "\tvec2 s = w / sqrt(1.0 - w * w) + uVc[30].xy;\n"
								   "\tvec4 ground = vec4(dot(uVc[25].xy, s), dot(uVc[26].xy, s), 1.0, 0.0);\n"
								   "\toPos = vec4(aPosition.xy, 0.5, 1.0);\n"
								   "\toD0 = vec4(1.0);\n"
								   "\toT[0] = vec4(dot(uVc[28], ground), dot(uVc[29], ground), 0.0, 1.0);\n"
								   "}\n";

// 38, the lightmap baker's: a part at its place in the lightmap page: the
// second texture coordinates through the transform; the world position in
// t0, the normal (unpacked by c3) in t1.
const char LM_TEXEL_SOURCE[] = "void VertexProgram()\n{\n"
							   "\toPos = Transform(vec4(aTexCoord1.xy, 0.0, 1.0));\n"
							   "\toT[0] = vec4(aPosition.xyz, 1.0);\n"
							   "\toT[1] = vec4(aNormal.xyz * uVc[3].x + uVc[3].y, 0.0);\n"
							   "}\n";

const std::string SHADOW_CASTER = std::string(SHADOW_WARP) + SHADOW_CASTER_SOURCE;
const std::string PARTICLE_LIGHT = std::string(SHADOW_WARP) + PARTICLE_LIGHT_SOURCE;
const std::string SHADOWED_LIT_GEOMETRY = std::string(SHADOW_WARP) + SHADOWED_LIT_GEOMETRY_SOURCE;

const SGlVertexProgram VERTEX_PROGRAMS[] = {
	// Unlit, texture coordinates as given.
	{1, true, 0, MCS_MATERIAL, TTFF_DISABLE, nullptr, VS_TRANSFORM_END, 2},
	// Unlit, texture coordinates of stage 0 through the texture transform.
	{2, true, 0, MCS_MATERIAL, TTFF_COUNT2, nullptr, VS_TRANSFORM_END, 2},
	// Lit, diffuse from the material.
	{3, true, 1, MCS_MATERIAL, TTFF_DISABLE, nullptr, VS_TRANSFORM_END, 2},
	{4, false, 0, 0, 0, CONST_LIGHT_SOURCE, 17, 0},
	{5, false, 0, 0, 0, QUADS_SOURCE, 17, 1},
	{6, false, 0, 0, 0, QUADS_COLOR_SOURCE, VS_TRANSFORM_END, 0},
	{7, false, 0, 0, 0, LIT_GEOMETRY_SOURCE, 22, 0},
	{8, false, 0, 0, 0, EFFECT_FADE_SOURCE, 17, 1},
	{9, false, 0, 0, 0, SHADOW_CASTER.c_str(), 28, 0},
	{10, false, 0, 0, 0, HEIGHT_ROW_SOURCE, 25, 0},
	{11, false, 0, 0, 0, PROJECTED_TEXTURE_SOURCE, 28, 1},
	{12, false, 0, 0, 0, PARTICLE_LIGHT.c_str(), 28, 1},
	{14, false, 0, 0, 0, FOG_SOURCE, 37, 1},
	{22, false, 0, 0, 0, SECOND_SET_SOURCE, 17, 1},
	{26, false, 0, 0, 0, PARTICLES_SOURCE, VS_TRANSFORM_END, 2},
	{29, false, 0, 0, 0, CLOUD_SHADOW_SOURCE, 31, 1},
	{30, false, 0, 0, 0, THREE_LIGHTS_SOURCE, 35, 4},
	{31, false, 0, 0, 0, FALLOFF_SOURCE, 17, 1},
	{32, false, 0, 0, 0, POINT_SHADOW_SOURCE, 18, 3},
	{34, false, 0, 0, 0, SHADOWED_LIT_GEOMETRY.c_str(), 28, 1},
	{38, false, 0, 0, 0, LM_TEXEL_SOURCE, VS_TRANSFORM_END, 2},
};
} // namespace

const SGlVertexProgram *FindVertexProgram(uint32_t number)
{
	for (const SGlVertexProgram &program : VERTEX_PROGRAMS)
	{
		if (program.number == number)
			return &program;
	}
	return FindMaterialVertexProgram(number);
}
} // namespace NGfxDevice::NGl
