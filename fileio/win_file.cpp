/*
 * Adapts a disk file to the stream interface. An open call records the name and an access mode,
 * and that mode then decides whether Read, Write and CopyTo reach the file or return -1. Position,
 * seek, size and flush calls go straight to the file object. The two factory functions hand back a
 * stream only when its file opened.
 */
#include "fileio/win_file.h"

#include "misc/nstl/vector.h"
#include "platform/file_time.h"

namespace
{
constexpr int COPY_PIECE = 1 << 20;

// Zero when the time cannot be held as an MS-DOS date-time.
uint32_t ToDosDateTime(uint64_t fileTime)
{
	uint32_t dos = 0;
	if (!NPlatform::FileTimeToLocalDosDateTime(fileTime, &dos))
		return 0;
	return dos;
}
} // namespace

bool CWinFile::Open(const char *fileName, bool read)
{
	// Name and mode are set before the open is tried, so they describe the request even when it
	// fails.
	name = fileName ? fileName : "";
	mode = read ? STREAM_READ : STREAM_WRITE;
	return file.Open(name.c_str(), read ? NFile::FILE_READ : NFile::FILE_CREATE | NFile::FILE_WRITE);
}

bool CWinFile::OpenReadWrite(const char *fileName)
{
	name = fileName ? fileName : "";
	mode = STREAM_READ_WRITE;
	return file.Open(name.c_str(), NFile::FILE_CREATE | NFile::FILE_KEEP_CONTENTS | NFile::FILE_READ_WRITE);
}

int CWinFile::Read(void *buffer, int n)
{
	if (!(mode & STREAM_READ))
		return -1;
	return file.Read(buffer, n);
}

int CWinFile::Write(const void *buffer, int n)
{
	if (!(mode & STREAM_WRITE))
		return -1;
	return file.Write(buffer, n);
}

int CWinFile::GetPos() const
{
	return file.GetPosition();
}

int CWinFile::Seek(int offset, int origin)
{
	return file.Seek(offset, origin);
}

int CWinFile::GetSize() const
{
	return file.GetSize();
}

bool CWinFile::SetSize(int n)
{
	return file.SetLength(n) >= 0;
}

int CWinFile::CopyTo(IDataStream *dest, int n)
{
	if (!(mode & STREAM_WRITE))
		return -1;
	// With n <= 0 a piece of zero bytes would never end the loop below.
	if (n <= 0)
		return 0;
	// With n = 10 the buffer has 10 bytes and one pass is enough; 2.5 MB takes two passes of 1 MB
	// and leaves 0.5 MB for the read after the loop.
	const int piece = n < COPY_PIECE ? n : COPY_PIECE;
	nstl::vector<char> buffer(piece);
	int total = 0;
	int remaining = n;
	while (remaining >= piece)
	{
		const int got = file.Read(buffer.data(), piece);
		total += dest->Write(buffer.data(), got);
		remaining -= got;
		if (got < piece)
			return total;
	}
	if (remaining > 0)
	{
		const int got = file.Read(buffer.data(), remaining);
		total += dest->Write(buffer.data(), got);
	}
	return total;
}

bool CWinFile::Flush()
{
	return file.Flush();
}

bool CWinFile::GetStats(SFileStats *stats) const
{
	if (!stats)
		return false;
	NFile::SFileInfo info;
	if (!file.GetInfo(&info))
		return false;
	stats->pszName = name.c_str();
	stats->nSize = info.size;
	stats->nMode = mode;
	// A time that cannot be converted is reported as 0 and the call still succeeds.
	stats->ctime = ToDosDateTime(info.creationTime);
	stats->mtime = ToDosDateTime(info.lastWriteTime);
	stats->atime = ToDosDateTime(info.lastAccessTime);
	return true;
}

CWinFile *CreateWinFile(const char *fileName, bool read)
{
	CWinFile *stream = new CWinFile;
	if (stream->Open(fileName, read))
		return stream;
	delete stream; // never referenced yet
	return nullptr;
}

CWinFile *CreateWinFileReadWrite(const char *fileName)
{
	CWinFile *stream = new CWinFile;
	if (stream->OpenReadWrite(fileName))
		return stream;
	delete stream;
	return nullptr;
}
