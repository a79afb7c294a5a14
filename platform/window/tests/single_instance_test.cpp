// The single-instance lock file: taken once per process, refused while
// another open of the file holds it, never through a symbolic link.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <unistd.h>

#include "platform/single_instance.h"

namespace fs = std::filesystem;
using namespace NPlatform;

namespace
{
const char NAME[] = "SINGLE_INSTANCE_TEST";

class SingleInstance : public ::testing::Test
{
protected:
	void SetUp() override
	{
		// mkdtemp writes the real name over the X's, so this must be a writable array.
		char pattern[] = "/tmp/single_instance_XXXXXX";
		ASSERT_NE(nullptr, mkdtemp(pattern));
		folder = pattern;
		setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
	}
	void TearDown() override
	{
		// The tests share one name in one process, so a lock left held would carry over into the
		// next test.
		ReleaseSingleInstance(NAME);
		fs::remove_all(folder);
	}
	fs::path folder;
};

TEST_F(SingleInstance, LockFileIsInTheRuntimeFolder)
{
	EXPECT_EQ((folder / "SINGLE_INSTANCE_TEST.lock").string(), GetSingleInstanceLockPath(NAME));
	// Without a runtime folder the path falls back to /tmp, with the user id in the name to keep
	// users apart.
	unsetenv("XDG_RUNTIME_DIR");
	EXPECT_EQ("/tmp/SINGLE_INSTANCE_TEST-" + std::to_string(getuid()) + ".lock", GetSingleInstanceLockPath(NAME));
}

TEST_F(SingleInstance, SecondHolderIsRefusedUntilTheFirstLetsGo)
{
	ASSERT_EQ(SINGLE_INSTANCE_ACQUIRED, AcquireSingleInstance(NAME));
	EXPECT_EQ(SINGLE_INSTANCE_ACQUIRED, AcquireSingleInstance(NAME)) << "the holder asking again";
	// Another process's open of the file: a separate open file description.
	const int other = open(GetSingleInstanceLockPath(NAME).c_str(), O_RDWR | O_CLOEXEC);
	ASSERT_GE(other, 0);
	EXPECT_NE(0, flock(other, LOCK_EX | LOCK_NB));
	ReleaseSingleInstance(NAME);
	// The roles now swap: the second descriptor holds the lock and the instance is refused.
	ASSERT_EQ(0, flock(other, LOCK_EX | LOCK_NB));
	EXPECT_EQ(SINGLE_INSTANCE_ALREADY_TAKEN, AcquireSingleInstance(NAME));
	// Closing the only descriptor of that open drops its lock.
	close(other);
	EXPECT_EQ(SINGLE_INSTANCE_ACQUIRED, AcquireSingleInstance(NAME));
}

TEST_F(SingleInstance, SymbolicLinkIsNotFollowed)
{
	// The target is never created, so the link dangles; an open that followed it and created the
	// file would be caught by the last check.
	const fs::path target = folder / "target";
	fs::create_symlink(target, GetSingleInstanceLockPath(NAME));
	EXPECT_EQ(SINGLE_INSTANCE_FAILED, AcquireSingleInstance(NAME));
	EXPECT_FALSE(fs::exists(target));
}
} // namespace
