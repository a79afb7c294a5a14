// The animated object: the owner's shared transform node follows the keys;
// one skeleton animator plays the animation of each key's kind from the
// key's time to the next key's; kind-13 keys hide the object through a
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

// One key's animation with its sounds and effect.
void PlayKey(CSetRender *world, const SAnimatedObjectDesc &desc, size_t index, NAnimation::CSkeletonAnimator *animator,
	SObjectAnimator *shared, nstl::vector<CObj<CObjectBase>> *out)
{
	const NVisit::SPlacedPart &key = desc.keys[index];
	const uint32_t next = index + 1 < desc.keys.size() ? desc.keys[index + 1].startTime : OPEN_END;
	NDb::SBasicSkelAnim *animation = NVisit::FindAnimationRecord(desc.animSet, key.kind);
	if (animation == nullptr)
		return;
	uint32_t step = DEFAULT_STEP_MS;
	uint32_t cutOffset = 0;
	const bool looping = key.kind == NVisit::ANIMATION_IDLE || key.kind == NVisit::ANIMATION_MOVE;
	const int handle = animator != nullptr
		? animator->PlayAnimation(key.startTime, NAnimation::SAnimationKey{animation->GetRecordNumber(), 0}, looping, animation->speed, 1.0f,
			  next == OPEN_END ? -1 : int32_t(next))
		: -1;
	if (handle != -1)
	{
		float duration = animator->GetDuration(handle);
		nstl::vector<float> marks;
		if (key.cutEnd != 0 && animator->GetEventTimes(&marks, handle, NVisit::MARK_CUT_END) > 0)
			duration = marks[0];
		if (key.cutStart != 0 && animator->GetEventTimes(&marks, handle, NVisit::MARK_CUT_START) > 0)
		{
			cutOffset = uint32_t(std::trunc(marks[0] * 1000.0f));
			animator->SetPosition(handle, cutOffset);
			duration -= marks[0];
		}
		step = uint32_t(std::max(0.0f, std::trunc(duration * 1000.0f)));
		if (key.cutEnd != 0)
			animator->Stop(handle, int32_t(key.startTime + step));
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
			animator, bones, nullptr));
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
	nstl::vector<NGScene::SGeometryPart> fixedParts, movingParts;
	for (const NGScene::SGeometryPart &part : parts)
		(part.skinned != 0 ? movingParts : fixedParts).push_back(part);

	// Parts no skeleton moves stand at the first key; on a terrain they also
	// take their footprint's tiles from the ground.
	if (!fixedParts.empty() && !desc.keys.empty())
	{
		const SFBTransform &placement = desc.keys[0].placement;
		if (CTerrainTracker *tracker = desc.footprint.empty() ? nullptr : world->GetTerrainTracker(desc.terrain))
		{
			// Parts textured like the ground or lying on it become part of the terrain's patch.
			nstl::vector<STerraObjPart> grounded;
			nstl::vector<NGScene::SGeometryPart> standing;
			for (const NGScene::SGeometryPart &part : fixedParts)
			{
				const CTerrainMaterialChecker *checker = world->GetMaterialChecker();
				if ((checker != nullptr && checker->IsTerrainMaterial(part.material)) || IsTerrainAlignedMaterial(part.material))
				{
					STerraObjPart merged;
					merged.geometry = part.mesh;
					merged.material = part.material;
					merged.index = part.partIndex;
					merged.secondFlag = part.secondFlag;
					grounded.push_back(merged);
				}
				else
					standing.push_back(part);
			}
			fixedParts = standing;
			out->push_back(new CTerraObjMesh(placement, tracker, desc.footprint, desc.gridSelector, desc.tag.objectValue, grounded));
		}
		if (!fixedParts.empty())
			out->push_back(BuildFixedMesh(world, fixedParts, placement, desc.tag, fader));
	}
	else
		movingParts.insert(movingParts.end(), fixedParts.begin(), fixedParts.end());

	if (desc.model != nullptr && desc.model->Skeleton && desc.animSet != nullptr && !desc.animSet->animations.empty())
	{
		CObj<NAnimation::CSkeletonAnimator> animator =
			NAnimation::CreateSkeletonAnimator(NAnimation::SSkeletonKey{desc.model->Skeleton->GetRecordNumber(), 0}, world->GetTime());
		if (!animator)
			return;
		animator->SetInputNode(shared->animator);
		out->push_back(animator.GetPtr());
		for (size_t i = 0; i < desc.keys.size(); ++i)
		{
			if (desc.keys[i].kind == KIND_HIDDEN)
			{
				const uint32_t next = i + 1 < desc.keys.size() ? desc.keys[i + 1].startTime : OPEN_END;
				hidden->AddSegment(desc.keys[i].startTime, next, 0.0f);
				continue;
			}
			PlayKey(world, desc, i, animator, shared, out);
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
		// The scene draws skinned parts once it can skin them; until then the
		// parts follow the object's transform as they are.
		for (NGScene::SGeometryPart &part : movingParts)
			part.skinned = 0;
		NGScene::SAnimatedModel animated;
		animated.model = desc.model;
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
