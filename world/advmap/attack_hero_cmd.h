#pragma once
// The world command that starts a battle on the adventure map: a hero
// attacks another hero, a guarded object (a monster, a guarded building) or
// a town. The battle itself is set up by the battle start, which the combat
// code installs here; until it does, no battle starts and the command
// answers false.
#include <cstdint>

#include "world/state/world_cmd.h"
#include "world/state/world_interface.h"

namespace NWorld
{
// The battle start: true when a battle between the attacking hero's map
// object and the target was started.
using TAdventureCombatStart = bool (*)(IWorld *world, CObjectBase *target, CObjectBase *attacker);
// Installs the battle start; returns the one installed before (null at first).
TAdventureCombatStart SetAdventureCombatStart(TAdventureCombatStart start);
// Runs the installed battle start; false while none is installed.
bool StartCombat(IWorld *world, CObjectBase *target, CObjectBase *attacker);

class CAttackHeroCmd : public CWorldCmd
{
	OBJECT_NOCOPY_METHODS(CAttackHeroCmd);

public:
	static constexpr uint32_t CLASS_ID = 0x20116480;

	CAttackHeroCmd() = default;
	// target: a hero's map object, a guarded object or a town.
	CAttackHeroCmd(IWorld *world, IAdvMapHero *attacker, CObjectBase *target);

	// False, and no battle, when the world, the attacking hero's map object
	// or the target is gone, the target is none of the three kinds, or the
	// hero attacks itself. Otherwise the battle start's answer.
	bool Execute() override;
	CObjectBase *GetTarget() const { return pTarget; }

	// Chunk 2 the world, 3 the attacking hero, 4 the target.
	int Serialize(IBinSaver &saver) override;

private:
	CPtr<IWorld> pWorld;
	CPtr<CObjectBase> pAttacker;
	CPtr<CObjectBase> pTarget;
};
} // namespace NWorld
