#pragma once
// The small visited buildings of the adventure map. One class serves them
// all: the building kind of the shared record chooses what a visit does
// (world/adv_map_building_visit.cpp). Some kinds serve one visit a week in
// total, some every hero once, some a hero once per kind until the hero's
// next battle ends, one every hero once a day; two buildings of the teleport
// kind send a visitor on to each other.
//
// CAdvMapBuildingFlagged is the ownable building: a visit captures it. It is
// only ever read from saved games; nothing builds one from map records.
//
// CAdvMapBuildingGuarded is a building whose guards a hero must beat first;
// the kind with guards holds a reward that is taken once, and afterwards
// costs every visitor a point of morale until its next battle ends.
#include <cstdint>

#include "fileio/resource_db.h"
#include "misc/nstl/vector.h"
#include "world/advmap/adv_map_object_base.h"
#include "world/advmap/map_object_creators.h"
#include "world/kingdom/creature.h"
#include "world/records/db_map_objects.h"
#include "world/state/world_interface.h"

namespace NWorld
{
// Building kinds with a visit of their own.
namespace NBuildingKind
{
constexpr int32_t WEEKLY_GOLD = 8;
constexpr int32_t WEEKLY_RESOURCE = 9;
constexpr int32_t MESSAGE_12 = 12;
constexpr int32_t LUCK_MORALE_MOVE = 16;
constexpr int32_t RANDOM_LUCK = 19;
constexpr int32_t MORALE_MOVE = 21;
constexpr int32_t LUCK = 22;
constexpr int32_t DAY_BONUS = 23;
constexpr int32_t WEEKEND_MORALE = 24;
constexpr int32_t SPELL_POINTS = 28;
constexpr int32_t REVEAL_MAP = 32;
constexpr int32_t MESSAGE_33 = 33;
constexpr int32_t MESSAGE_34 = 34;
constexpr int32_t GUARDED_TREASURY = 45;
constexpr int32_t SPELL_POWER = 50;
constexpr int32_t KNOWLEDGE = 51;
constexpr int32_t DEFENCE = 52;
constexpr int32_t OFFENCE = 53;
constexpr int32_t EXPERIENCE = 54;
constexpr int32_t MESSAGE_55 = 55;
constexpr int32_t MESSAGE_59 = 59;
constexpr int32_t MORALE = 60;
constexpr int32_t TELEPORT = 63;
constexpr int32_t WEEKLY_GOLD_OR_GEMS = 68;

// The rule of use a building kind follows, which its visit and its status
// text share: once a week, a bonus a hero holds once at a time, once for each
// hero; OTHER for the kinds whose visit is their own.
enum class EUse
{
	OTHER,
	WEEKLY,
	BONUS,
	ONCE_PER_HERO,
};
EUse GetUse(int32_t kind);
} // namespace NBuildingKind

// Status texts of a building: 853 no longer usable, 854 usable.
constexpr int32_t TEXT_BUILDING_USED = 853;
constexpr int32_t TEXT_BUILDING_USABLE = 854;

class CAdvMapBuilding : public CAdvMapInteractive, public virtual IAdvMapBuilding, public virtual IAdvMapWeeklyUpdate
{
	OBJECT_BASIC_METHODS(CAdvMapBuilding);

public:
	static constexpr uint32_t CLASS_ID = NMapObjectClass::BUILDING;

	CAdvMapBuilding() = default;
	// From the placed record; shared is the type to use (null: the placed
	// record's own).
	CAdvMapBuilding(IWorld *world, NDb::SAdvMapBuilding *record, NDb::SAdvMapObjectBaseShared *shared,
		const SMapPlacement &placement);
	CAdvMapBuilding(const CAdvMapBuilding &src) = default;

	using CAdvMapInteractive::Visit;
	// The visit of the building's kind (world/adv_map_building_visit.cpp).
	void Visit(IWorld *world, IAdvMapHero *hero) override;
	bool IsRemovedAfterVisit() override { return false; }
	// The base texts, then whether the hero or player can still use it.
	void GetNameAndDescription(nstl::wstring &name, nstl::wstring &description, nstl::wstring &status, IAdvMapHero *hero,
		IPlayer *player) override;
	// Paired with another live building when both are teleports.
	bool IsPairedWith(IAdvMapObject *other) override;
	// A new week: the building is usable again.
	void WeeklyUpdate(IWorld *world) override;

	// The kind of the shared record, 0 without a building type.
	int32_t GetKind() const;
	bool IsVisitedThisWeek() const { return bVisitedThisWeek != 0; }
	NDb::SAdvMapBuilding *GetOwnRecord() const { return pOwnRecord.GetPtr(); }

	// Chunk 1 the interactive part, 2 the own record, 3 visited this week (1 byte).
	int Serialize(IBinSaver &saver) override;

protected:
	// The key of the hero's bonus map for this building's kind.
	int32_t GetBonusKey() { return static_cast<int32_t>(GetRecordClassId()); }
	// Text 3 in a yellow tag when the hero holds a bonus of this kind.
	bool RefuseRepeatedBonus(IWorld *world, IAdvMapHero *hero, CHero *heroData, int32_t kind);

private:
	void UseWeek(IPlayer *player);
	void VisitWeekly(IWorld *world, IAdvMapHero *hero, int32_t kind);
	void VisitOncePerHero(IWorld *world, IAdvMapHero *hero, int32_t kind);
	void VisitBonus(IWorld *world, IAdvMapHero *hero, int32_t kind);
	void VisitSpellPoints(IWorld *world, IAdvMapHero *hero);
	void Teleport(IWorld *world, IAdvMapHero *hero);

	NDb::CRecordRef<NDb::SAdvMapBuilding> pOwnRecord;
	uint8_t bVisitedThisWeek = 0;
};

class CAdvMapBuildingFlagged : public CAdvMapFlagged, public virtual IAdvMapBuilding, public virtual IAdvMapWeeklyUpdate
{
	OBJECT_BASIC_METHODS(CAdvMapBuildingFlagged);

public:
	static constexpr uint32_t CLASS_ID = 0x75134C00;

	CAdvMapBuildingFlagged() = default;
	CAdvMapBuildingFlagged(const CAdvMapBuildingFlagged &src) = default;

	using CAdvMapFlagged::Visit;
	// Its week changes nothing.
	void WeeklyUpdate(IWorld *) override {}

	NDb::SAdvMapBuilding *GetOwnRecord() const { return pOwnRecord.GetPtr(); }

	// Chunk 1 the ownable part, 2 the own record.
	int Serialize(IBinSaver &saver) override;

private:
	NDb::CRecordRef<NDb::SAdvMapBuilding> pOwnRecord;
};

class CAdvMapBuildingGuarded : public CAdvMapBuilding, public virtual IAdvMapGuarded
{
	OBJECT_BASIC_METHODS(CAdvMapBuildingGuarded);

public:
	static constexpr uint32_t CLASS_ID = NMapObjectClass::BUILDING_GUARDED;
	// The guards of the guarded treasury: ten of creature 1; its reward.
	static constexpr int32_t GUARD_CREATURE = 1;
	static constexpr int32_t GUARD_COUNT = 10;
	static constexpr int32_t TREASURY_GOLD = 1000;

	CAdvMapBuildingGuarded() = default;
	// The building part; the guarded treasury gets its guards.
	CAdvMapBuildingGuarded(IWorld *world, NDb::SAdvMapBuilding *record, NDb::SAdvMapObjectBaseShared *shared,
		const SMapPlacement &placement);
	CAdvMapBuildingGuarded(const CAdvMapBuildingGuarded &src) = default;

	using CAdvMapBuilding::Visit;
	// The treasury: the reward once, then morale -1 per hero until its next
	// battle; other kinds the default visit.
	void Visit(IWorld *world, IAdvMapHero *hero) override;
	// The base texts; the treasury's status tells whether it was looted.
	void GetNameAndDescription(nstl::wstring &name, nstl::wstring &description, nstl::wstring &status, IAdvMapHero *hero,
		IPlayer *player) override;

	// ---- IAdvMapGuarded
	const nstl::vector<CObj<CCreature>> &GetGuards() override { return guards; }
	// The guards stay until they are all beaten.
	void RemoveGuard(CCreature *) override {}
	void OnGuardsDefeated(IWorld *world) override;

	bool IsLooted() const { return bLooted != 0; }

	// Chunk 1 the building part, 2 the guards (object vector), 3 looted (1 byte).
	int Serialize(IBinSaver &saver) override;

private:
	nstl::vector<CObj<CCreature>> guards;
	uint8_t bLooted = 0;
};

// The constructors the world's population installs (map_object_creators.h);
// null when the placed record is not a building.
CObjectBase *CreateAdvMapBuilding(IWorld *world, NDb::SAdvMapObjectBase *record, NDb::SAdvMapObjectBaseShared *shared,
	const SMapPlacement &placement);
CObjectBase *CreateAdvMapBuildingGuarded(IWorld *world, NDb::SAdvMapObjectBase *record, NDb::SAdvMapObjectBaseShared *shared,
	const SMapPlacement &placement);
} // namespace NWorld
