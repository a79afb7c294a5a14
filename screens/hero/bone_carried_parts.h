#pragma once
// Models whose pieces each lean wholly on one bone of their skeleton (the
// spell book, the hero screen's figure), drawn as rigid parts that their
// bones carry: each part's rest placement followed by its bone's pose from
// the skeleton animator. The scene blends no skins, so this is how such a
// model moves with its animation.
#include <cstdint>

#include "anim/model_file_object.h"
#include "misc/nstl/vector.h"
#include "scene/animation/skeleton_animator.h"
#include "scene/nodes/scene_nodes.h"
#include "scene/view/view_objects.h"

namespace NDb
{
struct SModel;
}
namespace NGScene
{
class CGameView;
}

namespace NUI
{
// The model's geometry file as it was read (null when it cannot be).
const NAnimation::SFileInfo *GetModelGeometryInfo(const NDb::SModel *model, CObj<NAnimation::CModelFile> *holder);
// The bone the part's first vertex leans on, or -1.
int32_t GetPartBone(const NAnimation::SFileInfo *info, int32_t part);
// The part's rest placement (the inverse of its bone's rest world matrix) as
// a node carried by the bone of the animator; null without the bone. The
// rest placement's own node goes to *rest.
CFuncBase<SFBTransform> *MakeBonePlacement(const NAnimation::SFileInfo *info, const NDb::SModel *model, NAnimation::CSkeletonAnimator *animator,
	int32_t bone, CObj<NGScene::CCFBTransform> *rest);
// Every entry of the list with a material, as an object of its own on its
// bone's placement, gathered in one render node (no reference taken; null
// without a view, animator or file); the view's trace finds the part index
// in bits 24 to 31 of a hit part's id. The parts' rest placements go to *rests.
CObjectBase *MakeBoneCarriedObject(NGScene::CGameView *view, const NDb::SModel *model, NAnimation::CSkeletonAnimator *animator,
	const NAnimation::SFileInfo *info, nstl::vector<NGScene::SGeometryPart> parts, nstl::vector<CObj<NGScene::CCFBTransform>> *rests);
// Takes an object made above out of sight before it is let go: the scene's
// combined geometry keeps the parts it holds, so they are shrunk to nothing.
void RetireBoneCarriedObject(nstl::vector<CObj<NGScene::CCFBTransform>> *rests);
} // namespace NUI
