// The programs of the world's materials. Every lit pass shares one scheme:
// the vertex program scales the two lit colours of the vertex (lit and
// shadowed, as the scene's vertex lighting writes them at full brightness,
// the shade samples in their alphas) by the
// material colour (c29) and the normal's alpha, blends the lit one towards
// the shadowed one by the shade (the samples blended by c30), puts the sun's
// shadow-map place and the vertex's depth there (c24-c27, as the casters
// write it; one less for faces turned from the sun, c35) into oT1. The pixel
// program shows the lit colour where no caster is nearer the sun than the
// vertex by more than the bias that c4.w sets (0.484375: 3/256), else the
// shadowed colour through the map's colour.
//
// The fog of war is read once per pixel in the programs that draw: the
// ground's layer programs on stage 3 (grid place in oT3), the models',
// water's and surf's on stage 5 (grid place in oT5); c38 maps the world x
// and y onto the grid, c6 holds the cross-fade and the strength.
#include <string>

#include "platform/gfxdevice/gl/gl_programs.h"

namespace NGfxDevice::NGl
{
namespace
{
constexpr uint32_t PS11 = 0xFFFF0101u;
constexpr uint32_t MATERIAL_TEXCOORDS = 5;
// The programs that read the fog of war on stage 5 pass six coordinate sets
// and bind six stages.
constexpr uint32_t FOGGED_TEXCOORDS = 6;
constexpr uint32_t FOGGED_SAMPLERS = 6;
// Their cross-fade and strength (x and y).
constexpr int32_t FOG_OF_WAR_STRENGTH_REGISTER = 6;

const char LIT_SCHEME[] =
	"vec2 ShadowMap(vec4 p)\n{\n"
	"\tvec2 s = vec2(dot(uVc[25], p), dot(uVc[26], p));\n"
	"\ts = s / sqrt(s * s + uVc[1].x);\n"
	"\treturn s * uVc[27].xy + uVc[27].zw;\n"
	"}\n"
	"vec3 Normal() { return aNormal.xyz * uVc[3].x + uVc[3].y; }\n"
	"float Shade() { return aTangent0.a * uVc[30].y + aTangent1.a * uVc[30].x; }\n"
	"void Lit(vec4 p)\n{\n"
	"\toPos = Transform(p);\n"
	"\tvec3 tint = uVc[29].rgb * aNormal.a;\n"
	"\toD0 = vec4(mix(aTangent1.rgb, aTangent0.rgb, Shade()) * tint, aNormal.a * uVc[29].a);\n"
	"\toD1 = vec4(aTangent1.rgb * tint, 1.0);\n"
	"\tfloat depth = dot(uVc[24], p) * 0.25 + 0.5;\n"
	"\tif (dot(Normal(), uVc[35].xyz) <= -uVc[35].w)\n\t\tdepth -= 1.0;\n"
	"\toT[0] = vec4(aTexCoord0.xy * uVc[6].x, 0.0, 1.0);\n"
	"\toT[1] = vec4(ShadowMap(p) * vec2(0.5, -0.5) + 0.5, depth, 1.0);\n"
	"}\n"
	// The half vector of the sun (c15) and the eye (c9) and the normal, for the highlights.
	"void Highlight(vec4 p)\n{\n"
	"\tvec3 toEye = normalize(uVc[9].xyz - p.xyz * uVc[9].w + vec3(0.0, 0.0, 1e-6));\n"
	"\toT[3] = vec4(normalize(normalize(uVc[15].xyz + vec3(0.0, 0.0, 1e-6)) + toEye), 0.0);\n"
	"\toT[4] = vec4(Normal(), 0.0);\n"
	"}\n"
	// The reflection of the eye about the normal and its strength:
	// ((1 - N.V)^4 x c34.z + c34.w) x the shade.
	"void Reflection(vec4 p, out vec3 r, out float strength)\n{\n"
	"\tvec3 n = normalize(Normal());\n"
	"\tvec3 toEye = normalize(uVc[9].xyz - p.xyz * uVc[9].w + vec3(0.0, 0.0, 1e-6));\n"
	"\tr = reflect(-toEye, n);\n"
	"\tfloat f = 1.0 - clamp(dot(n, toEye), 0.0, 1.0);\n"
	"\tstrength = ((f * f) * (f * f) * uVc[34].z + uVc[34].w) * Shade();\n"
	"}\n";

// The terrain layers' place on the fog of war's grid: the world x and y
// mapped by c38.
#define FOG_OF_WAR_PLACE "\toT[3] = vec4(aPosition.xy * uVc[38].xy + uVc[38].zw, 0.0, 1.0);\n"
// The same place for the models, water and surf, in oT5.
#define FOGGED_PLACE "\toT[5] = vec4(aPosition.xy * uVc[38].xy + uVc[38].zw, 0.0, 1.0);\n"

// A program's number, its body and (vertex) the constants it reads or (pixel) its samplers.
struct SBody
{
	// (Every vertex program reads up to c35 through the shared scheme.)
	uint32_t number;
	const char *body;
	uint32_t count;
};

const SBody VERTEX_BODIES[] = {
	// 15: the lit scheme.
	{15, "\tLit(vec4(aPosition.xyz, 1.0));\n" FOGGED_PLACE, 39},
	// 16: and the second coordinate set x c31.x + c31.y (second texture or lightmap).
	{16, "\tLit(vec4(aPosition.xyz, 1.0));\n\toT[2] = vec4(aTexCoord1.xy * uVc[31].x + uVc[31].y, 0.0, 1.0);\n" FOGGED_PLACE, 39},
	// 17: and the detail coordinates, the first set x c32.x.
	{17, "\tLit(vec4(aPosition.xyz, 1.0));\n\toT[2] = vec4(aTexCoord0.xy * uVc[32].x, 0.0, 1.0);\n" FOGGED_PLACE, 39},
	// 18: both (the lightmap in oT2, the detail in oT3).
	{18,
		"\tLit(vec4(aPosition.xyz, 1.0));\n\toT[2] = vec4(aTexCoord1.xy * uVc[31].x + uVc[31].y, 0.0, 1.0);\n"
		"\toT[3] = vec4(aTexCoord0.xy * uVc[32].x, 0.0, 1.0);\n" FOGGED_PLACE,
		39},
	// 19: a terrain layer: its weight (the normal's alpha) signed into oT0.z,
	// the fog of war's grid coordinates in oT3.
	{19, "\tLit(vec4(aPosition.xyz, 1.0));\n\toT[0].z = aNormal.a - 1.0;\n\toD0.a = 1.0;\n" FOG_OF_WAR_PLACE, 39},
	// 20: and the overlay's coordinates (height x c36.x, distance x c36.y).
	{20,
		"\tLit(vec4(aPosition.xyz, 1.0));\n\toT[0].z = aNormal.a - 1.0;\n\toD0.a = 1.0;\n"
		"\toT[2] = vec4(aPosition.z * uVc[36].x, oPos.w * uVc[36].y, 0.0, 1.0);\n" FOG_OF_WAR_PLACE,
		39},
	// 21: and the second texture's coordinates (the second set).
	{21,
		"\tLit(vec4(aPosition.xyz, 1.0));\n\toT[0].z = aNormal.a - 1.0;\n\toD0.a = 1.0;\n"
		"\toT[2] = vec4(aTexCoord1.xy * uVc[6].x, 0.0, 1.0);\n" FOG_OF_WAR_PLACE,
		39},
	// 23: the lit scheme with the highlight's half vector and normal.
	{23, "\tvec4 p = vec4(aPosition.xyz, 1.0);\n\tLit(p);\n\tHighlight(p);\n" FOGGED_PLACE, 39},
	// 24: and the lightmap coordinates (second set x c31.x + c31.y).
	{24,
		"\tvec4 p = vec4(aPosition.xyz, 1.0);\n\tLit(p);\n\tHighlight(p);\n\toT[2] = vec4(aTexCoord1.xy * uVc[31].x + uVc[31].y, 0.0, 1.0);\n"
			FOGGED_PLACE,
		39},
	// 25: water: its vertex colour lit by the shade, both coordinate sets
	// (the second texture on stage 1).
	{25,
		"\toPos = Transform(aPosition);\n\toD0 = vec4(mix(aTangent1.rgb, aTangent0.rgb, Shade()), aNormal.a);\n"
		"\toT[0] = vec4(aTexCoord0.xy * uVc[6].x, 0.0, 1.0);\n\toT[1] = vec4(aTexCoord1.xy * uVc[6].x, 0.0, 1.0);\n" FOGGED_PLACE,
		39},
	// 27: the environment reflection: the reflected eye in oT0, the mask's
	// coordinates in oT1, the strength in the alpha.
	{27,
		"\tvec4 p = vec4(aPosition.xyz, 1.0);\n\toPos = Transform(p);\n\tvec3 r;\n\tfloat strength;\n\tReflection(p, r, strength);\n"
		"\toT[0] = vec4(r, 0.0);\n\toT[1] = vec4(aTexCoord0.xy * uVc[6].x, 0.0, 1.0);\n\toD0 = vec4(1.0, 1.0, 1.0, strength);\n" FOGGED_PLACE,
		39},
	// 28: the lit scheme with the reflection of 27 (the vector in oT2, the strength in oT3.x).
	{28,
		"\tvec4 p = vec4(aPosition.xyz, 1.0);\n\tLit(p);\n\tvec3 r;\n\tfloat strength;\n\tReflection(p, r, strength);\n"
		"\toT[2] = vec4(r, 0.0);\n\toT[3] = vec4(strength, 0.0, 0.0, 0.0);\n" FOGGED_PLACE,
		39},
	// 33: texture coordinates x c16.z moved by c16.xy (scrolling clouds).
	{33, "\toPos = Transform(aPosition);\n\toD0 = vec4(1.0);\n\toT[0] = vec4(aTexCoord0.xy * uVc[16].z + uVc[16].xy, 0.0, 1.0);\n", 36},
	// 35: the surf band: coordinates x c31.x. A strip's first coordinate
	// climbs by one from its water side to its land side (a step along it
	// adds an eighth), its second is its noise there plus one: the texture's
	// rows run across the strip from 0 to 1, so that the foam's alpha, which
	// fades out towards its first and last rows, softens both long sides,
	// and its columns along it, the foam drifting with the time (c32.x, one
	// band per c33.y); its alpha a wave of c33.
	{35,
		"\tLit(vec4(aPosition.xyz, 1.0));\n\tvec2 uv = aTexCoord0.xy * uVc[31].x;\n\tfloat run = fract(uVc[32].x);\n"
		"\tfloat across = clamp(floor(uv.x + 0.001) - 1.0, 0.0, 1.0);\n"
		"\toT[0] = vec4((uv.x - across + uv.y - across) * uVc[33].y - run, across, 0.0, 1.0);\n"
		"\toT[2] = vec4(aTexCoord1.xy * uVc[31].x, 0.0, 1.0);\n"
		"\toD0.a *= clamp(uVc[33].z + uVc[33].z * sin(6.2831853 * (uv.y - run)) * uVc[33].x, 0.0, 1.0) * uVc[32].w * 2.0;\n" FOGGED_PLACE,
		39},
	// 36: the vertex colour lit by the shade, both coordinate sets (tracks).
	{36,
		"\toPos = Transform(aPosition);\n\toD0 = vec4(mix(aTangent1.rgb, aTangent0.rgb, Shade()), aNormal.a);\n"
		"\toT[0] = vec4(aTexCoord0.xy * uVc[6].x, 0.0, 1.0);\n\toT[1] = vec4(aTexCoord1.xy * uVc[6].x, 0.0, 1.0);\n",
		36},
	// 37: animated water: the flip-book cell (c31, cells of c32) of the
	// coordinates x c36.x, rippled by the time (c33) with the wave of c34 and
	// the amplitude of c37 (c37.z stands still without a clock).
	{37,
		"\tLit(vec4(aPosition.xyz, 1.0));\n\tvec2 uv = aTexCoord0.xy * uVc[36].x;\n"
		"\tvec2 wave = sin(uv * uVc[37].x + uVc[33].xy * 6.2831853 + uVc[37].z) * uVc[34].w * 0.1;\n"
		"\toT[0] = vec4(fract(uv + wave) * uVc[32].xy + uVc[31].xy, 0.0, 1.0);\n"
		"\toT[2] = vec4(uv * uVc[34].z, 0.0, 1.0);\n" FOGGED_PLACE,
		39},
};

// The shadow test and the colours of the lit scheme, for a diffuse colour
// and the light of each side (the vertex colours, and what a lightmap adds).
const char SHADOW_TEST[] =
	"float LitTest(vec4 map) { return step(0.5, clamp(4.0 * (vTexCoord[1].z - map.a) + 0.0625, 0.0, 1.0) + uPc[4].w + 1e-6); }\n"
	"float LitTest() { return LitTest(texture(uTexture1, vTexCoord[1].xy)); }\n"
	"vec3 Shadowed(vec3 diffuse, vec3 litLight, vec3 shadowLight)\n{\n"
	"\tvec3 lit = clamp(litLight * diffuse, 0.0, 1.0);\n"
	"\tvec3 shadowed = clamp(shadowLight * diffuse, 0.0, 1.0);\n"
	"\tvec4 map = texture(uTexture1, vTexCoord[1].xy);\n"
	"\treturn mix(map.rgb * shadowed + (1.0 - map.rgb) * lit, lit, LitTest(map));\n"
	"}\n"
	"vec3 Shadowed(vec3 diffuse) { return Shadowed(diffuse, vDiffuse.rgb, vSpecular.rgb); }\n";
const char BAKED[] =
	// A lightmap's light over the vertex light: (map - ambient) x colour.
	"vec3 Baked(vec2 place, vec4 ambient, vec4 colour) { return (texture(uTexture2, place).rgb + ambient.rgb) * colour.rgb; }\n";
// The terrain layers: the share of the light the fog of war keeps (the
// explored share of the previous grid (red) and the current one (green)
// mixed by c6.x, the unexplored darkened by the strength c6.y; without a fog,
// strength 0, the device makes the program with FOG_OF_WAR_OFF and every
// pixel keeps its light without the look-up), and the
// layer's alpha, which the alpha test (reference 1) takes from 1/255 on:
// a pixel it would drop is dropped before it is shaded. Where the weight
// alone leaves no alpha even under an opaque texel (the layer's fringe
// outside its own coverage), the pixel is dropped before any texture is
// read: whole groups of such pixels then cost the rasteriser nothing more.
const char TERRAIN_LAYER[] =
	"void DropUncovered()\n{\n"
	"\tif (1.0 + vTexCoord[0].z + uPc[3].w <= 0.0)\n\t\tdiscard;\n"
	"}\n"
	"float FogOfWarLight()\n{\n"
	"#ifdef FOG_OF_WAR_OFF\n"
	"\treturn 1.0;\n"
	"#else\n"
	"\tvec2 explored = texture(uTexture3, vTexCoord[3].xy).rg;\n"
	"\treturn 1.0 - (1.0 - mix(explored.r, explored.g, uPc[6].x)) * uPc[6].y;\n"
	"#endif\n"
	"}\n"
	"float LayerAlpha(vec4 t)\n{\n"
	"\tfloat a = 4.0 * (t.a + vTexCoord[0].z + uPc[3].w);\n"
	"\tif (a <= 0.0)\n\t\tdiscard;\n"
	"\treturn a;\n"
	"}\n";
// The models', water's and surf's share of the light the fog of war keeps
// (stage 5, place in oT5, as the terrain layers' on stage 3).
// Without a fog (strength 0) the device makes the program with
// FOG_OF_WAR_OFF, which keeps every pixel's light without the look-up.
const char FOGGED[] =
	"float FogOfWarLight()\n{\n"
	"#ifdef FOG_OF_WAR_OFF\n"
	"\treturn 1.0;\n"
	"#else\n"
	"\tvec2 explored = texture(uTexture5, vTexCoord[5].xy).rg;\n"
	"\treturn 1.0 - (1.0 - mix(explored.r, explored.g, uPc[6].x)) * uPc[6].y;\n"
	"#endif\n"
	"}\n"
	// The colour as drawn (saturated), darkened.
	"vec3 Fogged(vec3 colour) { return clamp(colour, 0.0, 1.0) * FogOfWarLight(); }\n";
// The models' diffuse texel with the alpha the alpha test takes: a pixel
// the test drops is dropped before it is shaded.
const char DIFFUSE[] =
	"vec4 Diffuse()\n{\n"
	"\tvec4 t = texture(uTexture0, vTexCoord[0].xy);\n"
	"\tt.a *= vDiffuse.a;\n"
	"\tif (!AlphaKept(t.a))\n\t\tdiscard;\n"
	"\treturn t;\n"
	"}\n";
const char HIGHLIGHTS[] =
	// The highlights of exponents 8, 16 and 32 weighted by c0-c2, where the sun reaches.
	"vec3 Highlights(vec3 gloss)\n{\n"
	"\tvec3 h = normalize(texture(uTexture3, vTexCoord[3].xyz).rgb * 2.0 - 1.0);\n"
	"\tfloat nh = max(dot(normalize(vTexCoord[4].xyz), h), 0.0);\n"
	"\tfloat n8 = nh * nh;\n\tn8 = n8 * n8;\n\tn8 = n8 * n8;\n\tfloat n16 = n8 * n8;\n"
	"\tfloat weight = uPc[0].x * n8 + uPc[1].x * n16 + uPc[2].x * n16 * n16;\n"
	"\treturn weight * gloss * uPc[5].rgb * LitTest();\n"
	"}\n";

const SBody PIXEL_BODIES[] = {
	// 2: the shadowed diffuse.
	{2, "\tvec4 t = Diffuse();\n\treturn vec4(Fogged(Shadowed(t.rgb)), t.a);\n", FOGGED_SAMPLERS},
	// 3: the environment (cube, stage 2) over it by the strength times the mask (stage 3).
	{3,
		"\tvec4 t = Diffuse();\n\tvec3 env = texture(uTexture2, vTexCoord[2].xyz).rgb * uPc[0].rgb;\n"
		"\tfloat k = clamp(vTexCoord[3].x * texture(uTexture3, vTexCoord[0].xy).r, 0.0, 1.0);\n"
		"\treturn vec4(Fogged(mix(Shadowed(t.rgb), env, k)), t.a);\n",
		FOGGED_SAMPLERS},
	// 4: times 2 x the detail texture (stage 2).
	{4,
		"\tvec4 t = Diffuse();\n\tvec3 d = 2.0 * texture(uTexture2, vTexCoord[2].xy).rgb;\n"
		"\treturn vec4(Fogged(Shadowed(t.rgb) * d), t.a);\n",
		FOGGED_SAMPLERS},
	// 5: times 2 x the second texture (stage 2).
	{5,
		"\tvec4 t = Diffuse();\n\tvec3 s = 2.0 * texture(uTexture2, vTexCoord[2].xy).rgb;\n"
		"\treturn vec4(Fogged(Shadowed(t.rgb) * s), t.a);\n",
		FOGGED_SAMPLERS},
	// 6: with the lightmap (stage 2; c1 the negated ambient, c2 the colour).
	{6,
		"\tvec4 t = Diffuse();\n\tvec3 baked = Baked(vTexCoord[2].xy, uPc[1], uPc[2]);\n"
		"\treturn vec4(Fogged(Shadowed(t.rgb, vDiffuse.rgb + baked, vSpecular.rgb + baked)), t.a);\n",
		FOGGED_SAMPLERS},
	// 7: 6 times 2 x the detail texture (stage 3).
	{7,
		"\tvec4 t = Diffuse();\n\tvec3 baked = Baked(vTexCoord[2].xy, uPc[1], uPc[2]);\n"
		"\tvec3 d = 2.0 * texture(uTexture3, vTexCoord[3].xy).rgb;\n"
		"\treturn vec4(Fogged(Shadowed(t.rgb, vDiffuse.rgb + baked, vSpecular.rgb + baked) * d), t.a);\n",
		FOGGED_SAMPLERS},
	// 8: a terrain layer: alpha 4 x (texture alpha + signed weight + c3.w),
	// darkened by the fog of war (stage 3).
	{8,
		"\tDropUncovered();\n\tvec4 t = texture(uTexture0, vTexCoord[0].xy);\n\tfloat a = LayerAlpha(t);\n"
		"\treturn vec4(Shadowed(t.rgb) * FogOfWarLight(), a);\n",
		5},
	// 9: and the overlay (stage 2) over it by its alpha.
	{9,
		"\tDropUncovered();\n\tvec4 t = texture(uTexture0, vTexCoord[0].xy);\n\tfloat a = LayerAlpha(t);\n\tvec4 o = texture(uTexture2, vTexCoord[2].xy);\n"
		"\treturn vec4(mix(Shadowed(t.rgb), o.rgb, o.a) * FogOfWarLight(), a);\n",
		5},
	// 10: and times the second texture (stage 2).
	{10,
		"\tDropUncovered();\n\tvec4 t = texture(uTexture0, vTexCoord[0].xy);\n\tfloat a = LayerAlpha(t);\n\tvec3 s = texture(uTexture2, vTexCoord[2].xy).rgb;\n"
		"\treturn vec4(Shadowed(t.rgb) * s * FogOfWarLight(), a);\n",
		5},
	// 11: the highlights of the gloss texture (stage 2) and the lookup cube (stage 3) over 2.
	{11,
		"\tvec4 t = Diffuse();\n\tvec3 gloss = texture(uTexture2, vTexCoord[0].xy).rgb;\n"
		"\treturn vec4(Fogged(Shadowed(t.rgb) + Highlights(gloss)), t.a);\n",
		FOGGED_SAMPLERS},
	// 12: 11 with the lightmap (stage 4; c4.xyz the negated ambient, c3 the colour).
	{12,
		"\tvec4 t = Diffuse();\n\tvec3 gloss = texture(uTexture2, vTexCoord[0].xy).rgb;\n"
		"\tvec3 baked = (texture(uTexture4, vTexCoord[2].xy).rgb + uPc[4].rgb) * uPc[3].rgb;\n"
		"\treturn vec4(Fogged(Shadowed(t.rgb, vDiffuse.rgb + baked, vSpecular.rgb + baked) + Highlights(gloss)), t.a);\n",
		FOGGED_SAMPLERS},
	// 28: the environment (cube, stage 0) by the strength times the mask (stage 1).
	{28,
		"\tvec3 env = texture(uTexture0, vTexCoord[0].xyz).rgb;\n"
		"\treturn vec4(Fogged(env), clamp(vDiffuse.a * texture(uTexture1, vTexCoord[1].xy).r, 0.0, 1.0));\n",
		FOGGED_SAMPLERS},
	// 29: water: the vertex colour x texture 0, times 2 x texture 1.
	{29,
		"\tvec4 a = texture(uTexture0, vTexCoord[0].xy);\n\tvec4 b = texture(uTexture1, vTexCoord[1].xy);\n"
		"\treturn vec4(Fogged(clamp(vDiffuse.rgb * a.rgb, 0.0, 1.0) * 2.0 * b.rgb), a.a * vDiffuse.a);\n",
		FOGGED_SAMPLERS},
};

bool IsTerrainLayer(uint32_t number) { return number >= 8 && number <= 10; }
bool IsTerrainLayerVertex(uint32_t number) { return number >= 19 && number <= 21; }
// The vertex programs without the fog of war's place.
bool IsUnfoggedVertex(uint32_t number) { return IsTerrainLayerVertex(number) || number == 33 || number == 36; }

std::string VertexSource(const SBody &body)
{
	return std::string(LIT_SCHEME) + "void VertexProgram()\n{\n" + body.body + "}\n";
}

std::string PixelSource(const SBody &body)
{
	std::string s;
	if (body.number != 28 && body.number != 29)
		s += SHADOW_TEST;
	if (body.number == 6 || body.number == 7)
		s += BAKED;
	if (body.number == 11 || body.number == 12)
		s += HIGHLIGHTS;
	if (IsTerrainLayer(body.number))
		s += TERRAIN_LAYER;
	else
		s += FOGGED;
	// 28 reads a cube on stage 0, 29 its two textures by itself.
	if (!IsTerrainLayer(body.number) && body.number != 28 && body.number != 29)
		s += DIFFUSE;
	return s + "vec4 PixelProgram()\n{\n" + body.body + "}\n";
}

struct STables
{
	std::string vertexSources[std::size(VERTEX_BODIES)];
	std::string pixelSources[std::size(PIXEL_BODIES)];
	SGlVertexProgram vertex[std::size(VERTEX_BODIES)];
	SGlPixelProgram pixel[std::size(PIXEL_BODIES)];

	STables()
	{
		for (size_t i = 0; i < std::size(VERTEX_BODIES); ++i)
		{
			vertexSources[i] = VertexSource(VERTEX_BODIES[i]);
			const uint32_t number = VERTEX_BODIES[i].number;
			vertex[i] = SGlVertexProgram{number, false, 0, 0, 0, vertexSources[i].c_str(), VERTEX_BODIES[i].count,
				IsUnfoggedVertex(number) ? MATERIAL_TEXCOORDS : FOGGED_TEXCOORDS};
			// The layers' texture: the first set x c6.x, read as it is by programs 8 to 10.
			if (IsTerrainLayerVertex(number))
				vertex[i].texCoord0ScaleRegister = 6;
		}
		for (size_t i = 0; i < std::size(PIXEL_BODIES); ++i)
		{
			const SBody &body = PIXEL_BODIES[i];
			pixelSources[i] = PixelSource(body);
			// Samplers: the cube textures of 3 (stage 2) and 28 (stage 0), the lookup cube of 11 and 12 (stage 3).
			uint32_t cubes = 0;
			if (body.number == 3)
				cubes = 1u << 2;
			else if (body.number == 28)
				cubes = 1u << 0;
			else if (body.number == 11 || body.number == 12)
				cubes = 1u << 3;
			const uint32_t texCoords = IsTerrainLayer(body.number) ? MATERIAL_TEXCOORDS : FOGGED_TEXCOORDS;
			pixel[i] = SGlPixelProgram{body.number, PS11, nullptr, 0, pixelSources[i].c_str(), body.count, texCoords, cubes,
				FOG_OF_WAR_STRENGTH_REGISTER};
		}
	}
};

const STables &Tables()
{
	static const STables tables;
	return tables;
}
} // namespace

const SGlVertexProgram *FindMaterialVertexProgram(uint32_t number)
{
	for (const SGlVertexProgram &program : Tables().vertex)
		if (program.number == number)
			return &program;
	return nullptr;
}

const SGlPixelProgram *FindMaterialPixelProgram(uint32_t number)
{
	for (const SGlPixelProgram &program : Tables().pixel)
		if (program.number == number)
			return &program;
	return nullptr;
}
} // namespace NGfxDevice::NGl
