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
// Reads back a PNG as WritePng writes it (8-bit RGB, filter 0 on every row)
// into opaque A8R8G8B8 pixels; false for any other file or size.
inline bool ReadPng(const std::string &path, std::vector<uint32_t> *pixels, uint32_t width, uint32_t height)
{
	std::FILE *file = std::fopen(path.c_str(), "rb");
	if (!file)
		return false;
	std::vector<uint8_t> bytes;
	uint8_t buffer[65536];
	for (size_t n; (n = std::fread(buffer, 1, sizeof(buffer), file)) > 0;)
		bytes.insert(bytes.end(), buffer, buffer + n);
	std::fclose(file);
	auto get32 = [&](size_t at) { return (uint32_t(bytes[at]) << 24) | (uint32_t(bytes[at + 1]) << 16) | (uint32_t(bytes[at + 2]) << 8) | bytes[at + 3]; };
	std::vector<uint8_t> packed;
	for (size_t at = 8; at + 12 <= bytes.size();)
	{
		const uint32_t length = get32(at);
		if (at + 12 + length > bytes.size())
			return false;
		const std::string type(reinterpret_cast<const char *>(&bytes[at + 4]), 4);
		if (type == "IHDR" && (length < 10 || get32(at + 8) != width || get32(at + 12) != height || bytes[at + 16] != 8 || bytes[at + 17] != 2))
			return false;
		if (type == "IDAT")
			packed.insert(packed.end(), bytes.begin() + long(at + 8), bytes.begin() + long(at + 8 + length));
		at += 12 + length;
	}
	std::vector<uint8_t> raw(size_t(height) * (1 + width * 3));
	uLongf rawSize = uLongf(raw.size());
	if (packed.empty() || uncompress(raw.data(), &rawSize, packed.data(), uLong(packed.size())) != Z_OK || rawSize != raw.size())
		return false;
	pixels->assign(size_t(width) * height, 0);
	for (uint32_t y = 0; y < height; ++y)
	{
		const uint8_t *row = &raw[size_t(y) * (1 + width * 3)];
		if (row[0] != 0)
			return false;
		for (uint32_t x = 0; x < width; ++x)
			(*pixels)[y * width + x] = 0xFF000000u | (uint32_t(row[1 + x * 3]) << 16) | (uint32_t(row[2 + x * 3]) << 8) | row[3 + x * 3];
	}
	return true;
}
} // namespace NGfxTest
