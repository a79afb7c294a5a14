/*
 * Decides what happens when a hero reaches an object on the adventure map. InteractWithObject
 * sorts the object by its interfaces and either runs a world command at once through Run or puts a
 * dialog entry in the world log through AddToLog, which leaves the choice to the player. Monsters
 * go on to MeetMonster, which picks between joining, fleeing or fighting, and attack by
 * disposition, strength and random draws. The draws and the trial join both work on the world's
 * version tracker.
 */
#include "world/advmap/hero_arrival.h"

#include "world/advmap/adv_map_shipyard.h"
#include "world/advmap/attack_hero_cmd.h"
#include "world/advmap/dialog_entries.h"
#include "world/advmap/enter_town_cmd.h"
#include "world/advmap/visit_commands.h"
#include "world/kingdom/army_evaluation.h"
#include "world/kingdom/creature.h"
#include "world/kingdom/hero.h"
#include "world/kingdom/world_log.h"
#include "world/records/db_creature.h"
#include "world/rules/random_draw.h"
#include "world/state/player_interface.h"
#include "world/state/version_tracker.h"

namespace NWorld
{
namespace
{
// Two missing players do not count as the same, so an object without an owner is never the hero's
// own.
bool SamePlayer(IPlayer *a, IPlayer *b) { return a != nullptr && a == b; }

void Run(IWorld *world, CWorldCmd *command)
{
	// Callers pass a freshly made command; this reference owns it until the call returns.
	const CObj<CWorldCmd> held(command);
	ExecuteCommand(world->GetVersionTracker(), held);
}

void AddToLog(IWorld *world, IWorldDialogLogEntry *entry)
{
	// Taken before the log is looked up, so the entry is released even when there is no log.
	const CObj<IWorldDialogLogEntry> held(entry);
	CWorldLogList *log = world->GetWorldLog();
	// For a computer player the log has the entry answered at once, so hero and monster may
	// already have changed when this returns.
	if (IsValidObject(log))
		log->Add(held);
}

bool HasDiplomacy(CHero *hero) { return hero->GetSkillLevel(DIPLOMACY_SKILL) > 0; }

int32_t GetHeroTerrainValue(CHero *hero) { return hero->GetInfo().nNativeTerrain; }

// The band's first stack, null when it has none.
CCreature *GetFirstStack(IAdvMapGuarded *guarded)
{
	const nstl::vector<CObj<CCreature>> &stacks = guarded->GetGuards();
	if (stacks.empty() || !IsValidObject(stacks[0].GetPtr()))
		return nullptr;
	return stacks[0];
}

// The hero's army would not destroy the band at once, its blow scaled by the factor.
bool IsBandTooStrong(CHero *hero, IAdvMapGuarded *band, float factor)
{
	SArmyEvaluation evaluation;
	EvaluateMapArmies(&evaluation, hero->GetArmy(), band->GetGuards());
	return !IsSideZeroBeatenWithFactor(evaluation, factor);
}

// The strength test comes first and can end in an attack. Otherwise a first draw may give a free
// join, and a second one a paid join; whatever fails ends in the flee or fight dialog.
void MeetFriendlyBand(IWorld *world, IAdvMapHero *hero, IAdvMapMonster *monster, IAdvMapGuarded *band, CCreature *first, int32_t slot)
{
	CHero *worldHero = hero->GetHero();
	const bool diplomacy = HasDiplomacy(worldHero);
	if (IsBandTooStrong(worldHero, band, GetMonsterMeetingFactor(monster->GetStrengthClass(), diplomacy)))
	{
		AttackMonster(world, hero, monster);
		return;
	}
	// The score reaches at most 10 + 5 + 5 = 20.
	int32_t score = 0;
	NDb::SCreature *creature = first->GetCreature();
	if (creature != nullptr && GetHeroTerrainValue(worldHero) == creature->nativeTerrain)
		score += 10;
	if (worldHero->HasCreatureType(first))
		score += 5;
	if (diplomacy)
		score += 5;
	// With score 20 a draw of 18 passes (19 < 20) and 19 does not. The draw is made even at score
	// 0.
	if (DrawPercent(world) + 1 < score)
	{
		if (slot >= 0)
			OfferJoin(world, hero, monster, slot, SResources());
		else
			OfferFleeFight(world, hero, monster);
		return;
	}
	// The limit itself still passes: at 10 a draw of 9 is enough, as 9 + 1 <= 10.
	const int32_t limit = diplomacy ? 50 : 10;
	const SResources price = GetJoinPrice(first, diplomacy);
	IPlayer *player = hero->GetPlayer();
	// A count of at least 1 means the player can pay the whole price once.
	const bool affordable = IsValidObject(player) && player->GetResources().GetAffordableCount(price) >= 1.0f;
	// The second draw is made only when the band could join and be paid.
	if (slot >= 0 && affordable && DrawPercent(world) + 1 <= limit)
		OfferJoin(world, hero, monster, slot, price);
	else
		OfferFleeFight(world, hero, monster);
}
} // namespace

int32_t DrawPercent(IWorld *world)
{
	const uint32_t r = static_cast<uint32_t>(world->GetVersionTracker()->Random());
	return ScaleRandomDraw(r, 100);
}

// Any class outside 0 to 2, negative ones included, gets 0.8. Diplomacy adds a flat 0.1, so class
// 1 goes from 1.1 to 1.2.
float GetMonsterMeetingFactor(int32_t strengthClass, bool hasDiplomacy)
{
	float factor = 0.8f;
	if (strengthClass == 0)
		factor = 1.2f;
	else if (strengthClass == 1)
		factor = 1.1f;
	else if (strengthClass == 2)
		factor = 1.0f;
	return hasDiplomacy ? factor + 0.1f : factor;
}

// The price covers the whole stack: five creatures at 100 gold each cost 500, which becomes 1500,
// or 1000 with diplomacy. Without a valid stack or creature record the price stays at its default.
SResources GetJoinPrice(CCreature *stack, bool hasDiplomacy)
{
	SResources price;
	NDb::SCreature *creature = IsValidObject(stack) ? stack->GetCreature() : nullptr;
	if (creature == nullptr)
		return price;
	creature->cost.Multiply(&price, stack->GetCount());
	return price.Multiply(&price, hasDiplomacy ? 2 : 3);
}

// Finds the slot by really adding the stack to the hero and then rolling the world back, so the
// answer follows the same rules as a real join.
int32_t FindJoinSlot(IWorld *world, CHero *hero, CCreature *stack)
{
	if (!IsValidObject(world) || !IsValidObject(hero) || !IsValidObject(stack))
		return -1;
	CRMVersionTracker *tracker = world->GetVersionTracker();
	// The commit must come before the trial, since its version is what the restore returns to.
	const int32_t version = tracker->CommitVersion();
	const int answer = hero->AddCreatures(stack, -1);
	tracker->RestoreVersion(version);
	// AddCreatures counts from one here: 3 means slot 2, and 0 becomes -1, which callers read as
	// no room.
	return answer - 1;
}

// The tests run in a fixed order and each branch returns, so an object with several interfaces is
// handled by the first that matches.
void InteractWithObject(CObjectBase *object, IAdvMapHero *hero, IWorld *world)
{
	if (!IsValidObject(object) || !IsValidObject(hero) || !IsValidObject(world) || !IsValidObject(hero->GetHero()))
		return;
	if (dynamic_cast<IAdvMapObject *>(object) == nullptr)
		return;
	IPlayer *player = hero->GetPlayer();
	if (IAdvMapHero *other = dynamic_cast<IAdvMapHero *>(object))
	{
		if (!SamePlayer(player, other->GetPlayer()))
			Run(world, new CAttackHeroCmd(world, hero, object));
		return;
	}
	if (IAdvMapShip *ship = dynamic_cast<IAdvMapShip *>(object))
	{
		// The fight is with the hero aboard, not with the ship. An empty ship is visited only by a
		// hero who has none yet.
		IAdvMapHero *aboard = ship->GetHero();
		if (IsValidObject(aboard))
		{
			if (!SamePlayer(player, aboard->GetPlayer()))
				Run(world, new CAttackHeroCmd(world, hero, aboard));
		}
		else if (!hero->HasShip())
			Run(world, new CHeroVisitCmd(world, hero, object));
		return;
	}
	if (dynamic_cast<IAdvMapInteractive *>(object) == nullptr)
		return;
	IAdvMapFlagged *flagged = dynamic_cast<IAdvMapFlagged *>(object);
	const bool own = flagged != nullptr && SamePlayer(player, flagged->GetOwner());
	// Own objects and those with no guards left are visited directly. This branch returns before
	// the removal check at the end, so that check never applies to guarded objects.
	if (IAdvMapGuarded *guarded = dynamic_cast<IAdvMapGuarded *>(object))
	{
		if (IAdvMapMonster *monster = dynamic_cast<IAdvMapMonster *>(object))
			MeetMonster(world, hero, monster);
		else if (!own && !guarded->GetGuards().empty())
			AddToLog(world, new CFightGuardsDialogLogEntry(world->GetVersionTracker(), player, hero, guarded));
		else
			Run(world, new CHeroVisitCmd(world, hero, object));
		return;
	}
	if (IAdvMapTown *town = dynamic_cast<IAdvMapTown *>(object))
	{
		// A foreign town that is not occupied is entered without a fight. The null player makes
		// the command use the hero's.
		if (!own && town->IsOccupied())
			Run(world, new CAttackHeroCmd(world, hero, object));
		else
			Run(world, new CEnterTownCmd(world, hero, town, nullptr));
		return;
	}
	// Keeps the object in memory during the visit, so its validity can still be asked afterwards.
	// The cast below cannot fail, as objects without that interface have already returned.
	const CObj<CObjectBase> held(object);
	Run(world, new CHeroVisitCmd(world, hero, object));
	if (IsValidObject(object) && dynamic_cast<IAdvMapInteractive *>(object)->IsRemovedAfterVisit())
		Run(world, new CRemoveObjectCmd(world, object));
}

void MeetMonster(IWorld *world, IAdvMapHero *hero, IAdvMapMonster *monster)
{
	IAdvMapGuarded *band = dynamic_cast<IAdvMapGuarded *>(monster);
	if (!IsValidObject(world) || !IsValidObject(hero) || !IsValidObject(monster) || band == nullptr)
		return;
	CHero *worldHero = hero->GetHero();
	CCreature *first = GetFirstStack(band);
	if (!IsValidObject(worldHero) || first == nullptr)
		return;
	// Only the first stack is tried, and this happens before the disposition is looked at.
	const int32_t slot = FindJoinSlot(world, worldHero, first);
	switch (monster->GetDisposition())
	{
	case 0:
		if (slot >= 0)
			OfferJoin(world, hero, monster, slot, SResources());
		else
			OfferFleeFight(world, hero, monster);
		break;
	case 2:
		MeetFriendlyBand(world, hero, monster, band, first, slot);
		break;
	default:
		AttackMonster(world, hero, monster);
		break;
	}
}

void OfferJoin(IWorld *world, IAdvMapHero *hero, IAdvMapMonster *monster, int32_t joinSlot, const SResources &price)
{
	IAdvMapGuarded *band = dynamic_cast<IAdvMapGuarded *>(monster);
	if (joinSlot == -1 || !IsValidObject(world) || !IsValidObject(hero) || band == nullptr)
		return;
	// Doubles keep large stacks from overflowing. Ten creatures of 15 health and four of 30 give
	// 270, so the value is 135; a fraction is cut off.
	double health = 0;
	for (const CObj<CCreature> &stack : band->GetGuards())
		if (IsValidObject(stack.GetPtr()) && stack->GetCreature() != nullptr)
			health += double(stack->GetCreature()->health) * stack->GetCount();
	const int32_t value = static_cast<int32_t>(0.5 * health);
	AddToLog(world, new CJoinFleeDialogLogEntry(world->GetVersionTracker(), hero->GetPlayer(), hero, monster, joinSlot, price,
						FormatResources(price), GetResourceIcons(price), value));
}

void OfferFleeFight(IWorld *world, IAdvMapHero *hero, IAdvMapMonster *monster)
{
	if (!IsValidObject(world) || !IsValidObject(hero) || !IsValidObject(monster))
		return;
	AddToLog(world, new CFleeFightDialogLogEntry(world->GetVersionTracker(), hero->GetPlayer(), hero, monster));
}

// Starts the battle at once, without a dialog, so the player gets no chance to flee here.
void AttackMonster(IWorld *world, IAdvMapHero *hero, IAdvMapMonster *monster)
{
	if (!IsValidObject(world) || !IsValidObject(hero) || !IsValidObject(monster))
		return;
	Run(world, new CAttackHeroCmd(world, hero, monster));
}
} // namespace NWorld
