// Keeps every registration unit of the game-data records linked: a program
// that links this unit gets all their classes and record-source names.
#include "misc/class_registry.h"

LINK_REGISTRATION_UNIT(TextRecords)
LINK_REGISTRATION_UNIT(ExternalRecords)
LINK_REGISTRATION_UNIT(SceneRecords)
LINK_REGISTRATION_UNIT(ArenaRecords)
LINK_REGISTRATION_UNIT(CreatureRecords)
LINK_REGISTRATION_UNIT(SpellRecords)
LINK_REGISTRATION_UNIT(SkillRecords)
LINK_REGISTRATION_UNIT(ArtifactRecords)
LINK_REGISTRATION_UNIT(RPGStatsRecords)
LINK_REGISTRATION_UNIT(TownRecords)
LINK_REGISTRATION_UNIT(MapSharedRecords)
LINK_REGISTRATION_UNIT(MapObjectRecords)
LINK_REGISTRATION_UNIT(MapHeroTownRecords)
LINK_REGISTRATION_UNIT(MapDescRecords)
LINK_REGISTRATION_UNIT(MapTileRecords)
LINK_REGISTRATION_UNIT(TerrainTileRecords)
LINK_REGISTRATION_UNIT(NetGameRecords)
LINK_REGISTRATION_UNIT(AnimSceneRecords)
DEFINE_REGISTRATION_UNIT(GameDataRecords)
