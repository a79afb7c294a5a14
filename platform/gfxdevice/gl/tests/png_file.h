#pragma once
// A PNG file of A8R8G8B8 pixels for the picture tests: 8-bit RGB rows with
// filter 0, packed by zlib. Tests write what they drew, to look at it or to
// keep it as a reference.
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace NGfxTest
{
// A PNG of A8R8G8B8 pixels (rows from the top), written with zlib.
inline bool WritePng(const std::string &path, const std::vector<uint32_t> &pixels, uint32_t width, uint32_t height)
{
	std::vector<uint8_t> raw;
	for (uint32_t y = 0; y < height; ++y)
	{
		raw.push_back(0);
		for (uint32_t x = 0; x < width; ++x)
		{
			const uint32_t p = pixels[y * width + x];
			raw.push_back(uint8_t(p >> 16));
			raw.push_back(uint8_t(p >> 8));
			raw.push_back(uint8_t(p));
		}
	}
	uLongf packedSize = compressBound(uLong(raw.size()));
	std::vector<uint8_t> packed(packedSize);
	if (compress(packed.data(), &packedSize, raw.data(), uLong(raw.size())) != Z_OK)
		return false;
	packed.resize(packedSize);
	std::FILE *file = std::fopen(path.c_str(), "wb");
	if (file == nullptr)
		return false;
	auto put32 = [](std::vector<uint8_t> *out, uint32_t v) {
		for (int shift = 24; shift >= 0; shift -= 8)
			out->push_back(uint8_t(v >> shift));
	};
	auto chunk = [&](const char *type, const std::vector<uint8_t> &data) {
		std::vector<uint8_t> bytes;
		put32(&bytes, uint32_t(data.size()));
		bytes.insert(bytes.end(), type, type + 4);
		bytes.insert(bytes.end(), data.begin(), data.end());
		put32(&bytes, uint32_t(crc32(0, bytes.data() + 4, uInt(bytes.size() - 4))));
		std::fwrite(bytes.data(), 1, bytes.size(), file);
	};
	const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
	std::fwrite(signature, 1, sizeof(signature), file);
	std::vector<uint8_t> header;
	put32(&header, width);
	put32(&header, height);
	header.insert(header.end(), {8, 2, 0, 0, 0});
	chunk("IHDR", header);
	chunk("IDAT", packed);
	chunk("IEND", {});
	std::fclose(file);
	return true;
}
} // namespace NGfxTest
