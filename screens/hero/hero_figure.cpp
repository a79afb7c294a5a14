/*
 * Builds an animated model from bone-carried parts and drives it by a clock. Create wires the
 * clock into a skeleton animator, starts the loop and hangs the parts on the animator's bones;
 * from then on SetTime alone moves the figure.
 */
#include "screens/hero/hero_figure.h"

#include "scene/records/animation_records.h"
#include "scene/view/game_view.h"
#include "screens/hero/bone_carried_parts.h"

namespace NUI
{
bool CHeroFigure::Create(NGScene::CGameView *view)
{
	// Create may run again on a live figure, so the old parts are shrunk before their object is
	// released.
	RetireBoneCarriedObject(&placements);
	object = nullptr;
	animator = nullptr;
	bAnimated = 0;
	// Made before the early returns, so the figure has a clock even when Create fails.
	clock = new CCTime(0);
	clock->IncrementVersion();
	const NDb::SModel *model = NDb::Get<NDb::SModel>(MODEL);
	if (view == nullptr || model == nullptr || !model->Skeleton)
		return false;
	nstl::vector<NGScene::SGeometryPart> parts;
	view->CreateGeometryParts(model, &parts, 0, 0);
	animator = NAnimation::CreateSkeletonAnimator(NAnimation::SSkeletonKey{model->Skeleton->GetRecordNumber(), 0}, clock);
	if (!animator)
		return false;
	SFBTransform placement;
	MakeFBTransformScale(&placement, CVec3(0, 0, 0), 1.0f);
	animator->SetInputNode(new NGScene::CCFBTransform(placement));
	const NDb::SAnimSet *set = NDb::Get<NDb::SAnimSet>(ANIMATION_SET);
	// Entry 9 needs a set of at least ten animations.
	if (set != nullptr && static_cast<int32_t>(set->animations.size()) > ANIMATION && set->animations[ANIMATION].animation)
	{
		const NAnimation::SAnimationKey key{set->animations[ANIMATION].animation->GetRecordNumber(), 0};
		animator->PlayAnimation(0, key, true, 1.0f, 1.0f, -1);
		bAnimated = 1;
	}
	object = MakeBoneCarriedObject(view, model, animator, GetModelGeometryInfo(model, &geometry), parts, &placements);
	return object.GetPtr() != nullptr;
}

void CHeroFigure::SetTime(uint32_t time)
{
	// An unchanged time raises no version, which spares the dependent nodes an update.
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
	saver.AddObjVector(6, &placements);
	return 0;
}
} // namespace NUI
