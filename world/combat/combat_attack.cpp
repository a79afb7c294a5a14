/*
 * Resolves each blow in a single call: damage is applied at once, while movements, strikes and
 * reactions are given a start in combat time and return the moment from which the next step runs.
 * ExecuteCreatureAttack gathers the reached units into an SAttackInfo and hands it to
 * CreatureAttack, which a double shot runs a second time on the same data. Towers, the catapult
 * and heroes take shorter paths of their own, which roll no luck and start no retaliation. A trial
 * run still deals its damage and moves the bars; its flag changes only the damage roll, the bash
 * and the log.
 */
#include "world/combat/combat_attack.h"

#include <algorithm>
#include <cstdio>

#include "console/console_buffer.h"
#include "fileio/resource_db.h"
#include "misc/string_utils.h"
#include "world/combat/combat_damage.h"
#include "world/combat/combat_events.h"
#include "world/records/db_spell.h"
#include "world/state/version_tracker.h"

namespace NWorld
{
namespace
{
uint32_t Later(uint32_t a, uint32_t b) { return a > b ? a : b; }

bool IsAlive(ICombatBase *unit) { return IsValid(unit) && !unit->IsDead(); }

// floor(r * range / 2^32) of the tracker's next number.
int32_t DrawBelow(IRMVersionTracker *random, int32_t range)
{
	// No number is drawn for a null tracker or an empty range; the answer is then 0.
	if (random == nullptr || range <= 0)
		return 0;
	const uint64_t r = static_cast<uint32_t>(random->Random());
	// The product needs 64 bits. The result stays within 0..range-1: with range 101, a draw of
	// 0x80000000 (half of 2^32) gives 50.
	return static_cast<int32_t>((r * static_cast<uint64_t>(range)) >> 32);
}

nstl::wstring Widen(const char *text)
{
	nstl::wstring out;
	NStr::ToWide(out, nstl::string(text));
	return out;
}

nstl::wstring Number(int32_t value)
{
	char buffer[16];
	// The longest value, -2147483648, takes 11 characters and the terminator, so 16 bytes suffice.
	snprintf(buffer, sizeof(buffer), "%d", value);
	return Widen(buffer);
}

// "<name>[ with luck(<luck>) ] <verb> <victim> for <damage> damage. (<killed> creatures die )."
nstl::wstring BlowLine(ICombatBase *striker, int32_t luck, const char *verb, ICombatBase *victim, int32_t damage, int32_t killed)
{
	nstl::wstring line = striker->GetName();
	if (luck != 0)
		line += Widen(" with luck(") + Number(luck) + Widen(") ");
	line += Widen(verb);
	line += victim->GetName();
	line += Widen(" for ") + Number(damage) + Widen(" damage.");
	line += Widen(" (") + Number(killed) + Widen(" creatures die ).");
	return line;
}


uint32_t ArenaTime(ICombat *combat) { return IsValid(combat) ? static_cast<uint32_t>(combat->GetTime()) : 0; }

void QueueAction(ICombat *combat, bool shot, uint32_t time, ICombatBase *actor, ICombatBase *target)
{
	if (!IsValid(combat) || combat->IsNoVisuals())
		return;
	QueueCombatEvent(combat, new CCombatEventAction(combat->GetVersionTracker(),
								 shot ? CCombatEventAction::KIND_SHOT : CCombatEventAction::KIND_MELEE, time, actor, target));
}

void ShowLuck(ICombatBase *unit, int32_t luck, uint32_t time)
{
	if (luck > 0)
		unit->ShowGoodLuck(time);
	else if (luck < 0)
		unit->ShowBadLuck(time);
}

bool RollBash(SAttackInfo &info)
{
	// The order of the tests matters: a number is drawn only for a unit with the ability, outside
	// trial runs and test mode. A draw made earlier would shift every later number of the tracker.
	if (info.noVisuals || !info.attacker->HasAbility(BLOW_ABILITY_BASH))
		return false;
	if (IsValid(info.combat) && info.combat->GetTestMode())
		return true;
	// The draw covers 101 values, of which 0..19 succeed, so the chance is slightly under 20
	// percent.
	return DrawBelow(info.random, 101) < BASH_CHANCE;
}
} // namespace

void WriteCombatLog(const nstl::wstring &line)
{
	if (IConsoleBuffer *console = GetConsoleBuffer())
		console->WriteW(CONSOLE_CHANNEL_GENERAL, line, CONSOLE_WHITE, false);
}

uint32_t CreatureAttack(uint32_t time, SAttackInfo &info, int32_t cellX)
{
	ICombatBase *attacker = info.attacker;
	ICombatBase *target = info.target;
	if (!IsValid(attacker))
		return time;
	// One luck roll serves every unit this exchange reaches; the second half of a double shot
	// rolls its own.
	const int32_t luck = attacker->RollLuck();
	ShowLuck(attacker, luck, time);

	const bool bashed = RollBash(info);
	if (bashed)
		WriteCombatLog(Widen("Bash check succesful, reset target ATB bar."));

	nstl::vector<uint32_t> hits;
	uint32_t end = time;
	// A bash takes precedence over the ability's own animation and is played without cells or
	// ability number, though the damage below still uses info.ability.
	if (bashed)
		end = attacker->PlaySpecial(time, target, TCombatCells(), 0, &hits);
	else if (info.ability != 0)
		end = attacker->PlaySpecial(time, target, info.cells, info.ability, &hits);
	else if (info.ranged)
	{
		// A shot has a single moment of impact, which becomes the only entry in hits.
		end = attacker->PlayShot(time, target);
		hits.clear();
		hits.push_back(end);
	}
	else
	{
		end = attacker->PlayMeleeAttack(time, target, cellX, &hits);
		// The reaction loop keeps the result of its final PlayHit, so the latest hit has to come
		// last.
		std::stable_sort(hits.begin(), hits.end());
	}

	nstl::wstring reason;
	// Retaliation is judged before any damage falls; the decision is withdrawn below if the target
	// does not survive.
	bool retaliates = CheckRetaliation(&reason, target, attacker, info.ranged, bashed, info.ability);

	for (const CPtr<ICombatBase> &reached : info.targets)
	{
		ICombatBase *unit = reached;
		if (!IsValid(unit))
			continue;
		const int32_t damage = RollDamage(info.random, attacker, unit, info.noVisuals, info.ranged, luck, info.path, info.ability, false);
		const int32_t killed = static_cast<int32_t>(unit->TakeDamage(end, damage));
		if (!info.noVisuals)
			WriteCombatLog(BlowLine(attacker, luck, " attack ", unit, damage, killed));
		if (unit->IsDead())
		{
			// A killed unit plays its death instead of the hit reactions and leaves end as it was.
			unit->PlayDeath(end);
			continue;
		}
		const bool isMain = unit == target;
		// Only the main target of a close blow is given the attacker to face; bystanders in an
		// area, and units that are shot or leapt on, are given nobody.
		ICombatBase *face = !info.ranged && info.ability != BLOW_ABILITY_LEAP && isMain ? attacker : nullptr;
		const int32_t answer = isMain && retaliates ? 1 : 0;
		uint32_t last = end;
		for (uint32_t hit : hits)
			last = unit->PlayHit(hit, face, true, answer);
		// Only the main target's reaction prolongs the exchange; those of the other units do not
		// hold up what follows.
		if (isMain && !hits.empty())
			end = last;
	}

	if (!IsAlive(target))
		retaliates = false;
	// The reset waits until the target's reaction is over, and a dead target has no bar left to
	// reset.
	if (bashed && IsAlive(target))
		target->ResetATB(end);
	if (!info.noVisuals && !reason.empty())
		WriteCombatLog(reason);

	// The answering blow is worked out here and not through CreatureAttack, so it cannot bash, use
	// an ability or provoke another retaliation. It rolls the target's own luck and passes an
	// empty path, so the attacker's approach does not count for it.
	if (retaliates)
	{
		target->UseRetaliation();
		const int32_t luckBack = target->RollLuck();
		ShowLuck(target, luckBack, end);
		const uint32_t struck = target->PlayMeleeAttack(end, attacker, 0, nullptr);
		const nstl::vector<CVec3> noPath;
		const int32_t damage = RollDamage(info.random, target, attacker, info.noVisuals, info.ranged, luckBack, noPath, 0, true);
		const int32_t killed = static_cast<int32_t>(attacker->TakeDamage(struck, damage));
		if (!info.noVisuals)
			WriteCombatLog(BlowLine(target, luckBack, " retaliate to ", attacker, damage, killed));
		if (attacker->IsDead())
		{
			if (!info.noVisuals)
				WriteCombatLog(Widen("Target are dead."));
			end = attacker->PlayDeath(struck);
		}
		else
			end = attacker->PlayHit(struck, target, true, 0);
	}
	return end;
}

uint32_t ExecuteCreatureAttack(IRMVersionTracker *random, ICombatBase *attacker, ICombatBase *target, bool noVisuals, bool ranged,
	const nstl::vector<CVec3> &path, int32_t ability, int32_t cellX, int32_t cellY)
{
	if (!IsValid(attacker))
		return 0;
	ICombat *combat = attacker->GetCombat();
	if (!IsValid(combat))
		return 0;
	// From here on a missing target is always null, so plain null checks and comparisons with
	// reached units are enough.
	if (!IsValid(target))
		target = nullptr;
	uint32_t time = ArenaTime(combat);
	attacker->ClearDefending();
	attacker->BeginAction();

	SAttackInfo info;
	info.random = random;
	info.combat = combat;
	info.attacker = attacker;
	info.target = target;
	info.ranged = ranged;
	info.path = path;
	info.ability = ability;
	info.noVisuals = noVisuals;
	// The reached units are fixed before the attacker moves, and each of them begins its action
	// before anything is played.
	CollectReachedUnits(&info.targets, &info.cells, attacker, target, ability, TCombatCell(cellX, cellY));
	for (const CPtr<ICombatBase> &unit : info.targets)
		if (IsValid(unit))
			unit->BeginAction();

	// A path of one point is no movement, and a leap makes its move after the blow.
	if (path.size() > 1 && ability != BLOW_ABILITY_LEAP)
		time = attacker->MoveAlongPath(time, path, false);
	// Both turn at the same time and the blow waits for the slower one. The target of a shot is
	// given nobody to face.
	if (target != nullptr)
		time = Later(attacker->FaceTarget(time, target), target->FaceTarget(time, ranged ? nullptr : attacker));

	// Rolled before the blow; success replaces the usual bar reset at the end of the action.
	const bool morale = attacker->RollGoodMorale();
	if (morale)
		attacker->GainTurnByMorale(time);

	uint32_t end = CreatureAttack(time, info, cellX);
	// The second shot starts where the first ended and needs both sides alive, since the first may
	// have killed the target.
	if (ranged && attacker->HasAbility(BLOW_ABILITY_DOUBLE_SHOT) && IsAlive(attacker) && IsAlive(target))
		end = CreatureAttack(end, info, 0);

	// Survivors turn back from each other; the dead are skipped and add no time.
	const uint32_t own = IsAlive(attacker) ? attacker->FaceTarget(end, nullptr) : end;
	const uint32_t other = IsAlive(target) ? Later(end, target->FaceTarget(end, nullptr)) : end;
	end = Later(own, other);
	if (ability == BLOW_ABILITY_LEAP)
		end = attacker->FaceTarget(attacker->MoveAlongPath(end, path, false), nullptr);

	if (!morale)
		attacker->ResetATB(end);
	if (ability == 0)
		QueueAction(combat, ranged, end, attacker, target);
	return end;
}

// Nothing is drawn at random here: the damage is the building's town bonus, and the target's
// reaction or death decides when the tower's bar resets.
uint32_t ShootAtCreature(ICombatBase *tower, ICombatBase *target)
{
	if (!IsValid(tower) || !IsValid(target))
		return 0;
	ICombat *combat = tower->GetCombat();
	const uint32_t time = ArenaTime(combat);
	tower->BeginAction();
	target->BeginAction();
	const uint32_t impact = tower->PlayShot(time, target);
	ICombatTownBuilding *building = dynamic_cast<ICombatTownBuilding *>(tower);
	const int32_t damage = building != nullptr ? building->GetTownBonus() : 0;
	target->TakeDamage(impact, damage);
	const uint32_t end = target->IsDead() ? target->PlayDeath(impact) : target->PlayHit(impact, nullptr, true, 0);
	tower->ResetATB(end);
	QueueAction(combat, true, end, tower, target);
	return end;
}

uint32_t CatapultShot(uint32_t time, ICombatBase *building, ICombatBase *catapult, IRMVersionTracker *random)
{
	if (!IsValid(building) || !IsValid(catapult))
		return time;
	const int32_t level = GetSideHeroSkill(catapult, SKILL_BALLISTICS);
	const int32_t damage = 100 + 50 * level;
	// At level 2 the damage is 200 and the threshold 40: rolls of 1..40 hit the aimed building and
	// 41..100 stray.
	const int32_t threshold = 20 + 10 * level;
	ICombatBase *struck = building;
	ICombatTownBuilding *aimed = dynamic_cast<ICombatTownBuilding *>(building);
	ICombat *combat = catapult->GetCombat();
	// A stone aimed at the keep never strays. For other aims, the substitutes come from the town
	// of side 0 and exclude the keep, the untouchable kind and the aimed building.
	if (aimed != nullptr && aimed->GetKind() != TOWN_BUILDING_KEEP && IsValid(combat))
	{
		nstl::vector<CPtr<ICombatTownBuilding>> buildings;
		if (ICombatArmy *defender = combat->GetArmy(0); IsValid(defender))
			defender->GetTownBuildings(&buildings);
		nstl::vector<ICombatBase *> candidates;
		for (const CPtr<ICombatTownBuilding> &other : buildings)
		{
			if (!IsValid(other) || other.GetPtr() == aimed)
				continue;
			const int32_t kind = other->GetKind();
			if (kind != TOWN_BUILDING_KEEP && kind != TOWN_BUILDING_UNTOUCHABLE)
				candidates.push_back(other.GetPtr());
		}
		// Without another building to hit, no number is drawn. A stray costs two draws, one for
		// the roll and one for the choice.
		if (!candidates.empty() && 1 + DrawBelow(random, 100) > threshold)
			struck = candidates[DrawBelow(random, static_cast<int32_t>(candidates.size()))];
	}
	const uint32_t impact = catapult->PlayShot(time, struck);
	struck->TakeDamage(impact, damage);
	return impact;
}

uint32_t ShootAtTarget(ICombatBase *catapult, ICombatBase *building, IRMVersionTracker *random)
{
	if (!IsValid(catapult) || !IsValid(building))
		return 0;
	ICombat *combat = catapult->GetCombat();
	catapult->BeginAction();
	building->BeginAction();
	uint32_t time = CatapultShot(ArenaTime(combat), building, catapult, random);
	// The second stone leaves at the impact of the first and rolls its own deviation from the same
	// aim.
	if (catapult->HasAbility(BLOW_ABILITY_DOUBLE_SHOT))
		time = CatapultShot(time, building, catapult, random);
	catapult->FaceTarget(time, nullptr);
	catapult->ResetATB(time);
	QueueAction(combat, true, time, catapult, building);
	return time;
}

uint32_t HeroAttack(ICombatBase *hero, ICombatBase *target, NDb::SSpell *strike, bool noVisuals, const nstl::vector<CVec3> *flightPath)
{
	if (!IsValid(hero) || !IsValid(target))
		return 0;
	ICombat *combat = hero->GetCombat();
	hero->BeginAction();
	target->BeginAction();
	const uint32_t time = ArenaTime(combat);
	nstl::vector<CVec3> path;
	if (flightPath != nullptr && flightPath->size() >= 2)
		path = *flightPath;
	else
	{
		path.push_back(*hero->GetPosition());
		path.push_back(*target->GetPosition());
	}
	const uint32_t arrived = hero->MoveAlongPath(time, path, false);
	// An arrival at 1000 starts the strike at 1500.
	const uint32_t struck = hero->PlayMeleeAttack(arrived + HERO_STRIKE_DELAY, target, 0, nullptr);
	const int32_t damage = GetHeroStrikeDamage(hero, target, strike);
	const int32_t killed = static_cast<int32_t>(target->TakeDamage(struck, damage));
	if (!noVisuals)
	{
		nstl::wstring line = Widen("Hero attack ") + target->GetName() + Widen(" for ") + Number(damage) + Widen(" damage.");
		line += Widen(" (") + Number(killed) + Widen(" creatures die ).");
		WriteCombatLog(line);
	}
	uint32_t reaction = struck;
	if (target->IsDead())
	{
		if (!noVisuals)
			WriteCombatLog(Widen("Target are dead."));
		reaction = target->PlayDeath(struck);
	}
	else
		reaction = target->FaceTarget(target->PlayHit(struck, nullptr, true, 0), nullptr);
	// The hero returns only after the target's reaction or death has ended, and the bar resets
	// after that return.
	const uint32_t end = hero->MoveAlongPath(reaction, path, true);
	hero->ResetATB(end);
	// The noVisuals argument silences only the log; the event depends on the battle's own quiet
	// flag.
	if (IsValid(combat) && !combat->IsNoVisuals() && strike != nullptr && !hero->IsDead())
		QueueCombatEvent(combat, new CCombatEventSpell(combat->GetVersionTracker(), strike->GetRecordNumber(), end, *target->GetPosition(),
									 hero, target));
	return end;
}
} // namespace NWorld
