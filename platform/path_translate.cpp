/*
 * Turns program paths into system paths and back, finding the on-disk spelling when letter case
 * differs. ToSystemPath first tries the path with only its separators changed, and on a miss
 * rebuilds it from the root or current folder down, listing a parent folder only where the exact
 * name is absent. GetFullProgramPath makes the path absolute, folds the dots as text, and then
 * sends it through ToSystemPath and ToProgramPath. No result is cached, so the answer reflects the
 * disk at the time of the call.
 */
#include "platform/path_translate.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace NPlatform
{
namespace
{
char FoldCase(char c)
{
	return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

bool EntryExists(const std::string &path)
{
	// lstat does not follow a final link, so a dangling link still counts as existing.
	struct stat st;
	return lstat(path.c_str(), &st) == 0;
}

bool IsSeparator(char c)
{
	return c == '/' || c == '\\';
}

std::vector<std::string> SplitComponents(const std::string &path)
{
	std::vector<std::string> parts;
	size_t start = 0;
	while (start <= path.size())
	{
		size_t end = start;
		while (end < path.size() && !IsSeparator(path[end]))
			++end;
		// Empty pieces are dropped: "/a//b/" gives "a" and "b", so callers must note a leading or
		// trailing separator themselves.
		if (end > start)
			parts.emplace_back(path, start, end - start);
		start = end + 1;
	}
	return parts;
}

// The entry of folder whose name equals name without regard to case; the
// bytewise smallest when several do, so the choice does not depend on the
// order the system lists them in.
bool FindEntryNoCase(const std::string &folder, const std::string &name, std::string *found)
{
	DIR *dir = opendir(folder.empty() ? "." : folder.c_str());
	if (!dir)
		return false;
	bool any = false;
	while (const dirent *entry = readdir(dir))
	{
		if (!NamesEqualNoCase(entry->d_name, name.c_str()))
			continue;
		if (!any || std::strcmp(entry->d_name, found->c_str()) < 0)
			*found = entry->d_name;
		any = true;
	}
	closedir(dir);
	return any;
}

std::string CurrentSystemFolder()
{
	std::string buffer(256, '\0');
	for (;;)
	{
		if (getcwd(buffer.data(), buffer.size()))
		{
			buffer.resize(std::strlen(buffer.c_str()));
			return buffer;
		}
		// ERANGE means the buffer is too small, so it doubles from 256 to 512 and on; other errors
		// give an empty string.
		if (errno != ERANGE)
			return std::string();
		buffer.resize(buffer.size() * 2);
	}
}
} // namespace

bool NamesEqualNoCase(const char *a, const char *b)
{
	for (;; ++a, ++b)
	{
		if (FoldCase(*a) != FoldCase(*b))
			return false;
		if (*a == 0)
			return true;
	}
}

std::string ToSystemPath(const char *path)
{
	std::string sys = path ? path : "";
	for (char &c : sys)
		if (c == '\\')
			c = '/';
	if (sys.empty() || EntryExists(sys))
		return sys;

	const bool absolute = sys[0] == '/';
	const bool trailing = sys.back() == '/';
	std::string resolved = absolute ? "/" : "";
	bool resolving = true;
	for (const std::string &part : SplitComponents(sys))
	{
		std::string name = part;
		if (resolving && part != "." && part != "..")
		{
			// resolved is empty or ends in '/', so joining needs no separator.
			const std::string exact = resolved + part;
			if (!EntryExists(exact))
			{
				// With only a folder "data" on disk and nothing in it, "Data/Foo/New.txt" becomes
				// "data/Foo/New.txt".
				std::string match;
				if (FindEntryNoCase(resolved, part, &match))
					name = match;
				else
					resolving = false; // nothing below a missing entry can exist
			}
		}
		resolved += name;
		resolved += '/';
	}
	if (!trailing && resolved.size() > 1)
		resolved.pop_back();
	return resolved;
}

std::string ToProgramPath(const std::string &systemPath)
{
	std::string result = systemPath;
	for (char &c : result)
		if (c == '/')
			c = '\\';
	return result;
}

std::string GetFullProgramPath(const char *path)
{
	if (!path || !*path)
		return std::string();
	std::string joined = path;
	if (!IsSeparator(joined[0]))
	{
		const std::string current = CurrentSystemFolder();
		if (current.empty())
			return std::string();
		joined = current + "/" + joined;
	}
	const bool trailing = IsSeparator(joined.back());

	std::vector<std::string> kept;
	for (std::string &part : SplitComponents(joined))
	{
		if (part == ".")
			continue;
		if (part == "..")
		{
			// At the root ".." has nothing to remove: "/../a" becomes "/a".
			if (!kept.empty())
				kept.pop_back();
			continue;
		}
		kept.push_back(std::move(part));
	}
	std::string normal = "/";
	for (size_t i = 0; i < kept.size(); ++i)
	{
		normal += kept[i];
		if (i + 1 < kept.size() || trailing)
			normal += '/';
	}
	return ToProgramPath(ToSystemPath(normal.c_str()));
}
} // namespace NPlatform
