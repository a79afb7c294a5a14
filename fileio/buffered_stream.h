#pragma once
// Buffered sequential streams over a random-access IDataStream: a window of at
// least 1 KB that is refilled and flushed as the position moves. CFileStream
// binds one to a file of the data storage.
#include "fileio/data_stream.h"
#include "fileio/data_stream_interface.h"

class CBufferedStream : public CDataStream
{
public:
	static constexpr int INITIAL_WINDOW = 1024;

	CBufferedStream();
	~CBufferedStream() override;

	void Flush() override;
	void Seek(int position) override;
	// Writes what is dirty, frees the window and lets the underlying stream go.
	void Close();

	int GetWindowCapacity() const { return nCapacity; }

protected:
	CPtr<IDataStream> pStream;

	// Binds the window to pStream with the given flags (2 read, 4 write, 6 both);
	// nothing happens when the stream is missing or its contents are destroyed.
	void Attach(int mode);
	// Bytes actually transferred; 0 when the underlying stream is unusable.
	virtual int ReadAt(int position, void *dest, int n);
	virtual int WriteAt(int position, const void *source, int n);

	void ReserveRead(int n) override;
	void ReserveWrite(int n) override;
	void ReadSlow(void *dest, int n) override;
	void WriteSlow(const void *source, int n) override;

	// Writes the window from its start to the current position when dirty.
	void FlushDirty();

private:
	bool IsUsable() const { return pStream && !pStream->IsContentsDestroyed(); }
	// Loads the window so that it starts at stream position p, keeping the
	// position and the size.
	void RefillAt(int position);
	// Makes the window at least n + 1024 bytes, keeping its contents.
	void GrowWindow(int n);
	void FreeWindow();
	// Back to the state of a stream with nothing attached.
	void Release();
};

class CFileStream : public CBufferedStream
{
public:
	CFileStream() = default;
	// Reads and writes an open stream (mode 6); takes a plain reference.
	explicit CFileStream(IDataStream *stream);
	// Opens a data-relative file name; see Open.
	CFileStream(const char *name, int mode);

	// Closes what was open and opens name through the data storage: for
	// reading and writing with mode 6, for reading with mode 2, for writing
	// (created or truncated) otherwise. Raises "error opening file " + name.
	void Open(const char *name, int mode);
	// Flushes the window and then the underlying stream.
	void FlushToStorage();
};
