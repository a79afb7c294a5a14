// Screenshot files: the TGA bytes read back by ImageMagick, the header and
// footer, a short write, and the name of the local time.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "fileio/data_stream_interface.h"
#include "screens/base/screenshot.h"

namespace
{
// Keeps what is written, up to a limit; writes past it are cut short.
class CLimitedStream : public IDataStream
{
	OBJECT_NOCOPY_METHODS(CLimitedStream);

public:
	CLimitedStream() = default;
	explicit CLimitedStream(size_t limit) : limit(limit) {}
	int Read(void *, int) override { return -1; }
	int Write(const void *buffer, int n) override
	{
		// The comparison comes first because the subtraction is unsigned: a position past the
		// limit would otherwise wrap to a huge room.
		const size_t room = limit > position ? limit - position : 0;
		const size_t count = std::min(room, static_cast<size_t>(n));
		// Grows only when the write ends past the present end, so writing after a seek back
		// overwrites bytes and keeps the length.
		if (bytes.size() < position + count)
			bytes.resize(position + count);
		// An empty vector may give a null pointer, which memcpy must not receive even for zero
		// bytes.
		if (count > 0)
			std::memcpy(bytes.data() + position, buffer, count);
		position += count;
		// A count below n is the only sign of a short write that the caller gets.
		return static_cast<int>(count);
	}
	int GetPos() const override { return static_cast<int>(position); }
	int Seek(int offset, int origin) override
	{
		// SeekPosition works out the target from the current position and the size; the next write
		// starts there, and the bytes already kept stay.
		position = static_cast<size_t>(SeekPosition(static_cast<int>(position), GetSize(), offset, origin));
		return static_cast<int>(position);
	}
	int GetSize() const override { return static_cast<int>(bytes.size()); }
	bool SetSize(int) override { return false; }
	int CopyTo(IDataStream *, int) override { return -1; }
	bool Flush() override { return true; }
	bool GetStats(SFileStats *) const override { return false; }

	std::vector<uint8_t> bytes;
	size_t position = 0;
	// Counted from the start of the stream, not per write; by default nothing is cut.
	size_t limit = SIZE_MAX;
};

// A picture whose every pixel differs in every channel, alpha included.
CArray2D<uint32_t> TestPicture(int width, int height)
{
	CArray2D<uint32_t> image(width, height);
	// At 7 x 5 each channel stays below 256 (green reaches 4 * 47 = 188), so the shifted parts
	// don't overlap. In a wider picture they run into each other, which does no harm where the
	// test compares with the picture's own pixels.
	for (int y = 0; y < height; ++y)
		for (int x = 0; x < width; ++x)
			image.Get(x, y) = (uint32_t(0x80 + x * 9 + y) << 24) | (uint32_t(x * 31) << 16) | (uint32_t(y * 47) << 8) |
							  uint32_t(x * 13 + y * 17);
	return image;
}

std::vector<uint8_t> ReadBack(const std::string &command)
{
	std::vector<uint8_t> out;
	FILE *pipe = popen(command.c_str(), "r");
	// A pipe that can't be opened gives an empty result, which the caller's size check reports.
	if (pipe == nullptr)
		return out;
	uint8_t buffer[4096];
	size_t count;
	while ((count = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
		out.insert(out.end(), buffer, buffer + count);
	pclose(pipe);
	return out;
}

TEST(Screenshot, ImageMagickReadsThePixelsOfTheFrameTopRowFirst)
{
	const int width = 7;
	const int height = 5;
	const CArray2D<uint32_t> image = TestPicture(width, height);
	CObj<CLimitedStream> stream = new CLimitedStream();
	ASSERT_TRUE(NUI::WriteTga(image, stream));
	const std::string path = testing::TempDir() + "screenshot_" + std::to_string(getpid()) + ".tga";
	// The temporary stream is destroyed at the end of this statement, which flushes and closes the
	// file before convert opens it.
	std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(stream->bytes.data()), stream->bytes.size());

	const std::vector<uint8_t> rgba = ReadBack("convert '" + path + "' -depth 8 rgba:- 2>/dev/null");
	// Removed before the first assertion, so a failing run leaves no file behind.
	std::remove(path.c_str());
	ASSERT_EQ(rgba.size(), size_t(width * height * 4)) << "ImageMagick's convert is needed";
	for (int y = 0; y < height; ++y)
		for (int x = 0; x < width; ++x)
		{
			// The picture holds alpha in the top byte, then red, green and blue, while convert
			// gives the bytes as red, green, blue, alpha.
			const uint32_t pixel = image.Get(x, y);
			const uint8_t *read = &rgba[size_t((y * width + x) * 4)];
			EXPECT_EQ(read[0], (pixel >> 16) & 0xFF) << x << "," << y;
			EXPECT_EQ(read[1], (pixel >> 8) & 0xFF) << x << "," << y;
			EXPECT_EQ(read[2], pixel & 0xFF) << x << "," << y;
			EXPECT_EQ(read[3], pixel >> 24) << x << "," << y;
		}
}

TEST(Screenshot, HeaderAndFooterAreTheUncompressedTrueColourForm)
{
	const CArray2D<uint32_t> image = TestPicture(300, 2);
	CObj<CLimitedStream> stream = new CLimitedStream();
	ASSERT_TRUE(NUI::WriteTga(image, stream));
	const std::vector<uint8_t> &bytes = stream->bytes;
	ASSERT_EQ(bytes.size(), size_t(18 + 300 * 2 * 4 + 26));
	// Type 2 is uncompressed true colour. The width 300 is 0x012C, low byte first, then come the
	// height 2 and 32 bits per pixel; 0x28 combines 8 alpha bits with the flag for the top row
	// first.
	const uint8_t header[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x2C, 0x01, 2, 0, 32, 0x28};
	EXPECT_EQ(std::memcmp(bytes.data(), header, sizeof(header)), 0);
	// The first pixel as little-endian blue, green, red, alpha.
	const uint32_t first = image.Get(0, 0);
	EXPECT_EQ(bytes[18], first & 0xFF);
	EXPECT_EQ(bytes[21], first >> 24);
	// Two empty 4-byte offsets, then the 18-byte signature with its dot and closing zero.
	const uint8_t footer[26] = {0, 0, 0, 0, 0, 0, 0, 0, 'T', 'R', 'U', 'E', 'V', 'I', 'S', 'I', 'O', 'N', '-', 'X', 'F', 'I', 'L',
		'E', '.', 0};
	EXPECT_EQ(std::memcmp(bytes.data() + bytes.size() - 26, footer, sizeof(footer)), 0);
}

TEST(Screenshot, ShortWritesFailAndAShortHeaderIsTakenBack)
{
	struct SCase
	{
		size_t limit;
		int positionAfter;
	};
	// A short header: back to the start. Short pixels or footer: left where they stopped.
	const SCase cases[] = {{0, 0}, {10, 0}, {17, 0}, {18 + 40, 18 + 40}, {18 + 64 + 5, 18 + 64 + 5}};
	// A 4 x 4 picture takes 18 + 64 + 26 = 108 bytes, so the limit 58 ends inside the pixels and
	// 87 five bytes into the footer.
	for (const SCase &entry : cases)
	{
		CObj<CLimitedStream> stream = new CLimitedStream(entry.limit);
		EXPECT_FALSE(NUI::WriteTga(TestPicture(4, 4), stream)) << entry.limit;
		EXPECT_EQ(stream->GetPos(), entry.positionAfter) << entry.limit;
	}
}

TEST(Screenshot, NameOfTheLocalTime)
{
	std::tm time{};
	time.tm_mday = 5;
	// Months count from 0 and years from 1900, so 2 and 104 give 03 and 04 in the name, which runs
	// day, month, year.
	time.tm_mon = 2;
	time.tm_year = 104;
	time.tm_hour = 9;
	time.tm_min = 7;
	time.tm_sec = 3;
	EXPECT_STREQ(NUI::MakeScreenshotName(time).c_str(), "..\\screenshots\\ScrnShot_050304_090703.tga");
	// The year 126 is 2026 and keeps its last two digits; the other fields here all have two
	// digits, so no padding is needed.
	time.tm_year = 126;
	time.tm_mday = 31;
	time.tm_mon = 11;
	time.tm_hour = 23;
	time.tm_min = 59;
	time.tm_sec = 58;
	EXPECT_STREQ(NUI::MakeScreenshotName(time).c_str(), "..\\screenshots\\ScrnShot_311226_235958.tga");
}
} // namespace
