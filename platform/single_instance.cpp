/*
 * Holds one exclusive flock per name, on a file whose open descriptor stands for the lock. Acquire
 * and release share one mutex-guarded table of held descriptors, so threads of the process see the
 * same state. A lock held elsewhere gets its own result, while other failures also go to the debug
 * output.
 */
#include "platform/single_instance.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/file.h>
#include <unistd.h>

#include "platform/debug_output.h"

namespace NPlatform
{
namespace
{
struct SHeldLocks
{
	std::mutex lock;
	std::map<std::string, int> files; // name -> descriptor
};

SHeldLocks &GetHeldLocks()
{
	static SHeldLocks held;
	return held;
}

void ReportFailure(const std::string &path, int error)
{
	const std::string text = "Single-instance lock " + path + ": " + std::to_string(error) + "\n";
	OutputDebugText(text.c_str());
}
} // namespace

std::string GetSingleInstanceLockPath(const char *name)
{
	const char *runtime = std::getenv("XDG_RUNTIME_DIR");
	// A relative value is ignored, since it would make the lock path depend on the current folder.
	if (runtime != nullptr && runtime[0] == '/')
		return std::string(runtime) + "/" + name + ".lock";
	// /tmp is shared by every user: the user id keeps their locks apart.
	return std::string("/tmp/") + name + "-" + std::to_string(getuid()) + ".lock";
}

ESingleInstanceResult AcquireSingleInstance(const char *name)
{
	SHeldLocks &held = GetHeldLocks();
	std::lock_guard<std::mutex> guard(held.lock);
	// Must come before opening: a second descriptor from a fresh open would conflict with our own
	// flock and read as taken.
	if (held.files.count(name) != 0)
		return SINGLE_INSTANCE_ACQUIRED;
	const std::string path = GetSingleInstanceLockPath(name);
	const int file = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
	if (file < 0)
	{
		ReportFailure(path, errno);
		return SINGLE_INSTANCE_FAILED;
	}
	int result;
	do
		result = flock(file, LOCK_EX | LOCK_NB);
	while (result != 0 && errno == EINTR);
	if (result != 0)
	{
		// Saved first because close may change errno.
		const int error = errno;
		close(file);
		if (error == EWOULDBLOCK)
			return SINGLE_INSTANCE_ALREADY_TAKEN;
		ReportFailure(path, error);
		return SINGLE_INSTANCE_FAILED;
	}
	held.files[name] = file;
	return SINGLE_INSTANCE_ACQUIRED;
}

void ReleaseSingleInstance(const char *name)
{
	SHeldLocks &held = GetHeldLocks();
	std::lock_guard<std::mutex> guard(held.lock);
	const auto it = held.files.find(name);
	if (it == held.files.end())
		return;
	// Closing the last descriptor drops the flock; the file stays for the next run.
	close(it->second);
	held.files.erase(it);
}
} // namespace NPlatform
