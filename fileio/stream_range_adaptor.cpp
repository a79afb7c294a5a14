/*
 * Presents the bytes from start up to end of another stream as a stream with its own position.
 * Read and Write save the underlying position, move to start + pos, transfer, and put it back;
 * CopyTo goes through Read.
 */
#include "fileio/stream_range_adaptor.h"

#include "misc/nstl/vector.h"

CStreamRangeAdaptor::CStreamRangeAdaptor(IDataStream *source, int rangeStart, int rangeEnd, const char *rangeName, const SFileStats *rangeStats)
	: file(source), name(rangeName ? rangeName : ""), start(rangeStart), end(rangeEnd)
{
	if (rangeStats)
	{
		stats = *rangeStats;
		// Points into this object's own name, not the caller's string, so both copy operations
		// must set it again.
		stats.pszName = name.c_str();
		hasStats = true;
	}
}

CStreamRangeAdaptor::CStreamRangeAdaptor(const CStreamRangeAdaptor &src)
	: IDataStream(src), file(src.file), name(src.name), stats(src.stats), hasStats(src.hasStats), start(src.start), end(src.end), pos(src.pos)
{
	if (hasStats)
		stats.pszName = name.c_str();
}

CStreamRangeAdaptor &CStreamRangeAdaptor::operator=(const CStreamRangeAdaptor &src)
{
	if (this == &src)
		return *this;
	IDataStream::operator=(src);
	file = src.file;
	name = src.name;
	stats = src.stats;
	hasStats = src.hasStats;
	start = src.start;
	end = src.end;
	pos = src.pos;
	if (hasStats)
		stats.pszName = name.c_str();
	return *this;
}

int CStreamRangeAdaptor::Available() const
{
	const int size = GetSize();
	// For a range of 50 bytes, position 40 leaves 10, while 60 or -1 leaves 0.
	return (pos < 0 || pos >= size) ? 0 : size - pos;
}

int CStreamRangeAdaptor::Read(void *buffer, int n)
{
	const int available = Available();
	const int count = n < available ? n : available;
	// Also catches a negative n, which would otherwise pass through the minimum above.
	if (count <= 0 || !file)
		return 0;
	const int saved = file->GetPos();
	file->Seek(start + pos, SEEK_FROM_START);
	const int got = file->Read(buffer, count);
	file->Seek(saved, SEEK_FROM_START);
	// The position moves by what was really read, and a failure leaves it in place.
	if (got > 0)
		pos += got;
	return got;
}

int CStreamRangeAdaptor::Write(const void *buffer, int n)
{
	if (!file)
		return -1; // an adaptor that was reset has nothing to write to
	const int saved = file->GetPos();
	file->Seek(start + pos, SEEK_FROM_START);
	const int put = file->Write(buffer, n);
	file->Seek(saved, SEEK_FROM_START);
	// A refusal (-1) must not move the position backwards.
	if (put > 0)
		pos += put;
	return put;
}

int CStreamRangeAdaptor::Seek(int offset, int origin)
{
	pos = SeekPosition(pos, GetSize(), offset, origin);
	return pos;
}

int CStreamRangeAdaptor::CopyTo(IDataStream *dest, int n)
{
	// Only what the range still holds is read, so the buffer never exceeds the member.
	const int available = Available();
	const int count = n < available ? n : available;
	if (count <= 0)
		return 0;
	nstl::vector<char> buffer(count);
	const int got = Read(buffer.data(), count);
	if (got < 0)
		return -1;
	// The position has already advanced by the bytes read, even if dest takes fewer.
	return dest->Write(buffer.data(), got);
}

bool CStreamRangeAdaptor::Flush()
{
	return file && file->Flush();
}

bool CStreamRangeAdaptor::GetStats(SFileStats *out) const
{
	if (!out)
		return false;
	if (hasStats)
	{
		*out = stats;
		return true;
	}
	if (!file)
		return false;
	// The underlying stream fills everything first; its size and name are then replaced, so this
	// order matters.
	file->GetStats(out);
	out->nSize = uint32_t(GetSize());
	out->pszName = name.c_str();
	return true;
}
