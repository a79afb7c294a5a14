/*
 * Decides when a battle is over and settles what its outcome means for both sides' heroes.
 * CheckReinforcement can put a new stack into a defeated army, so it only helps when it runs
 * before CheckCombatEnd, which ends the battle for a defeated army through a CFinishCombat
 * command. AwardCombatEnd takes the loser and the result and works through the awards in a fixed
 * order. The new stack and the finish run on the battle's tracker, the winner's follow-up visits
 * on the world's.
 */
#include "world/combat/combat_end.h"

#include "world/advmap/enter_town_cmd.h"
#include "world/advmap/visit_commands.h"
#include "world/combat/combat_commands.h"
#include "world/combat/combat_unit_commands.h"
#include "world/kingdom/artifact.h"
#include "world/kingdom/creature.h"
#include "world/kingdom/hero.h"
#include "world/state/player_interface.h"
#include "world/state/version_tracker.h"

namespace NWorld
{
namespace
{
bool AddReinforcementStack(ICombat *combat, ICombatArmy *army, bool side)
{
	const CObj<CWorldCmd> command =
		new CAddCombatCreatureCmd(combat, army, REINFORCEMENT_CREATURE, 1, REINFORCEMENT_ROW, side);
	return ExecuteCommand(combat->GetVersionTracker(), command);
}
// One hook shared by all battles. While it is null no stack is added, though the side's single
// chance is still used up.
TCombatReinforcer combatReinforcer = &AddReinforcementStack;

CHero *GetWorldHero(ICombatArmy *army)
{
	// Each link from army to combat hero to world hero is checked, so an army without a hero gives
	// null instead of failing.
	ICombatHero *unit = IsValid(army) ? army->GetHero() : nullptr;
	CHero *hero = IsValidObject(unit) ? unit->GetHero() : nullptr;
	return IsValidObject(hero) ? hero : nullptr;
}

bool HasLivingSlot(CHero *hero)
{
	for (const CObj<CCreature> &stack : hero->GetArmy())
		if (IsValid(stack) && stack->GetCount() != 0)
			return true;
	return false;
}

// Takes a newly made command and holds it for as long as it executes.
void RunAtOnce(IWorld *world, CWorldCmd *command)
{
	const CObj<CWorldCmd> held(command);
	ExecuteCommand(world->GetVersionTracker(), held);
}

void PayExperience(IWorld *world, ICombatArmy *loser, CHero *winnerHero, int32_t result)
{
	if (winnerHero != nullptr)
		winnerHero->AddExperience(GetCombatExperience(loser, result), world);
}

// Needs both heroes. Only the loser's unequipped list is handed over, and it is cleared afterwards
// so that no artifact stays listed with both.
void HandOverArtifacts(CHero *winnerHero, CHero *loserHero)
{
	// A copy: equipping may touch the lists while they are walked.
	const nstl::vector<CObj<CArtifact>> carried = loserHero->GetUnequipped();
	for (const CObj<CArtifact> &artifact : carried)
		if (IsValid(artifact))
			winnerHero->EquipArtifact(artifact, -1);
	loserHero->ClearUnequipped();
}

void PayForSurrender(ICombatArmy *loser)
{
	IPlayer *player = loser->GetPlayer();
	if (!IsValidObject(player))
		return;
	SResources resources = player->GetResources();
	// Only gold is charged, and it stops at zero: 300 gold against a price of 500 leaves 0, not
	// -200.
	resources.nGold -= loser->GetSurrenderCost();
	if (resources.nGold < 0)
		resources.nGold = 0;
	player->SetResources(resources);
}

void SendLoserHeroAway(IWorld *world, ICombatArmy *loser, CHero *loserHero, int32_t result)
{
	// Keeps the hero alive while the pool calls move it.
	const CObj<CHero> held(loserHero);
	if (result == COMBAT_RESULT_BEATEN)
		world->PoolHeroDefault(loserHero);
	else if (result == COMBAT_RESULT_RETREAT)
		world->PoolHeroReset(loserHero);
	else if (result == COMBAT_RESULT_SURRENDER)
	{
		world->PoolHero(loserHero);
		PayForSurrender(loser);
	}
	// Runs after the pooling, so the check sees the hero already gone. A result outside the three
	// kinds pools nobody but still gets here.
	world->CheckGameState();
}
} // namespace

int32_t GetCombatExperience(ICombatArmy *loser, int32_t result)
{
	if (!IsValid(loser))
		return 0;
	// A loser that started with 1200 health and has 200 left gives 1000. A beaten hero and a town
	// raise that to 2000; after a retreat from the same town it is 1500.
	int32_t experience = loser->GetStartHealth() - loser->GetCurrentHealth();
	if (GetWorldHero(loser) != nullptr && result == COMBAT_RESULT_BEATEN)
		experience += BEATEN_HERO_EXPERIENCE;
	if (IsValidObject(loser->GetTown()))
		experience += BEATEN_TOWN_EXPERIENCE;
	return experience;
}

TCombatReinforcer SetCombatReinforcer(TCombatReinforcer reinforcer)
{
	const TCombatReinforcer previous = combatReinforcer;
	combatReinforcer = reinforcer;
	return previous;
}

void CheckReinforcement(ICombat *combat, ICombatArmy *army)
{
	if (!IsValidObject(combat) || !IsValid(army) || !army->IsDefeated())
		return;
	ICombatHero *hero = army->GetHero();
	if (!IsValidObject(hero) || !hero->HasSkill(REINFORCEMENT_SKILL))
		return;
	const bool side = army == combat->GetArmy(1);
	if (combat->HasReinforced(side))
		return;
	// Marked before the stack is added, so a failed attempt also counts and is not repeated.
	combat->SetReinforced(side);
	if (combatReinforcer != nullptr)
		combatReinforcer(combat, army, side);
}

bool CheckCombatEnd(ICombat *combat, IWorld *world)
{
	if (!IsValidObject(combat) || combat->IsFinished())
		return false;
	ICombatArmy *loser = FindDefeatedArmy(combat);
	if (loser == nullptr)
		return false;
	const CObj<CWorldCmd> finish = new CFinishCombat(world, combat, loser, COMBAT_RESULT_BEATEN);
	ExecuteCommand(combat->GetVersionTracker(), finish);
	return true;
}

ICombatArmy *FindDefeatedArmy(ICombat *combat)
{
	// When both armies are defeated at once, army 1 is the loser.
	for (int side : {1, 0})
	{
		ICombatArmy *army = combat->GetArmy(side);
		if (IsValid(army) && army->IsDefeated())
			return army;
	}
	return nullptr;
}

void ReturnVisitBonuses(ICombat *combat)
{
	for (int side : {1, 0})
		if (CHero *hero = GetWorldHero(combat->GetArmy(side)))
			hero->ClearVisitBonuses();
}

void AwardCombatEnd(IWorld *world, ICombat *combat, ICombatArmy *loser, int32_t result)
{
	if (!IsValidObject(world) || !IsValidObject(combat) || !IsValid(loser))
		return;
	const CObj<ICombatArmy> winner(combat->GetEnemyArmy(loser));
	if (!IsValid(winner))
		return;
	// Both heroes are looked up before anyone is pooled; all later steps work from these two
	// pointers.
	CHero *winnerHero = GetWorldHero(winner);
	CHero *loserHero = GetWorldHero(loser);
	const CObj<CHero> heldWinner(winnerHero);

	// Paid first, while the loser still has the hero and the health losses that the sum is read
	// from.
	PayExperience(world, loser, winnerHero, result);
	winner->SettleArmy();
	if (winnerHero != nullptr && loserHero != nullptr)
		HandOverArtifacts(winnerHero, loserHero);
	if (loserHero != nullptr)
		SendLoserHeroAway(world, loser, loserHero, result);

	IAdvMapGuarded *guarded = loser->GetGuardedObject();
	if (IsValidObject(guarded))
		guarded->OnGuardsDefeated(world);
	// A winner whose every stack died leaves the map like a beaten hero.
	if (winnerHero != nullptr && !HasLivingSlot(winnerHero))
		world->PoolHeroReset(winnerHero);

	if (winnerHero == nullptr)
		return;
	// Monsters are left out: beating them opens nothing to visit, while any other guarded object
	// is visited at once by the winner's hero.
	if (IsValidObject(guarded) && dynamic_cast<IAdvMapMonster *>(guarded) == nullptr)
		RunAtOnce(world, new CHeroVisitCmd(world, world->FindHero(winnerHero), guarded));
	if (IAdvMapTown *town = loser->GetTown(); IsValidObject(town))
		RunAtOnce(world, new CEnterTownCmd(world, world->FindHero(winnerHero), town, nullptr));
}
} // namespace NWorld
