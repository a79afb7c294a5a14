// Demo maps 46 and 149 populated, played by two computer players for some
// days (their heroes walk, visit and recruit), saved with their tracker and
// loaded into a fresh one after the first game and the record cache are gone
// (as a new session would): the world checksum and every object's own
// checksum must match the saved game's, and the loaded game must go on
// exactly as the saved one did; saved again, it gives the same bytes. A game
// is saved either just after a commit or with a turn's changes not committed
// yet: the tracker then still holds the snapshots of the previous commit, and
// only after the next commit on both sides do the world and the players match.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <typeinfo>
#include <vector>

#include "fileio/data_storage.h"
#include "fileio/data_stream.h"
#include "fileio/structure_saver.h"
#include "misc/class_registry.h"
#include "world/computer/tests/ai_test_world.h"
#include "world/game/tests/demo_world_test_support.h"
#include "world/game/world.h"
#include "world/game/world_population.h"
#include "world/kingdom/player.h"
#include "world/state/version_tracker.h"
#include "world/world_registrations.h"

namespace
{
using namespace NWorld;
using namespace NDemoWorldTest;

constexpr int CONTINUED_TURNS = 8;

std::string SaveGame(CObj<CRMVersionTracker> *tracker, CObj<CWorld> *world)
{
	CMemoryStream stream;
	{
		CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_WRITE);
		saver->AddObj(1, tracker);
		saver->AddObj(2, world);
	}
	return std::string(stream.GetBuffer(), size_t(stream.GetSize()));
}

// The map, the days the computer players play, and whether a turn's changes
// are still to be committed when the game is saved.
using TSaveCase = std::tuple<int32_t, int, bool>;
class DemoWorldSaveTest : public ::testing::TestWithParam<TSaveCase>
{
protected:
	void SetUp() override
	{
		if (!MountDemoDatabase(std::get<0>(GetParam())))
			GTEST_SKIP() << "the demo database is not built";
	}
	void TearDown() override { UnmountDemoDatabase(); }
};

// What the checks compare: the world checksum, every object's checksum by id
// and each object's class.
struct SChecksums
{
	int32_t world = 0;
	uint32_t seed = 0;
	nstl::vector<int32_t> objects;
	std::vector<std::string> classes;
};

SChecksums ChecksumsOf(CRMVersionTracker *tracker)
{
	SChecksums sums;
	sums.world = tracker->GetCRC();
	sums.seed = tracker->GetRandomSeed();
	tracker->GetObjectCRCs(&sums.objects);
	for (size_t id = 0; id < sums.objects.size(); ++id)
	{
		CRMBase *object = tracker->GetObject(int32_t(id));
		sums.classes.push_back(object != nullptr ? typeid(*object).name() : "(none)");
	}
	return sums;
}

// The ids that differ are listed with their classes.
void ExpectSame(const SChecksums &saved, const SChecksums &loaded, const std::string &when)
{
	EXPECT_EQ(loaded.world, saved.world) << when;
	EXPECT_EQ(loaded.seed, saved.seed) << when;
	EXPECT_EQ(loaded.objects.size(), saved.objects.size()) << when;
	std::string differing;
	for (size_t id = 1; id < saved.objects.size() && id < loaded.objects.size(); ++id)
		if (saved.objects[id] != loaded.objects[id] || saved.classes[id] != loaded.classes[id])
			differing += " " + std::to_string(id) + ":" + saved.classes[id] + "/" + loaded.classes[id];
	EXPECT_TRUE(differing.empty()) << when << ", objects that differ:" << differing;
}

TEST_P(DemoWorldSaveTest, ThePopulatedWorldLoadsWithTheSameChecksumsAndContinuesIdentically)
{
	const int32_t map = std::get<0>(GetParam());
	std::string bytes;
	SChecksums stored;
	SChecksums saved;
	std::vector<SChecksums> continued;
	{
		CObj<CRMVersionTracker> tracker = CreateVersionTracker();
		CObj<CWorld> world = CreateWorld(tracker, 3, 0);
		IPlayer *first = CreatePlayer(world, 1, PLAYER_COMPUTER);
		IPlayer *second = CreatePlayer(world, 2, PLAYER_COMPUTER);
		ASSERT_NE(PopulateWorldFromMap(world, map, false), 0);
		first->InitExploredMaps(world);
		second->InitExploredMaps(world);
		{
			NWorldTest::SComputerGame game(world);
			game.AddComputer(first);
			game.AddComputer(second);
			for (int segment = 0; segment < 100000 && world->GetDay() < std::get<1>(GetParam()); ++segment)
				game.Segment();
		}
		ASSERT_EQ(world->GetDay(), std::get<1>(GetParam())) << "a turn never ended";
		if (std::get<2>(GetParam()))
			world->EndTurn();
		else
			tracker->CommitVersion();
		stored = ChecksumsOf(tracker);
		bytes = SaveGame(&tracker, &world);
		tracker->CommitVersion();
		saved = ChecksumsOf(tracker);
		for (int turn = 0; turn < CONTINUED_TURNS; ++turn)
		{
			world->EndTurn();
			tracker->CommitVersion();
			continued.push_back(ChecksumsOf(tracker));
		}
	}
	// A new session: nothing of the first game or of its records is left.
	UnmountDemoDatabase();
	ASSERT_TRUE(MountDemoDatabase(map));

	CObj<CRMVersionTracker> tracker;
	CObj<CWorld> world;
	CMemoryStream stream;
	stream.Write(bytes.data(), int(bytes.size()));
	stream.Seek(0);
	{
		CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_READ);
		saver->AddObj(1, &tracker);
		saver->AddObj(2, &world);
	}
	ASSERT_TRUE(IsValid(tracker));
	ASSERT_TRUE(IsValid(world));
	ExpectSame(stored, ChecksumsOf(tracker), "as loaded");
	// Saved again at once, the loaded game gives the same bytes.
	EXPECT_TRUE(SaveGame(&tracker, &world) == bytes);
	tracker->CommitVersion();
	ExpectSame(saved, ChecksumsOf(tracker), "committed");
	// Every object snapshotted again from its loaded state.
	CommitEveryObject(tracker);
	ExpectSame(saved, ChecksumsOf(tracker), "snapshotted again");

	for (int turn = 0; turn < CONTINUED_TURNS && !HasFailure(); ++turn)
	{
		world->EndTurn();
		tracker->CommitVersion();
		ExpectSame(continued[size_t(turn)], ChecksumsOf(tracker), "after turn " + std::to_string(turn + 1));
	}
}

INSTANTIATE_TEST_SUITE_P(DemoMaps, DemoWorldSaveTest,
	::testing::Combine(::testing::Values(46, 149), ::testing::Values(0, 8), ::testing::Bool()),
	[](const ::testing::TestParamInfo<TSaveCase> &info)
	{
		return "Map" + std::to_string(std::get<0>(info.param)) + "Day" + std::to_string(std::get<1>(info.param)) +
			(std::get<2>(info.param) ? "MidTurn" : "Committed");
	});
} // namespace
