#pragma once
// Windows cursor (.cur) and icon (.ico) files: a directory of images, each a
// device-independent bitmap (colour rows, then a 1-bit transparency mask) or
// a PNG. The reader takes the directory's first image and refuses anything
// it cannot read whole: every size and offset is checked against the file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace NUI
{
struct SCursorImage
{
	int32_t width = 0;
	int32_t height = 0;
	// The pixel at the mouse position (0, 0 for icons).
	int32_t hotSpotX = 0;
	int32_t hotSpotY = 0;
	// A8R8G8B8, rows from the top.
	std::vector<uint32_t> pixels;
};

// Images larger than this on either side are refused.
constexpr int32_t MAX_CURSOR_SIDE = 256;

// Reads the first image of a cursor or icon file in memory: bitmaps of 1, 4,
// 8, 24 or 32 bits per pixel, uncompressed. False, with a message naming the
// fault, for anything else (PNG images included).
bool ReadCursorFile(const uint8_t *data, size_t size, SCursorImage *image, std::string *error);
// The same for a file on disk (a system path).
bool LoadCursorFile(const std::string &path, SCursorImage *image, std::string *error);
} // namespace NUI
