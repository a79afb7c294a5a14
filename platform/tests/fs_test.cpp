// The POSIX file layer: program paths, open modes, attributes, times and
// folder enumeration, in a fresh temporary folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/file_time.h"
#include "platform/folder_search.h"
#include "platform/fs.h"
#include "platform/path_translate.h"

using namespace NPlatform;

namespace
{
// Gives each test a fresh folder. Helpers that take a system path work on the disk directly, so a
// fault in the layer under test cannot hide itself in the setup or the checks.
class CPlatformFsTest : public ::testing::Test
{
protected:
	std::string root; // system form, no trailing slash

	void SetUp() override
	{
		char pattern[] = "/tmp/fs_test_XXXXXX";
		ASSERT_NE(mkdtemp(pattern), nullptr);
		root = pattern;
	}
	void TearDown() override
	{
		// The chmod comes first because entries of a folder without write permission cannot be
		// deleted, and a test may leave such permissions behind.
		const std::string cmd = "chmod -R u+w '" + root + "' && rm -rf '" + root + "'";
		ASSERT_EQ(std::system(cmd.c_str()), 0);
	}
	// The program's form of a path below the root.
	std::string P(const std::string &rel) const { return ToProgramPath(root) + "\\" + rel; }
	void WriteText(const std::string &sysRel, const std::string &text) const
	{
		// The stream is a temporary, so the file is flushed and closed by the end of this
		// statement.
		std::ofstream(root + "/" + sysRel, std::ios::binary) << text;
	}
	std::string ReadText(const std::string &sysRel) const
	{
		std::ifstream in(root + "/" + sysRel, std::ios::binary);
		return std::string(std::istreambuf_iterator<char>(in), {});
	}
	void MakeDir(const std::string &sysRel) const { ASSERT_EQ(mkdir((root + "/" + sysRel).c_str(), 0777), 0); }
};

// Keeps the order of the entries, since the order is part of what the folder search is tested for.
std::vector<std::string> Names(const std::vector<SFolderEntry> &entries)
{
	std::vector<std::string> names;
	for (const SFolderEntry &e : entries)
		names.push_back(e.name);
	return names;
}
} // namespace

TEST(PlatformFileTime, UnixEpochAndRoundTrip)
{
	// 1970-01-01 is 11644473600 s after 1601-01-01: the well-known constant.
	EXPECT_EQ(FileTimeFromUnix(timespec{0, 0}), 116444736000000000ull);
	// File times count units of 100 ns. These nanoseconds are a multiple of 100, so the round trip
	// loses nothing.
	const timespec t{1700000000, 123456700};
	const timespec back = UnixFromFileTime(FileTimeFromUnix(t));
	EXPECT_EQ(back.tv_sec, t.tv_sec);
	EXPECT_EQ(back.tv_nsec, t.tv_nsec);
}

TEST(PlatformFileTime, DosDateTimeOfLocalTime)
{
	const char *old = std::getenv("TZ");
	// Copied because the setenv below may invalidate the pointer that getenv returned.
	const std::string saved = old ? old : "";
	setenv("TZ", "UTC", 1);
	tzset();
	struct SCase
	{
		time_t unixTime;
		bool ok;
		uint32_t dos;
	};
	// The date fills the upper 16 bits and the time the lower ones. Years count from 1980 and
	// seconds are stored halved, so 2004 becomes 24 and 58 s becomes 29.
	const SCase cases[] = {
		// 2004-02-29 13:45:58: date (24 << 9 | 2 << 5 | 29), time (13 << 11 | 45 << 5 | 29)
		{1078062358, true, (24u << 9 | 2u << 5 | 29u) << 16 | (13u << 11 | 45u << 5 | 29u)},
		// 1980-01-01 00:00:00, the first moment the format holds
		{315532800, true, (0u << 9 | 1u << 5 | 1u) << 16},
		// 1979-12-31 23:59:59 cannot be held
		{315532799, false, 0},
	};
	for (const SCase &c : cases)
	{
		uint32_t dos = 0;
		EXPECT_EQ(FileTimeToLocalDosDateTime(FileTimeFromUnix(timespec{c.unixTime, 0}), &dos), c.ok) << c.unixTime;
		if (c.ok)
		{
			EXPECT_EQ(dos, c.dos) << c.unixTime;
		}
	}
	// Central European time is one hour ahead in winter: local, not UTC.
	setenv("TZ", "CET-1", 1);
	tzset();
	uint32_t dos = 0;
	ASSERT_TRUE(FileTimeToLocalDosDateTime(FileTimeFromUnix(timespec{315532800, 0}), &dos));
	// Midnight UTC is 01:00 in this zone, so the date stays 1 January 1980 and the hour field,
	// which starts at bit 11, holds 1.
	EXPECT_EQ(dos, (1u << 5 | 1u) << 16 | 1u << 11);
	if (old)
		setenv("TZ", saved.c_str(), 1);
	else
		unsetenv("TZ");
	// The zone belongs to the whole process, so the old one must be back in force for the tests
	// that follow.
	tzset();
}

TEST_F(CPlatformFsTest, CaseInsensitiveResolution)
{
	MakeDir("Data");
	MakeDir("Data/Maps");
	WriteText("Data/Maps/First.XML", "x");
	// Both exist: the exact spelling wins over the folded one.
	WriteText("Data/exact.txt", "lower");
	WriteText("Data/EXACT.txt", "upper");

	EXPECT_EQ(ToSystemPath(P("data\\maps\\first.xml").c_str()), root + "/Data/Maps/First.XML");
	// A path in system form is resolved without regard to case as well.
	EXPECT_EQ(ToSystemPath((root + "/DATA/maps/FIRST.xml").c_str()), root + "/Data/Maps/First.XML");
	EXPECT_EQ(ToSystemPath(P("Data\\EXACT.txt").c_str()), root + "/Data/EXACT.txt");
	EXPECT_EQ(ToSystemPath(P("Data\\exact.txt").c_str()), root + "/Data/exact.txt");
	// With no exact spelling the bytewise smallest match is taken, whatever the listing order.
	EXPECT_EQ(ToSystemPath(P("Data\\Exact.txt").c_str()), root + "/Data/EXACT.txt");
	// A new name keeps its case; its existing parents take theirs from the disk.
	EXPECT_EQ(ToSystemPath(P("DATA\\MAPS\\New\\Made.Txt").c_str()), root + "/Data/Maps/New/Made.Txt");
	// A trailing separator survives the resolution.
	EXPECT_EQ(ToSystemPath(P("data\\maps\\").c_str()), root + "/Data/Maps/");
}

TEST_F(CPlatformFsTest, FullProgramPath)
{
	MakeDir("Data");
	const std::string programRoot = ToProgramPath(root);
	// No x exists on disk: the pair x/.. cancels out in the text alone, while data takes its case
	// from the existing folder.
	EXPECT_EQ(GetFullProgramPath((root + "/data/./x/../y.bin").c_str()), programRoot + "\\Data\\y.bin");
	EXPECT_EQ(GetFullProgramPath(P("data\\").c_str()), programRoot + "\\Data\\");
	// Going up from the top stays at the top.
	EXPECT_EQ(GetFullProgramPath("\\..\\.."), "\\");
	EXPECT_EQ(GetFullProgramPath(""), "");

	// The current folder is shared by the whole process. It is put back at the end, as TearDown
	// deletes the folder entered here.
	const std::string saved = GetCurrentFolder();
	ASSERT_TRUE(SetCurrentFolder(P("DATA").c_str()));
	EXPECT_EQ(GetCurrentFolder(), programRoot + "\\Data");
	// A relative name is joined to the current folder, and the parts that do not exist keep their
	// spelling.
	EXPECT_EQ(GetFullProgramPath("sub/file.txt"), programRoot + "\\Data\\sub\\file.txt");
	EXPECT_EQ(GetFullProgramPath(".."), programRoot);
	ASSERT_TRUE(SetCurrentFolder(saved.c_str()));
}

TEST_F(CPlatformFsTest, OpenDispositions)
{
	WriteText("old.bin", "0123456789");
	// Open-existing fails on a missing file and on a folder.
	EXPECT_EQ(OpenFile(P("missing.bin").c_str(), FILE_ACCESS_READ, DISPOSITION_OPEN_EXISTING, false), INVALID_FILE);
	MakeDir("folder");
	// Open-always may create a missing file, but a folder of that name must still be refused.
	EXPECT_EQ(OpenFile(P("folder").c_str(), FILE_ACCESS_READ, DISPOSITION_OPEN_ALWAYS, false), INVALID_FILE);
	EXPECT_EQ(GetLastFileError(), EISDIR);
	EXPECT_FALSE(GetLastFileErrorText().empty());

	// Open-always keeps contents and writes over them from the start.
	int fd = OpenFile(P("OLD.BIN").c_str(), FILE_ACCESS_READ | FILE_ACCESS_WRITE, DISPOSITION_OPEN_ALWAYS, false);
	ASSERT_NE(fd, INVALID_FILE);
	EXPECT_EQ(WriteFile(fd, "ab", 2), 2);
	char buf[16] = {};
	// Reading goes on from position 2, where the write stopped, so only 8 of the 10 bytes are left
	// although 16 are asked for.
	EXPECT_EQ(ReadFile(fd, buf, 16), 8);
	EXPECT_EQ(std::string(buf, 8), "23456789");
	// The last argument selects the base: 0 the start, 1 the current position, 2 the end. A target
	// before the start is refused, and three back from the end of 10 bytes is 7.
	EXPECT_EQ(SeekFile(fd, -1, 0), -1);
	EXPECT_EQ(SeekFile(fd, -3, 2), 7);
	SFileStatus status;
	ASSERT_TRUE(GetFileStatus(fd, &status));
	EXPECT_EQ(status.size, 10u);
	EXPECT_EQ(status.attributes, FILE_ATTR_NORMAL);
	const int dup = DuplicateFile(fd);
	ASSERT_NE(dup, INVALID_FILE);
	EXPECT_EQ(SeekFile(dup, 0, 1), 7); // a duplicate shares the position
	EXPECT_TRUE(FlushFile(fd));
	// Closing the duplicate must leave the first descriptor open, which its own close then
	// confirms.
	EXPECT_TRUE(CloseFile(dup));
	EXPECT_TRUE(CloseFile(fd));
	EXPECT_EQ(ReadText("old.bin"), "ab23456789");

	// Create-always truncates.
	fd = OpenFile(P("old.bin").c_str(), FILE_ACCESS_WRITE, DISPOSITION_CREATE_ALWAYS, false);
	ASSERT_NE(fd, INVALID_FILE);
	EXPECT_EQ(ReadFile(fd, buf, 4), -1); // not open for reading
	EXPECT_TRUE(CloseFile(fd));
	EXPECT_EQ(ReadText("old.bin"), "");
}

// A FIFO or a device named by outside input neither stops the program in
// open (a FIFO without a writer would) nor reads as a file.
TEST_F(CPlatformFsTest, OnlyRegularFilesOpen)
{
	// Nothing has the other end of this pipe open, so a plain blocking open for reading or for
	// writing alone would wait for ever.
	ASSERT_EQ(mkfifo((root + "/pipe").c_str(), 0600), 0);
	alarm(20); // a blocking open ends the test instead of hanging it
	// Each disposition is tried with each kind of access, nine pairs in all, because the way a
	// FIFO opens depends on the access asked for.
	for (const ECreateDisposition disposition : {DISPOSITION_OPEN_EXISTING, DISPOSITION_OPEN_ALWAYS, DISPOSITION_CREATE_ALWAYS})
		for (const uint32_t access : {FILE_ACCESS_READ, FILE_ACCESS_WRITE, FILE_ACCESS_READ | FILE_ACCESS_WRITE})
		{
			EXPECT_EQ(OpenFile(P("pipe").c_str(), access, disposition, false), INVALID_FILE) << access << " " << disposition;
			EXPECT_EQ(OpenFile("/dev/zero", access, disposition, false), INVALID_FILE) << access << " " << disposition;
		}
	// Cancels the pending alarm, which would otherwise end the process during a later test.
	alarm(0);
	WriteText("plain.bin", "x");
	const int fd = OpenFile(P("plain.bin").c_str(), FILE_ACCESS_READ, DISPOSITION_OPEN_EXISTING, false);
	ASSERT_NE(fd, INVALID_FILE);
	char byte = 0;
	EXPECT_EQ(ReadFile(fd, &byte, 1), 1) << "a regular file reads as before";
	EXPECT_TRUE(CloseFile(fd));
}

TEST_F(CPlatformFsTest, TimesAndAttributes)
{
	WriteText("f.txt", "abc");
	const int fd = OpenFile(P("f.txt").c_str(), FILE_ACCESS_WRITE, DISPOSITION_OPEN_EXISTING, false);
	ASSERT_NE(fd, INVALID_FILE);
	// 500 ns is five units of 100 ns, so the time can be compared exactly after it has been
	// stored.
	const uint64_t write = FileTimeFromUnix(timespec{1000000000, 500});
	EXPECT_TRUE(SetFileTimes(fd, nullptr, nullptr, &write));
	// Closed before the status is read by path, so the stored time is seen through the name and
	// not through this descriptor.
	CloseFile(fd);
	SFileStatus status;
	ASSERT_TRUE(GetPathStatus(P("F.TXT").c_str(), &status));
	EXPECT_EQ(status.lastWriteTime, write);
	EXPECT_EQ(status.size, 3u);

	EXPECT_EQ(GetPathAttributes(P("missing").c_str()), INVALID_FILE_ATTRIBUTES);
	MakeDir("dir");
	EXPECT_EQ(GetPathAttributes(P("DIR").c_str()), FILE_ATTR_DIRECTORY);
	ASSERT_TRUE(SetPathAttributes(P("f.txt").c_str(), FILE_ATTR_READONLY));
	EXPECT_EQ(GetPathAttributes(P("f.txt").c_str()), FILE_ATTR_READONLY);
	EXPECT_FALSE(RemoveFile(P("f.txt").c_str())); // read-only files are refused
	// The read-only mark has to be cleared before the removal further down can succeed.
	ASSERT_TRUE(SetPathAttributes(P("f.txt").c_str(), FILE_ATTR_NORMAL));
	EXPECT_EQ(GetPathAttributes(P("f.txt").c_str()), FILE_ATTR_NORMAL);
	// RemoveFile refuses a folder; RemoveFolder is the call for those.
	EXPECT_FALSE(RemoveFile(P("dir").c_str()));
	EXPECT_TRUE(RemoveFile(P("F.txt").c_str()));
	EXPECT_FALSE(PathExists(P("f.txt").c_str()));
}

TEST_F(CPlatformFsTest, FolderAndMoveOperations)
{
	EXPECT_TRUE(MakeFolder(P("New").c_str()));
	EXPECT_FALSE(MakeFolder(P("new").c_str())); // exists in another case
	EXPECT_EQ(GetLastFileError(), EEXIST);
	WriteText("a.txt", "A");
	WriteText("b.txt", "B");
	EXPECT_FALSE(MovePath(P("a.txt").c_str(), P("B.TXT").c_str())); // destination exists
	// Both names differ in case from the disk, and the file must land in the existing New folder,
	// not in a second one called new.
	EXPECT_TRUE(MovePath(P("A.TXT").c_str(), P("new\\moved.txt").c_str()));
	EXPECT_EQ(ReadText("New/moved.txt"), "A");
	// Unlike MovePath, the copy may overwrite its destination: moved.txt goes from A to B.
	EXPECT_TRUE(CopyFileContents(P("b.txt").c_str(), P("new\\moved.txt").c_str()));
	EXPECT_EQ(ReadText("New/moved.txt"), "B");
	EXPECT_FALSE(RemoveFolder(P("new").c_str())); // not empty
	EXPECT_TRUE(RemoveFile(P("new\\moved.txt").c_str()));
	EXPECT_TRUE(RemoveFolder(P("new").c_str()));
	EXPECT_GT(GetFreeDiskBytes(P("").c_str()), 0.0);
	// A path that does not exist yields zero bytes, so a caller cannot tell it from a full disk by
	// the number alone.
	EXPECT_EQ(GetFreeDiskBytes(P("missing\\x").c_str()), 0.0);
}

TEST(PlatformFs, TempFolderFollowsTmpdir)
{
	const char *old = std::getenv("TMPDIR");
	const std::string saved = old ? old : "";
	// The slash at the end must not appear in the result.
	setenv("TMPDIR", "/var/tmp/", 1);
	EXPECT_EQ(GetTempFolderPath(), "\\var\\tmp");
	unsetenv("TMPDIR");
	EXPECT_EQ(GetTempFolderPath(), "\\tmp");
	// No else branch is needed: the variable has already been unset above.
	if (old)
		setenv("TMPDIR", saved.c_str(), 1);
}

TEST(PlatformFolderSearch, WildcardMasks)
{
	struct SCase
	{
		const char *name;
		const char *mask;
		bool match;
	};
	// A mask ending in .* also accepts names without a dot, so save1 fits save?.* just as readme
	// fits *.*. A question mark takes exactly one character, so a? rejects both a and abc. An
	// empty mask matches nothing.
	const SCase cases[] = {
		{"readme", "*.*", true},  {"a.b.c", "*.*", true},    {"x.pak", "*.pak", true},
		{"X.PAK", "*.pak", true}, {"x.pakk", "*.pak", false}, {"ab", "a?", true},
		{"a", "a?", false},       {"abc", "a?", false},       {"save1.sav", "save?.*", true},
		{"save1", "save?.*", true}, {"data", "*a*a*", true},  {"dat", "*a*a*", false},
		{"anything", "*", true},  {"x", "", false},
	};
	for (const SCase &c : cases)
		EXPECT_EQ(MatchesWildcardMask(c.name, c.mask), c.match) << c.name << " ~ " << c.mask;
}

TEST_F(CPlatformFsTest, FolderEntriesSortedWithDotsFirst)
{
	WriteText("b.txt", "12345");
	WriteText("A.TXT", "");
	WriteText("noext", "");
	MakeDir("Sub");
	std::vector<SFolderEntry> entries;
	ASSERT_TRUE(FindFolderEntries(P("*.*").c_str(), &entries));
	// The order ignores case: by plain byte values Sub would come before b.txt and noext.
	EXPECT_EQ(Names(entries), (std::vector<std::string>{".", "..", "A.TXT", "b.txt", "noext", "Sub"}));
	EXPECT_EQ(entries[0].attributes & FILE_ATTR_DIRECTORY, FILE_ATTR_DIRECTORY);
	// Index 3 is b.txt with its five bytes, and index 5 is the folder Sub.
	EXPECT_EQ(entries[3].size, 5u);
	EXPECT_EQ(entries[5].attributes, FILE_ATTR_DIRECTORY);

	// A forward slash before the mask works too. The dot entries are missing because they do not
	// fit *.txt.
	ASSERT_TRUE(FindFolderEntries((ToProgramPath(root) + "/*.txt").c_str(), &entries));
	EXPECT_EQ(Names(entries), (std::vector<std::string>{"A.TXT", "b.txt"}));
	EXPECT_FALSE(FindFolderEntries(P("*.none").c_str(), &entries));
	// The vector still held two names from the search before, so a search without a match must
	// clear it.
	EXPECT_TRUE(entries.empty());
	EXPECT_FALSE(FindFolderEntries(P("missing\\*.*").c_str(), &entries));
	EXPECT_FALSE(FindFolderEntries(P("").c_str(), &entries)); // no mask after the separator
}
