#pragma once
// A one-floor world for the tests of the buildings, shrines, shipyards,
// tents, prisons and seer huts: the world tests' terrain (grass, a road, a
// lake in the top right corner), two human players with a hero each (stand-in
// hero objects that walk nowhere), map-object types whose texts say which
// text they are, and helpers that read what a visit left in the world log.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "world/advmap/adv_map_buildings.h"
#include "world/advmap/adv_map_prison.h"
#include "world/advmap/adv_map_seer_hut.h"
#include "world/advmap/adv_map_shipyard.h"
#include "world/advmap/adv_map_shrine.h"
#include "world/advmap/adv_map_tent.h"
#include "world/advmap/dialog_entries.h"
#include "world/game/tests/world_test_game.h"
#include "world/kingdom/message.h"
#include "world/kingdom/number_tags.h"
#include "world/rules/world_rules.h"

namespace NBuildingTest
{
using namespace NWorld;
using namespace NWorldTest;

// Texts 0..5 of every test type read "text 0" .. "text 5".
constexpr int32_t TYPE_TEXT_BASE = 5000;
constexpr int TYPE_TEXT_COUNT = 6;
// Shared building records are numbered 100 + kind, placed ones 300 + kind.
constexpr int32_t BUILDING_TYPE_BASE = 100;
constexpr int32_t PLACED_BUILDING_BASE = 300;
// A level-1 spell no hero starts with.
constexpr int32_t NEW_SPELL = 40;
constexpr int32_t NEW_SPELL_ICON = 4040;
constexpr int32_t VISIT_SOUND = 77;

inline std::u16string Str(const nstl::wstring &text) { return std::u16string(text.c_str(), text.size()); }

inline void FillType(NDb::SAdvMapObjectBaseShared *shared)
{
	shared->texts.clear();
	for (int i = 0; i < TYPE_TEXT_COUNT; ++i)
		shared->texts.push_back(NHeroTest::MakeRecord<NDb::SText>(TYPE_TEXT_BASE + i));
	shared->sound = NHeroTest::MakeRecord<NDb::SSound>(VISIT_SOUND);
}

// The shared and placed records of a building kind.
inline NDb::SAdvMapBuilding *BuildingRecord(int32_t kind)
{
	NDb::SAdvMapBuildingShared *shared = NHeroTest::MakeRecord<NDb::SAdvMapBuildingShared>(BUILDING_TYPE_BASE + kind);
	shared->kind = kind;
	FillType(shared);
	NDb::SAdvMapBuilding *placed = NHeroTest::MakeRecord<NDb::SAdvMapBuilding>(PLACED_BUILDING_BASE + kind);
	placed->shared = shared;
	return placed;
}

// Texts, icons, the new spell and the types' records.
inline void InstallBuildingRecords()
{
	for (int i = 0; i < TYPE_TEXT_COUNT; ++i)
	{
		const std::string text = "text " + std::to_string(i);
		NHeroTest::MakeText(TYPE_TEXT_BASE + i, std::u16string(text.begin(), text.end()).c_str());
	}
	NHeroTest::MakeText(853, u"used");
	NHeroTest::MakeText(854, u"usable");
	NHeroTest::MakeText(864, u"known");
	NHeroTest::MakeText(865, u"unknown");
	for (int32_t icon = 990; icon <= 997; ++icon)
		NHeroTest::MakeRecord<NDb::STexture>(icon);
	NHeroTest::MakeRecord<NDb::STexture>(NEW_SPELL_ICON);
	NDb::SSpell *spell = NHeroTest::MakeRecord<NDb::SSpell>(NEW_SPELL);
	spell->level = 1;
	spell->school = 0;
	spell->name = NHeroTest::MakeText(6040, u"Blaze");
	spell->icon = NHeroTest::MakeRecord<NDb::STexture>(NEW_SPELL_ICON);
	NHeroTest::MakeText(6011, u"Storm");
	NHeroTest::MakeRecord<NDb::SSpell>(11)->name = NHeroTest::MakeRecord<NDb::SText>(6011);
	NHeroTest::MakeRecord<NDb::SModel>(CAdvMapShipyard::MARKER_MODEL);
	NDb::PostLoadAll();
}

// Two human players, red (id 1) with a hero at (3, 10) and blue (id 2) with
// a hero at (5, 12).
struct SMapObjectGame
{
	CObj<CRMVersionTracker> tracker = CreateVersionTracker();
	CObj<CWorld> world;
	CPtr<IPlayer> red;
	CPtr<IPlayer> blue;
	CPtr<CTestHero> redHero;
	CPtr<CTestHero> blueHero;

	SMapObjectGame()
	{
		world = CreateWorld(tracker, 3, 0);
		world->AddFloor(MakeTestTerrain());
		red = CreatePlayer(world, 1, PLAYER_HUMAN);
		blue = CreatePlayer(world, 2, PLAYER_HUMAN);
		redHero = PlaceHero(world, MakeHero(red), TCell(3, 10));
		blueHero = PlaceHero(world, MakeHero(blue), TCell(5, 12));
		red->InitExploredMaps(world);
		blue->InitExploredMaps(world);
		tracker->CommitVersion();
	}
	CHero *MakeHero(IPlayer *player)
	{
		CHero *hero = CreateHeroForPlayer(player, tracker, NHeroTest::HeroInfo(1, 2));
		hero->AddCreatures(CreateCreature(tracker, 2, 20), -1);
		return hero;
	}
	SMapPlacement At(const TCell &cell) const
	{
		SMapPlacement placement;
		placement.vPosition = CellCentre(world, 0, cell);
		return placement;
	}
	// A new building of the kind on the floor.
	template <class T = CAdvMapBuilding> T *PlaceBuilding(int32_t kind, const TCell &cell)
	{
		return Place(world, 0, new T(world, BuildingRecord(kind), nullptr, At(cell)));
	}
	// Everything the log holds, and the log emptied.
	std::vector<CObj<CObjectBase>> TakeLog()
	{
		std::vector<CObj<CObjectBase>> entries;
		CWorldLogList *log = world->GetWorldLog();
		while (log->GetFirst() != nullptr)
		{
			entries.push_back(log->GetFirst());
			log->RemoveFirst();
		}
		return entries;
	}
	// The texts of the tags the log holds (colour prefix included); the log emptied.
	std::vector<std::u16string> TakeTags()
	{
		std::vector<std::u16string> tags;
		for (const CObj<CObjectBase> &entry : TakeLog())
			if (const CMessage *message = dynamic_cast<const CMessage *>(entry.GetPtr()))
				tags.push_back(Str(message->GetText()));
		return tags;
	}
	// The only entry the log holds, as T (null when the log holds anything else).
	template <class T> CObj<T> TakeOnlyEntry()
	{
		std::vector<CObj<CObjectBase>> entries = TakeLog();
		if (entries.size() != 1)
			return nullptr;
		return dynamic_cast<T *>(entries[0].GetPtr());
	}
	void NewDays(int count)
	{
		for (int i = 0; i < count; ++i)
			world->NewDay();
		TakeLog();
	}
};

inline std::u16string Yellow(const std::u16string &text) { return GetTagColourPrefix(TAG_YELLOW) + text; }
inline std::u16string Green(const std::u16string &text) { return GetTagColourPrefix(TAG_GREEN) + text; }
inline std::u16string Red(const std::u16string &text) { return GetTagColourPrefix(TAG_RED) + text; }

// The next unsigned random number of the tracker's generator without drawing it.
inline uint32_t PeekRandom(uint32_t *seed)
{
	const uint32_t s1 = *seed * 214013u + 2531011u;
	const uint32_t s2 = s1 * 214013u + 2531011u;
	*seed = s2;
	return static_cast<uint32_t>((static_cast<int32_t>(s1) >> 7) ^ static_cast<int32_t>(s2 << 6));
}
inline int32_t ScaleRandom(uint32_t u, int32_t range) { return int32_t(double(u) * range / 4294967295.0); }

class CMapObjectTest : public CWorldRecordsTest
{
protected:
	void SetUp() override
	{
		CWorldRecordsTest::SetUp();
		InstallBuildingRecords();
	}
};

// The building records with a fresh game for every test, dropped before the
// records go.
class CMapObjectGameTest : public CMapObjectTest
{
protected:
	std::optional<SMapObjectGame> game;

	void SetUp() override
	{
		CMapObjectTest::SetUp();
		game.emplace();
	}
	void TearDown() override
	{
		game.reset();
		CMapObjectTest::TearDown();
	}
};
} // namespace NBuildingTest
