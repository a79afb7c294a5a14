/*
 * Finds the player an object belongs to and turns each nonzero resource amount into one coloured
 * tag with its icon, through AddColouredTag.
 */
#include "world/kingdom/resource_tags.h"

#include "world/kingdom/number_tags.h"
#include "world/rules/world_rules.h"
#include "world/state/world_interface.h"

namespace NWorld
{
// Wood, Ore, Mercury, Crystal, Sulfur, Gems, Gold.
const int32_t RESOURCE_ICONS[SResources::COUNT] = {1246, 1239, 1247, 1241, 1245, 1244, 1240};

void AddResourceTags(IAdvMapObject *object, IWorld *world, const SResources &resources, NDb::SSound *sound)
{
	if (world == nullptr || !IsValid(object))
		return;
	// Stays null for an object that is neither a hero nor flagged, and the tags are then passed on
	// without a player.
	IPlayer *player = nullptr;
	if (IAdvMapHero *hero = dynamic_cast<IAdvMapHero *>(object))
		player = hero->GetPlayer();
	else if (IAdvMapFlagged *flagged = dynamic_cast<IAdvMapFlagged *>(object))
		player = flagged->GetOwner();
	for (int i = 0; i < SResources::COUNT; ++i)
	{
		// One index picks both amount and icon, so the two must share their order: index 6 is gold
		// with icon 1240.
		const int32_t amount = resources[i];
		if (amount != 0)
			AddColouredTag(world, player, object, amount > 0 ? TAG_GREEN : TAG_RED, FormatSignedNumber(amount),
				RESOURCE_ICONS[i], 1, sound);
	}
}
} // namespace NWorld
