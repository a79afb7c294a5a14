// The game starts of r7's console run end to end under a virtual X display:
// "test_combat" plays its battle and ends the program with the elapsed
// milliseconds; "advmap" opens the adventure screen, whose game writes
// "current.replay" as it runs; "replay" plays that file back to its end
// without a divergence.
#include "game/tests/r7_process_helpers.h"

#include <string>

using namespace NR7Process;

namespace
{
class R7GameStart : public CR7Test
{
protected:
	R7GameStart() : CR7Test("/tmp/r7_game_start_XXXXXX") {}

	static void SetUpTestSuite() { StartDisplay("800x600x24"); }

	void Configure(const std::string &autoexec)
	{
		WriteFile(profiles / "global.cfg", "game_writelog 1\r\n");
		WriteFile(profiles / "autoexec.cfg", autoexec);
	}
	// The number of records of the replay file.
	size_t ReplayRecords(const fs::path &path) const
	{
		const std::string file = ReadFile(path);
		size_t records = 0;
		for (size_t at = 0; at + 4 <= file.size(); ++records)
			at += 4 + (uint32_t(uint8_t(file[at])) | uint32_t(uint8_t(file[at + 1])) << 8 |
						  uint32_t(uint8_t(file[at + 2])) << 16 | uint32_t(uint8_t(file[at + 3])) << 24);
		return records;
	}
	void Quit()
	{
		kill(game, SIGTERM);
		EXPECT_EQ(0, WaitForExit(game));
		game = 0;
	}
};

TEST_F(R7GameStart, TestCombatPlaysItsBattleAndEndsTheProgram)
{
	Configure("test_combat 46\r\n");
	game = Spawn({R7_PATH}, bin);
	const int exitCode = WaitForExit(game);
	game = 0;
	EXPECT_GE(exitCode, 0);
	const std::string console = Console();
	EXPECT_TRUE(console.find("attacker win in ") != std::string::npos ||
		console.find("defender win in ") != std::string::npos)
		<< console;
	EXPECT_NE(console.find("Real time: "), std::string::npos) << console;
}

TEST_F(R7GameStart, AdvmapRecordsTheGameAndReplayPlaysItBack)
{
	Configure("advmap 46\r\n");
	game = Spawn({R7_PATH}, bin);
	const fs::path replay = profiles / "current.replay";
	// The game id, the start parameters and at least ten segments.
	ASSERT_TRUE(WaitUntil([&] { return ReplayRecords(replay) >= 12; })) << Console();
	Quit();
	fs::rename(replay, profiles / "recorded.replay");

	Configure("replay recorded.replay\r\n");
	game = Spawn({R7_PATH}, bin);
	ASSERT_TRUE(WaitUntil([&] { return Console().find(" replay is finished") != std::string::npos; })) << Console();
	Quit();
	EXPECT_EQ(Console().find("divergenting"), std::string::npos) << Console();
}
} // namespace
