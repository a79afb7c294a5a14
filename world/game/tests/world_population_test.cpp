// The population of a new world: map 46 of the demo data built twice gives
// the same world id for id; random treasures, monsters and artifacts are
// drawn from the tracker's generator; the week cycles come from the map;
// heroes are built from their records and seated in their towns; the world
// starts as one committed version. And on records made here: null entries,
// empty random groups and heroes of players the game does not have are
// skipped or placed as they are, two cycle pairs draw all three cycles, and
// the deployment of a single hero.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "console/console_buffer.h"
#include "fileio/data_storage.h"
#include "fileio/data_stream.h"
#include "fileio/structure_saver.h"
#include "misc/class_registry.h"
#include "world/advmap/adv_map_hero.h"
#include "world/advmap/adv_map_object_base.h"
#include "world/game/adv_map_floor.h"
#include "world/game/world.h"
#include "world/game/world_population.h"
#include "world/kingdom/artifact.h"
#include "world/kingdom/creature.h"
#include "world/kingdom/hero.h"
#include "world/kingdom/player.h"
#include "world/kingdom/war_machine.h"
#include "world/records/db_records.h"
#include "world/rules/cell_geometry.h"
#include "world/state/version_tracker.h"
#include "world/world_registrations.h"

// Checks how PopulateWorldFromMap and the functions under it turn map records into a world, on two
// kinds of input. PopulationTest mounts the data directory and uses map 46, while
// PopulationRecordsTest builds a small map 900 in the record cache, with entries that must produce
// nothing. SGame holds a tracker and a world whose players exist before population, because the
// owners named in records are looked up among them, and it finds built objects by the number of
// their placed record. Expected draws are obtained by committing a version, reading the tracker's
// next values and restoring that version. Skipped or unresolved objects are recognised by their
// console lines, so SetUp drains the console first.
LINK_REGISTRATION_UNIT(GameDataRecords)
LINK_REGISTRATION_UNIT(WorldModelClasses)

namespace NWorldPopulationTest
{
namespace
{
using namespace NWorld;

// The lines the general console channel received since the last call.
std::vector<std::string> TakeConsoleLines()
{
	// Reading removes the lines from the channel, so a second call returns only what was written
	// in between. A null from ReadA ends the loop.
	std::vector<std::string> lines;
	while (const char *line = GetConsoleBuffer()->ReadA(CONSOLE_CHANNEL_GENERAL))
		lines.push_back(line);
	return lines;
}

bool HasLineContaining(const std::vector<std::string> &lines, const std::string &text)
{
	for (const std::string &line : lines)
		if (line.find(text) != std::string::npos)
			return true;
	return false;
}

// Gives null both when no record has the number and when the record found is of another type,
// since the cast of a null pointer is null too.
template <class T> T *Record(int32_t number) { return dynamic_cast<T *>(NDb::GetRecordObject(T::typeID, number)); }

// A world with players 1 (human) and 2 (computer), as the game set-up makes it.
struct SGame
{
	// The tracker is declared before the world because the world's initializer uses it. Members
	// are destroyed in reverse order, so the world releases its reference first.
	CObj<CRMVersionTracker> tracker = CreateVersionTracker();
	CObj<CWorld> world = CreateWorld(tracker, 3, 0);

	// Ids run from 1, and player 1 is the human. Passing 1 leaves out player 2, to whom some of
	// the map's objects belong.
	explicit SGame(int players = 2)
	{
		for (int32_t id = 1; id <= players; ++id)
			CreatePlayer(world, id, id == 1 ? PLAYER_HUMAN : PLAYER_COMPUTER);
	}
	IAdvMapFloor *Floor() { return world->GetFloor(0); }
	// The object built from the placed record with that number.
	CAdvMapObjectBase *ObjectOf(int32_t placedRecord)
	{
		// Only floor 0 is searched, so an object built on another floor would count as not found.
		for (const CObj<CObjectBase> &object : Floor()->GetObjects())
		{
			// The list also holds the terrain, which was not built from a placed record, so both
			// the cast and the record need a null check.
			CAdvMapObjectBase *placed = dynamic_cast<CAdvMapObjectBase *>(object.GetPtr());
			if (placed != nullptr && placed->GetRecord() != nullptr && placed->GetRecord()->GetRecordNumber() == placedRecord)
				return placed;
		}
		return nullptr;
	}
	// -1 stands both for a missing object and for an object without a shared type.
	int32_t SharedOf(int32_t placedRecord)
	{
		CAdvMapObjectBase *object = ObjectOf(placedRecord);
		return object != nullptr && object->GetShared() != nullptr ? object->GetShared()->GetRecordNumber() : -1;
	}
	CHero *HeroOf(int32_t placedRecord)
	{
		// A missing object and an object that is not a hero both end as null here, so tests can
		// use this to show that a hero was not built.
		CAdvMapHero *hero = dynamic_cast<CAdvMapHero *>(ObjectOf(placedRecord));
		return hero != nullptr ? hero->GetHero() : nullptr;
	}
	// Null when the object is missing or is no town. The tests call through the result directly,
	// so the record must be a town that was placed.
	IAdvMapTown *TownOf(int32_t placedRecord) { return dynamic_cast<IAdvMapTown *>(ObjectOf(placedRecord)); }
};

std::vector<uint8_t> Save(CObj<CRMVersionTracker> *tracker, CObj<CWorld> *world)
{
	CMemoryStream stream;
	{
		// The inner scope releases the saver before the buffer is read, so that everything it
		// writes is in the stream by then. The chunk numbers 1 and 2 must match those used for
		// loading.
		CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_WRITE);
		saver->AddObj(1, tracker);
		saver->AddObj(2, world);
	}
	const uint8_t *data = reinterpret_cast<const uint8_t *>(stream.GetBuffer());
	return std::vector<uint8_t>(data, data + stream.GetSize());
}

// ---- Map 46 of the demo data ------------------------------------------------------

class PopulationTest : public ::testing::Test
{
protected:
	// The cache is cleared before the mount so that records made by an earlier test cannot mix
	// with the loaded ones. A failed assertion here keeps the test body from running, but TearDown
	// still runs.
	void SetUp() override
	{
		NDb::ClearCache();
		ASSERT_TRUE(NDataStorage::Mount(ENGINE_BINARY_DIR "/data"));
		NDb::PostLoadAll();
		ASSERT_NE(Record<NDb::SAdvMapDesc>(46), nullptr) << "demo.gdb was not loaded";
		// Drops whatever loading wrote to the console, so that the tests see only the lines of the
		// population.
		TakeConsoleLines();
	}
	void TearDown() override
	{
		NDataStorage::Shutdown();
		NDb::ClearCache();
	}
};

TEST_F(PopulationTest, MapFortySixBuiltTwiceGivesTheSameObjectsIdForIdAndTheSameChecksum)
{
	// The two games share no tracker. Equal results therefore need the same starting seed, the
	// same order of object creation and the same number of draws.
	SGame first;
	SGame second;
	const int32_t firstVersion = PopulateWorldFromMap(first.world, 46, false);
	const int32_t secondVersion = PopulateWorldFromMap(second.world, 46, false);
	EXPECT_EQ(firstVersion, secondVersion);
	ASSERT_EQ(first.world->GetFloors().size(), 1u);
	const nstl::vector<CObj<CObjectBase>> &a = first.Floor()->GetObjects();
	const nstl::vector<CObj<CObjectBase>> &b = second.Floor()->GetObjects();
	// The terrain and one object per placed record.
	ASSERT_EQ(a.size(), 50u);
	ASSERT_EQ(b.size(), a.size());
	for (size_t i = 0; i < a.size(); ++i)
	{
		const CRMBase *objectA = dynamic_cast<const CRMBase *>(a[i].GetPtr());
		const CRMBase *objectB = dynamic_cast<const CRMBase *>(b[i].GetPtr());
		// Checked before the pointers are dereferenced below. With the references in hand, typeid
		// compares the actual classes of the objects, not their common base.
		ASSERT_TRUE(objectA != nullptr && objectB != nullptr);
		EXPECT_EQ(objectA->GetObjectID(), objectB->GetObjectID()) << i;
		EXPECT_TRUE(typeid(*objectA) == typeid(*objectB)) << i;
	}
	EXPECT_EQ(first.world->GetHeroesOnMap().size(), 3u);
	EXPECT_EQ(first.tracker->GetNextObjectID(), second.tracker->GetNextObjectID());
	EXPECT_EQ(first.tracker->GetRandomSeed(), second.tracker->GetRandomSeed());
	// The total checksum says whether the worlds differ at all, and the list per object, compared
	// below, also covers which object differs.
	EXPECT_EQ(first.tracker->GetCRC(), second.tracker->GetCRC());
	nstl::vector<int32_t> crcsA;
	nstl::vector<int32_t> crcsB;
	first.tracker->GetObjectCRCs(&crcsA);
	second.tracker->GetObjectCRCs(&crcsB);
	EXPECT_TRUE(crcsA == crcsB);
	// An empty console means that neither run skipped an object or left a random one unresolved
	// with a message.
	EXPECT_TRUE(TakeConsoleLines().empty());
}

TEST_F(PopulationTest, ThePopulatedWorldIsTheFirstCommittedVersion)
{
	SGame game;
	const int32_t version = PopulateWorldFromMap(game.world, 46, false);
	// 0 is what a failed population returns, so a positive number also shows that the map was
	// found.
	EXPECT_GT(version, 0);
	// Nothing older to return to, nothing uncommitted.
	EXPECT_TRUE(game.tracker->GetStoredVersions().empty());
	EXPECT_EQ(game.tracker->GetNextVersion(), version);
	EXPECT_EQ(game.tracker->GetChangedCount(), 0u);
	// A trial after it returns to it.
	const int32_t checksum = game.tracker->GetCRC();
	// Ending a turn changes the world and the commit makes that a newer version. Restoring must
	// then undo all of it, which the unchanged checksum shows.
	game.world->EndTurn();
	game.tracker->CommitVersion();
	game.tracker->RestoreVersion(version);
	EXPECT_EQ(game.tracker->GetCRC(), checksum);
	// Every map object is committed and mirrored by its floor's source.
	CAdvMapObjectBase *mine = game.ObjectOf(4607);
	ASSERT_NE(mine, nullptr);
	// Looks the mine up by its id. The cast makes both sides pointers to the same base, as the
	// tracker returns CRMBase.
	EXPECT_EQ(game.tracker->GetObject(mine->GetObjectID()), static_cast<CRMBase *>(mine));
	EXPECT_EQ(mine->GetSyncSrc(), game.Floor()->GetSyncSource());
}

TEST_F(PopulationTest, RandomTreasuresMonstersAndArtifactsAreResolvedUnlessKeptAsPlaced)
{
	SGame resolved;
	SGame kept;
	PopulateWorldFromMap(resolved.world, 46, false);
	// The last argument is the switch under test: true leaves random objects with the type they
	// were placed with.
	PopulateWorldFromMap(kept.world, 46, true);

	const NDb::SAdvMapSharedGroup *treasures = Record<NDb::SAdvMapSharedGroup>(NDb::RANDOM_TREASURE_GROUP);
	for (int32_t placed : {4624, 4625})
	{
		SCOPED_TRACE(placed);
		const NDb::SAdvMapTreasureShared *type = dynamic_cast<const NDb::SAdvMapTreasureShared *>(resolved.ObjectOf(placed)->GetShared());
		ASSERT_NE(type, nullptr);
		EXPECT_NE(type->type, NDb::RANDOM_TREASURE_KIND);
		// Which member is drawn depends on the seed, so the test asks only that the type belongs
		// to the group. Records are compared by address.
		bool member = false;
		for (const NDb::CRecordRef<NDb::SAdvMapObjectBaseShared> &candidate : treasures->members)
			member = member || candidate.GetPtr() == type;
		EXPECT_TRUE(member);
		EXPECT_EQ(kept.SharedOf(placed), 101);
	}
	// Kind 14 draws from group 7 (one member), kind 21 from group 19.
	EXPECT_EQ(resolved.SharedOf(4633), 2);
	const NDb::SAdvMapObjectBaseShared *drawn = resolved.ObjectOf(4634)->GetShared();
	bool member = false;
	for (const NDb::CRecordRef<NDb::SAdvMapObjectBaseShared> &candidate : Record<NDb::SAdvMapSharedGroup>(19)->members)
		member = member || candidate.GetPtr() == drawn;
	EXPECT_TRUE(member);
	// The types the two monsters were placed with. They differ from the drawn ones, which shows
	// that the checks above really saw a replacement.
	EXPECT_EQ(kept.SharedOf(4633), 114);
	EXPECT_EQ(kept.SharedOf(4634), 121);
	// A monster of another kind is placed as described.
	EXPECT_EQ(resolved.SharedOf(4630), 2);
	// A random artifact shows as the fixed type of the artifact drawn.
	for (int32_t placed : {4628, 4629})
	{
		SCOPED_TRACE(placed);
		const NDb::SAdvMapArtifactShared *type = dynamic_cast<const NDb::SAdvMapArtifactShared *>(resolved.ObjectOf(placed)->GetShared());
		ASSERT_NE(type, nullptr);
		EXPECT_EQ(type->artifactClass, NDb::ARTIFACT_CLASS_FIXED);
		// Asserted because the next line reads through the reference. The model matters because
		// artifacts without one are not candidates for a draw.
		ASSERT_TRUE(type->artifact);
		EXPECT_TRUE(type->artifact->model);
	}
	EXPECT_EQ(dynamic_cast<const NDb::SAdvMapArtifactShared *>(resolved.ObjectOf(4628)->GetShared())->artifact->artifactClass, 0);
	EXPECT_EQ(kept.SharedOf(4628), 100);
	EXPECT_EQ(resolved.SharedOf(4627), 10);
}

// The pick is trunc(r * n / 2^32) of the tracker's next value: drawn once,
// rolled back, and drawn again by the population.
TEST_F(PopulationTest, RandomChoicesTakeTheTrackersNextValue)
{
	SGame game;
	PopulateWorldFromMap(game.world, 46, false);
	NDb::SAdvMapTreasure *record = Record<NDb::SAdvMapTreasure>(4624);
	SMapPlacement placement;
	ASSERT_TRUE(GetRecordPlacement(game.world, record, &placement));
	const NDb::SAdvMapSharedGroup *group = Record<NDb::SAdvMapSharedGroup>(NDb::RANDOM_TREASURE_GROUP);
	for (int trial = 0; trial < 8; ++trial)
	{
		// The commit fixes the generator's state, one value is read, and the restore rewinds it.
		// CreateRandomTreasure then has to draw that same value. The draw moves the seed on, so
		// the next trial starts from a different one.
		const int32_t version = game.tracker->CommitVersion();
		// The cast to 32 unsigned bits comes before the widening. A negative value would otherwise
		// be sign-extended and spoil the 64-bit product.
		const uint64_t r = static_cast<uint32_t>(game.tracker->Random());
		const uint32_t seedAfterOneDraw = game.tracker->GetRandomSeed();
		game.tracker->RestoreVersion(version);
		const CObj<CObjectBase> treasure = CreateRandomTreasure(game.world, record, placement);
		const CAdvMapObjectBase *placed = dynamic_cast<const CAdvMapObjectBase *>(treasure.GetPtr());
		ASSERT_NE(placed, nullptr);
		// As r is below 2^32, the index is always below the member count. With four members, r =
		// 0xC0000000 gives index 3.
		EXPECT_EQ(placed->GetShared(), group->members[size_t((r * group->members.size()) >> 32)].GetPtr());
		// An equal seed shows that one draw was made and no more.
		EXPECT_EQ(game.tracker->GetRandomSeed(), seedAfterOneDraw);
	}

	// Class 3 draws among every artifact with a model, in the database's order.
	std::vector<NDb::SArtifact *> withModel;
	// The list has to be built in iterator order, because the drawn number is an index into it.
	// Another order would name a different artifact for the same value.
	CObj<NDb::IDBIterator> it = NDb::CreateIterator(NDb::SArtifact::typeID);
	for (; !it->IsEnd(); it->Next())
		if (NDb::SArtifact *artifact = dynamic_cast<NDb::SArtifact *>(it->Get()); artifact != nullptr && artifact->model)
			withModel.push_back(artifact);
	// With a single candidate every value would give index 0, and the check of the formula would
	// prove nothing.
	ASSERT_GT(withModel.size(), 1u);
	const int32_t version = game.tracker->CommitVersion();
	const uint64_t r = static_cast<uint32_t>(game.tracker->Random());
	game.tracker->RestoreVersion(version);
	const CObj<CArtifact> artifact = CreateRandomArtifact(game.tracker, 3);
	ASSERT_TRUE(IsValid(artifact));
	EXPECT_EQ(artifact->GetRecord(), withModel[size_t((r * withModel.size()) >> 32)]);
	for (int32_t artifactClass : {0, 1, 2})
	{
		const CObj<CArtifact> ofClass = CreateRandomArtifact(game.tracker, artifactClass);
		// A class may have no artifact with a model in the data, and then null is a valid answer.
		// Only an artifact that was made is checked.
		if (IsValid(ofClass))
		{
			EXPECT_EQ(ofClass->GetRecord()->artifactClass, artifactClass);
		}
	}
	EXPECT_FALSE(IsValid(CObj<CArtifact>(CreateRandomArtifact(game.tracker, 5))));
}

TEST_F(PopulationTest, TheWeekCyclesComeFromTheMap)
{
	SGame game;
	PopulateWorldFromMap(game.world, 46, false);
	const nstl::vector<SCycleCounter> &cycles = game.world->GetCycles();
	ASSERT_EQ(cycles.size(), 3u);
	// Populating must set the counters without advancing them: one step of the first would already
	// read 3 + 5 = 8.
	const int32_t positions[] = {3, 17, 42};
	const int32_t steps[] = {5, 9, 13};
	for (size_t i = 0; i < 3; ++i)
	{
		EXPECT_EQ(cycles[i].nPosition, positions[i]);
		EXPECT_EQ(cycles[i].nStep, steps[i]);
	}
}

TEST_F(PopulationTest, HeroesAreBuiltFromTheirRecordsAndSeatedInTheirTowns)
{
	SGame game;
	PopulateWorldFromMap(game.world, 46, false);
	CHero *aldric = game.HeroOf(4604);
	ASSERT_NE(aldric, nullptr);
	const SHeroInfo &info = aldric->GetInfo();
	EXPECT_TRUE(info.wszName == nstl::wstring(u"Sir Aldric Thornfield"));
	const NDb::SAdvMapHeroShared *type = Record<NDb::SAdvMapHeroShared>(1);
	EXPECT_EQ(info.nOffence, type->offence);
	EXPECT_EQ(info.nDefence, type->defence);
	EXPECT_EQ(info.nSpellPower, type->spellPower);
	EXPECT_EQ(info.nKnowledge, type->knowledge);
	EXPECT_EQ(info.nLevel, type->level);
	EXPECT_EQ(info.nClass, type->heroClass);
	EXPECT_EQ(info.nSpeciality, type->speciality);
	EXPECT_EQ(info.nPrice, 2500);
	// The type's first skill comes at index 0 and its further skills follow, hence the one extra
	// entry.
	ASSERT_EQ(info.skills.size(), 1 + type->skills.size());
	EXPECT_EQ(info.skills[0].pSkill.GetPtr(), type->firstSkill.skill.GetPtr());
	EXPECT_EQ(info.skills[0].nLevel, type->firstSkill.level);
	EXPECT_EQ(info.pFirstCharacter->GetRecordNumber(), 26);
	EXPECT_EQ(info.pSecondCharacter->GetRecordNumber(), 27);
	EXPECT_EQ(info.pFirstPortrait->GetRecordNumber(), 1248);
	EXPECT_EQ(info.pSecondPortrait->GetRecordNumber(), 1251);
	// Both stacks are asserted first, since the checks below read through them.
	ASSERT_NE(aldric->GetStack(0), nullptr);
	ASSERT_NE(aldric->GetStack(1), nullptr);
	EXPECT_EQ(aldric->GetStack(0)->GetCreatureID(), 2);
	EXPECT_EQ(aldric->GetStack(0)->GetCount(), 20);
	EXPECT_EQ(aldric->GetStack(1)->GetCreatureID(), 5);
	EXPECT_EQ(aldric->GetStack(1)->GetCount(), 8);
	EXPECT_EQ(aldric->GetPlayer(), game.world->GetPlayer(1));

	// Creature record and kind of each hero's war machines, in order.
	struct SMachines
	{
		int32_t placed;
		std::vector<std::pair<int32_t, int32_t>> machines;
	};
	// Creature 30 of kind 1 comes first for all three heroes. The second machine differs, so a
	// mix-up between heroes or a reversed order would show.
	const SMachines expected[] = {{4604, {{30, 1}, {29, 0}}}, {4605, {{30, 1}, {31, 2}}}, {4606, {{30, 1}, {32, 3}}}};
	for (const SMachines &hero : expected)
	{
		SCOPED_TRACE(hero.placed);
		std::vector<std::pair<int32_t, int32_t>> machines;
		for (const CObj<CWarMachine> &machine : game.HeroOf(hero.placed)->GetWarMachines())
			machines.push_back({machine->GetCreatureID(), machine->GetKind()});
		EXPECT_EQ(machines, hero.machines);
	}

	// Each player's hero on its town's entrance is the town's visiting hero.
	EXPECT_EQ(game.TownOf(4601)->GetHero(false), aldric);
	EXPECT_EQ(game.TownOf(4602)->GetHero(false), game.HeroOf(4605));
	EXPECT_EQ(game.TownOf(4603)->GetHero(false), nullptr);
	for (int32_t town : {4601, 4602, 4603})
		EXPECT_EQ(game.TownOf(town)->GetHero(true), nullptr);
	// FindHero returns the hero interface, so a cast across to the map object interface is needed
	// to read the position.
	IAdvMapObject *mapHero = dynamic_cast<IAdvMapObject *>(game.world->FindHero(aldric));
	ASSERT_NE(mapHero, nullptr);
	// A seated hero also keeps his place on the map: he still stands on the town's entrance cell.
	EXPECT_EQ(WorldToTile(mapHero->GetPosition().x, mapHero->GetPosition().y), TCell(4, 11));
	EXPECT_EQ(game.world->GetPlayer(1)->GetTowns().size(), 1u);
	EXPECT_EQ(game.world->GetPlayer(2)->GetTowns().size(), 1u);
}

TEST_F(PopulationTest, AHeroWhoseOwnerIsNotAPlayerIsSkippedWithAConsoleLine)
{
	// Only player 1 exists, while heroes 4605 and 4606 belong to player 2.
	SGame game(1);
	PopulateWorldFromMap(game.world, 46, false);
	const std::vector<std::string> lines = TakeConsoleLines();
	EXPECT_TRUE(HasLineContaining(lines, "hero 4605 skipped: player 2 is not in the game"));
	EXPECT_TRUE(HasLineContaining(lines, "hero 4606 skipped: player 2 is not in the game"));
	// Two fewer than the 50 objects of the full game, which are the two skipped heroes. Towns and
	// other objects of player 2 are still built.
	EXPECT_EQ(game.Floor()->GetObjects().size(), 48u);
	EXPECT_EQ(game.world->GetHeroesOnMap().size(), 1u);
	EXPECT_EQ(game.HeroOf(4605), nullptr);
	// The objects of the missing player have no owner.
	EXPECT_EQ(dynamic_cast<IAdvMapFlagged *>(game.ObjectOf(4602))->GetOwner(), nullptr);
	EXPECT_EQ(game.TownOf(4602)->GetHero(false), nullptr);
}

TEST_F(PopulationTest, AMapThatDoesNotExistLeavesTheWorldEmpty)
{
	SGame game;
	// The missing map is noticed before a floor is added, so the world stays as it was and the
	// result is 0.
	EXPECT_EQ(PopulateWorldFromMap(game.world, 4646, false), 0);
	EXPECT_TRUE(game.world->GetFloors().empty());
	EXPECT_TRUE(HasLineContaining(TakeConsoleLines(), "map 4646 not found"));
}

TEST_F(PopulationTest, ThePopulatedWorldIsSavedAndLoadedUnchanged)
{
	SGame game;
	PopulateWorldFromMap(game.world, 46, false);
	const std::vector<uint8_t> saved = Save(&game.tracker, &game.world);
	CMemoryStream stream;
	stream.Write(saved.data(), int(saved.size()));
	// Writing leaves the position at the end of the stream, so it has to go back to the start
	// before loading.
	stream.Seek(0);
	CObj<CRMVersionTracker> tracker;
	CObj<CWorld> world;
	{
		// Tracker and world are read by one saver and under the numbers Save used. The scope ends
		// the saver before the loaded objects are examined.
		CObj<IBinSaver> loader = CreateStructureSaver(&stream, SAVER_READ);
		loader->AddObj(1, &tracker);
		loader->AddObj(2, &world);
	}
	ASSERT_TRUE(IsValid(world));
	EXPECT_EQ(tracker->GetCRC(), game.tracker->GetCRC());
	EXPECT_EQ(world->GetFloor(0)->GetObjects().size(), 50u);
	// Saving the loaded pair again must give the same bytes, a stricter test than the checksum
	// because it compares the whole written form.
	EXPECT_EQ(Save(&tracker, &world), saved);
}

// ---- Records made here ---------------------------------------------------------------

template <class T> T *MakeRecord(int32_t number)
{
	// Asking again for a number that exists returns the existing record, so tests can extend what
	// SetUp made.
	return NDb::GetOrCreate<T>(number);
}

// Creates a placed record at the given position. The floor defaults to 0, the only one the small
// map has.
template <class T> T *Place(int32_t number, float x, float y, int32_t floor = 0)
{
	T *record = MakeRecord<T>(number);
	record->position = CVec3(x, y, 0);
	record->floor = floor;
	return record;
}

// The pointers refer to records held by the cache and are usable until TearDown clears it. SetUp
// makes one placement for each case: random types whose groups do not exist, records that build
// nothing, and two towns with a hero on each entrance, one of them under another owner.
class PopulationRecordsTest : public ::testing::Test
{
protected:
	NDb::SAdvMapDesc *map = nullptr;
	NDb::SAdvMapTreasureShared *randomTreasure = nullptr;
	NDb::SAdvMapMonsterShared *randomMonster = nullptr;

	void SetUp() override
	{
		NDb::ClearCache();
		TakeConsoleLines();
		map = MakeRecord<NDb::SAdvMapDesc>(900);
		map->sizeX = 16;
		map->sizeY = 16;
		map->randomCycles = 0;
		// Two pairs are too few for three cycles, so all three are drawn even though randomCycles
		// is 0.
		map->cycles.resize(2);

		randomTreasure = MakeRecord<NDb::SAdvMapTreasureShared>(1);
		randomTreasure->type = NDb::RANDOM_TREASURE_KIND;
		// Number 1 is used again here because records are found by type and number together.
		randomMonster = MakeRecord<NDb::SAdvMapMonsterShared>(1);
		randomMonster->kind = 21;
		NDb::SAdvMapTownShared *townType = MakeRecord<NDb::SAdvMapTownShared>(1);
		// The entrance lies one cell below the town's own position in y: for the town at (8, 8) it
		// is (8, 7), and for the one at (4, 12) it is (4, 11).
		townType->activeCells.push_back(CVec2(0, -1));
		NDb::SAdvMapHeroShared *heroType = MakeRecord<NDb::SAdvMapHeroShared>(1);
		heroType->level = 1;

		NDb::SAdvMapTreasure *treasure = Place<NDb::SAdvMapTreasure>(901, 2, 2);
		treasure->shared = randomTreasure;
		NDb::SAdvMapMonster *monster = Place<NDb::SAdvMapMonster>(902, 3, 2);
		monster->shared = randomMonster;
		NDb::SAdvMapEffect *effect = Place<NDb::SAdvMapEffect>(903, 4, 2);
		NDb::SAdvMapBuilding *building = Place<NDb::SAdvMapBuilding>(904, 5, 2);
		// The last argument puts the object on floor 1, which this map lacks.
		NDb::SAdvMapStatic *upstairs = Place<NDb::SAdvMapStatic>(905, 6, 2, 1);
		NDb::SAdvMapTown *ownTown = Place<NDb::SAdvMapTown>(906, 8, 8);
		ownTown->shared = townType;
		ownTown->owner = 1;
		NDb::SAdvMapHero *ownHero = Place<NDb::SAdvMapHero>(907, 8, 7);
		ownHero->shared = heroType;
		ownHero->owner = 1;
		ownHero->parameter = 4;
		NDb::SAdvMapTown *otherTown = Place<NDb::SAdvMapTown>(908, 4, 12);
		otherTown->shared = townType;
		otherTown->owner = 1;
		NDb::SAdvMapHero *otherHero = Place<NDb::SAdvMapHero>(909, 4, 11);
		otherHero->shared = heroType;
		// This hero stands on the entrance of town 908, but the town belongs to player 1, so he
		// must not be seated.
		otherHero->owner = 2;
		map->objects.push_back(nullptr);
		// The list type is spelled out because the pointers have different record types and a
		// plain braced list could not deduce a common one.
		for (NDb::SAdvMapObjectBase *record : std::initializer_list<NDb::SAdvMapObjectBase *>{
				 treasure, monster, effect, building, upstairs, ownTown, ownHero, otherTown, otherHero})
			map->objects.push_back(record);

		// The only artifact, with a model and of class 0. Draws for class 2 or 5 therefore find no
		// candidate.
		NDb::SArtifact *artifact = MakeRecord<NDb::SArtifact>(1);
		artifact->model = MakeRecord<NDb::SModel>(1);
		artifact->artifactClass = 0;
		// The deployed hero test expects this skill to be added to its hero.
		MakeRecord<NDb::SSkill>(51);
		NDb::PostLoadAll();
	}
	void TearDown() override { NDb::ClearCache(); }
};

TEST_F(PopulationRecordsTest, NullEntriesRecordsThatMakeNothingAndMissingFloorsAreSkipped)
{
	SGame game;
	// Called directly, this builds the objects without the later step that seats heroes in towns.
	PopulateObjects(game.world, map, false);
	ASSERT_EQ(game.world->GetFloors().size(), 1u);
	// The terrain, the treasure, the monster, two towns and two heroes: no
	// object for the null entry, the map effect, the building without a type
	// and the object on the second floor the map does not have.
	EXPECT_EQ(game.Floor()->GetObjects().size(), 7u);
	EXPECT_EQ(game.ObjectOf(903), nullptr);
	EXPECT_EQ(game.ObjectOf(904), nullptr);
	EXPECT_EQ(game.ObjectOf(905), nullptr);
}

TEST_F(PopulationRecordsTest, ARandomObjectOfAnEmptyGroupIsPlacedAsItIsWithoutADraw)
{
	SGame game;
	PopulateObjects(game.world, map, false);
	EXPECT_EQ(game.ObjectOf(901)->GetShared(), randomTreasure);
	EXPECT_EQ(game.ObjectOf(902)->GetShared(), randomMonster);
	const std::vector<std::string> lines = TakeConsoleLines();
	// At this point neither group exists in the cache. A missing group is reported in the same way
	// as one without members, and the placed type stays.
	EXPECT_TRUE(HasLineContaining(lines, "random group 1 has no members: object 901 is placed as it is"));
	EXPECT_TRUE(HasLineContaining(lines, "random group 19 has no members: object 902 is placed as it is"));

	// A group without members draws nothing.
	MakeRecord<NDb::SAdvMapSharedGroup>(NDb::RANDOM_TREASURE_GROUP);
	SMapPlacement placement;
	ASSERT_TRUE(GetRecordPlacement(game.world, Record<NDb::SAdvMapTreasure>(901), &placement));
	// Taken after population, so that the comparison below covers this one creation alone.
	const uint32_t seed = game.tracker->GetRandomSeed();
	const CObj<CObjectBase> treasure = CreateRandomTreasure(game.world, Record<NDb::SAdvMapTreasure>(901), placement);
	EXPECT_EQ(dynamic_cast<CAdvMapObjectBase *>(treasure.GetPtr())->GetShared(), randomTreasure);
	EXPECT_EQ(game.tracker->GetRandomSeed(), seed);
}

TEST_F(PopulationRecordsTest, WithTwoCyclePairsAllThreeCyclesAreDrawn)
{
	SGame game;
	const int32_t version = game.tracker->CommitVersion();
	std::vector<uint64_t> values;
	// Three cycles take two values each, the position first and then the step, so cycle i uses
	// values 2 * i and 2 * i + 1.
	for (int i = 0; i < 6; ++i)
		values.push_back(static_cast<uint32_t>(game.tracker->Random()));
	game.tracker->RestoreVersion(version);
	SetCyclesFromMap(map, game.world);
	for (size_t i = 0; i < 3; ++i)
	{
		// The position falls in 0..79 and the step in 3..17. A value of 0x80000000 would give
		// position 40 and step 7 + 3 = 10.
		EXPECT_EQ(game.world->GetCycles()[i].nPosition, int32_t((values[2 * i] * 80) >> 32));
		EXPECT_EQ(game.world->GetCycles()[i].nStep, int32_t((values[2 * i + 1] * 15) >> 32) + 3);
	}
}

TEST_F(PopulationRecordsTest, OnlyAHeroOfTheTownsOwnPlayerIsSeatedOnItsEntrance)
{
	SGame game;
	PopulateObjects(game.world, map, false);
	// Seating is a step of its own that needs the towns and heroes already on the map.
	SeatHeroesInTowns(game.world);
	EXPECT_EQ(game.TownOf(906)->GetHero(false), game.HeroOf(907));
	// Hero 909 was built, so the empty place checked next is due to the differing owner and not to
	// a missing hero.
	ASSERT_NE(game.HeroOf(909), nullptr);
	EXPECT_EQ(game.TownOf(908)->GetHero(false), nullptr);
	TCell entrance;
	ASSERT_TRUE(GetTownEntranceCell(game.ObjectOf(906), &entrance));
	EXPECT_EQ(entrance, TCell(8, 7));
	// A hero built without a name takes the default one.
	EXPECT_TRUE(game.HeroOf(907)->GetInfo().wszName == nstl::wstring(DEFAULT_HERO_NAME));
	// Its native terrain kind is its record's per-hero value.
	EXPECT_EQ(game.HeroOf(907)->GetInfo().nNativeTerrain, 4);
}

// A placed hero marked for the tavern leaves the map for its player's pool
// before the heroes are seated: the town it stands at gets no visiting hero.
TEST_F(PopulationRecordsTest, AHeroPlacedInATavernStartsInItsPlayersPool)
{
	// The mark must be set on the record before the world is populated, since that is when it is
	// read.
	NDb::Get<NDb::SAdvMapHero>(907)->inTavern = 1;
	SGame game;
	PopulateWorldFromMap(game.world, 900, false);
	EXPECT_EQ(game.ObjectOf(907), nullptr);
	EXPECT_EQ(game.TownOf(906)->GetHero(false), nullptr);
	CPlayer *owner = dynamic_cast<CPlayer *>(game.world->GetPlayer(1));
	ASSERT_NE(owner, nullptr);
	// The hero counts as waiting and not as active: he is missing from the player's heroes and is
	// the single entry of the pool.
	EXPECT_TRUE(owner->GetHeroes().empty());
	ASSERT_EQ(owner->GetHeroPool().size(), 1u);
	EXPECT_TRUE(owner->GetHeroPool()[0]->GetInfo().wszName == nstl::wstring(DEFAULT_HERO_NAME));
	// The other player's hero stays on the map.
	EXPECT_NE(game.HeroOf(909), nullptr);
}

TEST_F(PopulationRecordsTest, AnArtifactClassWithoutCandidatesKeepsThePlacedType)
{
	SGame game;
	PopulateObjects(game.world, map, false);
	EXPECT_EQ(CreateRandomArtifact(game.tracker, 5), nullptr);
	NDb::SAdvMapArtifactShared *type = MakeRecord<NDb::SAdvMapArtifactShared>(7);
	// Class 2 has no artifact here, so creating the object must fall back to the type it was
	// placed with, without drawing.
	type->artifactClass = 2;
	NDb::SAdvMapArtifact *placed = Place<NDb::SAdvMapArtifact>(910, 10, 10);
	placed->shared = type;
	const uint32_t seed = game.tracker->GetRandomSeed();
	const CObj<CObjectBase> artifact = CreateMapObject(game.world, placed, false);
	ASSERT_TRUE(IsValid(artifact));
	EXPECT_EQ(dynamic_cast<CAdvMapObjectBase *>(artifact.GetPtr())->GetShared(), type);
	EXPECT_EQ(game.tracker->GetRandomSeed(), seed);
}

TEST_F(PopulationRecordsTest, ADeployedHeroStandsOnItsTileWithItsArmyAndSeesAroundIt)
{
	SGame game;
	PopulateObjects(game.world, map, false);
	IPlayer *player = game.world->GetPlayer(1);
	// Creates the player's explored maps first, because the test expects the deployed hero to
	// reveal his surroundings there.
	player->InitExploredMaps(game.world);
	SHeroInfo info;
	// Class 4 is what the caller passes in. The built hero is expected to have class 1 and, as the
	// last entry of his skills, skill 51 at level 1.
	info.nClass = 4;
	info.wszName = u"Deployed";
	SCreatureInfo stack;
	stack.nCount = 9;
	nstl::vector<SCreatureInfo> creatures(1, stack);
	SWarMachineInfo machine;
	machine.nKind = 1;
	nstl::vector<SWarMachineInfo> machines(1, machine);
	const size_t objectsBefore = game.Floor()->GetObjects().size();

	// The army and the war machines are passed beside the hero's description, and the hero is
	// placed by tile and floor rather than from a placed record.
	IAdvMapHero *mapHero = CreateHero(game.world, player, info, creatures, machines, TCell(12, 3), 0);
	ASSERT_NE(mapHero, nullptr);
	CHero *hero = mapHero->GetHero();
	ASSERT_NE(hero, nullptr);
	EXPECT_EQ(hero->GetInfo().nClass, 1);
	ASSERT_FALSE(hero->GetInfo().skills.empty());
	EXPECT_EQ(hero->GetInfo().skills.back().pSkill->GetRecordNumber(), 51);
	EXPECT_EQ(hero->GetInfo().skills.back().nLevel, 1);
	EXPECT_EQ(hero->GetStack(0)->GetCount(), 9);
	EXPECT_EQ(hero->GetWarMachines().size(), 1u);
	EXPECT_EQ(hero->GetPlayer(), player);
	// Exactly one object is added, and looking the hero up in the world must lead back to it.
	EXPECT_EQ(game.Floor()->GetObjects().size(), objectsBefore + 1);
	EXPECT_EQ(game.world->FindHero(hero), mapHero);
	IAdvMapObject *object = dynamic_cast<IAdvMapObject *>(mapHero);
	EXPECT_EQ(object->GetPosition(), TileToWorld(12, 3, game.Floor()->GetTerrain()->GetTerrainInfo()));
	EXPECT_TRUE(player->GetExploredMap(0)->IsExplored(12, 3));
	// A floor that does not exist and a null player, checked on the next line, both give null
	// instead of a hero.
	EXPECT_EQ(CreateHero(game.world, player, info, creatures, machines, TCell(1, 1), 1), nullptr);
	EXPECT_EQ(CreateHero(game.world, nullptr, info, creatures, machines, TCell(1, 1), 0), nullptr);
}
} // namespace
} // namespace NWorldPopulationTest
