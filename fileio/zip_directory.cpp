#include "fileio/zip_directory.h"

#include <cstdio>
#include <zlib.h>

#include "fileio/data_stream_interface.h"
#include "fileio/mem_file.h"
#include "fileio/stream_range_adaptor.h"
#include "platform/debug_output.h"

namespace NDataStorage
{
namespace
{
// Fixed sizes of the zip records; every field is little-endian.
constexpr int END_RECORD_SIZE = 22;
constexpr int DIR_RECORD_SIZE = 46;
constexpr int LOCAL_HEADER_SIZE = 30;
constexpr uint32_t DIR_RECORD_SIGNATURE = 0x02014b50u;
// General-purpose flag: sizes and CRC follow the data instead of the local header.
constexpr uint32_t FLAG_DATA_DESCRIPTOR = 0x0008u;
// Deflate gives at most 1032 bytes per input byte (258-byte matches in under
// two bits each), plus a match's worth for the block framing: a member claiming
// more than that is damaged and must not make us reserve its size.
constexpr uint64_t MAX_INFLATE_RATIO = 1032;
constexpr uint64_t MAX_INFLATE_SLACK = 258;
// Inflated members are held in memory whole: a larger claim comes from damage
// and would make a small archive reserve gigabytes.
constexpr uint64_t MAX_INFLATED_SIZE = uint64_t(1) << 28;

uint32_t Get16(const uint8_t *p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
uint32_t Get32(const uint8_t *p) { return Get16(p) | Get16(p + 2) << 16; }

bool ReadExactly(IDataStream *stream, int pos, void *buffer, int n)
{
	if (stream->Seek(pos, SEEK_FROM_START) != pos)
		return false;
	return stream->Read(buffer, n) == n;
}

nstl::string ArchiveName(IDataStream *archive)
{
	SFileStats stats;
	if (archive->GetStats(&stats) && stats.pszName)
		return nstl::string(stats.pszName);
	return nstl::string("<archive>");
}

void ReportDamage(IDataStream *archive, const nstl::string &member, const char *reason)
{
	const nstl::string line = nstl::string("pak: damaged member ") + member + " in " + ArchiveName(archive) + ": " + reason + "\n";
	NPlatform::OutputDebugText(line.c_str());
}

SFileStats MemberStats(uint32_t size, uint32_t time)
{
	SFileStats stats;
	stats.nSize = size;
	stats.nMode = STREAM_READ;
	stats.ctime = stats.mtime = stats.atime = time;
	return stats;
}
} // namespace

void CZipDirectory::Clear()
{
	bytes.clear();
	records.clear();
	verified.clear();
}

bool CZipDirectory::Read(IDataStream *archive)
{
	Clear();
	if (!archive)
		return false;
	const int fileSize = archive->GetSize();
	// An archive comment is not supported: the end record must be the last 22 bytes.
	if (fileSize < END_RECORD_SIZE)
		return false;
	const int endPos = fileSize - END_RECORD_SIZE;
	uint8_t end[END_RECORD_SIZE];
	if (!ReadExactly(archive, endPos, end, END_RECORD_SIZE))
		return false;
	const uint32_t count = Get16(end + 8);
	const uint32_t dirSize = Get32(end + 12);
	const uint32_t dirOffset = Get32(end + 16);
	// The directory sits right before the end record; a size or offset that
	// cannot fit there means the last bytes are no end record.
	if (dirSize > uint32_t(endPos) || dirOffset > uint32_t(endPos) - dirSize)
		return false;
	if (uint64_t(count) * DIR_RECORD_SIZE > dirSize)
		return false;

	nstl::vector<uint8_t> dir(dirSize);
	if (dirSize > 0 && !ReadExactly(archive, endPos - int(dirSize), dir.data(), int(dirSize)))
		return false;

	nstl::vector<uint32_t> offsets;
	offsets.reserve(count);
	uint32_t pos = 0;
	for (uint32_t i = 0; i < count; ++i)
	{
		if (dirSize - pos < uint32_t(DIR_RECORD_SIZE))
			return false;
		uint8_t *rec = dir.data() + pos;
		if (Get32(rec) != DIR_RECORD_SIGNATURE)
			return false;
		const uint32_t nameLen = Get16(rec + 28);
		const uint32_t recordLen = DIR_RECORD_SIZE + nameLen + Get16(rec + 30) + Get16(rec + 32);
		if (dirSize - pos < recordLen)
			return false;
		for (uint32_t c = 0; c < nameLen; ++c)
			if (rec[DIR_RECORD_SIZE + c] == '/')
				rec[DIR_RECORD_SIZE + c] = '\\';
		offsets.push_back(pos);
		pos += recordLen;
	}
	bytes = static_cast<nstl::vector<uint8_t> &&>(dir);
	records = static_cast<nstl::vector<uint32_t> &&>(offsets);
	verified.resize(records.size(), uint8_t(CRC_UNCHECKED));
	return true;
}

int CZipDirectory::GetMethod(int index) const { return int(Get16(Record(index) + 10)); }
uint32_t CZipDirectory::GetTime(int index) const { return Get16(Record(index) + 14) << 16 | Get16(Record(index) + 12); }
uint32_t CZipDirectory::GetCrc(int index) const { return Get32(Record(index) + 16); }
uint32_t CZipDirectory::GetCompressedSize(int index) const { return Get32(Record(index) + 20); }
uint32_t CZipDirectory::GetSize(int index) const { return Get32(Record(index) + 24); }
uint32_t CZipDirectory::GetAttributes(int index) const { return Get32(Record(index) + 38); }

nstl::string CZipDirectory::GetName(int index) const
{
	const char *name = reinterpret_cast<const char *>(Record(index) + DIR_RECORD_SIZE);
	return nstl::string(name, name + Get16(Record(index) + 28));
}

bool CZipDirectory::CheckStoredCrc(IDataStream *archive, int index, int dataStart)
{
	if (verified[index] == CRC_UNCHECKED)
	{
		uint8_t buffer[65536];
		uLong crc = crc32(0L, Z_NULL, 0);
		int left = int(GetSize(index));
		bool ok = archive->Seek(dataStart, SEEK_FROM_START) == dataStart;
		while (ok && left > 0)
		{
			const int chunk = left < int(sizeof(buffer)) ? left : int(sizeof(buffer));
			ok = archive->Read(buffer, chunk) == chunk;
			crc = crc32(crc, buffer, uInt(chunk));
			left -= chunk;
		}
		verified[index] = ok && crc == GetCrc(index) ? CRC_GOOD : CRC_BAD;
	}
	return verified[index] == CRC_GOOD;
}

IDataStream *CZipDirectory::OpenMember(IDataStream *archive, int index)
{
	if (!archive || index < 0 || index >= GetCount())
		return nullptr;
	const nstl::string name = GetName(index);
	const uint32_t fileSize = uint32_t(archive->GetSize());
	const uint32_t headerPos = Get32(Record(index) + 42);
	uint8_t local[LOCAL_HEADER_SIZE];
	if (headerPos > fileSize || fileSize - headerPos < uint32_t(LOCAL_HEADER_SIZE) ||
		!ReadExactly(archive, int(headerPos), local, LOCAL_HEADER_SIZE))
	{
		ReportDamage(archive, name, "local header lies past the end of the archive");
		return nullptr;
	}
	const uint64_t dataStart = uint64_t(headerPos) + LOCAL_HEADER_SIZE + Get16(local + 26) + Get16(local + 28);
	const bool deferredSizes = (Get16(local + 6) & FLAG_DATA_DESCRIPTOR) != 0;
	// With a data descriptor the local sizes are zero and the directory holds the real ones.
	const uint32_t packed = deferredSizes ? GetCompressedSize(index) : Get32(local + 18);
	const uint32_t size = deferredSizes ? GetSize(index) : Get32(local + 22);
	if (packed != GetCompressedSize(index) || size != GetSize(index))
	{
		ReportDamage(archive, name, "sizes in the local header differ from the directory");
		return nullptr;
	}
	if (dataStart + packed > fileSize || size > 0x7fffffffu)
	{
		ReportDamage(archive, name, "data runs past the end of the archive");
		return nullptr;
	}
	const SFileStats stats = MemberStats(size, GetTime(index));
	const int start = int(dataStart);

	if (Get16(local + 8) == METHOD_STORED)
	{
		if (packed != size)
		{
			ReportDamage(archive, name, "stored size differs from the uncompressed size");
			return nullptr;
		}
		// Verified on the first open only, so later opens stay a plain range over the archive.
		if (!CheckStoredCrc(archive, index, start))
		{
			ReportDamage(archive, name, "CRC-32 mismatch");
			return nullptr;
		}
		return new CStreamRangeAdaptor(archive, start, start + int(size), name.c_str(), &stats);
	}

	// Any other method is raw deflate.
	if (size > uint64_t(packed) * MAX_INFLATE_RATIO + MAX_INFLATE_SLACK || size > MAX_INFLATED_SIZE)
	{
		ReportDamage(archive, name, "uncompressed size is more than the deflate data can hold");
		return nullptr;
	}
	nstl::vector<uint8_t> compressed(packed);
	if (packed > 0 && !ReadExactly(archive, start, compressed.data(), int(packed)))
	{
		ReportDamage(archive, name, "cannot read the compressed data");
		return nullptr;
	}
	// Not referenced yet: the caller takes the first reference, a failure deletes it here.
	CMemFile *result = new CMemFile(int(size), STREAM_READ);
	SFileStats named = stats;
	named.pszName = name.c_str();
	result->SetStats(named);
	result->EnsureSize(int(size));
	uint8_t spare = 0; // zlib wants an output pointer even for an empty member
	z_stream z = {};
	if (inflateInit2(&z, -MAX_WBITS) != Z_OK)
	{
		delete result;
		ReportDamage(archive, name, "cannot start inflating");
		return nullptr;
	}
	z.next_in = compressed.data();
	z.avail_in = uInt(packed);
	z.next_out = size > 0 ? result->GetBuffer() : &spare;
	z.avail_out = uInt(size);
	const int rc = inflate(&z, Z_FINISH);
	const uLong produced = z.total_out;
	inflateEnd(&z);
	const char *reason = nullptr;
	if (rc != Z_STREAM_END && rc != Z_BUF_ERROR && rc != Z_OK)
		reason = "deflate data error";
	else if (rc != Z_STREAM_END || produced != size)
		reason = produced < size ? "deflate data ends early" : "deflate data is longer than the member";
	else if (crc32(crc32(0L, Z_NULL, 0), size > 0 ? result->GetBuffer() : &spare, uInt(size)) != GetCrc(index))
		reason = "CRC-32 mismatch";
	if (reason)
	{
		delete result;
		ReportDamage(archive, name, reason);
		return nullptr;
	}
	return result;
}
} // namespace NDataStorage
