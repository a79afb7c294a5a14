/*
 * Holds the list of class ids a command record may name and answers whether an id is on it.
 * GetWorldCommandClassIds exposes the world command table, IsWorldCommandClassId searches it, and
 * IsCommandRecordClassId widens the answer by the transport's own objects. ReadCommand asks the
 * last of these before it creates anything, so an id that fails here never becomes an object
 * there.
 */
#include "transport/command_class_ids.h"

#include "transport/crc_test_cmd.h"
#include "transport/mp_start.h"
#include "transport/refused_cmd.h"
#include "world/advmap/adv_map_answer_commands.h"
#include "world/advmap/adv_map_commands.h"
#include "world/advmap/adv_map_town_hero_cmd.h"
#include "world/advmap/army_commands.h"
#include "world/advmap/attack_hero_cmd.h"
#include "world/advmap/enter_town_cmd.h"
#include "world/advmap/hero_book_commands.h"
#include "world/advmap/hero_map_commands.h"
#include "world/advmap/hire_creatures_cmd.h"
#include "world/advmap/move_along_path_cmd.h"
#include "world/advmap/town_building_cmd.h"
#include "world/advmap/town_view_commands.h"
#include "world/advmap/visit_commands.h"
#include "world/combat/combat_action_commands.h"
#include "world/combat/combat_cast_command.h"
#include "world/combat/combat_commands.h"
#include "world/combat/combat_mode_commands.h"
#include "world/combat/combat_unit_commands.h"
#include "world/game/game_control_commands.h"
#include "world/kingdom/artifact.h"
#include "world/kingdom/creature.h"
#include "world/kingdom/hero.h"

namespace NWorld
{
namespace
{
// The ids are part of the replay and network formats; each is written once,
// in its class.
#define COMMAND_ID(ClassName) {ClassName::CLASS_ID, #ClassName}
// Each entry takes both its halves from the class name: COMMAND_ID(CEndOfTurn) gives
// CEndOfTurn::CLASS_ID and the text "CEndOfTurn". Renaming a class therefore changes the text but
// leaves the id alone. A new world command needs an entry here, since ReadCommand refuses an
// unlisted id even when the class is registered.
const SCommandClassId WORLD_COMMAND_IDS[] = {
	COMMAND_ID(CAttackHeroCmd),
	COMMAND_ID(CEnterTownCmd),
	COMMAND_ID(CEnterCutsceneCmd),
	COMMAND_ID(CCutsceneLeave),
	COMMAND_ID(CCancelActionCmd),
	COMMAND_ID(CSetWalkPathCmd),
	COMMAND_ID(CMoveAlongPathCmd),
	COMMAND_ID(CStartMoveHeroCmd),
	COMMAND_ID(CEndOfTurn),
	COMMAND_ID(CSetWorldTime),
	COMMAND_ID(CRemoveObjectCmd),
	COMMAND_ID(CTakeChestCmd),
	COMMAND_ID(CLevelUpCmd),
	COMMAND_ID(CCastAdvSpellCmd),
	COMMAND_ID(CHeroVisitCmd),
	COMMAND_ID(CRemoveLogEntry),
	COMMAND_ID(CAddPlayerMoneyCmd),
	COMMAND_ID(CClearPlayerMoneyCmd),
	COMMAND_ID(CEndOfGameCmd),
	COMMAND_ID(CJoinCreatureCmd),
	COMMAND_ID(CBuildShipCmd),
	COMMAND_ID(CDeployHeroCmd),
	COMMAND_ID(CSetHeroCreatureCmd),
	COMMAND_ID(CSetHeroPageCmd),
	COMMAND_ID(CSetTownCreatureCmd),
	COMMAND_ID(CUpgradeTownBuildingCmd),
	COMMAND_ID(CShowBuildingUpgradeCmd),
	COMMAND_ID(CSetHeroCreaturesCmd),
	COMMAND_ID(CSwapArtifactsCmd),
	COMMAND_ID(CSwapCreaturesCmd),
	COMMAND_ID(CJoinCreaturesCmd),
	COMMAND_ID(CSplitCreaturesCmd),
	COMMAND_ID(CSetTownTime),
	COMMAND_ID(CExitTown),
	COMMAND_ID(CLeaveTown),
	COMMAND_ID(CBuildBalistaCmd),
	COMMAND_ID(CHireHeroCmd),
	COMMAND_ID(CHireCreaturesCmd),
	COMMAND_ID(CSetTownHero),
	COMMAND_ID(CSetCreaturePageCmd),
	COMMAND_ID(CMoveAttackCreatureCmd),
	COMMAND_ID(CShootCreatureCmd),
	COMMAND_ID(CCastCombatSpellCmd),
	COMMAND_ID(CAddCombatCreatureCmd),
	COMMAND_ID(CDefendCreatureCmd),
	COMMAND_ID(CSetCombatTime),
	COMMAND_ID(CSetCombatPause),
	COMMAND_ID(CFinishCombat),
	COMMAND_ID(CCloseCombat),
	COMMAND_ID(CSetCombatTurnBased),
	COMMAND_ID(CShowGridCmd),
	COMMAND_ID(CSetGridLevelCmd),
	COMMAND_ID(CKillCombatEnemyCmd),
	COMMAND_ID(CHeroAttackCmd),
	COMMAND_ID(CCombatTestModeCmd),
	COMMAND_ID(CRemoveEvent),
	COMMAND_ID(CCombatKillCreature),
	COMMAND_ID(CCombatCreatureGiveTurn),
	COMMAND_ID(CGateOpenClose),
};
#undef COMMAND_ID
} // namespace

// The span views the static table, so it stays valid for the whole run and owns nothing.
std::span<const SCommandClassId> GetWorldCommandClassIds() { return WORLD_COMMAND_IDS; }

bool IsWorldCommandClassId(uint32_t classId)
{
	for (const SCommandClassId &entry : WORLD_COMMAND_IDS)
		if (entry.classId == classId)
			return true;
	return false;
}

// Three ids pass besides the table's: those of CMPStart, CCrcTestCmd and CRefusedCmd. For
// 0x201324C0, CCrcTestCmd's id, the second comparison already matches and the table is not
// searched.
bool IsCommandRecordClassId(uint32_t classId)
{
	return classId == NUI::CMPStart::CLASS_ID || classId == CCrcTestCmd::CLASS_ID || classId == CRefusedCmd::CLASS_ID ||
		IsWorldCommandClassId(classId);
}
} // namespace NWorld
