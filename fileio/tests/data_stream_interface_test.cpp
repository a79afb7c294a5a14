// The random-access streams: memory files, files on disk and byte ranges of
// another stream.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "fileio/file_paths.h"
#include "fileio/mem_file.h"
#include "fileio/stream_range_adaptor.h"
#include "fileio/win_file.h"
#include "misc/class_registry.h"
#include "platform/debug_output.h"

namespace
{
// Reads the whole stream from the start and then puts the position back, so a test can call it
// between two position checks. The stream must be open: a size of -1 would turn into an enormous
// string length.
std::string Contents(IDataStream *stream)
{
	std::string out(size_t(stream->GetSize()), '\0');
	const int saved = stream->GetPos();
	stream->Seek(0, SEEK_FROM_START);
	stream->Read(out.data(), int(out.size()));
	stream->Seek(saved, SEEK_FROM_START);
	return out;
}

// Records the size of every write it is handed.
class CWriteRecorder : public IDataStream
{
	// A destination for CopyTo: it accepts every write in full, so the list of sizes shows how the
	// source split the copy. It only appends, which is why Seek ignores its arguments and answers
	// the end.
	OBJECT_NOCOPY_METHODS(CWriteRecorder);

public:
	std::vector<int> writes;
	std::string data;
	int Read(void *, int) override { return -1; }
	int Write(const void *buffer, int n) override
	{
		writes.push_back(n);
		// A negative count is still recorded in the list but adds no bytes.
		data.append(static_cast<const char *>(buffer), size_t(n > 0 ? n : 0));
		return n;
	}
	int GetPos() const override { return int(data.size()); }
	int Seek(int, int) override { return int(data.size()); }
	int GetSize() const override { return int(data.size()); }
	bool SetSize(int) override { return false; }
	int CopyTo(IDataStream *, int) override { return -1; }
	bool Flush() override { return true; }
	bool GetStats(SFileStats *) const override { return false; }
};

// Gives each test its own temporary folder and gathers the debug output in one string, so that a
// test can check a message after a failed call.
class CStreamFileTest : public ::testing::Test
{
protected:
	std::string root;
	NPlatform::TDebugSink savedSink;
	std::string debugText;

	void SetUp() override
	{
		// mkdtemp writes the final name into this buffer, so it has to be a writable array.
		char pattern[] = "/tmp/stream_test_XXXXXX";
		ASSERT_NE(mkdtemp(pattern), nullptr);
		root = pattern;
		// The sink captures this fixture, so TearDown must put the previous one back before the
		// fixture is destroyed.
		savedSink = NPlatform::SetDebugSink([this](const char *text) { debugText += text; });
	}
	void TearDown() override
	{
		NPlatform::SetDebugSink(savedSink);
		ASSERT_EQ(std::system(("rm -rf '" + root + "'").c_str()), 0);
	}
	std::string Path(const std::string &name) const { return root + "/" + name; }
	std::string MakeFile(const std::string &name, size_t size) const
	{
		std::string bytes(size, '\0');
		// The i / 251 term keeps the pattern from repeating every 256 bytes. Byte 0 is 0 and byte
		// 1 << 20 is 81, so a one-megabyte piece copied twice or out of order does not match.
		for (size_t i = 0; i < size; ++i)
			bytes[i] = char(i * 7 + i / 251);
		// The temporary stream closes at the end of the statement, so the bytes are on disk before
		// a test opens the file.
		std::ofstream(Path(name), std::ios::binary) << bytes;
		return bytes;
	}
};
} // namespace

TEST(MemFile, WritePastTheEndFillsZeros)
{
	CPtr<CMemFile> file = CreateMemFile();
	EXPECT_EQ(file->Write("0123456789", 10), 10);
	// Seeking past the end is allowed and does not change the size. The write at 20 does: 20 + 5 =
	// 25, with zeros in bytes 10 to 19.
	EXPECT_EQ(file->Seek(20, SEEK_FROM_START), 20);
	EXPECT_EQ(file->Write("abcde", 5), 5);
	EXPECT_EQ(file->GetSize(), 25);
	EXPECT_EQ(file->GetPos(), 25);
	EXPECT_EQ(Contents(file), std::string("0123456789") + std::string(10, '\0') + "abcde");
	// Growth reserves 30% more than asked.
	CPtr<CMemFile> sized = new CMemFile(0, STREAM_READ_WRITE);
	sized->EnsureSize(1000);
	// The extra reserve does not show in the size, and the position is still 0, so the read below
	// gets all 1000 bytes.
	EXPECT_EQ(sized->GetSize(), 1000);
	char buf[1000];
	EXPECT_EQ(sized->Read(buf, 1000), 1000);
	EXPECT_EQ(std::string(buf, 1000), std::string(1000, '\0'));
}

TEST(MemFile, ModesRefuseWithMinusOne)
{
	// A file built with a size starts out holding that many bytes, so a read of 8 comes back short
	// with 4.
	CPtr<CMemFile> file = new CMemFile(4, STREAM_READ);
	char buf[8] = {};
	EXPECT_EQ(file->Read(buf, 8), 4);
	file->Seek(0, SEEK_FROM_START);
	// A refusal by mode is -1 and changes neither position nor size; a position or count that
	// yields nothing answers 0 instead.
	EXPECT_EQ(file->Write("xy", 2), -1);
	EXPECT_EQ(file->GetPos(), 0);
	EXPECT_EQ(file->GetSize(), 4);
	CPtr<CMemFile> sink = CreateMemFile();
	EXPECT_EQ(file->CopyTo(sink, 4), -1); // copying needs a writable source, as for files

	CPtr<CMemFile> writeOnly = new CMemFile(4, STREAM_WRITE);
	EXPECT_EQ(writeOnly->Read(buf, 1), -1);
	EXPECT_EQ(writeOnly->Write("ab", 2), 2);
}

TEST(MemFile, PositionsOutsideTheBufferAnswerNothing)
{
	CPtr<CMemFile> file = CreateMemFile();
	file->Write("abcdef", 6);
	CPtr<CMemFile> sink = CreateMemFile();
	char buf[4];
	struct SCase
	{
		int pos;
		int n;
	};
	// Beyond the end, before the start, negative counts.
	for (const SCase &c : {SCase{6, 4}, SCase{100, 4}, SCase{-3, 4}, SCase{2, -1}, SCase{2, 0}})
	{
		// Seek stores any position as given, even -3. Read and CopyTo then answer 0 and must not
		// pull the position back into range.
		file->Seek(c.pos, SEEK_FROM_START);
		EXPECT_EQ(file->Read(buf, c.n), 0) << c.pos << " " << c.n;
		EXPECT_EQ(file->CopyTo(sink, c.n), 0) << c.pos << " " << c.n;
		EXPECT_EQ(file->GetPos(), c.pos);
	}
	EXPECT_EQ(sink->GetSize(), 0);
	file->Seek(-1, SEEK_FROM_START);
	EXPECT_EQ(file->Write("zz", 2), 0);
	file->Seek(1, SEEK_FROM_START);
	EXPECT_EQ(file->Write("zz", -2), 0);
	EXPECT_EQ(file->GetPos(), 1);
	EXPECT_EQ(Contents(file), "abcdef");

	// CopyTo hands the destination what lies between the position and the end.
	file->Seek(-2, SEEK_FROM_END);
	// The end is at 6, so -2 from it is 4, and a copy of 100 is cut to the two bytes left.
	EXPECT_EQ(file->GetPos(), 4);
	EXPECT_EQ(file->CopyTo(sink, 100), 2);
	EXPECT_EQ(Contents(sink), "ef");
	EXPECT_EQ(file->GetPos(), 6);
	EXPECT_EQ(file->Seek(5, 7), 6); // an unknown origin leaves the position

	// Shrinking pulls the position back from 6 to the new end at 3.
	EXPECT_TRUE(file->SetSize(3));
	EXPECT_EQ(file->GetPos(), 3);
	EXPECT_TRUE(file->SetSize(5));
	// Growing again gives zeros; the "de" cut off before must not reappear.
	EXPECT_EQ(Contents(file), std::string("abc\0\0", 5));
	EXPECT_FALSE(file->SetSize(-1));
}

TEST(MemFile, StatsCloneResetAndFactory)
{
	CPtr<CMemFile> file = CreateMemFile();
	file->Write("hello", 5);
	std::string name = "member.txt";
	SFileStats given{name.c_str(), 999, STREAM_READ_WRITE, 1, 2, 3};
	file->SetStats(given);
	// Changing the string after SetStats shows whether the file kept the caller's pointer or
	// copied the text.
	name = "overwritten";
	SFileStats got;
	ASSERT_TRUE(file->GetStats(&got));
	EXPECT_STREQ(got.pszName, "member.txt");
	EXPECT_NE(got.pszName, given.pszName); // its own copy
	// The size is the real one, 5, and not the 999 handed to SetStats; the three times come back
	// as given.
	EXPECT_EQ(got.nSize, 5u);
	EXPECT_EQ(got.ctime, 1u);
	EXPECT_EQ(got.mtime, 2u);
	EXPECT_EQ(got.atime, 3u);

	file->Seek(2, SEEK_FROM_START);
	// The clone takes over position, bytes and name, but shares no storage: "LL" written at 2
	// makes only the copy "heLLo".
	CPtr<CMemFile> copy = static_cast<CMemFile *>(file->Clone());
	ASSERT_TRUE(copy);
	EXPECT_EQ(copy->GetPos(), 2);
	EXPECT_EQ(Contents(copy), "hello");
	SFileStats copied;
	ASSERT_TRUE(copy->GetStats(&copied));
	EXPECT_STREQ(copied.pszName, "member.txt");
	EXPECT_NE(copied.pszName, got.pszName);
	copy->Write("LL", 2);
	EXPECT_EQ(Contents(file), "hello");

	// Resetting keeps the object and returns it to the empty state.
	file->ForceDestroyContents();
	EXPECT_EQ(file->GetSize(), 0);
	EXPECT_EQ(file->GetPos(), 0);

	CPtr<CObjectBase> made = NClassRegistry::CreateObjectById(0x100A0C00);
	// Only a borrowed pointer; the object lives as long as "made" holds it. The cast gives null if
	// the id is registered for another class.
	CMemFile *mem = dynamic_cast<CMemFile *>(made.GetPtr());
	ASSERT_NE(mem, nullptr);
	EXPECT_EQ(mem->GetSize(), 0);
	EXPECT_EQ(mem->Write("x", 1), 1);
	EXPECT_EQ(mem->Read(nullptr, 0), 0);
	EXPECT_EQ(NClassRegistry::GetClassId(mem), 0x100A0C00u);
}

TEST_F(CStreamFileTest, WinFileModesAndStats)
{
	EXPECT_EQ(CreateWinFile(Path("missing.bin").c_str(), true), nullptr);
	EXPECT_NE(debugText.find("CreateFile() failed: ["), std::string::npos);

	// The flag chooses the direction: true opens an existing file for reading, false opens one for
	// writing only.
	CPtr<CWinFile> writer = CreateWinFile(Path("w.bin").c_str(), false);
	ASSERT_TRUE(writer);
	char buf[4];
	EXPECT_EQ(writer->Read(buf, 4), -1);
	EXPECT_EQ(writer->Write("abcdef", 6), 6);
	EXPECT_EQ(writer->GetPos(), 6);
	EXPECT_EQ(writer->Seek(2, SEEK_FROM_START), 2);
	// The size does not depend on the position, which is now 2.
	EXPECT_EQ(writer->GetSize(), 6);
	EXPECT_FALSE(writer->SetSize(3));
	EXPECT_TRUE(writer->Flush());
	EXPECT_EQ(writer->Clone(), nullptr);
	writer->ForceDestroyContents(); // closes the file
	// A closed file answers -1 throughout, unlike a reset memory file, which is empty and answers
	// 0.
	EXPECT_EQ(writer->GetPos(), -1);
	EXPECT_EQ(writer->GetSize(), -1);
	EXPECT_EQ(writer->Read(buf, 4), -1);

	// The file was created as "w.bin"; the lookup must find it although the case differs.
	CPtr<CWinFile> reader = CreateWinFile(Path("W.BIN").c_str(), true);
	ASSERT_TRUE(reader);
	EXPECT_EQ(reader->Write("x", 1), -1);
	EXPECT_EQ(reader->Read(buf, 4), 4);
	EXPECT_EQ(std::string(buf, 4), "abcd");
	EXPECT_FALSE(reader->GetStats(nullptr));

	const char *oldTz = std::getenv("TZ");
	const std::string savedTz = oldTz ? oldTz : "";
	// The packed file times are in local time, so the zone is fixed here to make the expected
	// value the same on any machine. tzset makes the C library take up the change, and is needed
	// again after the restore.
	setenv("TZ", "UTC", 1);
	tzset();
	// 2010-06-15 12:30:20 UTC as a file time.
	const uint64_t written = (uint64_t(1276605020) + 11644473600ull) * 10000000ull;
	ASSERT_TRUE(NFile::SetTimes(nstl::string(Path("w.bin").c_str()), nullptr, nullptr, &written));
	SFileStats stats;
	ASSERT_TRUE(reader->GetStats(&stats));
	// A variable that was not set before is removed again, so later tests run in the zone they
	// would have had.
	if (oldTz)
		setenv("TZ", savedTz.c_str(), 1);
	else
		unsetenv("TZ");
	tzset();
	EXPECT_EQ(std::string(stats.pszName), Path("W.BIN")); // the name as given
	EXPECT_EQ(stats.nSize, 6u);
	EXPECT_EQ(stats.nMode, uint32_t(STREAM_READ));
	// Date in the high word, time in the low one: year 2010 - 1980 = 30, month 6, day 15, then
	// 12:30 and 20 seconds stored as 10, since the format counts in steps of two.
	EXPECT_EQ(stats.mtime, (30u << 9 | 6u << 5 | 15u) << 16 | (12u << 11 | 30u << 5 | 10u));

	CPtr<CWinFile> both = CreateWinFileReadWrite(Path("w.bin").c_str());
	ASSERT_TRUE(both);
	EXPECT_EQ(both->GetSize(), 6); // contents kept
	// Opening for both creates a missing file, while an existing one keeps its contents.
	CPtr<CWinFile> fresh = CreateWinFileReadWrite(Path("new.bin").c_str());
	ASSERT_TRUE(fresh);
	EXPECT_EQ(fresh->GetSize(), 0);
}

TEST_F(CStreamFileTest, WinFileCopiesInPiecesOfOneMegabyte)
{
	const size_t size = (5u << 20) / 2 + 17; // two whole pieces and a remainder
	const std::string bytes = MakeFile("big.bin", size);

	CPtr<CWinFile> readOnly = CreateWinFile(Path("big.bin").c_str(), true);
	ASSERT_TRUE(readOnly);
	CPtr<CWriteRecorder> sink = new CWriteRecorder;
	// The refusal comes before anything reaches the destination, so the recorder stays empty and
	// can be used again below.
	EXPECT_EQ(readOnly->CopyTo(sink, int(size)), -1);
	EXPECT_TRUE(sink->writes.empty());

	CPtr<CWinFile> file = CreateWinFileReadWrite(Path("big.bin").c_str());
	ASSERT_TRUE(file);
	EXPECT_EQ(file->CopyTo(sink, 0), 0);
	EXPECT_EQ(file->CopyTo(sink, -5), 0);
	EXPECT_EQ(file->CopyTo(sink, int(size)), int(size));
	// 2621457 bytes make two writes of 1048576 and one of 524305.
	EXPECT_EQ(sink->writes, (std::vector<int>{1 << 20, 1 << 20, int(size) - (2 << 20)}));
	EXPECT_TRUE(sink->data == bytes);

	// Asking for more than is left stops after the short piece.
	CPtr<CWriteRecorder> rest = new CWriteRecorder;
	file->Seek(int(size) - 10, SEEK_FROM_START);
	EXPECT_EQ(file->CopyTo(rest, 3 << 20), 10);
	EXPECT_EQ(rest->writes, (std::vector<int>{10}));
}

TEST_F(CStreamFileTest, RangeAdaptorStaysInsideItsRange)
{
	const std::string bytes = MakeFile("archive.bin", 300);
	CPtr<CWinFile> archive = CreateWinFile(Path("archive.bin").c_str(), true);
	ASSERT_TRUE(archive);
	// An odd position in the underlying file, so that a read which fails to restore it is noticed.
	archive->Seek(7, SEEK_FROM_START);
	// The range is half open: bytes 100 to 149 of the file, 50 in all. Positions in the adaptor
	// count from its start.
	CPtr<CStreamRangeAdaptor> member = new CStreamRangeAdaptor(archive, 100, 150, "member.dat", nullptr);

	char buf[100];
	EXPECT_EQ(member->GetSize(), 50);
	EXPECT_EQ(member->Read(buf, 30), 30);
	EXPECT_EQ(archive->GetPos(), 7); // the underlying position is put back
	EXPECT_EQ(std::string(buf, 30), bytes.substr(100, 30));
	// 30 of the 50 bytes are used up, so a request for 100 gets the last 20.
	EXPECT_EQ(member->Read(buf, 100), 20);
	EXPECT_EQ(std::string(buf, 20), bytes.substr(130, 20));
	EXPECT_EQ(archive->GetPos(), 7);
	EXPECT_EQ(member->Seek(0, SEEK_FROM_END), 50);
	EXPECT_EQ(member->Read(buf, 10), 0);
	EXPECT_EQ(member->Seek(10, SEEK_FROM_CURRENT), 60);
	EXPECT_EQ(member->Read(buf, 10), 0);
	// Position -5 would be byte 95 of the file, which lies before the range, so nothing may be
	// read.
	member->Seek(-5, SEEK_FROM_START);
	EXPECT_EQ(member->Read(buf, 10), 0);
	member->Seek(0, SEEK_FROM_START);
	EXPECT_EQ(member->Read(buf, -1), 0);

	// Without statistics of its own: the file's, with the range's size and the adaptor's name.
	SFileStats stats;
	ASSERT_TRUE(member->GetStats(&stats));
	EXPECT_STREQ(stats.pszName, "member.dat");
	EXPECT_EQ(stats.nSize, 50u);
	EXPECT_EQ(stats.nMode, uint32_t(STREAM_READ));
	EXPECT_FALSE(member->SetSize(10));
}

TEST_F(CStreamFileTest, RangeAdaptorStatsCopyAndWrite)
{
	const std::string bytes = MakeFile("archive.bin", 300);
	CPtr<CWinFile> archive = CreateWinFileReadWrite(Path("archive.bin").c_str());
	ASSERT_TRUE(archive);
	std::string name = "given.txt";
	const SFileStats given{name.c_str(), 1234, STREAM_READ, 0x11112222, 0x33334444, 0x55556666};
	// With statistics handed in, the name still comes from the adaptor, but the size is the given
	// 1234 and not the range's 50.
	CPtr<CStreamRangeAdaptor> member = new CStreamRangeAdaptor(archive, 100, 150, "own.txt", &given);
	name = "changed";
	SFileStats stats;
	ASSERT_TRUE(member->GetStats(&stats));
	EXPECT_STREQ(stats.pszName, "own.txt"); // the adaptor's own name text
	EXPECT_EQ(stats.nSize, 1234u);          // the rest unchanged
	EXPECT_EQ(stats.nMode, uint32_t(STREAM_READ));
	EXPECT_EQ(stats.ctime, 0x11112222u);
	EXPECT_EQ(stats.mtime, 0x33334444u);
	EXPECT_EQ(stats.atime, 0x55556666u);

	member->Seek(45, SEEK_FROM_START);
	CPtr<CStreamRangeAdaptor> copy = static_cast<CStreamRangeAdaptor *>(member->Clone());
	ASSERT_TRUE(copy);
	EXPECT_EQ(copy->GetPos(), 45);
	SFileStats copied;
	ASSERT_TRUE(copy->GetStats(&copied));
	EXPECT_STREQ(copied.pszName, "own.txt");
	EXPECT_NE(copied.pszName, stats.pszName);

	// CopyTo hands on what the range still holds in one write.
	CPtr<CWriteRecorder> sink = new CWriteRecorder;
	EXPECT_EQ(copy->CopyTo(sink, 0), 0);
	// From position 45 the range holds 5 more bytes, which are bytes 145 to 149 of the file.
	EXPECT_EQ(copy->CopyTo(sink, 1000), 5);
	EXPECT_EQ(sink->writes, (std::vector<int>{5}));
	EXPECT_EQ(sink->data, bytes.substr(145, 5));
	EXPECT_EQ(copy->CopyTo(sink, 10), 0);
	EXPECT_EQ(member->GetPos(), 45); // the original's position is its own

	// Writing has no range limit and leaves the file's position alone.
	archive->Seek(3, SEEK_FROM_START);
	// Position 45 is byte 145 of the file, so these ten bytes run to 154, five past the range's
	// end.
	EXPECT_EQ(member->Write("0123456789", 10), 10);
	EXPECT_EQ(member->GetPos(), 55);
	EXPECT_EQ(archive->GetPos(), 3);
	EXPECT_TRUE(member->Flush());
	archive->Seek(145, SEEK_FROM_START);
	char buf[10];
	ASSERT_EQ(archive->Read(buf, 10), 10);
	EXPECT_EQ(std::string(buf, 10), "0123456789");

	// A reset adaptor holds no file: it reads and writes nothing.
	member->ForceDestroyContents();
	EXPECT_EQ(member->GetSize(), 0);
	EXPECT_EQ(member->Read(buf, 10), 0);
	// After a reset, reading answers 0 but writing answers -1, so a lost write can be told from an
	// empty one.
	EXPECT_EQ(member->Write(buf, 10), -1);
	EXPECT_FALSE(member->GetStats(&stats));
}
