#pragma once
// The DDS files textures are read from: the 4-byte magic "DDS " and the
// 124-byte header, then the levels, largest first. Only what the 2D code
// reads: uncompressed 32-bit pixels and the five S3TC block kinds.
#include <cstdint>

#include "misc/nstl/string.h"
#include "misc/nstl/vector.h"

namespace NGScene
{
constexpr int DDS_HEADER_BYTES = 128;

// Format kinds of a DDS file: 1 to 5 DXT1 to DXT5, 6 uncompressed 32-bit
// (A8R8G8B8 or X8R8G8B8), 0 anything else.
enum EDDSKind : int32_t
{
	DDS_KIND_OTHER = 0,
	DDS_KIND_DXT1 = 1,
	DDS_KIND_DXT5 = 5,
	DDS_KIND_ARGB32 = 6,
};

struct SDDSHeader
{
	int32_t width = 0;
	int32_t height = 0;
	int32_t mipLevels = 0; // as the header says (0 when it says nothing)
	int32_t kind = DDS_KIND_OTHER;
};

// Reads the magic and the header; false (with the reason) when the bytes
// are too short, the magic is wrong or the sizes are out of range.
bool ReadDDSHeader(const uint8_t *data, int size, SDDSHeader *header, nstl::string *reason);

// Writes an uncompressed 32-bit DDS with the given levels (pixels ARGB,
// row after row, each level half the size of the one before). The data
// tools write font atlases this way.
void WriteDDSARGB(int32_t width, int32_t height, const nstl::vector<nstl::vector<uint32_t>> &levels, nstl::vector<uint8_t> *file);
} // namespace NGScene
