/*
 * Carries out small requests on a running battle: putting a new stack on the field, killing a
 * unit, giving a unit its turn, and moving the gate. Each command holds its battle and parameters
 * as plain saved fields, and Execute looks everything else up when it runs. Execute answers false
 * when the battle or another needed object is gone or a parameter is unusable, and in those cases
 * it leaves the battle as it was.
 */
#include "world/combat/combat_unit_commands.h"

#include "fileio/bin_saver.h"
#include "misc/class_registry.h"
#include "world/combat/combat_creature.h"
#include "world/kingdom/creature.h"
#include "world/records/db_creature.h"

REGISTER_CLASS(NWorld::CAddCombatCreatureCmd::CLASS_ID, NWorld::CAddCombatCreatureCmd)
REGISTER_CLASS(NWorld::CCombatKillCreature::CLASS_ID, NWorld::CCombatKillCreature)
REGISTER_CLASS(NWorld::CCombatCreatureGiveTurn::CLASS_ID, NWorld::CCombatCreatureGiveTurn)
REGISTER_CLASS(NWorld::CGateOpenClose::CLASS_ID, NWorld::CGateOpenClose)

namespace NWorld
{
namespace
{
constexpr float HALF_PI = 1.5707964f;

CVec3 Midpoint(const CVec3 &a, const CVec3 &b) { return CVec3((a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, (a.z + b.z) * 0.5f); }
} // namespace

// ---- CAddCombatCreatureCmd -------------------------------------------------------------

CAddCombatCreatureCmd::CAddCombatCreatureCmd(ICombat *combat, ICombatArmy *army, int32_t creatureRecord, int32_t count, int32_t row,
	bool leftEdge)
	: pCombat(combat), pArmy(army), nCreatureRecord(creatureRecord), nCount(count), nRow(row), bLeftEdge(leftEdge ? 1 : 0)
{
}

bool CAddCombatCreatureCmd::Execute()
{
	if (!IsValid(pArmy) || !IsValid(pCombat))
		return false;
	int32_t width = 0;
	int32_t height = 0;
	pCombat->GetGridSize(&width, &height);
	// Two rows at either edge are refused: with a height of 14, rows 2 to 11 are accepted.
	if (!(1 < nRow && nRow < height - 2))
		return false;
	NDb::SCreature *record = NDb::Get<NDb::SCreature>(nCreatureRecord);
	CRMVersionTracker *tracker = pCombat->GetVersionTracker();
	if (record == nullptr || nCount < 1 || tracker == nullptr)
		return false;
	const bool left = bLeftEdge != 0;
	// The columns mirror each other, leaving two free behind the unit: with a width of 16 they are
	// 2 and 13. By the convention of CCombatBase::FacingTo, pi/2 looks along +x and -pi/2 along
	// -x.
	const int32_t column = left ? 2 : width - 3;
	const float facing = left ? HALF_PI : -HALF_PI;
	CVec3 position = pCombat->CellToPosition(TCombatCell(column, nRow));
	if (record->size == 2)
	{
		// A large creature stands on the corner between its cells.
		const TCombatCell corner(left ? column + 1 : column - 1, nRow - 1);
		// From the left edge in row 5, the cells (2, 5) and (3, 4) are averaged; from the right
		// the second cell lies one column lower instead. The row check above keeps nRow - 1 on the
		// grid.
		position = Midpoint(position, pCombat->CellToPosition(corner));
	}
	CCreature *stack = CreateCreature(tracker, nCreatureRecord, nCount);
	if (!IsValid(stack))
		return false;
	// The CObj holds the new unit while it is handed to both the battle and the army, which each
	// need to know it.
	CObj<CCombatCreature> unit = new CCombatCreature(pCombat, stack, pArmy, position, facing);
	pCombat->AddObject(unit);
	pArmy->AddUnit(unit);
	return true;
}

int CAddCombatCreatureCmd::Serialize(IBinSaver &saver)
{
	saver.AddPtr(2, &pCombat);
	saver.AddPtr(3, &pArmy);
	saver.Add(4, &nCreatureRecord);
	saver.Add(5, &nCount);
	saver.Add(6, &nRow);
	saver.Add(7, &bLeftEdge);
	return 0;
}

// ---- CCombatKillCreature -----------------------------------------------------------------

CCombatKillCreature::CCombatKillCreature(ICombat *combat, ICombatBase *unit) : pCombat(combat), pUnit(unit) {}

bool CCombatKillCreature::Execute()
{
	if (!IsValid(pCombat) || !IsValid(pUnit))
		return false;
	const uint32_t now = static_cast<uint32_t>(pCombat->GetTime());
	// The whole health after every blow already on its way.
	pUnit->TakeDamage(now, pUnit->GetTotalHealthAt(pUnit->GetBusyUntil()));
	// The damage is dealt first, and the death animation is then queued for the same moment.
	pUnit->PlayDeath(now);
	return true;
}

int CCombatKillCreature::Serialize(IBinSaver &saver)
{
	saver.AddPtr(2, &pCombat);
	saver.AddPtr(3, &pUnit);
	return 0;
}

// ---- CCombatCreatureGiveTurn ---------------------------------------------------------------

CCombatCreatureGiveTurn::CCombatCreatureGiveTurn(ICombat *combat, ICombatBase *unit) : pCombat(combat), pUnit(unit) {}

bool CCombatCreatureGiveTurn::Execute()
{
	if (!IsValid(pCombat) || !IsValid(pUnit))
		return false;
	// Only this unit's bar advances, by exactly the time it still needs; the other units gain
	// nothing. GetTimeToTurn leaves carried time out, and the common bar step adds it on top.
	pUnit->AdvanceATB(pUnit->GetTimeToTurn());
	return true;
}

int CCombatCreatureGiveTurn::Serialize(IBinSaver &saver)
{
	saver.AddPtr(2, &pCombat);
	saver.AddPtr(3, &pUnit);
	return 0;
}

// ---- CGateOpenClose -------------------------------------------------------------------------

CGateOpenClose::CGateOpenClose(ICombat *combat, bool open) : pCombat(combat), bOpen(open ? 1 : 0) {}

bool CGateOpenClose::Execute()
{
	if (!IsValid(pCombat))
		return false;
	ICombatArmy *defender = pCombat->GetArmy(0);
	// A battle without a valid army 0 has no gate to move, which counts as done rather than
	// failed.
	if (!IsValid(defender))
		return true;
	const uint32_t now = static_cast<uint32_t>(pCombat->GetTime());
	nstl::vector<CPtr<ICombatTownBuilding>> buildings;
	defender->GetTownBuildings(&buildings);
	// Destroyed gates are skipped, and walls and towers are passed over by their kind.
	for (const CPtr<ICombatTownBuilding> &building : buildings)
		if (IsValid(building) && !building->IsDead() && building->GetKind() == 1)
			building->SetGateOpen(now, bOpen != 0);
	return true;
}

int CGateOpenClose::Serialize(IBinSaver &saver)
{
	// Chunk numbers belong to each class: 3 is the gate flag here, but the unit or the army in the
	// other commands.
	saver.AddPtr(2, &pCombat);
	saver.Add(3, &bOpen);
	return 0;
}
} // namespace NWorld
