#pragma once
// The battle of the developer's test combat ("test_combat"): a battle between
// two heroes, the attacker on side 1, set up as on the adventure map and
// played by the combat's computer player on both sides until it ends.
#include "transport/game_start.h"

namespace NWorld
{
// False when no battle could be made. The battle's end is applied to the
// world (experience, the loser's hero sent away).
bool PlayHeroBattle(IWorld *world, CHero *attacker, CHero *defender, STestCombatResult *result);
} // namespace NWorld
