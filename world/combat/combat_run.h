#pragma once
// A whole battle played headless by the combat computer player on both
// sides: the developer's test combat and the benchmark use it. Every change
// runs as a world command through the combat's version tracker, so the run
// is deterministic and leaves a world a replay would reach too.
#include <cstdint>

namespace NWorld
{
class ICombat;

// Clears both sides' holding and switches turn-based play off, then plays:
// the clock is moved to the end of the running animations, then on to the
// next full bar (the waited time), then each side acts while it has a
// command. Ends when either side is defeated (the clock then runs on to the
// end of the last animations, so the combat's end check settles the
// battle), when the combat is finished, when no unit can ever act again, or
// when timeLimit is not 0 and the waited time exceeds it. Answers the combat
// time spent waiting for bars.
uint32_t RunCombatToEnd(ICombat *combat, uint32_t timeLimit);
} // namespace NWorld
