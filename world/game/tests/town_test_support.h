#pragma once
// Shared by the tests of the scene base, the town and the enter-town command:
// two arena descriptions with their scenery records (modifiable models and
// locators) in the record cache, and a stand-in of the town's map object with
// a type, a building table and its two hero places.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "fileio/data_stream.h"
#include "fileio/structure_saver.h"
#include "misc/class_registry.h"
#include "world/game/tests/world_test_objects.h"
#include "world/records/db_arena.h"
#include "world/state/town_buildings.h"
#include "world/state/version_tracker.h"
#include "world/view/arena_scenery.h"
#include "world/view/arena_town_base.h"

namespace NTownTest
{
using namespace NWorld;

// The arena description of the test town type, with one model per building.
constexpr int32_t TOWN_TYPE = 7;
// A screen's backdrop: models and locators whose names share prefixes.
constexpr int32_t YARD_ARENA = 35;
// A description with no scenery at all.
constexpr int32_t EMPTY_ARENA = 36;

struct STestModel
{
	const char *name;
	int32_t initialState;
	int32_t initialVariant;
	std::initializer_list<int32_t> variantCounts;
};

// Appends a modifiable model record (looks without models) to the description.
inline NDb::SArenaModObject *AddModel(NDb::SArenaDesc *desc, int32_t number, const STestModel &entry)
{
	NDb::SArenaModObject *model =
		NDb::GetOrCreate<NDb::SArenaModObject>(number);
	model->name = entry.name;
	model->initialState = entry.initialState;
	model->initialVariant = entry.initialVariant;
	for (int32_t count : entry.variantCounts)
	{
		model->states.push_back(NDb::SArenaModState());
		model->states.back().variants.resize(size_t(count));
	}
	desc->objects.push_back(model);
	return model;
}

inline void AddLocator(NDb::SArenaDesc *desc, int32_t number, const char *name, float x)
{
	NDb::SArenaLocObject *locator =
		NDb::GetOrCreate<NDb::SArenaLocObject>(number);
	locator->name = name;
	locator->placement = SHMatrix::Translation(CVec3(x, 2, 0));
	desc->objects.push_back(locator);
}

inline NDb::SArenaDesc *ArenaRecord(int32_t number)
{
	return NDb::GetOrCreate<NDb::SArenaDesc>(number);
}

// The arena descriptions of the tests, in the record cache.
// Town type 7: town_hall has looks for levels 0 to 3, fort 0 to 3 (built
// to 3 in the scene), mage_guild 0 to 2, tavern 0 and 1.
// Yard 35: banner (state 0, variant 5), ph_1, ph_10, banners.
class CSceneryFixture
{
public:
	CSceneryFixture()
	{
		NDb::SArenaDesc *town = ArenaRecord(TOWN_TYPE);
		AddModel(town, 701, {"town_hall", 1, 0, {1, 1, 1, 1}});
		AddModel(town, 702, {"fort", 3, 0, {1, 1, 1, 1}});
		AddModel(town, 703, {"mage_guild", 0, 0, {1, 1, 1}});
		AddModel(town, 704, {"tavern", 0, 0, {1, 1}});
		NDb::SArenaDesc *yard = ArenaRecord(YARD_ARENA);
		AddModel(yard, 3501, {"banner", 0, 5, {6}});
		AddLocator(yard, 3502, "ph_1", 1);
		AddLocator(yard, 3503, "ph_10", 10);
		AddModel(yard, 3504, {"banners", 0, 0, {1, 2, 1}});
		ArenaRecord(EMPTY_ARENA);
	}
};

// A town on the map: a type, a building table, its hero places and visits.
class CTownStandIn : public NWorldTest::CTestObject,
					 public IAdvMapInteractive,
					 public IAdvMapFlagged,
					 public IAdvMapTown
{
	OBJECT_BASIC_METHODS(CTownStandIn);

public:
	CPtr<IPlayer> pOwner;
	int32_t nType = 0;
	TTownBuildings buildings;
	CObj<CHero> pGarrison;
	CObj<CHero> pVisiting;
	int32_t nVisits = 0;

	CTownStandIn() = default;
	CTownStandIn(IWorld *world, const TCell &cell, IPlayer *owner, int32_t type)
		: CTestObject(world, cell, 0), pOwner(owner), nType(type)
	{
		footprint = NWorldTest::Cells({CVec2(0, 0)});
	}

	// Builds (or raises) the building to the level.
	void SetLevel(const char *key, int32_t level)
	{
		MarkChanged();
		STownBuilding &building = buildings[nstl::string(key)];
		building.nLevel = level;
		building.nMaxLevel = 5;
	}

	using NWorldTest::CTestObject::Visit;
	void Visit(IWorld *, IAdvMapHero *) override { ChangeValue(&nVisits, nVisits + 1); }
	bool IsRemovedAfterVisit() override { return false; }
	IPlayer *GetOwner() override { return pOwner; }
	int32_t GetTownTypeID() override { return nType; }
	void SetHero(CHero *hero, bool garrison) override
	{
		MarkChanged();
		(garrison ? pGarrison : pVisiting) = hero;
	}
	CHero *GetHero(bool garrison) override { return garrison ? pGarrison : pVisiting; }
	const TTownBuildings &GetBuildings() override { return buildings; }

	int Serialize(IBinSaver &saver) override
	{
		saver.AddBase<CTestObject>(this);
		saver.AddPtr(2, &pOwner);
		saver.Add(3, &nType);
		saver.Add(4, &buildings);
		saver.Add(5, &pGarrison);
		saver.Add(6, &pVisiting);
		saver.Add(7, &nVisits);
		return 0;
	}
};

// The model's state, -1 when the scene has no model of that name.
inline int32_t StateOf(IArenaTownBase *scene, const char *name)
{
	IModObject *model = scene->FindModObject(name);
	return model != nullptr ? model->GetState() : -1;
}

// Writes the tracker and an object as a saved game does, and reads them back.
template <class T> std::vector<uint8_t> SaveObjects(CObj<CRMVersionTracker> *tracker, CObj<T> *object)
{
	CMemoryStream stream;
	{
		CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_WRITE);
		saver->AddObj(1, tracker);
		saver->AddObj(2, object);
	}
	const char *data = stream.GetBuffer();
	return std::vector<uint8_t>(data, data + stream.GetSize());
}

// The checksum of every loaded object snapshotted anew from its loaded state.
inline int32_t ResnapshotCRC(CRMVersionTracker *tracker)
{
	nstl::vector<int32_t> crcs;
	tracker->GetObjectCRCs(&crcs);
	for (size_t id = 1; id < crcs.size(); ++id)
		if (CRMBase *object = tracker->GetObject(int32_t(id)))
			object->MarkChanged();
	tracker->CommitVersion();
	return tracker->GetCRC();
}

template <class T> void LoadObjects(const std::vector<uint8_t> &bytes, CObj<CRMVersionTracker> *tracker, CObj<T> *object)
{
	CMemoryStream stream;
	if (!bytes.empty())
		stream.Write(bytes.data(), int(bytes.size()));
	stream.Seek(0);
	CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_READ);
	saver->AddObj(1, tracker);
	saver->AddObj(2, object);
}
} // namespace NTownTest

REGISTER_CLASS(0x7E57E001, NTownTest::CTownStandIn)
