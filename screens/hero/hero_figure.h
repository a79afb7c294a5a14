#pragma once
// The animated figure that stands on the hero screen's backdrop: the figure
// model posed by a skeleton animator that loops one entry of its animation
// set, driven by a clock of its own that the screen advances. Each piece of
// the figure leans on one bone and is carried by it.
#include <cstdint>

#include "anim/model_file_object.h"
#include "fileio/bin_saver.h"
#include "fileio/value_nodes.h"
#include "scene/animation/skeleton_animator.h"
#include "scene/nodes/scene_nodes.h"

namespace NGScene
{
class CGameView;
}

namespace NUI
{
class CHeroFigure
{
public:
	static constexpr int32_t MODEL = 5550;
	static constexpr int32_t ANIMATION_SET = 26;
	static constexpr int32_t ANIMATION = 9;

	// Makes the figure in the view at the model's own place, its clock at 0.
	// False (and nothing shown) without a view, model or skeleton; without
	// the animation set's entry the figure stands still.
	bool Create(NGScene::CGameView *view);
	// The animation time in milliseconds.
	void SetTime(uint32_t time);
	uint32_t GetTime() const { return clock ? clock->GetValue() : 0; }
	CObjectBase *GetObject() const { return object.GetPtr(); }
	NAnimation::CSkeletonAnimator *GetAnimator() const { return animator.GetPtr(); }
	bool IsAnimated() const { return bAnimated != 0; }

	// Chunks 2 clock, 3 scene object, 4 animator, 5 animated (one byte),
	// 6 the pieces' placements.
	int Serialize(IBinSaver &saver);

private:
	CObj<CCTime> clock;
	CObj<CObjectBase> object;
	CObj<NAnimation::CSkeletonAnimator> animator;
	uint8_t bAnimated = 0;
	nstl::vector<CObj<NGScene::CCFBTransform>> placements;
	CObj<NAnimation::CModelFile> geometry;
};
} // namespace NUI
