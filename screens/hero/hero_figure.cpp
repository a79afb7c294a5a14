#include "screens/hero/hero_figure.h"

#include "scene/records/animation_records.h"
#include "scene/view/game_view.h"

namespace NUI
{
bool CHeroFigure::Create(NGScene::CGameView *view)
{
	object = nullptr;
	animator = nullptr;
	bAnimated = 0;
	clock = new CCTime(0);
	clock->IncrementVersion();
	const NDb::SModel *model = NDb::Get<NDb::SModel>(MODEL);
	if (view == nullptr || model == nullptr || !model->Skeleton)
		return false;
	nstl::vector<NGScene::SGeometryPart> parts;
	view->CreateGeometryParts(model, &parts, 1, 0);
	animator = NAnimation::CreateSkeletonAnimator(NAnimation::SSkeletonKey{model->Skeleton->GetRecordNumber(), 0}, clock);
	if (!animator)
		return false;
	SFBTransform placement;
	MakeFBTransformScale(&placement, CVec3(0, 0, 0), 1.0f);
	animator->SetInputNode(new NGScene::CCFBTransform(placement));
	const NDb::SAnimSet *set = NDb::Get<NDb::SAnimSet>(ANIMATION_SET);
	if (set != nullptr && static_cast<int32_t>(set->animations.size()) > ANIMATION && set->animations[ANIMATION].animation)
	{
		const NAnimation::SAnimationKey key{set->animations[ANIMATION].animation->GetRecordNumber(), 0};
		animator->PlayAnimation(0, key, true, 1.0f, 1.0f, -1);
		bAnimated = 1;
	}
	NGScene::SAnimatedModel animated;
	animated.model = model;
	animated.animator = animator;
	NGScene::SFixedPlacement fixed;
	fixed.value = placement;
	object = view->CreateAnimatedObject(parts, fixed, NGScene::SObjectBound(), &animated, NGScene::SCreateInfo(), nullptr);
	return object.GetPtr() != nullptr;
}

void CHeroFigure::SetTime(uint32_t time)
{
	if (!clock || clock->GetValue() == time)
		return;
	clock->SetValue(time);
	clock->IncrementVersion();
}

int CHeroFigure::Serialize(IBinSaver &saver)
{
	saver.AddObj(2, &clock);
	saver.AddObj(3, &object);
	saver.AddObj(4, &animator);
	saver.Add(5, &bAnimated);
	return 0;
}
} // namespace NUI
