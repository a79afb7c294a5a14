#pragma once
// Records shared by the mesh builder and the geometry descriptions it fills:
// triangles, the compact per-vertex forms the vertex programs read, and the
// keyed per-vertex arrays (vertex colours and the like). All of them are
// fixed-width plain records, copied as raw bytes into vertex buffers.
#include <cstdint>

#include "misc/nstl/vector.h"
#include "misc/vectors.h"

// Three vertex indices of one triangle.
struct STriangle
{
	uint16_t i1 = 0;
	uint16_t i2 = 0;
	uint16_t i3 = 0;

	constexpr STriangle() = default;
	constexpr STriangle(uint16_t a, uint16_t b, uint16_t c) : i1(a), i2(b), i3(c) {}

	// Corner 0, 1 or 2.
	uint16_t operator[](int corner) const { return corner == 0 ? i1 : (corner == 1 ? i2 : i3); }
	// False when two corners name the same vertex.
	bool IsProper() const { return i1 != i2 && i2 != i3 && i1 != i3; }
	friend bool operator==(const STriangle &a, const STriangle &b) { return a.i1 == b.i1 && a.i2 == b.i2 && a.i3 == b.i3; }
	friend bool operator!=(const STriangle &a, const STriangle &b) { return !(a == b); }
};
static_assert(sizeof(STriangle) == 6, "index buffers take triangles as three uint16");

// One vertex as the vertex programs read it: texture coordinates in units of
// 1/2048 (so -16 to 16 fit), the normal unpacked, then the tangent and the
// binormal the bump passes light by, packed as unit vectors (bytes z, y, x
// from the lowest, top byte 255; 0 when the mesh has none).
struct SPackedVertex
{
	int16_t u = 0;
	int16_t v = 0;
	int16_t u2 = 0;
	int16_t v2 = 0;
	CVec3 normal;
	uint32_t tangent = 0;
	uint32_t binormal = 0;
};
static_assert(sizeof(SPackedVertex) == 28, "packed vertices are 28 bytes");

// The tangent frame of one vertex: the directions of growing u and v on the surface.
struct STangentFrame
{
	CVec3 tangent;
	CVec3 binormal;
};

// The skin of one welded position: the weights as floats for the processor
// and as bytes for the card, each with its bone, heaviest first.
struct SPackedSkin
{
	float weights[4] = {0, 0, 0, 0};
	uint8_t byteWeights[4] = {0, 0, 0, 0};
	uint8_t bones[4] = {0, 0, 0, 0};
};
static_assert(sizeof(SPackedSkin) == 24, "skin records are 24 bytes");

// One 32-bit value per vertex under a number (13 is the vertex colours).
struct SKeyedVertexArray
{
	int32_t key = 0;
	nstl::vector<uint32_t> values;
};
