/*
 * Lists the entries of one folder that match a wildcard mask. FindFolderEntries splits the pattern
 * into folder and mask, filters the names it reads through MatchesWildcardMask, fills in each
 * match from statx and sorts the result. Matching and sorting share FoldCase, so both treat letter
 * case alike.
 */
#include "platform/folder_search.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/file_status_posix.h"
#include "platform/path_translate.h"

namespace NPlatform
{
namespace
{
// Folds ASCII letters only; the bytes of a multi-byte character compare exactly.
char FoldCase(char c)
{
	return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

bool MatchFrom(const char *name, const char *mask)
{
	// Iterative glob with one backtrack point: linear in practice, never exponential.
	const char *starMask = nullptr;
	const char *starName = nullptr;
	while (*name)
	{
		if (*mask == '*')
		{
			starMask = ++mask;
			starName = name;
		}
		else if (*mask == '?' || (*mask && FoldCase(*mask) == FoldCase(*name)))
		{
			++mask;
			++name;
		}
		else if (starMask)
		{
			// On a mismatch the last star swallows one more character and matching resumes after
			// it: with "*ab" against "aab", the first try fails at the second 'a' and the retry
			// from there succeeds.
			mask = starMask;
			name = ++starName;
		}
		else
			return false;
	}
	// Stars left at the end may stand for nothing.
	while (*mask == '*')
		++mask;
	return *mask == 0;
}

int SortRank(const std::string &name)
{
	if (name == ".")
		return 0;
	if (name == "..")
		return 1;
	return 2;
}

bool EntryBefore(const SFolderEntry &a, const SFolderEntry &b)
{
	const int ra = SortRank(a.name), rb = SortRank(b.name);
	if (ra != rb)
		return ra < rb;
	const size_t n = std::min(a.name.size(), b.name.size());
	for (size_t i = 0; i < n; ++i)
	{
		const char ca = FoldCase(a.name[i]), cb = FoldCase(b.name[i]);
		if (ca != cb)
			return (unsigned char)ca < (unsigned char)cb;
	}
	if (a.name.size() != b.name.size())
		return a.name.size() < b.name.size();
	// Names that differ only in case, such as "A" and "a", are ordered by their bytes, so the
	// order does not depend on how the folder was read.
	return a.name < b.name;
}
} // namespace

bool MatchesWildcardMask(const char *name, const char *mask)
{
	if (!name || !mask || !*mask)
		return false;
	if (MatchFrom(name, mask))
		return true;
	const size_t len = std::strlen(mask);
	// Applies only to names without a dot: "readme" fails against "read*.*" but matches the stem
	// "read*".
	if (len >= 2 && mask[len - 2] == '.' && mask[len - 1] == '*' && !std::strchr(name, '.'))
	{
		const std::string stem(mask, len - 2);
		return MatchFrom(name, stem.c_str());
	}
	return false;
}

bool FindFolderEntries(const char *pattern, std::vector<SFolderEntry> *entries)
{
	entries->clear();
	const std::string text = pattern ? pattern : "";
	const size_t cut = text.find_last_of("\\/");
	const std::string mask = cut == std::string::npos ? text : text.substr(cut + 1);
	// The separator stays with the folder, so a pattern in the root keeps "/" instead of an empty
	// folder: "data\*.txt" splits into "data\" and "*.txt".
	const std::string folder = cut == std::string::npos ? "." : text.substr(0, cut + 1);
	const std::string sysFolder = ToSystemPath(folder.c_str());
	if (mask.empty())
		return false;

	DIR *dir = opendir(sysFolder.c_str());
	if (!dir)
		return false;
	const int dirFd = dirfd(dir);
	while (const dirent *entry = readdir(dir))
	{
		if (!MatchesWildcardMask(entry->d_name, mask.c_str()))
			continue;
		struct statx st;
		// Links are followed first, so the entry describes the target; a dangling link is then
		// described by itself.
		if (statx(dirFd, entry->d_name, 0, STATX_BASIC_STATS | STATX_BTIME, &st) != 0 &&
			statx(dirFd, entry->d_name, AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, &st) != 0)
			continue; // vanished while we listed
		const SFileStatus status = StatusFromStatx(st);
		SFolderEntry found;
		found.attributes = status.attributes;
		found.creationTime = status.creationTime;
		found.lastAccessTime = status.lastAccessTime;
		found.lastWriteTime = status.lastWriteTime;
		found.size = status.size;
		found.volume = status.volume;
		found.fileIndex = status.fileIndex;
		found.name = entry->d_name;
		entries->push_back(std::move(found));
	}
	closedir(dir);
	std::sort(entries->begin(), entries->end(), EntryBefore);
	return !entries->empty();
}
} // namespace NPlatform
