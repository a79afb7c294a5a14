#pragma once
// Replacing a whole file so that a failure never costs the old contents: the
// new bytes go to a temporary file in the same folder, reach the disk, and
// only then is the temporary renamed over the old file. A full disk or any
// other failure leaves the old file as it was and no temporary behind.
#include <cstddef>

namespace NPlatform
{
// The path is a program path. A symbolic link at the path keeps pointing at
// the same file, which gets the new contents; an existing file keeps its
// permissions. False (with the error kept for GetLastFileError) on failure.
bool ReplaceFileContents(const char *path, const void *data, size_t size);
// The same for a path in the system's own form, as tools take it.
bool ReplaceSystemFileContents(const char *sysPath, const void *data, size_t size);
} // namespace NPlatform
