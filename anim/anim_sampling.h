#pragma once
// Evaluation of key-frame curves and of a bone's transform track.
#include <cstdint>

#include "anim/anim_file.h"

namespace NAnimation
{
// Writes the curve's value at time t (seconds) into out[0..dimension-1] and
// answers true. Before the first key the first key holds, after the last the
// last. Two keys at the same time give the lower (earlier) key, so a jump
// never divides by zero. A curve without keys, or of another dimension,
// leaves out as it is (the caller's default) and answers false. normalize
// makes the result unit length (orientations).
bool EvaluateCurveAtT(int32_t dimension, bool normalize, const SCurve &curve, float t, float *out);

// The bone's transform at time t: every curve without keys keeps the rest value.
void SampleTransformTrack(const STransformTrack &track, float t, const STransform &rest, STransform *out);
} // namespace NAnimation
