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

// A database file that passes the layout check: version 4, the compression
// mark and a compressed body of bodyBytes whose unpacked size claims `claim`
// bytes.
std::string DatabaseClaimingUnpackedSize(uint32_t claim, size_t bodyBytes)
{
	auto chunk = [](uint8_t id, const std::string &payload) {
		std::string out(1, char(id));
		const uint32_t value = uint32_t(payload.size()) * 2 + 1;
		for (int i = 0; i < 4; ++i)
			out += char(value >> (8 * i));
		return out + payload;
	};
	std::string body(bodyBytes, '\0');
	for (int i = 0; i < 4; ++i)
		body[i] = char(claim >> (8 * i));
	return chunk(4, std::string("\x04\0\0\0", 4)) + chunk(1, body) + chunk(3, std::string("A3\0", 3));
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

	// Runs r7_headless on the data folder given (the demo data by default),
	// after the shell lines of prefix.
	SRun Run(const std::string &args, const std::string &data = DATA, const std::string &prefix = "") const
	{
		SRun run;
		const std::string command = prefix + "cd '" + (root / "bin").string() + "' && timeout 300 '" + HEADLESS +
			"' --data '" + data + "' " + args + " >'" + (root / "out").string() + "' 2>'" + (root / "err").string() + "'";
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

// Databases whose compressed body claims 2^30 or 2^31 - 1 bytes, loose in the
// data folder and as members of an archive the zip tool made, and an archive
// whose member claims 2^31 - 1 bytes: each is refused with its name and
// reason while mounting, within 2 GB of address space (where the build allows
// a limit), and the run ends with its error status rather than a signal.
TEST_F(CHeadlessTest, DatabasesClaimingHugeSizesAreRefusedWithAMessage)
{
	const fs::path data = root / "data";
	const fs::path packing = root / "packing";
	fs::create_directories(data);
	fs::create_directories(packing);
	auto write = [](const fs::path &path, const std::string &bytes) {
		std::ofstream(path, std::ios::binary) << bytes;
	};
	write(data / "loose_1g.gdb", DatabaseClaimingUnpackedSize(1u << 30, 1u << 20));
	write(data / "loose_2g.gdb", DatabaseClaimingUnpackedSize(0x7fffffffu, 23u << 20));
	write(packing / "packed_1g.gdb", DatabaseClaimingUnpackedSize(1u << 30, 1u << 20));
	write(packing / "packed_2g.gdb", DatabaseClaimingUnpackedSize(0x7fffffffu, 23u << 20));
	const std::string zip = "cd '" + packing.string() + "' && zip -q -0 '" + (data / "claims.pak").string() +
		"' packed_1g.gdb packed_2g.gdb";
	if (std::system("command -v zip >/dev/null 2>&1") != 0)
		GTEST_SKIP() << "no zip tool";
	ASSERT_EQ(std::system(zip.c_str()), 0);
	fs::copy_file(fs::path(ENGINE_SOURCE_DIR) / "fuzz/seeds/zip_archive/member_claims_2g.pak", data / "member_claims.pak");

#ifdef ENGINE_SANITIZE
	const std::string limit;
#else
	const std::string limit = "ulimit -v 2097152 && ";
#endif
	const SRun run = Run("play 46 1", data.string(), limit);
	ASSERT_NE(run.status, -1) << "r7_headless ended by a signal\n" << run.err;
	EXPECT_EQ(run.status, 1) << run.out << run.err;
	for (const char *name : {"loose_1g.gdb", "loose_2g.gdb", "packed_1g.gdb", "packed_2g.gdb"})
	{
		SCOPED_TRACE(name);
		const std::string said = std::string(name) + "\" is damaged (compressed body does not decode), not loaded";
		EXPECT_NE(run.err.find(said), std::string::npos) << run.err;
	}
	EXPECT_NE(run.err.find("pak: damaged member data\\records.gdb in "), std::string::npos) << run.err;
	EXPECT_FALSE(fs::exists(root / "Profiles" / "current.replay")) << "no game was played";
}
} // namespace
