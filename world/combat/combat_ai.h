#pragma once
// The combat computer player: the one world command for the unit whose turn
// it is (a stack's attack, shot or spell, a hero's spell or strike, a war
// machine's or tower's shot, or "defend"), the automatic action of units
// that act without orders, and whether a computer army gives up.
//
// The choice is a one-move search on the real world: each candidate command
// is executed through the combat's version tracker, the two armies are
// evaluated (world/army_evaluation.h) and the remembered version is
// restored, so the search sees exactly what the command would do, random
// numbers included, and leaves the world as it found it. Nothing is kept
// between calls. The searches commit and restore versions of the world's one
// tracker: they must not run interleaved with other changes of the world.
#include <cstdint>

#include "misc/nstl/vector.h"
#include "misc/object_base.h"
#include "world/kingdom/army_evaluation.h"

namespace NWorld
{
class CCreature;
class CWorldCmd;
class ICombat;
class ICombatArmy;

// ---- Scores of an evaluation (side 0 the enemy, side 1 the acting side) ------
// Each product is truncated toward zero before the subtraction.
int32_t ScoreDamage(const SArmyEvaluation &record);
int32_t ScoreCreatureHealth(const SArmyEvaluation &record);
int32_t ScoreHealth(const SArmyEvaluation &record);
int32_t GetOwnStrength(const SArmyEvaluation &record);
int32_t GetEnemyStrength(const SArmyEvaluation &record);
// The record every search starts from: an untouchable enemy, no own side.
SArmyEvaluation GetWorstEvaluation();
// Whether the candidate beats the best so far: killing the last enemy
// creature first, then less enemy damage, less enemy creature health and
// less enemy health; a complete tie counts as better (the later wins).
bool IsBetterOutcome(const SArmyEvaluation &candidate, const SArmyEvaluation &best);

// ---- Choices -------------------------------------------------------------------
// The command for the army's ready unit (its hero first), null while the
// combat is busy or no unit is ready. builderFlag goes into the final
// command (candidates are always built with it set). The caller owns the
// new command.
CWorldCmd *ChooseCreatureAction(ICombat *combat, ICombatArmy *army, bool builderFlag);
// The action of the army's ready unit when it acts without orders (a leaping
// stack, a war machine its hero does not control, a tower); null otherwise.
CWorldCmd *ChooseAutomaticAction(ICombat *combat, ICombatArmy *army);
// Whether the computer army gives up the combat now.
bool ShouldRetreat(ICombat *combat, ICombatArmy *army);
// When the evaluation says one side would be destroyed at once, every unit of
// that side dies and the answer is 0; otherwise the answer is time.
uint32_t ResolveInstantly(ICombat *combat, uint32_t time);
// A hero's army against a band on the map: true when the hero's blow scaled
// by the factor would not destroy the band at once.
bool CompareArmiesOnMap(const nstl::vector<CObj<CCreature>> &own, const nstl::vector<CObj<CCreature>> &other, float factor);
} // namespace NWorld
