#pragma once
// Seam: placeholder map objects that the world's population makes from map
// records until the adventure-map objects install their own classes
// (world/map_object_creators.h). They keep what every map object keeps (the
// placed and shared records, the placement, the cell lists turned to the
// facing, the floor's synchronisation source) and answer the world's
// questions: whether they are visited, who owns them, which heroes a town
// holds, which hero a hero object stands for. A visit does nothing, they
// show nothing and give the AI map nothing.
#include <cstdint>

#include "fileio/resource_db.h"
#include "misc/nstl/vector.h"
#include "world/db_map_hero_town.h"
#include "world/db_map_objects.h"
#include "world/db_map_shared.h"
#include "world/hero.h"
#include "world/map_object_creators.h"
#include "world/rm_sync_base.h"
#include "world/world_interface.h"

namespace NWorld
{
// The offsets turned by the facing snapped to the nearest quarter turn, as
// every map object turns its cell lists.
nstl::vector<CVec2> TurnCellOffsets(const nstl::vector<CVec2> &offsets, float facing);

class CPlacedMapObject : public CRMSyncBase, public IAdvMapObject
{
	OBJECT_BASIC_METHODS(CPlacedMapObject);

public:
	static constexpr uint32_t CLASS_ID = 0x7E5E0B01;

	CPlacedMapObject() = default;
	// Registers with the world's tracker on the source of the placement's
	// floor. objectClass is the class id of the map-object class it stands
	// for; a visited object occupies at least its own cell (defaultActiveCell).
	CPlacedMapObject(uint32_t objectClass, IWorld *world, NDb::SAdvMapObjectBase *record, NDb::SAdvMapObjectBaseShared *shared,
		const SMapPlacement &placement, bool defaultActiveCell);

	void SetPosition(const CVec3 &position) override;
	CVec3 GetPosition() override { return placement.vPosition; }
	float GetDirection() override { return placement.fDirection; }
	int GetFloor() override { return placement.nFloor; }
	const nstl::vector<CVec2> &GetFootprintCells() override { return footprintCells; }
	const nstl::vector<CVec2> &GetActiveCells() override { return activeCells; }

	uint32_t GetObjectClass() const { return nObjectClass; }
	NDb::SAdvMapObjectBase *GetRecord() const { return pRecord.GetPtr(); }
	NDb::SAdvMapObjectBaseShared *GetShared() const { return pShared.GetPtr(); }
	const nstl::vector<CVec2> &GetRenderCells() const { return renderCells; }
	IWorld *GetWorld() const { return pWorld.GetPtr(); }

	// Chunk 1 the synchronised part, 2 the class it stands for, 3 the placed
	// record, 4 the shared record, 5 position, 6 facing, 7 floor, 8 to 10 the
	// footprint, active and render cells, 11 the world.
	int Serialize(IBinSaver &saver) override;

private:
	uint32_t nObjectClass = 0;
	NDb::CRecordRef<NDb::SAdvMapObjectBase> pRecord;
	NDb::CRecordRef<NDb::SAdvMapObjectBaseShared> pShared;
	SMapPlacement placement;
	nstl::vector<CVec2> footprintCells;
	nstl::vector<CVec2> activeCells;
	nstl::vector<CVec2> renderCells;
	CPtr<IWorld> pWorld;
};

// A visited object: treasures, artifacts and monsters are collected by
// stepping onto them, the others stay.
class CPlacedInteractive : public CPlacedMapObject, public IAdvMapInteractive
{
	OBJECT_BASIC_METHODS(CPlacedInteractive);

public:
	static constexpr uint32_t CLASS_ID = 0x7E5E0B02;

	CPlacedInteractive() = default;
	CPlacedInteractive(uint32_t objectClass, IWorld *world, NDb::SAdvMapObjectBase *record, NDb::SAdvMapObjectBaseShared *shared,
		const SMapPlacement &placement);

	void Visit(IWorld *, IAdvMapHero *) override {}
	bool IsRemovedAfterVisit() override;
	using CPlacedMapObject::Visit;

	int Serialize(IBinSaver &saver) override;
};

// An object a player can own (mines, garrisons, dwellings); it produces nothing.
class CPlacedOwned : public CPlacedInteractive, public IAdvMapFlagged
{
	OBJECT_BASIC_METHODS(CPlacedOwned);

public:
	static constexpr uint32_t CLASS_ID = 0x7E5E0B03;

	CPlacedOwned() = default;
	CPlacedOwned(uint32_t objectClass, IWorld *world, NDb::SAdvMapObjectBase *record, NDb::SAdvMapObjectBaseShared *shared,
		const SMapPlacement &placement, IPlayer *owner);

	IPlayer *GetOwner() override { return pOwner.GetPtr(); }

	// Chunk 1 the interactive part, 2 the owner.
	int Serialize(IBinSaver &saver) override;

private:
	CPtr<IPlayer> pOwner;
};

// A town: in its owner's towns from its construction, with its garrison and
// visiting heroes. Its name is its type's first text.
class CPlacedTown : public CPlacedOwned, public IAdvMapTown
{
	OBJECT_BASIC_METHODS(CPlacedTown);

public:
	static constexpr uint32_t CLASS_ID = 0x7E5E0B04;

	CPlacedTown() = default;
	CPlacedTown(IWorld *world, NDb::SAdvMapObjectBase *record, NDb::SAdvMapObjectBaseShared *shared, const SMapPlacement &placement,
		IPlayer *owner);

	IPlayer *GetOwner() override { return CPlacedOwned::GetOwner(); }
	void SetHero(CHero *hero, bool garrison) override;
	CHero *GetHero(bool garrison) override { return garrison ? pGarrisonHero.GetPtr() : pVisitingHero.GetPtr(); }
	nstl::wstring GetName() override;

	// Chunk 1 the owned part, 2 the garrison hero, 3 the visiting hero.
	int Serialize(IBinSaver &saver) override;

private:
	CObj<CHero> pGarrisonHero;
	CObj<CHero> pVisitingHero;
};

// A band of creatures: the placed record's two values (1 and 2 without one).
class CPlacedMonster : public CPlacedInteractive, public IAdvMapMonster
{
	OBJECT_BASIC_METHODS(CPlacedMonster);

public:
	static constexpr uint32_t CLASS_ID = 0x7E5E0B05;

	CPlacedMonster() = default;
	CPlacedMonster(IWorld *world, NDb::SAdvMapObjectBase *record, NDb::SAdvMapObjectBaseShared *shared, const SMapPlacement &placement)
		: CPlacedInteractive(NMapObjectClass::MONSTER, world, record, shared, placement)
	{
	}

	int32_t GetStrengthClass() override;
	int32_t GetDisposition() override;

	int Serialize(IBinSaver &saver) override;
};

// A hero on the map: the hero it stands for (held) and its player.
class CPlacedHero : public CPlacedMapObject, public IAdvMapHero
{
	OBJECT_BASIC_METHODS(CPlacedHero);

public:
	static constexpr uint32_t CLASS_ID = 0x7E5E0B06;

	CPlacedHero() = default;
	// From the placed hero record, or without one at the placement alone.
	CPlacedHero(IWorld *world, CHero *hero, NDb::SAdvMapHero *record, const SMapPlacement &placement);

	CHero *GetHero() override { return pHero.GetPtr(); }
	IPlayer *GetPlayer() override { return IsValid(pHero) ? pHero->GetPlayer() : nullptr; }

	// Chunk 1 the map-object part, 2 the hero.
	int Serialize(IBinSaver &saver) override;

private:
	CObj<CHero> pHero;
};
} // namespace NWorld
