#pragma once
// A ship on the adventure map: an ownable object a hero boards by visiting
// it. While a hero is aboard the ship is disabled as an object of its own;
// the hero's map object moves, turns and animates it and draws the hero as
// the ship. The landing hero releases it without an owner.
#include <cstdint>

#include "world/advmap/adv_map_object_base.h"
#include "world/records/db_map_objects.h"
#include "world/records/db_map_shared.h"
#include "world/state/player_interface.h"
#include "world/state/world_interface.h"

namespace NWorld
{
class CAdvMapShip : public CAdvMapFlagged, public virtual IAdvMapShip
{
	OBJECT_BASIC_METHODS(CAdvMapShip);

public:
	static constexpr uint32_t CLASS_ID = 0x7515E400;
	// The building kind of the shared record of a ship placed on the map.
	static constexpr int32_t SHIP_BUILDING_KIND = 70;

	CAdvMapShip() = default;
	// From the placed building record: owned by the player whose number the
	// record carries (its parameter), none for 0. Entered in the world's ships.
	CAdvMapShip(IWorld *world, NDb::SAdvMapBuilding *record, const SMapPlacement &placement);
	// Built at a shipyard with the shared record: no placed record, no owner.
	CAdvMapShip(IWorld *world, NDb::SAdvMapBuildingShared *shared, const SMapPlacement &placement);
	CAdvMapShip(const CAdvMapShip &src) = default;

	// ---- IAdvMapShip
	IAdvMapHero *GetHero() override { return pHero.GetPtr(); }

	// ---- IAdvMapInteractive: the visit is the boarding; a ship stays on the map.
	using CAdvMapFlagged::Visit;
	void Visit(IWorld *world, IAdvMapHero *hero) override;

	// ---- IDatabaseID: the placed record, 0 for a ship built at a shipyard.
	uint32_t GetRecordClassId() override;
	int32_t GetRecordNumber() override;

	NDb::SAdvMapBuilding *GetShipRecord() const { return pRecord.GetPtr(); }
	// The landing hero leaves the ship: no owner, no hero, enabled again.
	void Release();

	// Chunk 1 the ownable part, 2 the placed record, 3 the hero aboard.
	int Serialize(IBinSaver &saver) override;

private:
	NDb::CRecordRef<NDb::SAdvMapBuilding> pRecord;
	CPtr<IAdvMapHero> pHero;
};

// The creator the world's population uses for ships (TMapObjectCreator):
// the placed record must be a building record.
CObjectBase *CreateAdvMapShip(IWorld *world, NDb::SAdvMapObjectBase *record, NDb::SAdvMapObjectBaseShared *shared,
	const SMapPlacement &placement);
} // namespace NWorld
