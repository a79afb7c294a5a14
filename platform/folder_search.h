#pragma once
// Folder enumeration with the program's wildcard masks: '*' stands for any
// run of characters, '?' for exactly one, letters match without regard to
// case, and a mask ending in ".*" also matches names without that dot part
// (so "*.*" matches every name, also one without a dot). "." and ".." are
// listed like any other entry, first, then the rest in case-insensitive name
// order so that every run sees the same order.
#include <cstdint>
#include <string>
#include <vector>

namespace NPlatform
{
struct SFolderEntry
{
	uint32_t attributes = 0; // as GetPathAttributes reports them
	uint64_t creationTime = 0;
	uint64_t lastAccessTime = 0;
	uint64_t lastWriteTime = 0;
	uint64_t size = 0;
	uint64_t volume = 0; // with fileIndex, which file or folder the entry leads to
	uint64_t fileIndex = 0;
	std::string name;
};

bool MatchesWildcardMask(const char *name, const char *mask);

// The entries matching a pattern: a program path whose last component (after
// the last `\` or `/`) is the mask. False, with no entries, when the folder
// cannot be read or nothing matches.
bool FindFolderEntries(const char *pattern, std::vector<SFolderEntry> *entries);
} // namespace NPlatform
