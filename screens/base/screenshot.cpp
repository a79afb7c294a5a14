/*
 * Captures the displayed picture and stores it as a TGA file. MakeScreenshot prepares the folder,
 * builds a name from the local time, captures the image and only then opens the file and hands
 * both to WriteTga. The writer needs nothing but an image and a stream, so it can be used apart
 * from the display. Each step that can be seen to fail ends the work with an empty name.
 */
#include "screens/base/screenshot.h"

#include <cstdio>
#include <cstring>

#include "fileio/data_storage.h"
#include "fileio/data_stream_interface.h"
#include "fileio/file_paths.h"
#include "gfx/frame.h"

namespace NUI
{
namespace
{
constexpr int TGA_HEADER_SIZE = 18;
constexpr uint8_t TGA_TRUE_COLOUR = 2;
constexpr uint8_t TGA_DEPTH = 32;
// Eight alpha bits, rows stored from the top.
constexpr uint8_t TGA_DESCRIPTOR = 0x28;
const char SCREENSHOT_FOLDER[] = "..\\screenshots\\";

// TGA numbers are little-endian: 1024 is stored as 0x00, 0x04. Only the low 16 bits are kept, so a
// side can be at most 65535.
void Put16(uint8_t *at, uint32_t value)
{
	at[0] = static_cast<uint8_t>(value & 0xFF);
	at[1] = static_cast<uint8_t>((value >> 8) & 0xFF);
}
} // namespace

bool WriteTga(const CArray2D<uint32_t> &image, IDataStream *stream)
{
	if (stream == nullptr)
		return false;
	// Fields left at zero mean no image id, no colour map and an origin of 0, 0.
	uint8_t header[TGA_HEADER_SIZE] = {};
	header[2] = TGA_TRUE_COLOUR;
	Put16(header + 12, static_cast<uint32_t>(image.GetSizeX()));
	Put16(header + 14, static_cast<uint32_t>(image.GetSizeY()));
	header[16] = TGA_DEPTH;
	header[17] = TGA_DESCRIPTOR;
	const int headerWritten = stream->Write(header, TGA_HEADER_SIZE);
	if (headerWritten != TGA_HEADER_SIZE)
	{
		if (headerWritten > 0)
			stream->Seek(-headerWritten, SEEK_FROM_CURRENT);
		return false;
	}
	// Pixels go out as little-endian words: blue, green, red, alpha.
	const int width = image.GetSizeX();
	// One buffer serves all rows, so the stream gets one write per row instead of one per pixel.
	nstl::vector<uint8_t> row(static_cast<size_t>(width) * 4);
	for (int y = 0; y < image.GetSizeY(); ++y)
	{
		const uint32_t *pixels = image[y];
		for (int x = 0; x < width; ++x)
		{
			const uint32_t pixel = pixels[x];
			uint8_t *out = &row[static_cast<size_t>(x) * 4];
			out[0] = static_cast<uint8_t>(pixel & 0xFF);
			out[1] = static_cast<uint8_t>((pixel >> 8) & 0xFF);
			out[2] = static_cast<uint8_t>((pixel >> 16) & 0xFF);
			out[3] = static_cast<uint8_t>(pixel >> 24);
		}
		// An image without width has no row data to write. A short write ends the work here, and
		// what was already written stays in the stream.
		if (width > 0 && stream->Write(row.data(), static_cast<int>(row.size())) != static_cast<int>(row.size()))
			return false;
	}
	// No extension area, no developer directory, then the signature.
	uint8_t footer[26] = {};
	// The 17 characters fill bytes 8 to 24, and byte 25 stays zero as the terminator the format
	// asks for.
	std::memcpy(footer + 8, "TRUEVISION-XFILE.", 17);
	return stream->Write(footer, sizeof(footer)) == static_cast<int>(sizeof(footer));
}

nstl::string MakeScreenshotName(const std::tm &localTime)
{
	char name[96];
	// tm_mon counts from 0 and tm_year from 1900, hence the + 1 and the % 100: a tm_year of 107
	// gives 07. The precision in %2.2d pads with zeros, which keeps names equally long.
	std::snprintf(name, sizeof(name), "%sScrnShot_%2.2d%2.2d%2.2d_%2.2d%2.2d%2.2d.tga", SCREENSHOT_FOLDER, localTime.tm_mday,
		localTime.tm_mon + 1, localTime.tm_year % 100, localTime.tm_hour, localTime.tm_min, localTime.tm_sec);
	return nstl::string(name);
}

nstl::string MakeScreenshot()
{
	// The folder may exist already; opening the file makes it otherwise.
	NFile::CreateDirectoryPath(NFile::MakeFullPath(SCREENSHOT_FOLDER).c_str());
	const std::time_t now = std::time(nullptr);
	std::tm local{};
	if (localtime_r(&now, &local) == nullptr)
		return nstl::string();
	const nstl::string name = MakeScreenshotName(local);
	CArray2D<uint32_t> image;
	NGfx::CaptureFrontBuffer(&image, true);
	CObj<IDataStream> stream = NFile::OpenWrite(name.c_str(), 0);
	if (!stream)
		return nstl::string();
	const bool written = WriteTga(image, stream);
	return written ? name : nstl::string();
}
} // namespace NUI
