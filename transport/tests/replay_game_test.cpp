// A game of two computer players runs headless for a few game days through
// the single-player transceiver, the way the adventure screen drives it,
// and writes "current.replay"; the replay transceiver plays the file back on
// a second world built the same way and follows it checksum for checksum. A
// file with one flipped checksum is reported as diverging; a file cut short
// ends as damaged with a read error. The skip switch makes computer players pass.
//
// With TRANSPORT_REPLAY_OUT set, the game test copies the replay file there
// and writes what it knows about the game next to it (".facts"), for the
// decoder in transport/tools.
#include <gtest/gtest.h>

#include <fcntl.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "console/console_registry.h"
#include "transport/adventure_segments.h"
#include "transport/command_factory.h"
#include "transport/mp_start.h"
#include "transport/replay_file.h"
#include "transport/replay_transceiver.h"
#include "transport/single_player_transceiver.h"
#include "transport/tests/replay_test_folder.h"
#include "world/advmap/adv_map_commands.h"
#include "world/computer/tests/ai_test_world.h"

LINK_REGISTRATION_UNIT(TransportClasses)

namespace
{
using namespace NWorld;
using namespace NWorldTest;
using namespace NTransportTest;

constexpr int32_t GAME_DAYS = 3;
constexpr int FRAME_LIMIT = 200000;
constexpr uint32_t FRAME_MS = 120;

// The world tests' small map with a walking hero and a town for each of two
// computer players, and chests to walk to: built the same way for the game
// and for each replay.
struct SDuel
{
	SAiWorld game;
	std::map<IPlayer *, CObj<CPlayerAI>> players;

	SDuel()
	{
		PlaceVisitingHero(game.world, game.MakeHero(game.rival), TCell(18, 14));
		CBuildingTown *rivalTown = game.Add(new CBuildingTown(game.world, TCell(16, 17), 0, game.rival, u"Ashford"));
		game.rival->AddTown(rivalTown);
		for (CBuildingTown *town : {game.town.GetPtr(), rivalTown})
			town->AddBuilding("fort", 1, {1000, 2000});
		int32_t gold = 400;
		for (const TCell &cell : {TCell(6, 4), TCell(10, 6), TCell(14, 9), TCell(3, 14), TCell(15, 12)})
		{
			game.AddChest(cell, gold);
			gold += 100;
		}
		game.rival->RevealArea(0, 18, 14, 30, true);
		game.SetGold(game.computer, 1500);
		game.SetGold(game.rival, 1500);
	}
	void AddComputerPlayers(ITransceiver *transceiver)
	{
		for (IPlayer *player : {game.computer.GetPtr(), game.rival.GetPtr()})
			players[player] = CreatePlayerAI(game.world, player, transceiver);
	}
	TPlayerAILookup Lookup()
	{
		return [this](IPlayer *player) -> CPlayerAI * {
			auto found = players.find(player);
			return found == players.end() ? nullptr : found->second.GetPtr();
		};
	}
};

struct SPlayedGame
{
	int segments = 0;
	int32_t finalCRC = 0;
	int32_t day = 0;
};

// Frames of 120 ms until the world reaches the day.
SPlayedGame PlayDays(SDuel &duel, int32_t days)
{
	SReplayFileState state;
	CObj<NUI::CMPStart> start = new NUI::CMPStart(46, 2, {});
	CreateReplayFile(&state, CreateAICmds(duel.game.tracker), start);
	CObj<CSinglePlayerTransceiver> transceiver =
		CreateSinglePlayerTransceiver(state, duel.game.tracker, nullptr, nullptr, nullptr);
	duel.AddComputerPlayers(transceiver);
	SPlayedGame played;
	uint32_t now = 1000;
	for (int frame = 0; frame < FRAME_LIMIT && duel.game.world->GetDay() < days; ++frame, now += FRAME_MS)
	{
		transceiver->AdvanceClock(true, now);
		played.segments += RunAdventureSegments(transceiver, duel.game.world, duel.Lookup());
		transceiver->ProcessNetwork();
	}
	played.finalCRC = transceiver->GetLastCRC();
	played.day = duel.game.world->GetDay();
	return played;
}

struct SReplayRun
{
	std::vector<std::string> lines;
	int segments = 0;
	int32_t finalCRC = 0;
	bool finished = false;
	bool readError = false;
	int32_t divergences = 0;
};

// The "replay" start: record 1, the start parameters, then the transceiver
// over a fresh world; frames until it finishes and a few more.
SReplayRun Replay(SDuel &duel)
{
	TakeConsoleLines();
	SReplayRun run;
	SReplayFileState state;
	CObj<CAICmds> factory = CreateAICmds(nullptr);
	state.pFactory = factory;
	state.szFileName = nstl::string(GetProfileFolder()) + "current.replay";
	CReplayFile file(state);
	CMemoryStream id;
	EXPECT_TRUE(ReadReplayRecord(&file, &id));
	CObj<CObjectBase> start = ReadObjectRecord(&file);
	EXPECT_TRUE(dynamic_cast<NUI::CMPStart *>(start.GetPtr()));
	BindAICmds(factory, duel.game.tracker);
	CObj<CReplayTransceiver> transceiver = CreateReplayTransceiver(file.GetState(), duel.game.tracker);
	// The screen's computer players keep queuing; a replay drops their commands.
	duel.AddComputerPlayers(transceiver);
	uint32_t now = 1000;
	int afterFinish = 0;
	for (int frame = 0; frame < FRAME_LIMIT && afterFinish < 20; ++frame, now += FRAME_MS)
	{
		transceiver->AdvanceClock(true, now);
		run.segments += RunAdventureSegments(transceiver, duel.game.world, duel.Lookup());
		if (transceiver->IsFinished())
			++afterFinish;
	}
	run.finished = transceiver->IsFinished();
	run.readError = transceiver->IsDamaged();
	run.divergences = transceiver->GetDivergentSegments();
	run.finalCRC = transceiver->GetLastCRC();
	run.lines = TakeConsoleLines();
	return run;
}

void WriteFacts(const CGameFolder &folder, const SPlayedGame &played, int32_t startDay)
{
	const char *out = std::getenv("TRANSPORT_REPLAY_OUT");
	if (out == nullptr)
		return;
	std::filesystem::copy_file(folder.Replay(), out, std::filesystem::copy_options::overwrite_existing);
	std::ofstream facts(std::string(out) + ".facts");
	facts << "segments " << played.segments << "\n";
	facts << "map 46\ndifficulty 2\n";
	facts << "days " << played.day << "\n";
	facts << "start_day " << startDay << "\n";
}

class CReplayGameTest : public CComputerPlayerTest
{
};

TEST_F(CReplayGameTest, AGameWritesItsReplayAndTheReplayFollowsIt)
{
	CGameFolder folder;
	SDuel game;
	const int32_t startDay = game.game.world->GetDay();
	const SPlayedGame played = PlayDays(game, GAME_DAYS);
	ASSERT_EQ(played.day, GAME_DAYS) << "the turns ended";
	const std::vector<int> lengths = RecordLengths(folder.ReadReplay());
	ASSERT_EQ(lengths.size(), size_t(2 + played.segments));
	EXPECT_EQ(lengths[0], 16);
	WriteFacts(folder, played, startDay);

	SDuel replayed;
	const SReplayRun run = Replay(replayed);
	EXPECT_TRUE(run.finished);
	EXPECT_EQ(CountLinesContaining(run.lines, "game and replay are divergenting at this point"), 0);
	EXPECT_EQ(CountLinesContaining(run.lines, " replay is finished"), 1);
	EXPECT_EQ(run.segments, played.segments + 1) << "every recorded segment, and the one that found the end";
	EXPECT_EQ(run.finalCRC, played.finalCRC);
	EXPECT_FALSE(run.readError);
	EXPECT_EQ(run.divergences, 0);
	EXPECT_EQ(replayed.game.world->GetDay(), GAME_DAYS);

	// One flipped checksum: reported for that segment alone; replaying goes on.
	const std::string file = folder.ReadReplay();
	std::string flipped = file;
	size_t at = 0;
	for (int record = 0; record < 2 + played.segments / 2; ++record)
		at += 4 + size_t(lengths[size_t(record)]);
	flipped[at + 4 + 4] ^= 0x01;
	CGameFolder::WriteFile(folder.Replay(), flipped);
	SDuel diverging;
	const SReplayRun divergingRun = Replay(diverging);
	EXPECT_EQ(CountLinesContaining(divergingRun.lines, "game and replay are divergenting at this point"), 1);
	EXPECT_EQ(CountLinesContaining(divergingRun.lines, "CRC from reply: "), 1);
	EXPECT_EQ(CountLinesContaining(divergingRun.lines, ", world CRC: "), 1);
	EXPECT_EQ(CountLinesContaining(divergingRun.lines, " replay is finished"), 1);
	EXPECT_EQ(divergingRun.finalCRC, played.finalCRC);
	EXPECT_EQ(divergingRun.divergences, 1);
	EXPECT_FALSE(divergingRun.readError);

	// Cut short inside its last record: a read error at that segment ends the
	// replay as damaged, not finished.
	CGameFolder::WriteFile(folder.Replay(), file.substr(0, file.size() - 3));
	SDuel cut;
	const SReplayRun cutRun = Replay(cut);
	EXPECT_TRUE(cutRun.finished) << "it stopped";
	EXPECT_EQ(CountLinesContaining(cutRun.lines, "read error"), 1);
	EXPECT_EQ(CountLinesContaining(cutRun.lines, "is damaged at segment " + std::to_string(played.segments - 1)), 1);
	EXPECT_EQ(CountLinesContaining(cutRun.lines, " replay is finished"), 0);
	EXPECT_EQ(cutRun.segments, played.segments);
	EXPECT_TRUE(cutRun.readError);
}

TEST(ReplayTransceiver, AFileWithoutSegmentsFinishesAtTheFirstSegmentAndTheClockStops)
{
	CGameFolder folder;
	CObj<CRMVersionTracker> tracker = CreateVersionTracker();
	SReplayFileState state;
	CObj<NUI::CMPStart> start = new NUI::CMPStart(46, 2, {});
	CreateReplayFile(&state, CreateAICmds(tracker), start);
	TakeConsoleLines();
	CObj<CReplayTransceiver> transceiver = CreateReplayTransceiver(state, tracker);
	transceiver->AdvanceClock(true, 1000);
	transceiver->AdvanceClock(true, 1100);
	uint32_t end = 0;
	ASSERT_TRUE(transceiver->CanRunSegment(&end));
	transceiver->RunSegment();
	EXPECT_TRUE(transceiver->IsFinished());
	EXPECT_EQ(transceiver->GetSegmentTime(), 200u);
	transceiver->AdvanceClock(true, 1200);
	transceiver->AdvanceClock(true, 1300);
	EXPECT_EQ(transceiver->GetDisplayTime(), uint32_t(100 - 200)) << "the clock stopped";
	transceiver->RunSegment();
	EXPECT_EQ(transceiver->GetSegmentTime(), 400u);
	EXPECT_EQ(CountLinesContaining(TakeConsoleLines(), " replay is finished"), 1);
}

// The access mode of the descriptors this process holds on the file.
std::vector<int> OpenAccessModes(const std::filesystem::path &file)
{
	std::vector<int> modes;
	const std::filesystem::path target = std::filesystem::canonical(file);
	for (const auto &entry : std::filesystem::directory_iterator("/proc/self/fd"))
	{
		std::error_code error;
		if (std::filesystem::read_symlink(entry.path(), error) != target || error)
			continue;
		std::ifstream info("/proc/self/fdinfo/" + entry.path().filename().string());
		std::string key;
		std::string value;
		while (info >> key >> value)
			if (key == "flags:")
				modes.push_back(int(std::stol(value, nullptr, 8) & O_ACCMODE));
	}
	return modes;
}

TEST(ReplayTransceiver, AReplayToPlayIsOpenedForReadingOnly)
{
	CGameFolder folder;
	CObj<CRMVersionTracker> tracker = CreateVersionTracker();
	SReplayFileState state;
	CObj<NUI::CMPStart> start = new NUI::CMPStart(46, 2, {});
	CreateReplayFile(&state, CreateAICmds(tracker), start);
	{
		CReplayFile writer(state);
		WriteReplaySegment(&writer, {}, 0);
	}
	const std::string written = folder.ReadReplay();
	CObj<CReplayTransceiver> transceiver = CreateReplayTransceiver(state, tracker);
	transceiver->AdvanceClock(true, 1000);
	transceiver->AdvanceClock(true, 1100);
	transceiver->RunSegment();
	ASSERT_FALSE(transceiver->IsFinished()) << "the segment was read";
	EXPECT_EQ(OpenAccessModes(folder.Replay()), std::vector<int>{O_RDONLY});
	EXPECT_EQ(folder.ReadReplay(), written);
}

TEST_F(CReplayGameTest, TheSkipSwitchMakesComputerPlayersPassTheirTurns)
{
	struct SCase
	{
		const char *value;
		bool skip;
	};
	const SCase cases[] = {{"1", true}, {"1.0", true}, {"2", false}, {"0.5", false}, {"-1", false}, {"0", false}};
	for (const SCase &test : cases)
	{
		SCOPED_TRACE(test.value);
		NGlobal::SetVar("skip_adventure_ai", NGlobal::CValue(test.value), NGlobal::STORE_USER);
		EXPECT_EQ(GetSkipAdventureAI(), test.skip);
	}
	CGameFolder folder;
	NGlobal::SetVar("skip_adventure_ai", NGlobal::CValue(1), NGlobal::STORE_USER);
	SDuel skipping;
	const SPlayedGame played = PlayDays(skipping, GAME_DAYS);
	NGlobal::SetVar("skip_adventure_ai", NGlobal::CValue(0), NGlobal::STORE_USER);
	EXPECT_EQ(played.day, GAME_DAYS);
	// Each turn passes in the segment after the one that began it.
	EXPECT_LE(played.segments, 2 * 2 * GAME_DAYS);
}
} // namespace
