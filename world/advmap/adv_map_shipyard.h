#pragma once
// A shipyard builds ships on the water cell its placed record points at.
// A visit checks the cell (land, or taken by a ship) and the player's stock
// and then offers the ship for its price; the build-ship command answers the
// offer. The shipyard keeps no state of its own beyond its records.
#include <cstdint>

#include "fileio/resource_db.h"
#include "misc/nstl/string.h"
#include "misc/nstl/vector.h"
#include "misc/vectors.h"
#include "world/advmap/adv_map_object_base.h"
#include "world/advmap/dialog_entries.h"
#include "world/advmap/map_object_creators.h"
#include "world/records/db_map_objects.h"
#include "world/records/resources.h"

namespace NWorld
{
// The base-10 texts of the non-zero amounts ("-" in front of losses), in
// the order Wood, Ore, Mercury, Crystal, Sulfur, Gems, Gold.
nstl::vector<nstl::wstring> FormatResources(const SResources &resources);
// The icons of the same amounts, parallel to FormatResources.
nstl::vector<TDialogIcon> GetResourceIcons(const SResources &resources);

class CAdvMapShipyard : public CAdvMapInteractive, public virtual IAdvMapShipyard
{
	OBJECT_BASIC_METHODS(CAdvMapShipyard);

public:
	static constexpr uint32_t CLASS_ID = NMapObjectClass::SHIPYARD;
	// Marks the ship's cell while the shipyard is marked.
	static constexpr int32_t MARKER_MODEL = 2273;

	CAdvMapShipyard() = default;
	// From the placed record (which gives the ship offset); shared is the
	// type to use (null: the placed record's own).
	CAdvMapShipyard(IWorld *world, NDb::SAdvMapShipyard *record, NDb::SAdvMapObjectBaseShared *shared,
		const SMapPlacement &placement);
	CAdvMapShipyard(const CAdvMapShipyard &src) = default;

	using CAdvMapInteractive::Visit;
	// Drawn as every object; marked, with the marker on the ship's cell.
	void Visit(NVisit::IRenderVisitor *visitor) override;
	// The build-ship offer, or the dialog that says why there is none.
	void Visit(IWorld *world, IAdvMapHero *hero) override;
	bool IsRemovedAfterVisit() override { return false; }

	// The cell where ships appear: the shipyard's cell plus the ship offset,
	// or plus (4, 0) when the offset is not one of the shipyard's entrances.
	TCell GetShipCell(IWorld *world);
	// Wood 10 and Gold 1000.
	static SResources GetShipCost();

	const CVec2 &GetShipOffset() const { return shipOffset; }
	NDb::SAdvMapShipyard *GetOwnRecord() const { return pOwnRecord.GetPtr(); }

	// Chunk 1 the interactive part, 2 the own record, 3 the ship offset (8 raw bytes).
	int Serialize(IBinSaver &saver) override;

private:
	// A hero-visit message of text n of the shipyard.
	void PostMessage(IWorld *world, IPlayer *player, int textIndex);

	NDb::CRecordRef<NDb::SAdvMapShipyard> pOwnRecord;
	CVec2 shipOffset;
};

// The constructor the world's population installs; null when the placed
// record is not a shipyard.
CObjectBase *CreateAdvMapShipyard(IWorld *world, NDb::SAdvMapObjectBase *record, NDb::SAdvMapObjectBaseShared *shared,
	const SMapPlacement &placement);
} // namespace NWorld
