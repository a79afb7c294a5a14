#pragma once
// The end of a battle: the two checks the combat step makes before the
// clock moves (a beaten side whose hero has the reinforcement skill gets one
// new stack; a defeated side ends the battle), and the awards FinishCombat
// hands out once the loser is known (experience, the loser hero's carried
// artifacts, the loser hero sent back to the pool, the surrender price, the
// beaten guards, and the winner's visit of what it fought for).
#include <cstdint>

#include "world/state/combat_interface.h"
#include "world/state/world_interface.h"

namespace NWorld
{
// The skill that brings one fresh stack to a hero's beaten side.
constexpr int32_t REINFORCEMENT_SKILL = 58;
// The stack it brings: one creature of this record, in this grid row.
constexpr int32_t REINFORCEMENT_CREATURE = 3;
constexpr int32_t REINFORCEMENT_ROW = 2;
// Experience for beating a hero, and again for beating a town's defenders.
constexpr int32_t BEATEN_HERO_EXPERIENCE = 500;
constexpr int32_t BEATEN_TOWN_EXPERIENCE = 500;
// The result kinds of FinishCombat.
constexpr int32_t COMBAT_RESULT_BEATEN = 1;
constexpr int32_t COMBAT_RESULT_RETREAT = 2;
constexpr int32_t COMBAT_RESULT_SURRENDER = 3;

// Seam: what brings the reinforcement stack into the army (by default the
// unit commands' add-creature command, run at once on the battle's tracker).
// Answers whether a stack was added.
using TCombatReinforcer = bool (*)(ICombat *combat, ICombatArmy *army, bool side);
TCombatReinforcer SetCombatReinforcer(TCombatReinforcer reinforcer);

// A defeated army whose hero has the reinforcement skill gets its stack,
// once per side and battle (so two such heroes cannot fight for ever).
void CheckReinforcement(ICombat *combat, ICombatArmy *army);
// Ends the battle (result 1) when a side is defeated, side true first;
// true when it did.
bool CheckCombatEnd(ICombat *combat, IWorld *world);

// The loser FinishCombat takes when none is given: side true's army when it
// is defeated, else side false's, else null.
ICombatArmy *FindDefeatedArmy(ICombat *combat);
// Every hero of the battle gives back the luck and morale of the map
// buildings it visited since its last battle.
void ReturnVisitBonuses(ICombat *combat);
// The experience the winner's hero earns from beating the loser: the health
// of the creatures the loser lost, +500 for a beaten (not retreating) hero,
// +500 for a defended town.
int32_t GetCombatExperience(ICombatArmy *loser, int32_t result);
// The awards of a battle with a loser, in their order: experience, the
// winner settled, artifacts, the loser hero pooled (and the surrender paid),
// beaten guards, a winner without creatures leaving the map, the winner's
// visit or entry of what the loser guarded.
void AwardCombatEnd(IWorld *world, ICombat *combat, ICombatArmy *loser, int32_t result);
} // namespace NWorld
