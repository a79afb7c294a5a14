#pragma once
// The named lock that keeps a second copy of the program from running. It is
// a lock file in the user's runtime folder ($XDG_RUNTIME_DIR, else /tmp),
// held with an exclusive flock for as long as the process lives (the system
// drops it when the process ends, however it ends).
#include <string>

namespace NPlatform
{
enum ESingleInstanceResult
{
	SINGLE_INSTANCE_ACQUIRED,      // this process holds the lock now
	SINGLE_INSTANCE_ALREADY_TAKEN, // another process holds it
	SINGLE_INSTANCE_FAILED,        // the lock file could not be opened or locked
};

// The lock file for a name: "<runtime folder>/<name>.lock", with the user id
// in the name when the folder is the shared /tmp.
std::string GetSingleInstanceLockPath(const char *name);
// Takes the lock of that name. The file is opened without following links
// and is not inherited by child processes. Taking a name this process already
// holds answers SINGLE_INSTANCE_ACQUIRED again.
ESingleInstanceResult AcquireSingleInstance(const char *name);
// Lets go of the lock (tests; the program keeps it until it ends).
void ReleaseSingleInstance(const char *name);
} // namespace NPlatform
