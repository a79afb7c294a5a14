// The animated object: the owner's shared transform node follows the keys;
// two skeleton animators (one for the parts that stay still, one for the
// parts that sway in the wind) play the animation of each key's kind from
// the key's time to the next key's; kind-13 keys hide the object through a
// programmable channel; the animations' sounds and effects start with them.
#include <algorithm>
#include <cmath>

#include "render/fader_control.h"
#include "render/object_builders.h"
#include "render/occluder_fading.h"
#include "render/render_sounds.h"
#include "render/render_world.h"
#include "scene/animation/mixer_channel.h"
#include "scene/animation/skeleton_animator.h"
#include "scene/records/animation_records.h"
#include "scene/records/model_records.h"
#include "scene/view/game_view.h"
#include "terrain/ambience/wind_affected_mesh.h"
#include "terrain/features/terrain_object_patch.h"
#include "world/view/animation_kinds.h"

namespace NRender
{
namespace
{
constexpr int32_t KIND_HIDDEN = NVisit::ANIMATION_HELD;
constexpr uint32_t OPEN_END = 0xFFFFFFFFu;

void AddSound(CSetRender *world, int32_t sound, CFuncBase<CVec3> *position, uint32_t time, nstl::vector<CObj<CObjectBase>> *out)
{
	if (CObjectBase *made = CreateSound3D(world->GetSoundSceneObject(), sound, position, time))
		out->push_back(made);
}

// The cross-fade time of the animator's animations in milliseconds (the
// builder gives 1: each key's animation takes over at once).
void SetTime(NAnimation::CSkeletonAnimator *animator, uint32_t blendMs) { animator->SetBlendTime(blendMs); }

// Makes the handle's animation the one that carries the pose along its
// facing, at the path's speed in units per millisecond; only the first call
// on an animator counts.
void QueueStart(NAnimation::CSkeletonAnimator *animator, int handle, float pathSpeed) { animator->SetMoveAnimation(handle, pathSpeed); }

// The two animators of an object: both get every animation, so the parts
// of either stay in step.
struct SAnimators
{
	NAnimation::CSkeletonAnimator *still = nullptr;
	NAnimation::CSkeletonAnimator *swaying = nullptr;
};

// One key's animation with its sounds and effect.
void PlayKey(CSetRender *world, const SAnimatedObjectDesc &desc, size_t index, const SAnimators &animators, SObjectAnimator *shared,
	nstl::vector<CObj<CObjectBase>> *out)
{
	const NVisit::SPlacedPart &key = desc.keys[index];
	const uint32_t next = index + 1 < desc.keys.size() ? desc.keys[index + 1].startTime : OPEN_END;
	NDb::SBasicSkelAnim *animation = NVisit::FindAnimationRecord(desc.animSet, key.kind);
	if (animation == nullptr)
		return;
	uint32_t step = DEFAULT_STEP_MS;
	uint32_t cutOffset = 0;
	const bool looping = key.kind == NVisit::ANIMATION_IDLE || key.kind == NVisit::ANIMATION_MOVE;
	const NAnimation::SAnimationKey clip{animation->GetRecordNumber(), 0};
	const int32_t end = next == OPEN_END ? -1 : int32_t(next);
	NAnimation::CSkeletonAnimator *animator = animators.still;
	const int handle = animator->PlayAnimation(key.startTime, clip, looping, animation->speed, 1.0f, end);
	const int swayingHandle = animators.swaying->PlayAnimation(key.startTime, clip, looping, animation->speed, 1.0f, end);
	if (handle != -1)
	{
		// A walk along a path moves the pose at the path's speed.
		if (key.path && key.path->GetPathSpeed() != 0.0f)
		{
			QueueStart(animator, handle, key.path->GetPathSpeed());
			QueueStart(animators.swaying, swayingHandle, key.path->GetPathSpeed());
		}
		float duration = animator->GetDuration(handle);
		nstl::vector<float> marks;
		if (key.cutEnd != 0 && animator->GetEventTimes(&marks, handle, NVisit::MARK_CUT_END) > 0)
			duration = marks[0];
		if (key.cutStart != 0 && animator->GetEventTimes(&marks, handle, NVisit::MARK_CUT_START) > 0)
		{
			cutOffset = uint32_t(std::trunc(marks[0] * 1000.0f));
			animator->SetPosition(handle, cutOffset);
			animators.swaying->SetPosition(swayingHandle, cutOffset);
			duration -= marks[0];
		}
		step = uint32_t(std::max(0.0f, std::trunc(duration * 1000.0f)));
		if (key.cutEnd != 0)
		{
			animator->Stop(handle, int32_t(key.startTime + step));
			animators.swaying->Stop(swayingHandle, int32_t(key.startTime + step));
		}
	}
	CFuncBase<CVec3> *position = shared->position;
	if (const NDb::SSound *record = animation->sound.GetPtr())
	{
		const int32_t sound = record->GetRecordNumber();
		if (key.kind == NVisit::ANIMATION_MOVE)
		{
			const uint32_t interval = step == 0 ? DEFAULT_STEP_MS : step;
			if (next != OPEN_END)
				for (uint32_t t = key.startTime; t < next; t += interval)
					AddSound(world, sound, position, t, out);
		}
		else
			AddSound(world, sound, position, key.startTime, out);
	}
	else if (key.kind == NVisit::ANIMATION_MOVE && next != OPEN_END)
	{
		for (uint32_t t = key.startTime; t < next; t += FOOTSTEP_INTERVAL_MS)
			AddSound(world, SOUND_FOOTSTEP, position, t, out);
	}
	else if (key.kind == NVisit::ANIMATION_ATTACK || key.kind == NVisit::ANIMATION_CAST)
		AddSound(world, key.kind == NVisit::ANIMATION_ATTACK ? SOUND_ATTACK : SOUND_CAST, position, key.startTime, out);
	// An idle key shows its effect only when it is the last key.
	const NDb::SEffect *effect = animation->effect.GetPtr();
	if (effect != nullptr && (key.kind != NVisit::ANIMATION_IDLE || next == OPEN_END))
	{
		NGScene::CGameView *view = world->GetView();
		const NGScene::SCreateInfo info = MakeCreateInfo(SObjectTag{desc.tag.objectValue, nullptr, 0});
		const NAnimation::SSkeletonKey bones{desc.model->Skeleton->GetRecordNumber(), 0};
		out->push_back(view->CreateObject(effect, int32_t(key.startTime - cutOffset), world->GetTime(), shared->animator, info, nullptr,
			animators.still, bones, nullptr));
	}
}
} // namespace

void BuildAnimatedObject(CSetRender *world, const SAnimatedObjectDesc &desc, nstl::vector<CObj<CObjectBase>> *out, CObjectBase *fader)
{
	NGScene::CGameView *view = world->GetView();
	SObjectAnimator *shared = world->GetObjectAnimator(desc.tag.owner);
	if (shared == nullptr)
		return;
	shared->animator->SetKeys(desc.keys);
	if (fader != nullptr)
		world->AddFadeRecord(SFadeRecord(GetFaderObject(fader), fader, shared->animator, SFBTransform(), desc.model));
	if (!IsValid(view))
		return;
	nstl::vector<NGScene::SGeometryPart> parts;
	view->CreateGeometryParts(desc.model, &parts, 1, desc.geometrySelector);
	// Nothing to draw: a placeholder stands in, hidden where the object is,
	// so it is built on the way out, once the hidden stretches are known;
	// the animations and their sounds and effects still play.
	CObj<CProgrammableChannel> hidden = new CProgrammableChannel(world->GetTime(), 1.0f);
	struct SPlaceholder
	{
		CSetRender *world;
		const SAnimatedObjectDesc &desc;
		SObjectAnimator *shared;
		CProgrammableChannel *hidden;
		nstl::vector<CObj<CObjectBase>> *out;
		bool needed;
		~SPlaceholder()
		{
			if (!needed)
				return;
			world->ReportMissingModel(desc.tag.owner);
			out->push_back(BuildPlaceholder(world, shared->animator, desc.tag, hidden->GetSegmentCount() > 0 ? hidden : nullptr));
		}
	} placeholder{world, desc, shared, hidden, out, parts.empty()};
	SSplitParts split = SplitParts(world, parts, true);
	nstl::vector<NGScene::SGeometryPart> &movingParts = split.moving;

	// Still parts stand at the first key; on a terrain, with a footprint or a
	// part textured like the ground, they join it.
	if (!split.still.empty() && !desc.keys.empty())
	{
		const bool terrainBound = desc.terrain != nullptr && (split.terrainParts || !desc.footprint.empty());
		BuildStillParts(world, split.still, desc.keys[0].placement, terrainBound, desc.terrain, desc.footprint, desc.gridSelector, desc.tag,
			fader, out);
	}
	else
		movingParts.insert(movingParts.end(), split.still.begin(), split.still.end());

	if (desc.model != nullptr && desc.model->Skeleton && desc.animSet != nullptr && !desc.animSet->animations.empty())
	{
		const NAnimation::SSkeletonKey skeleton{desc.model->Skeleton->GetRecordNumber(), 0};
		const CObj<NAnimation::CSkeletonAnimator> animator = NAnimation::CreateSkeletonAnimator(skeleton, world->GetTime());
		const CObj<NAnimation::CSkeletonAnimator> swaying = NAnimation::CreateSkeletonAnimator(skeleton, world->GetTime());
		if (!animator || !swaying)
			return;
		const SAnimators animators{animator.GetPtr(), swaying.GetPtr()};
		for (NAnimation::CSkeletonAnimator *each : {animators.still, animators.swaying})
		{
			// The scene skins in world space: the pose stands where the object does.
			each->SetInputNode(shared->animator);
			SetTime(each, 1);
			out->push_back(each);
		}
		// What the owner's skinned collision shapes follow from now on.
		world->FollowSkeleton(desc.tag.owner, animators.still);
		for (size_t i = 0; i < desc.keys.size(); ++i)
		{
			if (desc.keys[i].kind == KIND_HIDDEN)
			{
				const uint32_t next = i + 1 < desc.keys.size() ? desc.keys[i + 1].startTime : OPEN_END;
				hidden->AddSegment(desc.keys[i].startTime, next, 0.0f);
				continue;
			}
			PlayKey(world, desc, i, animators, shared, out);
		}
		nstl::vector<CObj<CFuncBase<float>>> channels;
		const bool useChannels = animator->GetChannelCount() > 0 || hidden->GetSegmentCount() > 0;
		if (useChannels)
		{
			NGScene::CreateTransparencyChannels(animator, desc.model, movingParts, &channels);
			if (hidden->GetSegmentCount() > 0)
				for (CObj<CFuncBase<float>> &channel : channels)
					channel = new NAnimation::CMixerChannel(channel, hidden);
		}
		if (AnyPartSways(world, movingParts))
		{
			// The swaying parts follow the second animator, which follows the wind's shear of the object's node.
			SWindMeshArgs args;
			args.holder = world->GetWind();
			args.view = view;
			args.windParameter = desc.tag.windParameter;
			args.clock = world->GetEffectClock();
			args.options = MakeCreateInfo(desc.tag);
			args.extra = fader;
			out->push_back(CreateAnimatedWindAffectedMesh(args, movingParts, shared->animator, desc.model, animators.still,
				useChannels ? &channels : nullptr, animators.swaying));
			return;
		}
		NGScene::SAnimatedModel animated;
		animated.model = desc.model;
		animated.animator = animators.still;
		animated.channels = useChannels ? &channels : nullptr;
		NGScene::SFixedPlacement placement;
		placement.node = shared->animator;
		if (!movingParts.empty())
			out->push_back(view->CreateAnimatedObject(movingParts, placement, NGScene::SObjectBound(), &animated, MakeCreateInfo(desc.tag), fader));
		return;
	}
	if (!movingParts.empty())
		out->push_back(BuildFollowingMesh(world, movingParts, shared->animator, desc.tag, fader));
}
} // namespace NRender
