// Feeds the bytes as a DDS file to the texture loaders' reader: the header
// check (edges, mip count, bytes for every level), then, for an accepted
// file, the level copy into a texture of the file's size that keeps its
// levels in memory (the layout a device lock gives), with no level and with
// one level skipped, and the 16-bit conversion's format choice and pixel
// packing over the first level.
// Seeds: 8 x 8 files made by ImageMagick (plain with mips, DXT1, DXT5) and
// a 16-bit R5G6B5 file written by hand.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "scene/textures/dds_texture.h"

namespace
{
constexpr size_t MAX_INPUT = FUZZ_MAX_LEN;

// One lock of a level kept in memory: pitch of whole rows (block rows for DXT).
class CMemoryLock : public NGfx::I2DBufferLock
{
public:
	CMemoryLock(std::vector<uint8_t> *bytes, int32_t pitch) : bytes(bytes), pitch(pitch) {}
	void *GetData() override { return bytes->data(); }
	int32_t GetPitch() override { return pitch; }

private:
	std::vector<uint8_t> *bytes;
	int32_t pitch;
};

class CMemoryTexture : public NGfx::I2DBuffer
{
	OBJECT_NOCOPY_METHODS(CMemoryTexture);

public:
	CMemoryTexture() = default;
	CMemoryTexture(const NGScene::SDDSDescription &desc, int32_t skip)
		: format(NGScene::GetDDSFormat(desc)), width(desc.width >> skip), height(desc.height >> skip)
	{
		for (int32_t level = 0; level < desc.mipCount - skip; ++level)
		{
			const int32_t w = std::max(width >> level, 1);
			const int32_t h = std::max(height >> level, 1);
			const bool dxt = NGScene::IsDXTFormat(format);
			const int32_t pitch = dxt ? (w + 3) / 4 * (format == NGScene::DDS_DXT1 ? 8 : 16) : w * (format == NGScene::DDS_A8R8G8B8 ? 4 : 2);
			pitches.push_back(pitch);
			levels.emplace_back(size_t(pitch) * size_t(dxt ? (h + 3) / 4 : h));
		}
	}
	int32_t GetFormat() override { return format; }
	NGfx::I2DBufferLock *Lock(int32_t level, int32_t) override
	{
		if (level < 0 || size_t(level) >= levels.size())
			abort(); // the reader asked for a level the texture does not have
		return new CMemoryLock(&levels[size_t(level)], pitches[size_t(level)]);
	}
	int32_t GetWidth() override { return width; }
	int32_t GetHeight() override { return height; }
	int32_t GetLevels() override { return int32_t(levels.size()); }
	uint32_t GetLastUse() override { return 0; }
	bool Touch() override { return false; }

private:
	int32_t format = 0;
	int32_t width = 0;
	int32_t height = 0;
	std::vector<std::vector<uint8_t>> levels;
	std::vector<int32_t> pitches;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	if (size > MAX_INPUT)
		return 0;
	NGScene::SDDSDescription desc;
	nstl::string reason;
	if (!NGScene::CheckDDSFile(data, size, &desc, &reason))
		return 0;
	const NGScene::SDDSBytes bytes{data, size};
	for (int32_t skip : {0, 1})
	{
		if (skip >= desc.mipCount)
			break;
		CObj<CMemoryTexture> texture = new CMemoryTexture(desc, skip);
		if (!NGScene::CopyDDSLevels(desc, skip, texture, bytes, desc.mipCount))
			abort(); // an accepted file must copy whole
	}
	if (NGScene::GetDDSFormat(desc) == NGScene::DDS_A8R8G8B8)
	{
		const size_t pixels = size_t(desc.width) * size_t(desc.height);
		const uint8_t *first = data + NGScene::DDS_HEADER_SIZE;
		const int32_t format = NGScene::Choose16BitFormat(first, pixels, 0);
		uint32_t sum = 0;
		for (size_t i = 0; i < pixels; ++i)
			sum += NGScene::ConvertPixelTo16Bit(first + i * 4, format);
		(void)sum;
	}
	return 0;
}
