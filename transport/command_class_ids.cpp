#include "transport/command_class_ids.h"

#include "transport/crc_test_cmd.h"
#include "transport/mp_start.h"

namespace NWorld
{
namespace
{
// The ids are part of the replay and network formats.
const SCommandClassId WORLD_COMMAND_IDS[] = {
	{0x20116480, "CAttackHeroCmd"},
	{0x2111B340, "CEnterTownCmd"},
	{0x50168C00, "CEnterCutsceneCmd"},
	{0x50168C01, "CCutsceneLeave"},
	{0x20116482, "CCancelActionCmd"},
	{0x2014E4C0, "CSetWalkPathCmd"},
	{0x2014E4C1, "CMoveAlongPathCmd"},
	{0x2014E4C2, "CStartMoveHeroCmd"},
	{0x751294C0, "CEndOfTurn"},
	{0x2012D4C0, "CSetWorldTime"},
	{0x7512DC40, "CRemoveObjectCmd"},
	{0x2D12DC80, "CTakeChestCmd"},
	{0x2D138B40, "CLevelUpCmd"},
	{0x75131480, "CCastAdvSpellCmd"},
	{0x75134C80, "CHeroVisitCmd"},
	{0x751324C0, "CRemoveLogEntry"},
	{0x75139B00, "CAddPlayerMoneyCmd"},
	{0x1616F380, "CClearPlayerMoneyCmd"},
	{0x7513D4C0, "CEndOfGameCmd"},
	{0x7515E380, "CJoinCreatureCmd"},
	{0x75160B41, "CBuildShipCmd"},
	{0x75130C40, "CDeployHeroCmd"},
	{0x751352C0, "CSetHeroCreatureCmd"},
	{0x2D165480, "CSetHeroPageCmd"},
	{0x751352C1, "CSetTownCreatureCmd"},
	{0x21126480, "CUpgradeTownBuildingCmd"},
	{0x1616ACC0, "CShowBuildingUpgradeCmd"},
	{0x2D139B00, "CSetHeroCreaturesCmd"},
	{0x2D13D4C0, "CSwapArtifactsCmd"},
	{0x1616D5C0, "CSwapCreaturesCmd"},
	{0x1616EB40, "CJoinCreaturesCmd"},
	{0x2012DB00, "CSetTownTime"},
	{0x2012DC40, "CExitTown"},
	{0x16165500, "CLeaveTown"},
	{0x2D131C80, "CBuildBalistaCmd"},
	{0x2D139380, "CHireHeroCmd"},
	{0x2D13CB80, "CHireCreaturesCmd"},
	{0x2D14C380, "CSetTownHero"},
	{0x2D165481, "CSetCreaturePageCmd"},
	{0x4E11EB80, "CMoveAttackCreatureCmd"},
	{0x4E122440, "CShootCreatureCmd"},
	{0x4E125B00, "CCastCombatSpellCmd"},
	{0x75135440, "CAddCombatCreatureCmd"},
	{0x7512CD00, "CDefendCreatureCmd"},
	{0x2012D4C1, "CSetCombatTime"},
	{0x2012DBC0, "CSetCombatPause"},
	{0x75134CC0, "CFinishCombat"},
	{0x75134CC1, "CCloseCombat"},
	{0x75130AC0, "CSetCombatTurnBased"},
	{0x2D161340, "CShowGridCmd"},
	{0x2D165C00, "CSetGridLevelCmd"},
	{0x75130B80, "CKillCombatEnemyCmd"},
	{0x75131C80, "CHeroAttackCmd"},
	{0x751442C0, "CCombatTestModeCmd"},
	{0xB4420170, "CRemoveEvent"},
	{0xB4527140, "CCombatKillCreature"},
	{0xB4527141, "CCombatCreatureGiveTurn"},
	{0xB4616170, "CGateOpenClose"},
};
} // namespace

std::span<const SCommandClassId> GetWorldCommandClassIds() { return WORLD_COMMAND_IDS; }

bool IsWorldCommandClassId(uint32_t classId)
{
	for (const SCommandClassId &entry : WORLD_COMMAND_IDS)
		if (entry.classId == classId)
			return true;
	return false;
}

bool IsCommandRecordClassId(uint32_t classId)
{
	return classId == NUI::CMPStart::CLASS_ID || classId == CCrcTestCmd::CLASS_ID || IsWorldCommandClassId(classId);
}
} // namespace NWorld
