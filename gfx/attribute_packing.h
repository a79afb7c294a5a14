#pragma once
// Packing of vertex attributes into the compact forms the vertex programs
// read: texture coordinates as int16 in units of 1/2048 and skin weights as
// bytes next to their floats, heaviest weight first.
#include <cstdint>

#include "gfx/mesh_types.h"

// Four weights and the bones they pull on, as the importer gives them.
struct SSkinWeights
{
	float weights[4] = {0, 0, 0, 0};
	uint8_t bones[4] = {0, 0, 0, 0};
};
static_assert(sizeof(SSkinWeights) == 20, "skin weights are 20 bytes");

namespace NMeshPacking
{
constexpr float TEXCOORD_SCALE = 2048;

// coord x 2048 rounded to nearest (ties to even). Values beyond the int16
// range (|coord| above 16) saturate and a NaN packs to 0, so that out-of-range
// input gives a stable, if clipped, result.
int16_t PackTexCoord(float coord);
inline float UnpackTexCoord(int16_t packed)
{
	return float(packed) / TEXCOORD_SCALE;
}

// round(w x 256) clamped to 0..255: 1.0 gives 255, negatives give 0.
uint8_t PackWeightByte(float weight);

// Byte weights first, then the four weights sorted heaviest first by a
// stable insertion sort, each byte weight and bone moving with its weight.
SPackedSkin PackSkin(const SSkinWeights &skin);
} // namespace NMeshPacking
