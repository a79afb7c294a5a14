#pragma once
// The coloured tags that show a change of resources over a map object: one
// tag per resource that changed, green for a gain and red for a loss, with
// the resource's icon.
#include <cstdint>

#include "world/records/resources.h"

namespace NDb
{
struct SSound;
}

namespace NWorld
{
class IAdvMapObject;
class IWorld;

// The texture record of each resource's icon, in the resource order.
extern const int32_t RESOURCE_ICONS[SResources::COUNT];

// Tags for the player of the object (a hero's player, an owned object's
// owner; a human player only sees them), for every amount that is not 0,
// each with the sound (a visited object's visit sound, or none).
void AddResourceTags(IAdvMapObject *object, IWorld *world, const SResources &resources, NDb::SSound *sound = nullptr);
} // namespace NWorld
