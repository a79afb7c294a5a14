// Cursor files made by icotool (icoutils) from PNGs the test writes: the
// reader gives back the pixels and the hot spot at every bit depth icotool
// writes, refuses damaged files with a message, and the hardware cursor
// loads the file its record names from the cursor folder.
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "fileio/data_stream.h"
#include "fileio/resource_db.h"
#include "fileio/structure_saver.h"
#include "misc/class_registry.h"
#include "screens/cameras/camera_records.h"
#include "screens/cursor/cursor.h"
#include "screens/cursor/cursor_file.h"
#include "screens/cursor/hw_cursor.h"

LINK_REGISTRATION_UNIT(CameraRecords)

namespace
{
using Bytes = std::vector<uint8_t>;
// The top byte is the alpha. Pixels are compared whole, so a transparent one must come back as
// exactly 0, colour included.
constexpr uint32_t CLEAR = 0x00000000u;
constexpr uint32_t RED = 0xFFFF0000u;
constexpr uint32_t WHITE = 0xFFFFFFFFu;

// An RGBA PNG of A8R8G8B8 pixels, rows from the top.
bool WriteRgbaPng(const std::string &path, const std::vector<uint32_t> &pixels, uint32_t width, uint32_t height)
{
	Bytes raw;
	for (uint32_t y = 0; y < height; ++y)
	{
		// Each row of a PNG starts with its filter type; 0 means the bytes follow unchanged.
		raw.push_back(0);
		for (uint32_t x = 0; x < width; ++x)
		{
			const uint32_t p = pixels[y * width + x];
			// The alpha moves from the front to the end: 0xFFFF0000 is written as FF 00 00 FF.
			raw.insert(raw.end(), {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p), uint8_t(p >> 24)});
		}
	}
	// compressBound gives the worst case for the buffer; compress then puts the real length in
	// packedSize, and the buffer is cut to it.
	uLongf packedSize = compressBound(uLong(raw.size()));
	Bytes packed(packedSize);
	if (compress(packed.data(), &packedSize, raw.data(), uLong(raw.size())) != Z_OK)
		return false;
	packed.resize(packedSize);
	Bytes file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
	auto put32 = [](Bytes *out, uint32_t v) {
		// PNG numbers are stored high byte first, so 32 becomes 00 00 00 20.
		for (int shift = 24; shift >= 0; shift -= 8)
			out->push_back(uint8_t(v >> shift));
	};
	auto chunk = [&](const char *type, const Bytes &data) {
		Bytes bytes;
		put32(&bytes, uint32_t(data.size()));
		bytes.insert(bytes.end(), type, type + 4);
		bytes.insert(bytes.end(), data.begin(), data.end());
		// The checksum covers the type and the data but not the length, so the first four bytes
		// are skipped.
		put32(&bytes, uint32_t(crc32(0, bytes.data() + 4, uInt(bytes.size() - 4))));
		file.insert(file.end(), bytes.begin(), bytes.end());
	};
	Bytes header;
	put32(&header, width);
	put32(&header, height);
	header.insert(header.end(), {8, 6, 0, 0, 0}); // 8 bits, RGBA
	chunk("IHDR", header);
	chunk("IDAT", packed);
	chunk("IEND", Bytes());
	std::ofstream out(path, std::ios::binary);
	out.write(reinterpret_cast<const char *>(file.data()), std::streamsize(file.size()));
	// Also false when the file could not be opened, since the stream keeps its failed state.
	return bool(out);
}

Bytes ReadFile(const std::string &path)
{
	std::ifstream in(path, std::ios::binary);
	// A file that cannot be opened gives no bytes, the same as an empty one.
	return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A square picture with transparent parts that every bit depth can hold
// exactly: a red wedge with a white border (all white for one bit, whose two
// colours go to the colour and the transparency).
std::vector<uint32_t> TestPicture(int32_t side, int bits = 32)
{
	std::vector<uint32_t> pixels(size_t(side) * size_t(side), CLEAR);
	// The wedge fills the lower left half. In row 3 of a 32-pixel side, pixel 0 is white, 1 and 2
	// are red, 3 is white and the other 28 stay clear; the last row is all white.
	for (int32_t y = 0; y < side; ++y)
		for (int32_t x = 0; x < side; ++x)
			if (x <= y)
				pixels[size_t(y) * size_t(side) + size_t(x)] =
					(bits == 1 || x == 0 || x == y || y == side - 1) ? WHITE : RED;
	return pixels;
}

class CursorFileTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		// mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
		// pointer to a literal.
		char pattern[] = "/tmp/cursor_file_test_XXXXXX";
		ASSERT_NE(mkdtemp(pattern), nullptr);
		folder = pattern;
	}
	void TearDown() override { std::filesystem::remove_all(folder); }

	// The cursor file icotool makes of the test picture; empty when icotool
	// is missing.
	Bytes MakeCursor(int bits, int hotX, int hotY, bool rawPng = false)
	{
		const std::string png = folder + "/picture.png";
		const std::string cur = folder + "/made.cur";
		EXPECT_TRUE(WriteRgbaPng(png, TestPicture(SIDE, bits), SIDE, SIDE));
		// Removes the result of an earlier call, so that old bytes cannot be taken for this
		// cursor.
		std::remove(cur.c_str());
		// The picture has alphas of 0 and 255 alone, which the threshold of 127 separates without
		// doubt.
		const std::string command = "icotool -c --cursor -t 127 -b " + std::to_string(bits) + " -X " + std::to_string(hotX) +
			" -Y " + std::to_string(hotY) + " -o " + cur + (rawPng ? " -r " : " ") + png + " 2>/dev/null";
		// A command that is not found also ends with a non-zero status, and callers take the empty
		// result as a reason to skip.
		if (std::system(command.c_str()) != 0)
			return Bytes();
		return ReadFile(cur);
	}

	static constexpr int32_t SIDE = 32;
	std::string folder;
};

TEST_F(CursorFileTest, IcotoolCursorsGiveBackThePixelsAndTheHotSpotAtEveryDepth)
{
	struct SCase
	{
		int bits;
		int hotX;
		int hotY;
	};
	// For a side of 32 the hot spots include both ends of the valid range, 0 and 31. X and Y
	// differ in three of the cases, so swapped coordinates would show.
	const SCase cases[] = {{32, 0, 0}, {24, 5, 3}, {8, 31, 31}, {4, 16, 2}, {1, 1, 30}};
	for (const SCase &c : cases)
	{
		SCOPED_TRACE(c.bits);
		const std::vector<uint32_t> expected = TestPicture(SIDE, c.bits);
		const Bytes file = MakeCursor(c.bits, c.hotX, c.hotY);
		if (file.empty())
			GTEST_SKIP() << "icotool (icoutils) is not installed";
		NUI::SCursorImage image;
		std::string error;
		ASSERT_TRUE(NUI::ReadCursorFile(file.data(), file.size(), &image, &error)) << error;
		EXPECT_EQ(image.width, SIDE);
		EXPECT_EQ(image.height, SIDE);
		EXPECT_EQ(image.hotSpotX, c.hotX);
		EXPECT_EQ(image.hotSpotY, c.hotY);
		ASSERT_EQ(image.pixels.size(), expected.size());
		// Counting the differences gives one failure for the whole image instead of up to 1024.
		int wrong = 0;
		for (size_t i = 0; i < expected.size(); ++i)
			wrong += image.pixels[i] != expected[i] ? 1 : 0;
		EXPECT_EQ(wrong, 0) << "first row " << std::hex << image.pixels[0] << " " << image.pixels[SIDE] << " "
							<< image.pixels[SIDE + 1];
	}
}

TEST_F(CursorFileTest, DamagedFilesAreRefusedWithAMessage)
{
	const Bytes good = MakeCursor(32, 3, 4);
	if (good.empty())
		GTEST_SKIP() << "icotool (icoutils) is not installed";
	// 62 bytes are the 6 of the directory header, 16 of the first entry and 40 of the bitmap
	// header.
	ASSERT_GT(good.size(), 62u);
	auto put16 = [](Bytes *file, size_t at, uint16_t v) {
		(*file)[at] = uint8_t(v);
		(*file)[at + 1] = uint8_t(v >> 8);
	};
	// Cursor files store numbers low byte first, the reverse of the PNG writer above.
	auto put32 = [](Bytes *file, size_t at, uint32_t v) {
		for (int i = 0; i < 4; ++i)
			(*file)[at + size_t(i)] = uint8_t(v >> (8 * i));
	};
	// The entry starts at byte 6 and keeps its image offset 12 bytes in, at 18. Bytes 16 00 00 00
	// there would mean that the image starts at 22.
	const uint32_t imageOffset = uint32_t(good[18] | (good[19] << 8) | (good[20] << 16) | (good[21] << 24));
	struct SCase
	{
		const char *name;
		std::function<void(Bytes *)> damage;
		const char *message;
	};
	// Offsets 2, 4, 10, 14 and 18 are the file's type, image count, hot spot x, image size and
	// image offset; those from imageOffset lie in the bitmap header. Its height counts the colour
	// rows and the mask together, 64 for this picture, so 63 cannot be halved. The cut file also
	// gets a matching size of 100, so that the entry itself is valid and the fault is met in the
	// pixels.
	const SCase cases[] = {
		{"empty", [](Bytes *f) { f->clear(); }, "too short"},
		{"no entry", [](Bytes *f) { f->resize(10); }, "too short for its first entry"},
		{"not a cursor", [&](Bytes *f) { put16(f, 2, 7); }, "not a cursor"},
		{"no image", [&](Bytes *f) { put16(f, 4, 0); }, "holds no image"},
		{"offset past the end", [&](Bytes *f) { put32(f, 18, 0xFFFFFFF0u); }, "outside the file"},
		{"size past the end", [&](Bytes *f) { put32(f, 14, 0x7FFFFFFFu); }, "outside the file"},
		{"cut in the pixels", [&](Bytes *f) { f->resize(imageOffset + 100); put32(f, 14, 100); }, "outside the image"},
		{"huge width", [&](Bytes *f) { put32(f, imageOffset + 4, 100000); }, "wrong size"},
		{"negative height", [&](Bytes *f) { put32(f, imageOffset + 8, 0xFFFFFF00u); }, "wrong size"},
		{"odd height", [&](Bytes *f) { put32(f, imageOffset + 8, 63); }, "wrong size"},
		{"16 bits", [&](Bytes *f) { put16(f, imageOffset + 14, 16); }, "bits per pixel"},
		{"compressed", [&](Bytes *f) { put32(f, imageOffset + 16, 1); }, "compressed"},
		{"header size", [&](Bytes *f) { put32(f, imageOffset, 0x10000000u); }, "header"},
		{"hot spot outside", [&](Bytes *f) { put16(f, 10, 40); }, "hot spot"},
	};
	for (const SCase &c : cases)
	{
		SCOPED_TRACE(c.name);
		// Each case damages a fresh copy, so the faults do not add up and the message belongs to
		// this one.
		Bytes file = good;
		c.damage(&file);
		NUI::SCursorImage image;
		std::string error;
		EXPECT_FALSE(NUI::ReadCursorFile(file.data(), file.size(), &image, &error));
		EXPECT_NE(error.find(c.message), std::string::npos) << error;
		// A refused file must leave the caller's image as it was, here freshly made and empty.
		EXPECT_TRUE(image.pixels.empty());
		EXPECT_EQ(image.width, 0);
	}
	// The raw option stores the PNG itself as the image. No skip is needed here, as icotool has
	// already made the good file.
	const Bytes png = MakeCursor(32, 0, 0, true);
	NUI::SCursorImage image;
	std::string error;
	EXPECT_FALSE(NUI::ReadCursorFile(png.data(), png.size(), &image, &error));
	EXPECT_NE(error.find("PNG"), std::string::npos) << error;
}

// The hardware cursor over records made in the record cache, in a working
// folder with the cursor folder ".\res\Cursors\".
class HWCursorTest : public CursorFileTest
{
protected:
	void SetUp() override
	{
		// The base makes the temporary folder, so it must run before anything is created inside
		// it.
		CursorFileTest::SetUp();
		NDb::ClearCache();
		std::filesystem::create_directories(folder + "/res/Cursors");
		// Remembered before the change below. The cursor folder is a relative path, so the working
		// folder decides which files the cursor finds.
		previousFolder = std::filesystem::current_path();
		std::filesystem::current_path(folder);
	}
	void TearDown() override
	{
		// Undone in reverse order: the working folder is left before the base deletes it.
		std::filesystem::current_path(previousFolder);
		NDb::ClearCache();
		CursorFileTest::TearDown();
	}
	// A cursor file in the cursor folder; false without icotool.
	bool PutCursor(const char *name, int hotX, int hotY)
	{
		const Bytes file = MakeCursor(32, hotX, hotY);
		if (file.empty())
			return false;
		std::ofstream out(folder + "/res/Cursors/" + name, std::ios::binary);
		out.write(reinterpret_cast<const char *>(file.data()), std::streamsize(file.size()));
		return true;
	}
	static void MakeRecord(int32_t number, const char *fileName)
	{
		NDb::GetOrCreate<NDb::SUICursor>(number)->fileName = fileName;
	}
	static const NUI::SCursorImage *ImageOf(NUI::CHWCursor *cursor)
	{
		return NUI::GetMemoryCursorImage(cursor->GetHandle());
	}

	std::filesystem::path previousFolder;
};

TEST_F(HWCursorTest, ARecordsFileLoadsFromTheCursorFolderWithItsHotSpot)
{
	if (!PutCursor("arrow.cur", 7, 9))
		GTEST_SKIP() << "icotool (icoutils) is not installed";
	MakeRecord(40, "arrow.cur");
	// Counted relative to the start, since cursors made elsewhere may still be alive.
	const int before = NUI::GetMemoryCursorCount();
	CObj<NUI::CHWCursor> cursor = new NUI::CHWCursor();
	cursor->SetRecord(40);
	const NUI::SCursorImage *image = ImageOf(cursor);
	ASSERT_NE(image, nullptr);
	EXPECT_EQ(image->hotSpotX, 7);
	EXPECT_EQ(image->hotSpotY, 9);
	EXPECT_EQ(image->pixels, TestPicture(SIDE));
	EXPECT_EQ(NUI::GetMemoryCursorCount(), before + 1);
	// The last reference to the holder destroys the system cursor.
	cursor = nullptr;
	EXPECT_EQ(NUI::GetMemoryCursorCount(), before);
}

TEST_F(HWCursorTest, RecordsThatLoadNothingKeepTheCursorLoadedBefore)
{
	if (!PutCursor("arrow.cur", 1, 2))
		GTEST_SKIP() << "icotool (icoutils) is not installed";
	std::ofstream(folder + "/res/Cursors/broken.cur") << "not a cursor";
	std::ofstream(folder + "/outside.cur") << "not a cursor";
	MakeRecord(40, "arrow.cur");
	MakeRecord(41, "");
	MakeRecord(42, "missing.cur");
	MakeRecord(43, "broken.cur");
	MakeRecord(44, "../outside.cur");
	MakeRecord(45, "..\\outside.cur");
	CObj<NUI::CHWCursor> fresh = new NUI::CHWCursor();
	EXPECT_EQ(fresh->GetHandle(), nullptr) << "record 0 does not exist";
	CObj<NUI::CHWCursor> cursor = new NUI::CHWCursor();
	cursor->SetRecord(40);
	const NUI::THWCursorHandle loaded = cursor->GetHandle();
	ASSERT_NE(loaded, nullptr);
	// 41 has an empty name, 42 no file, 43 a file that cannot be read, 44 and 45 a name with a
	// folder separator of either kind, and 99 no record.
	for (int32_t record : {41, 42, 43, 44, 45, 99})
	{
		SCOPED_TRACE(record);
		cursor->SetRecord(record);
		// The same handle shows that the holder was not replaced.
		EXPECT_EQ(cursor->GetHandle(), loaded);
	}
	EXPECT_FALSE(NUI::IsPlainCursorFileName("a/b.cur"));
	EXPECT_FALSE(NUI::IsPlainCursorFileName("c:x.cur"));
	EXPECT_TRUE(NUI::IsPlainCursorFileName("arrow.cur"));
}

TEST_F(HWCursorTest, ASavedCursorKeepsItsRecordAndLoadsTheFileOnTheFirstHandle)
{
	if (!PutCursor("arrow.cur", 4, 4))
		GTEST_SKIP() << "icotool (icoutils) is not installed";
	MakeRecord(40, "arrow.cur");
	CObj<NUI::CHWCursor> cursor = new NUI::CHWCursor();
	cursor->SetRecord(40);
	ASSERT_NE(cursor->GetHandle(), nullptr);
	CMemoryStream stream;
	{
		// The inner scope releases the writer before the stream is rewound for the reader.
		CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_WRITE);
		saver->AddObj(1, &cursor);
	}
	stream.Seek(0);
	CObj<NUI::CHWCursor> loaded;
	{
		CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_READ);
		saver->AddObj(1, &loaded);
	}
	ASSERT_TRUE(loaded);
	EXPECT_EQ(loaded->GetRecord(), 40);
	// Must be checked before ImageOf, whose GetHandle call loads the file and makes a holder.
	EXPECT_EQ(loaded->GetHolder(), nullptr) << "the system cursor is not saved";
	const NUI::SCursorImage *image = ImageOf(loaded);
	ASSERT_NE(image, nullptr);
	EXPECT_EQ(image->hotSpotX, 4);
	// The two objects share a record but not a holder, so each has a system cursor of its own.
	EXPECT_NE(loaded->GetHandle(), cursor->GetHandle());
}
TEST_F(HWCursorTest, TheCursorShowsTheSystemCursorOfKindsWhoseRecordsNameAFile)
{
	if (!PutCursor("arrow.cur", 2, 3))
		GTEST_SKIP() << "icotool (icoutils) is not installed";
	// The records carry the numbers of the kinds they serve and are made before the cursor, which
	// is expected to show kind 1 from its construction.
	MakeRecord(1, "arrow.cur");
	MakeRecord(2, "");
	MakeRecord(3, "missing.cur");
	NUI::CCursor cursor;
	ASSERT_NE(cursor.GetHardwareCursor(), nullptr) << "kind 1 names a cursor file";
	EXPECT_EQ(NUI::GetMemoryCursorShown(), cursor.GetHardwareCursor());
	const NUI::SCursorImage *image = NUI::GetMemoryCursorImage(cursor.GetHardwareCursor());
	ASSERT_NE(image, nullptr);
	EXPECT_EQ(image->hotSpotX, 2);
	EXPECT_EQ(image->hotSpotY, 3);
	// Kinds without a file that loads draw the picture: the system cursor hides.
	for (int kind : {2, 3, NUI::CCursor::HIDDEN_KIND})
	{
		SCOPED_TRACE(kind);
		// Going back to kind 1 puts a system cursor on show again; without it, the second and
		// third cases would pass on the null left by the one before.
		cursor.SetKind(1);
		EXPECT_NE(NUI::GetMemoryCursorShown(), nullptr);
		cursor.SetKind(kind);
		EXPECT_EQ(cursor.GetHardwareCursor(), nullptr);
		EXPECT_EQ(NUI::GetMemoryCursorShown(), nullptr);
	}
}
} // namespace
