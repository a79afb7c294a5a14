/*
 * Decodes a TGA image held in memory into a top-down map of grey bytes. ReadWindMapImage checks
 * the header, then walks the rest with a CReader in file order: identification field, colour map,
 * pixels. A CPixelDecoder is set up from the header and colour map before one of the two decode
 * functions uses it to fill a temporary buffer. Rows are copied to the caller's map only after
 * every pixel has decoded, so each failure leaves the map empty.
 */
#include "terrain/ambience/wind_map_image.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace NRender
{
namespace
{
constexpr size_t HEADER_SIZE = 18;
constexpr uint8_t TYPE_MAPPED = 1;
constexpr uint8_t TYPE_TRUE_COLOUR = 2;
constexpr uint8_t TYPE_GREY = 3;
// A flag on top of the base type: 9, 10 and 11 are the run-length forms of 1, 2 and 3.
constexpr uint8_t RUN_LENGTH = 8;
constexpr uint8_t TOP_ORIGIN = 0x20;

// Low byte first whatever the machine's own byte order: the bytes 0x00, 0x02 give 512.
uint16_t Word(const uint8_t *p) { return uint16_t(p[0] | (p[1] << 8)); }

// Reads bytes in order and fails rather than run past the end.
class CReader
{
public:
	CReader(const uint8_t *_data, size_t _size) : data(_data), size(_size) {}
	bool Skip(size_t n)
	{
		// Since pos never passes size, this subtraction cannot wrap, while pos + n could for a
		// huge n.
		if (n > size - pos)
			return false;
		pos += n;
		return true;
	}
	const uint8_t *Take(size_t n)
	{
		if (n > size - pos)
			return nullptr;
		const uint8_t *p = data + pos;
		pos += n;
		return p;
	}

private:
	const uint8_t *data;
	size_t size;
	size_t pos = 0;
};

// Turns one stored pixel (1, 3 or 4 bytes) into its grey; false for a
// palette index past the colour map.
class CPixelDecoder
{
public:
	int bytesPerPixel = 1;
	bool mapped = false;
	std::vector<uint8_t> palette;

	// Colour pixels are stored blue, green, red, hence the reversed indices; the fourth byte of a
	// 32-bit pixel is ignored. A mapped pixel is one byte, and its palette entry is already grey.
	bool Decode(const uint8_t *pixel, uint8_t *grey) const
	{
		if (mapped)
		{
			if (pixel[0] >= palette.size())
				return false;
			*grey = palette[pixel[0]];
		}
		else if (bytesPerPixel == 1)
			*grey = pixel[0];
		else
			*grey = GreyOfColour(pixel[2], pixel[1], pixel[0]);
		return true;
	}
};

bool Fail(std::string *error, const std::string &text)
{
	if (error != nullptr)
		*error = text;
	return false;
}

std::string BadIndex(int index, size_t entries)
{
	return "a colour index of " + std::to_string(index) + " lies past the colour map of " + std::to_string(entries) + " entries";
}

bool DecodePlain(CReader &reader, const CPixelDecoder &decoder, uint8_t *out, size_t count, std::string *error)
{
	// Taking the whole block at once makes a short file fail before any pixel is decoded.
	const uint8_t *pixels = reader.Take(count * size_t(decoder.bytesPerPixel));
	if (pixels == nullptr)
		return Fail(error, "the pixel data runs past the end of the file");
	for (size_t i = 0; i < count; ++i)
		if (!decoder.Decode(pixels + i * size_t(decoder.bytesPerPixel), out + i))
			return Fail(error, BadIndex(pixels[i], decoder.palette.size()));
	return true;
}

// Packets until every pixel is written; a packet that would run past the
// map is cut at its end.
bool DecodeRunLength(CReader &reader, const CPixelDecoder &decoder, uint8_t *out, size_t count, std::string *error)
{
	size_t done = 0;
	const size_t step = size_t(decoder.bytesPerPixel);
	while (done < count)
	{
		const uint8_t *header = reader.Take(1);
		if (header == nullptr)
			return Fail(error, "the run-length data runs past the end of the file");
		// The low seven bits hold the pixel count minus one, so a packet covers 1 to 128 pixels.
		// With 3 pixels left, a header of 0x04 announces 5 and length becomes 3.
		const size_t length = std::min<size_t>((header[0] & 0x7F) + 1, count - done);
		const bool run = (header[0] & 0x80) != 0;
		// A run stores one pixel to repeat, a raw packet stores them all. A raw packet that is cut
		// must still have all its announced bytes in the data, 5 pixels in the example above.
		const uint8_t *pixels = reader.Take(run ? step : step * ((header[0] & 0x7F) + 1));
		if (pixels == nullptr)
			return Fail(error, "the run-length data runs past the end of the file");
		for (size_t i = 0; i < length; ++i)
		{
			const uint8_t *pixel = run ? pixels : pixels + i * step;
			if (!decoder.Decode(pixel, out + done + i))
				return Fail(error, BadIndex(pixel[0], decoder.palette.size()));
		}
		done += length;
	}
	return true;
}
} // namespace

uint8_t GreyOfColour(uint8_t red, uint8_t green, uint8_t blue)
{
	// The weights add up to 1, so white stays 255. Red 200, green 100, blue 0 gives 60 + 59 = 119.
	const double grey = std::lround(double(red) * 0.3 + double(green) * 0.59 + double(blue) * 0.11);
	return uint8_t(std::clamp(grey, 0.0, 255.0));
}

// The map pointer must not be null, while error may be. The side limit is tested before any buffer
// is sized from the header.
bool ReadWindMapImage(const uint8_t *data, size_t size, CArray2D<uint8_t> *map, std::string *error)
{
	// Emptied first, so every early return below leaves no old contents behind.
	map->SetSizes(0, 0);
	if (data == nullptr || size < HEADER_SIZE)
		return Fail(error, "the file is shorter than a TGA header");
	const uint8_t *h = data;
	const uint8_t idLength = h[0];
	const uint8_t mapType = h[1];
	const uint8_t imageType = h[2];
	const int mapLength = Word(h + 5);
	const int mapEntryBits = h[7];
	const int width = Word(h + 12);
	const int height = Word(h + 14);
	const int depth = h[16];
	const uint8_t descriptor = h[17];
	// Drops the run-length flag so that both forms of a type share the checks; the flag is read
	// again when the decode function is chosen.
	const uint8_t baseType = imageType & ~RUN_LENGTH;
	if (baseType != TYPE_MAPPED && baseType != TYPE_TRUE_COLOUR && baseType != TYPE_GREY)
		return Fail(error, "image type " + std::to_string(imageType) + " is not read");
	if (width == 0 || height == 0 || width > WIND_MAP_MAX_SIDE || height > WIND_MAP_MAX_SIDE)
		return Fail(error, "a size of " + std::to_string(width) + " x " + std::to_string(height) + " is not read");

	CReader reader(data + HEADER_SIZE, size - HEADER_SIZE);
	if (!reader.Skip(idLength))
		return Fail(error, "the identification field runs past the end of the file");
	CPixelDecoder decoder;
	if (baseType == TYPE_MAPPED)
	{
		if (mapType != 1 || (mapEntryBits != 24 && mapEntryBits != 32))
			return Fail(error, "a colour map of " + std::to_string(mapEntryBits) + "-bit entries is not read");
		if (depth != 8)
			return Fail(error, "colour indices of " + std::to_string(depth) + " bits are not read");
		const size_t entryBytes = size_t(mapEntryBits / 8);
		const uint8_t *entries = reader.Take(size_t(mapLength) * entryBytes);
		if (entries == nullptr)
			return Fail(error, "the colour map runs past the end of the file");
		decoder.mapped = true;
		// Entries become grey once here, and the palette's size is the limit that Decode tests
		// indices against. bytesPerPixel keeps its default of 1, which matches the 8-bit depth
		// required above.
		decoder.palette.resize(size_t(mapLength));
		for (size_t i = 0; i < size_t(mapLength); ++i)
		{
			const uint8_t *e = entries + i * entryBytes;
			decoder.palette[i] = GreyOfColour(e[2], e[1], e[0]);
		}
	}
	else
	{
		// A colour map the image does not use is skipped.
		if (mapType != 0 && !reader.Skip(size_t(mapLength) * size_t((mapEntryBits + 7) / 8)))
			return Fail(error, "the colour map runs past the end of the file");
		if (baseType == TYPE_TRUE_COLOUR && depth != 24 && depth != 32)
			return Fail(error, "true colour of " + std::to_string(depth) + " bits is not read");
		if (baseType == TYPE_GREY && depth != 8)
			return Fail(error, "grey of " + std::to_string(depth) + " bits is not read");
		// The depth is 8, 24 or 32 by now, giving 1, 3 or 4 bytes.
		decoder.bytesPerPixel = depth / 8;
	}

	std::vector<uint8_t> pixels(size_t(width) * size_t(height));
	const bool decoded = (imageType & RUN_LENGTH) != 0 ? DecodeRunLength(reader, decoder, pixels.data(), pixels.size(), error)
													   : DecodePlain(reader, decoder, pixels.data(), pixels.size(), error);
	if (!decoded)
		return false;
	map->SetSizes(width, height);
	const bool topDown = (descriptor & TOP_ORIGIN) != 0;
	for (int row = 0; row < height; ++row)
	{
		// Without the top-origin bit the first stored row is the bottom one: at height 3, map row
		// 0 copies stored row 2.
		const uint8_t *source = pixels.data() + size_t(topDown ? row : height - 1 - row) * size_t(width);
		std::copy(source, source + width, (*map)[row]);
	}
	return true;
}
} // namespace NRender
