/*
 * Plays animations on model instances and blends them into a local pose. A control is assembled
 * through a builder (begin, set target and mask, end), then joins its instance's list, which
 * sampling walks for each bone. Timing hangs on the instance clock: each control maps it linearly
 * to its own local clock, while eases and completion times are compared with the instance clock
 * directly. Controls keep plain pointers to their animation and instance, so the animation must
 * outlive them, and freeing an instance frees the controls still in its list.
 */
#include "anim/anim_control.h"

#include <algorithm>
#include <cmath>

#include "anim/anim_sampling.h"

namespace NAnimation
{
namespace
{
// Raised by NewTrackMask and lowered by FreeTrackMask; a mask deleted in another way would leave
// the count too high.
int32_t liveMasks = 0;

// Sends owned masks through FreeTrackMask instead of a plain delete, which keeps liveMasks right.
struct SMaskDeleter
{
	void operator()(STrackMask *mask) const { FreeTrackMask(mask); }
};
using TMaskPtr = std::unique_ptr<STrackMask, SMaskDeleter>;

// A weight over a span of the instance clock, shaped as a cubic Bezier of four control values. The
// two inner values are weights, not slopes.
struct SEaseCurve
{
	bool enabled = false;
	float start = 0;
	float end = 0;
	float values[4] = {0, 0, 1, 1};

	float Evaluate(float clock) const
	{
		if (!(clock > start) || !(end > start))
			return clock >= end && end > start ? values[3] : values[0];
		if (clock >= end)
			return values[3];
		// With the default values 0, 0, 1, 1, a quarter of the way through gives 3 * 0.75 * 0.0625
		// + 0.015625 = 0.15625, a slow start and a slow finish.
		const float u = (clock - start) / (end - start), v = 1 - u;
		return v * v * v * values[0] + 3 * v * v * u * values[1] + 3 * v * u * u * values[2] + u * u * u * values[3];
	}
};

// A curve with one key or none holds a single value, so it counts as constant.
bool HasChangingKeys(const SCurve &curve) { return curve.GetKeyCount() > 1; }
} // namespace

struct SControl
{
	SModelInstance *instance = nullptr;
	const SFileAnimation *animation = nullptr;
	// Points into the animation's trackGroups, so that vector must not reallocate while the
	// control lives.
	const STrackGroup *group = nullptr;
	nstl::vector<int32_t> trackOfBone; // per skeleton bone: index of its transform track, -1 none
	TMaskPtr mask;
	float clockBase = 0; // instance clock at which the local clock was localBase
	float localBase = 0;
	float speed = 1;
	int32_t loopCount = 1;
	bool clampedLooping = false;
	bool active = true;
	bool freeOnceUnused = false;
	bool hasCompletion = false;
	float completion = 0;
	SEaseCurve easeIn, easeOut;

	float Now() const { return instance ? instance->clock : 0; }
	// With localBase 2, clockBase 10 and speed 0.5, an instance clock of 14 gives 2 + 4 * 0.5 = 4.
	// The result is unbounded: it is negative before the start and runs on past the end, so
	// readers clamp it.
	float LocalClock() const { return localBase + (Now() - clockBase) * speed; }
	float Duration() const { return animation ? animation->duration : 0; }
	// An ease-out set for later leaves a running ease-in in charge until its start is reached.
	// With neither enabled the weight is full.
	float EaseValue() const
	{
		const float now = Now();
		if (easeOut.enabled && (now >= easeOut.start || !easeIn.enabled))
			return easeOut.Evaluate(now);
		if (easeIn.enabled)
			return easeIn.Evaluate(now);
		return 1;
	}
};

struct SControlBuilder
{
	float start = 0;
	const SFileAnimation *animation = nullptr;
	SModelInstance *instance = nullptr;
	int32_t trackGroup = 0;
	TMaskPtr mask;
};

STrackMask *NewTrackMask(float defaultWeight, int32_t boneCount)
{
	STrackMask *mask = new STrackMask;
	mask->weights.resize(boneCount > 0 ? static_cast<size_t>(boneCount) : 0, defaultWeight);
	++liveMasks;
	return mask;
}

void FreeTrackMask(STrackMask *mask)
{
	if (!mask)
		return;
	--liveMasks;
	delete mask;
}

int32_t GetLiveTrackMaskCount() { return liveMasks; }

// Bones are matched to tracks by name and the first matching track decides. A bone without a track
// gets identityWeight; one changing curve among position, orientation and scale is enough for
// animatedWeight. Mask entries beyond the skeleton keep their weights.
void SetSkeletonTrackMaskFromTrackGroup(STrackMask *mask, const SSkeleton &skeleton, const STrackGroup &group,
	float identityWeight, float constantWeight, float animatedWeight)
{
	for (size_t b = 0; b < skeleton.bones.size() && b < mask->weights.size(); ++b)
	{
		float weight = identityWeight;
		for (const STransformTrack &track : group.transformTracks)
			if (track.boneName == skeleton.bones[b].name)
			{
				const bool changing = HasChangingKeys(track.position) || HasChangingKeys(track.orientation) || HasChangingKeys(track.scale);
				weight = changing ? animatedWeight : constantWeight;
				break;
			}
		mask->weights[b] = weight;
	}
}

SModelInstance *InstantiateModel(const SModel &, const SSkeleton *skeleton)
{
	SModelInstance *instance = new SModelInstance;
	instance->skeleton = skeleton;
	return instance;
}

void FreeModelInstance(SModelInstance *instance)
{
	if (!instance)
		return;
	// FreeControl takes the control out of this list, which is what ends the loop.
	while (!instance->controls.empty())
		FreeControl(instance->controls.back());
	delete instance;
}

void SetModelClock(SModelInstance *instance, float seconds)
{
	if (instance)
		instance->clock = seconds;
}

// Each bone gets the weighted mean of its controls, topped up with the rest transform when the
// weights sum to less than 1. Weights 0.5 and 0.25 leave 0.25 for rest; weights 1 and 1 are
// divided by 2. Bones outside the requested range, the skeleton or the pose are left alone.
void SampleModelAnimations(SModelInstance *instance, int32_t firstBone, int32_t boneCount, SLocalPose *pose)
{
	if (!instance || !instance->skeleton || !pose)
		return;
	const SSkeleton &skeleton = *instance->skeleton;
	const int32_t last = std::min<int32_t>({firstBone + boneCount, static_cast<int32_t>(skeleton.bones.size()), GetLocalPoseBoneCount(pose)});
	for (int32_t b = std::max(firstBone, 0); b < last; ++b)
	{
		const STransform &rest = skeleton.bones[b].local;
		float total = 0;
		CVec3 position;
		float orientation[4] = {0, 0, 0, 0};
		float scale[3] = {0, 0, 0};
		uint32_t flags = 0;
		auto add = [&](const STransform &t, float w) {
			position += t.position * w;
			const float q[4] = {t.orientation.x, t.orientation.y, t.orientation.z, t.orientation.w};
			const float dot = q[0] * orientation[0] + q[1] * orientation[1] + q[2] * orientation[2] + q[3] * orientation[3];
			// A quaternion and its negation are the same rotation, but summing them with opposite
			// signs would cancel out.
			const float sign = dot < 0 ? -1.0f : 1.0f; // keep to one hemisphere
			for (int k = 0; k < 4; ++k)
				orientation[k] += sign * w * q[k];
			for (int k = 0; k < 3; ++k)
				scale[k] += w * t.scaleShear[k][k];
			flags |= t.flags;
			total += w;
		};
		for (const SControl *control : instance->controls)
		{
			if (!control->active || !control->group || b >= static_cast<int32_t>(control->trackOfBone.size()))
				continue;
			float w = GetControlEffectiveWeight(control);
			if (control->mask && b < static_cast<int32_t>(control->mask->weights.size()))
				w *= control->mask->weights[b];
			// Written so that a NaN weight is skipped as well.
			if (!(w > 0))
				continue;
			const int32_t track = control->trackOfBone[b];
			// A control without a track for this bone still carries its weight, pulling the bone
			// toward rest.
			if (track < 0)
				add(rest, w);
			else
			{
				STransform sampled;
				SampleTransformTrack(control->group->transformTracks[track], GetControlClampedLocalClock(control), rest, &sampled);
				add(sampled, w);
			}
		}
		// Also covers a bone no control touched, and keeps total from being zero in the divisions
		// below.
		if (total < 1)
			add(rest, 1 - total);
		STransform &out = pose->transforms[b];
		// Starting from rest supplies what is not blended: the off-diagonal scaleShear terms, and
		// the orientation if the summed quaternion has zero length.
		out = rest;
		out.position = position * (1.0f / total);
		const float length = std::sqrt(orientation[0] * orientation[0] + orientation[1] * orientation[1] +
			orientation[2] * orientation[2] + orientation[3] * orientation[3]);
		if (length > 0)
			out.orientation = CQuat(orientation[0] / length, orientation[1] / length, orientation[2] / length, orientation[3] / length);
		for (int k = 0; k < 3; ++k)
			out.scaleShear[k][k] = scale[k] / total;
		out.flags = flags | TF_HAS_POSITION | TF_HAS_ORIENTATION;
	}
}

// The caller holds the builder until EndControlledAnimation, which frees it.
SControlBuilder *BeginControlledAnimation(float startSeconds, const SFileAnimation *animation)
{
	SControlBuilder *builder = new SControlBuilder;
	builder->start = startSeconds;
	builder->animation = animation;
	return builder;
}

void SetTrackGroupTarget(SControlBuilder *builder, int32_t trackGroup, SModelInstance *instance)
{
	builder->trackGroup = trackGroup;
	builder->instance = instance;
}

void SetTrackGroupAccumulation(SControlBuilder *, int32_t, int32_t) {}

// The builder takes ownership of the mask, frees one set earlier, and hands it on to the control.
void SetTrackGroupModelMask(SControlBuilder *builder, int32_t, STrackMask *mask) { builder->mask.reset(mask); }

SControl *EndControlledAnimation(SControlBuilder *builder)
{
	// Frees the builder on every return, and on failure the mask it still owns.
	std::unique_ptr<SControlBuilder> owned(builder);
	if (!builder || !builder->instance || !builder->animation || builder->trackGroup < 0 ||
		builder->trackGroup >= static_cast<int32_t>(builder->animation->trackGroups.size()))
		return nullptr;
	SControl *control = new SControl;
	control->instance = builder->instance;
	control->animation = builder->animation;
	control->group = &builder->animation->trackGroups[builder->trackGroup];
	// The local clock is 0 when the instance clock reaches the start time.
	control->clockBase = builder->start;
	control->mask = std::move(builder->mask);
	if (const SSkeleton *skeleton = builder->instance->skeleton)
	{
		control->trackOfBone.resize(skeleton->bones.size(), -1);
		for (size_t t = 0; t < control->group->transformTracks.size(); ++t)
		{
			int32_t bone = -1;
			// The first track naming a bone wins, as in SetSkeletonTrackMaskFromTrackGroup; tracks
			// naming no bone of the skeleton are ignored.
			if (FindBoneByName(skeleton, control->group->transformTracks[t].boneName.c_str(), &bone) && control->trackOfBone[bone] < 0)
				control->trackOfBone[bone] = static_cast<int32_t>(t);
		}
	}
	builder->instance->controls.push_back(control);
	return control;
}

void SetControlEaseIn(SControl *control, bool enabled) { control->easeIn.enabled = enabled; }
void SetControlEaseOut(SControl *control, bool enabled) { control->easeOut.enabled = enabled; }

// Sets the shape and span only; the ease has no effect until it is enabled.
void SetControlEaseInCurve(SControl *control, float startSeconds, float endSeconds, float startValue, float startTangent,
	float endTangent, float endValue)
{
	control->easeIn.start = startSeconds;
	control->easeIn.end = endSeconds;
	const float values[4] = {startValue, startTangent, endTangent, endValue};
	std::copy(values, values + 4, control->easeIn.values);
}

void SetControlEaseOutCurve(SControl *control, float startSeconds, float endSeconds, float startValue, float startTangent,
	float endTangent, float endValue)
{
	control->easeOut.start = startSeconds;
	control->easeOut.end = endSeconds;
	const float values[4] = {startValue, startTangent, endTangent, endValue};
	std::copy(values, values + 4, control->easeOut.values);
}

void EaseControlIn(SControl *control, float durationSeconds, bool fromCurrent)
{
	// Must be read before the curve is overwritten. Starting at the current weight avoids a jump
	// when a fade is interrupted.
	const float from = fromCurrent ? control->EaseValue() : 0;
	const float now = control->Now();
	SetControlEaseInCurve(control, now, now + durationSeconds, from, from, 1, 1);
	control->easeIn.enabled = true;
	control->easeOut.enabled = false;
}

// Fades from the current weight to 0 and completes the control at the same moment: weight 0.6 at
// clock 10 over 2 seconds reaches 0 at 12. A zero duration is complete at once, so the effective
// weight drops to 0 immediately.
void EaseControlOut(SControl *control, float durationSeconds)
{
	const float from = control->EaseValue();
	const float now = control->Now();
	SetControlEaseOutCurve(control, now, now + durationSeconds, from, from, 0, 0);
	control->easeOut.enabled = true;
	CompleteControlAt(control, now + durationSeconds);
}

void SetControlSpeed(SControl *control, float speed)
{
	// Rebased under the old speed first, so the local clock does not jump. At local 4 and instance
	// clock 14, switching to speed 2 gives 6 at clock 15; setting the speed first would rescale
	// the time already played.
	control->localBase = control->LocalClock();
	control->clockBase = control->Now();
	control->speed = speed;
}

float GetControlSpeed(const SControl *control) { return control->speed; }
// Zero means looping without end, and negative counts are stored as zero.
void SetControlLoopCount(SControl *control, int32_t loopCount) { control->loopCount = loopCount < 0 ? 0 : loopCount; }
void SetControlForceClampedLooping(SControl *control, bool clamped) { control->clampedLooping = clamped; }

// The time is on the instance clock, and a later call replaces it. Completion silences the control
// but does not free it.
void CompleteControlAt(SControl *control, float seconds)
{
	control->hasCompletion = true;
	control->completion = seconds;
}

void FreeControlOnceUnused(SControl *control) { control->freeOnceUnused = true; }

void FreeControl(SControl *control)
{
	if (!control)
		return;
	// The instance must forget the control before it is deleted, or sampling would follow a
	// dangling pointer.
	if (SModelInstance *instance = control->instance)
	{
		auto &list = instance->controls;
		for (size_t i = 0; i < list.size(); ++i)
			if (list[i] == control)
			{
				list.erase(list.begin() + i);
				break;
			}
	}
	delete control; // and its track mask with it
}

void SetControlRawLocalClock(SControl *control, float localSeconds)
{
	control->localBase = localSeconds;
	control->clockBase = control->Now();
}

// Pins a local time to any instance time, where SetControlRawLocalClock pins it to the present
// one.
void SetControlLocalClockAt(SControl *control, float instanceSeconds, float localSeconds)
{
	control->localBase = localSeconds;
	control->clockBase = instanceSeconds;
}

void SetControlActive(SControl *control, bool active) { control->active = active; }

bool ControlIsComplete(const SControl *control) { return control->hasCompletion && control->Now() >= control->completion; }

// Playing time on the instance clock: 2 loops of 3 seconds at speed 0.5 last 12. Endless looping
// counts as one loop, and at speed zero the length is left unscaled.
float GetControlDuration(const SControl *control)
{
	const float loops = control->loopCount > 0 ? float(control->loopCount) : 1.0f;
	const float speed = std::fabs(control->speed);
	return speed > 0 ? loops * control->Duration() / speed : loops * control->Duration();
}

// For endless looping this is the rest of the current loop: duration 3 at local 7 leaves 2, or 1
// at speed 2. A completion time can only shorten the result.
float GetControlDurationLeft(const SControl *control)
{
	const float speed = std::fabs(control->speed);
	const float local = std::max(control->LocalClock(), 0.0f);
	const float duration = control->Duration();
	float left;
	if (control->loopCount > 0)
		left = control->loopCount * duration - local;
	else
		left = duration > 0 ? duration - std::fmod(local, duration) : 0;
	left = speed > 0 ? left / speed : left;
	if (control->hasCompletion)
		left = std::min(left, control->completion - control->Now());
	return std::max(left, 0.0f);
}

float GetControlClampedLocalClock(const SControl *control)
{
	const float duration = control->Duration();
	const float local = control->LocalClock();
	if (!(local > 0) || !(duration > 0))
		return 0;
	// Past the last loop the clock holds at the end; fmod would wrap it to the first frame. With
	// duration 3 and 2 loops, local 4 gives 1 but local 6 gives 3.
	if (control->loopCount > 0 && local >= control->loopCount * duration)
		return duration;
	return std::fmod(local, duration);
}

// The weight before the track mask, which SampleModelAnimations applies per bone.
float GetControlEffectiveWeight(const SControl *control)
{
	if (!control->active || ControlIsComplete(control))
		return 0;
	return control->EaseValue();
}

const SFileAnimation *GetControlAnimation(const SControl *control) { return control->animation; }
const STrackGroup *GetControlTrackGroup(const SControl *control) { return control->group; }
} // namespace NAnimation
