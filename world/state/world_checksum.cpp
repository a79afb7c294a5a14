#include "world/state/world_checksum.h"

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

constexpr uint32_t FeedByte(uint32_t crc, uint8_t b)
{
	// The shift copies the sign bit into the vacated bits.
	const uint32_t shifted = static_cast<uint32_t>(static_cast<int32_t>(crc) >> 8);
	return shifted ^ crcTable[(b ^ crc) & 0xFF];
}

// The step is linear over GF(2) in the checksum and the byte together (the
// arithmetic shift only spreads bit 31, the table is a CRC table), so a block
// of bytes fed at once is the xor of one table look-up per byte of the
// checksum and per byte of the block: startSlices[k][v] is what byte k of the
// checksum being v leaves after a block of zero bytes, and dataSlices[k][v]
// what byte v at position k of the block leaves from a zero checksum. (The
// usual trick of xoring the first bytes into the checksum does not hold here:
// the arithmetic shift would spread their top bit.)
constexpr size_t BLOCK = 16;
struct SSlices
{
	std::array<std::array<uint32_t, 256>, 4> start{};
	std::array<std::array<uint32_t, 256>, BLOCK> data{};
};
constexpr SSlices MakeSlices()
{
	SSlices slices{};
	for (uint32_t v = 0; v < 256; ++v)
	{
		for (uint32_t k = 0; k < 4; ++k)
		{
			uint32_t crc = v << (8 * k);
			for (size_t i = 0; i < BLOCK; ++i)
				crc = FeedByte(crc, 0);
			slices.start[k][v] = crc;
		}
		for (size_t k = 0; k < BLOCK; ++k)
		{
			uint32_t crc = 0;
			for (size_t i = 0; i < BLOCK; ++i)
				crc = FeedByte(crc, i == k ? uint8_t(v) : uint8_t(0));
			slices.data[k][v] = crc;
		}
	}
	return slices;
}
constexpr SSlices crcSlices = MakeSlices();

uint32_t LoadLittleEndian32(const uint8_t *p)
{
	return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
} // namespace

const uint32_t *GetChecksumTable() { return crcTable.data(); }

uint32_t BufferChecksum(uint32_t start, const void *bytes, size_t length)
{
	const uint8_t *p = static_cast<const uint8_t *>(bytes);
	uint32_t crc = start;
	for (; length >= BLOCK; p += BLOCK, length -= BLOCK)
	{
		uint32_t next = crcSlices.start[0][crc & 0xFF] ^ crcSlices.start[1][(crc >> 8) & 0xFF] ^
			crcSlices.start[2][(crc >> 16) & 0xFF] ^ crcSlices.start[3][crc >> 24];
		for (size_t w = 0; w < BLOCK; w += 4)
		{
			const uint32_t word = LoadLittleEndian32(p + w);
			next ^= crcSlices.data[w][word & 0xFF] ^ crcSlices.data[w + 1][(word >> 8) & 0xFF] ^
				crcSlices.data[w + 2][(word >> 16) & 0xFF] ^ crcSlices.data[w + 3][word >> 24];
		}
		crc = next;
	}
	for (size_t i = 0; i < length; ++i)
		crc = FeedByte(crc, p[i]);
	return crc;
}

uint32_t StreamChecksum(uint32_t start, CMemoryStream *stream)
{
	const uint32_t n = static_cast<uint32_t>(stream->GetSize());
	const uint8_t length[4] = {uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)};
	const uint32_t crc = BufferChecksum(start, length, sizeof(length));
	return BufferChecksum(crc, stream->GetBuffer(), n);
}
} // namespace NWorld
