#pragma once
// The world checksum of serialised objects. Each changed object's snapshot is
// checksummed at every commit; the world checksum is the wrap-around sum of
// the values stored with the objects. Replays and network peers compare these
// values, so the step below (a CRC-32 table step with an arithmetic shift and
// no inversions) is part of the format.
#include <cstddef>
#include <cstdint>

class CMemoryStream;

namespace NWorld
{
// The 256-entry CRC-32 table the step uses.
const uint32_t *GetChecksumTable();
// The checksum of n bytes, continuing from start.
uint32_t BufferChecksum(uint32_t start, const void *bytes, size_t length);
// The checksum of a stream's whole data: its length as four bytes (least
// significant first), then its bytes.
uint32_t StreamChecksum(uint32_t start, CMemoryStream *stream);
} // namespace NWorld
