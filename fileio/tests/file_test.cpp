// The file layer: the file handle and its flag word, path functions, name
// checks, folder creation, enumeration and the walkers, in a fresh temporary
// folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "fileio/file.h"
#include "fileio/file_iterator.h"
#include "fileio/file_paths.h"
#include "platform/debug_output.h"

namespace
{
using nstl::string;

// Tests the file layer against a real temporary folder, which CFileTest makes before each test and
// removes afterwards. Paths exist in two forms: P builds the backslash form handed to NFile, while
// WriteText, ReadText, Exists, IsFolder and MakeDir take names with `/` and go to the system
// directly. Results of NFile calls are thus checked without relying on NFile. Debug output is
// caught in a string, so a test can also tell whether a failure was reported.
std::string Std(const string &s)
{
	return std::string(s.c_str(), s.size());
}

class CFileTest : public ::testing::Test
{
protected:
	std::string root;       // system form
	std::string programRoot; // program form, ending in `\`
	// Collects the text sent to the debug sink during one test.
	std::string debugText;
	NPlatform::TDebugSink savedSink;

	void SetUp() override
	{
		char pattern[] = "/tmp/file_test_XXXXXX";
		ASSERT_NE(mkdtemp(pattern), nullptr);
		root = pattern;
		programRoot = root + "/";
		for (char &c : programRoot)
			if (c == '/')
				c = '\\';
		// The sink captures this fixture, so the previous one must be put back before the fixture
		// is destroyed.
		savedSink = NPlatform::SetDebugSink([this](const char *text) { debugText += text; });
	}
	void TearDown() override
	{
		NPlatform::SetDebugSink(savedSink);
		// Restores write permission first, because rm cannot empty a folder that is not writable.
		const std::string cmd = "chmod -R u+w '" + root + "' && rm -rf '" + root + "'";
		ASSERT_EQ(std::system(cmd.c_str()), 0);
	}
	// Takes the rest of the path in program form, with `\` between folders.
	string P(const std::string &rel) const { return string((programRoot + rel).c_str()); }
	void WriteText(const std::string &rel, const std::string &text) const
	{
		// The temporary stream is closed at the end of the statement, so the file is complete when
		// the helper returns.
		std::ofstream(root + "/" + rel, std::ios::binary) << text;
	}
	std::string ReadText(const std::string &rel) const
	{
		std::ifstream in(root + "/" + rel, std::ios::binary);
		return std::string(std::istreambuf_iterator<char>(in), {});
	}
	// Uses stat, so on a case-sensitive disk the name must match exactly, unlike names given to
	// NFile.
	bool Exists(const std::string &rel) const
	{
		struct stat st;
		return stat((root + "/" + rel).c_str(), &st) == 0;
	}
	bool IsFolder(const std::string &rel) const
	{
		struct stat st;
		return stat((root + "/" + rel).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
	}
	// Makes one level only; the parent has to exist. A failed assertion leaves this helper, not
	// the calling test.
	void MakeDir(const std::string &rel) const { ASSERT_EQ(mkdir((root + "/" + rel).c_str(), 0777), 0); }
};

// Runs a block with the temporary folder as the current folder and restores it.
class CCurrentFolderScope
{
	string saved;

public:
	// The old folder is read in the initializer, before the body changes it.
	explicit CCurrentFolderScope(const string &folder) : saved(NFile::GetCurrentFolder()) { NFile::SetCurrentFolder(folder); }
	~CCurrentFolderScope() { NFile::SetCurrentFolder(saved); }
};

std::vector<std::string> ToVector(const nstl::list<string> &list)
{
	std::vector<std::string> out;
	for (const string &s : list)
		out.push_back(Std(s));
	return out;
}
} // namespace

TEST_F(CFileTest, RefusedFlagWordsTouchNothing)
{
	// A new handle for each word keeps one attempt from affecting the next.
	for (const int flags : {0x1003, 0x1050, 0x1060, 0x1070, 0x3003})
	{
		NFile::CFile file;
		EXPECT_FALSE(file.Open(P("new.bin").c_str(), flags)) << std::hex << flags;
		EXPECT_FALSE(file.IsOpen());
	}
	// A refused word must not even create the file.
	EXPECT_FALSE(Exists("new.bin"));
	EXPECT_TRUE(debugText.empty()); // refused before any system call, so nothing to report
	NFile::CFile file;
	// The same name opens with a valid word, so the refusals above were due to the flags and not
	// to the path.
	EXPECT_TRUE(file.Open(P("new.bin").c_str(), 0x1041)); // share everything is a valid word
}

TEST_F(CFileTest, CreateModes)
{
	WriteText("old.bin", "0123456789");
	{
		NFile::CFile file(P("old.bin").c_str(), 0x1001); // create or truncate, write
		ASSERT_TRUE(file.IsOpen());
		EXPECT_EQ(file.Write("ab", 2), 2);
	}
	// Had the ten old bytes not been cut off, this would read "ab23456789". The block above has
	// closed the file by now.
	EXPECT_EQ(ReadText("old.bin"), "ab");
	{
		// The name differs from the file on disk in case; the existing file is opened, not a
		// second one made.
		NFile::CFile file(P("OLD.BIN").c_str(), 0x3002); // open or create, keep contents
		ASSERT_TRUE(file.IsOpen());
		// Seek returns the new position, so 2 at the end shows that the contents were kept.
		EXPECT_EQ(file.Seek(0, 2), 2);
		EXPECT_EQ(file.Write("cd", 2), 2);
		char buf[8] = {};
		EXPECT_EQ(file.Seek(0, 0), 0);
		// Asking for 8 bytes where 4 remain returns the short count and is no failure.
		EXPECT_EQ(file.Read(buf, 8), 4);
		EXPECT_EQ(std::string(buf, 4), "abcd");
	}
	{
		NFile::CFile file(P("made.bin").c_str(), 0x3002);
		EXPECT_TRUE(file.IsOpen());
	}
	EXPECT_TRUE(Exists("made.bin"));
	NFile::CFile file(P("old.bin").c_str(), 1); // write an existing file, no truncation
	ASSERT_TRUE(file.IsOpen());
	// Writing starts at the beginning and replaces one byte: "abcd" becomes "Xbcd".
	EXPECT_EQ(file.Write("X", 1), 1);
	// Closed by hand because the object outlives the check below.
	file.Close();
	EXPECT_EQ(ReadText("old.bin"), "Xbcd");
}

TEST_F(CFileTest, OpenFailureIsReported)
{
	NFile::CFile file;
	EXPECT_FALSE(file.Open(P("missing.bin").c_str(), 0));
	const std::string expected = "CreateFile() failed: [" + Std(P("missing.bin")) + "] ";
	// Must stop the test on a mismatch, since the checks below depend on this prefix.
	ASSERT_EQ(debugText.substr(0, expected.size()), expected);
	// One character more than the prefix would be the newline alone, so this demands some text in
	// between.
	EXPECT_GT(debugText.size(), expected.size() + 1); // the system's text follows
	EXPECT_EQ(debugText.back(), '\n');
	// A folder is not a file.
	MakeDir("dir");
	// The mode that opens or creates must neither open the folder nor replace it with a file.
	EXPECT_FALSE(file.Open(P("dir").c_str(), 0x3002));
	EXPECT_TRUE(IsFolder("dir"));
}

TEST_F(CFileTest, ClosedFileAndNonPositiveCounts)
{
	NFile::CFile closed;
	char buf[4] = {};
	// On a closed handle the counts come back as 0, while position and size come back as -1, which
	// cannot be mistaken for a real value.
	EXPECT_EQ(closed.Read(buf, 4), 0);
	EXPECT_EQ(closed.Write(buf, 4), 0);
	EXPECT_EQ(closed.Seek(0, 0), -1);
	EXPECT_FALSE(closed.Flush());
	EXPECT_EQ(closed.GetSize(), -1);
	EXPECT_EQ(closed.Duplicate(), nullptr);
	NFile::SFileInfo info;
	EXPECT_FALSE(closed.GetInfo(&info));

	WriteText("f.bin", "abcd");
	NFile::CFile file(P("f.bin").c_str(), 2);
	ASSERT_TRUE(file.IsOpen());
	// A negative count must be stopped early: turned into an unsigned length, -1 would be
	// enormous.
	for (const int n : {0, -1, -100})
	{
		EXPECT_EQ(file.Read(buf, n), 0);
		EXPECT_EQ(file.Write(buf, n), 0);
	}
	EXPECT_EQ(file.SetLength(2), -1);
	EXPECT_EQ(file.Seek(-1, 0), -1);
	// Still four bytes after the two refused calls.
	EXPECT_EQ(file.GetSize(), 4);
}

TEST_F(CFileTest, InfoNamesAndDuplicate)
{
	WriteText("Sub.Dir", "");
	MakeDir("Folder");
	WriteText("Folder/Data.File.txt", "hello");
	// Opened in lower case, so the names checked below show where the case comes from.
	NFile::CFile file(P("folder\\data.file.txt").c_str(), 0x40);
	ASSERT_TRUE(file.IsOpen());
	// The stored name is the full path; the existing part keeps its on-disk case.
	EXPECT_EQ(Std(file.GetName()), programRoot + "Folder\\Data.File.txt");
	EXPECT_EQ(Std(file.GetFolder()), programRoot + "Folder\\");
	// The title ends at the last dot, and the extension comes without its dot, unlike
	// NFile::GetExtension, which returns ".txt".
	EXPECT_EQ(Std(file.GetTitle()), "Data.File");
	EXPECT_EQ(Std(file.GetExtension()), "txt");

	const uint64_t written = 129000000000000000ull; // 2009-10-11 UTC
	// The time is set through the path while the handle is open; the handle's information has to
	// show the new value.
	EXPECT_TRUE(NFile::SetTimes(P("FOLDER\\DATA.FILE.TXT"), nullptr, nullptr, &written));
	NFile::SFileInfo info;
	ASSERT_TRUE(file.GetInfo(&info));
	EXPECT_EQ(info.size, 5u);
	EXPECT_EQ(info.lastWriteTime, written);
	EXPECT_EQ(info.attributes & NFile::FILE_ATTRIBUTE_DIRECTORY, 0u);
	EXPECT_EQ(info.name, file.GetName());

	// Moves the position to 2, so the duplicate's position tells whether it is shared.
	char buf[2];
	ASSERT_EQ(file.Read(buf, 2), 2);
	NFile::CFile *copy = file.Duplicate();
	ASSERT_NE(copy, nullptr);
	EXPECT_EQ(copy->GetName(), file.GetName());
	EXPECT_EQ(copy->Seek(0, 1), 2); // same open file, same position
	// The caller owns the duplicate. Deleting it must close its own handle only, or the read below
	// would fail.
	delete copy;
	EXPECT_EQ(file.Read(buf, 2), 2); // the original stays open

	// Names longer than 260 characters get no information.
	const std::string longName(250, 'n');
	// The name of 250 characters fits the file system, but with the temporary folder in front the
	// full path passes 260. The file still opens, and just its information is refused.
	WriteText(longName, "x");
	NFile::CFile longFile(P(longName).c_str(), 0);
	ASSERT_TRUE(longFile.IsOpen());
	EXPECT_EQ(longFile.GetSize(), -1);
}

TEST(FilePaths, TakingPathsApart)
{
	// Both separators count, and the folder keeps its last one, so folder plus file name gives the
	// path back.
	EXPECT_EQ(NFile::GetFolder("a/b\\c.txt"), "a/b\\");
	EXPECT_EQ(NFile::GetFileName("a/b\\c.txt"), "c.txt");
	EXPECT_EQ(NFile::GetFileTitle("a/b\\c.txt"), "c");
	EXPECT_EQ(NFile::GetExtension("a/b\\c.txt"), ".txt");
	// A zero-based index: the `\` follows 'a', '/' and 'b'.
	EXPECT_EQ(NFile::FindLastSeparator("a/b\\c.txt"), 3);
	EXPECT_EQ(NFile::GetFolder("plain.tar.gz"), "");
	EXPECT_EQ(NFile::GetFileName("plain.tar.gz"), "plain.tar.gz");
	// Just the last extension is taken off.
	EXPECT_EQ(NFile::GetFileTitle("plain.tar.gz"), "plain.tar");
	EXPECT_EQ(NFile::GetExtension("noext"), "");
	EXPECT_EQ(NFile::GetFileTitle("x\\noext"), "noext");
	EXPECT_EQ(NFile::FindLastSeparator("plain"), -1);

	string s = "dir";
	NFile::AddTrailingChar(s, '\\');
	// Repeating the call changes nothing, as the character is already there; the second removal
	// below is harmless in the same way.
	NFile::AddTrailingChar(s, '\\');
	EXPECT_EQ(s, "dir\\");
	NFile::RemoveTrailingChar(s, '\\');
	NFile::RemoveTrailingChar(s, '\\');
	EXPECT_EQ(s, "dir");
	string empty;
	// A default-constructed path gets no separator, which would turn it into the root folder.
	NFile::AddTrailingChar(empty, '\\');
	EXPECT_EQ(empty, "");
	string mixed = "a/b/c";
	NFile::ReplaceChar(mixed, '/', '\\');
	EXPECT_EQ(mixed, "a\\b\\c");

	// Separators, colon, space, dot, dash and underscore pass; the plus sign and the byte 0xE9
	// outside ASCII do not.
	EXPECT_TRUE(NFile::IsSimpleFileName("some\\dir:x/My File-1_2.txt"));
	EXPECT_FALSE(NFile::IsSimpleFileName("dir\\file+1.txt"));
	EXPECT_FALSE(NFile::IsSimpleFileName("f\xe9.txt"));
}

TEST(FilePaths, ValidFileNames)
{
	struct SCase
	{
		std::u16string name;
		bool valid;
	};
	// The limit is 250 characters: 250 pass, 251 do not. Device names are refused in either case
	// but only as the whole name, so "con.txt" and "com10" pass. A space is refused here although
	// IsSimpleFileName takes it, and "..." passes while "." and ".." do not.
	const SCase cases[] = {
		{u"player_1", true}, {u"com10", true}, {u"con.txt", true}, {std::u16string(250, u'a'), true},
		{u"Sir Lancelot", false}, {u"", false}, {std::u16string(251, u'a'), false}, {u"a:b", false},
		{u"COM1", false}, {u"clock$", false}, {u"LPT9", false}, {u"nul", false}, {u"a<b", false},
		{u"a|b", false}, {u"a\"b", false}, {u"a/b", false}, {u"a\\b", false}, {u"tab\there", false},
		{u".", false}, {u"..", false}, {u"a*", false}, {u"who?", false}, {u"...", true},
	};
	for (const SCase &c : cases)
	{
		const nstl::wstring wide(c.name.data(), c.name.size());
		EXPECT_EQ(NFile::IsValidFileName(wide), c.valid) << std::string(c.name.begin(), c.name.end());
	}
}

TEST_F(CFileTest, CreateDirectoryPathKeepsCurrentFolder)
{
	{
		// Relative paths below resolve against the temporary folder until this block ends.
		CCurrentFolderScope scope(P(""));
		const string before = NFile::GetCurrentFolder();
		EXPECT_TRUE(NFile::CreateDirectoryPath("a\\b\\c\\"));
		// Building the path must not leave the process in one of the new folders.
		EXPECT_EQ(NFile::GetCurrentFolder(), before);
		// The doubled separator ends the path early: x is made, y is not, and the call still
		// succeeds.
		EXPECT_TRUE(NFile::CreateDirectoryPath("x\\\\y"));
		EXPECT_TRUE(NFile::CreateDirectoryPath("a/b/d")); // either separator, existing prefix
	}
	EXPECT_TRUE(IsFolder("a/b/c"));
	EXPECT_TRUE(IsFolder("a/b/d"));
	EXPECT_TRUE(IsFolder("x"));
	EXPECT_FALSE(Exists("x/y"));

	// Absolute paths work, also with `/`, and existing folders are taken in any case.
	EXPECT_TRUE(NFile::CreateDirectoryPath(P("A\\B\\deep\\er")));
	EXPECT_TRUE(IsFolder("a/b/deep/er"));
	const string slashes((root + "/s1/s2").c_str());
	EXPECT_TRUE(NFile::CreateDirectoryPath(slashes));
	EXPECT_TRUE(IsFolder("s1/s2"));
	// A file in the way is a failure.
	WriteText("file", "");
	EXPECT_FALSE(NFile::CreateDirectoryPath(P("file\\below")));

	// Paths far longer than any fixed buffer the program once had.
	std::string deep;
	// The components add up to 10 * 8 + 90 * 9 + 20 * 10 = 1090 characters, so the path passes
	// 1024 even without the temporary folder.
	for (int i = 0; i < 120; ++i)
		deep += "level_" + std::to_string(i) + "\\";
	EXPECT_TRUE(NFile::CreateDirectoryPath(P(deep)));
	const string full = NFile::MakeFullPath(P(deep));
	EXPECT_GT(full.size(), 1024u);
	EXPECT_EQ(Std(full), programRoot + deep);
	// FileExists accepts folders too.
	EXPECT_TRUE(NFile::FileExists(full));
}

TEST_F(CFileTest, IteratorEntries)
{
	WriteText("one.txt", "1");
	WriteText("Two.TXT", "22");
	WriteText("three", "");
	MakeDir("sub");

	// The mask ignores case, so Two.TXT matches as well. The iterator stands on its first entry
	// right after construction.
	NFile::CFileIterator it(P("*.txt"));
	ASSERT_FALSE(it.IsEnd());
	EXPECT_EQ(Std(it.GetFolder()), programRoot);
	EXPECT_EQ(Std(it.GetFullName()), programRoot + "one.txt");
	EXPECT_EQ(Std(it.GetTitle()), "one");
	EXPECT_EQ(Std(it.GetExtension()), "txt");
	EXPECT_EQ(it.GetSize(), 1u);
	ASSERT_TRUE(it.Next());
	EXPECT_EQ(Std(it.GetName()), "Two.TXT");
	// Next returns false on stepping past the last entry, and IsEnd then agrees.
	EXPECT_FALSE(it.Next());
	EXPECT_TRUE(it.IsEnd());

	NFile::CFileIterator all(P("*.*"));
	std::vector<std::string> names;
	// Marks folders with "/" and the two dot entries with "!", so one comparison checks names,
	// order and kinds.
	for (; !all.IsEnd(); all.Next())
		names.push_back(Std(all.GetName()) + (all.IsFolder() ? "/" : "") + (all.IsDots() ? "!" : ""));
	// `*.*` also matches names without a dot. After the dot entries the order ignores case; by
	// byte value Two.TXT would come before one.txt.
	EXPECT_EQ(names, (std::vector<std::string>{"./!", "../!", "one.txt", "sub/", "three", "Two.TXT"}));

	NFile::CFileIterator none(P("*.none"));
	EXPECT_TRUE(none.IsEnd());
	// A name without wildcards works as a pattern for that one file.
	EXPECT_EQ(Std(NFile::CFileIterator(P("three")).GetExtension()), "");
	EXPECT_EQ(Std(NFile::CFileIterator(P("three")).GetTitle()), "three");

	// A relative pattern: the folder is made absolute.
	CCurrentFolderScope scope(P(""));
	// The `..` is resolved too, so the name comes out directly under the root, with no trace of
	// SUB.
	NFile::CFileIterator rel("SUB\\..\\*.txt");
	ASSERT_FALSE(rel.IsEnd());
	EXPECT_EQ(Std(rel.GetFullName()), programRoot + "one.txt");
}

TEST_F(CFileTest, WalkOrderAndListing)
{
	MakeDir("tree");
	WriteText("tree/a.txt", "");
	WriteText("tree/b.dat", "");
	MakeDir("tree/s");
	WriteText("tree/s/c.txt", "");
	MakeDir("tree/s/t");
	WriteText("tree/s/t/d.txt", "");
	const std::string t = programRoot + "tree\\";

	nstl::list<string> files;
	// The mask applies to files and does not limit the descent: s and t are entered though neither
	// matches *.txt. A folder's own files come before those of its subfolders.
	NFile::ListFiles(P("tree\\"), "*.txt", files, true);
	EXPECT_EQ(ToVector(files), (std::vector<std::string>{t + "a.txt", t + "s\\c.txt", t + "s\\t\\d.txt"}));
	nstl::list<string> flat;
	NFile::ListFiles(P("tree\\"), "*.txt", flat, false);
	EXPECT_EQ(ToVector(flat), (std::vector<std::string>{t + "a.txt"}));
	nstl::list<string> folders;
	// In this order the folders could be removed one after another, the deepest first.
	NFile::ListFolders(P("tree\\"), folders, true);
	// A subfolder's contents come before the subfolder itself.
	EXPECT_EQ(ToVector(folders), (std::vector<std::string>{t + "s\\t", t + "s"}));

	// Without recursion, s\c.txt stays although it matches the mask; b.dat stays because it does
	// not.
	NFile::DeleteFiles(P("tree\\"), "*.txt", false);
	EXPECT_FALSE(Exists("tree/a.txt"));
	EXPECT_TRUE(Exists("tree/b.dat"));
	EXPECT_TRUE(Exists("tree/s/c.txt"));
}

TEST_F(CFileTest, RemoveDirectoryTreeTakesReadOnlyFiles)
{
	MakeDir("tree");
	MakeDir("tree/inner");
	MakeDir("tree/inner/deeper");
	WriteText("tree/ro.txt", "x");
	WriteText("tree/inner/deeper/ro2.txt", "y");
	for (const char *rel : {"tree/ro.txt", "tree/inner/deeper/ro2.txt"})
		ASSERT_TRUE(NFile::SetAttributes(P(rel), NFile::FILE_ATTRIBUTE_READONLY));
	// Compared for equality, so no other attribute may be reported with it.
	EXPECT_EQ(NFile::GetAttributes(P("tree\\ro.txt")), NFile::FILE_ATTRIBUTE_READONLY);
	// POSIX lets a read-only file be unlinked when its folder is writable, so the refusal has to
	// come from Delete itself.
	EXPECT_FALSE(NFile::Delete(P("tree\\ro.txt"))); // read-only files refuse plain deletion

	// Succeeds on the files Delete refuses, at both depths, and takes the top folder along with
	// its contents.
	EXPECT_TRUE(NFile::RemoveDirectoryTree(P("tree\\")));
	EXPECT_FALSE(Exists("tree"));
}

TEST_F(CFileTest, CopyMoveDeleteAndFolders)
{
	WriteText("src.txt", "payload");
	WriteText("other.txt", "old");
	// Copy makes the missing folders of the target and finds the source in another case.
	EXPECT_TRUE(NFile::Copy(P("SRC.txt"), P("new\\deep\\copy.txt")));
	EXPECT_EQ(ReadText("new/deep/copy.txt"), "payload");
	EXPECT_TRUE(NFile::Copy(P("src.txt"), P("other.txt"))); // overwrites
	EXPECT_EQ(ReadText("other.txt"), "payload");
	EXPECT_FALSE(NFile::Copy(P("missing.txt"), P("x.txt")));

	// Move refuses an existing target, where Copy overwrites it. The source stays in place, as the
	// next move needs it.
	EXPECT_FALSE(NFile::Move(P("src.txt"), P("other.txt")));
	EXPECT_TRUE(NFile::Move(P("src.txt"), P("moved.txt")));
	EXPECT_TRUE(NFile::FileExists(P("MOVED.TXT")));
	EXPECT_FALSE(NFile::FileExists(P("src.txt")));
	EXPECT_TRUE(NFile::Delete(P("moved.txt")));
	// Deleting a file that is already gone is a failure, not a silent success.
	EXPECT_FALSE(NFile::Delete(P("moved.txt")));
	EXPECT_EQ(NFile::GetAttributes(P("new")), NFile::FILE_ATTRIBUTE_DIRECTORY);
	// A missing path is told apart by a value with all bits set, since 0 could mean no attributes.
	EXPECT_EQ(NFile::GetAttributes(P("gone")), 0xffffffffu);
}

TEST_F(CFileTest, TempFolderAndDiskSpace)
{
	const char *old = std::getenv("TMPDIR");
	// Copied because the pointer from getenv may become invalid once setenv changes the variable.
	const std::string saved = old ? old : "";
	setenv("TMPDIR", root.c_str(), 1);
	// TMPDIR has no trailing slash here; the result is in program form and has gained its
	// separator.
	EXPECT_EQ(Std(NFile::GetTempFolder()), programRoot);
	const string temp = NFile::MakeTempFileName();
	// Restored before the next assertion that can end the test, so a failure there does not leave
	// TMPDIR changed for later tests.
	if (old)
		setenv("TMPDIR", saved.c_str(), 1);
	else
		unsetenv("TMPDIR");
	// Temporary folder + "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX".
	ASSERT_EQ(temp.size(), programRoot.size() + 36);
	const std::string guid = Std(temp).substr(programRoot.size());
	for (size_t i = 0; i < guid.size(); ++i)
	{
		// Groups of 8, 4, 4, 4 and 12 digits put the four dashes at 8, 13, 18 and 23: 32 digits +
		// 4 dashes = 36.
		if (i == 8 || i == 13 || i == 18 || i == 23)
			EXPECT_EQ(guid[i], '-');
		else
			EXPECT_TRUE(std::isxdigit(static_cast<unsigned char>(guid[i])) && !std::islower(static_cast<unsigned char>(guid[i]))) << guid;
	}
	EXPECT_NE(NFile::MakeTempFileName(), temp);
	EXPECT_GT(NFile::GetFreeDiskSpace(P("")), 0.0);
	// A path that does not exist gives 0 instead of an error.
	EXPECT_EQ(NFile::GetFreeDiskSpace(P("no\\such\\disk")), 0.0);
}
