#pragma once
// The two spells a hero casts on the adventure map: spell 2 carries the hero
// to a free cell nearby (with an effect where it vanishes and where it
// appears), spell 30 sets it down on a free cell at once. The cast command
// runs the check and then the effect.
#include <cstdint>

#include "world/state/world_interface.h"

namespace NDb
{
struct SSpell;
}

namespace NWorld
{
constexpr int32_t SPELL_TELEPORT = 2;
constexpr int32_t SPELL_RELOCATE = 30;
// The effect record played where a teleported hero appears.
constexpr int32_t SPELL_ARRIVAL_EFFECT = 32;
constexpr int32_t TELEPORT_MOVEMENT_COST = 800;
constexpr int32_t TELEPORT_MOVEMENT_COST_EXPERT = 500;
constexpr int32_t TELEPORT_RANGE_SQUARED = 64;
constexpr int32_t WEEK_OF_MAGIC = 6;

// The spell points the hero pays for the spell: the cost with the school's
// skill when the hero has it, the plain cost otherwise; twice the cost with
// the skill for the spells the hero casts on its whole army; halved in the
// week of magic.
int32_t GetHeroSpellCost(const NDb::SSpell *spell, CHero *hero, int32_t weekKind);
// Whether the hero's map object may cast the spell on the target cell.
bool CanCastAdventureSpell(IWorld *world, IAdvMapHero *hero, NDb::SSpell *spell, const TCell &target);
// The spell's effect (after the check): the points paid, the hero moved.
void CastAdventureSpell(IWorld *world, IAdvMapHero *hero, NDb::SSpell *spell, const TCell &target);
} // namespace NWorld
