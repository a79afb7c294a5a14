#pragma once
// What a hero does with the object its walk ends at (or that it is asked to
// visit): attack another hero, board a ship, meet a wandering monster, face
// the guards of a guarded object, attack or enter a town, or visit the
// object. Every outcome is a world command run at once through the world's
// tracker, or a dialog entry added to the world log (which a computer player
// answers at once).
#include <cstdint>

#include "world/records/resources.h"
#include "world/state/world_interface.h"

namespace NWorld
{
// The arrival dispatch; nothing for a missing, destroyed or non-map object.
void InteractWithObject(CObjectBase *object, IAdvMapHero *hero, IWorld *world);

// The meeting with a wandering monster: by its disposition and strength the
// monster joins (for free or for a price), offers flee or fight, or fights.
// Nothing when the monster has no stack or its first entry is empty.
void MeetMonster(IWorld *world, IAdvMapHero *hero, IAdvMapMonster *monster);
// The join offer into the army slot (nothing for slot -1) at the price.
void OfferJoin(IWorld *world, IAdvMapHero *hero, IAdvMapMonster *monster, int32_t joinSlot, const SResources &price);
// The flee-or-fight dialog.
void OfferFleeFight(IWorld *world, IAdvMapHero *hero, IAdvMapMonster *monster);
// The battle against the monster, at once.
void AttackMonster(IWorld *world, IAdvMapHero *hero, IAdvMapMonster *monster);

// The army slot the stack would join in the hero's army, -1 without room.
// Tried on the world and rolled back: leaves no trace.
int32_t FindJoinSlot(IWorld *world, CHero *hero, CCreature *stack);
// The factor a hero's blow gets against a band of the strength class.
float GetMonsterMeetingFactor(int32_t strengthClass, bool hasDiplomacy);
// The join price of a band: the creature's cost times the count, twice with
// the diplomacy skill, three times without.
SResources GetJoinPrice(CCreature *stack, bool hasDiplomacy);
// A world draw in 0 to 100.
int32_t DrawPercent(IWorld *world);
// The skill whose level above 0 makes monsters friendlier.
constexpr int32_t DIPLOMACY_SKILL = 16;
} // namespace NWorld
