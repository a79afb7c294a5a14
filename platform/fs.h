#pragma once
// Files, folders and disk queries over POSIX, shaped as the program's file
// layer expects them: open modes of the Windows kind, Windows attribute words
// and file times (see file_time.h), program-form paths (see path_translate.h).
// Every path argument is a program path; it is translated and resolved
// without regard to case before it reaches the system.
#include <cstdint>
#include <string>

namespace NPlatform
{
constexpr int INVALID_FILE = -1;

// Attribute word bits.
constexpr uint32_t FILE_ATTR_READONLY = 0x01;
constexpr uint32_t FILE_ATTR_DIRECTORY = 0x10;
constexpr uint32_t FILE_ATTR_NORMAL = 0x80; // reported when no other bit is set
constexpr uint32_t INVALID_FILE_ATTRIBUTES = 0xffffffffu;

// Access bits of OpenFile.
constexpr uint32_t FILE_ACCESS_READ = 1;
constexpr uint32_t FILE_ACCESS_WRITE = 2;

enum ECreateDisposition
{
	DISPOSITION_OPEN_EXISTING, // the file must exist
	DISPOSITION_CREATE_ALWAYS, // created, or truncated when it exists
	DISPOSITION_OPEN_ALWAYS,   // opened, or created when missing; contents kept
};

struct SFileStatus
{
	uint64_t creationTime = 0; // file times (100 ns ticks since 1601, UTC)
	uint64_t lastAccessTime = 0;
	uint64_t lastWriteTime = 0;
	uint64_t size = 0;
	uint32_t attributes = 0;
	// Which file this is: two names with equal pairs lead to the same file.
	uint64_t volume = 0;
	uint64_t fileIndex = 0;
};

// The error of the last failed call of this layer on this thread.
int GetLastFileError();
// Sets that error; for the parts of this layer kept in their own files.
void SetLastFileError(int error);
std::string GetLastFileErrorText();

// A descriptor, or INVALID_FILE. Only regular files are opened: folders,
// FIFOs and devices are refused without waiting on them.
int OpenFile(const char *path, uint32_t access, ECreateDisposition disposition, bool inheritable);
bool CloseFile(int file);
// Count transferred, -1 on failure.
int ReadFile(int file, void *buffer, int n);
int WriteFile(int file, const void *buffer, int n);
// New position, -1 on failure (a position before the start is a failure).
int64_t SeekFile(int file, int64_t offset, int origin);
bool FlushFile(int file);
// A second descriptor on the same open file (shared position), not inherited.
int DuplicateFile(int file);
bool GetFileStatus(int file, SFileStatus *status);
// Null times stay unchanged. The creation time cannot be set here and is ignored.
bool SetFileTimes(int file, const uint64_t *creation, const uint64_t *lastAccess, const uint64_t *lastWrite);

bool GetPathStatus(const char *path, SFileStatus *status);
bool PathExists(const char *path);
// INVALID_FILE_ATTRIBUTES on failure.
uint32_t GetPathAttributes(const char *path);
// Read-only maps to the write permission bits of a file; folders keep theirs,
// as a read-only folder must still let its contents be changed.
bool SetPathAttributes(const char *path, uint32_t attributes);
// Refuses folders and read-only files.
bool RemoveFile(const char *path);
// Refuses an existing destination.
bool MovePath(const char *from, const char *to);
// Contents, permissions and last-write time; an existing destination is replaced.
bool CopyFileContents(const char *from, const char *to);
// Fails when anything exists under that name.
bool MakeFolder(const char *path);
bool RemoveFolder(const char *path);

// Program form; empty on failure.
std::string GetCurrentFolder();
bool SetCurrentFolder(const char *path);
// $TMPDIR or /tmp, program form, without a trailing separator.
std::string GetTempFolderPath();
// Bytes available to the calling user on the disk holding path; 0.0 on failure.
double GetFreeDiskBytes(const char *path);
} // namespace NPlatform
