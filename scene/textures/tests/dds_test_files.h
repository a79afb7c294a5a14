#pragma once
// DDS bytes for the texture tests: headers written field by field, and files
// made by ImageMagick from images it generates itself.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace NDDSTest
{
struct SHeader
{
	uint32_t width = 16;
	uint32_t height = 16;
	uint32_t mipCount = 1;
	uint32_t pixelFlags = 0x41; // RGB with alpha
	const char *fourCC = nullptr;
	uint32_t bitCount = 32;
	uint32_t greenMask = 0xFF00;
};

inline void Put32(std::vector<uint8_t> *bytes, size_t offset, uint32_t value)
{
	for (int i = 0; i < 4; ++i)
		(*bytes)[offset + size_t(i)] = uint8_t(value >> (8 * i));
}

// The 128-byte header and dataBytes bytes of pixel data (byte i holds i mod 251).
inline std::vector<uint8_t> MakeDDS(const SHeader &h, size_t dataBytes)
{
	std::vector<uint8_t> bytes(128 + dataBytes, 0);
	memcpy(bytes.data(), "DDS ", 4);
	Put32(&bytes, 4, 124);
	Put32(&bytes, 4 + 8, h.height);
	Put32(&bytes, 4 + 12, h.width);
	Put32(&bytes, 4 + 24, h.mipCount);
	Put32(&bytes, 4 + 76, h.fourCC != nullptr ? 0x4 : h.pixelFlags);
	if (h.fourCC != nullptr)
		memcpy(bytes.data() + 4 + 80, h.fourCC, 4);
	Put32(&bytes, 4 + 84, h.bitCount);
	Put32(&bytes, 4 + 92, h.greenMask);
	for (size_t i = 0; i < dataBytes; ++i)
		bytes[128 + i] = uint8_t(i % 251);
	return bytes;
}

inline std::vector<uint8_t> ReadFile(const std::filesystem::path &path)
{
	std::ifstream in(path, std::ios::binary);
	return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs ImageMagick's convert with our own fixed arguments; false when it fails.
inline bool Convert(const std::string &arguments)
{
	const std::string command = "convert " + arguments + " 2>/dev/null";
	return std::system(command.c_str()) == 0;
}
} // namespace NDDSTest
