#pragma once
// Casting a spell of the four magic schools in combat: the units it reaches,
// its damage, the effects it lays and for how long, the animation times, the
// combat-log line and the spell event the arena shows. The cast command runs
// it after the cast check has allowed the cast, then makes the caster pay.
// Also the two effect queries the units' own rules read.
#include <cstdint>

#include "misc/nstl/string.h"
#include "world/state/combat_interface.h"

namespace NDb
{
struct SSpell;
}

namespace NWorld
{
// One line of the combat log on the console's general output; quiet casts
// write nothing. Text is collected until the line ends.
class CCombatLogLine
{
public:
	explicit CCombatLogLine(bool enabled) : bEnabled(enabled) {}
	~CCombatLogLine() { End(); }

	CCombatLogLine &operator<<(const nstl::wstring &text);
	CCombatLogLine &operator<<(const char *text);
	CCombatLogLine &operator<<(int32_t value);
	// Writes what was collected (nothing for an empty line).
	void End();

private:
	bool bEnabled;
	nstl::wstring text;
};

// "Human " or "AI " by the player of the unit's side (AI without one).
const char *GetPlayerKindPrefix(ICombatBase *unit);

// Casts a spell of schools 0 to 3; answers the time the caster's action
// ends. A spell of school 4 does nothing here and answers the present time.
uint32_t CastSpell(NDb::SSpell *spell, ICombatBase *caster, ICombatBase *target);
// Spell 6: at most four hits from unit to nearest unit, friend or foe, each
// with half the damage of the one before; answers when the last hit's
// animation ends.
uint32_t CastChainSpell(uint32_t time, NDb::SSpell *spell, ICombatBase *caster, ICombatBase *target, bool noVisuals);

// Defence that the unit's effect of spell 4 adds: 5 at power 2, 8 at 3,
// else 3; 0 without the effect.
int32_t GetDefenceBlessingBonus(ICombatBase *unit);
// Standard turns left of the unit's effect of spell 8; 0 without it.
float GetSpellEffectTurns(ICombatBase *unit);
} // namespace NWorld
