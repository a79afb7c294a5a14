#include "world/advmap/dialog_answer.h"

#include "misc/class_registry.h"
#include "world/advmap/adv_map_answer_commands.h"
#include "world/advmap/attack_hero_cmd.h"
#include "world/advmap/dialog_entries.h"
#include "world/advmap/hero_map_commands.h"
#include "world/advmap/visit_commands.h"
#include "world/kingdom/world_log.h"
#include "world/state/version_tracker.h"

DEFINE_REGISTRATION_UNIT(ComputerDialogAnswer)

namespace NWorld
{
namespace
{
// The world log answers computer players with this as soon as this unit is
// part of the program.
[[maybe_unused]] const bool installed = (SetComputerDialogAnswer(&AnswerDialogEntry), true);

// The command that answers the entry, null for the kinds that need none.
// Each entry is read through its own class; a reference the answer needs
// that is gone leaves the entry unanswered.
CWorldCmd *BuildAnswer(IWorld *world, IWorldDialogLogEntry *entry)
{
	switch (entry->GetType())
	{
	case DIALOG_CHEST:
		if (auto *chest = dynamic_cast<CChestDialogLogEntry *>(entry))
		{
			// The computer always takes the experience.
			auto *hero = dynamic_cast<IAdvMapHero *>(chest->GetHero());
			return hero != nullptr ? new CTakeChestCmd(world, hero, 0, chest->GetExperience()) : nullptr;
		}
		return nullptr;
	case DIALOG_LEVEL_UP:
		if (auto *levelUp = dynamic_cast<CLevelUpDialogLogEntry *>(entry))
		{
			if (levelUp->GetChoices().empty())
				return nullptr;
			return new CLevelUpCmd(world, levelUp->GetHero(), levelUp->GetChoices()[0].first, levelUp->GetStat(),
				levelUp->GetLevel());
		}
		return nullptr;
	case DIALOG_FIGHT_GUARDS:
		if (auto *guards = dynamic_cast<CFightGuardsDialogLogEntry *>(entry))
			return new CAttackHeroCmd(world, guards->GetHero(), dynamic_cast<CObjectBase *>(guards->GetGuarded()));
		return nullptr;
	case DIALOG_FLEE_FIGHT:
		if (auto *fight = dynamic_cast<CFleeFightDialogLogEntry *>(entry))
			return new CAttackHeroCmd(world, fight->GetHero(), dynamic_cast<CObjectBase *>(fight->GetMonster()));
		return nullptr;
	case DIALOG_BUILD_SHIP:
		if (auto *ship = dynamic_cast<CBuildShipDialogLogEntry *>(entry))
			return new CBuildShipCmd(world, entry->GetPlayer(), ship->GetShipyard());
		return nullptr;
	default:
		return nullptr;
	}
}

// Join or flee: the computer always accepts, the first guard stack joins
// the hero and the monster leaves the map.
void AnswerJoin(IWorld *world, CRMVersionTracker *tracker, CJoinFleeDialogLogEntry *join)
{
	IAdvMapHero *hero = join->GetHero();
	auto *monster = dynamic_cast<IAdvMapGuarded *>(join->GetMonster());
	if (!IsValid(hero) || !IsValid(monster) || monster->GetGuards().empty())
		return;
	CCreature *stack = monster->GetGuards()[0];
	if (!IsValid(stack))
		return;
	ExecuteCommand(tracker, new CJoinCreatureCmd(world, hero->GetHero(), stack, join->GetJoinSlot(), join->GetPrice()));
	ExecuteCommand(tracker, new CRemoveObjectCmd(world, dynamic_cast<CObjectBase *>(monster)));
}
} // namespace

void AnswerDialogEntry(CRMBase *worldObject, IWorldDialogLogEntry *entry)
{
	CObj<IWorldDialogLogEntry> held(entry);
	auto *world = dynamic_cast<IWorld *>(worldObject);
	if (!IsValid(world) || !IsValid(entry))
		return;
	CRMVersionTracker *tracker = world->GetVersionTracker2();
	if (tracker == nullptr)
		return;
	if (entry->GetType() == DIALOG_JOIN_FLEE)
	{
		if (auto *join = dynamic_cast<CJoinFleeDialogLogEntry *>(entry))
			AnswerJoin(world, tracker, join);
		return;
	}
	if (CWorldCmd *answer = BuildAnswer(world, entry))
		ExecuteCommand(tracker, answer);
}
} // namespace NWorld
