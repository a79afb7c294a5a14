#pragma once
// The random-access stream over a growable buffer in memory.
#include <cstdint>

#include "fileio/data_stream_interface.h"
#include "misc/nstl/string.h"
#include "misc/nstl/vector.h"

class CMemFile : public IDataStream
{
	OBJECT_BASIC_METHODS(CMemFile);
	nstl::vector<uint8_t> buffer; // its length is the stream's size
	int pos = 0;
	nstl::string name;
	SFileStats stats; // nMode is the open mode; pszName points at name once set

	// Bytes readable from the position: none beyond the end or before the start.
	int Available() const;

public:
	// Empty, 1,024 bytes reserved, read and write.
	CMemFile();
	// Exactly size bytes, position 0.
	CMemFile(int size, uint32_t mode);
	CMemFile(const CMemFile &src);
	CMemFile &operator=(const CMemFile &src);

	// Copies the six words (the mode among them) and keeps its own copy of the name.
	void SetStats(const SFileStats &newStats);
	// Grows the buffer to n bytes (new bytes zero), reserving 30% more.
	void EnsureSize(int n);
	uint8_t *GetBuffer() { return buffer.data(); }
	const uint8_t *GetBuffer() const { return buffer.data(); }

	int Read(void *dest, int n) override;
	int Write(const void *src, int n) override;
	int GetPos() const override { return pos; }
	int Seek(int offset, int origin) override;
	int GetSize() const override { return int(buffer.size()); }
	bool SetSize(int n) override;
	// Only a stream open for writing copies, as the other streams have it.
	int CopyTo(IDataStream *dest, int n) override;
	bool Flush() override { return true; }
	// The statistics given, with the current size.
	bool GetStats(SFileStats *out) const override;
};

// An empty memory file without references.
CMemFile *CreateMemFile();
