/*
 * Evaluates key-frame curves and assembles a bone's transform from three of them. EvaluateCurveAtT
 * finds the keys around the time by binary search, holds or blends them and can normalize the
 * result. SampleTransformTrack starts from the rest transform and overwrites just the parts whose
 * curve evaluates successfully.
 */
#include "anim/anim_sampling.h"

#include <cmath>

namespace NAnimation
{
bool EvaluateCurveAtT(int32_t dimension, bool normalize, const SCurve &curve, float t, float *out)
{
	const int32_t count = curve.GetKeyCount();
	if (count == 0 || dimension <= 0 || curve.dimension != dimension ||
		curve.values.size() != static_cast<size_t>(count) * static_cast<size_t>(dimension))
		return false;
	int32_t lo = 0, hi = count - 1;
	// The negated comparison also sends a NaN time to the first key.
	if (count == 1 || !(t > curve.times[0]))
		hi = 0;
	else if (t >= curve.times[count - 1])
		lo = hi = count - 1;
	else
	{
		// Last key not after t and the key after it.
		while (hi - lo > 1)
		{
			const int32_t mid = (lo + hi) / 2;
			// Keys at 0, 1, 1, 2 and t = 1: lo moves to 1 and then to 2, so the later key of an
			// equal pair is taken.
			if (t >= curve.times[mid])
				lo = mid;
			else
				hi = mid;
		}
	}
	const float *a = curve.GetKey(lo);
	const float *b = curve.GetKey(hi);
	const float span = curve.times[hi] - curve.times[lo];
	if (lo == hi || !(span > 0) || curve.interpolation == CI_STEP)
	{
		const float *key = (curve.interpolation == CI_STEP && lo != hi && t >= curve.times[hi] && span > 0) ? b : a;
		for (int32_t k = 0; k < dimension; ++k)
			out[k] = key[k];
	}
	else
	{
		// Keys at 2 and 4 with t = 2.5 give f = 0.25: three quarters of a and one quarter of b.
		const float f = (t - curve.times[lo]) / span;
		// Quaternions take the shorter arc.
		float sign = 1;
		if (normalize && dimension == 4)
		{
			float dot = 0;
			for (int32_t k = 0; k < 4; ++k)
				dot += a[k] * b[k];
			// q and -q are the same rotation, so when the dot product is negative b is blended
			// negated.
			if (dot < 0)
				sign = -1;
		}
		for (int32_t k = 0; k < dimension; ++k)
			out[k] = a[k] * (1 - f) + sign * b[k] * f;
	}
	if (normalize)
	{
		float length2 = 0;
		for (int32_t k = 0; k < dimension; ++k)
			length2 += out[k] * out[k];
		if (length2 > 0)
		{
			const float inv = 1.0f / std::sqrt(length2);
			for (int32_t k = 0; k < dimension; ++k)
				out[k] *= inv;
		}
	}
	return true;
}

void SampleTransformTrack(const STransformTrack &track, float t, const STransform &rest, STransform *out)
{
	*out = rest;
	float v[4];
	if (EvaluateCurveAtT(3, false, track.position, t, v))
	{
		out->position = CVec3(v[0], v[1], v[2]);
		out->flags |= TF_HAS_POSITION;
	}
	if (EvaluateCurveAtT(4, true, track.orientation, t, v))
	{
		out->orientation = CQuat(v[0], v[1], v[2], v[3]);
		out->flags |= TF_HAS_ORIENTATION;
	}
	if (EvaluateCurveAtT(3, false, track.scale, t, v))
	{
		// Replaces the diagonal alone; off-diagonal shear stays at its rest value.
		for (int k = 0; k < 3; ++k)
			out->scaleShear[k][k] = v[k];
		out->flags |= TF_HAS_SCALE_SHEAR;
	}
}
} // namespace NAnimation
