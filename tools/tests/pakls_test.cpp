// Runs the built pakls on data folders made with Python's zipfile and checks
// its listing against sizes and CRC-32s computed here with zlib.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <zlib.h>

namespace
{
const std::string PAKLS = std::string(ENGINE_BINARY_DIR) + "/bin/pakls";
// The fixed path wins whatever PATH says. Only when it is absent does the shell look the bare name
// up in PATH.
const std::string PYTHON = std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
const std::string FIXTURE = PYTHON + " " + ENGINE_SOURCE_DIR + "/fileio/tests/pak_fixture.py";

// Makes s one shell argument in which nothing is expanded, so JSON with spaces, braces and double
// quotes arrives unchanged. A single quote inside s is not escaped, so s must not contain one.
std::string Quote(const std::string &s) { return "'" + s + "'"; }

void WriteFile(const std::string &path, const std::string &bytes)
{
	std::filesystem::create_directories(std::filesystem::path(path).parent_path());
	// The temporary stream is closed at the end of this statement, so the bytes are in the file
	// before a tool is started on it.
	std::ofstream(path, std::ios::binary) << bytes;
}

std::string ReadFile(const std::string &path)
{
	// A file that cannot be opened reads as an empty string, which is why a test that depends on
	// the content checks the size first.
	std::ifstream in(path, std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// "name<TAB>size<TAB>crc" as pakls prints it.
std::string Line(const std::string &name, const std::string &bytes)
{
	// The longest text is a tab, 20 digits, a tab, 8 hex digits, a newline and the terminator, 32
	// bytes in all. The name is added outside the buffer, so its length does not matter.
	char text[64];
	// With Z_NULL the inner call returns zlib's starting value, which the outer call then carries
	// over the bytes.
	const uLong crc = crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef *>(bytes.data()), uInt(bytes.size()));
	std::snprintf(text, sizeof(text), "\t%zu\t%08lx\n", bytes.size(), crc);
	return name + text;
}

struct SResult
{
	// Exit codes run from 0 to 255, so -1 can only mean that the command did not end normally.
	int status = -1;
	std::string out;
	std::string err;
};

// Gives each test a fresh folder. The data folder lies one level below it, so the captured output
// and extracted members stay outside the tree that pakls lists.
class PaklsTest : public ::testing::Test
{
protected:
	std::string tmp;
	std::string data;

	void SetUp() override
	{
		// mkdtemp writes the chosen name over the six X in place, so this has to be a writable
		// array and not a pointer to a literal.
		char pattern[] = "/tmp/pakls_test_XXXXXX";
		ASSERT_NE(mkdtemp(pattern), nullptr);
		tmp = pattern;
		data = tmp + "/data";
		std::filesystem::create_directories(data);
	}
	void TearDown() override { std::filesystem::remove_all(tmp); }

	// Takes one or more fixture commands, separated by " -- ". A failed ASSERT returns from this
	// helper only; the calling test goes on.
	void Fixture(const std::string &commands) { ASSERT_EQ(std::system((FIXTURE + " " + commands).c_str()), 0) << commands; }

	// The arguments go into the shell line as they are, so callers quote each path, and an empty
	// string runs pakls with no argument. A second call overwrites the captured files of the
	// first.
	SResult Pakls(const std::string &args)
	{
		SResult result;
		// Bounded, so that a walk that never ends fails the test instead of hanging it.
		const std::string command = "timeout 120 " + Quote(PAKLS) + " " + args + " >" + Quote(tmp + "/out") + " 2>" + Quote(tmp + "/err");
		// system() returns a wait status, not the exit code: exit 1 arrives as 256 and has to be
		// unpacked. When the time limit strikes, timeout exits with 124, a status no test here
		// expects.
		const int raw = std::system(command.c_str());
		result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
		result.out = ReadFile(tmp + "/out");
		result.err = ReadFile(tmp + "/err");
		return result;
	}
};

// Has no comma at either end; the JSON around it must supply them.
const std::string NOISE_MEMBER = R"({"name": "Sounds/Noise.BIN", "random": 4000, "method": "deflated"})";

TEST_F(PaklsTest, ListsEveryEntryByNameWithSizeAndCrc)
{
	// Mixed case and forward slashes are deliberate input: the listing is expected in lower case
	// with backslashes. Neither the folder entry nor Empty.txt appears in it.
	Fixture("make " + Quote(data + "/Base.pak") + " " + Quote(R"({"members": [
		{"name": "Textures/", "folder": true},
		{"name": "Textures/Stone.DDS", "text": "stored stone", "method": "stored"},
		{"name": "Text/Hello.txt", "text": "hello hello hello", "method": "deflated"},
		{"name": "Empty.txt", "text": ""},)" + NOISE_MEMBER + "]}"));
	WriteFile(data + "/Maps/Demo/Info.TXT", "map info");
	WriteFile(data + "/readme.txt", "readme");
	// The members' bytes as Python wrote them, read back through Python's zipfile.
	Fixture("extract " + Quote(data + "/Base.pak") + " Sounds/Noise.BIN " + Quote(tmp + "/noise"));
	const std::string noise = ReadFile(tmp + "/noise");
	ASSERT_EQ(noise.size(), 4000u);

	const SResult result = Pakls(Quote(data));
	EXPECT_EQ(result.status, 0) << result.err;
	EXPECT_EQ(result.err, "");
	// The whole output is compared, so order counts and an extra line fails. The archive is listed
	// as a loose file too, beside its members.
	EXPECT_EQ(result.out, Line("base.pak", ReadFile(data + "/Base.pak")) + Line("maps\\demo\\info.txt", "map info") + Line("readme.txt", "readme") +
							  Line("sounds\\noise.bin", noise) + Line("text\\hello.txt", "hello hello hello") + Line("textures\\stone.dds", "stored stone"));
}

TEST_F(PaklsTest, DamagedArchivesAndMembersAreReportedAndTheRestListed)
{
	// One fixture run does three steps in order: make good.pak, damage its noise member, make
	// noted.pak with a trailing comment.
	Fixture("make " + Quote(data + "/good.pak") + " " + Quote(R"({"members": [{"name": "ok.txt", "text": "fine fine fine"}, )" + NOISE_MEMBER + "]}") +
			" -- flip " + Quote(data + "/good.pak") + " Sounds/Noise.BIN" +
			" -- make " + Quote(data + "/noted.pak") + " " + Quote(R"({"comment": "trailing comment", "members": [{"name": "hidden.txt", "text": "h"}]})"));
	const SResult result = Pakls(Quote(data));
	EXPECT_EQ(result.status, 1);
	EXPECT_NE(result.out.find(Line("ok.txt", "fine fine fine")), std::string::npos) << result.out;
	// The archive with the comment is expected to be refused whole, so its member is missing,
	// while good.pak loses only the damaged member.
	EXPECT_EQ(result.out.find("hidden.txt"), std::string::npos);
	EXPECT_EQ(result.out.find("noise.bin"), std::string::npos);
	// This message keeps the archive's spelling of the name; the next one uses the listed,
	// lower-case form.
	EXPECT_NE(result.err.find("damaged member Sounds\\Noise.BIN in "), std::string::npos) << result.err;
	EXPECT_NE(result.err.find("pakls: cannot read sounds\\noise.bin"), std::string::npos) << result.err;
	EXPECT_NE(result.err.find("pakls: damaged archive "), std::string::npos) << result.err;
	EXPECT_NE(result.err.find("noted.pak"), std::string::npos) << result.err;
}

// Links back to the data folder must not make the walk endless, nor list a
// file once per path that reaches it.
TEST_F(PaklsTest, LinksBackToTheFolderListEachFileOnce)
{
	WriteFile(data + "/top.txt", "top");
	WriteFile(data + "/sub/inner.txt", "inner");
	// A relative target is resolved from the folder that holds the link: "." here is the data
	// folder itself, and ".." in sub leads back to it. The third link makes no loop but gives sub
	// a second name.
	std::filesystem::create_directory_symlink(".", data + "/again");
	std::filesystem::create_directory_symlink("..", data + "/sub/up");
	std::filesystem::create_directory_symlink(data + "/sub", data + "/sub2");
	const SResult result = Pakls(Quote(data));
	EXPECT_EQ(result.status, 0) << result.err;
	EXPECT_EQ(result.out, Line("sub\\inner.txt", "inner") + Line("top.txt", "top"));
}

// A loose file whose size the streams cannot hold is refused by name; the
// rest is listed.
TEST_F(PaklsTest, AFileOverOneGigabyteIsRefusedByName)
{
	WriteFile(data + "/small.txt", "small");
	std::filesystem::create_directories(data + "/big");
	for (const char *name : {"/big/huge.bin", "/big/over4g.bin"})
		std::ofstream(data + name, std::ios::binary) << "x";
	// 1073741825 bytes, one more than 2^30.
	std::filesystem::resize_file(data + "/big/huge.bin", (uint64_t(1) << 30) + 1);    // sparse: no disk used
	// Cut to 32 bits this size would be 5 and pass a limit check, so the case holds only if the
	// size is compared in full width.
	std::filesystem::resize_file(data + "/big/over4g.bin", (uint64_t(4) << 30) + 5); // low 32 bits: 5 bytes
	WriteFile(data + "/big/limit.bin", "");
	// Grows the empty file to 1048576 zero bytes, which is what the string of '\0' in the expected
	// line stands for.
	std::filesystem::resize_file(data + "/big/limit.bin", uint64_t(1) << 20);
	const SResult result = Pakls(Quote(data));
	EXPECT_EQ(result.status, 1);
	EXPECT_EQ(result.out, Line("big\\limit.bin", std::string(1 << 20, '\0')) + Line("small.txt", "small"));
	EXPECT_NE(result.err.find("pakls: big\\huge.bin is larger than 1 GB and is not served"), std::string::npos) << result.err;
	EXPECT_NE(result.err.find("pakls: big\\over4g.bin is larger than 1 GB and is not served"), std::string::npos) << result.err;
}

TEST_F(PaklsTest, RefusesAMissingFolderOrArguments)
{
	// Status 2 is for wrong usage, 1 for a folder that cannot be listed.
	EXPECT_EQ(Pakls("").status, 2);
	const SResult missing = Pakls(Quote(tmp + "/nowhere"));
	EXPECT_EQ(missing.status, 1);
	EXPECT_NE(missing.err.find("is not a folder"), std::string::npos);
	// An empty folder lists nothing and is no error.
	const SResult empty = Pakls(Quote(data));
	EXPECT_EQ(empty.status, 0);
	EXPECT_EQ(empty.out, "");
}
} // namespace
