#pragma once
// The skeleton animator: a value node whose value is the pose of one animated
// model (its placement and its local pose). It plays any number of
// animations at once against a clock node of milliseconds, adds per-bone
// override tracks, an optional pose modifier and a move animation that
// carries the model along its own +Y axis, averages the named scalar curves
// of the running animations into channels and answers the text markers of
// the animations. Main thread only.
#include <cstdint>
#include <utility>

#include "anim/anim_control.h"
#include "fileio/animation_file_info.h"
#include "fileio/value_nodes.h"
#include "misc/nstl/string.h"
#include "misc/nstl/vector.h"
#include "scene/animation/animation_files.h"

namespace NAnimation
{
class CAddBoneFilter;

// The value of an animator: the placement (for row vectors: the transpose of
// the model's SHMatrix placement) and the sampled local pose (null until the
// first recalculation).
struct SGrannySkeletonPose
{
	SRowMatrix offset;
	SLocalPose *localPose = nullptr;
};

// Skeleton record number and model index in that file.
struct SSkeletonKey
{
	int32_t record = 0;
	int32_t model = 0;
};
static_assert(sizeof(SSkeletonKey) == 8);

// An animation is named by SAnimationKey (fileio/animation_file_info.h): the
// animation file's record number and the animation's index in that file.
static_assert(sizeof(SAnimationKey) == 8);

struct SChannel
{
	float value = 0;
	float weightSum = 0;
	nstl::string name;
};

// One key of SetBoneTransform: the time after the previous key, then the pose.
struct SBoneKey
{
	uint32_t timeStep = 0;
	CQuat rotation;
	CVec3 translation;
};

struct SBoneTrackKey
{
	CQuat rotation;
	CVec3 translation;
	uint32_t time = 0;
};
static_assert(sizeof(SBoneTrackKey) == 32);

struct SBoneTrack
{
	nstl::vector<SBoneTrackKey> keys;
	bool active = false;

	// Clamped to the first and last keys; slerp between keys.
	void Sample(uint32_t time, CQuat *rotation, CVec3 *translation) const;
	void AddKey(uint32_t time, const CQuat &rotation, const CVec3 &translation);
	int Serialize(IBinSaver &saver);
};

// Something that changes the pose after sampling.
class IAnimMutator : public CObjectBase
{
public:
	virtual bool IsAnimating() = 0;
	virtual void ModifyPose(SLocalPose *pose) = 0;
};

class ISkeletonAnimator : public CFuncBase<SGrannySkeletonPose>
{
public:
	// start (ms), loop (false: once), end (ms, -1 none); the new index or -1.
	virtual int PlayAnimation(uint32_t start, const SAnimationKey &key, bool loop, float speed, float weight, int32_t end) = 0;
	virtual void StopAll() = 0;
	virtual void EaseIn(const uint32_t &duration, int index) = 0;
	virtual void EaseOut(const uint32_t &duration, int index) = 0;
	virtual void EaseOutAll(const uint32_t &duration) = 0;
	virtual void SetSpeedAll(int ignored, float speed) = 0;
	virtual float GetDuration(int index) = 0;
	virtual int GetEventTimes(nstl::vector<float> *times, int index, const nstl::string &name) = 0;
	virtual int GetEventNames(nstl::vector<nstl::string> *names, int index) = 0;
	virtual void SetSpeed(int index, float speed) = 0;
	virtual void SetPosition(int index, uint32_t position) = 0;
	virtual void Stop(int index, int32_t end) = 0;
	virtual void SetLoopCount(int index, int32_t loopCount) = 0;
	virtual void SetBlendTime(uint32_t blendTime) = 0;
	virtual void SetPlacement(const SHMatrix &placement) = 0;
	virtual void SetInputNode(CFuncBase<SFBTransform> *input) = 0;
	virtual void SetMoveAnimation(int index, float speed) = 0;
	virtual bool GetBoneMatrix(int bone, SHMatrix *out) = 0;
	virtual bool GetBoneMatrixByName(const char *name, SHMatrix *out) = 0;
	virtual bool GetBonePosition(int bone, CVec3 *out) = 0;
	virtual bool GetBonePositionByName(const char *name, CVec3 *out) = 0;
	virtual bool GetBoneLocalMatrix(const char *name, SHMatrix *out) = 0;
	virtual void SetBoneTransform(int bone, const uint32_t &start, const nstl::vector<SBoneKey> &keys) = 0;
	virtual void SetBoneTransformByName(const char *name, const uint32_t &start, const nstl::vector<SBoneKey> &keys) = 0;
	virtual void SetNode(IAnimMutator *modifier) = 0;
	virtual CAddBoneFilter *CreateBoneFilter(int bone) = 0;
	virtual CAddBoneFilter *CreateBoneFilterByName(const nstl::string &name) = 0;
};

// Named float channels fed by the scalar curves of the animations.
class IChannelAnimator
{
public:
	virtual int GetChannelCount() = 0;
	// The channel of exactly that name, added (value 0) when missing.
	virtual int FindChannel(const nstl::string &name) = 0;
	// 0 for an index outside the list.
	virtual float GetChannelValue(int index) = 0;

protected:
	~IChannelAnimator() = default;
};

class IGetBone
{
public:
	// The bone's index, or -1.
	virtual int FindBone(const char *name) = 0;

protected:
	~IGetBone() = default;
};

// One animation begun on an animator. The file, control, curve bindings and
// text track are rebuilt from the rest.
struct SPlayingAnimation
{
	uint32_t start = 0;
	float speed = 1;
	float weight = 1;
	bool easedIn = false;
	bool easedOut = false;
	uint32_t easeDuration = 0;
	SAnimationKey key;
	int32_t end = -1;
	int32_t loopCount = 0;

	SHeldFile file;
	SControl *control = nullptr;
	nstl::vector<std::pair<const SVectorTrack *, int>> curveBindings;
	const STextTrack *textTrack = nullptr;

	int Serialize(IBinSaver &saver);
};

class CSkeletonAnimator : public ISkeletonAnimator, public IChannelAnimator, public IGetBone
{
	OBJECT_NOCOPY_METHODS(CSkeletonAnimator);

public:
	CSkeletonAnimator() = default;
	~CSkeletonAnimator() override;

	void Init(const SSkeletonKey &key, CFuncBase<uint32_t> *clock);

	bool NeedUpdate() override;
	void Recalc() override;

	int PlayAnimation(uint32_t start, const SAnimationKey &key, bool loop, float speed, float weight, int32_t end) override;
	void StopAll() override;
	void EaseIn(const uint32_t &duration, int index) override;
	void EaseOut(const uint32_t &duration, int index) override;
	void EaseOutAll(const uint32_t &duration) override;
	void SetSpeedAll(int ignored, float speed) override;
	float GetDuration(int index) override;
	int GetEventTimes(nstl::vector<float> *times, int index, const nstl::string &name) override;
	int GetEventNames(nstl::vector<nstl::string> *names, int index) override;
	void SetSpeed(int index, float speed) override;
	void SetPosition(int index, uint32_t position) override;
	void Stop(int index, int32_t end) override;
	void SetLoopCount(int index, int32_t loopCount) override;
	void SetBlendTime(uint32_t blendTime) override;
	void SetPlacement(const SHMatrix &placement) override;
	void SetInputNode(CFuncBase<SFBTransform> *input) override;
	void SetMoveAnimation(int index, float speed) override;
	bool GetBoneMatrix(int bone, SHMatrix *out) override;
	bool GetBoneMatrixByName(const char *name, SHMatrix *out) override;
	bool GetBonePosition(int bone, CVec3 *out) override;
	bool GetBonePositionByName(const char *name, CVec3 *out) override;
	bool GetBoneLocalMatrix(const char *name, SHMatrix *out) override;
	void SetBoneTransform(int bone, const uint32_t &start, const nstl::vector<SBoneKey> &keys) override;
	void SetBoneTransformByName(const char *name, const uint32_t &start, const nstl::vector<SBoneKey> &keys) override;
	void SetNode(IAnimMutator *modifier) override;
	CAddBoneFilter *CreateBoneFilter(int bone) override;
	CAddBoneFilter *CreateBoneFilterByName(const nstl::string &name) override;

	int GetChannelCount() override { return static_cast<int>(channels.size()); }
	int FindChannel(const nstl::string &name) override;
	float GetChannelValue(int index) override;

	int FindBone(const char *name) override;

	int Serialize(IBinSaver &saver) override;

	const SSkeletonKey &GetKey() const { return key; }
	int GetAnimationCount() const { return static_cast<int>(animations.size()); }
	const SPlayingAnimation &GetAnimation(int index) const { return animations[index]; }
	bool IsAnimatingFlag() const { return animating; }
	int GetMoveAnimation() const { return moveAnimation; }
	// The speed along its facing, in units a second, that the move animation carries the pose.
	float GetMoveSpeed() const { return moveSpeed; }
	const SBoneTrack &GetBoneTrack(int bone) const { return boneTracks[bone]; }
	bool IsAnimating(uint32_t time);

private:
	bool IsValidIndex(int index) const { return index >= 0 && index < static_cast<int>(animations.size()); }
	void RebindIfPending();
	void ReinitAfterLoad();
	bool BeginAnimation(SPlayingAnimation *animation);
	void BindVectorTracks(SPlayingAnimation *animation);
	void ApplyMove();
	void EvaluateChannels();
	void ApplyBoneTracks(uint32_t time);
	void BuildWorldPose();
	uint32_t ClockValue() const { return clock.GetNode() ? clock.GetNode()->GetValue() : 0; }
	void FreePoseObjects();

	nstl::vector<SChannel> channels;
	SSkeletonKey key;
	CNodeWatch<CFuncBase<uint32_t>> clock;
	CNodeWatch<CFuncBase<SFBTransform>> input;
	const SSkeleton *skeleton = nullptr;
	SModel modelDescription;
	SModelInstance *instance = nullptr;
	SWorldPose *worldPose = nullptr;
	int32_t boneCount = 0;
	CObj<IAnimMutator> modifier;
	nstl::vector<SBoneTrack> boneTracks;
	bool boneTracksPresent = false;
	nstl::vector<SPlayingAnimation> animations;
	int32_t moveAnimation = -1;
	float moveSpeed = 0;
	float blendHalfTime = 0;
	SHeldFile skeletonFile;
	bool worldPoseBuilt = false;
	bool animating = true;
	bool rebindPending = false;
};

// A bound animator with its placement at identity; null only when it cannot be made.
CSkeletonAnimator *CreateSkeletonAnimator(const SSkeletonKey &key, CFuncBase<uint32_t> *clock);
} // namespace NAnimation
