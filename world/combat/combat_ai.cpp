/*
 * Picks the next combat command for an army by trying candidates on the live world and rolling
 * each one back. ChooseCreatureAction finds a unit with a full bar and hands it to a chooser for
 * its kind; the choosers run candidates through TryCandidate, rank the evaluations with
 * IsBetterOutcome and build the winner again with the caller's flag. In these searches sides[1] is
 * the acting army and sides[0] its enemy, and a lower score is better. ChooseAutomaticAction
 * reuses the same choice for machines and towers, while ShouldRetreat puts the same commit and
 * restore around ResolveInstantly.
 */
#include "world/combat/combat_ai.h"

#include <algorithm>

#include "world/combat/combat_action_commands.h"
#include "world/combat/combat_cast_command.h"
#include "world/combat/combat_spell_rules.h"
#include "world/combat/combat_target_commands.h"
#include "world/kingdom/creature.h"
#include "world/kingdom/hero.h"
#include "world/kingdom/war_machine.h"
#include "world/records/db_rpg_stats.h"
#include "world/records/db_spell.h"
#include "world/rules/atb_info.h"
#include "world/state/combat_interface.h"
#include "world/state/player_interface.h"
#include "world/state/version_tracker.h"

namespace NWorld
{
namespace
{
// As a float this rounds to 268435456, and even two such terms added in GetEnemyStrength,
// 536870912, fit the int32_t that Trunc returns. A value near the int32_t limit would round up
// past it and make that cast undefined.
constexpr int32_t WORST_ENEMY_VALUE = 0x0FFFFFFF;
// The machine's healing spell, the leap of a stack that acts on its own.
constexpr int32_t SPELL_FIRST_AID = 23;
constexpr int32_t SPELL_LEAP = 27;
// War machine kinds: ballista, catapult, first-aid tent.
constexpr int32_t MACHINE_BALLISTA = 0;
constexpr int32_t MACHINE_CATAPULT = 1;
constexpr int32_t MACHINE_FIRST_AID = 2;
// Hero skills that put a war machine under the player's command.
constexpr int32_t MACHINE_SKILL_FIRST_AID = 6;
constexpr int32_t MACHINE_SKILL_BALLISTICS = 7;
constexpr int32_t MACHINE_SKILL_ARTILLERY = 8;
// An army whose hero carries an artifact of this kind never gives up.
constexpr int32_t ARTIFACT_NO_RETREAT = 6;
// Gold a computer player keeps in hand besides the surrender cost.
constexpr int32_t RETREAT_GOLD_RESERVE = 2500;

using TUnits = nstl::vector<CPtr<ICombatBase>>;

// The state of one spell search.
struct SActionSearch
{
	ICombat *combat = nullptr;
	ICombatArmy *ownArmy = nullptr;
	ICombatArmy *enemyArmy = nullptr;
	NDb::SSpell *spell = nullptr;
	ICombatBase *caster = nullptr;
	// Null for an untargeted spell as well as for no result, so found has to be read first.
	ICombatBase *bestTarget = nullptr;
	int32_t bestX = 0;
	int32_t bestY = 0;
	// Means something only while found is set.
	SArmyEvaluation bestEvaluation = GetWorstEvaluation();
	bool found = false;
};

// Drops the fraction toward zero: 2.9 gives 2 and -2.9 gives -2. The value must fit an int32_t,
// since the cast is undefined otherwise.
int32_t Trunc(float value) { return static_cast<int32_t>(value); }

CRMVersionTracker *GetTracker(ICombat *combat) { return combat->GetVersionTracker(); }

TCombatCell CellOf(ICombatBase *unit)
{
	TCombatCell cell(0, 0);
	unit->GetCell(&cell.x, &cell.y);
	return cell;
}

// The common fallback when a search finds nothing to do. Nobody holds the new command yet, so
// whoever receives it must take it over.
CWorldCmd *Defend(ICombatBase *unit) { return new CDefendCreatureCmd(unit); }

bool IsLive(CObjectBase *command) { return IsValidObject(command); }

// An army without a valid player counts as not human, so the GetWorldParamA checks treat it like a
// computer army.
bool IsHumanPlayer(ICombatArmy *army)
{
	IPlayer *player = army->GetPlayer();
	return IsValid(player) && player->IsHuman();
}

// Executes the candidate on the world, evaluates the armies (own first) and
// restores the version found. False, nothing run, for a missing candidate.
bool TryCandidate(ICombat *combat, ICombatArmy *own, ICombatArmy *enemy, CWorldCmd *candidate, SArmyEvaluation *result)
{
	// Takes over the candidate on every path, so it is released on return even when it was not
	// run. Callers must not use it afterwards, which is why they build the winning command anew.
	CObj<CWorldCmd> held(candidate);
	if (!IsLive(candidate))
		return false;
	CRMVersionTracker *tracker = GetTracker(combat);
	if (tracker == nullptr)
		return false;
	// The evaluation has to sit between the execution and the restore: earlier the armies are
	// unchanged, later the effect is gone. result is written only on this path.
	const int32_t version = tracker->CommitVersion();
	ExecuteCommand(tracker, candidate);
	EvaluateArmies(result, own, enemy);
	tracker->RestoreVersion(version);
	return true;
}

// A shot when the unit can shoot, else a move-attack to the enemy's cell;
// overBudget tells whether the enemy lies beyond the unit's reach this turn.
CWorldCmd *BuildAttack(ICombat *combat, ICombatBase *unit, ICombatBase *enemy, bool flag, bool *overBudget)
{
	const TCombatCell cell = CellOf(enemy);
	*overBudget = false;
	// For a shooter overBudget stays false, so its shots all compete as attacks possible this
	// turn.
	if (unit->CanShoot())
		return BuildShootCommand(nullptr, combat, unit, enemy, cell.x, cell.y, flag);
	return BuildMoveAttackCommand(nullptr, overBudget, combat, unit, enemy, cell, flag);
}

// Tries one spell and records its best target in the state. found is only ever set here, not
// cleared, so the caller must clear it before each spell.
void TrySpellTargets(SActionSearch *state)
{
	NDb::SSpell *spell = state->spell;
	if (spell == nullptr || spell->notInCombat != 0)
		return;
	// An untargeted spell has a single candidate, which is kept without comparing it to the
	// present state; ChooseSpellCast still ranks it against the other spells.
	if (!IsSpellTargetedFor(state->caster, spell))
	{
		if (!CheckCombatSpellCast(nullptr, spell, state->caster, nullptr, TCombatCell(0, 0)))
			return;
		SArmyEvaluation result;
		if (TryCandidate(state->combat, state->ownArmy, state->enemyArmy,
				new CCastCombatSpellCmd(spell, state->caster, nullptr, TCombatCell(0, 0), true), &result))
		{
			state->bestEvaluation = result;
			state->bestTarget = nullptr;
			state->bestX = 0;
			state->bestY = 0;
			state->found = true;
		}
		return;
	}
	ICombatArmy *targets = spell->onAllies != 0 ? state->ownArmy : state->enemyArmy;
	TUnits units;
	// Resurrection needs the dead units, which GetActiveUnits leaves out.
	if (GetSpellId(spell) == NSpellId::RESURRECT)
		targets->GetUnits(&units);
	else
		targets->GetActiveUnits(&units);
	// The mark to beat is the state with no spell cast, so a target that makes matters worse is
	// not recorded. Each accepted result becomes the new mark, and since a full tie passes, the
	// later of two equal targets is kept.
	SArmyEvaluation baseline;
	EvaluateArmies(&baseline, state->ownArmy, state->enemyArmy);
	for (const CPtr<ICombatBase> &unit : units)
	{
		if (!IsValid(unit))
			continue;
		const TCombatCell cell = CellOf(unit);
		// Checked before the command is built, so a refused cast is not executed and rolled back
		// for nothing.
		if (!CheckCombatSpellCast(nullptr, spell, state->caster, unit, cell))
			continue;
		SArmyEvaluation result;
		if (!TryCandidate(state->combat, state->ownArmy, state->enemyArmy,
				new CCastCombatSpellCmd(spell, state->caster, unit, cell, true), &result))
			continue;
		if (IsBetterOutcome(result, baseline))
		{
			baseline = result;
			state->bestEvaluation = result;
			state->bestTarget = unit;
			state->bestX = cell.x;
			state->bestY = cell.y;
			state->found = true;
		}
	}
}

// The hero's strike (spell 13) at each enemy.
void TrySpellOnEnemies(SActionSearch *state)
{
	// As with targeted spells, the present state is the first mark, so a strike that leaves the
	// army worse off than doing nothing is not recorded.
	SArmyEvaluation baseline;
	EvaluateArmies(&baseline, state->ownArmy, state->enemyArmy);
	TUnits units;
	state->enemyArmy->GetActiveUnits(&units);
	for (const CPtr<ICombatBase> &unit : units)
	{
		if (!IsValid(unit))
			continue;
		SArmyEvaluation result;
		// When the builder yields no live command, TryCandidate returns false and the enemy is
		// passed over.
		if (!TryCandidate(state->combat, state->ownArmy, state->enemyArmy,
				BuildHeroAttackCommand(nullptr, state->combat, state->caster, unit, state->spell, true), &result))
			continue;
		if (IsBetterOutcome(result, baseline))
		{
			const TCombatCell cell = CellOf(unit);
			baseline = result;
			state->bestEvaluation = result;
			state->bestTarget = unit;
			state->bestX = cell.x;
			state->bestY = cell.y;
			state->found = true;
		}
	}
}

// The caster's best spell; evaluation and found describe it for the caller.
CWorldCmd *ChooseSpellCast(ICombat *combat, ICombatBase *caster, bool builderFlag, SArmyEvaluation *evaluation, bool *found)
{
	*found = false;
	*evaluation = GetWorstEvaluation();
	// The outputs already say that nothing was found, so the early returns and the defend
	// fallbacks below need not set them.
	if (!IsValid(combat) || !IsValid(caster))
		return nullptr;
	ICombatArmy *own = caster->GetArmy();
	ICombatArmy *enemy = combat->GetEnemyArmy(own);
	if (!IsValid(own) || !IsValid(enemy))
		return nullptr;

	SActionSearch working;
	working.combat = combat;
	working.ownArmy = own;
	working.enemyArmy = enemy;
	working.caster = caster;
	// Copied before any trial, so best starts with found false and the worst evaluation.
	SActionSearch best = working;

	nstl::vector<NDb::SSpell *> spells;
	caster->GetSpells(&spells);
	// Pass 0 tries everything but the hero's strike, pass 1 the strike alone. A full tie goes to
	// the later candidate, so a strike that scores exactly like the best spell replaces it.
	for (int pass = 0; pass < 2; ++pass)
	{
		for (NDb::SSpell *spell : spells)
		{
			if (spell == nullptr || (GetSpellId(spell) == NSpellId::HERO_ATTACK) != (pass == 1))
				continue;
			working.spell = spell;
			working.bestTarget = nullptr;
			working.bestX = 0;
			working.bestY = 0;
			// bestEvaluation may still hold an earlier spell's result. It is read only when found
			// is set, and both search functions write the two together.
			working.found = false;
			if (pass == 0)
				TrySpellTargets(&working);
			else
				TrySpellOnEnemies(&working);
			if (working.found && IsBetterOutcome(working.bestEvaluation, best.bestEvaluation))
				best = working;
		}
	}
	// This defend command goes out with found still false, so ChooseStackAction does not take it
	// for a spell and releases it.
	if (!best.found)
		return Defend(caster);
	if (GetSpellId(best.spell) == NSpellId::HERO_ATTACK)
	{
		*found = true;
		*evaluation = best.bestEvaluation;
		return BuildHeroAttackCommand(nullptr, combat, caster, best.bestTarget, best.spell, builderFlag);
	}
	if (IsSpellTargetedFor(caster, best.spell) && best.bestTarget == nullptr)
		return Defend(caster);
	*found = true;
	*evaluation = best.bestEvaluation;
	return new CCastCombatSpellCmd(best.spell, caster, best.bestTarget, TCombatCell(best.bestX, best.bestY), builderFlag);
}

// Weighs the stack's best spell against its best attack. Attacks are ranked twice: bestAttack
// covers the enemies within reach this turn, bestAny all that could be tried, so the stack can
// still advance on a distant enemy when none is near enough.
CWorldCmd *ChooseStackAction(ICombatBase *stack, ICombat *combat, bool builderFlag)
{
	if (!IsValid(combat) || !IsValid(stack))
		return nullptr;
	ICombatArmy *own = stack->GetArmy();
	ICombatArmy *enemy = combat->GetEnemyArmy(own);
	if (!IsValid(own) || !IsValid(enemy))
		return nullptr;

	// Not held while the attacks are tried: nothing else refers to it.
	CWorldCmd *spellCommand = nullptr;
	SArmyEvaluation spellEvaluation;
	bool spellFound = false;
	nstl::vector<NDb::SSpell *> spells;
	stack->GetSpells(&spells);
	// At setting 0 the stacks of a computer army do not cast, while those of a human player still
	// may.
	if (!spells.empty() && (combat->GetWorldParamA() > 0 || IsHumanPlayer(own)))
		spellCommand = ChooseSpellCast(combat, stack, builderFlag, &spellEvaluation, &spellFound);

	SArmyEvaluation bestAttack = GetWorstEvaluation();
	SArmyEvaluation bestAny = GetWorstEvaluation();
	ICombatBase *attackTarget = nullptr;
	ICombatBase *anyTarget = nullptr;
	TUnits enemies;
	enemy->GetActiveUnits(&enemies);
	for (const CPtr<ICombatBase> &target : enemies)
	{
		if (!IsValid(target))
			continue;
		bool overBudget = false;
		SArmyEvaluation result;
		// Both rankings start from the worst record, not from the present state, so an attack can
		// be chosen even if it leaves the army worse off than waiting would.
		if (!TryCandidate(combat, own, enemy, BuildAttack(combat, stack, target, true, &overBudget), &result))
			continue;
		if (!overBudget && IsBetterOutcome(result, bestAttack))
		{
			bestAttack = result;
			attackTarget = target;
		}
		if (IsBetterOutcome(result, bestAny))
		{
			bestAny = result;
			anyTarget = target;
		}
	}

	// The spell competes only with attacks within reach. Without any, bestAttack is still the
	// worst record, so a spell that was found normally goes ahead of a walk towards a distant
	// enemy. A full tie also goes to the spell.
	if (spellFound && IsLive(spellCommand) && IsBetterOutcome(spellEvaluation, bestAttack))
		return spellCommand;
	// Takes over the losing spell command, or the defend command returned in its place, so that it
	// is released on every way out.
	CObj<CWorldCmd> droppedSpell(spellCommand);
	ICombatBase *target = attackTarget != nullptr ? attackTarget : anyTarget;
	if (target != nullptr)
	{
		// Needed only to satisfy BuildAttack: the search has already settled whether the target is
		// in reach.
		bool overBudget = false;
		CWorldCmd *command = BuildAttack(combat, stack, target, builderFlag, &overBudget);
		if (IsLive(command))
			return command;
		CObj<CWorldCmd> dropped(command);
	}
	return Defend(stack);
}

// The best of the shots at the targets, rebuilt with the caller's flag.
CWorldCmd *ChooseShotAt(ICombatBase *shooter, ICombat *combat, const TUnits &targets, bool builderFlag)
{
	ICombatArmy *own = shooter->GetArmy();
	ICombatArmy *enemy = combat->GetEnemyArmy(own);
	if (!IsValid(own) || !IsValid(enemy))
		return Defend(shooter);
	// The search starts from the worst record, so even a shot that improves nothing can be chosen
	// over defending.
	SArmyEvaluation best = GetWorstEvaluation();
	ICombatBase *bestTarget = nullptr;
	for (const CPtr<ICombatBase> &target : targets)
	{
		if (!IsValid(target))
			continue;
		const TCombatCell cell = CellOf(target);
		SArmyEvaluation result;
		if (!TryCandidate(combat, own, enemy, BuildShootCommand(nullptr, combat, shooter, target, cell.x, cell.y, true), &result))
			continue;
		if (IsBetterOutcome(result, best))
		{
			best = result;
			bestTarget = target;
		}
	}
	if (bestTarget != nullptr)
	{
		// The trial command is gone and the world restored, so the cell is read again and the shot
		// is built afresh.
		const TCombatCell cell = CellOf(bestTarget);
		CWorldCmd *command = BuildShootCommand(nullptr, combat, shooter, bestTarget, cell.x, cell.y, builderFlag);
		if (IsLive(command))
			return command;
		CObj<CWorldCmd> dropped(command);
	}
	return Defend(shooter);
}

CWorldCmd *ChooseShot(ICombatBase *shooter, ICombat *combat, bool builderFlag)
{
	// Without a valid enemy the list stays empty, and ChooseShotAt answers with defend.
	ICombatArmy *enemy = combat->GetEnemyArmy(shooter->GetArmy());
	TUnits targets;
	if (IsValid(enemy))
		enemy->GetActiveUnits(&targets);
	return ChooseShotAt(shooter, combat, targets, builderFlag);
}

// The catapult: the defenders' buildings it may still aim at, else any of
// the enemy's living buildings.
CWorldCmd *ChooseSiegeShot(ICombatBase *catapult, ICombat *combat, bool builderFlag)
{
	nstl::vector<CPtr<ICombatTownBuilding>> buildings;
	GetSiegeTargets(combat, &buildings, nullptr);
	if (buildings.empty())
	{
		ICombatArmy *enemy = combat->GetEnemyArmy(catapult->GetArmy());
		if (IsValid(enemy))
			enemy->GetTownBuildings(&buildings);
	}
	// Both sources go through one filter, which also turns the buildings into the plain units
	// ChooseShotAt takes. If none is left, the catapult defends.
	TUnits targets;
	for (const CPtr<ICombatTownBuilding> &building : buildings)
		if (IsValid(building) && !building->IsDead())
			targets.push_back(building.GetPtr());
	return ChooseShotAt(catapult, combat, targets, builderFlag);
}

// Runs TrySpellTargets for a single spell, so only a target whose result is at least as good as
// the present state is accepted. A missing spell record gives null, a search without result gives
// defend.
CWorldCmd *ChooseSupportSpell(ICombatBase *machine, ICombat *combat, bool builderFlag)
{
	NDb::SSpell *firstAid = NDb::Get<NDb::SSpell>(SPELL_FIRST_AID);
	if (firstAid == nullptr)
		return nullptr;
	SActionSearch state;
	state.combat = combat;
	state.ownArmy = machine->GetArmy();
	state.enemyArmy = combat->GetEnemyArmy(state.ownArmy);
	state.spell = firstAid;
	state.caster = machine;
	if (!IsValid(state.ownArmy) || !IsValid(state.enemyArmy))
		return Defend(machine);
	TrySpellTargets(&state);
	if (!state.found)
		return Defend(machine);
	return new CCastCombatSpellCmd(firstAid, machine, state.bestTarget, TCombatCell(state.bestX, state.bestY), builderFlag);
}

// The -1 matches none of the kinds, so a machine without a valid record defends in
// ChooseCreatureAction and counts as not controlled in ChooseAutomaticAction.
int32_t GetMachineKind(ICombatWarMachine *machine)
{
	CWarMachine *record = machine->GetWarMachine();
	return IsValid(record) ? record->GetKind() : -1;
}

// Goes from the army to its combat hero and on to the hero of the map. It accepts an invalid army,
// so callers may pass an enemy they have not checked.
CHero *GetWorldHero(ICombatArmy *army)
{
	if (!IsValid(army))
		return nullptr;
	ICombatHero *hero = army->GetHero();
	return IsValid(hero) ? hero->GetHero() : nullptr;
}

bool CarriesNoRetreatArtifact(ICombatArmy *army)
{
	CHero *hero = GetWorldHero(army);
	if (!IsValid(hero))
		return false;
	return CountArtifactsOfKind(hero->GetEquipment(), ARTIFACT_NO_RETREAT) > 0 ||
		CountArtifactsOfKind(hero->GetUnequipped(), ARTIFACT_NO_RETREAT) > 0;
}
} // namespace

// Lower is better for the acting side. Enemy 1.0 * 1.5 * 7 = 10.5 becomes 10 and own 1.0 * 1.3 * 3
// = 3.9 becomes 3, so the score is 7; truncating the difference of 6.6 would give 6.
int32_t ScoreDamage(const SArmyEvaluation &record)
{
	const SArmySideEvaluation &enemy = record.sides[0];
	const SArmySideEvaluation &own = record.sides[1];
	return Trunc(enemy.damageFactor * enemy.attack * float(enemy.damage)) - Trunc(own.damageFactor * own.attack * float(own.damage));
}

int32_t ScoreCreatureHealth(const SArmyEvaluation &record)
{
	return Trunc(float(record.sides[0].creatureHealth) * record.sides[0].defence) -
		Trunc(float(record.sides[1].creatureHealth) * record.sides[1].defence);
}

int32_t ScoreHealth(const SArmyEvaluation &record)
{
	return Trunc(float(record.sides[0].health) * record.sides[0].defence) - Trunc(float(record.sides[1].health) * record.sides[1].defence);
}

// Both terms are added before the one truncation, so 10.6 + 5.6 gives 16, not 15. damageFactor
// plays no part here, unlike in ScoreDamage.
int32_t GetOwnStrength(const SArmyEvaluation &record)
{
	const SArmySideEvaluation &side = record.sides[1];
	return Trunc(float(side.health) * side.defence + float(side.damage) * side.attack);
}

int32_t GetEnemyStrength(const SArmyEvaluation &record)
{
	const SArmySideEvaluation &side = record.sides[0];
	return Trunc(float(side.health) * side.defence + float(side.damage) * side.attack);
}

SArmyEvaluation GetWorstEvaluation()
{
	SArmyEvaluation worst;
	SArmySideEvaluation &enemy = worst.sides[0];
	enemy.damage = WORST_ENEMY_VALUE;
	enemy.health = WORST_ENEMY_VALUE;
	enemy.creatureHealth = WORST_ENEMY_VALUE;
	enemy.attack = 1.0f;
	enemy.defence = 1.0f;
	enemy.damageFactor = 1.0f;
	SArmySideEvaluation &own = worst.sides[1];
	own.damage = 0;
	own.health = 0;
	own.creatureHealth = 0;
	// Zero factors remove the own side from the three scores, so each of them comes to 268435456
	// for this record.
	own.attack = 0;
	own.defence = 0;
	own.damageFactor = 0;
	return worst;
}

bool IsBetterOutcome(const SArmyEvaluation &candidate, const SArmyEvaluation &best)
{
	// Tested before the scores, so a move that leaves no enemy creature health wins whatever it
	// costs. If both or neither do so, the scores decide.
	const bool candidateWins = candidate.sides[0].creatureHealth == 0;
	const bool bestWins = best.sides[0].creatureHealth == 0;
	if (candidateWins != bestWins)
		return candidateWins;
	const int32_t damage = ScoreDamage(candidate);
	const int32_t bestDamage = ScoreDamage(best);
	// The first score that differs settles the matter: damage 90 against 100 wins even with
	// creature health 500 against 200.
	if (damage != bestDamage)
		return damage < bestDamage;
	const int32_t creatureHealth = ScoreCreatureHealth(candidate);
	const int32_t bestCreatureHealth = ScoreCreatureHealth(best);
	if (creatureHealth != bestCreatureHealth)
		return creatureHealth < bestCreatureHealth;
	// Because of the equality a record counts as better than its own copy, so this function cannot
	// serve as a sort's ordering, which must be strict.
	return ScoreHealth(candidate) <= ScoreHealth(best);
}

CWorldCmd *ChooseCreatureAction(ICombat *combat, ICombatArmy *army, bool builderFlag)
{
	if (!IsValid(combat) || !IsValid(army) || combat->IsBusy())
		return nullptr;
	ICombatHero *hero = army->GetHero();
	if (IsValid(hero) && IsBarFull(hero))
	{
		// At the lowest setting a computer hero does not cast.
		if (combat->GetWorldParamA() == 0 && !IsHumanPlayer(army))
			return Defend(hero);
		SArmyEvaluation evaluation;
		bool found = false;
		// The two outputs are not read: a hero has no separate attack to weigh, and his strike is
		// already part of the spell search.
		return ChooseSpellCast(combat, hero, builderFlag, &evaluation, &found);
	}
	TUnits units;
	army->GetActiveUnits(&units);
	// The first unit in list order with a full bar acts; any others have to wait for a later call.
	ICombatBase *ready = nullptr;
	for (const CPtr<ICombatBase> &unit : units)
		if (IsValid(unit) && IsBarFull(unit))
		{
			ready = unit;
			break;
		}
	if (ready == nullptr)
		return nullptr;
	if (dynamic_cast<ICombatCreature *>(ready) != nullptr)
	{
		CWorldCmd *command = ChooseStackAction(ready, combat, builderFlag);
		if (IsLive(command))
			return command;
		// A command that is not live would leave the ready unit without an action, so it is
		// released and replaced by defend.
		CObj<CWorldCmd> dropped(command);
		return Defend(ready);
	}
	if (auto *machine = dynamic_cast<ICombatWarMachine *>(ready))
	{
		switch (GetMachineKind(machine))
		{
		case MACHINE_BALLISTA:
			return ChooseShot(ready, combat, builderFlag);
		case MACHINE_CATAPULT:
			return ChooseSiegeShot(ready, combat, builderFlag);
		case MACHINE_FIRST_AID:
			return ChooseSupportSpell(ready, combat, builderFlag);
		default:
			return Defend(ready);
		}
	}
	if (dynamic_cast<ICombatTownBuilding *>(ready) != nullptr)
		return ChooseShot(ready, combat, builderFlag);
	return Defend(ready);
}

CWorldCmd *ChooseAutomaticAction(ICombat *combat, ICombatArmy *army)
{
	if (!IsValid(combat) || !IsValid(army))
		return nullptr;
	ICombatBase *unit = army->GetReadyUnit();
	if (!IsValid(unit) || !unit->ActsOnItsOwn())
		return nullptr;
	if (auto *stack = dynamic_cast<ICombatCreature *>(unit))
	{
		NDb::SSpell *leap = NDb::Get<NDb::SSpell>(SPELL_LEAP);
		if (leap == nullptr)
			return nullptr;
		// No search is run for the leap: it goes to the cell stored in the stack, which need not
		// be the one it stands on.
		TCombatCell cell(0, 0);
		stack->GetStoredCell(&cell.x, &cell.y);
		return new CCastCombatSpellCmd(leap, unit, nullptr, cell, false);
	}
	if (auto *machine = dynamic_cast<ICombatWarMachine *>(unit))
	{
		if (unit->IsDead())
			return Defend(unit);
		// A machine whose skill the hero has is the player's to command.
		CHero *hero = GetWorldHero(army);
		const int32_t kind = GetMachineKind(machine);
		if (IsValid(hero) &&
			((kind == MACHINE_BALLISTA && hero->GetSkillLevel(MACHINE_SKILL_BALLISTICS) > 0) ||
				(kind == MACHINE_FIRST_AID && hero->GetSkillLevel(MACHINE_SKILL_FIRST_AID) > 0) ||
				(kind == MACHINE_CATAPULT && hero->GetSkillLevel(MACHINE_SKILL_ARTILLERY) > 0)))
			return nullptr;
		// ChooseCreatureAction is not told which unit is meant; it looks for the ready one itself,
		// hero first.
		return ChooseCreatureAction(combat, army, false);
	}
	if (dynamic_cast<ICombatTownBuilding *>(unit) != nullptr)
		return ChooseCreatureAction(combat, army, false);
	return Defend(unit);
}

// This really kills units, so a caller that only wants the answer must commit a version before and
// restore it after, as ShouldRetreat does.
uint32_t ResolveInstantly(ICombat *combat, uint32_t time)
{
	if (!IsValid(combat))
		return time;
	ICombatArmy *attacker = combat->GetArmy(1);
	ICombatArmy *defender = combat->GetArmy(0);
	// The attacker is passed as the own side, so side one is the attacker and side zero the
	// defender. Both checks read this one evaluation, so killing the attacker does not change the
	// verdict on the defender.
	SArmyEvaluation evaluation;
	EvaluateArmies(&evaluation, attacker, defender);
	uint32_t answer = time;
	if (IsValid(attacker) && IsSideOneBeaten(evaluation))
	{
		attacker->KillAll();
		answer = 0;
	}
	if (IsValid(defender) && IsSideZeroBeaten(evaluation))
	{
		defender->KillAll();
		answer = 0;
	}
	return answer;
}

bool ShouldRetreat(ICombat *combat, ICombatArmy *army)
{
	if (!IsValid(combat) || !IsValid(army))
		return false;
	IPlayer *player = army->GetPlayer();
	ICombatArmy *enemy = combat->GetEnemyArmy(army);
	if (!IsValid(player) || CarriesNoRetreatArtifact(army) || CarriesNoRetreatArtifact(enemy) || army->GetTown() != nullptr)
		return false;

	// A combat that would end at once in defeat is given up.
	const uint32_t turn = static_cast<uint32_t>(Trunc(RPGStatsCurveScaled(combat->IsTurnBased())));
	CRMVersionTracker *tracker = GetTracker(combat);
	if (tracker != nullptr)
	{
		const int32_t version = tracker->CommitVersion();
		const uint32_t resolved = ResolveInstantly(combat, turn);
		// Has to be read before the restore brings the units back. It is needed because an answer
		// of 0 does not tell which side fell.
		const bool defeated = army->IsDefeated();
		tracker->RestoreVersion(version);
		if (defeated && resolved < turn)
			return true;
	}

	// With a surrender cost of 4000 the player needs at least 6500 gold for the army to consider
	// giving up on strength.
	if (player->GetResources().nGold < army->GetSurrenderCost() + RETREAT_GOLD_RESERVE)
		return false;
	// The share of the total strength below which the army gives up, before adjustments. A setting
	// of 4 gives 0.2, 3 gives 0.05 and 2 gives -0.1, which no share of non-negative strengths
	// falls below.
	float threshold = 0.2f - float(4 - combat->GetWorldParamA()) * 0.15f;
	CHero *hero = GetWorldHero(army);
	if (IsValid(hero))
		threshold += std::min(float(hero->GetInfo().nExperience / 200000), 0.3f);
	if (army == combat->GetArmy(1))
		threshold -= 0.6f;
	// Applied last, so the hero's bonus cannot lift the limit above 0.16.
	threshold = std::min(threshold, 0.16f);

	SArmyEvaluation evaluation;
	EvaluateArmies(&evaluation, army, enemy);
	const int32_t own = GetOwnStrength(evaluation);
	const int32_t total = GetEnemyStrength(evaluation) + own;
	// Two armies without strength would otherwise lead to a division by zero.
	if (total == 0)
		return false;
	// At the limit of 0.16, own strength 150 against 850 gives 0.15 and the army gives up; 170
	// against 830 gives 0.17 and it fights on.
	return float(own) / float(total) < threshold;
}

bool CompareArmiesOnMap(const nstl::vector<CObj<CCreature>> &own, const nstl::vector<CObj<CCreature>> &other, float factor)
{
	SArmyEvaluation evaluation;
	EvaluateMapArmies(&evaluation, own, other);
	return !IsSideZeroBeatenWithFactor(evaluation, factor);
}
} // namespace NWorld
