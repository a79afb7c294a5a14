#pragma once
// The world commands by which a unit acts in a battle: a creature stack's
// move with an optional attack, a shot (of a stack, a town tower or the
// catapult), a hero's strike, and defending. The arena screen and the
// combat computer player post them through the builders of
// world/combat_target_commands.h. The quick flag runs the action without
// visuals (the battle's no-visuals switch, restored afterwards); the hero's
// strike leaves the switch alone and only passes the flag on.
#include <cstdint>

#include "fileio/resource_db.h"
#include "misc/nstl/vector.h"
#include "misc/vectors.h"
#include "world/records/db_spell.h"
#include "world/state/combat_interface.h"
#include "world/state/world_cmd.h"

namespace NWorld
{
// The stack walks the path and attacks the target, or only walks without one.
class CMoveAttackCreatureCmd : public CWorldCmd
{
	OBJECT_NOCOPY_METHODS(CMoveAttackCreatureCmd);

public:
	static constexpr uint32_t CLASS_ID = 0x4E11EB80;

	CMoveAttackCreatureCmd() = default;
	CMoveAttackCreatureCmd(ICombatBase *unit, const nstl::vector<CVec3> &path, ICombatBase *target, bool quick);

	ICombatBase *GetUnit() const { return pUnit; }
	const nstl::vector<CVec3> &GetPath() const { return path; }
	ICombatBase *GetTarget() const { return pTarget; }
	bool IsQuick() const { return nQuick != 0; }

	// Always true; nothing happens for a missing or dead unit, a unit aimed at
	// itself, a missing battle or a target that is gone.
	bool Execute() override;

	// Chunk 2 unit, 3 path, 4 target, 5 quick flag.
	int Serialize(IBinSaver &saver) override;

private:
	CPtr<ICombatBase> pUnit;
	nstl::vector<CVec3> path;
	CPtr<ICombatBase> pTarget;
	uint8_t nQuick = 0;
};

// A shot: the catapult's at a town building (a siege shot), a tower's at a
// unit, or a creature stack's.
class CShootCreatureCmd : public CWorldCmd
{
	OBJECT_NOCOPY_METHODS(CShootCreatureCmd);

public:
	static constexpr uint32_t CLASS_ID = 0x4E122440;
	// The war-machine kind that besieges.
	static constexpr int32_t CATAPULT_KIND = 1;

	CShootCreatureCmd() = default;
	CShootCreatureCmd(ICombatBase *shooter, ICombatBase *target, bool quick);

	ICombatBase *GetShooter() const { return pShooter; }
	ICombatBase *GetTarget() const { return pTarget; }
	bool IsQuick() const { return nQuick != 0; }

	// False for a missing shooter or target, a shooter aimed at itself, no
	// battle, or a siege shot that is not allowed; else true.
	bool Execute() override;

	// Chunk 2 shooter, 3 target, 4 quick flag.
	int Serialize(IBinSaver &saver) override;

private:
	CPtr<ICombatBase> pShooter;
	CPtr<ICombatBase> pTarget;
	uint8_t nQuick = 0;
};

// The hero flies to the target, strikes and flies back.
class CHeroAttackCmd : public CWorldCmd
{
	OBJECT_NOCOPY_METHODS(CHeroAttackCmd);

public:
	static constexpr uint32_t CLASS_ID = 0x75131C80;

	CHeroAttackCmd() = default;
	CHeroAttackCmd(ICombatBase *hero, const nstl::vector<CVec3> &path, ICombatBase *target, NDb::SSpell *strike, bool quick);

	ICombatBase *GetHero() const { return pHero; }
	const nstl::vector<CVec3> &GetPath() const { return path; }
	ICombatBase *GetTarget() const { return pTarget; }
	NDb::SSpell *GetStrike() const { return strike.GetPtr(); }
	bool IsQuick() const { return nQuick != 0; }

	// False when the hero is not a combat hero, the target is gone or the
	// path is empty; true (nothing done) without a battle; else true.
	bool Execute() override;

	// Chunk 2 hero, 3 path, 4 target, 5 strike spell, 6 quick flag.
	int Serialize(IBinSaver &saver) override;

	// The flight: the hero's position, the centre of the cell one column in
	// front of the path's first cell (towards the enemy), then the path.
	static nstl::vector<CVec3> BuildFlightPath(ICombat *combat, ICombatBase *hero, const nstl::vector<CVec3> &path);

private:
	CPtr<ICombatBase> pHero;
	nstl::vector<CVec3> path;
	CPtr<ICombatBase> pTarget;
	NDb::CRecordRef<NDb::SSpell> strike;
	uint8_t nQuick = 0;
};

// The unit defends: marked defending, its bar at one half from now.
class CDefendCreatureCmd : public CWorldCmd
{
	OBJECT_NOCOPY_METHODS(CDefendCreatureCmd);

public:
	static constexpr uint32_t CLASS_ID = 0x7512CD00;

	CDefendCreatureCmd() = default;
	explicit CDefendCreatureCmd(CObjectBase *unit);

	// False when the unit is gone or no combat unit; else true.
	bool Execute() override;

	// Chunk 2 unit.
	int Serialize(IBinSaver &saver) override;

private:
	CPtr<CObjectBase> pUnit;
};
} // namespace NWorld
