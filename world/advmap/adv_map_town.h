#pragma once
// A town on the adventure map: an ownable, visited object with a weekly
// update. It holds its two heroes (the garrison hero inside, off the map, and
// the visiting hero on the entrance cell), a garrison of seven creature
// slots, its buildings with their levels, the creatures offered for hire at
// its seven dwelling levels and a one-build-per-day cooldown. It pays its
// owner a daily income by its buildings; a hero of another player who enters
// it captures it, which empties it of garrison and heroes.
//
// The object, its heroes, garrison, capture, income and looks are in
// adv_map_town.cpp; the buildings and the build rules in
// adv_map_town_buildings.cpp; the offers and their growth in
// town_recruitment.cpp.
#include <cstdint>

#include "misc/nstl/string.h"
#include "misc/nstl/vector.h"
#include "world/advmap/adv_map_object_base.h"
#include "world/advmap/town_recruitment.h"
#include "world/kingdom/creature.h"
#include "world/kingdom/hero.h"
#include "world/records/db_map_hero_town.h"
#include "world/state/recruit_offer.h"
#include "world/state/town_buildings.h"

namespace NWorld
{
class CAdvMapTown : public CAdvMapFlagged, public virtual IAdvMapTown, public virtual IAdvMapWeeklyUpdate
{
	OBJECT_BASIC_METHODS(CAdvMapTown);

public:
	static constexpr uint32_t CLASS_ID = 0x200C2C11;
	// The creature of the first garrison of a town without an owner.
	static constexpr int32_t START_GARRISON_CREATURE = 5;
	// The model of the town's marker.
	static constexpr int32_t MARKER_MODEL = 2273;

	// For the class registry and for loading.
	CAdvMapTown();
	// From the placed record (its own shared record unless another is given),
	// owned by the player the record names: buildings raised to their
	// starting levels, a first garrison when nobody owns it, the exterior
	// figures posed at the town.
	CAdvMapTown(IWorld *world, NDb::SAdvMapTown *record, NDb::SAdvMapTownShared *shared, const SMapPlacement &placement);
	CAdvMapTown(const CAdvMapTown &src) = default;

	// ---- Views
	using CAdvMapFlagged::Visit;
	// The town is seen as its exterior, so the AI map gets the AI geometry of
	// the exterior's model (the one shown, else the first) at the town's
	// placement; a town without one is handed over as any map object.
	void Visit(NVisit::IAIVisitor *visitor) override;
	// The town's own figure with its owner's flag, the marker while marked,
	// and one of its exteriors chosen by the hall, harbour and fort.
	void Visit(NVisit::IRenderVisitor *visitor) override;

	// ---- IAdvMapInteractive: capture by the hero's player.
	void Visit(IWorld *world, IAdvMapHero *hero) override;

	// ---- IAdvMapFlagged: the daily income by the buildings.
	void GetProduction(SResources *production) override;
	IPlayer *GetOwner() override { return CAdvMapFlagged::GetOwner(); }

	// ---- IAdvMapWeeklyUpdate: offers multiplied by the week, then grown.
	void WeeklyUpdate(IWorld *world) override;

	// ---- IDatabaseID: the placed town record, 0 without one.
	uint32_t GetRecordClassId() override;
	int32_t GetRecordNumber() override;

	// ---- IAdvMapTown
	void SetMarkerOffset(float x, float y) override;
	int32_t GetTownTypeID() override;
	void SetHero(CHero *hero, bool garrison) override;
	CHero *GetHero(bool garrison) override { return garrison ? pGarrisonHero.GetPtr() : pVisitingHero.GetPtr(); }
	int AddCreatures(CCreature *stack, int slot) override;
	void SetCreature(int slot, CCreature *stack) override;
	const nstl::vector<CObj<CCreature>> &GetGarrison() override { return garrison; }
	const TTownBuildings &GetBuildings() override { return buildings; }
	int32_t GetBuildingLevel(int32_t kind) override;
	bool UpgradeBuilding(const nstl::string &key, bool free) override;
	void NewDay(IWorld *world) override;
	float GetBuildingsValue() override;
	nstl::wstring GetName() override;
	int32_t CanUpgradeBuilding(IWorld *world, const SResources &resources, const nstl::string &key) override;
	void GetRequirements(nstl::vector<int32_t> *levels, nstl::vector<nstl::string> *keys, const nstl::string &key) override;
	const nstl::vector<SRecruitOffer> &GetOffers() override { return offers; }
	void RemoveRecruits(int32_t creatureId, int32_t count) override;
	void AddExtraGrowth(const SRecruitOffer &entry, int32_t count) override;
	void GetWeeklyGrowth(nstl::vector<SRecruitOffer> *growth) override;
	bool IsOccupied() override;
	NDb::SAdvMapTown *GetRecord() override { return pTownRecord.GetPtr(); }
	TCell GetEntranceCell() override;

	// ---- Inspection
	NDb::SAdvMapTownShared *GetTownShared() const;
	const CVec2 &GetMarkerOffset() const { return markerOffset; }
	const nstl::vector<SCreatureLevel> &GetCreatureLevels() const { return creatureLevels; }
	int32_t GetBuildCooldown() const { return nBuildCooldown; }
	const nstl::vector<CObj<CRenderObject>> &GetExteriors() const { return exteriors; }
	// The index of the exterior drawn in full, by the hall, harbour and fort levels.
	int GetExteriorIndex();

	// Chunk 1 the ownable part, 2 the placed record, 3 the marker offset
	// (8 raw bytes), 4 the garrison hero, 5 the visiting hero, 6 the
	// garrison, 7 the offers, 8 the creature levels, 9 the buildings,
	// 10 the build cooldown, 11 the exteriors.
	int Serialize(IBinSaver &saver) override;

private:
	// ---- adv_map_town_buildings.cpp
	// Every level record of the type fills its building; then the placed
	// record's starting levels are built for free.
	void CreateBuildings();
	// The first building of the kind in the table's order, null when none.
	const nstl::string *FindKeyOfKind(int32_t kind);
	// The building table in the saved form, refusing a damaged one.
	void SerializeBuildings(IBinSaver &saver, uint8_t id);

	// ---- town_recruitment.cpp
	// The offer at the index of the creature level whose first creature is
	// the creature; -1 when no level starts with it.
	int FindLevelIndex(int32_t basicCreature) const;
	// The built dwelling's creatures go to its offer; a first build adds a
	// week of the basic creature at once.
	void OpenDwelling(int32_t kind, int32_t level);
	// The bonus of the specialization for a dwelling level.
	int32_t GetSpecializationBonus(int dwellingLevel);

	// ---- adv_map_town.cpp
	// The garrison holds exactly seven slots.
	void FitGarrison();
	// Poses an exterior figure at the town at the world's time.
	void PoseExterior(CRenderObject *exterior);

	NDb::CRecordRef<NDb::SAdvMapTown> pTownRecord;
	CVec2 markerOffset;
	CObj<CHero> pGarrisonHero;
	CObj<CHero> pVisitingHero;
	nstl::vector<CObj<CCreature>> garrison;
	nstl::vector<SRecruitOffer> offers;
	nstl::vector<SCreatureLevel> creatureLevels;
	TTownBuildings buildings;
	int32_t nBuildCooldown = 0;
	nstl::vector<CObj<CRenderObject>> exteriors;
};

// The creator for the world's population (world/map_object_creators.h): a
// town from a placed town record; null for a record of another class.
CObjectBase *CreateAdvMapTown(IWorld *world, NDb::SAdvMapObjectBase *record, NDb::SAdvMapObjectBaseShared *shared,
	const SMapPlacement &placement);
} // namespace NWorld
