#pragma once
// The game content of the campaign map's two hard-wired objectives: the town
// player 1 must hold and the enemy hero who must fall. The map's data names
// the same town and hero (a test reads them back from the demo data).
namespace NWorld
{
inline constexpr const char16_t *CAMPAIGN_TOWN_NAME = u"Greywater";
inline constexpr const char16_t *CAMPAIGN_HERO_NAME = u"Morvane";
} // namespace NWorld
