// The serializer without chunks, and the random pick from a list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fileio/chunkless_serializer.h"
#include "fileio/data_stream.h"

namespace NChunklessSerializerTest
{
namespace
{
// Checks the serializer that stores fields back to back, with no ids or chunk sizes, so reader and
// writer stay in step only by making the same calls in the same order. Records are written to a
// memory stream, compared with exact bytes, then read back after a rewind. Object pointers go
// through a small id table that the writing and reading savers share. Damaged lengths must end in
// a read error.
class CThing : public CObjectBase
{
	OBJECT_NOCOPY_METHODS(CThing);

public:
	int tag = 0;
};

// Hands out ids 100, 101, ... for the objects it knows, -2 for the rest.
class CTestPointers : public IPointerSerialization
{
	OBJECT_NOCOPY_METHODS(CTestPointers);

public:
	// Plain pointers that own nothing, so the test must keep the objects alive. The position gives
	// the id: the second entry is 101.
	std::vector<CObjectBase *> known;

	int32_t GetPointerID(CObjectBase *object) override
	{
		for (size_t i = 0; i < known.size(); ++i)
			if (known[i] == object)
				return int32_t(100 + i);
		return -2;
	}
	CObjectBase *GetPointer(int32_t id) override
	{
		// The lower bound is tested first because a smaller id minus 100 would turn into a huge
		// size_t. The -2 given for unknown objects thus comes back as null.
		if (id < 100 || size_t(id - 100) >= known.size())
			return nullptr;
		return known[size_t(id - 100)];
	}
};

struct SRecord
{
	int32_t number = 0;
	nstl::string text;
	nstl::wstring wide;
	CPtr<CThing> thing;
	nstl::vector<uint16_t> values;

	// Used for writing and reading alike. The ids leave no trace in this format, so reordering
	// these calls changes the layout.
	int Serialize(IBinSaver &saver)
	{
		saver.Add(1, &number);
		saver.AddString(2, &text);
		saver.AddWString(3, &wide);
		saver.AddPtr(4, &thing);
		saver.Add(5, &values);
		return 0;
	}
};

std::vector<uint8_t> Bytes(CMemoryStream &s)
{
	const int size = s.GetSize();
	return std::vector<uint8_t>(s.GetBuffer(), s.GetBuffer() + size);
}

std::vector<uint8_t> Write(SRecord &record, IPointerSerialization *pointers)
{
	CMemoryStream stream;
	CObj<CChunklessSerializer> saver = CreateChunklessSerializer(pointers, &stream, CHUNKLESS_WRITE);
	record.Serialize(*saver);
	// Copied while the saver still exists, so everything it wrote must already be in the stream.
	return Bytes(stream);
}

// Reads one string from the given bytes and returns the error text, or an empty text on success.
// Another exception type would escape and fail the test.
std::string ReadError(const std::vector<uint8_t> &bytes)
{
	CMemoryStream stream;
	stream.Write(bytes.data(), int(bytes.size()));
	stream.Seek(0);
	CObj<CChunklessSerializer> saver = CreateChunklessSerializer(nullptr, &stream, CHUNKLESS_READ);
	nstl::string text;
	try
	{
		saver->AddString(1, &text);
	}
	catch (const SFileIOError &error)
	{
		return error.szMessage;
	}
	return "";
}
} // namespace

TEST(ChunklessSerializer, StringIsLengthAndLettersOnly)
{
	SRecord record;
	record.text = "abc";
	CMemoryStream stream;
	CObj<CChunklessSerializer> saver = CreateChunklessSerializer(nullptr, &stream, CHUNKLESS_WRITE);
	saver->AddString(7, &record.text);
	saver->AddPtr(8, &record.thing); // no pointer serialization: nothing
	// Neither id 7 nor id 8 appears, and the pointer field adds no placeholder.
	EXPECT_EQ(Bytes(stream), (std::vector<uint8_t>{3, 0, 0, 0, 'a', 'b', 'c'}));
	EXPECT_FALSE(saver->IsReading());
	EXPECT_EQ(saver->GetVersion(), 4);
	EXPECT_EQ(saver->CountChunks(1), 0);
}

TEST(ChunklessSerializer, FieldsFollowEachOtherInSerializeOrder)
{
	CObj<CThing> a = new CThing;
	CObj<CThing> b = new CThing;
	CObj<CTestPointers> pointers = new CTestPointers;
	pointers->known = {a.GetPtr(), b.GetPtr()};

	SRecord record;
	record.number = 0x01020304;
	// The second character lies above U+FFFF and becomes the surrogate pair D83D, DC09. The stored
	// length is therefore 3, counting code units and not characters or bytes.
	record.wide = u"\u00e9\U0001F409";
	record.thing = b.GetPtr();
	record.values.push_back(0x0a0b);
	const std::vector<uint8_t> expected = {
		4, 3, 2, 1,                                   // number
		0, 0, 0, 0,                                   // empty string: its length only
		3, 0, 0, 0, 0xe9, 0, 0x3d, 0xd8, 0x09, 0xdc, // UTF-16 code units
		101, 0, 0, 0,                                 // the object's id
		1, 0, 0, 0, 0x0b, 0x0a,                       // raw vector: count, elements
	};
	const std::vector<uint8_t> bytes = Write(record, pointers);
	EXPECT_EQ(bytes, expected);

	CMemoryStream stream;
	stream.Write(bytes.data(), int(bytes.size()));
	stream.Seek(0);
	SRecord back;
	// A stored length of 0 must still clear the old text.
	back.text = "stale";
	CObj<CChunklessSerializer> reader = CreateChunklessSerializer(pointers, &stream, CHUNKLESS_READ);
	EXPECT_TRUE(reader->IsReading());
	back.Serialize(*reader);
	EXPECT_EQ(back.number, record.number);
	EXPECT_TRUE(back.text.empty());
	EXPECT_TRUE(back.wide == record.wide);
	EXPECT_EQ(back.thing.GetPtr(), b.GetPtr());
	EXPECT_TRUE(back.values == record.values);
	// Ending exactly at the end shows that each field consumed as many bytes as it had written.
	EXPECT_EQ(stream.GetPosition(), int(bytes.size()));
}

TEST(ChunklessSerializer, DestroyedPointerSerializationWritesNoIds)
{
	CObj<CThing> a = new CThing;
	CObj<CTestPointers> pointers = new CTestPointers;
	pointers->known = {a.GetPtr()};
	// Keeps the memory valid after the owner lets go, so the saver can find out that the object is
	// gone.
	CPtr<CTestPointers> keep = pointers.GetPtr();
	SRecord record;
	record.thing = a.GetPtr();
	CMemoryStream stream;
	CObj<CChunklessSerializer> saver = CreateChunklessSerializer(pointers, &stream, CHUNKLESS_WRITE);
	pointers.Reset(); // contents destroyed, memory kept by the plain references
	saver->AddPtr(1, &record.thing);
	// Not even a null id is written, just as when no pointer serialization was given.
	EXPECT_EQ(stream.GetSize(), 0);
}

// The cases are a length of 5 with two letters present, the largest positive length, -2, and a
// length field cut to two bytes. The last one is intact and shows that a sound string raises
// nothing.
TEST(ChunklessSerializer, ReadingPastTheEndOrADamagedLengthRaisesReadOverflow)
{
	EXPECT_EQ(ReadError({5, 0, 0, 0, 'a', 'b'}), "read overflow");
	EXPECT_EQ(ReadError({0xff, 0xff, 0xff, 0x7f}), "read overflow");
	EXPECT_EQ(ReadError({0xfe, 0xff, 0xff, 0xff}), "read overflow"); // negative
	EXPECT_EQ(ReadError({2, 0}), "read overflow");
	EXPECT_EQ(ReadError({2, 0, 0, 0, 'o', 'k'}), "");
}

TEST(ChunklessSerializer, HashMapsReadBackInTheOrderTheyWereWritten)
{
	// Keys and values of different widths: a reader out of step with the
	// writer misreads or runs past the end.
	nstl::hash_map<nstl::string, int32_t> map;
	for (const char *key : {"town_hall", "fort", "mage_guild", "tavern", "a"})
		map[nstl::string(key)] = int32_t(nstl::string(key).size()) * 1000;
	CMemoryStream stream;
	CObj<CChunklessSerializer> writer = CreateChunklessSerializer(nullptr, &stream, CHUNKLESS_WRITE);
	writer->Add(1, &map);
	stream.Seek(0);

	nstl::hash_map<nstl::string, int32_t> back;
	// An entry that was never written: the size check fails if reading adds to the map instead of
	// replacing its contents.
	back[nstl::string("stale")] = 1;
	CObj<CChunklessSerializer> reader = CreateChunklessSerializer(nullptr, &stream, CHUNKLESS_READ);
	reader->Add(1, &back);
	EXPECT_EQ(stream.GetPosition(), stream.GetSize());
	// Must stop the test on a mismatch, because the loop below advances both iterators and checks
	// only one for its end.
	ASSERT_EQ(back.size(), map.size());
	auto it = map.begin();
	for (auto read = back.begin(); read != back.end(); ++read, ++it)
	{
		// Walking both maps together also compares iteration order, which a lookup by key would
		// not notice.
		EXPECT_TRUE(read->first == it->first);
		EXPECT_EQ(read->second, it->second);
	}
}
} // namespace NChunklessSerializerTest
