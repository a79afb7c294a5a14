/*
 * Builds one constant table that pairs class ids of the world model with their C++ type and
 * printable name, and hands it out as a read-only view. A macro makes each row from an id and a
 * class, so the type and the name in a row come from the same argument and cannot drift apart. The
 * table creates no objects; the registration macros ahead of it tie this unit to two record units.
 * A class added to the table needs its header among the includes, because typeid accepts only a
 * complete class type.
 */
#include "world/world_registrations.h"

#include "misc/class_registry.h"
#include "world/adv_map_commands.h"
#include "world/adv_map_buildings.h"
#include "world/adv_map_prison.h"
#include "world/adv_map_seer_hut.h"
#include "world/adv_map_shipyard.h"
#include "world/adv_map_shrine.h"
#include "world/adv_map_tent.h"
#include "world/adv_map_hero.h"
#include "world/adv_map_ship.h"
#include "world/adv_map_dwelling.h"
#include "world/adv_map_monster.h"
#include "world/adv_map_simple_objects.h"
#include "world/dialog_entries.h"
#include "world/visit_commands.h"
#include "world/adv_map_floor.h"
#include "world/arena_scenery.h"
#include "world/arena_town_base.h"
#include "world/artifact.h"
#include "world/combat_commands.h"
#include "world/creature.h"
#include "world/cutscene.h"
#include "world/db_anim_scene.h"
#include "world/db_map_tile.h"
#include "world/db_records.h"
#include "world/enter_town_cmd.h"
#include "world/hero.h"
#include "world/hero_map_commands.h"
#include "world/mem_mesh.h"
#include "world/message.h"
#include "world/move_along_path_cmd.h"
#include "world/player.h"
#include "world/rm_sync_base.h"
#include "world/stack_history.h"
#include "world/player_ai.h"
#include "world/render_cmd.h"
#include "world/render_object.h"
#include "world/animated_creature.h"
#include "world/animation_path.h"
#include "world/sync_source.h"
#include "world/terrain.h"
#include "world/terrain_info.h"
#include "world/terrain_region.h"
#include "world/town_building_cmd.h"
#include "world/town.h"
#include "world/adv_map_town.h"
#include "world/adv_map_town_hero_cmd.h"
#include "world/hire_creatures_cmd.h"
#include "world/ui_scene.h"
#include "world/version_tracker.h"
#include "world/war_machine.h"
#include "world/world.h"
#include "world/world_log.h"
#include "world/world_objectives.h"

// A static library's object file normally enters the program only when something refers to a
// symbol in it, and a class that registers itself during start-up is no such reference. These
// lines form a chain: a program that links WorldModelClasses also gets GameDataRecords and
// MapTileRecords, so it need not name them itself. The name in the define line has to match the
// one programs put in their own LINK_REGISTRATION_UNIT line. If a link were dropped, the code
// could still compile while ids of that unit's classes had no registered class at load time.
LINK_REGISTRATION_UNIT(GameDataRecords)
LINK_REGISTRATION_UNIT(MapTileRecords)
DEFINE_REGISTRATION_UNIT(WorldModelClasses)

namespace NWorld
{
namespace
{
// Makes one row. The cast gives literals and CLASS_ID constants one unsigned type, so 0xB4622120,
// which is beyond the signed 32-bit range, keeps its bits and the braces see no narrowing. typeid
// is applied to the class, not to an object, so nothing is constructed, and its type_info lives
// until the program ends, which keeps the stored address valid. The # operator copies the argument
// as written: CHero's row carries "NWorld::CHero" with the namespace. Where a row spells its id as
// a number, it must equal the class's own, as CUIScene's 0xB4622120 equals its CLASS_ID.
#define WORLD_CLASS(id, ClassName) {static_cast<uint32_t>(id), &typeid(ClassName), #ClassName}

// The ids are part of the file formats. Naming each type here also keeps the
// file that registers it linked.
const SWorldClass WORLD_CLASSES[] = {
	WORLD_CLASS(0x200C2C12, NWorld::CWorld),
	WORLD_CLASS(0x16125D00, NWorld::CAdvMapFloor),
	WORLD_CLASS(0x200C2C08, NWorld::CCreature),
	WORLD_CLASS(0x2D1234C0, NWorld::CArtifact),
	WORLD_CLASS(0x200C2C09, NWorld::CHero),
	WORLD_CLASS(0x2013EC81, NWorld::CWarMachine),
	WORLD_CLASS(0x7513ECC0, NWorld::CWorldLogList),
	WORLD_CLASS(0x200C2C0B, NWorld::CRMVersionTracker),
	WORLD_CLASS(0x200C2C0A, NWorld::CPlayer),
	WORLD_CLASS(0x1615D400, CRMBoolArray2D),
	WORLD_CLASS(0x16130CC1, NDb::SAdvMapBuildingShared),
	WORLD_CLASS(0xB4601131, NDb::SAdvMapEffectShared),
	WORLD_CLASS(0x16132502, NDb::SAdvMapGarrisonShared),
	WORLD_CLASS(0x16130CC3, NDb::SAdvMapMineShared),
	WORLD_CLASS(0x16130CCD, NDb::SAdvMapMonsterShared),
	WORLD_CLASS(0x16130CC5, NDb::SAdvMapAbanMineShared),
	WORLD_CLASS(0x16132504, NDb::SAdvMapPrisonShared),
	WORLD_CLASS(0x16132508, NDb::SAdvMapSeerHutShared),
	WORLD_CLASS(0x1615FD00, NDb::SAdvMapShipyardShared),
	WORLD_CLASS(0x16132506, NDb::SAdvMapShrineShared),
	WORLD_CLASS(0x16132500, NDb::SAdvMapSignShared),
	WORLD_CLASS(0x16130CC0, NDb::SAdvMapStaticShared),
	WORLD_CLASS(0x1613250A, NDb::SAdvMapTentShared),
	WORLD_CLASS(0x160C4300, NDb::SAdvMapTile),
	WORLD_CLASS(0xB4607180, NDb::SAdvMapTownCombat),
	WORLD_CLASS(0x16159C00, NDb::SAdvMapTownExterior),
	WORLD_CLASS(0x16130CC8, NDb::SAdvMapTownShared),
	WORLD_CLASS(0x16130CC9, NDb::SAdvMapTreasureShared),
	WORLD_CLASS(0x1613250C, NDb::SAdvMapDwellingShared),
	WORLD_CLASS(0xB4607170, NDb::SArenaBuilding),
	WORLD_CLASS(0x500BDBC3, NDb::SArenaDesc),
	WORLD_CLASS(0x16164BC0, NDb::SArenaLocObject),
	WORLD_CLASS(0x500BDBC1, NDb::SArenaEnvObject),
	WORLD_CLASS(0x160C7C40, NDb::SArenaModObject),
	WORLD_CLASS(0x75146C40, NDb::SArenaObstacle),
	WORLD_CLASS(0x751472C1, NDb::SArenaObstaclesGroup),
	WORLD_CLASS(0x21128C81, NDb::SArtifact),
	WORLD_CLASS(0x4E11A3C0, NDb::SCreature),
	WORLD_CLASS(0x7512DCC0, NDb::SRPGStats),
	WORLD_CLASS(0x75159B80, NDb::SSkill),
	WORLD_CLASS(0x1611F380, NDb::SSpell),
	WORLD_CLASS(0x79168300, NDb::STownBuildingSharedStats),
	WORLD_CLASS(0x75165500, NDb::STownSpecialization),
	WORLD_CLASS(0x200C2C0C, NWorld::CTerrain),
	WORLD_CLASS(0x7516D580, NWorld::CWorldObjectives),
	WORLD_CLASS(0x20169380, NWorld::CMessage),
	WORLD_CLASS(0x200C2C13, NWorld::CWorldSyncSrc),
	WORLD_CLASS(0x200C0B00, NVisit::CCTerrainInfo),
	WORLD_CLASS(0x2014E4C1, NWorld::CMoveAlongPathCmd),
	WORLD_CLASS(0x200C2C0D, NWorld::CTerrainRegion),
	WORLD_CLASS(0x501684C0, NWorld::CCutscene),
	WORLD_CLASS(0x501684C1, NWorld::CRenderObjectSync),
	WORLD_CLASS(0x50167B40, NDb::SAnimScene),
	WORLD_CLASS(0x2012D4C0, NWorld::CSetWorldTime),
	WORLD_CLASS(0x2014E4C0, NWorld::CSetWalkPathCmd),
	WORLD_CLASS(0x2014E4C2, NWorld::CStartMoveHeroCmd),
	WORLD_CLASS(0x751294C0, NWorld::CEndOfTurn),
	WORLD_CLASS(0x21126480, NWorld::CUpgradeTownBuildingCmd),
	WORLD_CLASS(0x75130B80, NWorld::CKillCombatEnemyCmd),
	WORLD_CLASS(0x75134CC0, NWorld::CFinishCombat),
	WORLD_CLASS(0x75134CC1, NWorld::CCloseCombat),
	WORLD_CLASS(0x0C163AC0, NWorld::CPlayerAI),
	WORLD_CLASS(0x2111B380, NWorld::CTown),
	WORLD_CLASS(0xB4622120, NWorld::CUIScene),
	WORLD_CLASS(0x2111AC01, NWorld::CArenaTownBase),
	WORLD_CLASS(0x2111AC00, NWorld::CArenaTownObjectSet),
	WORLD_CLASS(0x2111AC04, NWorld::CArenaTownModObject),
	WORLD_CLASS(0x2111AC02, NWorld::CArenaTownLocator),
	WORLD_CLASS(0x2111AC03, NWorld::CArenaTownEnvObject),
	WORLD_CLASS(0x2014B440, NWorld::CArenaTownObstacle),
	WORLD_CLASS(0x75164D00, NWorld::CTimedStats),
	WORLD_CLASS(0x2111B340, NWorld::CEnterTownCmd),
	WORLD_CLASS(NWorld::CAdvMapTown::CLASS_ID, NWorld::CAdvMapTown),
	WORLD_CLASS(NWorld::CHireCreaturesCmd::CLASS_ID, NWorld::CHireCreaturesCmd),
	WORLD_CLASS(NWorld::CSetTownHero::CLASS_ID, NWorld::CSetTownHero),
	WORLD_CLASS(NWorld::CAdvMapHero::CLASS_ID, NWorld::CAdvMapHero),
	WORLD_CLASS(NWorld::CAdvMapShip::CLASS_ID, NWorld::CAdvMapShip),
	WORLD_CLASS(NWorld::CCancelActionCmd::CLASS_ID, NWorld::CCancelActionCmd),
	WORLD_CLASS(NWorld::CBuildShipCmd::CLASS_ID, NWorld::CBuildShipCmd),
	WORLD_CLASS(NWorld::CRenderObject::CLASS_ID, NWorld::CRenderObject),
	WORLD_CLASS(NWorld::CAnimatedCreature::CLASS_ID, NWorld::CAnimatedCreature),
	WORLD_CLASS(NVisit::CAnimationPath::CLASS_ID, NVisit::CAnimationPath),
	WORLD_CLASS(NVisit::CRenderCmdMeshStatic::CLASS_ID, NVisit::CRenderCmdMeshStatic),
	WORLD_CLASS(NVisit::CRenderCmdAnimMesh::CLASS_ID, NVisit::CRenderCmdAnimMesh),
	WORLD_CLASS(NVisit::CRenderCmdMesh::CLASS_ID, NVisit::CRenderCmdMesh),
	WORLD_CLASS(NVisit::CRenderCmdEffect::CLASS_ID, NVisit::CRenderCmdEffect),
	WORLD_CLASS(NVisit::CRenderCmdPostFilter::CLASS_ID, NVisit::CRenderCmdPostFilter),
	WORLD_CLASS(NVisit::CRenderCmdApplyLightmaps::CLASS_ID, NVisit::CRenderCmdApplyLightmaps),
	WORLD_CLASS(NWorld::CAdvMapStatic::CLASS_ID, NWorld::CAdvMapStatic),
	WORLD_CLASS(NWorld::CAdvMapTreasure::CLASS_ID, NWorld::CAdvMapTreasure),
	WORLD_CLASS(NWorld::CAdvMapArtifact::CLASS_ID, NWorld::CAdvMapArtifact),
	WORLD_CLASS(NWorld::CAdvMapMine::CLASS_ID, NWorld::CAdvMapMine),
	WORLD_CLASS(NWorld::CAdvMapAbanMine::CLASS_ID, NWorld::CAdvMapAbanMine),
	WORLD_CLASS(NWorld::CAdvMapGarrison::CLASS_ID, NWorld::CAdvMapGarrison),
	WORLD_CLASS(NWorld::CAdvMapSign::CLASS_ID, NWorld::CAdvMapSign),
	WORLD_CLASS(NWorld::CChestDialogLogEntry::CLASS_ID, NWorld::CChestDialogLogEntry),
	WORLD_CLASS(NWorld::CTreasureDialogLogEntry::CLASS_ID, NWorld::CTreasureDialogLogEntry),
	WORLD_CLASS(NWorld::CLevelUpDialogLogEntry::CLASS_ID, NWorld::CLevelUpDialogLogEntry),
	WORLD_CLASS(NWorld::CHeroVisitDialogLogEntry::CLASS_ID, NWorld::CHeroVisitDialogLogEntry),
	WORLD_CLASS(NWorld::CHeroVisitDwellingDialogLogEntry::CLASS_ID, NWorld::CHeroVisitDwellingDialogLogEntry),
	WORLD_CLASS(NWorld::CFightGuardsDialogLogEntry::CLASS_ID, NWorld::CFightGuardsDialogLogEntry),
	WORLD_CLASS(NWorld::CFleeFightDialogLogEntry::CLASS_ID, NWorld::CFleeFightDialogLogEntry),
	WORLD_CLASS(NWorld::CJoinFleeDialogLogEntry::CLASS_ID, NWorld::CJoinFleeDialogLogEntry),
	WORLD_CLASS(NWorld::CBuildShipDialogLogEntry::CLASS_ID, NWorld::CBuildShipDialogLogEntry),
	WORLD_CLASS(NWorld::CCutSceneLogEntry::CLASS_ID, NWorld::CCutSceneLogEntry),
	WORLD_CLASS(NWorld::CInteractiveDialogLogEntry::CLASS_ID, NWorld::CInteractiveDialogLogEntry),
	WORLD_CLASS(NWorld::CHeroVisitCmd::CLASS_ID, NWorld::CHeroVisitCmd),
	WORLD_CLASS(NWorld::CTakeChestCmd::CLASS_ID, NWorld::CTakeChestCmd),
	WORLD_CLASS(NWorld::CRemoveObjectCmd::CLASS_ID, NWorld::CRemoveObjectCmd),
	WORLD_CLASS(NWorld::CAdvMapMonster::CLASS_ID, NWorld::CAdvMapMonster),
	WORLD_CLASS(NWorld::CAdvMapDwelling::CLASS_ID, NWorld::CAdvMapDwelling),
	WORLD_CLASS(NWorld::CAdvMapBuilding::CLASS_ID, NWorld::CAdvMapBuilding),
	WORLD_CLASS(NWorld::CAdvMapBuildingFlagged::CLASS_ID, NWorld::CAdvMapBuildingFlagged),
	WORLD_CLASS(NWorld::CAdvMapBuildingGuarded::CLASS_ID, NWorld::CAdvMapBuildingGuarded),
	WORLD_CLASS(NWorld::CAdvMapShrine::CLASS_ID, NWorld::CAdvMapShrine),
	WORLD_CLASS(NWorld::CAdvMapShipyard::CLASS_ID, NWorld::CAdvMapShipyard),
	WORLD_CLASS(NWorld::CAdvMapTent::CLASS_ID, NWorld::CAdvMapTent),
	WORLD_CLASS(NWorld::CAdvMapPrison::CLASS_ID, NWorld::CAdvMapPrison),
	WORLD_CLASS(NWorld::CAdvMapSeerHut::CLASS_ID, NWorld::CAdvMapSeerHut),
	WORLD_CLASS(NWorld::CMemMesh::CLASS_ID, NWorld::CMemMesh),
};
#undef WORLD_CLASS
} // namespace

// The span takes its length from the array, so a new row is included without a count to update. It
// copies nothing, and the array has static storage, so callers may keep the view while the program
// runs. Rows are not sorted by id: the first is 0x200C2C12 and the second 0x16125D00, so a lookup
// has to scan or build its own index and cannot use a binary search. Compare types through the
// type_info objects, not through the pointers, since the language does not promise a single
// address per type.
std::span<const SWorldClass> GetWorldModelClasses() { return WORLD_CLASSES; }
} // namespace NWorld
