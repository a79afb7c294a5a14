/*
 * Plays and blends skeletal animations on one model and produces its local pose, world offset,
 * bone matrices and named float channels. Playing an animation creates a control on the model
 * instance; Recalc moves the model clock, samples the controls, then applies the move, the
 * channels, the bone tracks and the modifier, in that order. World matrices are built on demand
 * from that result. The animating flag lets NeedUpdate skip clock ticks while nothing moves. After
 * loading, the runtime objects are missing until RebindIfPending recreates them, which is why so
 * many methods call it first.
 */
#include "scene/animation/skeleton_animator.h"

#include <cmath>
#include <cstring>

#include "anim/anim_sampling.h"
#include "fileio/bin_saver.h"
#include "misc/class_registry.h"
#include "scene/animation/bone_filter.h"

namespace NAnimation
{
namespace
{
constexpr float MS = 0.001f;

// Shorter arc; linear weights when the two are nearly equal; not renormalised.
CQuat Slerp(const CQuat &a, CQuat b, float f)
{
	float dot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
	if (dot < 0)
	{
		b = CQuat(-b.x, -b.y, -b.z, -b.w);
		dot = -dot;
	}
	float wa = 1 - f, wb = f;
	// Near-equal rotations have an angle close to zero, and dividing by its sine would be
	// unstable.
	if (1 - dot > 0.0001f)
	{
		const float angle = std::acos(std::min(dot, 1.0f));
		const float s = std::sin(angle);
		wa = std::sin((1 - f) * angle) / s;
		wb = std::sin(f * angle) / s;
	}
	return CQuat(wa * a.x + wb * b.x, wa * a.y + wb * b.y, wa * a.z + wb * b.z, wa * a.w + wb * b.w);
}
} // namespace

void SBoneTrack::Sample(uint32_t time, CQuat *rotation, CVec3 *translation) const
{
	if (keys.empty())
	{
		*rotation = CQuat();
		*translation = CVec3();
		return;
	}
	if (time <= keys[0].time)
	{
		*rotation = keys[0].rotation;
		*translation = keys[0].translation;
		return;
	}
	// Finds the first key at or after the time and blends from the one before it. With keys at 100
	// and 300, time 150 gives f = 50 / 200 = 0.25. Past the last key the loop runs out and the
	// last key holds. The keys must be in increasing time order.
	for (size_t i = 1; i < keys.size(); ++i)
	{
		const SBoneTrackKey &a = keys[i - 1], &b = keys[i];
		if (b.time < time)
			continue;
		const uint32_t span = b.time - a.time;
		// Two keys at the same time: the lower key.
		const float f = span == 0 ? 0.0f : float(time - a.time) / float(span);
		*rotation = Slerp(a.rotation, b.rotation, f);
		*translation = a.translation * (1 - f) + b.translation * f;
		return;
	}
	*rotation = keys.back().rotation;
	*translation = keys.back().translation;
}

void SBoneTrack::AddKey(uint32_t time, const CQuat &rotation, const CVec3 &translation)
{
	SBoneTrackKey k;
	k.time = time;
	k.rotation = rotation;
	k.translation = translation;
	keys.push_back(k);
	active = true;
}

int SBoneTrack::Serialize(IBinSaver &saver)
{
	saver.Add(2, &keys);
	uint8_t isActive = active ? 1 : 0;
	saver.Add(3, &isActive);
	active = isActive != 0;
	return 0;
}

// The control, file, curve bindings and text track are not stored; ReinitAfterLoad makes them
// again from the key and the settings saved here.
int SPlayingAnimation::Serialize(IBinSaver &saver)
{
	uint8_t in = easedIn ? 1 : 0, out = easedOut ? 1 : 0;
	saver.Add(2, &start);
	saver.Add(5, &speed);
	saver.Add(6, &weight);
	saver.Add(7, &in);
	saver.Add(8, &out);
	saver.Add(9, &easeDuration);
	saver.Add(10, &key);
	saver.Add(13, &end);
	saver.Add(14, &loopCount);
	easedIn = in != 0;
	easedOut = out != 0;
	return 0;
}

CSkeletonAnimator::~CSkeletonAnimator()
{
	RebindIfPending();
	FreePoseObjects();
}

// Drops all that is bound to the current model instance. The pointers are cleared because the
// animator goes on living after Init calls this: a null localPose makes NeedUpdate report a change
// and Recalc allocate a pose of the new size.
void CSkeletonAnimator::FreePoseObjects()
{
	for (SPlayingAnimation &animation : animations)
	{
		FreeControl(animation.control);
		animation.control = nullptr;
	}
	FreeModelInstance(instance);
	instance = nullptr;
	FreeLocalPose(value.localPose);
	value.localPose = nullptr;
	FreeWorldPose(worldPose);
	worldPose = nullptr;
}

void CSkeletonAnimator::Init(const SSkeletonKey &newKey, CFuncBase<uint32_t> *clockNode)
{
	clock.SetNode(clockNode);
	rebindPending = false;
	key = newKey;
	// A new binding starts from nothing: controls of an old one go with it.
	for (SPlayingAnimation &animation : animations)
		animation.control = nullptr;
	FreePoseObjects();
	skeletonFile = GetSkeletonFileInfo(key.record);
	skeleton = FindModelSkeleton(skeletonFile.info, key.model);
	modelDescription = SModel();
	if (const char *name = FindModelName(skeletonFile.info, key.model))
		modelDescription.name = name;
	// Without a skeleton the count stays 0, so bone indices are rejected and Recalc stops before
	// sampling. Channels are left alone here, so indices handed out by FindChannel still fit after
	// a new Init.
	boneCount = 0;
	if (skeleton)
	{
		instance = InstantiateModel(modelDescription, skeleton);
		boneCount = static_cast<int32_t>(skeleton->bones.size());
	}
	boneTracks.clear();
	boneTracks.resize(boneCount);
	for (SBoneTrack &track : boneTracks)
		track.active = false;
	boneTracksPresent = false;
	worldPoseBuilt = false;
	animating = true;
}

void CSkeletonAnimator::RebindIfPending()
{
	if (rebindPending)
		ReinitAfterLoad();
}

void CSkeletonAnimator::ReinitAfterLoad()
{
	// Cleared before anything else, because FindChannel and EaseIn, reached from below, call
	// RebindIfPending themselves and would start this function again without end.
	rebindPending = false;
	// The animations are copied out and the list emptied so that Init starts clean; they are then
	// replayed one by one.
	nstl::vector<SPlayingAnimation> saved = animations;
	for (SPlayingAnimation &animation : saved)
		animation.control = nullptr;
	animations.clear();
	nstl::vector<SBoneTrack> savedTracks = boneTracks;
	Init(key, clock.GetNode());
	// Tracks keep their keys but come back inactive.
	for (size_t b = 0; b < savedTracks.size() && b < boneTracks.size(); ++b)
		boneTracks[b].keys = savedTracks[b].keys;
	for (size_t i = 0; i < saved.size(); ++i)
	{
		// The entry is added even if BeginAnimation fails, so indices held by callers and by
		// moveAnimation still name the same animation.
		animations.push_back(saved[i]);
		SPlayingAnimation &animation = animations.back();
		animation.file = SHeldFile();
		animation.curveBindings.clear();
		animation.textTrack = nullptr;
		BeginAnimation(&animation);
		const int index = static_cast<int>(i);
		const uint32_t duration = animation.easeDuration;
		if (animation.easedIn)
			EaseIn(duration, index);
		else if (animation.easedOut)
			EaseOut(duration, index);
	}
}

// Creates the control that plays one animation on the model instance. False means no control was
// made: the file, the animation index, the track group or the instance was missing. Times go in as
// milliseconds and are turned into seconds for the control.
bool CSkeletonAnimator::BeginAnimation(SPlayingAnimation *animation)
{
	// The held file must stay in the entry, since the curve bindings and the text track point into
	// its contents.
	animation->file = GetAnimationFileInfo(animation->key.fileRecord);
	const SFileInfo *file = animation->file.info;
	if (!file || animation->key.animation < 0 || animation->key.animation >= static_cast<int32_t>(file->animations.size()) || !instance)
		return false;
	const SFileAnimation &source = file->animations[animation->key.animation];
	if (source.trackGroups.empty())
		return false;
	SControlBuilder *builder = BeginControlledAnimation(animation->start * MS, &source);
	SetTrackGroupTarget(builder, 0, instance);
	SetTrackGroupAccumulation(builder, 0, 0);
	STrackMask *mask = NewTrackMask(1.0f, boneCount);
	SetSkeletonTrackMaskFromTrackGroup(mask, *skeleton, source.trackGroups[0], 1.0f, 1.0f, 1.0f);
	SetTrackGroupModelMask(builder, 0, mask); // the control owns and frees it
	SControl *control = EndControlledAnimation(builder);
	if (!control)
		return false;
	animation->control = control;
	const float s = animation->start * MS;
	const float e = static_cast<float>(animation->end) * MS;
	// The blend is centred on the start and end times. With a half time of 0.1 s and a start at
	// 1000 ms, the weight rises from 0 to the animation's weight between 0.9 s and 1.1 s.
	if (blendHalfTime > 0)
	{
		const float g = blendHalfTime;
		SetControlEaseIn(control, true);
		SetControlEaseInCurve(control, s - g, s + g, 0, 0, 1.0f, animation->weight);
		if (animation->end != -1)
		{
			SetControlEaseOut(control, true);
			SetControlEaseOutCurve(control, e - g, e + g, animation->weight, 1.0f, 0, 0);
		}
	}
	SetControlSpeed(control, animation->speed);
	// The clip starts at its own start whatever the clock reads now.
	SetControlLocalClockAt(control, s, 0);
	SetControlLoopCount(control, animation->loopCount);
	SetControlForceClampedLooping(control, true);
	// An end of -1 means no planned end; any other value is a clock time, so 2500 completes the
	// control at 2.5 s.
	if (animation->end == -1)
		FreeControlOnceUnused(control);
	else
		CompleteControlAt(control, e);
	BindVectorTracks(animation);
	const STrackGroup &group = source.trackGroups[0];
	animation->textTrack = group.textTracks.empty() ? nullptr : &group.textTracks[0];
	return true;
}

// Resolves curve names to channel indices once, so that EvaluateChannels needs no string lookups
// per update. FindChannel adds a channel for a name not seen before.
void CSkeletonAnimator::BindVectorTracks(SPlayingAnimation *animation)
{
	animation->curveBindings.clear();
	const STrackGroup *group = GetControlTrackGroup(animation->control);
	for (const SVectorTrack &track : group->vectorTracks)
		animation->curveBindings.push_back({&track, FindChannel(track.name)});
}

// Returns the index the other calls take, or -1 with nothing added when the animation cannot
// start. The index holds until StopAll empties the list.
int CSkeletonAnimator::PlayAnimation(uint32_t start, const SAnimationKey &animationKey, bool loop, float speed, float weight, int32_t end)
{
	RebindIfPending();
	animating = true;
	SPlayingAnimation animation;
	animation.start = start;
	animation.key = animationKey;
	// A loop count of 0 means endless looping, which IsAnimating relies on too.
	animation.loopCount = loop ? 0 : 1;
	animation.speed = speed;
	animation.weight = weight;
	animation.end = end;
	if (!BeginAnimation(&animation))
		return -1;
	animations.push_back(animation);
	return static_cast<int>(animations.size()) - 1;
}

void CSkeletonAnimator::StopAll()
{
	RebindIfPending();
	animating = true;
	for (SPlayingAnimation &animation : animations)
		FreeControl(animation.control);
	animations.clear();
	// Releases the move slot, as SetMoveAnimation accepts a new animation only while it is -1.
	moveAnimation = -1;
	moveSpeed = 0;
	// Active bone tracks are not removed but frozen: an empty key list leaves a single key with
	// the pose sampled now. A track halfway between two keys stays at the halfway pose.
	if (boneTracksPresent)
	{
		const uint32_t now = ClockValue();
		for (int b = 0; b < boneCount; ++b)
			if (boneTracks[b].active)
				SetBoneTransform(b, now, nstl::vector<SBoneKey>());
	}
}

void CSkeletonAnimator::EaseIn(const uint32_t &duration, int index)
{
	RebindIfPending();
	animating = true;
	if (!IsValidIndex(index))
		return;
	SPlayingAnimation &animation = animations[index];
	// The flag and duration are stored even without a control, because ReinitAfterLoad repeats the
	// ease from them.
	animation.easedIn = true;
	animation.easeDuration = duration;
	if (animation.control)
		EaseControlIn(animation.control, duration * MS, false);
}

void CSkeletonAnimator::EaseOut(const uint32_t &duration, int index)
{
	RebindIfPending();
	animating = true;
	if (!IsValidIndex(index))
		return;
	SPlayingAnimation &animation = animations[index];
	animation.easedOut = true;
	animation.easeDuration = duration;
	if (animation.control)
		EaseControlOut(animation.control, duration * MS);
}

void CSkeletonAnimator::EaseOutAll(const uint32_t &duration)
{
	RebindIfPending();
	animating = true;
	for (int i = 0; i < static_cast<int>(animations.size()); ++i)
		EaseOut(duration, i);
}

void CSkeletonAnimator::SetSpeedAll(int, float speed)
{
	RebindIfPending();
	animating = true;
	for (int i = 0; i < static_cast<int>(animations.size()); ++i)
		SetSpeed(i, speed);
}

float CSkeletonAnimator::GetDuration(int index)
{
	if (!IsValidIndex(index) || !animations[index].control)
		return 0;
	return GetControlDuration(animations[index].control);
}

int CSkeletonAnimator::GetEventTimes(nstl::vector<float> *times, int index, const nstl::string &name)
{
	times->clear();
	if (!IsValidIndex(index) || !animations[index].textTrack || !animations[index].control)
		return 0;
	// Key times are in the clip's local time, so dividing by the speed gives real seconds from the
	// start: an event at 3 s in a clip played at speed 1.5 comes after 2 s.
	const float speed = GetControlSpeed(animations[index].control);
	for (const STextKey &entry : animations[index].textTrack->keys)
		if (entry.text == name)
			times->push_back(entry.time / speed);
	return static_cast<int>(times->size());
}

int CSkeletonAnimator::GetEventNames(nstl::vector<nstl::string> *names, int index)
{
	names->clear();
	if (!IsValidIndex(index) || !animations[index].textTrack)
		return 0;
	for (const STextKey &entry : animations[index].textTrack->keys)
	{
		// A name that occurs several times is listed once, at the place of its first key.
		bool seen = false;
		for (const nstl::string &name : *names)
			seen = seen || name == entry.text;
		if (!seen)
			names->push_back(entry.text);
	}
	return static_cast<int>(names->size());
}

void CSkeletonAnimator::SetSpeed(int index, float speed)
{
	if (!IsValidIndex(index))
		return;
	animations[index].speed = speed;
	if (animations[index].control)
		SetControlSpeed(animations[index].control, speed);
}

void CSkeletonAnimator::SetPosition(int index, uint32_t position)
{
	if (!IsValidIndex(index) || !animations[index].control)
		return;
	// The position is counted from the animation's start, not from the call.
	SControl *control = animations[index].control;
	// With position 500 and speed 2 the local clock reads 1.0 s at the start time, the same as if
	// the clip had begun 500 ms earlier.
	SetControlLocalClockAt(control, animations[index].start * MS, GetControlSpeed(control) * position * MS);
}

void CSkeletonAnimator::Stop(int index, int32_t end)
{
	if (!IsValidIndex(index))
		return;
	animations[index].end = end;
	if (SControl *control = animations[index].control)
	{
		if (end == -1)
			FreeControlOnceUnused(control);
		else
			CompleteControlAt(control, end * MS);
	}
}

void CSkeletonAnimator::SetLoopCount(int index, int32_t loopCount)
{
	if (!IsValidIndex(index))
		return;
	animations[index].loopCount = loopCount;
	if (animations[index].control)
		SetControlLoopCount(animations[index].control, loopCount);
}

// Takes the whole blend in milliseconds and keeps half of it in seconds, so 200 becomes 0.1. It is
// read when a control is created; controls already playing keep their curves.
void CSkeletonAnimator::SetBlendTime(uint32_t blendTime) { blendHalfTime = blendTime * 0.0005f; }

// Sets the offset directly. When an input node is set, the next Recalc overwrites it with the
// node's transform.
void CSkeletonAnimator::SetPlacement(const SHMatrix &placement)
{
	animating = true;
	ToRowMatrix(placement, &value.offset);
}

void CSkeletonAnimator::SetInputNode(CFuncBase<SFBTransform> *node)
{
	animating = true;
	input.SetNode(node);
}

void CSkeletonAnimator::SetMoveAnimation(int index, float speed)
{
	if (!IsValidIndex(index) || moveAnimation != -1)
		return;
	moveAnimation = index;
	moveSpeed = speed * 1000;
}

// Tells whether the pose can still change after this time: a weighted animation that loops for
// ever or has time left, a busy modifier, or a bone track whose last key lies ahead.
bool CSkeletonAnimator::IsAnimating(uint32_t time)
{
	for (const SPlayingAnimation &animation : animations)
		if (animation.weight > 0 && (animation.loopCount == 0 || (animation.control && GetControlDurationLeft(animation.control) > 0)))
			return true;
	if (IsValid(modifier) && modifier->IsAnimating())
		return true;
	if (boneTracksPresent)
		for (const SBoneTrack &track : boneTracks)
			if (track.active && !track.keys.empty() && track.keys.back().time > time)
				return true;
	return false;
}

bool CSkeletonAnimator::NeedUpdate()
{
	RebindIfPending();
	// Clock and input are both refreshed before either result is tested, so that no change is left
	// over for the next call.
	const bool clockChanged = clock.Refresh();
	const bool inputChanged = input.GetNode() ? input.Refresh() : false;
	if (!value.localPose || GetLocalPoseBoneCount(value.localPose) != boneCount)
		return true;
	if (!clockChanged && !inputChanged)
		return false;
	if (!animating)
		return inputChanged;
	// The flag drops but this tick still updates, so the final pose is reached. With a last track
	// key at 400, the tick at 400 clears the flag and samples that key; later ticks are skipped
	// until something sets the flag or the input changes.
	animating = IsAnimating(ClockValue());
	return true;
}

void CSkeletonAnimator::Recalc()
{
	RebindIfPending();
	const uint32_t time = ClockValue();
	// The input is read before ApplyMove, which adds its shift to the offset written here.
	if (CFuncBase<SFBTransform> *node = input.GetNode())
	{
		input.Refresh();
		ToRowMatrix(node->GetValue().forward, &value.offset);
	}
	if (!value.localPose)
		value.localPose = NewLocalPose(boneCount);
	// The cached world matrices belong to the previous pose; the next bone query builds them
	// again.
	worldPoseBuilt = false;
	if (!instance)
		return;
	// The model clock must move first, as the completion tests and the sampling below depend on
	// it.
	SetModelClock(instance, time * MS);
	// Completed controls are switched off before sampling so that they no longer add to the pose.
	for (SPlayingAnimation &animation : animations)
		if (animation.control && ControlIsComplete(animation.control))
			SetControlActive(animation.control, false);
	SampleModelAnimations(instance, 0, boneCount, value.localPose);
	if (moveAnimation != -1 && !IsValidIndex(moveAnimation))
		moveAnimation = -1; // a damaged save
	if (moveAnimation != -1)
	{
		SControl *control = animations[moveAnimation].control;
		// A completed move gives up its slot, while one that has not started yet keeps it without
		// moving the model.
		if (!control || ControlIsComplete(control))
			moveAnimation = -1;
		else if (animations[moveAnimation].start <= time)
			ApplyMove();
	}
	EvaluateChannels();
	// Bone tracks multiply onto the sampled bones, so they must follow the sampling; the modifier
	// comes last and sees the combined pose.
	if (boneTracksPresent)
		ApplyBoneTracks(time);
	if (modifier)
	{
		if (IsValid(modifier))
			modifier->ModifyPose(value.localPose);
		else
			modifier = nullptr;
	}
}

void CSkeletonAnimator::ApplyMove()
{
	const SControl *control = animations[moveAnimation].control;
	const float speed = GetControlSpeed(control);
	// The speed is a divisor below.
	if (speed == 0)
		return;
	// Dividing the local clock by the playback speed gives elapsed time. A local clock of 3 s at
	// speed 1.5 with moveSpeed 2 and full weight gives 3 * 2 / 1.5 = 4 units; at half weight it
	// gives 2.
	const float d = GetControlClampedLocalClock(control) * moveSpeed / speed * GetControlEffectiveWeight(control);
	// The placement's +Y column is the offset's second row; its translation the fourth.
	for (int i = 0; i < 3; ++i)
		value.offset.m[3][i] += d * value.offset.m[1][i];
}

// Each channel becomes the weighted average of the curves bound to it. Values 1 and 0 with weights
// 0.25 and 0.75 give 0.25, while a single curve gives its own value whatever its weight.
void CSkeletonAnimator::EvaluateChannels()
{
	for (SChannel &channel : channels)
	{
		channel.value = 0;
		channel.weightSum = 0;
	}
	for (const SPlayingAnimation &animation : animations)
	{
		if (!animation.control || ControlIsComplete(animation.control))
			continue;
		const float c = GetControlClampedLocalClock(animation.control);
		const float w = GetControlEffectiveWeight(animation.control);
		for (const auto &[track, index] : animation.curveBindings)
		{
			float v = 0; // a curve without keys gives 0
			EvaluateCurveAtT(1, false, track->curve, c, &v);
			channels[index].value += v * w;
			channels[index].weightSum += w;
		}
	}
	// The threshold avoids dividing by a zero weight. A channel that nothing feeds reads 0, which
	// COpacityChannel turns into full opacity.
	for (SChannel &channel : channels)
		channel.value = channel.weightSum > 1e-12f ? channel.value / channel.weightSum : 0;
}

void CSkeletonAnimator::ApplyBoneTracks(uint32_t time)
{
	for (int b = 0; b < boneCount; ++b)
	{
		if (!boneTracks[b].active)
			continue;
		CQuat rotation;
		CVec3 translation;
		boneTracks[b].Sample(time, &rotation, &translation);
		STransform *bone = GetLocalPoseTransform(value.localPose, b);
		if (!bone)
			continue;
		STransform override;
		MakeIdentity(&override);
		override.position = translation;
		override.orientation = rotation;
		// The track is applied on top of the animated bone, not instead of it, so an identity key
		// leaves the sampled pose as it was.
		PostMultiplyBy(bone, override);
		bone->flags |= TF_HAS_POSITION | TF_HAS_ORIENTATION;
	}
}

// Builds the world matrices at most once per Recalc, however many bones are asked for.
void CSkeletonAnimator::BuildWorldPose()
{
	if (worldPoseBuilt || !skeleton || !value.localPose)
		return;
	if (!worldPose)
		worldPose = NewWorldPose(boneCount);
	// The qualifier is needed because this method hides the free function of the same name.
	NAnimation::BuildWorldPose(*skeleton, 0, boneCount, *value.localPose, &value.offset, worldPose);
	worldPoseBuilt = true;
}

// Reads the pose left by the last Recalc and does not update it, so the animator must be refreshed
// before a current matrix can be had.
bool CSkeletonAnimator::GetBoneMatrix(int bone, SHMatrix *out)
{
	RebindIfPending();
	if (bone < 0 || bone >= boneCount)
		return false;
	BuildWorldPose();
	const float *m = GetWorldPose4x4(worldPose, bone);
	if (!m)
		return false;
	FromRowMatrix(m, out);
	return true;
}

bool CSkeletonAnimator::GetBoneMatrixByName(const char *name, SHMatrix *out)
{
	RebindIfPending();
	return GetBoneMatrix(FindBone(name), out);
}

bool CSkeletonAnimator::GetBonePosition(int bone, CVec3 *out)
{
	RebindIfPending();
	if (bone < 0 || bone >= boneCount)
		return false;
	BuildWorldPose();
	// The matrix is stored by rows, so the translation in the fourth row starts at element 3 * 4 =
	// 12.
	const float *m = GetWorldPose4x4(worldPose, bone);
	if (!m)
		return false;
	*out = CVec3(m[12], m[13], m[14]);
	return true;
}

bool CSkeletonAnimator::GetBonePositionByName(const char *name, CVec3 *out)
{
	RebindIfPending();
	return GetBonePosition(FindBone(name), out);
}

// Gives the bone relative to its parent, without the world offset, and takes over just orientation
// and position. The translation goes into the fourth column, unlike the row matrices of the world
// pose.
bool CSkeletonAnimator::GetBoneLocalMatrix(const char *name, SHMatrix *out)
{
	RebindIfPending();
	const STransform *t = GetLocalPoseTransform(value.localPose, FindBone(name));
	if (!t)
		return false;
	SHMatrix m = SHMatrix::Identity();
	QuatToMatrix(t->orientation, &m);
	m.m[0][3] = t->position.x;
	m.m[1][3] = t->position.y;
	m.m[2][3] = t->position.z;
	*out = m;
	return true;
}

void CSkeletonAnimator::SetBoneTransform(int bone, const uint32_t &start, const nstl::vector<SBoneKey> &keys)
{
	RebindIfPending();
	animating = true;
	if (bone < 0 || bone >= boneCount)
		return;
	boneTracksPresent = true;
	SBoneTrack &track = boneTracks[bone];
	CQuat rotation;
	CVec3 translation;
	// The old track is sampled before it is cleared, so the new motion starts where the bone is at
	// that moment instead of jumping. An inactive track starts from the default rotation and
	// translation.
	if (track.active)
		track.Sample(start, &rotation, &translation);
	track.keys.clear();
	track.active = false;
	track.AddKey(start, rotation, translation);
	uint32_t t = start;
	for (const SBoneKey &k : keys)
	{
		// Steps add up from the start: start 1000 with steps 200 and 300 gives keys at 1000, 1200
		// and 1500.
		t += k.timeStep;
		track.AddKey(t, k.rotation, k.translation);
	}
}

void CSkeletonAnimator::SetBoneTransformByName(const char *name, const uint32_t &start, const nstl::vector<SBoneKey> &keys)
{
	RebindIfPending();
	int32_t bone = -1;
	if (FindBoneByName(skeleton, name, &bone))
		SetBoneTransform(bone, start, keys);
}

void CSkeletonAnimator::SetNode(IAnimMutator *newModifier)
{
	animating = true;
	modifier = newModifier;
}

// The index is not checked here; the filter tests it against the pose in its own Recalc and keeps
// its old value if it does not fit.
CAddBoneFilter *CSkeletonAnimator::CreateBoneFilter(int bone)
{
	RebindIfPending();
	return new CAddBoneFilter(this, key, bone);
}

CAddBoneFilter *CSkeletonAnimator::CreateBoneFilterByName(const nstl::string &name)
{
	RebindIfPending();
	const int bone = FindBone(name.c_str());
	return bone < 0 ? nullptr : CreateBoneFilter(bone);
}

// Adds the channel when the name is new, so the result is a valid index in either case, and the
// channel reads 0 until an animation feeds it.
int CSkeletonAnimator::FindChannel(const nstl::string &name)
{
	RebindIfPending();
	for (size_t i = 0; i < channels.size(); ++i)
		if (channels[i].name == name)
			return static_cast<int>(i);
	SChannel channel;
	channel.name = name;
	channels.push_back(channel);
	return static_cast<int>(channels.size()) - 1;
}

float CSkeletonAnimator::GetChannelValue(int index)
{
	RebindIfPending();
	if (index < 0 || index >= static_cast<int>(channels.size()))
		return 0;
	return channels[index].value;
}

int CSkeletonAnimator::FindBone(const char *name)
{
	RebindIfPending();
	int32_t bone = -1;
	return FindBoneByName(skeleton, name, &bone) ? bone : -1;
}

int CSkeletonAnimator::Serialize(IBinSaver &saver)
{
	if (saver.IsReading())
		DestroyContents();
	CObj<CFuncBase<uint32_t>> clockNode = clock.GetNode();
	saver.Add(2, &clockNode);
	saver.Add(3, &key);
	saver.Add(4, &boneCount);
	saver.Add(5, &modifier);
	saver.Add(6, &boneTracks);
	uint8_t present = boneTracksPresent ? 1 : 0;
	saver.Add(7, &present);
	saver.Add(8, &animations);
	// The offset goes out as sixteen numbered floats, row by row: i = 7 is m[1][3] under number 8.
	for (int i = 0; i < 16; ++i)
		saver.DataChunk(9, &value.offset.m[i / 4][i % 4], 4, i + 1);
	uint8_t isAnimating = animating ? 1 : 0;
	saver.Add(10, &isAnimating);
	CObj<CFuncBase<SFBTransform>> inputNode = input.GetNode();
	saver.Add(11, &inputNode);
	saver.Add(12, &moveAnimation);
	saver.Add(13, &moveSpeed);
	saver.Add(14, &blendHalfTime);
	if (saver.IsReading())
	{
		clock.SetNode(clockNode);
		input.SetNode(inputNode);
		boneTracksPresent = present != 0;
		animating = isAnimating != 0;
		// Loading restores only settings. The model instance and the controls are made at the
		// first call that goes through RebindIfPending.
		rebindPending = true;
	}
	return 0;
}

REGISTER_CLASS(0x01321150, CSkeletonAnimator)

CSkeletonAnimator *CreateSkeletonAnimator(const SSkeletonKey &key, CFuncBase<uint32_t> *clock)
{
	CSkeletonAnimator *animator = new CSkeletonAnimator;
	animator->Init(key, clock);
	// Init does not touch the offset, so it is set to identity here.
	animator->SetPlacement(SHMatrix::Identity());
	return animator;
}
} // namespace NAnimation
