// The numbered vertex programs. 1 to 3 are the lighting set-ups of the
// fixed-function stage over the transform in c10-c13; 4 to 7 are written:
// scene geometry in one constant colour, the 2D quads with and without a
// texture (vertex colour in the first tangent, texture coordinates in
// eighths of a texel scaled by c16), and scene geometry lit per vertex on
// the processor (the scene engine's vertex format 5).
#include "platform/gfxdevice/gl/gl_programs.h"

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
};
} // namespace

const SGlVertexProgram *FindVertexProgram(uint32_t number)
{
	for (const SGlVertexProgram &program : VERTEX_PROGRAMS)
	{
		if (program.number == number)
			return &program;
	}
	return nullptr;
}
} // namespace NGfxDevice::NGl
