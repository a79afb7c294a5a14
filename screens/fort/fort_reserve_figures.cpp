/*
 * Gives the creatures on offer named places in the yard and builds a standing figure for each.
 * PlaceReserveFigures takes the creature and place pairs from AssignFigurePlaces, finds the
 * locator and model, and makes a transform, an animator where the model has a skeleton, and a
 * scene object. The figures are appended to the caller's list, which is not cleared first.
 */
#include "screens/fort/fort_reserve_figures.h"

#include <iterator>

#include "fileio/resource_db.h"
#include "misc/matrix.h"
#include "scene/records/animation_records.h"
#include "scene/view/game_view.h"
#include "world/records/db_creature.h"
#include "world/state/arena_town_interface.h"
#include "world/view/animation_kinds.h"

namespace NUI
{
namespace
{
const char *const WAR_MACHINE_PLACES[] = {"ph_wm"};
const char *const SMALL_PLACES[] = {"ph1_8", "ph1_7", "ph1_6", "ph1_5", "ph1_4", "ph1_3", "ph1_2", "ph1_1"};
const char *const LARGE_PLACES[] = {"ph2_6", "ph2_5", "ph2_4", "ph2_3", "ph2_2", "ph2_1"};
constexpr int32_t IDLE_ANIMATION = 0;
constexpr int FIGURE_TURN_DEGREES = -90;

bool IsWarMachine(int32_t creature) { return creature == 29 || creature == 31 || creature == 32; }

// Hands out names in array order, so the first small creature gets "ph1_8". Once the list is used
// up Take returns null and the creature gets no figure.
struct SPlaceList
{
	const char *const *names;
	size_t count;
	size_t next = 0;

	const char *Take() { return next < count ? names[next++] : nullptr; }
};
} // namespace

int SReserveFigure::Serialize(IBinSaver &saver)
{
	saver.AddObj(2, &placement);
	saver.AddObj(3, &animator);
	saver.AddObj(4, &object);
	return 0;
}

// The three lists are shared by all offers, and the available count plays no part. Creatures of
// size 1, 2 and 1 get "ph1_8", "ph2_6" and "ph1_7"; a ninth small one is left out.
nstl::vector<SFigurePlace> AssignFigurePlaces(const nstl::vector<NWorld::SRecruitOffer> &offers)
{
	SPlaceList machines{WAR_MACHINE_PLACES, std::size(WAR_MACHINE_PLACES)};
	SPlaceList small{SMALL_PLACES, std::size(SMALL_PLACES)};
	SPlaceList large{LARGE_PLACES, std::size(LARGE_PLACES)};
	nstl::vector<SFigurePlace> places;
	for (const NWorld::SRecruitOffer &offer : offers)
		for (int32_t creature : offer.creatures)
		{
			const NDb::SCreature *record = NDb::Get<NDb::SCreature>(creature);
			// War machines are picked by number before size is looked at. A creature without a
			// record takes a small place, which then stays empty because PlaceReserveFigures skips
			// it.
			SPlaceList &list = IsWarMachine(creature) ? machines : (record == nullptr || record->size <= 1 ? small : large);
			if (const char *name = list.Take())
				places.push_back(SFigurePlace{creature, nstl::string(name)});
		}
	return places;
}

void PlaceReserveFigures(NWorld::IArenaTownBase *yard, NGScene::CGameView *view, CFuncBase<uint32_t> *clock,
	const nstl::vector<NWorld::SRecruitOffer> &offers, nstl::vector<SReserveFigure> *figures)
{
	if (yard == nullptr || view == nullptr)
		return;
	for (const SFigurePlace &place : AssignFigurePlaces(offers))
	{
		NWorld::ILocator *locator = yard->FindLocator(place.place);
		const NDb::SCreature *creature = NDb::Get<NDb::SCreature>(place.nCreature);
		const NDb::SCharacter *character = creature != nullptr ? creature->character.GetPtr() : nullptr;
		if (locator == nullptr || character == nullptr || character->model.GetPtr() == nullptr)
			continue;
		// The yard's places are stored y-up.
		const CVec3 at = locator->GetPlacement().GetTranslation();
		// Height moves from y to z and the old z is negated: (1, 2, 3) becomes (1, -3, 2).
		const CVec3 position(at.x, -at.z, at.y);
		SReserveFigure figure;
		SFBTransform transform;
		MakeFBTransformDegrees(&transform, position, FIGURE_TURN_DEGREES);
		figure.placement = new NGScene::CCFBTransform(transform);
		const NDb::SModel *model = character->model.GetPtr();
		if (model->Skeleton)
			figure.animator = NAnimation::CreateSkeletonAnimator(NAnimation::SSkeletonKey{model->Skeleton->GetRecordNumber(), 0}, clock);
		if (figure.animator)
		{
			// The animator and the scene object share this one transform node, so the skeleton and
			// the figure stand at the same spot.
			figure.animator->SetInputNode(figure.placement);
			const int32_t idle = NVisit::FindAnimationByKind(character->animSet.GetPtr(), IDLE_ANIMATION);
			// A negative result means that the set has no such animation; the figure is still
			// made, with nothing playing.
			if (idle >= 0)
				figure.animator->PlayAnimation(0, NAnimation::SAnimationKey{idle, 0}, true, 1.0f, 1.0f, -1);
		}
		nstl::vector<NGScene::SGeometryPart> parts;
		view->CreateGeometryParts(model, &parts, figure.animator ? 1 : 0, 0);
		NGScene::SFixedPlacement fixed;
		fixed.node = figure.placement;
		NGScene::SObjectBound bound;
		NGScene::SCreateInfo info;
		if (figure.animator)
		{
			NGScene::SAnimatedModel animated;
			animated.model = model;
			animated.animator = figure.animator;
			figure.object = view->CreateAnimatedObject(parts, fixed, bound, &animated, info, nullptr);
		}
		else
			figure.object = view->CreateAnimatedObject(parts, fixed, bound, nullptr, info, nullptr);
		figures->push_back(figure);
	}
}
} // namespace NUI
