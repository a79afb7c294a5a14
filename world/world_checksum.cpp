/*
 * Computes a table-driven 32-bit checksum over raw memory or a whole memory stream. The running
 * value goes in as the start and comes back unmodified, so calls can be chained over several
 * pieces. A stream's length is fed before its contents, which makes the size part of the result.
 */
#include "world/world_checksum.h"

#include <array>

#include "fileio/data_stream.h"

namespace NWorld
{
namespace
{
// The standard CRC-32 table of the reflected polynomial 0xEDB88320.
constexpr std::array<uint32_t, 256> MakeTable()
{
	std::array<uint32_t, 256> table{};
	for (uint32_t i = 0; i < 256; ++i)
	{
		uint32_t c = i;
		for (int k = 0; k < 8; ++k)
			c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
		table[i] = c;
	}
	return table;
}
constexpr std::array<uint32_t, 256> crcTable = MakeTable();

uint32_t FeedByte(uint32_t crc, uint8_t b)
{
	// The shift copies the sign bit into the vacated bits.
	const uint32_t shifted = static_cast<uint32_t>(static_cast<int32_t>(crc) >> 8);
	return shifted ^ crcTable[(b ^ crc) & 0xFF];
}
} // namespace

const uint32_t *GetChecksumTable() { return crcTable.data(); }

uint32_t BufferChecksum(uint32_t start, const void *bytes, size_t length)
{
	const uint8_t *p = static_cast<const uint8_t *>(bytes);
	uint32_t crc = start;
	for (size_t i = 0; i < length; ++i)
		crc = FeedByte(crc, p[i]);
	return crc;
}

uint32_t StreamChecksum(uint32_t start, CMemoryStream *stream)
{
	const uint32_t n = static_cast<uint32_t>(stream->GetSize());
	// Low byte first, whatever the machine's byte order: a size of 0x01020304 is fed as 04 03 02
	// 01.
	const uint8_t length[4] = {uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)};
	const uint32_t crc = BufferChecksum(start, length, sizeof(length));
	return BufferChecksum(crc, stream->GetBuffer(), n);
}
} // namespace NWorld
