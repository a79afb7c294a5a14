// Memory, bit, buffered and file streams.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "fileio/buffered_stream.h"
#include "fileio/data_storage.h"
#include "fileio/data_stream.h"

namespace NDataStreamTest
{
namespace
{
// Runs the streams from the simplest to the most layered: the memory stream's size, position and
// growth rules, bit packing over a memory stream, then the buffered file stream. The buffered
// tests sit on CLoggedStream, whose read and write logs show when a window is filled, moved or
// bypassed. The last group opens real files by name in a temporary folder mounted in NDataStorage.
// Failures are compared by text through ErrorText. Several tests close a block before looking at
// the file's bytes, because a CFileStream may hold dirty bytes until it is destroyed.
std::vector<uint8_t> Bytes(CMemoryStream &s)
{
	// Asking for the size can raise it to the current position, so it is asked once and that count
	// bounds the copy.
	const int size = s.GetSize();
	return std::vector<uint8_t>(s.GetBuffer(), s.GetBuffer() + size);
}

// An action that finishes without throwing falls through to the last return. Exceptions of other
// types pass through and fail the test.
std::string ErrorText(const std::function<void()> &action)
{
	try
	{
		action();
	}
	catch (const SFileIOError &error)
	{
		return error.szMessage;
	}
	return "";
}

////////////////////////////////////////////////////////////////////////////////
// Memory stream

TEST(MemoryStream, ReadPastTheEndDeliversTheRestZeroFilledAndRaises)
{
	CMemoryStream s;
	const char data[] = "0123456789";
	// The count of 10 leaves out the literal's terminator, so the stream ends right after '9'.
	s.Write(data, 10);
	s.Seek(6);
	char out[10];
	// The filler is not zero, so the zeros checked at 4 to 9 can come only from Read.
	std::memset(out, 'x', sizeof(out));
	EXPECT_EQ(ErrorText([&] { s.Read(out, 10); }), "read overflow");
	EXPECT_EQ(std::string(out, 4), "6789");
	for (int i = 4; i < 10; ++i)
		EXPECT_EQ(out[i], 0) << i;
	// The position stops at the end of the data, 10, and not at 6 + 10 = 16.
	EXPECT_EQ(s.GetPosition(), 10);
	// Still usable afterwards.
	s.Write("ab", 2);
	s.Seek(10);
	char two[2];
	s.Read(two, 2);
	EXPECT_EQ(std::string(two, 2), "ab");
}

TEST(MemoryStream, GrowsToTwiceTheNeedPlus64)
{
	struct SCase
	{
		// The need is the position plus the count. For seek 10 and write 30 it is 40, more than
		// the first 32 bytes, giving 2 * 40 + 64 = 144.
		int seek, write, capacity;
	} cases[] = {
		{0, 32, 32},             // fits the first buffer exactly
		{0, 33, 2 * 33 + 64},    // fresh stream written past its end
		{10, 30, 2 * 40 + 64},   // counted from the position
		{100, 1, 2 * 100 + 64},  // the seek grows to the position; the byte then fits
	};
	for (const SCase &c : cases)
	{
		// Each case needs a fresh stream, because a capacity grown by one case would hide the
		// growth of the next.
		CMemoryStream s;
		EXPECT_EQ(s.GetCapacity(), 32);
		s.Seek(c.seek);
		std::vector<char> data(c.write, 'q');
		s.Write(data.data(), c.write);
		EXPECT_EQ(s.GetCapacity(), c.capacity) << c.seek << "+" << c.write;
		EXPECT_EQ(s.GetSize(), c.seek + c.write);
		// The buffer pointer is fetched after the write, since growing may have moved the buffer.
		EXPECT_EQ(std::string(s.GetBuffer() + c.seek, c.write), std::string(data.begin(), data.end()));
	}
}

// Sizes near the end of int positions are computed in 64 bits: one past
// what a stream can hold is a stream error, and the stream stays as it was.
TEST(MemoryStream, ASizeBeyondIntPositionsIsAStreamError)
{
	CMemoryStream s;
	s.Write("ab", 2);
	// SetSize reserves 64 bytes beyond the size. INT_MAX - 63 is the smallest size for which that
	// sum, INT_MAX + 1, no longer fits an int.
	for (int size : {INT_MAX, INT_MAX - 63})
	{
		std::string error;
		try
		{
			s.SetSize(size);
		}
		catch (const SFileIOError &e)
		{
			// The text is taken through what() here, while ErrorText uses szMessage, so both ways
			// of reading the message are covered.
			error = e.what();
		}
		EXPECT_EQ(error, "out of memory") << size;
		// The failed call must leave size and buffer as they were; the second round starts from
		// the same stream and relies on that.
		EXPECT_EQ(s.GetSize(), 2);
		EXPECT_EQ(std::string(s.GetBuffer(), 2), "ab");
	}
}

TEST(MemoryStream, SizeIsTheHighWaterMarkOfWriting)
{
	CMemoryStream s;
	std::vector<char> data(100, 'a');
	s.Write(data.data(), 100);
	s.Seek(20);
	// Overwrites bytes 20 to 22, well inside the 100 written, so the position moves to 23 and the
	// size stays.
	s.Write("bcd", 3);
	EXPECT_EQ(s.GetPosition(), 23);
	EXPECT_EQ(s.GetSize(), 100);
	s.Seek(0);
	EXPECT_EQ(s.GetSize(), 100);
	// A seek past the end counts once the size is asked, and the gap reads as zeros.
	s.Seek(150);
	EXPECT_EQ(s.GetSize(), 150);
	// Starts two bytes before the old end: 98 and 99 hold 'a', 100 and 101 belong to the gap
	// opened by the seek to 150.
	s.Seek(98);
	char out[4];
	s.Read(out, 4);
	// The explicit length is needed because the expected text contains zero bytes, at which a
	// plain literal would end.
	EXPECT_EQ(std::string(out, 4), std::string("aa\0\0", 4));
}

TEST(MemoryStream, CopiesKeepCapacitySizePositionAndContents)
{
	CMemoryStream s;
	std::vector<char> data(50, 'z');
	s.Write(data.data(), 50);
	s.Seek(7);
	CMemoryStream copy(s);
	// Fifty bytes outgrew the first buffer, so the capacity compared here is a grown one and not
	// the 32 of a fresh stream.
	EXPECT_EQ(copy.GetCapacity(), s.GetCapacity());
	EXPECT_EQ(copy.GetPosition(), 7);
	EXPECT_EQ(copy.GetSize(), 50);
	EXPECT_EQ(Bytes(copy), Bytes(s));

	CMemoryStream other;
	other.Write("abc", 3);
	// The target already holds its own three bytes; assignment must replace contents, size and
	// position together.
	other = s;
	EXPECT_EQ(other.GetPosition(), 7);
	EXPECT_EQ(Bytes(other), Bytes(s));
	CMemoryStream &same = other;
	// Self-assignment must not release or clear the buffer it is about to copy from.
	other = same;
	EXPECT_EQ(Bytes(other), Bytes(s));
}

TEST(MemoryStream, SetSizeAppendAndReadFrom)
{
	CMemoryStream s;
	s.Write("abcdef", 6);
	// Cuts the size from 6 to 3, keeps the bytes before the cut and rewinds the position.
	s.SetSizeKeepContents(3);
	EXPECT_EQ(s.GetPosition(), 0);
	EXPECT_EQ(s.GetSize(), 3);
	EXPECT_EQ(std::string(s.GetBuffer(), 3), "abc");

	CMemoryStream tail;
	tail.Write("XYZ", 3);
	// Append adds at the end of the data, not at the position: the position is 0 here, yet "abc"
	// survives. Afterwards the position is at the new end.
	s.Append(tail);
	EXPECT_EQ(s.GetSize(), 6);
	EXPECT_EQ(s.GetPosition(), 6);
	EXPECT_EQ(std::string(s.GetBuffer(), 6), "abcXYZ");
	// Source and target are the same object, so the count must be fixed at 6 before the size
	// starts to grow towards 12.
	s.Append(s);
	EXPECT_EQ(std::string(s.GetBuffer(), s.GetSize()), "abcXYZabcXYZ");

	// Unlike SetSizeKeepContents, this discards the contents: the four bytes read as zeros. The
	// capacity is the size plus 64, without the doubling that writing uses.
	s.SetSize(4);
	EXPECT_EQ(s.GetSize(), 4);
	EXPECT_EQ(s.GetCapacity(), 4 + 64);
	EXPECT_EQ(Bytes(s), std::vector<uint8_t>(4, 0));

	CMemoryStream source;
	source.Write("hello world", 11);
	source.Seek(6);
	CMemoryStream target;
	// Takes five bytes from the source's position, 6, and leaves the target rewound, ready to be
	// read.
	target.ReadFrom(source, 5);
	EXPECT_EQ(target.GetPosition(), 0);
	EXPECT_EQ(std::string(target.GetBuffer(), target.GetSize()), "world");
}

TEST(MemoryStream, LittleEndianValues)
{
	CMemoryStream s;
	s.WriteUInt8(0x01);
	s.WriteUInt16(0x0302);
	s.WriteUInt32(0x07060504);
	s.WriteInt32(-2);
	s.WriteUInt64(0x0f0e0d0c0b0a0908ull);
	// The values are packed without padding: 1 + 2 + 4 + 4 + 8 = 19 bytes. The signed -2 is stored
	// as fe ff ff ff.
	const std::vector<uint8_t> expected = {1, 2, 3, 4, 5, 6, 7, 0xfe, 0xff, 0xff, 0xff, 8, 9, 10, 11, 12, 13, 14, 15};
	EXPECT_EQ(Bytes(s), expected);
	s.Seek(0);
	EXPECT_EQ(s.ReadUInt8(), 1);
	EXPECT_EQ(s.ReadUInt16(), 0x0302);
	EXPECT_EQ(s.ReadUInt32(), 0x07060504u);
	EXPECT_EQ(s.ReadInt32(), -2);
	EXPECT_EQ(s.ReadUInt64(), 0x0f0e0d0c0b0a0908ull);
	// The reads above used up the 19 bytes, so another four overflow.
	EXPECT_EQ(ErrorText([&] { s.ReadUInt32(); }), "read overflow");
}

////////////////////////////////////////////////////////////////////////////////
// Bit stream

TEST(BitStream, BitBytesAreReservedWhenTheirFirstBitIsWritten)
{
	CMemoryStream s;
	// One byte is written first, so the bit stream has to start at the memory stream's position
	// and not at its beginning.
	s.Write("H", 1);
	CBitStream bits;
	// The four bytes asked for are exactly what the writes below take: two bit bytes and two whole
	// bytes.
	bits.AttachWrite(&s, 4);
	bits.WriteBit(1);        // reserves byte 1
	bits.WriteByte(0xAA);    // byte 2
	bits.WriteBits(0x7F, 7); // completes byte 1
	// Fields fill a bit byte from its low end: 101 lands in bits 0 to 2 and the five unused bits
	// stay zero, giving 0x05.
	bits.WriteBits(0x5, 3);  // reserves byte 3
	bits.WriteByte(0xBB);    // byte 4
	// Detach brings the memory stream's position up to the end of the bit data: 1 + 4 = 5.
	bits.Detach();
	EXPECT_EQ(s.GetPosition(), 5);
	const std::vector<uint8_t> expected = {'H', 0xFF, 0xAA, 0x05, 0xBB};
	EXPECT_EQ(Bytes(s), expected);

	s.Seek(1);
	CBitStream in;
	in.AttachRead(&s, 0);
	// Reading must repeat the order of the writes, because whole bytes lie between the parts of a
	// split bit byte: the byte read next comes from offset 2, while the seven bits after it finish
	// offset 1.
	EXPECT_EQ(in.ReadBit(), 1u);
	EXPECT_EQ(in.ReadByte(), 0xAA);
	EXPECT_EQ(in.ReadBits(7), 0x7Fu);
	int available = 0;
	// Peeking treats the coming bytes as one run of bits, low byte first: 0x05 and 0xBB give
	// 0xBB05, and its low 12 bits are 0xB05. Nothing is consumed, so the three bits and the byte
	// can still be read below. The two bytes left make 16 bits available.
	EXPECT_EQ(in.PeekBits(12, &available), 0x05u | (0xBBu << 8 & 0xfff));
	EXPECT_EQ(available, 16);
	EXPECT_EQ(in.ReadBits(3), 0x5u);
	EXPECT_EQ(in.ReadByte(), 0xBB);
	in.Detach();
	EXPECT_EQ(s.GetPosition(), 5);
}

TEST(BitStream, WritingPastTheReservationGrowsAndReadingPastTheDataRaises)
{
	CMemoryStream s;
	CBitStream bits;
	bits.AttachWrite(&s, 1);
	for (int i = 0; i < 1000; ++i)
	{
		bits.WriteBit(i & 1);
		bits.WriteByte(static_cast<uint8_t>(i));
	}
	bits.Detach();
	// A thousand single bits fill 125 bit bytes, and the thousand whole bytes lie between them.
	ASSERT_EQ(s.GetSize(), 1000 + 125);
	s.Seek(0);
	CBitStream in;
	in.AttachRead(&s, 0);
	for (int i = 0; i < 1000; ++i)
	{
		ASSERT_EQ(in.ReadBit(), static_cast<uint32_t>(i & 1));
		ASSERT_EQ(in.ReadByte(), static_cast<uint8_t>(i));
	}
	// 1000 bits end exactly on a bit-byte boundary, so neither leftover bits nor bytes remain and
	// both calls need data past the end.
	EXPECT_EQ(ErrorText([&] { in.ReadByte(); }), "read overflow");
	EXPECT_EQ(ErrorText([&] { in.ReadBits(8); }), "read overflow");
}

////////////////////////////////////////////////////////////////////////////////
// Buffered streams over a random-access stream of the test's own

// A memory-backed IDataStream that logs its reads and can claim a larger size
// than it holds.
class CLoggedStream : public IDataStream
{
	OBJECT_NOCOPY_METHODS(CLoggedStream);

public:
	std::vector<uint8_t> data;
	// Added to GetSize but not to what Read can deliver, so a caller that trusts the size gets a
	// short read.
	int claimedExtra = 0;
	int pos = 0;
	// The count logged is the one asked for, even when fewer bytes are delivered.
	std::vector<std::pair<int, int>> reads; // (position, count)
	std::vector<std::pair<int, int>> writes;

	int Read(void *buffer, int n) override
	{
		// Limits the count to the bytes really held; a position past the end gives 0 instead of a
		// negative count. With 1500 bytes, a read of 400 at 1200 delivers 300.
		const int count = std::max(0, std::min<int>(n, static_cast<int>(data.size()) - pos));
		std::memcpy(buffer, data.data() + pos, count);
		reads.emplace_back(pos, n);
		pos += count;
		return count;
	}
	int Write(const void *buffer, int n) override
	{
		// Writing past the end grows the vector, and any gap before the position is filled with
		// zeros.
		if (pos + n > static_cast<int>(data.size()))
			data.resize(pos + n);
		std::memcpy(data.data() + pos, buffer, n);
		writes.emplace_back(pos, n);
		pos += n;
		return n;
	}
	int GetPos() const override { return pos; }
	int Seek(int offset, int origin) override
	{
		// Seeking from the end starts at GetSize, so claimedExtra counts there as well.
		pos = origin == SEEK_FROM_START ? offset : origin == SEEK_FROM_CURRENT ? pos + offset : GetSize() + offset;
		return pos;
	}
	int GetSize() const override { return static_cast<int>(data.size()) + claimedExtra; }
	bool SetSize(int n) override
	{
		data.resize(n);
		return true;
	}
	int CopyTo(IDataStream *, int) override { return -1; }
	bool Flush() override { return true; }
	bool GetStats(SFileStats *) const override { return false; }
};

// The i / 251 term breaks the 256-byte period of i * 7. Offsets 0 and 1024 would both hold 0
// without it; with it they hold 0 and 4, so a window read from the wrong place shows up.
std::vector<uint8_t> Pattern(int n)
{
	std::vector<uint8_t> v(n);
	for (int i = 0; i < n; ++i)
		v[i] = static_cast<uint8_t>(i * 7 + i / 251);
	return v;
}

TEST(FileStream, SeekingToExactlyTheWindowEndRefills)
{
	CPtr<CLoggedStream> file = new CLoggedStream;
	file->data = Pattern(3000);
	CFileStream s(file.GetPtr());
	// Construction already fills the first window with one read.
	ASSERT_EQ(file->reads.size(), 1u);
	EXPECT_EQ(file->reads[0], std::make_pair(0, 1024));
	EXPECT_EQ(s.GetSize(), 3000);

	s.Seek(1023); // inside the window: no read
	EXPECT_EQ(file->reads.size(), 1u);
	EXPECT_EQ(s.ReadUInt8(), file->data[1023]);
	s.Seek(1024); // the window end is outside it
	ASSERT_EQ(file->reads.size(), 2u);
	EXPECT_EQ(file->reads[1], std::make_pair(1024, 1024));
	EXPECT_EQ(s.ReadUInt8(), file->data[1024]);
	// The last window holds only what is left of the data.
	s.Seek(2500);
	// The request is cut to the rest of the file: 3000 - 2500 = 500 instead of 1024.
	EXPECT_EQ(file->reads.back(), std::make_pair(2500, 500));
}

// Exposes the window reservation the serializer and bit streams call.
struct CReservingFileStream : CFileStream
{
	using CFileStream::CFileStream;
	using CFileStream::ReserveRead;
	// Counts buffer space, not file bytes: it can reach 3100 where the file has 2100 left.
	int WindowBytesAfterPosition() const { return nCapacity - nCurrent; }
};

TEST(FileStream, GrowingTheWindowRefillsAtItsStartWhileThatHoldsTheReservation)
{
	CPtr<CLoggedStream> file = new CLoggedStream;
	file->data = Pattern(5000);
	CReservingFileStream s(file.GetPtr());
	s.Seek(100);
	s.ReserveRead(2000); // grown to 3024 bytes: refilled from the window's start
	// Position 100 plus 2000 needs 2100 bytes from the window's start, which 3024 covers, so the
	// start can stay at 0.
	EXPECT_EQ(file->reads.back(), std::make_pair(0, 3024));
	EXPECT_GE(s.WindowBytesAfterPosition(), 2000);
	EXPECT_EQ(s.ReadUInt8(), file->data[100]);

	// From far into the window its start would leave too few bytes after the
	// position: the window moves to the position instead.
	s.Seek(2900);
	s.ReserveRead(3100);
	// The file ends 2100 bytes after the position. Reserving 3100 still raises nothing; it
	// guarantees space, not data.
	EXPECT_EQ(file->reads.back(), std::make_pair(2900, 2100));
	EXPECT_GE(s.WindowBytesAfterPosition(), 3100);
	EXPECT_EQ(s.ReadUInt8(), file->data[2900]);
}

TEST(FileStream, LargeReadBypassesTheWindowAndRaisesWhenTheFileIsShort)
{
	CPtr<CLoggedStream> file = new CLoggedStream;
	file->data = Pattern(5000);
	{
		CFileStream s(file.GetPtr());
		s.Seek(100);
		std::vector<uint8_t> out(3000);
		s.Read(out.data(), 3000);
		// The direct read starts at the position, although the window already held the bytes from
		// 100 to 1023.
		EXPECT_EQ(file->reads[file->reads.size() - 2], std::make_pair(100, 3000));
		EXPECT_EQ(file->reads.back(), std::make_pair(3100, 1024)); // refilled after it
		EXPECT_TRUE(std::equal(out.begin(), out.end(), file->data.begin() + 100));
		EXPECT_EQ(s.GetPosition(), 3100);
		// An overflow delivers what is left, even from beyond the window.
		s.Seek(4900);
		// The filler shows that the bytes past the end were cleared by Read: 100 remain from 4900,
		// so out[100] is the first cleared one.
		std::fill(out.begin(), out.end(), 0xcc);
		EXPECT_EQ(ErrorText([&] { s.Read(out.data(), 200); }), "read overflow");
		EXPECT_TRUE(std::equal(out.begin(), out.begin() + 100, file->data.begin() + 4900));
		EXPECT_EQ(out[100], 0);
		EXPECT_EQ(s.GetPosition(), 5000);
	}
	file->claimedExtra = 1000; // says 6000 bytes, holds 5000
	CFileStream s(file.GetPtr());
	s.Seek(2000);
	std::vector<uint8_t> out(3500);
	// 2000 + 3500 = 5500 is within the claimed 6000, so this is no overflow. The stream then
	// delivers 3000 of the 3500 bytes, which is a different error.
	EXPECT_EQ(ErrorText([&] { s.Read(out.data(), 3500); }), "read size mismatch");
}

TEST(FileStream, SmallReadNearTheShortEndRaisesReadError)
{
	CPtr<CLoggedStream> file = new CLoggedStream;
	file->data = Pattern(1500);
	file->claimedExtra = 100;
	CFileStream s(file.GetPtr());
	// The window at 1200 asks for the 400 bytes the size promises and gets 300. Seeking fills the
	// window, so the error is raised before anything is read.
	EXPECT_EQ(ErrorText([&] { s.Seek(1200); }), "read error");
}

TEST(FileStream, ReadsAndWritesMatchAModelFile)
{
	// Random seeks, reads and writes of varied sizes (inside the window,
	// across it and larger than it) against a plain byte vector.
	std::mt19937 random(1234);
	for (int round = 0; round < 20; ++round)
	{
		CPtr<CLoggedStream> file = new CLoggedStream;
		file->data = Pattern(static_cast<int>(random() % 5000));
		std::vector<uint8_t> model = file->data;
		{
			CFileStream s(file.GetPtr());
			int pos = 0;
			for (int op = 0; op < 300; ++op)
			{
				const int kind = random() % 4;
				// About a quarter of the counts range up to 2999, beyond one window, and the rest
				// stay below 40. Zero is possible too.
				const int n = random() % 4 == 0 ? static_cast<int>(random() % 3000) : static_cast<int>(random() % 40);
				if (kind == 0)
				{
					// The + 1 admits the position at the very end and avoids a division by zero
					// for an empty file.
					pos = static_cast<int>(random() % (model.size() + 1));
					s.Seek(pos);
				}
				else if (kind == 1)
				{
					std::vector<uint8_t> bytes(n);
					for (uint8_t &b : bytes)
						b = static_cast<uint8_t>(random());
					s.Write(bytes.data(), n);
					if (pos + n > static_cast<int>(model.size()))
						model.resize(pos + n);
					std::copy(bytes.begin(), bytes.end(), model.begin() + pos);
					pos += n;
				}
				else if (kind == 2)
				{
					// Limited to what the model has left, so no read here raises an overflow.
					const int len = std::min<int>(n, static_cast<int>(model.size()) - pos);
					std::vector<uint8_t> out(len);
					s.Read(out.data(), len);
					ASSERT_TRUE(std::equal(out.begin(), out.end(), model.begin() + pos)) << round << " " << op;
					pos += len;
				}
				else
					s.Flush();
				ASSERT_EQ(s.GetPosition(), pos);
				ASSERT_EQ(s.GetSize(), static_cast<int>(model.size()));
			}
		}
		// Compared after the inner block, since destroying the stream writes out its last dirty
		// window.
		EXPECT_EQ(file->data, model) << round;
	}
}

TEST(FileStream, PatchingBackInsideADirtyWindowKeepsTheBytesAfterIt)
{
	CPtr<CLoggedStream> file = new CLoggedStream;
	CFileStream s(file.GetPtr());
	std::vector<uint8_t> data = Pattern(100);
	s.Write(data.data(), 100);
	s.Seek(10);
	// Leaves the position at 14 while the dirty bytes reach to 100; a flush that stopped at the
	// position would lose the rest.
	s.WriteUInt32(0xdeadbeef);
	s.Seek(5000); // outside the window: flushes
	s.Close();
	ASSERT_GE(file->data.size(), 100u);
	// The patched value in little-endian order.
	data[10] = 0xef;
	data[11] = 0xbe;
	data[12] = 0xad;
	data[13] = 0xde;
	EXPECT_EQ(std::vector<uint8_t>(file->data.begin(), file->data.begin() + 100), data);
}

TEST(FileStream, LargeWritesGoStraightThroughAndAWindowLessStreamRaises)
{
	CPtr<CLoggedStream> file = new CLoggedStream;
	{
		CFileStream s(file.GetPtr());
		s.Write("ab", 2);
		std::vector<uint8_t> big = Pattern(5000);
		// Larger than the window, so it is written directly. The two pending bytes have to go
		// first to keep the file in order.
		s.Write(big.data(), 5000);
		EXPECT_EQ(file->writes.size(), 2u); // the two dirty bytes, then the block
		EXPECT_EQ(file->writes[1], std::make_pair(2, 5000));
		s.Write("cd", 2);
	}
	// 2 + 5000 + 2 bytes; the last two reach the file when the stream is destroyed.
	ASSERT_EQ(file->data.size(), 5004u);
	EXPECT_EQ(file->data[5002], 'c');

	// With no stream underneath, the size is zero and one byte is already an overflow. The
	// 2000-byte write exceeds a window, and nothing takes its bytes.
	CFileStream detached(static_cast<IDataStream *>(nullptr));
	char byte = 0;
	EXPECT_EQ(ErrorText([&] { detached.Read(&byte, 1); }), "read overflow");
	std::vector<char> block(2000);
	EXPECT_EQ(ErrorText([&] { detached.Write(block.data(), 2000); }), "write size mismatch");
}

////////////////////////////////////////////////////////////////////////////////
// File streams on the data storage

class FileStreamOnDisk : public ::testing::Test
{
protected:
	std::string root;

	void SetUp() override
	{
		// mkdtemp replaces the X characters in place, so the pattern has to be a writable array.
		char pattern[] = "/tmp/data_stream_test_XXXXXX";
		ASSERT_NE(mkdtemp(pattern), nullptr);
		root = pattern;
		NDataStorage::Mount((root + "/").c_str()); // empty: registers nothing
	}
	void TearDown() override
	{
		// The storage is shut down before the folder it was mounted on is deleted.
		NDataStorage::Shutdown();
		std::system(("rm -rf " + root).c_str());
	}
};

TEST_F(FileStreamOnDisk, WritesAndReadsBackThroughTheStorage)
{
	std::vector<uint8_t> data = Pattern(4000);
	{
		// The test does not create the folder, so opening for writing has to.
		CFileStream out("saves\\Game.sav", CDataStream::FLAG_WRITE);
		out.Write(data.data(), 1000);
		out.Write(data.data() + 1000, 3000);
		out.FlushToStorage();
	}
	{
		CFileStream in("saves\\Game.sav", CDataStream::FLAG_READ);
		EXPECT_EQ(in.GetSize(), 4000);
		std::vector<uint8_t> back(4000);
		in.Read(back.data(), 4000);
		EXPECT_EQ(back, data);
	}
	{
		CFileStream both("saves\\Game.sav", CDataStream::FLAG_READ_WRITE);
		// Straddles the old end: two bytes are overwritten and two appended, 3998 + 4 = 4002. The
		// check of byte 0 shows that opening for both directions kept the contents.
		both.Seek(3998);
		both.WriteUInt32(0x04030201);
		EXPECT_EQ(both.GetSize(), 4002);
		both.Seek(0);
		EXPECT_EQ(both.ReadUInt8(), data[0]);
	}
	// Asks in lower case for a file written as Game.sav; the storage must match names without
	// regard to case.
	CFileStream again("saves\\game.sav", CDataStream::FLAG_READ);
	again.Seek(3998);
	EXPECT_EQ(again.ReadUInt32(), 0x04030201u);
}

TEST_F(FileStreamOnDisk, AMissingFileRaisesWithItsName)
{
	EXPECT_EQ(ErrorText([] { CFileStream s("no\\such.file", CDataStream::FLAG_READ); }),
		"error opening file no\\such.file");
	// Open on a default-constructed stream reports the same error as the constructor, with the
	// name as it was passed.
	CFileStream s;
	EXPECT_EQ(ErrorText([&] { s.Open("missing.bin", CDataStream::FLAG_READ); }), "error opening file missing.bin");
}
} // namespace
} // namespace NDataStreamTest
