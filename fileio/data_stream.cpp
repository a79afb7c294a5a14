#include "fileio/data_stream.h"

#include <algorithm>
#include <climits>
#include <new>

namespace
{
const int INITIAL_MEMORY_CAPACITY = 32;
const int MEMORY_SLACK = 64;

// A zeroed buffer of the given size. Sizes are computed in 64 bits: one that
// does not fit a stream's int positions, or that the system refuses, is a
// stream error rather than a wrapped size or an uncaught exception.
char *AllocateBuffer(int64_t size)
{
	if (size < 0 || size > INT_MAX)
		throw SFileIOError("out of memory");
	try
	{
		return new char[static_cast<size_t>(size)]();
	}
	catch (const std::bad_alloc &)
	{
		throw SFileIOError("out of memory");
	}
}
} // namespace

void CDataStream::ReadOverflow(void *dest, int n)
{
	// A position moved past the data by a seek counts as data, as in GetSize.
	RaiseDataEnd();
	if (n > 0)
		std::memset(dest, 0, n);
	const int left = nDataEnd - nCurrent;
	if (left > 0)
		Read(dest, left);
	throw SFileIOError("read overflow");
}

////////////////////////////////////////////////////////////////////////////////
// CMemoryStream

CMemoryStream::CMemoryStream()
{
	pWindow = new char[INITIAL_MEMORY_CAPACITY]();
	nCapacity = INITIAL_MEMORY_CAPACITY;
}

CMemoryStream::CMemoryStream(const CMemoryStream &src) : CDataStream()
{
	pWindow = new char[src.nCapacity];
	std::memcpy(pWindow, src.pWindow, src.nCapacity);
	nCapacity = src.nCapacity;
	nCurrent = src.nCurrent;
	nDataEnd = src.nDataEnd;
	nFlags = src.nFlags;
}

CMemoryStream &CMemoryStream::operator=(const CMemoryStream &src)
{
	if (this == &src)
		return *this;
	char *copy = new char[src.nCapacity];
	std::memcpy(copy, src.pWindow, src.nCapacity);
	delete[] pWindow;
	pWindow = copy;
	nCapacity = src.nCapacity;
	nCurrent = src.nCurrent;
	nDataEnd = src.nDataEnd;
	nFlags = src.nFlags;
	return *this;
}

CMemoryStream::~CMemoryStream()
{
	delete[] pWindow;
}

void CMemoryStream::Grow(int64_t n)
{
	if (n <= nCapacity)
		return;
	if (n > INT_MAX)
		throw SFileIOError("out of memory");
	// Near the limit of int positions the doubling gives way to what fits.
	const int capacity = static_cast<int>(std::min<int64_t>(2 * n + MEMORY_SLACK, INT_MAX));
	char *buffer = AllocateBuffer(capacity);
	std::memcpy(buffer, pWindow, nCapacity);
	delete[] pWindow;
	pWindow = buffer;
	nCapacity = capacity;
}

void CMemoryStream::WriteSlow(const void *source, int n)
{
	Grow(static_cast<int64_t>(nCurrent) + n);
	nFlags |= FLAG_DIRTY;
	std::memcpy(pWindow + nCurrent, source, n);
	nCurrent += n;
}

void CMemoryStream::Seek(int position)
{
	RaiseDataEnd();
	Grow(position);
	nCurrent = position;
}

void CMemoryStream::SetSize(int n)
{
	char *buffer = AllocateBuffer(static_cast<int64_t>(n) + MEMORY_SLACK);
	delete[] pWindow;
	pWindow = buffer;
	nCapacity = n + MEMORY_SLACK;
	nDataEnd = n;
	nCurrent = 0;
}

void CMemoryStream::SetSizeKeepContents(int n)
{
	Grow(n);
	nDataEnd = n;
	nCurrent = 0;
}

void CMemoryStream::Append(const CMemoryStream &src)
{
	// Copy the source size first: appending a stream to itself doubles it.
	const int n = src.nDataEnd > src.nCurrent ? src.nDataEnd : src.nCurrent;
	Seek(GetSize());
	Grow(static_cast<int64_t>(nCurrent) + n);
	Write(src.pWindow, n);
}

void CMemoryStream::ReadFrom(CDataStream &source, int n)
{
	SetSize(n);
	source.Read(pWindow, n);
	Seek(0);
}

////////////////////////////////////////////////////////////////////////////////
// CBitStream

void CBitStream::Reserve(int n)
{
	// Writing past the reserved room: make the stream larger. Offsets into
	// the window stay valid across the move.
	CDataStream *base = pStream;
	base->nCurrent = nPos;
	base->ReserveWrite(std::max(n, base->nCapacity));
	pData = reinterpret_cast<uint8_t *>(base->pWindow);
	nLimit = base->nCapacity;
}

void CBitStream::ThrowOverflow()
{
	throw SFileIOError("read overflow");
}
