/*
 * Supplies software textures as lists of ARGB levels, read from DDS files or resampled from a
 * stored picture. A file texture is driven by Poll, which starts a request on one call and decodes
 * its bytes on a later one; Recalc repeats Poll until it settles. Unusable file data turns into a
 * checkered placeholder, so the drawing code still has pixels to sample. Offset levels are derived
 * from the colour levels on first demand, and two helpers pack ARGB pixels into 16 bits.
 */
#include "scene2d/sw_texture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "fileio/bin_saver.h"
#include "fileio/resource_db.h"
#include "misc/class_registry.h"
#include "platform/gfxdevice/gfx_block_decode.h"
#include "platform/gfxdevice/gfx_formats.h"
#include "scene/records/surface_records.h"
#include "scene/textures/file_texture.h"
#include "scene2d/dds_image.h"

REGISTER_CLASS(0xF0821150, NGScene::CSWTexture)
REGISTER_CLASS(0x007C1140, NGScene::CBilinearTexture)

namespace NGScene
{
namespace
{
CResourceShare<int32_t, CSWTexture> swTextureShare(SW_TEXTURE_SHARE_CHUNK);

constexpr int PLACEHOLDER_SIZE = 128;

// The device format of a DDS block kind (1 to 5: DXT1 to DXT5).
uint32_t GetBlockFormat(int kind)
{
	// kind must be 1 to 5, as it indexes the table directly. DecodeSWTexture turns away
	// DDS_KIND_OTHER and handles DDS_KIND_ARGB32 separately before calling.
	const uint32_t FORMATS[] = {NGfxDevice::FMT_DXT1, NGfxDevice::FMT_DXT2, NGfxDevice::FMT_DXT3, NGfxDevice::FMT_DXT4, NGfxDevice::FMT_DXT5};
	return FORMATS[kind - 1];
}

// blocksX x blocksY blocks, row after row, as ARGB pixels.
void DecodeBlockLevel(uint32_t format, const uint8_t *blocks, int blocksX, int blocksY, CArray2D<uint32_t> *level)
{
	const uint32_t width = uint32_t(blocksX) * 4, height = uint32_t(blocksY) * 4;
	std::vector<uint8_t> rgba;
	// The third argument size is the bytes in one row of blocks: 32 DXT1 blocks of 8 bytes make
	// 256.
	NGfxDevice::DecodeBlocks(format, blocks, uint32_t(blocksX) * NGfxDevice::GetCompressedBlockBytes(format), width, height, &rgba);
	level->SetSizes(int(width), int(height));
	uint32_t *pixel = level->GetData();
	// Reorders R, G, B, A bytes into one ARGB word. The level has room for width * height pixels,
	// so the decoder must return exactly four bytes for each.
	for (size_t i = 0; i < rgba.size(); i += 4)
		*pixel++ = uint32_t(rgba[i + 3]) << 24 | uint32_t(rgba[i]) << 16 | uint32_t(rgba[i + 1]) << 8 | rgba[i + 2];
}
} // namespace

void CSWTextureData::BuildOffsetLevels()
{
	// Equal counts mean the list is already built. Pixels changed in place would not be noticed,
	// only a different number of levels.
	if (offsetLevels.size() == levels.size())
		return;
	offsetLevels.clear();
	for (const CArray2D<uint32_t> &level : levels)
	{
		CArray2D<TSWOffset> offsets(level.GetSizeX(), level.GetSizeY());
		for (int y = 0; y < level.GetSizeY(); ++y)
			for (int x = 0; x < level.GetSizeX(); ++x)
			{
				const uint32_t pixel = level[y][x];
				const uint32_t b = pixel & 255, g = (pixel >> 8) & 255, r = (pixel >> 16) & 255;
				// This blue value would make the divisor zero, so the texel counts as flat.
				if (b == 128)
				{
					offsets[y][x] = TSWOffset(0.0f, 0.0f);
					continue;
				}
				// Below 128 the difference wraps as an unsigned 32-bit number.
				const uint32_t d = b - 128u;
				// Divides red and green by blue, each measured from 128: r = 160, g = 128, b = 192
				// gives (32/64, 0), or (0.5, 0). For b = 127 the wrapped d is about 4.3 billion,
				// which makes the offset nearly zero instead of negative.
				const float k = 1.0f / static_cast<float>(d);
				offsets[y][x] = TSWOffset((static_cast<float>(r) - 128.0f) * k, (static_cast<float>(g) - 128.0f) * k);
			}
		offsetLevels.push_back(offsets);
	}
}

// Makes a single level of opaque black with a white 4 x 4 square every 8 pixels: x = 0 to 3 is
// white in row 0, 4 to 7 black, and 8 white again.
CObj<CSWTextureData> MakePlaceholderTexture()
{
	CObj<CSWTextureData> data = new CSWTextureData;
	CArray2D<uint32_t> level(PLACEHOLDER_SIZE, PLACEHOLDER_SIZE);
	for (int y = 0; y < PLACEHOLDER_SIZE; ++y)
		for (int x = 0; x < PLACEHOLDER_SIZE; ++x)
			level[y][x] = ((x >> 2) % 2 == 0 && (y >> 2) % 2 == 0) ? 0xFFFFFFFFu : 0xFF000000u;
	data->levels.push_back(level);
	return data;
}

CObj<CSWTextureData> DecodeSWTexture(const uint8_t *bytes, int size)
{
	SDDSHeader header;
	nstl::string reason;
	if (!ReadDDSHeader(bytes, size, &header, &reason) || header.kind == DDS_KIND_OTHER)
		return MakePlaceholderTexture();
	CObj<CSWTextureData> data = new CSWTextureData;
	// A header that states 0 levels still has its main picture.
	const int32_t count = std::max(header.mipLevels, 1);
	int64_t offset = DDS_HEADER_BYTES;
	for (int32_t i = 0; i < count; ++i)
	{
		const int32_t w = header.width >> i, h = header.height >> i;
		CArray2D<uint32_t> level;
		if (header.kind == DDS_KIND_ARGB32)
		{
			// A level with a zero side has no pixels: it and all after it are dropped.
			if (w == 0 || h == 0)
				break;
			// Computed in 64 bits so that large sides cannot overflow before the comparison with
			// size. A file that ends inside any level gives the placeholder, not the levels read
			// so far.
			const int64_t bytesNeeded = int64_t(w) * h * 4;
			if (offset + bytesNeeded > size)
				return MakePlaceholderTexture();
			level.SetSizes(w, h);
			// Copies the bytes as they are, so pixels take the machine's own byte order, and rows
			// must follow each other without padding.
			memcpy(level.GetData(), bytes + offset, size_t(bytesNeeded));
			offset += bytesNeeded;
		}
		else
		{
			const int32_t blocksX = w / 4, blocksY = h / 4;
			// A level under 4 pixels on a side has no whole block and ends the list: a 64 x 64
			// texture keeps 64, 32, 16, 8 and 4.
			if (blocksX == 0 || blocksY == 0)
				break;
			const uint32_t format = GetBlockFormat(header.kind);
			const int64_t bytesNeeded = int64_t(blocksX) * blocksY * NGfxDevice::GetCompressedBlockBytes(format);
			if (offset + bytesNeeded > size)
				return MakePlaceholderTexture();
			DecodeBlockLevel(format, bytes + offset, blocksX, blocksY, &level);
			offset += bytesNeeded;
		}
		data->levels.push_back(level);
	}
	if (!data->HasPixels())
		return MakePlaceholderTexture();
	return data;
}

// Returns true once the outcome is settled, with or without data. The first call normally only
// starts the request and returns false; a later call finds it done and decodes it.
bool CSWTexture::Poll()
{
	CHoldedPtrFuncBase<CSWTextureData>::NeedUpdate(); // touches the keep-alive stamp
	if (bLoaded)
		return true;
	if (IsValid(pRequest))
	{
		if (!pRequest->IsDone())
			return false;
		bLoaded = true;
		// A file that is missing or short decodes to the placeholder.
		CMemoryStream &stream = pRequest->GetStream();
		// Decoding must come before pRequest is cleared, since the stream belongs to the request.
		pValue = DecodeSWTexture(reinterpret_cast<const uint8_t *>(stream.GetBuffer()), stream.GetSize());
		pRequest = nullptr;
		PruneFinishedFileRequests();
		return true;
	}
	// The texture's record names its file; without a record there is no data.
	const NDb::STexture *record = NDb::Get<NDb::STexture>(key);
	if (record == nullptr)
	{
		// Marked as loaded with pValue untouched, so the record is not looked up again at each
		// call.
		bLoaded = true;
		return true;
	}
	// The request names the record's text, which outlives it.
	pRequest = new CFileRequest(IsDataRelativeName(record->FileName) ? record->FileName.c_str() : "", 0);
	// Even after the wait the data is not decoded yet; the caller has to call Poll again.
	pRequest->Wait();
	return false;
}

void CSWTexture::Recalc()
{
	// Keeps the calling thread here until the load settles, giving way to other threads between
	// tries.
	while (!Poll())
		std::this_thread::yield();
}

CSWTexture *GetSWTexture(int32_t record) { return swTextureShare.Get(record); }

void ResampleBilinear(const CArray2D<uint32_t> &source, int32_t width, int32_t height, CArray2D<uint32_t> *target)
{
	const int32_t w = source.GetSizeX(), h = source.GetSizeY();
	if (width <= 0 || height <= 0 || w <= 0 || h <= 0)
	{
		// target must not be the same array as source: it is resized and written while source is
		// still being read.
		target->SetSizes(0, 0);
		return;
	}
	target->SetSizes(width, height);
	// The 1.01 makes the last target pixel fall just short of the last texel: 4 to 4 steps 0.9967,
	// and pixel 3 reads at 2.99. A one-pixel target reads texel 0, and a one-texel source gives a
	// negative step that is raised to 0 below.
	const float sx = width > 1 ? (static_cast<float>(w) - 1.01f) / static_cast<float>(width - 1) : 0.0f;
	const float sy = height > 1 ? (static_cast<float>(h) - 1.01f) / static_cast<float>(height - 1) : 0.0f;
	const int32_t dX = static_cast<int32_t>(std::nearbyint(std::max(sx, 0.0f) * 32768.0f));
	const int32_t dY = static_cast<int32_t>(std::nearbyint(std::max(sy, 0.0f) * 32768.0f));
	// Rounds down for negative values too, where plain division would round towards zero: -1 gives
	// -1, not 0.
	auto floorDiv = [](int64_t value) { return value >= 0 ? value / 65536 : -((-value + 65535) / 65536); };
	int32_t Y = 0;
	for (int32_t ty = 0; ty < height; ++ty, Y += dY)
	{
		const int32_t j = std::min(Y >> 15, h - 1), fy = Y & 0x7FFF;
		const int32_t j1 = std::min(j + 1, h - 1);
		int32_t X = 0;
		for (int32_t tx = 0; tx < width; ++tx, X += dX)
		{
			const int32_t i = std::min(X >> 15, w - 1), fx = X & 0x7FFF;
			const int32_t i1 = std::min(i + 1, w - 1);
			uint32_t out = 0;
			for (int shift = 0; shift < 32; shift += 8)
			{
				const int64_t A = 128 * int64_t((source[j][i] >> shift) & 255), B = 128 * int64_t((source[j][i1] >> shift) & 255);
				const int64_t C = 128 * int64_t((source[j1][i] >> shift) & 255), D = 128 * int64_t((source[j1][i1] >> shift) & 255);
				const int64_t top = (A >> 1) + floorDiv((B - A) * fx);
				const int64_t bottom = (C >> 1) + floorDiv((D - C) * fx);
				// top and bottom hold 64 times the byte, and the weights bring that to 32 times;
				// adding 16 and shifting by 5 rounds it back. A flat 200 gives 12800, then 6399,
				// and (6399 + 16) >> 5 is 200.
				const int64_t value = (floorDiv(top * (0x7FFF - fy)) + floorDiv(bottom * fy) + 16) >> 5;
				out |= uint32_t(std::clamp<int64_t>(value, 0, 255)) << shift;
			}
			(*target)[ty][tx] = out;
		}
	}
}

void CBilinearTexture::Recalc()
{
	CObj<CSWTextureData> data = new CSWTextureData;
	CArray2D<uint32_t> level;
	ResampleBilinear(source, nWidth, nHeight, &level);
	// Sizes that are not positive leave the data without levels, but pValue is still set.
	if (level.GetSizeX() > 0)
		data->levels.push_back(level);
	pValue = data;
}

int CBilinearTexture::Serialize(IBinSaver &saver)
{
	// Stores the input and the wanted size, not the result, which Recalc can build again.
	saver.Add(2, &source);
	saver.Add(3, &nWidth);
	saver.Add(4, &nHeight);
	return 0;
}

uint16_t ConvertToA4R4G4B4(uint32_t argb)
{
	uint16_t out = 0;
	for (int i = 0; i < 4; ++i)
	{
		const uint32_t byte = (argb >> (8 * i)) & 255;
		// Adding 8 rounds to the nearest of 16 steps: 7 gives 0 and 8 gives 1. The limit of 255
		// keeps 248 and above at 15, where 16 would spill into the next channel.
		out |= uint16_t((std::min(byte + 8, 255u) >> 4) << (4 * i));
	}
	return out;
}

uint16_t ConvertToR5G6B5(uint32_t argb)
{
	const uint32_t r = (argb >> 16) & 255, g = (argb >> 8) & 255, b = argb & 255;
	// Drops the low bits without rounding, and alpha altogether: 0xFF8080FF becomes 0x841F.
	return uint16_t(((r >> 3) << 11) | (((g >> 2) & 63) << 5) | ((b >> 3) & 31));
}
} // namespace NGScene
