#pragma once
// A file handle with the program's integer open-flag word. The layer never
// throws: failures come back as false, 0 or -1.
#include <cstdint>

#include "misc/nstl/string.h"

namespace NFile
{
// Open flag word.
constexpr int FILE_ACCESS_MASK = 0x3;     // 0 read, 1 write, 2 read and write; 3 is refused
constexpr int FILE_READ = 0x0;
constexpr int FILE_WRITE = 0x1;
constexpr int FILE_READ_WRITE = 0x2;
constexpr int FILE_SHARE_MASK = 0x70;     // 0x00-0x40 valid; 0x50-0x70 are refused
constexpr int FILE_SHARE_NONE = 0x10;
constexpr int FILE_SHARE_READ = 0x20;
constexpr int FILE_SHARE_WRITE = 0x30;
constexpr int FILE_SHARE_ALL = 0x40;
constexpr int FILE_NO_INHERIT = 0x80;     // not handed to child processes
constexpr int FILE_CREATE = 0x1000;       // create, truncating an existing file...
constexpr int FILE_KEEP_CONTENTS = 0x2000; // ...unless this is set too: open or create

// Filled by CFile::GetInfo.
struct SFileInfo
{
	uint64_t creationTime = 0; // 100 ns ticks since 1601, UTC
	uint64_t lastWriteTime = 0;
	uint64_t lastAccessTime = 0;
	uint32_t size = 0; // the low 32 bits of the file size
	uint32_t attributes = 0;
	nstl::string name; // the full path
};

class CFile
{
	int handle = -1;
	nstl::string name;

public:
	CFile() = default;
	CFile(const char *fileName, int flags);
	CFile(const CFile &) = delete;
	CFile &operator=(const CFile &) = delete;
	virtual ~CFile();

	// A file already open is closed first. The failure of the system call is
	// reported on the debugger output; refused flag words are not.
	bool Open(const char *fileName, int flags);
	void Close();
	bool IsOpen() const { return handle >= 0; }

	// Counts; 0 when closed, when n <= 0 or on failure.
	int Read(void *buffer, int n);
	int Write(const void *buffer, int n);
	// The new position (low 32 bits); -1 when closed or before the start.
	int Seek(int offset, int origin);
	// The current position as Seek reports it; -1 when closed.
	int GetPosition() const;
	bool Flush();
	// Not supported: -1.
	int SetLength(int n);
	// Null times are left as they are.
	bool SetTimes(const uint64_t *creation, const uint64_t *lastAccess, const uint64_t *lastWrite);
	// False when closed, when the name is longer than 260 characters or the system call fails.
	bool GetInfo(SFileInfo *info) const;
	// -1 on failure.
	int GetSize() const;
	// A second object on a duplicate handle (sharing the position) with the same
	// name; null when closed or when duplication fails. The caller deletes it.
	CFile *Duplicate() const;

	const nstl::string &GetName() const { return name; }
	// Up to and including the last `\`; empty when none.
	nstl::string GetFolder() const;
	// Strictly between the last `\` and the last `.`; empty when either is missing or the dot comes first.
	nstl::string GetTitle() const;
	// After the last `.`; empty when none.
	nstl::string GetExtension() const;
};
} // namespace NFile
