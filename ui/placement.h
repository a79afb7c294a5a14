#pragma once
// The one rule, per axis, by which windows and texts are placed inside their
// parent rectangle, and the span rule of texture backgrounds. Alignments:
// 0 left/top, 1 centre, 2 right/bottom, 3 stretch between the margins; any
// other value places like 0.
#include <cstdint>

#include "misc/vectors.h"
#include "ui/ui_records.h"

namespace NUI
{
// Integer inputs except the own size (float, in and out) and the result.
void PlaceByAlignment(int32_t alignment, int32_t start, int32_t extent, int32_t offset, int32_t nearMargin,
	int32_t farMargin, float *ownSize, float *result);
// Places rect inside parent by the placement's set alignments; an axis whose
// alignment is not set keeps its start. The size member is not read.
void PlaceRectByAlignment(const NDb::SUIPlacement &placement, const CTRect<float> &parent, CTRect<float> *rect);
void AlignTextureSpan(
	int32_t alignment, float *spanStart, float extent, float textureSize, float *spanEnd, float *destinationStart);
// A float to an integer toward zero (0 for values no integer holds).
int32_t TruncateToInt(float value);
} // namespace NUI
