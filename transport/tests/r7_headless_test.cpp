// r7_headless as a tester runs it: its exit status says whether the run
// worked (0), failed (1) or was asked wrongly (2), and its console lines come
// without colour tags. Runs the built binary on the demo data in a throw-away
// folder laid out as the game's (bin, Profiles).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace
{
namespace fs = std::filesystem;
const std::string HEADLESS = std::string(ENGINE_BINARY_DIR) + "/bin/r7_headless";
const std::string DATA = std::string(ENGINE_BINARY_DIR) + "/data";

struct SRun
{
	int status = -1;
	std::string out;
	std::string err;
};

std::string ReadFile(const fs::path &path)
{
	std::ifstream in(path, std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class CHeadlessTest : public ::testing::Test
{
protected:
	fs::path root;

	void SetUp() override
	{
		char pattern[] = "/tmp/r7_headless_test_XXXXXX";
		ASSERT_NE(mkdtemp(pattern), nullptr);
		root = pattern;
		fs::create_directories(root / "bin");
		fs::create_directories(root / "Profiles");
	}
	void TearDown() override { fs::remove_all(root); }

	SRun Run(const std::string &args) const
	{
		SRun run;
		const std::string command = "cd '" + (root / "bin").string() + "' && timeout 300 '" + HEADLESS + "' --data '" +
			DATA + "' " + args + " >'" + (root / "out").string() + "' 2>'" + (root / "err").string() + "'";
		const int raw = std::system(command.c_str());
		run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
		run.out = ReadFile(root / "out");
		run.err = ReadFile(root / "err");
		return run;
	}
};

TEST_F(CHeadlessTest, NumbersThatAreNotNumbersAreRefused)
{
	struct SCase
	{
		const char *args;
		const char *named;
	} cases[] = {
		{"play abc xyz", "'abc' is not a whole number"},
		{"play 46 1x", "'1x' is not a whole number"},
		{"play 46 1 hard", "'hard' is not a whole number"},
		{"combat 46 -", "'-' is not a whole number"},
	};
	for (const SCase &c : cases)
	{
		SCOPED_TRACE(c.args);
		const SRun run = Run(c.args);
		EXPECT_EQ(run.status, 2);
		EXPECT_NE(run.err.find(c.named), std::string::npos) << run.err;
		EXPECT_NE(run.err.find("usage: r7_headless"), std::string::npos);
		EXPECT_EQ(run.out, "");
	}
	EXPECT_FALSE(fs::exists(root / "Profiles" / "current.replay")) << "no game was played";
}

TEST_F(CHeadlessTest, AReplayThatFailsExitsNonZero)
{
	const SRun played = Run("play 46 2");
	ASSERT_EQ(played.status, 0) << played.err << played.out;
	EXPECT_EQ(played.out.find("<color="), std::string::npos) << played.out;
	const fs::path replay = root / "Profiles" / "current.replay";
	const std::string good = ReadFile(replay);
	ASSERT_GT(good.size(), 100u);
	const SRun whole = Run("replay ../Profiles/current.replay");
	EXPECT_EQ(whole.status, 0) << whole.out;
	EXPECT_NE(whole.out.find("finished 1"), std::string::npos) << whole.out;

	struct SCase
	{
		const char *what;
		std::string bytes;
		const char *said;
	} cases[] = {
		{"garbage", std::string(5000, '\x5a'), "replay file "},
		{"cut short", good.substr(0, good.size() - 3), "read error"},
		{"empty", "", "replay file "},
	};
	for (const SCase &c : cases)
	{
		SCOPED_TRACE(c.what);
		std::ofstream(root / "Profiles" / "bad.replay", std::ios::binary) << c.bytes;
		const SRun run = Run("replay ../Profiles/bad.replay");
		EXPECT_EQ(run.status, 1) << run.out;
		EXPECT_NE(run.out.find(c.said), std::string::npos) << run.out;
		EXPECT_EQ(run.out.find("<color="), std::string::npos) << run.out;
	}

	// A missing file is named as missing and not left behind empty.
	const SRun missing = Run("replay ../Profiles/missing.replay");
	EXPECT_EQ(missing.status, 1);
	EXPECT_NE(missing.out.find("replay file ../Profiles/missing.replay: the file does not exist"), std::string::npos)
		<< missing.out;
	EXPECT_FALSE(fs::exists(root / "Profiles" / "missing.replay"));
}
} // namespace
