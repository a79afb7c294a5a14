#pragma once
// Model instances and the animations controlled on them. A control plays one
// animation's track group on one model instance against the instance's clock
// (seconds): it has a start, a speed, a loop count (0 endless), an optional
// completion time, and ease-in and ease-out curves whose value is its
// effective weight. Sampling a model blends every running control's bones by
// effective weight times the control's track mask.
#include <cstdint>
#include <memory>

#include "anim/anim_pose.h"

namespace NAnimation
{
// Per-bone weights of one control.
struct STrackMask
{
	nstl::vector<float> weights;
};
STrackMask *NewTrackMask(float defaultWeight, int32_t boneCount);
void FreeTrackMask(STrackMask *mask);
// Bones with a track of changing values take animatedWeight, with a track of
// at most one key per curve constantWeight, without a track identityWeight.
void SetSkeletonTrackMaskFromTrackGroup(STrackMask *mask, const SSkeleton &skeleton, const STrackGroup &group,
	float identityWeight, float constantWeight, float animatedWeight);
// Masks alive now (made and not yet freed with their control or on their own).
int32_t GetLiveTrackMaskCount();

struct SControl;

struct SModelInstance
{
	const SSkeleton *skeleton = nullptr;
	float clock = 0;
	nstl::vector<SControl *> controls; // in the order they were made
};
// An instance of a model over its skeleton (which must outlive it).
SModelInstance *InstantiateModel(const SModel &model, const SSkeleton *skeleton);
// Frees the instance and the controls still on it.
void FreeModelInstance(SModelInstance *instance);
void SetModelClock(SModelInstance *instance, float seconds);
// Blends the running controls into bones first to first + count - 1; bones
// that no control moves fully are filled up with their rest transform.
void SampleModelAnimations(SModelInstance *instance, int32_t firstBone, int32_t boneCount, SLocalPose *pose);

struct SControlBuilder;
// start: the instance clock at which the animation's local clock is 0.
SControlBuilder *BeginControlledAnimation(float startSeconds, const SFileAnimation *animation);
void SetTrackGroupTarget(SControlBuilder *builder, int32_t trackGroup, SModelInstance *instance);
// Only "no accumulation" (0) exists: the root moves with its track.
void SetTrackGroupAccumulation(SControlBuilder *builder, int32_t trackGroup, int32_t mode);
// The control takes ownership of the mask: it is freed with the control, or
// with the builder when no control is made.
void SetTrackGroupModelMask(SControlBuilder *builder, int32_t trackGroup, STrackMask *mask);
// The control, or null without a target or with a track group the
// animation does not have. Frees the builder.
SControl *EndControlledAnimation(SControlBuilder *builder);

// Ease curves: a cubic Bezier of four values over [start, end] of the
// instance clock, holding its end values outside.
void SetControlEaseIn(SControl *control, bool enabled);
void SetControlEaseInCurve(SControl *control, float startSeconds, float endSeconds, float startValue, float startTangent,
	float endTangent, float endValue);
void SetControlEaseOut(SControl *control, bool enabled);
void SetControlEaseOutCurve(SControl *control, float startSeconds, float endSeconds, float startValue, float startTangent,
	float endTangent, float endValue);
// From now over duration: from 0 (or the current weight) up to 1.
void EaseControlIn(SControl *control, float durationSeconds, bool fromCurrent);
// From the current weight down to 0 over duration; completes the control then.
void EaseControlOut(SControl *control, float durationSeconds);

void SetControlSpeed(SControl *control, float speed);
float GetControlSpeed(const SControl *control);
void SetControlLoopCount(SControl *control, int32_t loopCount);
// Our curves never interpolate from the last key back to the first, so
// looping is always clamped; the flag is kept for what asks.
void SetControlForceClampedLooping(SControl *control, bool clamped);
void CompleteControlAt(SControl *control, float seconds);
// Marks the control as its owner's to free; it stays valid until freed.
void FreeControlOnceUnused(SControl *control);
void FreeControl(SControl *control);
// Sets the local clock (seconds into the animation) at the current instance clock.
void SetControlRawLocalClock(SControl *control, float localSeconds);
// Sets the local clock the control has at the given instance clock (a
// moment that may lie ahead, such as the animation's start).
void SetControlLocalClockAt(SControl *control, float instanceSeconds, float localSeconds);
void SetControlActive(SControl *control, bool active);
// Past the completion time. A control whose loops have all run holds its
// last pose (its duration left is 0) until it is completed or freed.
bool ControlIsComplete(const SControl *control);
// All loops at the current speed (one loop when endless), in instance seconds.
float GetControlDuration(const SControl *control);
// Instance seconds until the last loop ends or the completion time comes;
// for an endless control without completion, the rest of the current loop.
float GetControlDurationLeft(const SControl *control);
// The local clock folded into the current loop: 0 to the animation's duration.
float GetControlClampedLocalClock(const SControl *control);
// 0 when inactive or complete, else the ease curves' value now.
float GetControlEffectiveWeight(const SControl *control);

const SFileAnimation *GetControlAnimation(const SControl *control);
const STrackGroup *GetControlTrackGroup(const SControl *control);
} // namespace NAnimation
