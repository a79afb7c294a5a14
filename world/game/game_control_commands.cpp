/*
 * Commands that end the game, enter or leave a cut-scene, deploy a hero and add to or clear a
 * player's resources. Each keeps its arguments as members, so that Serialize can save them and
 * Execute can run later. Execute therefore checks its world or player again and returns false when
 * one is no longer valid. The work itself is left to the world, the player, CreateCutscene or
 * CreateHero.
 */
#include "world/game/game_control_commands.h"

#include "fileio/bin_saver.h"
#include "misc/class_registry.h"
#include "world/game/cutscene.h"
#include "world/game/world_population.h"
#include "world/records/db_anim_scene.h"
#include "world/state/player_interface.h"
#include "world/state/version_tracker.h"

REGISTER_CLASS(NWorld::CEndOfGameCmd::CLASS_ID, NWorld::CEndOfGameCmd)
REGISTER_CLASS(NWorld::CEnterCutsceneCmd::CLASS_ID, NWorld::CEnterCutsceneCmd)
REGISTER_CLASS(NWorld::CCutsceneLeave::CLASS_ID, NWorld::CCutsceneLeave)
REGISTER_CLASS(NWorld::CDeployHeroCmd::CLASS_ID, NWorld::CDeployHeroCmd)
REGISTER_CLASS(NWorld::CAddPlayerMoneyCmd::CLASS_ID, NWorld::CAddPlayerMoneyCmd)
REGISTER_CLASS(NWorld::CClearPlayerMoneyCmd::CLASS_ID, NWorld::CClearPlayerMoneyCmd)

namespace NWorld
{
namespace
{
// The largest number of stacks CDeployHeroCmd accepts: seven pass, eight make the command fail.
constexpr int ARMY_SLOTS = 7;
constexpr int32_t ADDED_RESOURCE = 100;
constexpr int32_t ADDED_GOLD = 100000;
} // namespace

// ---- CEndOfGameCmd ----------------------------------------------------------------

CEndOfGameCmd::CEndOfGameCmd(IWorld *world) : pWorld(world) {}

bool CEndOfGameCmd::Execute()
{
	if (!IsValid(pWorld))
		return false;
	pWorld->SetGameOver();
	return true;
}

int CEndOfGameCmd::Serialize(IBinSaver &saver)
{
	saver.AddPtr(2, &pWorld);
	return 0;
}

// ---- CEnterCutsceneCmd ------------------------------------------------------------

CEnterCutsceneCmd::CEnterCutsceneCmd(IPlayer *player, int32_t scene, uint32_t startTime)
	: pPlayer(player), nScene(scene), nStartTime(int32_t(startTime))
{
}

bool CEnterCutsceneCmd::Execute()
{
	if (!IsValid(pPlayer))
		return false;
	// The command stores only the record's number, so the scene is looked up when it runs, and an
	// unknown number fails before a cut-scene is built.
	NDb::SAnimScene *scene = NDb::Get<NDb::SAnimScene>(nScene);
	if (scene == nullptr)
		return false;
	// The start time is kept signed and cast back here without loss: 3000000000 is stored as
	// -1294967296 and returns as 3000000000. The local owning reference holds the new cut-scene
	// until the player receives it.
	const CObj<CCutscene> cutscene = CreateCutscene(pPlayer->GetVersionTracker(), scene, uint32_t(nStartTime));
	if (cutscene == nullptr)
		return false;
	pPlayer->SetCutscene(cutscene);
	return true;
}

int CEnterCutsceneCmd::Serialize(IBinSaver &saver)
{
	saver.AddPtr(2, &pPlayer);
	saver.Add(3, &nScene);
	saver.Add(4, &nStartTime);
	return 0;
}

// ---- CCutsceneLeave ---------------------------------------------------------------

CCutsceneLeave::CCutsceneLeave(IPlayer *player) : pPlayer(player) {}

bool CCutsceneLeave::Execute()
{
	if (!IsValid(pPlayer))
		return false;
	// A null cut-scene clears the player's current one; the command succeeds even if none was
	// running.
	pPlayer->SetCutscene(nullptr);
	return true;
}

int CCutsceneLeave::Serialize(IBinSaver &saver)
{
	saver.AddPtr(2, &pPlayer);
	return 0;
}

// ---- CDeployHeroCmd ---------------------------------------------------------------

CDeployHeroCmd::CDeployHeroCmd(IWorld *world, IPlayer *player, const SHeroInfo &hero, const nstl::vector<SCreatureInfo> &stacks,
	const nstl::vector<SWarMachineInfo> &machines, const TCell &tile)
	: pWorld(world), pPlayer(player), info(hero), army(stacks), warMachines(machines), cell(tile)
{
}

bool CDeployHeroCmd::Execute()
{
	if (!IsValid(pWorld) || !IsValid(pPlayer) || army.size() > size_t(ARMY_SLOTS))
		return false;
	// One stack without a creature record rejects the whole army before CreateHero is called, so
	// no hero is made with part of it. An empty army passes this check.
	for (const SCreatureInfo &stack : army)
		if (stack.pCreature.GetPtr() == nullptr)
			return false;
	return CreateHero(pWorld, pPlayer, info, army, warMachines, cell, 0) != nullptr;
}

int CDeployHeroCmd::Serialize(IBinSaver &saver)
{
	saver.AddPtr(2, &pWorld);
	saver.AddPtr(3, &pPlayer);
	saver.Add(4, &info);
	saver.Add(5, &army);
	saver.Add(6, &warMachines);
	// The cell is saved as raw bytes, so its size and member layout are part of the save format.
	saver.DataChunk(7, &cell, int(sizeof(cell)), 1);
	return 0;
}

// ---- CAddPlayerMoneyCmd -----------------------------------------------------------

CAddPlayerMoneyCmd::CAddPlayerMoneyCmd(IPlayer *player) : pPlayer(player) {}

bool CAddPlayerMoneyCmd::Execute()
{
	if (!IsValid(pPlayer))
		return false;
	// The sum is made on a copy and handed back through SetResources. Gold is the last argument: a
	// player with 50 gold ends with 100050, and each of the other six resources grows by 100.
	SResources resources = pPlayer->GetResources();
	resources += SResources(ADDED_RESOURCE, ADDED_RESOURCE, ADDED_RESOURCE, ADDED_RESOURCE, ADDED_RESOURCE, ADDED_RESOURCE, ADDED_GOLD);
	pPlayer->SetResources(resources);
	return true;
}

int CAddPlayerMoneyCmd::Serialize(IBinSaver &saver)
{
	saver.AddPtr(2, &pPlayer);
	return 0;
}

// ---- CClearPlayerMoneyCmd ---------------------------------------------------------

CClearPlayerMoneyCmd::CClearPlayerMoneyCmd(IPlayer *player) : pPlayer(player) {}

bool CClearPlayerMoneyCmd::Execute()
{
	if (!IsValid(pPlayer))
		return false;
	// Replaces the whole set, gold included, whatever the player had before.
	pPlayer->SetResources(SResources::Zero);
	return true;
}

int CClearPlayerMoneyCmd::Serialize(IBinSaver &saver)
{
	saver.AddPtr(2, &pPlayer);
	return 0;
}
} // namespace NWorld
