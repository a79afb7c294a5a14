/*
 * Scales vertex attributes to small integers through one shared helper that rounds, saturates and
 * only then casts. Skin packing converts each weight to its byte before sorting, so weight, byte
 * and bone move together as one record.
 */
#include "gfx/attribute_packing.h"

#include <cmath>

namespace NMeshPacking
{
namespace
{
// Nearest integer, ties to even, saturated to [low, high]; NaN gives 0.
int32_t RoundClamped(float value, int32_t low, int32_t high)
{
	if (std::isnan(value))
		return 0;
	const float rounded = std::nearbyint(value);
	// Comparing as floats before the cast keeps infinities and huge values out of the integer
	// conversion, which is undefined outside the target's range.
	if (rounded <= float(low))
		return low;
	if (rounded >= float(high))
		return high;
	return int32_t(rounded);
}
} // namespace

int16_t PackTexCoord(float coord)
{
	return int16_t(RoundClamped(coord * TEXCOORD_SCALE, INT16_MIN, INT16_MAX));
}

uint8_t PackWeightByte(float weight)
{
	// 0.5 gives 128, while 1.0 gives 256 and is clamped to 255.
	return uint8_t(RoundClamped(weight * 256, 0, 255));
}

SPackedSkin PackSkin(const SSkinWeights &skin)
{
	SPackedSkin packed;
	for (int i = 0; i < 4; ++i)
	{
		packed.weights[i] = skin.weights[i];
		packed.byteWeights[i] = PackWeightByte(skin.weights[i]);
		packed.bones[i] = skin.bones[i];
	}
	// Insertion sort: an entry moves left only past strictly lighter ones.
	for (int i = 1; i < 4; ++i)
	{
		const float weight = packed.weights[i];
		const uint8_t byteWeight = packed.byteWeights[i];
		const uint8_t bone = packed.bones[i];
		int j = i;
		// With weights 0.2, 0.5, 0.2, 0.1 the bones end in the order 1, 0, 2, 3 of their old
		// slots.
		for (; j > 0 && packed.weights[j - 1] < weight; --j)
		{
			packed.weights[j] = packed.weights[j - 1];
			packed.byteWeights[j] = packed.byteWeights[j - 1];
			packed.bones[j] = packed.bones[j - 1];
		}
		packed.weights[j] = weight;
		packed.byteWeights[j] = byteWeight;
		packed.bones[j] = bone;
	}
	return packed;
}
} // namespace NMeshPacking
