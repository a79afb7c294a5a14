#pragma once
// The creatures the town offers stand in the fort's yard as animated
// figures on the yard's named places: war machines on "ph_wm", small
// creatures on "ph1_8" down to "ph1_1", large ones on "ph2_6" down to
// "ph2_1", each list used from its start; a creature whose list is used up
// gets no figure.
#include <cstdint>

#include "fileio/bin_saver.h"
#include "misc/nstl/string.h"
#include "misc/nstl/vector.h"
#include "scene/animation/skeleton_animator.h"
#include "scene/nodes/scene_nodes.h"
#include "world/state/recruit_offer.h"

namespace NGScene
{
class CGameView;
}
namespace NWorld
{
class IArenaTownBase;
}

namespace NUI
{
struct SReserveFigure
{
	CObj<NGScene::CCFBTransform> placement;
	CObj<NAnimation::CSkeletonAnimator> animator;
	CObj<CObjectBase> object;

	// Chunks 2 placement, 3 animator, 4 scene object.
	int Serialize(IBinSaver &saver);
};

struct SFigurePlace
{
	int32_t nCreature = 0;
	nstl::string place;
};

// Every creature of every offer in order, with the place it stands on; the
// creatures without a place are left out.
nstl::vector<SFigurePlace> AssignFigurePlaces(const nstl::vector<NWorld::SRecruitOffer> &offers);

// Makes the figures in the view, timed by clock, at the yard's places
// (missing places are skipped).
void PlaceReserveFigures(NWorld::IArenaTownBase *yard, NGScene::CGameView *view, CFuncBase<uint32_t> *clock,
	const nstl::vector<NWorld::SRecruitOffer> &offers, nstl::vector<SReserveFigure> *figures);
} // namespace NUI
