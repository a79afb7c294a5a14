/*
 * Builds the placeholder map objects and passes their state to the saver. The base constructor
 * turns the shared record's three cell lists once, by the facing of the placement, and the getters
 * hand out the stored result. Derived classes reach that constructor through their own, and their
 * Serialize passes the base part first and then what they add. SetPosition and SetHero call
 * MarkChanged before they write the new value.
 */
#include "world/placed_map_objects.h"

#include <cmath>

#include "fileio/bin_saver.h"
#include "fileio/text_records.h"
#include "misc/class_registry.h"
#include "world/player_interface.h"
#include "world/version_tracker.h"

REGISTER_CLASS(NWorld::CPlacedMapObject::CLASS_ID, NWorld::CPlacedMapObject)
REGISTER_CLASS(NWorld::CPlacedInteractive::CLASS_ID, NWorld::CPlacedInteractive)
REGISTER_CLASS(NWorld::CPlacedOwned::CLASS_ID, NWorld::CPlacedOwned)
REGISTER_CLASS(NWorld::CPlacedTown::CLASS_ID, NWorld::CPlacedTown)
REGISTER_CLASS(NWorld::CPlacedMonster::CLASS_ID, NWorld::CPlacedMonster)
REGISTER_CLASS(NWorld::CPlacedHero::CLASS_ID, NWorld::CPlacedHero)

namespace NWorld
{
namespace
{
// Single-precision 180 / pi, as the facing is snapped.
constexpr float DEGREES_PER_RADIAN = 57.2957763671875f;

CWorldSyncSrc *FloorSource(IWorld *world, int floor)
{
	// A missing world or floor gives a null source, and WorldTracker likewise gives a null
	// tracker, so both can reach CRMSyncBase as null.
	IAdvMapFloor *mapFloor = world != nullptr ? world->GetFloor(floor) : nullptr;
	return mapFloor != nullptr ? mapFloor->GetSyncSource() : nullptr;
}

CRMVersionTracker *WorldTracker(IWorld *world) { return world != nullptr ? world->GetVersionTracker() : nullptr; }
} // namespace

nstl::vector<CVec2> TurnCellOffsets(const nstl::vector<CVec2> &offsets, float facing)
{
	// Adding 45 before rounding down to a multiple of 90 picks the nearest quarter. A facing of
	// 1.6 is about 91.7 degrees, t is 136.7, the remainder 46.7 and the quarter 90. At 350 degrees
	// t is 395 and the quarter 360, which matches no branch below and so keeps the identity, the
	// same as 0.
	const float t = std::fmod(facing * DEGREES_PER_RADIAN, 360.0f) + 45.0f;
	const int quarter = static_cast<int>(t - std::fmod(t, 90.0f));
	// (a, b, c, d): x' = a x + b y, y' = c x + d y.
	float a = 1, b = 0, c = 0, d = 1;
	// The offset (2, 1) becomes (-1, 2) at 90, (-2, -1) at 180 and (1, -2) at 270.
	if (quarter == 90)
		a = 0, b = -1, c = 1, d = 0;
	else if (quarter == 180)
		a = -1, b = 0, c = 0, d = -1;
	else if (quarter == 270)
		a = 0, b = 1, c = -1, d = 0;
	nstl::vector<CVec2> turned;
	for (const CVec2 &offset : offsets)
		turned.push_back(CVec2(a * offset.x + b * offset.y, c * offset.x + d * offset.y));
	return turned;
}

// ---- The map-object part ---------------------------------------------------------

CPlacedMapObject::CPlacedMapObject(uint32_t objectClass, IWorld *world, NDb::SAdvMapObjectBase *record,
	NDb::SAdvMapObjectBaseShared *shared, const SMapPlacement &where, bool defaultActiveCell)
	: CRMSyncBase(FloorSource(world, where.nFloor), WorldTracker(world)), nObjectClass(objectClass), pRecord(record),
	  pShared(shared), placement(where), pWorld(world)
{
	// Without a shared record the three lists start empty.
	if (shared != nullptr)
	{
		footprintCells = TurnCellOffsets(shared->footprintCells, where.fDirection);
		activeCells = TurnCellOffsets(shared->activeCells, where.fDirection);
		renderCells = TurnCellOffsets(shared->renderCells, where.fDirection);
	}
	// Runs after the turning, so cells from the shared record take precedence. The offset (0, 0)
	// is the same at any facing and needs no turn.
	if (defaultActiveCell && activeCells.empty())
		activeCells.push_back(CVec2(0, 0));
}

void CPlacedMapObject::SetPosition(const CVec3 &position)
{
	// Setting the same position again returns before MarkChanged, so it does not count as a
	// change. The cell lists are offsets and stay valid after a move.
	if (position == placement.vPosition)
		return;
	MarkChanged();
	placement.vPosition = position;
}

int CPlacedMapObject::Serialize(IBinSaver &saver)
{
	saver.AddBase<CRMSyncBase>(this);
	saver.Add(2, &nObjectClass);
	saver.AddRecordRef(3, &pRecord);
	saver.AddRecordRef(4, &pShared);
	saver.Add(5, &placement.vPosition);
	saver.Add(6, &placement.fDirection);
	saver.Add(7, &placement.nFloor);
	// The cell lists are saved already turned. An object made by the default constructor for
	// loading has not been through the turning, and must not turn them a second time.
	saver.Add(8, &footprintCells);
	saver.Add(9, &activeCells);
	saver.Add(10, &renderCells);
	saver.AddPtr(11, &pWorld);
	return 0;
}

// ---- Visited and owned objects ---------------------------------------------------

CPlacedInteractive::CPlacedInteractive(uint32_t objectClass, IWorld *world, NDb::SAdvMapObjectBase *record,
	NDb::SAdvMapObjectBaseShared *shared, const SMapPlacement &placement)
	: CPlacedMapObject(objectClass, world, record, shared, placement, true)
{
}

bool CPlacedInteractive::IsRemovedAfterVisit()
{
	const uint32_t objectClass = GetObjectClass();
	// The stored class id decides, not the C++ type. CPlacedMonster inherits this method and is
	// covered by the MONSTER test, while owned objects and towns built by the creators answer
	// false.
	return objectClass == NMapObjectClass::TREASURE || objectClass == NMapObjectClass::ARTIFACT ||
		objectClass == NMapObjectClass::MONSTER;
}

int CPlacedInteractive::Serialize(IBinSaver &saver)
{
	saver.AddBase<CPlacedMapObject>(this);
	return 0;
}

// Only stores the owner, null meaning nobody; unlike a town, the object does not enter itself in a
// list of the player.
CPlacedOwned::CPlacedOwned(uint32_t objectClass, IWorld *world, NDb::SAdvMapObjectBase *record, NDb::SAdvMapObjectBaseShared *shared,
	const SMapPlacement &placement, IPlayer *owner)
	: CPlacedInteractive(objectClass, world, record, shared, placement), pOwner(owner)
{
}

int CPlacedOwned::Serialize(IBinSaver &saver)
{
	saver.AddBase<CPlacedInteractive>(this);
	saver.AddPtr(2, &pOwner);
	return 0;
}

// ---- Town ---------------------------------------------------------------------------

CPlacedTown::CPlacedTown(IWorld *world, NDb::SAdvMapObjectBase *record, NDb::SAdvMapObjectBaseShared *shared,
	const SMapPlacement &placement, IPlayer *owner)
	: CPlacedOwned(NMapObjectClass::TOWN, world, record, shared, placement, owner)
{
	// The base parts are complete by now, but the player receives the pointer before the code
	// constructing the town does. The default constructor does not add the town to anyone.
	if (owner != nullptr)
		owner->AddTown(this);
}

void CPlacedTown::SetHero(CHero *hero, bool garrison)
{
	// Marks a change even when the slot already holds this hero. Only the chosen slot is written,
	// so moving a hero from one slot to the other takes two calls.
	MarkChanged();
	(garrison ? pGarrisonHero : pVisitingHero) = hero;
}

nstl::wstring CPlacedTown::GetName()
{
	const NDb::SAdvMapObjectBaseShared *shared = GetShared();
	// The name is empty when the shared record is missing, has no texts or has a null first text.
	if (shared == nullptr || shared->texts.empty() || !shared->texts[0])
		return nstl::wstring();
	return shared->texts[0]->wszText;
}

int CPlacedTown::Serialize(IBinSaver &saver)
{
	saver.AddBase<CPlacedOwned>(this);
	saver.AddObj(2, &pGarrisonHero);
	saver.AddObj(3, &pVisitingHero);
	return 0;
}

// ---- Monster ------------------------------------------------------------------------

int32_t CPlacedMonster::GetStrengthClass()
{
	// The cast also fails for a record of another class, which then gets the default just as a
	// missing one does. GetDisposition works the same way.
	const NDb::SAdvMapMonster *record = dynamic_cast<const NDb::SAdvMapMonster *>(GetRecord());
	return record != nullptr ? record->strengthClass : 1;
}

int32_t CPlacedMonster::GetDisposition()
{
	const NDb::SAdvMapMonster *record = dynamic_cast<const NDb::SAdvMapMonster *>(GetRecord());
	return record != nullptr ? record->disposition : 2;
}

int CPlacedMonster::Serialize(IBinSaver &saver)
{
	// Nothing to add: both values are read from the placed record, whose reference the base part
	// saves.
	saver.AddBase<CPlacedInteractive>(this);
	return 0;
}

// ---- Hero ---------------------------------------------------------------------------

CPlacedHero::CPlacedHero(IWorld *world, CHero *hero, NDb::SAdvMapHero *record, const SMapPlacement &placement)
	: CPlacedMapObject(NMapObjectClass::HERO, world, record, record != nullptr ? record->GetSharedRecord() : nullptr, placement, true),
	  pHero(hero)
{
}

int CPlacedHero::Serialize(IBinSaver &saver)
{
	saver.AddBase<CPlacedMapObject>(this);
	// The player is not saved here, because GetPlayer asks the hero for it each time.
	saver.AddObj(2, &pHero);
	return 0;
}
} // namespace NWorld
