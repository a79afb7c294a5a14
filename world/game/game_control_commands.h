#pragma once
// The world commands that end the game, start and leave a cut scene, and
// the developer console's commands that deploy a hero and add or clear a
// player's money.
#include <cstdint>

#include "misc/nstl/vector.h"
#include "world/records/value_records.h"
#include "world/state/world_cmd.h"
#include "world/state/world_interface.h"

namespace NWorld
{
// The game is over.
class CEndOfGameCmd : public CWorldCmd
{
	OBJECT_NOCOPY_METHODS(CEndOfGameCmd);

public:
	static constexpr uint32_t CLASS_ID = 0x7513D4C0;

	CEndOfGameCmd() = default;
	explicit CEndOfGameCmd(IWorld *world);

	// False when the world is gone; else true.
	bool Execute() override;

	// Chunk 2 the world.
	int Serialize(IBinSaver &saver) override;

private:
	CPtr<IWorld> pWorld;
};

// The player watches the cut scene of the record from the start time on.
class CEnterCutsceneCmd : public CWorldCmd
{
	OBJECT_NOCOPY_METHODS(CEnterCutsceneCmd);

public:
	static constexpr uint32_t CLASS_ID = 0x50168C00;

	CEnterCutsceneCmd() = default;
	CEnterCutsceneCmd(IPlayer *player, int32_t scene, uint32_t startTime);

	// False when the player is gone or the scene record is missing; else true.
	bool Execute() override;

	// Chunk 2 the player, 3 the scene record number, 4 the start time.
	int Serialize(IBinSaver &saver) override;

private:
	CPtr<IPlayer> pPlayer;
	int32_t nScene = 0;
	int32_t nStartTime = 0;
};

// The player's cut scene has ended or was left.
class CCutsceneLeave : public CWorldCmd
{
	OBJECT_NOCOPY_METHODS(CCutsceneLeave);

public:
	static constexpr uint32_t CLASS_ID = 0x50168C01;

	CCutsceneLeave() = default;
	explicit CCutsceneLeave(IPlayer *player);

	// False when the player is gone; else true.
	bool Execute() override;

	// Chunk 2 the player.
	int Serialize(IBinSaver &saver) override;

private:
	CPtr<IPlayer> pPlayer;
};

// A new hero of the player, with army and war machines, stands at the cell
// (of the first floor).
class CDeployHeroCmd : public CWorldCmd
{
	OBJECT_NOCOPY_METHODS(CDeployHeroCmd);

public:
	static constexpr uint32_t CLASS_ID = 0x75130C40;

	CDeployHeroCmd() = default;
	CDeployHeroCmd(IWorld *world, IPlayer *player, const SHeroInfo &info, const nstl::vector<SCreatureInfo> &army,
		const nstl::vector<SWarMachineInfo> &warMachines, const TCell &cell);

	// False, and no hero, when the world or the player is gone, the army has
	// more than seven stacks or a stack without a creature record, or the
	// hero could not be placed; else true.
	bool Execute() override;

	// Chunk 2 the world, 3 the player, 4 the hero record, 5 the army, 6 the
	// war machines, 7 the cell (8 bytes, x and y).
	int Serialize(IBinSaver &saver) override;

private:
	CPtr<IWorld> pWorld;
	CPtr<IPlayer> pPlayer;
	SHeroInfo info;
	nstl::vector<SCreatureInfo> army;
	nstl::vector<SWarMachineInfo> warMachines;
	TCell cell;
};

// 100 of every resource and 100000 gold for the player.
class CAddPlayerMoneyCmd : public CWorldCmd
{
	OBJECT_NOCOPY_METHODS(CAddPlayerMoneyCmd);

public:
	static constexpr uint32_t CLASS_ID = 0x75139B00;

	CAddPlayerMoneyCmd() = default;
	explicit CAddPlayerMoneyCmd(IPlayer *player);

	// False when the player is gone; else true.
	bool Execute() override;

	// Chunk 2 the player.
	int Serialize(IBinSaver &saver) override;

private:
	CPtr<IPlayer> pPlayer;
};

// The player has no resources left.
class CClearPlayerMoneyCmd : public CWorldCmd
{
	OBJECT_NOCOPY_METHODS(CClearPlayerMoneyCmd);

public:
	static constexpr uint32_t CLASS_ID = 0x1616F380;

	CClearPlayerMoneyCmd() = default;
	explicit CClearPlayerMoneyCmd(IPlayer *player);

	// False when the player is gone; else true.
	bool Execute() override;

	// Chunk 2 the player.
	int Serialize(IBinSaver &saver) override;

private:
	CPtr<IPlayer> pPlayer;
};
} // namespace NWorld
