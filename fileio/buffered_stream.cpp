#include "fileio/buffered_stream.h"

#include <algorithm>
#include <string>

#include "fileio/data_storage.h"
#include "platform/debug_output.h"

namespace
{
// The window of a stream that has none: zero bytes, but never a null pointer.
char g_noWindow[1];
} // namespace

////////////////////////////////////////////////////////////////////////////////
// CBufferedStream

CBufferedStream::CBufferedStream()
{
	pWindow = g_noWindow;
}

CBufferedStream::~CBufferedStream()
{
	try
	{
		Close();
	}
	catch (const SFileIOError &error)
	{
		// A destructor cannot raise; say at least that data was lost.
		NPlatform::OutputDebugText(("buffered stream: closing failed: " + error.szMessage + "\n").c_str());
	}
}

void CBufferedStream::Attach(int mode)
{
	if (!IsUsable())
		return;
	nFlags = mode & ~FLAG_DIRTY;
	FreeWindow();
	pWindow = new char[INITIAL_WINDOW];
	nCapacity = INITIAL_WINDOW;
	nBase = 0;
	nCurrent = 0;
	nDataEnd = std::max(pStream->GetSize(), 0);
	RefillAt(0);
}

void CBufferedStream::FreeWindow()
{
	if (pWindow != g_noWindow)
		delete[] pWindow;
	pWindow = g_noWindow;
	nCapacity = 0;
}

void CBufferedStream::Close()
{
	try
	{
		FlushDirty();
	}
	catch (...)
	{
		Release();
		throw;
	}
	Release();
}

void CBufferedStream::Release()
{
	FreeWindow();
	pStream = nullptr;
	nCurrent = nBase = nDataEnd = 0;
	nFlags &= ~FLAG_DIRTY;
}

int CBufferedStream::ReadAt(int position, void *dest, int n)
{
	if (!IsUsable() || pStream->Seek(position, SEEK_FROM_START) != position)
		return 0;
	return pStream->Read(dest, n);
}

int CBufferedStream::WriteAt(int position, const void *source, int n)
{
	if (!IsUsable() || pStream->Seek(position, SEEK_FROM_START) != position)
		return 0;
	return pStream->Write(source, n);
}

void CBufferedStream::FlushDirty()
{
	if (!(nFlags & FLAG_DIRTY))
		return;
	nFlags &= ~FLAG_DIRTY;
	if (nCurrent > 0 && WriteAt(nBase, pWindow, nCurrent) != nCurrent)
		throw SFileIOError("write error");
	RaiseDataEnd();
}

void CBufferedStream::RefillAt(int position)
{
	FlushDirty();
	RaiseDataEnd();
	const int current = GetPosition();
	const int size = nDataEnd + nBase;
	const int count = std::clamp(size - position, 0, nCapacity);
	if (count > 0 && ReadAt(position, pWindow, count) != count)
		throw SFileIOError("read error");
	// Bytes past the data read as zero, so a gap left by a seek is written as zeros.
	std::fill(pWindow + count, pWindow + nCapacity, 0);
	nBase = position;
	nCurrent = current - position;
	nDataEnd = size - position;
}

void CBufferedStream::GrowWindow(int n)
{
	if (n + INITIAL_WINDOW < nCapacity)
		return;
	const int capacity = n + INITIAL_WINDOW;
	char *window = new char[capacity];
	std::copy(pWindow, pWindow + nCapacity, window);
	std::fill(window + nCapacity, window + capacity, 0);
	FreeWindow();
	pWindow = window;
	nCapacity = capacity;
}

// A window grown to hold n bytes is filled again from its own start, as long
// as that still puts n bytes after the position; otherwise (the position lies
// far into the old window) it is filled from the position, so a reader of the
// window never runs past what was read.
void CBufferedStream::ReserveRead(int n)
{
	if (n <= nCapacity - nCurrent)
		return;
	if (nCapacity < n)
	{
		GrowWindow(n);
		if (n <= nCapacity - nCurrent)
		{
			RefillAt(nBase);
			return;
		}
	}
	RefillAt(GetPosition());
}

void CBufferedStream::ReserveWrite(int n)
{
	ReserveRead(n);
}

void CBufferedStream::Flush()
{
	if (nCurrent != 0)
		RefillAt(GetPosition());
}

void CBufferedStream::ReadSlow(void *dest, int n)
{
	if (n <= nCapacity)
	{
		if (nCurrent != 0)
			RefillAt(GetPosition());
		std::memcpy(dest, pWindow + nCurrent, n);
		nCurrent += n;
		return;
	}
	// Larger than the window: straight from the underlying stream.
	FlushDirty();
	const int position = GetPosition();
	if (ReadAt(position, dest, n) != n)
		throw SFileIOError("read size mismatch");
	nCurrent += n;
	RefillAt(position + n);
}

void CBufferedStream::WriteSlow(const void *source, int n)
{
	if (n <= nCapacity)
	{
		if (nCurrent != 0)
			RefillAt(GetPosition());
		Write(source, n);
		return;
	}
	FlushDirty();
	const int position = GetPosition();
	if (WriteAt(position, source, n) != n)
		throw SFileIOError("write size mismatch");
	nCurrent += n;
	RaiseDataEnd();
	RefillAt(position + n);
}

void CBufferedStream::Seek(int position)
{
	RaiseDataEnd();
	if (position >= nBase && position - nBase < nCapacity)
	{
		// Moving back inside a dirty window: write it first, since a flush
		// only writes up to the current position.
		if (position < GetPosition())
			FlushDirty();
		nCurrent = position - nBase;
		return;
	}
	FlushDirty();
	nCurrent = position - nBase;
	if (position != nBase)
		RefillAt(position);
}

////////////////////////////////////////////////////////////////////////////////
// CFileStream

CFileStream::CFileStream(IDataStream *stream)
{
	pStream = stream;
	Attach(FLAG_READ_WRITE);
}

CFileStream::CFileStream(const char *name, int mode)
{
	Open(name, mode);
}

void CFileStream::Open(const char *name, int mode)
{
	Close();
	// Data-relative names, resolved by the data storage.
	const int storageMode = 1;
	IDataStream *stream = nullptr;
	if ((mode & FLAG_READ_WRITE) == FLAG_READ_WRITE)
		stream = NFile::OpenReadWrite(name, storageMode);
	else if (mode & FLAG_READ)
		stream = NFile::OpenRead(name, storageMode);
	else
		stream = NFile::OpenWrite(name, storageMode);
	CPtr<IDataStream> opened(stream);
	if (!opened || opened->IsContentsDestroyed())
		throw SFileIOError(std::string("error opening file ") + name);
	pStream = opened;
	Attach(mode);
}

void CFileStream::FlushToStorage()
{
	FlushDirty();
	if (pStream && !pStream->IsContentsDestroyed())
		pStream->Flush();
}
