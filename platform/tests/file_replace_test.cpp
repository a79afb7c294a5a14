// Replacing a whole file: the old contents survive every failure, on a small
// full disk (a tmpfs in a mount namespace of this process, where one can be
// made) and on a write cut short by the file-size limit.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/file_replace.h"
#include "platform/fs.h"
#include "platform/path_translate.h"
#include "platform/tests/file_size_limit.h"

using namespace NPlatform;
namespace fs = std::filesystem;

namespace
{
// Gives each test its own folder. Tests set up and inspect files through the standard library and
// system calls, so that only the replacement itself goes through the platform layer.
class CFileReplaceTest : public ::testing::Test
{
protected:
	std::string root; // system form

	void SetUp() override
	{
		char pattern[] = "/tmp/file_replace_test_XXXXXX";
		ASSERT_NE(mkdtemp(pattern), nullptr);
		root = pattern;
	}
	void TearDown() override
	{
		// The mount has to go before the folder under it can be removed. In tests that mounted
		// nothing the call fails, and its result is ignored.
		umount2((root + "/small").c_str(), MNT_DETACH);
		fs::remove_all(root);
	}
	std::string P(const std::string &rel) const { return ToProgramPath(root) + "\\" + rel; }
	void WriteText(const std::string &rel, const std::string &text) const
	{
		std::ofstream(root + "/" + rel, std::ios::binary) << text;
	}
	std::string ReadText(const std::string &rel) const
	{
		std::ifstream in(root + "/" + rel, std::ios::binary);
		return std::string(std::istreambuf_iterator<char>(in), {});
	}
	// Sorted because a directory iterator promises no order. Comparing the full list also shows
	// that no temporary file was left beside the target.
	std::vector<std::string> Names(const std::string &rel) const
	{
		std::vector<std::string> names;
		for (const fs::directory_entry &entry : fs::directory_iterator(root + "/" + rel))
			names.push_back(entry.path().filename().string());
		std::sort(names.begin(), names.end());
		return names;
	}
};

const std::string OLD_TEXT = "the old save, whole";
} // namespace

TEST_F(CFileReplaceTest, ReplacesContentsKeepingModeAndLinks)
{
	WriteText("save.sav", OLD_TEXT);
	ASSERT_EQ(chmod((root + "/save.sav").c_str(), 0640), 0);
	const std::string text(100000, 'n');
	// The name differs in case from the one on disk and must still reach save.sav; a second file
	// would show up in the listing at the end of the test.
	ASSERT_TRUE(ReplaceFileContents(P("SAVE.sav").c_str(), text.data(), text.size()));
	EXPECT_EQ(ReadText("save.sav"), text);
	struct stat st;
	ASSERT_EQ(stat((root + "/save.sav").c_str(), &st), 0);
	// The mask drops the file type bits and keeps the permissions, which must be those set by
	// chmod and not the defaults of a new file.
	EXPECT_EQ(st.st_mode & 0777, 0640u);

	ASSERT_EQ(symlink("save.sav", (root + "/link.sav").c_str()), 0);
	// Writing through the link must change the file it points to; replacing the link itself would
	// leave save.sav with the old text.
	ASSERT_TRUE(ReplaceFileContents(P("link.sav").c_str(), "via link", 8));
	EXPECT_TRUE(fs::is_symlink(root + "/link.sav"));
	EXPECT_EQ(ReadText("save.sav"), "via link");

	// A target that does not exist yet is created, even with no contents.
	ASSERT_TRUE(ReplaceFileContents(P("new.cfg").c_str(), "", 0));
	EXPECT_EQ(Names(""), (std::vector<std::string>{"link.sav", "new.cfg", "save.sav"}));
}

TEST_F(CFileReplaceTest, AWriteCutShortLeavesTheOldFile)
{
	WriteText("save.sav", OLD_TEXT);
	const std::string text(64 * 1024, 'n');
	{
		// 64 KiB cannot fit under a limit of 4096 bytes. The inner scope lifts the limit again
		// before the checks on the folder.
		CFileSizeLimit limit(4096);
		EXPECT_FALSE(ReplaceFileContents(P("save.sav").c_str(), text.data(), text.size()));
		EXPECT_EQ(GetLastFileError(), EFBIG);
	}
	EXPECT_EQ(ReadText("save.sav"), OLD_TEXT);
	EXPECT_EQ(Names(""), std::vector<std::string>{"save.sav"});
}

TEST_F(CFileReplaceTest, AFullDiskLeavesTheOldFile)
{
	const std::string small = root + "/small";
	ASSERT_EQ(mkdir(small.c_str(), 0777), 0);
	// The mount lives in a namespace of this process only and goes with it.
	if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
		mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k") != 0)
		GTEST_SKIP() << "no tmpfs can be mounted here; the file-size limit case covers a write cut short";
	// Written after the mount, so that the old file lies on the small disk and not in the folder
	// hidden beneath it.
	WriteText("small/save.sav", OLD_TEXT);
	// Four times the size of the 64 KiB disk, so the write must run out of room.
	const std::string text(256 * 1024, 'n');
	EXPECT_FALSE(ReplaceFileContents(P("small\\save.sav").c_str(), text.data(), text.size()));
	EXPECT_EQ(GetLastFileError(), ENOSPC);
	EXPECT_EQ(ReadText("small/save.sav"), OLD_TEXT);
	EXPECT_EQ(Names("small"), std::vector<std::string>{"save.sav"});
}

TEST_F(CFileReplaceTest, AFolderOrAMissingFolderIsRefused)
{
	ASSERT_EQ(mkdir((root + "/folder.cfg").c_str(), 0777), 0);
	EXPECT_FALSE(ReplaceFileContents(P("folder.cfg").c_str(), "x", 1));
	EXPECT_EQ(GetLastFileError(), EISDIR);
	// A missing parent folder is reported and not created, as the listing below confirms.
	EXPECT_FALSE(ReplaceFileContents(P("missing\\user.cfg").c_str(), "x", 1));
	EXPECT_EQ(GetLastFileError(), ENOENT);
	EXPECT_EQ(Names(""), std::vector<std::string>{"folder.cfg"});
}
