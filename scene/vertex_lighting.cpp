/*
 * Lights the vertices of one part on the CPU and writes them out in one of two vertex layouts.
 * Both writers run Prepare first, then read its colour and shade pointers for each vertex. Prepare
 * stacks a directional term, the vertex colour stream, static point lights and dynamic point
 * lights, and keeps the slow-changing results in the part's SPartLighting so that later calls can
 * reuse them. Point lights are summed as 16-bit lanes and joined to the packed colours in cubed
 * space. The pointers lead into those caches or into scratch buffers shared by every call, so they
 * must be used before the next Prepare.
 */
#include "scene/vertex_lighting.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace NGScene
{
namespace
{
int16_t inverseSqrtTable[16384];
int16_t rampTable[512][4];
uint8_t cubeRootTable[32768];
bool tablesBuilt = false;

// Shared scratch buffers, reused from call to call.
struct SScratch
{
	std::vector<uint32_t> colour1, colour2;
	std::vector<uint32_t> dynamicColour1, dynamicColour2;
	std::vector<SFixed4> accumulator;
	std::vector<SFixed4> lightVectors;
	std::vector<uint8_t> shadePrevious, shadeCurrent;
	nstl::vector<int32_t> keys;
	nstl::vector<const SPointLightRecord *> lights;
};
// One instance serves all callers, so calls that use it must not overlap. The vectors keep their
// capacity, which saves an allocation per part.
SScratch &Scratch()
{
	static SScratch scratch;
	return scratch;
}

inline int32_t Clamp16(int32_t v) { return std::clamp(v, -32768, 32767); }
inline int32_t Clamp8(int32_t v) { return std::clamp(v, 0, 255); }

// Signed 16-bit lanes of a packed normal (blue = z, green = y, red = x).
inline void UnpackNormal(uint32_t normal, int32_t n[3])
{
	// Multiplying by 257 spreads a byte over the full 16-bit range: 0 gives -32768, 128 gives 128
	// and 255 gives 32767.
	for (int k = 0; k < 3; ++k)
		n[k] = static_cast<int32_t>((normal >> (8 * k)) & 0xFF) * 257 - 32768;
}

// Float to the nearest int16 with NaN as 0.
inline int16_t ToInt16(float f)
{
	// Only NaN differs from itself. It has to go before the clamp, which would pass it on to an
	// undefined integer conversion.
	if (!(f == f))
		return 0;
	return static_cast<int16_t>(std::clamp(std::nearbyint(f), -32768.0f, 32767.0f));
}

// The lanes run z, y, x to match UnpackNormal, so the dot product in AddLight pairs the right
// axes. As a already holds the division by distance, d * a is at most 4 long for the falloff used
// here, and 4 * 8191 = 32764 still fits 16 bits.
inline SFixed4 LightVector(const CVec3 &d, float a)
{
	SFixed4 l;
	l.v[0] = ToInt16(d.z * a * 8191.0f);
	l.v[1] = ToInt16(d.y * a * 8191.0f);
	l.v[2] = ToInt16(d.x * a * 8191.0f);
	l.v[3] = 0;
	return l;
}

// The falloff factor a of a light at squared distance t (and distance dist); 0 for a light of radius 0 or at distance 0.
inline float Falloff(float radius, float t, float dist)
{
	const float r2 = radius * radius;
	if (!(r2 > 0) || !(dist > 0))
		return 0;
	// The last division normalises the direction that LightVector multiplies in. With radius 10
	// and distance 5, t is 25 and the result is 0.75 / 16.25 / 5, about 0.0092. Beyond the radius
	// the max gives 0 instead of negative light.
	return std::max(0.0f, r2 - t) / r2 / (64.0f * t / r2 + 0.25f) / dist;
}

inline void AddLight(SFixed4 &acc, const int32_t n[3], const SFixed4 &l, const int32_t colourLanes[3])
{
	// A normal facing the light at falloff 1 gives s near 8191, and the shift by 13 below then
	// returns about the full light colour. Normals facing away are cut to 0, so they take no
	// light.
	int32_t s = Clamp16((n[0] * l.v[0] + n[1] * l.v[1] + n[2] * l.v[2]) >> 15);
	s = std::max(s, 0);
	for (int k = 0; k < 3; ++k)
	{
		// Adding 4096, half of 8192, rounds the shift to nearest. The sum saturates instead of
		// wrapping when several bright lights meet.
		const int32_t lane = Clamp16((colourLanes[k] * s + 4096) >> 13);
		acc.v[k] = static_cast<int16_t>(Clamp16(acc.v[k] + lane));
	}
}

void ColourLanes(const CVec3 &colour, int32_t lanes[3])
{
	lanes[0] = ToInt16(colour.z * 32767.0f);
	lanes[1] = ToInt16(colour.y * 32767.0f);
	lanes[2] = ToInt16(colour.x * 32767.0f);
}

// Samples both maps at every position or once at the centre.
void SampleMaps(const SPerVertexLightState &state, const SLitGeometry &geometry, bool current, bool previous, uint8_t *currentOut,
	uint8_t *previousOut, int count, const CVec3 *single)
{
	for (int i = 0; i < count; ++i)
	{
		// A given centre replaces the positions, which are then not read at all.
		const CVec3 &p = single ? *single : geometry.positions[i];
		if (current)
			currentOut[i] = SampleShadeMap(state.shadeMap, state.shadeMapParam, p.x, p.y);
		if (previous)
			previousOut[i] = SampleShadeMap(state.previousShadeMap, state.shadeMapParam, p.x, p.y);
	}
}
} // namespace

void SPartLighting::ClearCaches()
{
	staticAccumulator.clear();
	keys.clear();
	colourCache1.clear();
	colourCache2.clear();
	lightChange = 0;
	shadeCacheCurrent.clear();
	shadeCachePrevious.clear();
	shadeMapCurrent = 0;
	shadeMapPrevious = 0;
	// The flag is needed because a cleared change number of 0 could equal the one in the state.
	// The shade caches need no flag: their empty size makes Prepare sample again.
	cachesValid = false;
}

void BuildLightingTables()
{
	// The flag goes up before the tables are filled, so the first call must have finished before
	// anything else reads them.
	if (tablesBuilt)
		return;
	tablesBuilt = true;
	inverseSqrtTable[0] = 32767;
	// The cap takes effect up to index 14; index 15 is the first below it, at 130048 /
	// sqrt(15.99), about 32522.
	for (int i = 1; i < 16384; ++i)
		inverseSqrtTable[i] = static_cast<int16_t>(std::min(32767.0, std::nearbyint(130048.0 / std::sqrt(i + 0.99))));
	for (int k = 0; k < 512; ++k)
		for (int j = 0; j < 4; ++j)
			rampTable[k][j] = static_cast<int16_t>(64 * k);
	// The lower half maps a cubed intensity in 1/16384 steps back to a byte. The upper half
	// divides the first of those steps into 16384 finer ones, because the cube root is steepest
	// near 0: index 1 already gives 10, and the upper half fills in 0 to 10.
	for (int i = 0; i < 16384; ++i)
		cubeRootTable[i] = static_cast<uint8_t>(static_cast<int>(std::nearbyint(255.0 * std::cbrt(i / 16384.0))) & 0xFF);
	for (int j = 0; j < 16384; ++j)
		cubeRootTable[16384 + j] = static_cast<uint8_t>(std::nearbyint(255.0 * std::cbrt(j / (16384.0 * 16384.0))));
}

const int16_t *GetInverseSqrtTable()
{
	BuildLightingTables();
	return inverseSqrtTable;
}

const uint8_t *GetCubeRootTable()
{
	BuildLightingTables();
	return cubeRootTable;
}

// Compares the cube around the light with the box, axis by axis, so a light off a corner can pass
// without reaching anything. Touching faces do not count.
bool IsLightNearBound(const CVec3 &c, float r, const SBound &b)
{
	return std::fabs(c.x - b.centre.x) - r < b.halfSize.x && std::fabs(c.y - b.centre.y) - r < b.halfSize.y &&
		std::fabs(c.z - b.centre.z) - r < b.halfSize.z;
}

// Returns 1 when the light misses the bounding sphere, 0 when the bound counts as wholly inside
// the light, and 2 for a partial overlap.
int ClassifyLightSphere(const CVec3 &c, float r, const SBound &b)
{
	const CVec3 d = c - b.centre;
	const float dist2 = Length2(d);
	if (dist2 > (r + b.radius) * (r + b.radius))
		return 1;
	// Multiplying by the absolute value keeps the sign of the difference. With r 10 and bound
	// radius 4 the limit is 36; with the two swapped it is -36, so a light smaller than the bound
	// never passes here.
	if (dist2 < (r - b.radius) * std::fabs(r - b.radius))
		return 0;
	// A flat or long box can fit although its bounding sphere does not. The comparison is with the
	// cube of half side r around the light.
	if (std::fabs(d.x) + b.halfSize.x < r && std::fabs(d.y) + b.halfSize.y < r && std::fabs(d.z) + b.halfSize.z < r)
		return 0;
	return 2;
}

bool SpheresOverlap(const CVec3 &a, float ra, const CVec3 &b, float rb) { return (ra + rb) * (ra + rb) > Length2(a - b); }

void LightDirectional(uint32_t normal, const SPerVertexLightState &state, const SPartLighting &lighting, uint32_t *colour1, uint32_t *colour2)
{
	int32_t n[3];
	UnpackNormal(normal, n);
	const int32_t d = static_cast<int16_t>((n[0] * state.direction.v[0] + n[1] * state.direction.v[1] + n[2] * state.direction.v[2]) >> 15);
	const int32_t front = std::max(d, 0);
	// For negative d this is the bitwise complement, which turns -32768 into 32767 and so stays
	// within 16 bits.
	const int32_t back = d < 0 ? -d - 1 : -1;
	// Switch 6 changes the back light of the first colour only; the second keeps the back light of
	// the state.
	SFixed4 b = state.backLight;
	if (lighting.switches[6])
	{
		const CVec3 &dc = state.diffuseColor;
		const CVec3 &sc = lighting.specularColour;
		b = PackFixed(CVec3(dc.x * sc.x, dc.y * sc.y, dc.z * sc.z));
	}
	uint32_t c1 = 0;
	uint32_t c2 = 0;
	for (int k = 0; k < 4; ++k)
	{
		// The final shift makes 16 lane units one colour step, so an ambient lane of 4080 gives
		// 255. A diffuse lane counts about half, since front ends at 32767: 8192 * 32767 >> 16 is
		// 4095, which also gives 255.
		const int32_t l1 = Clamp8((((b.v[k] * back) >> 16) + state.ambient.v[k] + ((state.diffuse.v[k] * front) >> 16)) >> 4);
		const int32_t l2 =
			Clamp8((((state.backLight.v[k] * back) >> 16) + state.ambient.v[k] + ((state.secondDiffuse.v[k] * front) >> 16)) >> 4);
		c1 |= static_cast<uint32_t>(l1) << (8 * k);
		c2 |= static_cast<uint32_t>(l2) << (8 * k);
	}
	*colour1 = c1;
	*colour2 = c2;
}

// Adds to what the accumulator holds, so the caller zeroes it before the first light. Every
// position index must be below positionCount, which Prepare checks beforehand.
void AccumulatePointLight(const SPointLightRecord &light, const SLitGeometry &geometry, bool singlePoint, const SBound &bound,
	SFixed4 *accumulator)
{
	int32_t colourLanes[3];
	ColourLanes(light.colour, colourLanes);
	const float r2 = light.radius * light.radius;
	if (singlePoint)
	{
		const CVec3 d = light.position - bound.centre;
		const float dist2 = Length2(d);
		// One vector stands for the whole part here, and a quarter of the squared bound radius is
		// added to soften the falloff for a light close to the centre.
		const float t = dist2 + bound.radius * bound.radius * 0.25f;
		const float dist = std::sqrt(dist2);
		if (!(r2 > 0) || !(dist > 0))
			return;
		const float a = std::max(0.0f, r2 - t) / r2 / (64.0f * t / r2 + 0.25f) / dist;
		const SFixed4 l = LightVector(d, a);
		uint32_t lastNormal = 0;
		SFixed4 lastProduct;
		bool haveLast = false;
		for (int i = 0; i < geometry.vertexCount; ++i)
		{
			const uint32_t normal = geometry.normals[i];
			// The light vector is the same for all vertices, so a run of equal normals can share
			// one product.
			if (!haveLast || normal != lastNormal)
			{
				int32_t n[3];
				UnpackNormal(normal, n);
				lastProduct = SFixed4();
				AddLight(lastProduct, n, l, colourLanes);
				lastNormal = normal;
				haveLast = true;
			}
			for (int k = 0; k < 3; ++k)
				accumulator[i].v[k] = static_cast<int16_t>(Clamp16(accumulator[i].v[k] + lastProduct.v[k]));
		}
		return;
	}
	if (!(r2 > 0))
		return;
	// Vectors are worked out per position, not per vertex, so vertices that share a position share
	// the square root and divisions.
	std::vector<SFixed4> &vectors = Scratch().lightVectors;
	vectors.resize(static_cast<size_t>(geometry.positionCount));
	// Blocks of 64 positions.
	for (int base = 0; base < geometry.positionCount; base += 64)
	{
		const int end = std::min(geometry.positionCount, base + 64);
		for (int i = base; i < end; ++i)
		{
			const CVec3 d = light.position - geometry.positions[i];
			const float t = Length2(d);
			vectors[i] = LightVector(d, Falloff(light.radius, t, std::sqrt(t)));
		}
	}
	for (int i = 0; i < geometry.vertexCount; ++i)
	{
		int32_t n[3];
		UnpackNormal(geometry.normals[i], n);
		AddLight(accumulator[i], n, vectors[geometry.positionIndex[i]], colourLanes);
	}
}

// Cubes each colour byte, adds the light and takes the cube root through the table, which must
// have been built already. Light therefore adds less to bright colours than to dark ones. The top
// byte comes out as 0.
void AddCubedLight(uint32_t *colours, const SFixed4 *accumulator, int count)
{
	for (int i = 0; i < count; ++i)
	{
		uint32_t out = 0;
		for (int k = 0; k < 3; ++k)
		{
			const int32_t c = static_cast<int32_t>((colours[i] >> (8 * k)) & 0xFF);
			const int32_t x = (c * 257) >> 1;
			const int32_t sq = ((x * x) >> 16) << 1;
			const int32_t product = sq * x;
			const int32_t cube = (product >> 16) << 1;
			// Keeps the low bits of the cube for dark colours. For a byte of 8, x is 1028, product
			// is 32896 and cube is 0; fine becomes 24608, and that table entry gives 8 again
			// instead of black.
			const int32_t fine = ((product & 0xFFFF) >> 2) | 16384;
			int32_t v = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint16_t>(Clamp16(cube + accumulator[i].v[k]))) >> 1);
			if (v == 0)
				v = fine;
			out |= static_cast<uint32_t>(cubeRootTable[v & 32767]) << (8 * k);
		}
		colours[i] = out;
	}
}

uint8_t SampleShadeMap(const CArray2D<uint8_t> &map, float cellsPerUnit, float x, float y)
{
	const int w = map.GetSizeX();
	const int h = map.GetSizeY();
	if (w < 2 || h < 2)
		return 255;
	auto fixedCoordinate = [](float f) -> int64_t {
		if (!(f == f))
			return 0;
		// The clamp keeps infinities and huge coordinates within the range of int64_t.
		return static_cast<int64_t>(std::nearbyint(std::clamp(f, -1e15f, 1e15f)));
	};
	const int64_t fxAll = fixedCoordinate(x * cellsPerUnit * 16384.0f);
	const int64_t fyAll = fixedCoordinate(y * cellsPerUnit * 16384.0f);
	// The mask holds ix at or below w - 2, so ix + 1 stays inside the map. For a width of a power
	// of two plus one it also wraps: with 65 cells the mask is 63, so cell 70 reads cell 6 and
	// cell -1 reads cell 63.
	const int ix = static_cast<int>((fxAll >> 14) & (w - 2));
	const int iy = static_cast<int>((fyAll >> 14) & (h - 2));
	const int32_t fx = static_cast<int32_t>(fxAll & 16383);
	const int32_t fy = static_cast<int32_t>(fyAll & 16383);
	CArray2D<uint8_t> &m = const_cast<CArray2D<uint8_t> &>(map);
	const int32_t a = m[iy][ix], b = m[iy][ix + 1], c = m[iy + 1][ix], d = m[iy + 1][ix + 1];
	// The weights add up to 16384. With a = 100, b = 200 and fx = 4096, a quarter of the way, the
	// result is 125.
	const int32_t top = Clamp16((a * (16384 - fx) + b * fx) >> 14);
	const int32_t bottom = Clamp16((c * (16384 - fx) + d * fx) >> 14);
	return static_cast<uint8_t>(Clamp8(Clamp16((top * (16384 - fy) + bottom * fy) >> 14)));
}

uint32_t FixedVertexColour(uint32_t colour, uint8_t shade, uint32_t normal, bool timesNormalAlpha)
{
	// Normal alpha scales all four channels, colour as well as alpha.
	const int32_t multiplier = timesNormalAlpha ? static_cast<int32_t>(normal >> 24) * 128 : 32767;
	uint32_t out = 0;
	for (int k = 0; k < 4; ++k)
	{
		const int32_t x = (static_cast<int32_t>((colour >> (8 * k)) & 0xFF) * 257) >> 1;
		int32_t y = (x * 4 * shade) >> 16;
		// Sets the alpha lane to 511 whatever the colour and shade were, so alpha is 255, or about
		// the normal's alpha when that is multiplied in.
		if (k == 3)
			y |= 511;
		out |= static_cast<uint32_t>(Clamp8((y * multiplier) >> 16)) << (8 * k);
	}
	return out;
}

// Returns false, before touching any cache, if a vertex refers to a position out of range. With
// switch 2 set the colour pointers stay null and only the shade is prepared.
bool SVertexLighting::Prepare(const SLitGeometry &geometry, const SPerVertexLightState &state, SPartLighting &lighting, const SBound &bound)
{
	BuildLightingTables();
	const int vertexCount = geometry.vertexCount;
	const int positionCount = geometry.positionCount;
	for (int i = 0; i < vertexCount; ++i)
		if (geometry.positionIndex[i] >= positionCount)
			return false;
	SScratch &scratch = Scratch();
	const bool noCache = lighting.switches[1] != 0;
	colour1 = colour2 = nullptr;
	if (!lighting.switches[2])
	{
		// 1. static lights touching the bound
		scratch.lights.clear();
		scratch.keys.clear();
		if (!lighting.switches[5])
			for (const SPointLightRecord &light : state.staticLights)
				if (IsLightNearBound(light.position, light.radius, bound))
				{
					scratch.lights.push_back(&light);
					scratch.keys.push_back(light.key);
				}
		// Keys stand for the lights themselves: a static light that changes under the same key
		// keeps its old sum. Switches 0 and 6 and the contents of the geometry are not compared
		// either, so changing them calls for ClearCaches.
		const bool keysSame = scratch.keys == lighting.keys;
		const bool cacheFits = lighting.cachesValid && static_cast<int>(lighting.colourCache1.size()) == vertexCount;
		uint32_t *c1;
		uint32_t *c2;
		if (!noCache && cacheFits && lighting.lightChange == state.lightChange && keysSame)
		{
			c1 = lighting.colourCache1.data();
			c2 = lighting.colourCache2.data();
		}
		else
		{
			// 3. directional term
			if (noCache)
			{
				scratch.colour1.resize(vertexCount);
				scratch.colour2.resize(vertexCount);
				c1 = scratch.colour1.data();
				c2 = scratch.colour2.data();
			}
			else
			{
				lighting.colourCache1.resize(vertexCount);
				lighting.colourCache2.resize(vertexCount);
				c1 = lighting.colourCache1.data();
				c2 = lighting.colourCache2.data();
				lighting.lightChange = state.lightChange;
				lighting.cachesValid = true;
			}
			for (int i = 0; i < vertexCount; ++i)
			{
				if (i > 0 && geometry.normals[i] == geometry.normals[i - 1])
				{
					// The directional term depends on nothing per vertex but the normal, so runs
					// of equal normals copy the result.
					c1[i] = c1[i - 1];
					c2[i] = c2[i - 1];
				}
				else
					LightDirectional(geometry.normals[i], state, lighting, &c1[i], &c2[i]);
			}
			// 4. vertex colours
			if (geometry.colourStream)
				for (int i = 0; i < vertexCount; ++i)
				{
					uint32_t a = 0, b = 0;
					for (int k = 0; k < 4; ++k)
					{
						const uint32_t s = (geometry.colourStream[i] >> (8 * k)) & 0xFF;
						a |= ((((c1[i] >> (8 * k)) & 0xFF) * s) >> 8) << (8 * k);
						b |= ((((c2[i] >> (8 * k)) & 0xFF) * s) >> 8) << (8 * k);
					}
					c1[i] = a;
					c2[i] = b;
				}
			// 5. static point lights
			if (!scratch.lights.empty())
			{
				SFixed4 *acc;
				if (noCache)
				{
					scratch.accumulator.assign(vertexCount, SFixed4());
					acc = scratch.accumulator.data();
					for (const SPointLightRecord *light : scratch.lights)
						AccumulatePointLight(*light, geometry, lighting.switches[0] != 0, bound, acc);
				}
				else
				{
					// The sum does not depend on the directional light, so a new change number
					// alone rebuilds the colours but reuses the sum.
					if (!keysSame || static_cast<int>(lighting.staticAccumulator.size()) != vertexCount)
					{
						lighting.staticAccumulator.clear();
						lighting.staticAccumulator.resize(vertexCount);
						for (const SPointLightRecord *light : scratch.lights)
							AccumulatePointLight(*light, geometry, lighting.switches[0] != 0, bound, lighting.staticAccumulator.data());
						lighting.keys = scratch.keys;
					}
					acc = lighting.staticAccumulator.data();
				}
				// This works in place, so it may run only once on freshly computed colours; a
				// second pass would add the lights again.
				AddCubedLight(c1, acc, vertexCount);
				AddCubedLight(c2, acc, vertexCount);
			}
			else if (!noCache)
			{
				// Storing the empty key list lets the next call without static lights match it and
				// use the cached colours.
				lighting.keys.clear();
				lighting.staticAccumulator.clear();
			}
		}
		colour1 = c1;
		colour2 = c2;
		// 6. dynamic lights
		bool anyDynamic = false;
		for (const SPointLightRecord &light : state.dynamicLights)
		{
			if (!IsLightNearBound(light.position, light.radius, bound))
				continue;
			if (!anyDynamic)
				scratch.accumulator.assign(vertexCount, SFixed4());
			anyDynamic = true;
			AccumulatePointLight(light, geometry, lighting.switches[0] != 0, bound, scratch.accumulator.data());
		}
		if (anyDynamic)
		{
			// Dynamic lights go onto copies, so the cached colours stay free of them and remain
			// valid for the next call.
			scratch.dynamicColour1.assign(c1, c1 + vertexCount);
			scratch.dynamicColour2.assign(c2, c2 + vertexCount);
			AddCubedLight(scratch.dynamicColour1.data(), scratch.accumulator.data(), vertexCount);
			AddCubedLight(scratch.dynamicColour2.data(), scratch.accumulator.data(), vertexCount);
			colour1 = scratch.dynamicColour1.data();
			colour2 = scratch.dynamicColour2.data();
		}
	}

	// Shade.
	if (state.shadeMap.GetSizeX() <= 1)
	{
		// Mask 0 sends every position index to element 0, so one value of 255, full light, serves
		// all vertices.
		shadeMask = 0;
		singleShade = 255;
		previousShade = currentShade = &singleShade;
		return true;
	}
	const bool single = lighting.switches[0] != 0;
	const int count = single ? 1 : positionCount;
	if (single || noCache)
	{
		// At least one element keeps the pointers usable when there are no positions.
		scratch.shadePrevious.resize(std::max(count, 1));
		scratch.shadeCurrent.resize(std::max(count, 1));
		const CVec3 centre = bound.centre;
		SampleMaps(state, geometry, true, true, scratch.shadeCurrent.data(), scratch.shadePrevious.data(), count, single ? &centre : nullptr);
		previousShade = scratch.shadePrevious.data();
		currentShade = scratch.shadeCurrent.data();
		shadeMask = single ? 0 : -1;
		return true;
	}
	// When the map that was current has become the previous one, its samples only change sides.
	// With 7 and 6 cached as current and previous and 8 and 7 wanted, the swap leaves only map 8
	// to sample.
	if (state.previousShadeMapId != lighting.shadeMapPrevious && state.previousShadeMapId == lighting.shadeMapCurrent)
	{
		lighting.shadeCachePrevious.swap(lighting.shadeCacheCurrent);
		std::swap(lighting.shadeMapPrevious, lighting.shadeMapCurrent);
	}
	const bool sizesFit = static_cast<int>(lighting.shadeCacheCurrent.size()) == count &&
		static_cast<int>(lighting.shadeCachePrevious.size()) == count;
	bool sampleCurrent = state.shadeMapId != lighting.shadeMapCurrent;
	bool samplePrevious = state.previousShadeMapId != lighting.shadeMapPrevious;
	if (!sizesFit)
	{
		lighting.shadeCacheCurrent.resize(count);
		lighting.shadeCachePrevious.resize(count);
		sampleCurrent = samplePrevious = true;
	}
	SampleMaps(state, geometry, sampleCurrent, samplePrevious, lighting.shadeCacheCurrent.data(), lighting.shadeCachePrevious.data(),
		count, nullptr);
	lighting.shadeMapCurrent = state.shadeMapId;
	lighting.shadeMapPrevious = state.previousShadeMapId;
	previousShade = lighting.shadeCachePrevious.data();
	currentShade = lighting.shadeCacheCurrent.data();
	// All bits set, so each vertex reads the shade of its own position.
	shadeMask = -1;
	return true;
}

namespace
{
constexpr uint32_t GREY = 0x404040;

inline void VertexColours(const SVertexLighting &lit, const SLitGeometry &geometry, const SPartLighting &lighting, int i, uint32_t *c1,
	uint32_t *c2)
{
	// The lit pointers are null when switch 2 is set, so this test must come before any read
	// through them.
	if (!lighting.switches[2])
	{
		*c1 = lit.colour1[i];
		*c2 = lit.colour2[i];
	}
	else if (lighting.switches[3])
		*c1 = *c2 = GREY;
	else
	{
		*c1 = geometry.vertices[i].colour1;
		*c2 = geometry.vertices[i].colour2;
	}
}
} // namespace

// On false nothing has been written to dst. An empty part succeeds without touching its caches.
bool WriteShaderLitVertices(SShaderLitVertex *dst, const SLitGeometry &geometry, const SPerVertexLightState &state,
	SPartLighting &lighting, const SBound &bound)
{
	if (geometry.vertexCount <= 0)
		return true;
	SVertexLighting lit;
	if (!lit.Prepare(geometry, state, lighting, bound))
		return false;
	for (int i = 0; i < geometry.vertexCount; ++i)
	{
		const int p = geometry.positionIndex[i];
		const int s = p & lit.shadeMask;
		uint32_t c1, c2;
		VertexColours(lit, geometry, lighting, i, &c1, &c2);
		SShaderLitVertex &v = dst[i];
		const CVec3 &pos = geometry.positions[p];
		v.x = pos.x;
		v.y = pos.y;
		v.z = pos.z;
		v.normal = geometry.normals[i];
		v.tu0 = geometry.vertices[i].tu0;
		v.tv0 = geometry.vertices[i].tv0;
		v.tu1 = geometry.vertices[i].tu1;
		v.tv1 = geometry.vertices[i].tv1;
		// The top bytes carry the two shade samples, previous in the first colour and current in
		// the second, so any alpha in the lit colours is dropped.
		v.colour1 = (static_cast<uint32_t>(lit.previousShade[s]) << 24) | (c1 & 0xFFFFFF);
		v.colour2 = (static_cast<uint32_t>(lit.currentShade[s]) << 24) | (c2 & 0xFFFFFF);
	}
	return true;
}

bool WriteFixedLitVertices(SFixedLitVertex *dst, const SLitGeometry &geometry, const SPerVertexLightState &state,
	SPartLighting &lighting, const SBound &bound)
{
	if (geometry.vertexCount <= 0)
		return true;
	SVertexLighting lit;
	if (!lit.Prepare(geometry, state, lighting, bound))
		return false;
	const float scale = 1.0f / 2048.0f;
	for (int i = 0; i < geometry.vertexCount; ++i)
	{
		const int p = geometry.positionIndex[i];
		const int s = p & lit.shadeMask;
		uint32_t c1, c2;
		VertexColours(lit, geometry, lighting, i, &c1, &c2);
		SFixedLitVertex &v = dst[i];
		const CVec3 &pos = geometry.positions[p];
		v.x = pos.x;
		v.y = pos.y;
		v.z = pos.z;
		// This layout has one colour, so the current shade is multiplied in here, and the previous
		// shade is not used.
		v.colour = FixedVertexColour(c1, lit.currentShade[s], geometry.normals[i], lighting.switches[4] != 0);
		// Texture coordinates are in 1/2048 units: 1024 becomes 0.5. The shader layout copies them
		// unscaled.
		v.tu0 = geometry.vertices[i].tu0 * scale;
		v.tv0 = geometry.vertices[i].tv0 * scale;
		v.tu1 = geometry.vertices[i].tu1 * scale;
		v.tv1 = geometry.vertices[i].tv1 * scale;
	}
	return true;
}
} // namespace NGScene
