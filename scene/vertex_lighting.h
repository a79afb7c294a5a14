#pragma once
// Per-vertex lighting: combined geometry is lit on the
// processor in 16-bit fixed point on four lanes (blue, green, red, spare).
// The sun's term comes from the light state's fixed-point colours; point
// lights are added in a cubed colour space and brought back by a cube-root
// table; the sun's shadow comes from the two shade maps, blended by the
// device's programs from the shade bytes written into the vertices.
//
// Static light contributions are cached per part (in its SPartLighting) and
// recomputed only when the touched lights or the sun change; dynamic lights
// are added every time and never stored. Main thread only (shared scratch).
#include <cstdint>

#include "misc/matrix.h"
#include "misc/nstl/vector.h"
#include "scene/light_state.h"

namespace NGScene
{
// The lighting record of a part.
struct SPartLighting
{
	// 0 one point at the bound centre; 1 do not cache; 2 unlit; 3 with 2: grey
	// 64; 4 fixed colour times the normal's alpha; 5 has a lightmap (no static
	// point lights); 6 has a specular colour (back term = diffuse x specular).
	uint8_t switches[7] = {0, 0, 0, 0, 1, 0, 0};
	CVec3 specularColour;
	nstl::vector<SFixed4> staticAccumulator;
	nstl::vector<int32_t> keys;
	nstl::vector<uint32_t> colourCache1;
	nstl::vector<uint32_t> colourCache2;
	int32_t lightChange = 0;
	nstl::vector<uint8_t> shadeCacheCurrent;
	nstl::vector<uint8_t> shadeCachePrevious;
	int32_t shadeMapCurrent = 0;
	int32_t shadeMapPrevious = 0;
	bool cachesValid = false; // the colour caches were filled at least once

	void ClearCaches();
};

// A vertex record of the combiner (20 bytes).
struct SVertexRecord
{
	int16_t tu0 = 0, tv0 = 0, tu1 = 0, tv1 = 0; // 11 fractional bits
	uint32_t word = 0;
	uint32_t colour1 = 0;
	uint32_t colour2 = 0;
};
static_assert(sizeof(SVertexRecord) == 20);

// What a vertex writer lights: world positions, vertex records with the
// position index of each, the packed world-space normal of each vertex and
// the optional vertex-colour stream (one colour per vertex, or null).
struct SLitGeometry
{
	const CVec3 *positions = nullptr;
	int positionCount = 0;
	const SVertexRecord *vertices = nullptr;
	const uint16_t *positionIndex = nullptr;
	const uint32_t *normals = nullptr;
	int vertexCount = 0;
	const uint32_t *colourStream = nullptr;
};

// The result of preparing a part.
struct SVertexLighting
{
	int32_t shadeMask = 0; // -1: shade arrays by position; 0: entry 0 for all
	uint8_t singleShade = 255;
	const uint8_t *previousShade = nullptr;
	const uint8_t *currentShade = nullptr;
	const uint32_t *colour1 = nullptr;
	const uint32_t *colour2 = nullptr;

	// False (nothing prepared) when a position index lies outside the positions.
	bool Prepare(const SLitGeometry &geometry, const SPerVertexLightState &state, SPartLighting &lighting, const SBound &bound);
};

// Shader-device layout: position, packed normal, tu0 tv0, tu1 tv1 (int16),
// colour 1 (alpha = previous-map shade), colour 2 (alpha = current-map shade).
struct SShaderLitVertex
{
	float x, y, z;
	uint32_t normal;
	int16_t tu0, tv0, tu1, tv1;
	uint32_t colour1;
	uint32_t colour2;
};
// Fixed-function layout: position, colour, tu0, tv0, tu1, tv1 as floats.
struct SFixedLitVertex
{
	float x, y, z;
	uint32_t colour;
	float tu0, tv0, tu1, tv1;
};
static_assert(sizeof(SShaderLitVertex) == 32 && sizeof(SFixedLitVertex) == 32);

bool WriteShaderLitVertices(SShaderLitVertex *dst, const SLitGeometry &geometry, const SPerVertexLightState &state,
	SPartLighting &lighting, const SBound &bound);
bool WriteFixedLitVertices(SFixedLitVertex *dst, const SLitGeometry &geometry, const SPerVertexLightState &state,
	SPartLighting &lighting, const SBound &bound);

// Fills the lookup tables (once; later calls do nothing).
void BuildLightingTables();
const int16_t *GetInverseSqrtTable();
const uint8_t *GetCubeRootTable();

// The building blocks, exposed for tests and benchmarks.
// Directional term of one vertex into two colours.
void LightDirectional(uint32_t normal, const SPerVertexLightState &state, const SPartLighting &lighting, uint32_t *colour1, uint32_t *colour2);
// Adds one point light into the per-vertex accumulator (sized to the vertex count).
void AccumulatePointLight(const SPointLightRecord &light, const SLitGeometry &geometry, bool singlePoint, const SBound &bound,
	SFixed4 *accumulator);
// colours[i] = cube root of (cube of colours[i] + accumulator[i]), per byte.
void AddCubedLight(uint32_t *colours, const SFixed4 *accumulator, int count);
// One bilinear 14-bit sample of a shade map at a world point (x, y).
uint8_t SampleShadeMap(const CArray2D<uint8_t> &map, float cellsPerUnit, float x, float y);
// The fixed-function colour of a vertex from its lit colour and shade.
uint32_t FixedVertexColour(uint32_t colour, uint8_t shade, uint32_t normal, bool timesNormalAlpha);

// Light influence tests.
bool IsLightNearBound(const CVec3 &lightCentre, float lightRadius, const SBound &bound);
// 1 apart, 0 fully inside, 2 partly inside.
int ClassifyLightSphere(const CVec3 &lightCentre, float lightRadius, const SBound &bound);
bool SpheresOverlap(const CVec3 &a, float ra, const CVec3 &b, float rb);
} // namespace NGScene
