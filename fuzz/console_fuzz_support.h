#pragma once
// What the console-line, configuration-file and key-binding targets share: a
// registry trimmed to harmless names and put back after each input, the
// console output drained, and one in-memory file the program's own file
// reader can open by path.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>

#include <sys/mman.h>
#include <unistd.h>

#include "console/console_buffer.h"
#include "console/console_registry.h"
#include "misc/nstl/hash_map.h"

namespace NConsoleFuzz
{
using TRecords = nstl::hash_map<nstl::string, NGlobal::SRecord>;

// Removes every name the linked libraries registered but the kept ones
// ("exec", "game_writelog", commands that touch files, quit or start games).
template <size_t N> void RemoveNamesExcept(const char *const (&kept)[N])
{
	nstl::vector<nstl::string> names;
	NGlobal::ListNames(&names);
	for (const nstl::string &name : names)
	{
		const bool keep = std::any_of(std::begin(kept), std::end(kept), [&name](const char *keptName) { return name == keptName; });
		if (!keep)
			NGlobal::RemoveVar(name.c_str());
	}
}

inline bool IsSameRecord(const NGlobal::SRecord &a, const NGlobal::SRecord &b)
{
	if (a.storeLevel != b.storeLevel || a.isVariable != b.isVariable ||
		a.registrations.size() != b.registrations.size() || a.value.GetFloat() != b.value.GetFloat() ||
		a.value.GetString() != b.value.GetString())
		return false;
	for (size_t i = 0; i < a.registrations.size(); ++i)
		if (a.registrations[i].number != b.registrations[i].number)
			return false;
	return true;
}

// Back to the starting names and values; only what an input changed is
// copied, which keeps the inputs cheap.
inline void RestoreRecords(const TRecords &starting)
{
	TRecords &records = NGlobal::GetRecordsMap()->records;
	for (auto it = records.begin(); it != records.end();)
	{
		if (starting.count(it->first) == 0)
			it = records.erase(it);
		else
			++it;
	}
	for (auto it = starting.begin(); it != starting.end(); ++it)
	{
		auto current = records.find(it->first);
		if (current == records.end())
			records[it->first] = it->second;
		else if (!IsSameRecord(current->second, it->second))
			current->second = it->second;
	}
}

// Output left in the console would make every input look like a leak.
inline void DrainConsole()
{
	IConsoleBuffer *buffer = GetConsoleBuffer();
	while (buffer->ReadW(CONSOLE_CHANNEL_GENERAL) != nullptr)
	{
	}
}

// One in-memory file for the whole run (a memfd opened through its /proc
// path), rewritten per input, so no disk file is written per input.
class CMemoryFile
{
public:
	explicit CMemoryFile(const char *name)
	{
		fd = memfd_create(name, 0);
		if (fd < 0)
		{
			std::perror("memfd_create");
			std::abort();
		}
		std::snprintf(path, sizeof(path), "/proc/self/fd/%d", fd);
	}
	~CMemoryFile() { close(fd); }
	CMemoryFile(const CMemoryFile &) = delete;
	CMemoryFile &operator=(const CMemoryFile &) = delete;

	const char *GetPath() const { return path; }

	void Fill(const uint8_t *data, size_t size)
	{
		if (ftruncate(fd, 0) != 0 || (size > 0 && pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)))
		{
			std::perror("in-memory file");
			std::abort();
		}
	}

private:
	int fd = -1;
	char path[64] = {};
};
} // namespace NConsoleFuzz
