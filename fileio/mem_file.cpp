/*
 * Reads and writes bytes at one position in a growable vector whose length is the stream's size.
 * Read, Write and CopyTo first test the mode bits and answer -1 when refused, then work from the
 * position and advance it. Write grows the vector through EnsureSize, so pointers from GetBuffer
 * hold only until the next growth.
 */
#include "fileio/mem_file.h"

#include <cstring>

#include "misc/class_registry.h"

REGISTER_CLASS(0x100A0C00, CMemFile)

namespace
{
constexpr int INITIAL_CAPACITY = 1024;
} // namespace

CMemFile::CMemFile()
{
	buffer.reserve(INITIAL_CAPACITY);
	stats.nMode = STREAM_READ_WRITE;
}

CMemFile::CMemFile(int size, uint32_t mode) : buffer(size > 0 ? size_t(size) : 0)
{
	stats.nMode = mode;
}

CMemFile::CMemFile(const CMemFile &src) : IDataStream(src), buffer(src.buffer), pos(src.pos), name(src.name), stats(src.stats)
{
	// The copied pointer still refers to the source's string, so it is turned to this object's own
	// copy. Null stays null: no name was set.
	if (stats.pszName)
		stats.pszName = name.c_str();
}

CMemFile &CMemFile::operator=(const CMemFile &src)
{
	if (this == &src)
		return *this;
	IDataStream::operator=(src);
	buffer = src.buffer;
	pos = src.pos;
	name = src.name;
	stats = src.stats;
	if (stats.pszName)
		stats.pszName = name.c_str();
	return *this;
}

void CMemFile::SetStats(const SFileStats &newStats)
{
	name = newStats.pszName ? newStats.pszName : "";
	stats = newStats;
	stats.pszName = name.c_str();
}

void CMemFile::EnsureSize(int n)
{
	if (n <= 0 || size_t(n) <= buffer.size())
		return;
	// For 2,000 bytes this reserves 2,600, so a run of small writes seldom reallocates. The
	// product is taken in 64 bits because n * 13 leaves the int range above about 165 million.
	buffer.reserve(size_t(int64_t(n) * 13 / 10));
	buffer.resize(size_t(n), 0);
}

int CMemFile::Available() const
{
	const int size = GetSize();
	return (pos < 0 || pos >= size) ? 0 : size - pos;
}

int CMemFile::Read(void *dest, int n)
{
	if (!(stats.nMode & STREAM_READ))
		return -1;
	const int available = Available();
	// A negative n makes count negative, which the next test turns into 0 bytes read.
	const int count = n < available ? n : available;
	if (count <= 0)
		return 0;
	std::memcpy(dest, buffer.data() + pos, size_t(count));
	pos += count;
	return count;
}

int CMemFile::Write(const void *src, int n)
{
	if (!(stats.nMode & STREAM_WRITE))
		return -1;
	// Nothing goes before the start of the buffer.
	if (n <= 0 || pos < 0)
		return 0;
	// Writing past the end fills the gap with zeros: size 10, position 15 and 5 bytes give size 20
	// with bytes 10 to 14 zero. The buffer's address is taken afterwards, as growth may move it.
	EnsureSize(pos + n);
	std::memcpy(buffer.data() + pos, src, size_t(n));
	pos += n;
	return n;
}

int CMemFile::Seek(int offset, int origin)
{
	pos = SeekPosition(pos, GetSize(), offset, origin);
	return pos;
}

bool CMemFile::SetSize(int n)
{
	if (n < 0)
		return false;
	buffer.resize(size_t(n), 0);
	if (pos > n)
		pos = n;
	return true;
}

int CMemFile::CopyTo(IDataStream *dest, int n)
{
	if (!(stats.nMode & STREAM_WRITE))
		return -1;
	const int available = Available();
	const int count = n < available ? n : available;
	if (count <= 0)
		return 0;
	const int from = pos;
	pos += count;
	return dest->Write(buffer.data() + from, count);
}

bool CMemFile::GetStats(SFileStats *out) const
{
	if (!out)
		return false;
	*out = stats;
	out->nSize = uint32_t(GetSize());
	return true;
}

CMemFile *CreateMemFile()
{
	return new CMemFile;
}
