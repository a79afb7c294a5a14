// The scripted scenario of the computer player: from a set day on, the
// seeking hero walks straight for the target hero and then for the target
// town of another player, without trying plans.
#include "world/computer/player_ai.h"

#include "world/advmap/adv_map_commands.h"
#include "world/advmap/movement_rules.h"
#include "world/kingdom/hero.h"
#include "world/rules/cell_geometry.h"

namespace NWorld
{
namespace
{
// Sends the seeking hero to a target found by name on its own floor. MakeScriptedMove, called from
// hero selection, asks FindScenarioTarget for each kind in turn and posts a walk to the first one
// that has a path, without a trial or a score. The two values here are the kinds passed between
// the methods.
constexpr int TARGET_HERO = 1;
constexpr int TARGET_TOWN = 2;
} // namespace

IAdvMapObject *CPlayerAI::FindScenarioTarget(IAdvMapFloor *floor, int kind) const
{
	// The day must be above 12, so day 13 is the first with a target.
	if (!IsValid(pWorld) || !IsValid(floor) || pWorld->GetDay() <= SCRIPTED_TARGET_DAY)
		return nullptr;
	const SAIScenarioNames &names = GetAIScenarioNames();
	const nstl::wstring &name = kind == TARGET_HERO ? names.targetHero : names.targetTown;
	if (name.empty())
		return nullptr;
	for (const CPtr<IAdvMapObject> &object : floor->GetInteractiveObjects())
	{
		if (!IsValid(object))
			continue;
		if (kind == TARGET_HERO)
		{
			IAdvMapHero *hero = dynamic_cast<IAdvMapHero *>(object.GetPtr());
			CHero *target = hero != nullptr ? hero->GetHero() : nullptr;
			if (IsValid(target) && target->GetInfo().wszName == name)
				return object;
		}
		else if (IAdvMapTown *town = dynamic_cast<IAdvMapTown *>(object.GetPtr()))
		{
			if (town->GetName() == name && town->GetOwner() != pPlayer.GetPtr())
				return object;
		}
	}
	return nullptr;
}

void CPlayerAI::MakeScriptedMove(IAdvMapHero *mapHero)
{
	// Set first because each outcome leads back to hero selection; after a posted walk the hero
	// stays current and may be sent on.
	nState = STATE_SELECT_HERO;
	IAdvMapObject *heroObject = dynamic_cast<IAdvMapObject *>(mapHero);
	if (!IsValid(heroObject))
	{
		FinishHero();
		return;
	}
	const int floorIndex = heroObject->GetFloor();
	IAdvMapFloor *floor = pWorld->GetFloor(floorIndex);
	const TCell heroTile = GetObjectCell(heroObject);
	// The order matters: the town is tried only when the target hero is missing or cannot be
	// reached.
	for (int kind : {TARGET_HERO, TARGET_TOWN})
	{
		IAdvMapObject *target = FindScenarioTarget(floor, kind);
		if (!IsValid(target) || target->GetActiveCells().empty())
			continue;
		const CVec2 &offset = target->GetActiveCells()[0];
		const TCell tile = GetObjectCell(target);
		TCellPath path;
		FindHeroPath(&path, pWorld, heroTile, TCell(tile.x + int32_t(offset.x), tile.y + int32_t(offset.y)), floorIndex,
			target, mapHero, true);
		if (path.empty())
			continue;
		TrimPathAtBlockedCell(&path, pWorld, floorIndex, mapHero->HasShip());
		Post(new CSetWalkPathCmd(pWorld, mapHero, path));
		Post(new CStartMoveHeroCmd(pWorld, mapHero));
		return;
	}
	// Without this the next step would select the same hero again, with nothing changed.
	FinishHero();
}
} // namespace NWorld
