#pragma once
// A byte range of another stream seen as a stream of its own: a member stored
// uncompressed in an archive. Every read and write puts the underlying
// stream's position back where it was, so adaptors on one file must be used
// from one thread at a time.
#include "fileio/data_stream_interface.h"
#include "misc/nstl/string.h"

class CStreamRangeAdaptor : public IDataStream
{
	OBJECT_BASIC_METHODS(CStreamRangeAdaptor);
	CPtr<IDataStream> file; // keeps the archive file alive after the storage lets go of it
	nstl::string name;
	SFileStats stats;
	bool hasStats = false;
	int start = 0;
	int end = 0;
	int pos = 0; // relative to start

	// Bytes readable from the position: none beyond the end or before the start.
	int Available() const;

public:
	CStreamRangeAdaptor() = default;
	// The range [rangeStart, rangeEnd) of source; stats (may be null) are what GetStats reports.
	CStreamRangeAdaptor(IDataStream *source, int rangeStart, int rangeEnd, const char *rangeName, const SFileStats *rangeStats);
	CStreamRangeAdaptor(const CStreamRangeAdaptor &src);
	CStreamRangeAdaptor &operator=(const CStreamRangeAdaptor &src);

	int Read(void *buffer, int n) override;
	// Writes at the position without any range limit.
	int Write(const void *buffer, int n) override;
	int GetPos() const override { return pos; }
	int Seek(int offset, int origin) override;
	int GetSize() const override { return end - start; }
	bool SetSize(int) override { return false; }
	int CopyTo(IDataStream *dest, int n) override;
	bool Flush() override;
	// The statistics given at construction, or the underlying stream's with
	// the range's size and the adaptor's own name.
	bool GetStats(SFileStats *out) const override;
};
