/*
 * Checks an attack order between two map objects and hands it to a replaceable combat starter.
 * Execute validates the references and the kind of target, and StartCombat then calls the function
 * installed through SetAdventureCombatStart, whose answer becomes the command's result.
 */
#include "world/advmap/attack_hero_cmd.h"

#include "fileio/bin_saver.h"
#include "misc/class_registry.h"

REGISTER_CLASS(NWorld::CAttackHeroCmd::CLASS_ID, NWorld::CAttackHeroCmd)

namespace NWorld
{
namespace
{
// Shared by the whole program. While it is null, StartCombat returns false and no attack begins.
TAdventureCombatStart combatStart = nullptr;

bool IsAttackable(CObjectBase *target)
{
	return dynamic_cast<IAdvMapHero *>(target) != nullptr || dynamic_cast<IAdvMapGuarded *>(target) != nullptr ||
		dynamic_cast<IAdvMapTown *>(target) != nullptr;
}
} // namespace

TAdventureCombatStart SetAdventureCombatStart(TAdventureCombatStart start)
{
	// The old starter is handed back so that a caller can restore it later.
	const TAdventureCombatStart previous = combatStart;
	combatStart = start;
	return previous;
}

bool StartCombat(IWorld *world, CObjectBase *target, CObjectBase *attacker)
{
	return combatStart != nullptr && combatStart(world, target, attacker);
}

CAttackHeroCmd::CAttackHeroCmd(IWorld *world, IAdvMapHero *attacker, CObjectBase *target)
	: pWorld(world), pAttacker(attacker), pTarget(target)
{
}

bool CAttackHeroCmd::Execute()
{
	if (!IsValid(pWorld) || !IsValid(pAttacker) || !IsValid(pTarget))
		return false;
	if (dynamic_cast<IAdvMapHero *>(pAttacker.GetPtr()) == nullptr || !IsAttackable(pTarget) || pAttacker == pTarget)
		return false;
	// The target goes before the attacker here, the reverse of the constructor's order.
	return StartCombat(pWorld, pTarget, pAttacker);
}

int CAttackHeroCmd::Serialize(IBinSaver &saver)
{
	saver.AddPtr(2, &pWorld);
	saver.AddPtr(3, &pAttacker);
	saver.AddPtr(4, &pTarget);
	return 0;
}
} // namespace NWorld
