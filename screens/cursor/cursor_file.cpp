/*
 * Decodes the first image of a Windows cursor or icon file into 32-bit pixels, top row first, with
 * the hot spot of a cursor. LoadCursorFile gathers the bytes of a file up to a limit and passes
 * them to ReadCursorFile, which has ReadFirstImage check and decode them. Sizes and offsets found
 * in the data are compared with the bytes that remain before anything is read through them. A
 * failure answers false with an empty image, and with a message if the caller gave a string for
 * it.
 */
#include "screens/cursor/cursor_file.h"

#include <cstdio>
#include <cstring>

namespace NUI
{
namespace
{
constexpr uint16_t TYPE_ICON = 1;
constexpr uint16_t TYPE_CURSOR = 2;
constexpr size_t DIRECTORY_SIZE = 6;
constexpr size_t ENTRY_SIZE = 16;
constexpr size_t BITMAP_HEADER_SIZE = 40;
constexpr uint32_t COMPRESSION_NONE = 0;
// 32-bit images may name their channel masks; only the usual ones are read.
constexpr uint32_t COMPRESSION_BITFIELDS = 3;
// Files larger than this cannot hold one cursor of the largest size.
constexpr size_t MAX_FILE_SIZE = 16u << 20;

// Put together byte by byte, so the file's little-endian values read the same on any machine and p
// needs no alignment.
uint16_t Read16(const uint8_t *p) { return uint16_t(p[0] | (p[1] << 8)); }
// Each byte is widened before its shift; as a plain int, a high byte shifted by 24 would reach the
// sign bit.
uint32_t Read32(const uint8_t *p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24); }

// Always answers false, so a check can report and leave in one statement. error may be null.
bool Fail(std::string *error, const char *text)
{
	if (error != nullptr)
		*error = text;
	return false;
}

// Bytes of a row of that many bits per pixel, padded to four bytes.
size_t RowBytes(int32_t width, uint32_t bits) { return ((size_t(width) * bits + 31) / 32) * 4; }
} // namespace

namespace
{
bool ReadFirstImage(const uint8_t *data, size_t size, SCursorImage *image, std::string *error)
{
	if (data == nullptr || size < DIRECTORY_SIZE)
		return Fail(error, "the cursor file is too short for its directory");
	const uint16_t type = Read16(data + 2);
	if (Read16(data) != 0 || (type != TYPE_ICON && type != TYPE_CURSOR))
		return Fail(error, "the file is not a cursor or icon file");
	if (Read16(data + 4) == 0)
		return Fail(error, "the cursor file holds no image");
	if (size < DIRECTORY_SIZE + ENTRY_SIZE)
		return Fail(error, "the cursor file is too short for its first entry");
	const uint8_t *entry = data + DIRECTORY_SIZE;
	const uint32_t imageSize = Read32(entry + 8);
	const uint32_t offset = Read32(entry + 12);
	// The offset is tested first, so the subtraction cannot wrap; a sum of the two could overflow
	// where size_t has 32 bits.
	if (offset > size || imageSize > size - offset)
		return Fail(error, "the cursor's image lies outside the file");
	const uint8_t *bitmap = data + offset;
	if (imageSize >= 8 && std::memcmp(bitmap, "\x89PNG\r\n\x1a\n", 8) == 0)
		return Fail(error, "PNG images in cursor files are not read");
	if (imageSize < BITMAP_HEADER_SIZE)
		return Fail(error, "the cursor's image is too short for its header");
	const uint32_t headerSize = Read32(bitmap);
	// Headers longer than 40 bytes are accepted: the fields used here lie in the first 40, and
	// what follows is found through headerSize.
	if (headerSize < BITMAP_HEADER_SIZE || headerSize > imageSize)
		return Fail(error, "the cursor's image header has a wrong size");
	const int32_t width = int32_t(Read32(bitmap + 4));
	const int32_t doubleHeight = int32_t(Read32(bitmap + 8));
	const uint16_t bits = Read16(bitmap + 14);
	const uint32_t compression = Read32(bitmap + 16);
	const uint32_t coloursUsed = Read32(bitmap + 32);
	// The height counts the colour rows and the mask rows, bottom-up.
	if (width <= 0 || width > MAX_CURSOR_SIDE || doubleHeight <= 0 || doubleHeight % 2 != 0 ||
		doubleHeight / 2 > MAX_CURSOR_SIDE)
		return Fail(error, "the cursor's image has a wrong size");
	// A cursor 32 pixels high stores 64 here, 32 colour rows and 32 mask rows.
	const int32_t height = doubleHeight / 2;
	if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32)
		return Fail(error, "the cursor's image has an unknown number of bits per pixel");
	if (compression != COMPRESSION_NONE && !(compression == COMPRESSION_BITFIELDS && bits == 32))
		return Fail(error, "the cursor's image is compressed");

	size_t at = headerSize;
	std::vector<uint32_t> palette;
	if (bits <= 8)
	{
		const uint32_t full = 1u << bits;
		// Zero stands for a full palette: 16 colours at 4 bits per pixel, 256 at 8.
		const uint32_t count = coloursUsed == 0 ? full : coloursUsed;
		if (count > full)
			return Fail(error, "the cursor's palette is too long");
		if (size_t(count) * 4 > imageSize - at)
			return Fail(error, "the cursor's palette lies outside the image");
		// The fourth byte of an entry is cleared, since the opacity of palette images comes from
		// the mask.
		for (uint32_t i = 0; i < count; ++i)
			palette.push_back(Read32(bitmap + at + 4 * i) & 0x00FFFFFFu);
		at += size_t(count) * 4;
	}
	else if (compression == COMPRESSION_BITFIELDS)
	{
		// The three masks follow the header unless the header holds them.
		if (headerSize == BITMAP_HEADER_SIZE)
		{
			if (imageSize - at < 12)
				return Fail(error, "the cursor's channel masks lie outside the image");
			at += 12;
		}
	}
	// Rows are padded to four bytes. At a width of 33, a 24-bit colour row takes 100 bytes (99
	// used) and a mask row 8 (5 used).
	const size_t colourRow = RowBytes(width, bits);
	const size_t maskRow = RowBytes(width, 1);
	const size_t colourBytes = colourRow * size_t(height);
	const size_t maskBytes = maskRow * size_t(height);
	if (colourBytes > imageSize - at)
		return Fail(error, "the cursor's pixels lie outside the image");
	const uint8_t *colours = bitmap + at;
	// Some writers leave the mask out of 32-bit images; the alpha is enough there.
	const bool hasMask = maskBytes <= imageSize - at - colourBytes;
	if (!hasMask && bits != 32)
		return Fail(error, "the cursor's mask lies outside the image");
	// Null is possible only for 32-bit images from here on.
	const uint8_t *mask = hasMask ? colours + colourBytes : nullptr;

	image->width = width;
	image->height = height;
	image->pixels.assign(size_t(width) * size_t(height), 0);
	bool anyAlpha = false;
	for (int32_t y = 0; y < height; ++y)
	{
		// The file stores the bottom row first: in a 32-row image, y 0 is read from stored row 31.
		const uint8_t *row = colours + colourRow * size_t(height - 1 - y);
		uint32_t *out = image->pixels.data() + size_t(y) * size_t(width);
		for (int32_t x = 0; x < width; ++x)
		{
			uint32_t pixel = 0;
			if (bits == 32)
			{
				pixel = Read32(row + 4 * size_t(x));
				// Some 32-bit images leave the alpha byte zero everywhere; taken as it is, that
				// would make the whole picture transparent, so such images use the mask below.
				anyAlpha = anyAlpha || (pixel >> 24) != 0;
			}
			else if (bits == 24)
				pixel = uint32_t(row[3 * x]) | (uint32_t(row[3 * x + 1]) << 8) | (uint32_t(row[3 * x + 2]) << 16);
			else
			{
				const size_t bit = size_t(x) * bits;
				// Pixels are packed from the high bits down. At 4 bits and x 3, bit is 12, so byte
				// 1 is shifted by 8 - 4 - 4 = 0 and its low half is the index.
				const uint32_t index = (row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
				// A palette may be shorter than the index range: with 10 colours at 4 bits, index
				// 12 ends here.
				if (index >= palette.size())
					return Fail(error, "the cursor's pixel names a colour its palette lacks");
				pixel = palette[index];
			}
			out[x] = pixel;
		}
	}
	// Without an alpha channel of its own, the mask says what is transparent.
	if (bits != 32 || !anyAlpha)
	{
		// Reached by a 32-bit image that has neither alpha nor a mask, which leaves nothing to
		// tell its transparent pixels.
		if (mask == nullptr)
			return Fail(error, "the cursor's mask lies outside the image");
		for (int32_t y = 0; y < height; ++y)
		{
			const uint8_t *row = mask + maskRow * size_t(height - 1 - y);
			uint32_t *out = image->pixels.data() + size_t(y) * size_t(width);
			for (int32_t x = 0; x < width; ++x)
			{
				// A set mask bit means transparent, and the highest bit is the leftmost pixel: x
				// 10 tests byte 1 shifted by 5.
				const bool transparent = ((row[x / 8] >> (7 - x % 8)) & 1) != 0;
				// A transparent pixel loses its colour too, and the others become fully opaque.
				out[x] = transparent ? 0 : (out[x] | 0xFF000000u);
			}
		}
	}
	if (type == TYPE_CURSOR)
	{
		// In icon files these two fields do not hold a hot spot, so the image's initial one stays
		// for them.
		image->hotSpotX = Read16(entry + 4);
		image->hotSpotY = Read16(entry + 6);
		if (image->hotSpotX >= width || image->hotSpotY >= height)
			return Fail(error, "the cursor's hot spot lies outside its image");
	}
	return true;
}
} // namespace

// image must not be null; error may be.
bool ReadCursorFile(const uint8_t *data, size_t size, SCursorImage *image, std::string *error)
{
	*image = SCursorImage();
	// The decoding can fail after pixels were stored, at a bad palette index or at the hot spot,
	// which is why the image is cleared again below.
	if (ReadFirstImage(data, size, image, error))
		return true;
	// Nothing half read is left behind.
	*image = SCursorImage();
	return false;
}

bool LoadCursorFile(const std::string &path, SCursorImage *image, std::string *error)
{
	*image = SCursorImage();
	std::FILE *file = std::fopen(path.c_str(), "rb");
	if (file == nullptr)
		return Fail(error, "the cursor file cannot be opened");
	std::vector<uint8_t> bytes;
	uint8_t buffer[4096];
	size_t got = 0;
	while ((got = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
	{
		bytes.insert(bytes.end(), buffer, buffer + got);
		// Checked after each block, so the buffer passes the limit by at most 4096 bytes before
		// the reading stops.
		if (bytes.size() > MAX_FILE_SIZE)
		{
			std::fclose(file);
			return Fail(error, "the cursor file is too large");
		}
	}
	// fread gives 0 both at the end of the file and on an error; ferror tells them apart and has
	// to be asked before the file is closed.
	const bool failed = std::ferror(file) != 0;
	std::fclose(file);
	if (failed)
		return Fail(error, "the cursor file cannot be read");
	// An empty file arrives here with size 0 and is refused by the directory check.
	return ReadCursorFile(bytes.data(), bytes.size(), image, error);
}
} // namespace NUI
