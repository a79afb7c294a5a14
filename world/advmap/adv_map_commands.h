#pragma once
// The world commands that walk heroes, move the world clock and end a turn.
// The adventure screen posts them for clicks and after every segment, the
// computer player for its heroes and the end of its turn. The world, the
// hero and every other object are held by plain references: a command may
// wait in a queue while its objects are destroyed, and then does nothing.
#include <cstdint>

#include "world/state/world_cmd.h"
#include "world/state/world_interface.h"

namespace NWorld
{
// The world clock moves to the time; heroes take the steps that became due.
class CSetWorldTime : public CWorldCmd
{
	OBJECT_NOCOPY_METHODS(CSetWorldTime);

public:
	static constexpr uint32_t CLASS_ID = 0x2012D4C0;

	CSetWorldTime() = default;
	CSetWorldTime(IWorld *world, uint32_t time);

	// False when the world is gone (or is not a CWorld); else true.
	bool Execute() override;
	uint32_t GetTime() const { return uint32_t(nTime); }

	// Chunk 2 the world, 3 the time.
	int Serialize(IBinSaver &saver) override;

private:
	CPtr<IWorld> pWorld;
	int32_t nTime = 0;
};

// The hero's walk path (its first cell the one the hero stands on).
class CSetWalkPathCmd : public CWorldCmd
{
	OBJECT_NOCOPY_METHODS(CSetWalkPathCmd);

public:
	static constexpr uint32_t CLASS_ID = 0x2014E4C0;

	CSetWalkPathCmd() = default;
	CSetWalkPathCmd(IWorld *world, IAdvMapHero *hero, const TCellPath &path);

	// False, changing nothing, for an empty path or a hero whose map object
	// is gone; else sets the path: true.
	bool Execute() override;
	const TCellPath &GetPath() const { return path; }
	CObjectBase *GetHeroObject() const { return pHero; }

	// Chunk 2 the world, 3 the hero, 4 the path (cells as pairs of int32).
	int Serialize(IBinSaver &saver) override;

private:
	CPtr<IWorld> pWorld;
	CPtr<CObjectBase> pHero;
	TCellPath path;
};

// The hero starts along its walk path at the world's time.
class CStartMoveHeroCmd : public CWorldCmd
{
	OBJECT_NOCOPY_METHODS(CStartMoveHeroCmd);

public:
	static constexpr uint32_t CLASS_ID = 0x2014E4C2;

	CStartMoveHeroCmd() = default;
	CStartMoveHeroCmd(IWorld *world, IAdvMapHero *hero);

	// False, and nothing done, when the world or the hero's map object is
	// gone; else true.
	bool Execute() override;
	CObjectBase *GetHeroObject() const { return pHero; }

	// Chunk 2 the world, 3 the hero.
	int Serialize(IBinSaver &saver) override;

private:
	CPtr<IWorld> pWorld;
	CPtr<CObjectBase> pHero;
};

// The current player's turn ends (the next player's begins, and a new day
// when the first player is current again).
class CEndOfTurn : public CWorldCmd
{
	OBJECT_NOCOPY_METHODS(CEndOfTurn);

public:
	static constexpr uint32_t CLASS_ID = 0x751294C0;

	CEndOfTurn() = default;
	explicit CEndOfTurn(IWorld *world);

	// False when the world is gone; else true.
	bool Execute() override;

	// Chunk 2 the world.
	int Serialize(IBinSaver &saver) override;

private:
	CPtr<IWorld> pWorld;
};
} // namespace NWorld
