/*
 * Carries out the combat orders given to units: move or attack, shoot, hero strike and defend. A
 * command stores its units as pointers and checks them again in Execute, because a unit can be
 * gone by the time the order runs. The fighting itself is left to the attack functions and the
 * units; the commands choose the right one and prepare its path. Execute answers true for a void
 * move order, but false when a shot, hero strike or defence lacks a valid unit or target.
 */
#include "world/combat/combat_action_commands.h"

#include "fileio/bin_saver.h"
#include "misc/class_registry.h"
#include "world/combat/combat_attack.h"
#include "world/kingdom/war_machine.h"
#include "world/state/version_tracker.h"

REGISTER_CLASS(NWorld::CMoveAttackCreatureCmd::CLASS_ID, NWorld::CMoveAttackCreatureCmd)
REGISTER_CLASS(NWorld::CShootCreatureCmd::CLASS_ID, NWorld::CShootCreatureCmd)
REGISTER_CLASS(NWorld::CHeroAttackCmd::CLASS_ID, NWorld::CHeroAttackCmd)
REGISTER_CLASS(NWorld::CDefendCreatureCmd::CLASS_ID, NWorld::CDefendCreatureCmd)

namespace NWorld
{
namespace
{
// Turns the battle's no-visuals switch on for one action when the quick flag
// asks, and puts the old value back afterwards.
class CQuickModeScope
{
public:
	// The old value is read before the body changes the switch; the destructor depends on it.
	CQuickModeScope(ICombat *combat, bool quick) : pCombat(combat), bOld(combat->IsNoVisuals())
	{
		// Can turn quiet running on but never off: a battle that is already quiet stays so when
		// quick is false.
		pCombat->SetNoVisuals(quick || bOld);
	}
	// Runs on every way out of the block, so an early return cannot leave the battle quiet.
	~CQuickModeScope()
	{
		// The action run inside the scope may have ended the life of the combat, so it is checked
		// before use.
		if (IsValid(pCombat))
			pCombat->SetNoVisuals(bOld);
	}
	// Not copyable, since a second copy would put the old value back too early.
	CQuickModeScope(const CQuickModeScope &) = delete;
	CQuickModeScope &operator=(const CQuickModeScope &) = delete;

private:
	CPtr<ICombat> pCombat;
	bool bOld;
};

// False for units that are no war machine and for machines whose record is gone.
bool IsCatapult(ICombatBase *unit)
{
	ICombatWarMachine *machine = dynamic_cast<ICombatWarMachine *>(unit);
	if (machine == nullptr)
		return false;
	CWarMachine *record = machine->GetWarMachine();
	return IsValid(record) && record->GetKind() == CShootCreatureCmd::CATAPULT_KIND;
}
} // namespace

// ---- CMoveAttackCreatureCmd ----------------------------------------------------------

CMoveAttackCreatureCmd::CMoveAttackCreatureCmd(ICombatBase *unit, const nstl::vector<CVec3> &path, ICombatBase *target, bool quick)
	: pUnit(unit), path(path), pTarget(target), nQuick(quick ? 1 : 0)
{
}

bool CMoveAttackCreatureCmd::Execute()
{
	// A unit that is gone, dead or aimed at itself makes the order void, which counts as done.
	if (!IsValid(pUnit) || pUnit->IsDead() || pUnit.GetPtr() == pTarget.GetPtr())
		return true;
	// A target that was named but is gone: the attack it stood for is void.
	if (pTarget != nullptr && !IsValid(pTarget))
		return true;
	ICombat *combat = pUnit->GetCombat();
	if (!IsValid(combat))
		return true;
	const CQuickModeScope quickMode(combat, nQuick != 0);
	// With a target the path is the approach of an attack; without one the order is a plain move,
	// handled below.
	if (IsValid(pTarget))
	{
		ExecuteCreatureAttack(combat->GetVersionTracker(), pUnit, pTarget, nQuick != 0, false, path, 0, 0, 0);
		return true;
	}
	pUnit->BeginAction();
	const uint32_t end = pUnit->MoveAlongPath(static_cast<uint32_t>(combat->GetTime()), path, false);
	// The bar restarts from the end of the walk, not from the present time. The morale roll comes
	// after it, so the reset cannot undo a turn that morale grants.
	pUnit->ResetATB(end);
	if (pUnit->RollGoodMorale())
		pUnit->GainTurnByMorale(end);
	return true;
}

// The chunk numbers are the saved format: a changed or reused number would misread existing saves.
int CMoveAttackCreatureCmd::Serialize(IBinSaver &saver)
{
	saver.AddPtr(2, &pUnit);
	saver.AddRawVector(3, &path);
	saver.AddPtr(4, &pTarget);
	saver.Add(5, &nQuick);
	return 0;
}

// ---- CShootCreatureCmd ---------------------------------------------------------------

CShootCreatureCmd::CShootCreatureCmd(ICombatBase *shooter, ICombatBase *target, bool quick)
	: pShooter(shooter), pTarget(target), nQuick(quick ? 1 : 0)
{
}

bool CShootCreatureCmd::Execute()
{
	if (!IsValid(pShooter) || !IsValid(pTarget) || pShooter.GetPtr() == pTarget.GetPtr())
		return false;
	ICombat *combat = pShooter->GetCombat();
	if (!IsValid(combat))
		return false;
	ICombatTownBuilding *building = dynamic_cast<ICombatTownBuilding *>(pTarget.GetPtr());
	ICombatTownBuilding *tower = dynamic_cast<ICombatTownBuilding *>(pShooter.GetPtr());
	if (building != nullptr)
	{
		// Side 0 is the defender. A building can be shot at only by a catapult, while the
		// defending army has a town and the building is still targetable.
		ICombatArmy *defender = combat->GetArmy(0);
		if (!IsCatapult(pShooter) || !IsValid(defender) || defender->GetTown() == nullptr || !building->IsTargetable())
			return false;
	}
	const CQuickModeScope quickMode(combat, nQuick != 0);
	// The target is tested before the shooter: a building takes the siege shot, a tower has its
	// own routine, and any other pair is a ranged attack with an empty path.
	if (building != nullptr)
		ShootAtTarget(pShooter, pTarget, combat->GetVersionTracker());
	else if (tower != nullptr)
		ShootAtCreature(pShooter, pTarget);
	else
		ExecuteCreatureAttack(combat->GetVersionTracker(), pShooter, pTarget, nQuick != 0, true, nstl::vector<CVec3>(), 0, 0, 0);
	return true;
}

int CShootCreatureCmd::Serialize(IBinSaver &saver)
{
	saver.AddPtr(2, &pShooter);
	saver.AddPtr(3, &pTarget);
	saver.Add(4, &nQuick);
	return 0;
}

// ---- CHeroAttackCmd ------------------------------------------------------------------

CHeroAttackCmd::CHeroAttackCmd(ICombatBase *hero, const nstl::vector<CVec3> &path, ICombatBase *target, NDb::SSpell *strike, bool quick)
	: pHero(hero), path(path), pTarget(target), strike(strike), nQuick(quick ? 1 : 0)
{
}

// Puts two points before the given path: the hero's own position and the cell just in front of the
// first path cell. The path must not be empty, which Execute checks.
nstl::vector<CVec3> CHeroAttackCmd::BuildFlightPath(ICombat *combat, ICombatBase *hero, const nstl::vector<CVec3> &path)
{
	nstl::vector<CVec3> flight;
	flight.push_back(*hero->GetPosition());
	TCombatCell front = combat->PositionToCell(path[0]);
	const bool attackerSide = hero->GetArmy() != nullptr && combat->GetArmy(1) == hero->GetArmy();
	// The extra cell lies on the hero's own side: for a path starting in column 3 the attacker
	// comes in through column 2, the defender through 4. A hero without an army counts as
	// defender.
	front.x += attackerSide ? -1 : 1;
	flight.push_back(combat->CellToPosition(front));
	for (const CVec3 &point : path)
		flight.push_back(point);
	return flight;
}

bool CHeroAttackCmd::Execute()
{
	ICombatHero *hero = dynamic_cast<ICombatHero *>(pHero.GetPtr());
	if (hero == nullptr || !IsValid(pHero) || !IsValid(pTarget) || path.empty())
		return false;
	ICombat *combat = pHero->GetCombat();
	if (!IsValid(combat))
		return true;
	const nstl::vector<CVec3> flight = BuildFlightPath(combat, pHero, path);
	// Quick is passed on as an argument here; unlike the move and shoot commands, this one does
	// not touch the battle's switch.
	HeroAttack(pHero, pTarget, strike.GetPtr(), nQuick != 0, &flight);
	return true;
}

int CHeroAttackCmd::Serialize(IBinSaver &saver)
{
	saver.AddPtr(2, &pHero);
	saver.AddRawVector(3, &path);
	saver.AddPtr(4, &pTarget);
	// The strike is a game data record, so it is saved as a record reference and not as an object
	// pointer.
	saver.AddRecordRef(5, &strike);
	saver.Add(6, &nQuick);
	return 0;
}

// ---- CDefendCreatureCmd --------------------------------------------------------------

CDefendCreatureCmd::CDefendCreatureCmd(CObjectBase *unit) : pUnit(unit) {}

bool CDefendCreatureCmd::Execute()
{
	// The pointer is stored as the plain base type, so an object that is no combat unit is turned
	// away here.
	ICombatBase *unit = dynamic_cast<ICombatBase *>(pUnit.GetPtr());
	if (unit == nullptr || !IsValid(pUnit))
		return false;
	unit->Defend();
	return true;
}

int CDefendCreatureCmd::Serialize(IBinSaver &saver)
{
	saver.AddPtr(2, &pUnit);
	return 0;
}
} // namespace NWorld
