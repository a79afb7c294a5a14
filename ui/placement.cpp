/*
 * Works out where a rectangle lands in its parent, one axis at a time, and which part of a texture
 * fills an extent. The rectangle function truncates parent and placement values to integers and
 * passes each axis to the single-axis rule, which writes the start and, when stretching, the size.
 * The far edges are then rebuilt from both.
 */
#include "ui/placement.h"

namespace NUI
{
int32_t TruncateToInt(float value)
{
	// The negated range test also catches NaN, whose cast would be undefined.
	if (!(value > -2147483648.0f && value < 2147483648.0f))
		return 0;
	return static_cast<int32_t>(value);
}

void PlaceByAlignment(int32_t alignment, int32_t start, int32_t extent, int32_t offset, int32_t nearMargin,
	int32_t farMargin, float *ownSize, float *result)
{
	switch (alignment)
	{
	// Integer halving drops the fraction: extent 101 and size 50 give 51 / 2 = 25.
	case 1:
		*result = static_cast<float>(start + (extent - TruncateToInt(*ownSize)) / 2 + offset);
		break;
	case 2:
		*result = static_cast<float>(start + extent) - *ownSize + static_cast<float>(offset);
		break;
	case 3:
		*result = static_cast<float>(start + nearMargin);
		*ownSize = static_cast<float>(extent - nearMargin - farMargin);
		break;
	default:
		*result = static_cast<float>(start + offset);
		break;
	}
}

void PlaceRectByAlignment(const NDb::SUIPlacement &placement, const CTRect<float> &parent, CTRect<float> *rect)
{
	float w = rect->right - rect->left;
	float h = rect->bottom - rect->top;
	if (placement.horizontal.IsSet())
		PlaceByAlignment(placement.horizontal.value, TruncateToInt(parent.left), TruncateToInt(parent.right - parent.left),
			TruncateToInt(placement.position.value.x), TruncateToInt(placement.nearMargins.value.x),
			TruncateToInt(placement.farMargins.value.x), &w, &rect->left);
	if (placement.vertical.IsSet())
		PlaceByAlignment(placement.vertical.value, TruncateToInt(parent.top), TruncateToInt(parent.bottom - parent.top),
			TruncateToInt(placement.position.value.y), TruncateToInt(placement.nearMargins.value.y),
			TruncateToInt(placement.farMargins.value.y), &h, &rect->top);
	// An axis without an alignment still has its old start and size here, so it comes out
	// unchanged.
	rect->right = rect->left + w;
	rect->bottom = rect->top + h;
}

void AlignTextureSpan(
	int32_t alignment, float *spanStart, float extent, float textureSize, float *spanEnd, float *destinationStart)
{
	// Centre and stretch leave all three outputs as the caller set them.
	if (alignment == 1 || alignment == 3)
		return;
	if (alignment == 2)
	{
		// The texture's end is kept: extent 50 of a 64 texture shows 14 to 64, while extent 80
		// moves the destination on by 16.
		if (extent < textureSize)
		{
			*spanStart = textureSize - extent;
			*spanEnd = textureSize;
		}
		else
		{
			*destinationStart += extent - textureSize;
			*spanStart = 0;
			*spanEnd = textureSize;
		}
		return;
	}
	*spanStart = 0;
	*spanEnd = extent < textureSize ? extent : textureSize;
}
} // namespace NUI
