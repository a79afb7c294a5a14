#pragma once
// The random-access byte stream that every opened file is: a loose file
// (CWinFile), a buffer in memory (CMemFile) or a byte range of another stream
// (CStreamRangeAdaptor, a stored archive member).
#include <cstdint>

#include "misc/object_base.h"

// Statistics of a stream. Times are MS-DOS date-times of local time: the date in
// the high 16 bits, the time in the low 16; a later moment compares greater.
struct SFileStats
{
	const char *pszName = nullptr;
	uint32_t nSize = 0;
	uint32_t nMode = 0; // bit 0 readable, bit 1 writable
	uint32_t ctime = 0;
	uint32_t mtime = 0;
	uint32_t atime = 0;
};

enum EStreamMode : uint32_t
{
	STREAM_READ = 1,
	STREAM_WRITE = 2,
	STREAM_READ_WRITE = 3,
};

enum ESeekOrigin : int
{
	SEEK_FROM_START = 0,
	SEEK_FROM_CURRENT = 1,
	SEEK_FROM_END = 2,
};

// The position a seek gives for streams that keep their own position over a
// known size (memory files, ranges of other streams); other origins leave it.
inline int SeekPosition(int pos, int size, int offset, int origin)
{
	switch (origin)
	{
	case SEEK_FROM_START: return offset;
	case SEEK_FROM_CURRENT: return pos + offset;
	case SEEK_FROM_END: return size + offset;
	default: return pos;
	}
}

class IDataStream : public CObjectBase
{
public:
	// Count read, or -1 when the stream is not open for reading.
	virtual int Read(void *buffer, int n) = 0;
	// Count written, or -1 when the stream is not open for writing.
	virtual int Write(const void *buffer, int n) = 0;
	virtual int GetPos() const = 0;
	// New position.
	virtual int Seek(int offset, int origin) = 0;
	virtual int GetSize() const = 0;
	virtual bool SetSize(int n) = 0;
	// Copies n bytes from the current position; the total the destination reported written, or -1.
	virtual int CopyTo(IDataStream *dest, int n) = 0;
	virtual bool Flush() = 0;
	virtual bool GetStats(SFileStats *stats) const = 0;
};
