/*
 * Moves the levels of a DDS file into device textures: copied as they are, converted to 16 bits a
 * pixel, or expanded from DXT to 32 bits. Each path walks the file from the end of the header,
 * largest level first, and advances one byte offset past skipped levels too, so file level i lands
 * in texture level i - skip. A texture may have more levels than were written; for formats other
 * than DXT the rest are made from the last file level. The copy functions expect a description
 * whose mip count is already clamped.
 */
#include "scene/textures/dds_texture.h"

#include "misc/nstl/array2d.h"
#include "scene/textures/dxt_image.h"
#include "scene/textures/page_levels.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace NGScene
{
namespace
{
// Row bytes and row count of a level in the file: block rows for DXT.
struct SLevelRows
{
	size_t rowBytes = 0;
	int32_t rows = 0;
};

SLevelRows GetLevelRows(int32_t format, int32_t width, int32_t height)
{
	width = std::max(width, 1);
	height = std::max(height, 1);
	// Must agree with GetDDSLevelBytes, which moves the offset: a 10 x 6 DXT1 level gives 2 rows
	// of 24 bytes, 48 in all.
	if (IsDXTFormat(format))
		return {size_t((width + 3) / 4) * (format == DDS_DXT1 ? 8u : 16u), (height + 3) / 4};
	return {size_t(width) * (format == DDS_A8R8G8B8 ? 4u : 2u), height};
}

// Copies one level from the bytes at *offset into a lock, row by row.
void CopyLevel(NGfx::I2DBufferLock *lock, const SLevelRows &level, const SDDSBytes &bytes, size_t offset)
{
	uint8_t *to = static_cast<uint8_t *>(lock->GetData());
	const int32_t pitch = lock->GetPitch();
	if (to == nullptr || pitch <= 0)
		return;
	// A pitch below the row size cuts the copy short, while the source still advances by whole
	// rows. The source range is not checked here; callers first make sure through
	// CountLevelsToVisit that the bytes hold the level.
	const size_t rowBytes = std::min(level.rowBytes, size_t(pitch));
	for (int32_t row = 0; row < level.rows; ++row)
		memcpy(to + size_t(row) * size_t(pitch), bytes.data + offset + size_t(row) * level.rowBytes, rowBytes);
}

// Whether every pixel of a 32-bit level in the file has alpha 255.
// Whether every texel of one level shows fully: a 32-bit level by its
// alpha bytes, a DXT1 level by its blocks (a block whose first colour is not
// above the second has three colours and transparent black at index 3), a
// 16-bit level without alpha always; any other format is not known to be.
bool IsLevelOpaque(int32_t format, const SDDSBytes &bytes, size_t offset, int32_t width, int32_t height)
{
	width = std::max(width, 1);
	height = std::max(height, 1);
	switch (format)
	{
	case DDS_R5G6B5:
		return true;
	case DDS_A8R8G8B8:
	{
		const size_t pixels = size_t(width) * size_t(height);
		// Pixels are stored blue, green, red, alpha, so alpha is the fourth byte.
		const uint8_t *alpha = bytes.data + offset + 3;
		for (size_t i = 0; i < pixels; ++i, alpha += 4)
			if (*alpha != 0xFF)
				return false;
		return true;
	}
	case DDS_DXT1:
	{
		const size_t blocks = size_t((width + 3) / 4) * size_t((height + 3) / 4);
		for (size_t b = 0; b < blocks; ++b)
		{
			const uint8_t *block = bytes.data + offset + 8 * b;
			const uint16_t c0 = uint16_t(block[0] | (block[1] << 8));
			const uint16_t c1 = uint16_t(block[2] | (block[3] << 8));
			if (c0 > c1)
				continue;
			const uint32_t indices = uint32_t(block[4]) | (uint32_t(block[5]) << 8) | (uint32_t(block[6]) << 16) | (uint32_t(block[7]) << 24);
			// Tests all 16 two-bit indices, even those outside a level narrower than a block, so
			// such padding can make the answer false.
			for (int k = 0; k < 16; ++k)
				if (((indices >> (2 * k)) & 3u) == 3u)
					return false;
		}
		return true;
	}
	default:
		return false;
	}
}

// The levels a copy visits, or -1 when the bytes do not hold them all.
int32_t CountLevelsToVisit(const SDDSDescription &desc, const SDDSBytes &bytes, int32_t levelCount, int32_t textureLevels)
{
	const int32_t visit = std::min({levelCount, desc.mipCount, textureLevels});
	// The first test keeps the subtraction in the second from wrapping when the bytes are shorter
	// than a header.
	if (bytes.size < DDS_HEADER_SIZE || uint64_t(bytes.size - DDS_HEADER_SIZE) < GetDDSDataBytes(desc, visit))
		return -1;
	return visit;
}
} // namespace

CObj<NGfx::CTexture> MakeTextureForDDS(int32_t kind, const SDDSDescription &desc, int32_t skip, int32_t clamp)
{
	// The skip must be below the mip count, or no level would be left. A 256 x 128 picture with 5
	// levels and a skip of 1 becomes 128 x 64 with 4.
	return NGfx::MakeTexture(desc.width >> skip, desc.height >> skip, desc.mipCount - skip, GetDDSFormat(desc), kind, clamp);
}

bool CopyDDSLevels(const SDDSDescription &desc, int32_t skip, NGfx::I2DBuffer *texture, const SDDSBytes &bytes, int32_t levelCount)
{
	const int32_t format = GetDDSFormat(desc);
	// The bytes are copied unconverted, so the texture must have exactly the file's format.
	if (texture == nullptr || texture->GetFormat() != format)
		return false;
	// The skip is added because the count is in file levels: a texture of 3 levels with a skip of
	// 1 needs file levels 0 to 3, of which 0 is passed over.
	const int32_t visit = CountLevelsToVisit(desc, bytes, levelCount, texture->GetLevels() + skip);
	if (visit < 0)
		return false;
	size_t offset = DDS_HEADER_SIZE;
	size_t lastOffset = offset;
	// A 32-bit picture whose copied levels are all opaque lets the 2D drawing
	// leave blending off (the lower levels made from the last are opaque too).
	bool opaque = format == DDS_A8R8G8B8 && visit > skip;
	for (int32_t i = 0; i < visit; ++i)
	{
		const int32_t w = desc.width >> i;
		const int32_t h = desc.height >> i;
		if (i >= skip)
		{
			std::unique_ptr<NGfx::I2DBufferLock> lock(texture->Lock(i - skip, NGfx::LOCK_WRITE));
			if (lock)
				CopyLevel(lock.get(), GetLevelRows(format, w, h), bytes, offset);
			opaque = opaque && IsLevelOpaque(format, bytes, offset, w, h);
		}
		lastOffset = offset;
		offset += size_t(GetDDSLevelBytes(format, w, h));
	}
	// A texture on a page has the page's levels, which may be more than the file's.
	const int32_t copied = visit - skip;
	if (copied >= 1 && copied < texture->GetLevels() && !IsDXTFormat(format))
	{
		// Level visit - 1 is the last one copied and lastOffset is where it starts, so the smaller
		// levels are derived from the smallest picture the file supplied.
		const int32_t w = std::max(desc.width >> (visit - 1), 1);
		const int32_t h = std::max(desc.height >> (visit - 1), 1);
		SARGBLevel last;
		if (ReadLevelAsARGB(bytes.data + lastOffset, int32_t(GetLevelRows(format, w, h).rowBytes), format, w, h, &last))
			FillLowerLevels(texture, copied, std::move(last));
	}
	// The buffer may be some other kind of I2DBuffer; the opaque flag is set just on a CTexture.
	if (auto *handle = dynamic_cast<NGfx::CTexture *>(texture))
		handle->SetOpaque(opaque);
	return true;
}

// Fills one face from bytes that begin with their own header, so a whole cube takes one call per
// face. There is no skip, and levels beyond the file's are not filled.
bool CopyDDSCubeFaceLevels(const SDDSDescription &desc, NGfx::ICubeBuffer *cube, int32_t face, const SDDSBytes &bytes, int32_t levelCount)
{
	const int32_t format = GetDDSFormat(desc);
	if (cube == nullptr || cube->GetFormat() != format)
		return false;
	const int32_t visit = CountLevelsToVisit(desc, bytes, levelCount, cube->GetLevels());
	if (visit < 0)
		return false;
	size_t offset = DDS_HEADER_SIZE;
	for (int32_t i = 0; i < visit; ++i)
	{
		const int32_t w = desc.width >> i;
		const int32_t h = desc.height >> i;
		std::unique_ptr<NGfx::I2DBufferLock> lock(cube->Lock(face, i, NGfx::LOCK_WRITE));
		if (lock)
			CopyLevel(lock.get(), GetLevelRows(format, w, h), bytes, offset);
		offset += size_t(GetDDSLevelBytes(format, w, h));
	}
	return true;
}

// A false result also covers null, degenerate or truncated bytes; the reason is dropped. Every
// level of the clamped mip count must be opaque.
bool IsDDSFileOpaque(const SDDSBytes &bytes)
{
	SDDSDescription desc;
	nstl::string reason;
	if (bytes.data == nullptr || !CheckDDSFile(bytes.data, bytes.size, &desc, &reason))
		return false;
	const int32_t format = GetDDSFormat(desc);
	size_t offset = DDS_HEADER_SIZE;
	for (int32_t i = 0; i < desc.mipCount; ++i)
	{
		const int32_t w = std::max(desc.width >> i, 1);
		const int32_t h = std::max(desc.height >> i, 1);
		if (!IsLevelOpaque(format, bytes, offset, w, h))
			return false;
		offset += size_t(GetDDSLevelBytes(format, w, h));
	}
	return true;
}

// Picks the format by the alpha the picture needs: none gives 5-6-5, just 0 and 255 gives one
// alpha bit, anything between gives four. The two page kinds get four bits whatever the pixels
// hold.
int32_t Choose16BitFormat(const uint8_t *argbPixels, size_t pixelCount, int32_t kind)
{
	if (kind == NGfx::TEXTURE_2D_PAGE || kind == NGfx::TEXTURE_TRANSP_PAGE)
		return DDS_A4R4G4B4;
	bool allOpaque = true;
	bool onlyOpaqueOrClear = true;
	for (size_t i = 0; i < pixelCount; ++i)
	{
		const uint8_t alpha = argbPixels[i * 4 + 3];
		allOpaque &= alpha == 255;
		onlyOpaqueOrClear &= alpha == 255 || alpha == 0;
	}
	if (allOpaque)
		return DDS_R5G6B5;
	return onlyOpaqueOrClear ? DDS_A1R5G5B5 : DDS_A4R4G4B4;
}

// Keeps the top bits of each channel. Opaque pure red becomes 0xF800 in R5G6B5, 0xFC00 in A1R5G5B5
// and 0xFF00 in A4R4G4B4.
uint16_t ConvertPixelTo16Bit(const uint8_t *bgra, int32_t format)
{
	const uint32_t b = bgra[0];
	const uint32_t g = bgra[1];
	const uint32_t r = bgra[2];
	const uint32_t a = bgra[3];
	switch (format)
	{
	case DDS_R5G6B5: return uint16_t((r >> 3) << 11 | (g >> 2) << 5 | b >> 3);
	case DDS_A1R5G5B5: return uint16_t((a >> 7) << 15 | (r >> 3) << 10 | (g >> 3) << 5 | b >> 3);
	default: return uint16_t((a >> 4) << 12 | (r >> 4) << 8 | (g >> 4) << 4 | b >> 4);
	}
}

// The source must be 32-bit: offsets and reads use 4 bytes a pixel without looking at the format
// of the description.
CObj<NGfx::CTexture> ConvertDDSTo16Bit(const SDDSDescription &desc, const SDDSBytes &bytes, int32_t skip, int32_t kind, int32_t clamp)
{
	int32_t w = desc.width;
	int32_t h = desc.height;
	int32_t levels = desc.mipCount;
	size_t offset = DDS_HEADER_SIZE;
	// Stops at one remaining level, however large the skip: 8 x 8 with 3 levels and a skip of 5
	// ends at 2 x 2.
	for (int32_t i = 0; i < skip && levels > 1; ++i)
	{
		offset += size_t(w) * size_t(h) * 4;
		w >>= 1;
		h >>= 1;
		--levels;
	}
	if (levels <= 0 || w <= 0 || h <= 0)
		return nullptr;
	CObj<NGfx::CTexture> texture;
	int32_t format = DDS_A4R4G4B4;
	SARGBLevel last;
	for (int32_t level = 0; level < levels; ++level, w >>= 1, h >>= 1)
	{
		const size_t pixels = size_t(std::max(w, 1)) * size_t(std::max(h, 1));
		if (offset + pixels * 4 > bytes.size)
			return nullptr;
		const uint8_t *source = bytes.data + offset;
		offset += pixels * 4;
		if (level == levels - 1)
			ReadLevelAsARGB(source, std::max(w, 1) * 4, DDS_A8R8G8B8, std::max(w, 1), std::max(h, 1), &last);
		if (level == 0)
		{
			// The largest level kept decides the format for all levels, since a texture has a
			// single format.
			format = Choose16BitFormat(source, pixels, kind);
			texture = NGfx::MakeTexture(w, h, levels, format, kind, clamp);
			if (!texture)
				return nullptr;
		}
		if (level >= texture->GetLevels())
			break;
		std::unique_ptr<NGfx::I2DBufferLock> lock(texture->Lock(level, NGfx::LOCK_WRITE));
		uint8_t *to = lock ? static_cast<uint8_t *>(lock->GetData()) : nullptr;
		// The offset has already moved on, so a level that cannot be written is left out without
		// shifting the next ones.
		if (to == nullptr || lock->GetPitch() < std::max(w, 1) * 2)
			continue;
		for (int32_t y = 0; y < std::max(h, 1); ++y)
		{
			uint16_t *row = reinterpret_cast<uint16_t *>(to + size_t(y) * size_t(lock->GetPitch()));
			for (int32_t x = 0; x < std::max(w, 1); ++x)
				row[x] = ConvertPixelTo16Bit(source + (size_t(y) * size_t(std::max(w, 1)) + size_t(x)) * 4, format);
		}
	}
	// If the loop left early, the texture has fewer levels than the file, so this is not reached
	// with an unread last level.
	if (texture && levels < texture->GetLevels())
		FillLowerLevels(texture, levels, std::move(last));
	return texture;
}

CObj<NGfx::CTexture> ExpandDDSToARGB(const SDDSDescription &desc, const SDDSBytes &bytes, int32_t skip, int32_t kind, int32_t clamp)
{
	const int32_t format = GetDDSFormat(desc);
	if (!IsDXTFormat(format) || skip < 0 || skip >= desc.mipCount)
		return nullptr;
	if (bytes.size < DDS_HEADER_SIZE || uint64_t(bytes.size - DDS_HEADER_SIZE) < GetDDSDataBytes(desc, desc.mipCount))
		return nullptr;
	CObj<NGfx::CTexture> texture = NGfx::MakeTexture(desc.width >> skip, desc.height >> skip, desc.mipCount - skip, DDS_A8R8G8B8, kind, clamp);
	// The decoded 32-bit pixels are copied as they are, so a texture of another format cannot take
	// them.
	if (!texture || texture->GetFormat() != DDS_A8R8G8B8)
		return nullptr;
	size_t offset = DDS_HEADER_SIZE;
	CArray2D<uint32_t> image;
	for (int32_t i = 0; i < desc.mipCount; ++i)
	{
		const int32_t w = std::max(desc.width >> i, 1);
		const int32_t h = std::max(desc.height >> i, 1);
		const uint64_t levelBytes = GetDDSLevelBytes(format, w, h);
		if (i >= skip)
		{
			// The decoder takes a 32-bit signed byte count, hence the limit. Each pass replaces
			// image, so after the loop it holds the smallest level.
			DecodeDXTImage(format, w, h, bytes.data + offset, int32_t(std::min<uint64_t>(levelBytes, INT32_MAX)), &image);
			std::unique_ptr<NGfx::I2DBufferLock> lock(texture->Lock(i - skip, NGfx::LOCK_WRITE));
			uint8_t *to = lock ? static_cast<uint8_t *>(lock->GetData()) : nullptr;
			if (to != nullptr && lock->GetPitch() >= w * 4)
				for (int32_t y = 0; y < h; ++y)
					memcpy(to + size_t(y) * size_t(lock->GetPitch()), &image[y][0], size_t(w) * 4);
		}
		offset += size_t(levelBytes);
	}
	const int32_t expanded = desc.mipCount - skip;
	if (expanded < texture->GetLevels() && image.GetSizeX() > 0 && image.GetSizeY() > 0)
	{
		SARGBLevel last;
		// Reads the image as one block with rows GetSizeX() x 4 bytes apart, so its rows must lie
		// in memory without gaps.
		ReadLevelAsARGB(reinterpret_cast<const uint8_t *>(&image[0][0]), image.GetSizeX() * 4, DDS_A8R8G8B8, image.GetSizeX(), image.GetSizeY(), &last);
		FillLowerLevels(texture, expanded, std::move(last));
	}
	return texture;
}
} // namespace NGScene
