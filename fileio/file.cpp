/*
 * Wraps one system file behind an integer handle, where -1 means closed. Open turns the flag word
 * into access, disposition and inheritance values for the platform layer and stores the full path.
 * The calls that need the file test the handle first and turn platform failures into 0, -1, false
 * or null. The name survives Close, and GetFolder, GetTitle and GetExtension work on that text
 * alone.
 */
#include "fileio/file.h"

#include "fileio/file_paths.h"
#include "platform/debug_output.h"
#include "platform/fs.h"

namespace NFile
{
namespace
{
constexpr size_t MAX_INFO_NAME = 260;
constexpr int SEEK_FROM_CURRENT_POSITION = 1;

// FILE_KEEP_CONTENTS counts only together with FILE_CREATE: 0x2000 alone still opens an existing
// file, 0x1000 creates or truncates, 0x3000 opens or creates.
NPlatform::ECreateDisposition DispositionOf(int flags)
{
	if (!(flags & FILE_CREATE))
		return NPlatform::DISPOSITION_OPEN_EXISTING;
	return (flags & FILE_KEEP_CONTENTS) ? NPlatform::DISPOSITION_OPEN_ALWAYS : NPlatform::DISPOSITION_CREATE_ALWAYS;
}

void ReportOpenFailure(const nstl::string &fullName)
{
	// Fetched before the output calls below, which could replace the last error.
	const std::string message = NPlatform::GetLastFileErrorText();
	NPlatform::OutputDebugText("CreateFile() failed: [");
	NPlatform::OutputDebugText(fullName.c_str());
	NPlatform::OutputDebugText("] ");
	if (message.empty())
		NPlatform::OutputDebugText("FormatMessage() failed!\n");
	else
		NPlatform::OutputDebugText((message + "\n").c_str());
}
} // namespace

CFile::CFile(const char *fileName, int flags)
{
	// The result is dropped here, so callers learn of a failure through IsOpen.
	Open(fileName, flags);
}

CFile::~CFile()
{
	Close();
}

bool CFile::Open(const char *fileName, int flags)
{
	uint32_t access = 0;
	switch (flags & FILE_ACCESS_MASK)
	{
	case FILE_READ: access = NPlatform::FILE_ACCESS_READ; break;
	case FILE_WRITE: access = NPlatform::FILE_ACCESS_WRITE; break;
	case FILE_READ_WRITE: access = NPlatform::FILE_ACCESS_READ | NPlatform::FILE_ACCESS_WRITE; break;
	default: return false;
	}
	// Sharing has no meaning here, but a word that names none is still refused.
	if ((flags & FILE_SHARE_MASK) > FILE_SHARE_ALL)
		return false;

	// Reached only with an accepted flag word; a refused one leaves the current file open and its
	// name unchanged.
	Close();
	// The name is replaced before the attempt, so after a failed open it holds the path that
	// failed.
	GetFullPath(name, fileName ? fileName : "");
	const bool inheritable = !(flags & FILE_NO_INHERIT);
	handle = NPlatform::OpenFile(name.c_str(), access, DispositionOf(flags), inheritable);
	if (handle >= 0)
		return true;
	ReportOpenFailure(name);
	return false;
}

void CFile::Close()
{
	if (handle >= 0)
		NPlatform::CloseFile(handle);
	// Keeps the destructor from closing the same handle again after an explicit Close.
	handle = -1;
}

int CFile::Read(void *buffer, int n)
{
	if (handle < 0 || n <= 0)
		return 0;
	const int got = NPlatform::ReadFile(handle, buffer, n);
	return got < 0 ? 0 : got;
}

int CFile::Write(const void *buffer, int n)
{
	if (handle < 0 || n <= 0)
		return 0;
	const int put = NPlatform::WriteFile(handle, buffer, n);
	return put < 0 ? 0 : put;
}

int CFile::Seek(int offset, int origin)
{
	if (handle < 0)
		return -1;
	const int64_t pos = NPlatform::SeekFile(handle, offset, origin);
	// Only the low 32 bits survive: position 4294967301 comes back as 5.
	return pos < 0 ? -1 : int(uint32_t(pos));
}

int CFile::GetPosition() const
{
	if (handle < 0)
		return -1;
	// A move by 0 bytes from the current position reports it without changing it.
	const int64_t pos = NPlatform::SeekFile(handle, 0, SEEK_FROM_CURRENT_POSITION);
	return pos < 0 ? -1 : int(uint32_t(pos));
}

bool CFile::Flush()
{
	return handle >= 0 && NPlatform::FlushFile(handle);
}

int CFile::SetLength(int)
{
	return -1;
}

bool CFile::SetTimes(const uint64_t *creation, const uint64_t *lastAccess, const uint64_t *lastWrite)
{
	return handle >= 0 && NPlatform::SetFileTimes(handle, creation, lastAccess, lastWrite);
}

bool CFile::GetInfo(SFileInfo *info) const
{
	if (handle < 0 || !info || name.size() > MAX_INFO_NAME)
		return false;
	NPlatform::SFileStatus status;
	if (!NPlatform::GetFileStatus(handle, &status))
		return false;
	info->creationTime = status.creationTime;
	info->lastWriteTime = status.lastWriteTime;
	info->lastAccessTime = status.lastAccessTime;
	info->size = uint32_t(status.size);
	info->attributes = status.attributes;
	info->name = name;
	return true;
}

int CFile::GetSize() const
{
	SFileInfo info;
	return GetInfo(&info) ? int(info.size) : -1;
}

CFile *CFile::Duplicate() const
{
	if (handle < 0)
		return nullptr;
	const int copy = NPlatform::DuplicateFile(handle);
	if (copy < 0)
		return nullptr;
	CFile *file = new CFile;
	// The new object owns the copied handle and closes it itself, independently of this one.
	file->handle = copy;
	file->name = name;
	return file;
}

nstl::string CFile::GetFolder() const
{
	const size_t slash = name.rfind('\\');
	return slash == nstl::string::npos ? nstl::string() : name.substr(0, slash + 1);
}

nstl::string CFile::GetTitle() const
{
	const size_t slash = name.rfind('\\');
	const size_t dot = name.rfind('.');
	if (slash == nstl::string::npos || dot == nstl::string::npos || dot < slash)
		return nstl::string();
	// For "C:\data\map.v2.txt" slash is 7 and dot is 14, so 6 characters from index 8 give
	// "map.v2".
	return name.substr(slash + 1, dot - slash - 1);
}

nstl::string CFile::GetExtension() const
{
	const size_t dot = name.rfind('.');
	return dot == nstl::string::npos ? nstl::string() : name.substr(dot + 1);
}
} // namespace NFile
