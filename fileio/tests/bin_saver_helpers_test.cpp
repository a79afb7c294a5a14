// The typed field helpers: each container and field kind written with the
// exact chunk layout the file format fixes, and read back.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "fileio/structure_saver.h"
#include "fileio/tests/saver_test_objects.h"

using NSaverTest::Bytes;
using NSaverTest::CNode;
using NSaverTest::Load;
using NSaverTest::Save;
using NSaverTest::TopChunks;

namespace
{
// Checks the exact bytes the typed field helpers write and what they load back, from sound and
// from damaged input. A short chunk here is an id byte, a byte holding twice the body length, then
// the body, so 0x05, 0x18 opens chunk 5 with 12 bytes. Layout cases go through this helper, which
// saves whatever the callback writes and returns the body of the second top chunk, since the first
// is the 4-byte chunk 4 that the hand-built files also start with. The damage tests skip saving
// and pass such hand-built files to Load.
Bytes BodyOf(const std::function<void(IBinSaver &)> &fill)
{
	return TopChunks(Save(SAVER_WRITE, fill))[1].second;
}

struct SLayoutCase
{
	const char *name;
	std::function<void(IBinSaver &)> write;
	Bytes body;
};

// Stands in for the resource database's record reference.
struct SFakeRecordRef
{
	int32_t classId = 0;
	int32_t record = 0;
	// Counts SetRecordKey calls, so a test can tell one resolution per load from several.
	// Initializing with two values leaves it at 0.
	int lookups = 0;
	void GetRecordKey(int32_t *c, int32_t *r) const
	{
		*c = classId;
		*r = record;
	}
	void SetRecordKey(int32_t c, int32_t r)
	{
		classId = c;
		record = r;
		++lookups;
	}
};

struct SBase
{
	int16_t level = 0;
	int Serialize(IBinSaver &s)
	{
		s.Add(1, &level);
		return 0;
	}
};
struct SDerived : SBase
{
	int16_t extra = 0;
	int Serialize(IBinSaver &s)
	{
		// The base goes into a chunk of its own, id 1, so its field 1 cannot clash with ids here.
		// The derived fields therefore start at 2.
		s.AddBase<SBase>(this);
		s.Add(2, &extra);
		return 0;
	}
};

TEST(BinSaverHelpers, ChunkLayouts)
{
	const SLayoutCase cases[] = {
		{"raw vector", [](IBinSaver &s) {
			 // Raw elements share one data chunk: the count is in chunk 1 and all values are in
			 // chunk 2. The body is 6 + 6 = 12 bytes, hence 0x18.
			 nstl::vector<int16_t> v{1, 2};
			 s.Add(5, &v);
		 },
			{0x05, 0x18, 0x01, 0x08, 2, 0, 0, 0, 0x02, 0x08, 1, 0, 2, 0}},
		{"empty raw vector", [](IBinSaver &s) {
			 // With no elements only the count chunk is written, with no empty data chunk after
			 // it: 6 bytes, hence 0x0C.
			 nstl::vector<int32_t> v;
			 s.AddRawVector(5, &v);
		 },
			{0x05, 0x0C, 0x01, 0x08, 0, 0, 0, 0}},
		{"vector of texts", [](IBinSaver &s) {
			 // Elements that are not raw swap the ids: the count comes first as chunk 2, then one
			 // chunk 1 follows per element. The empty text still takes a chunk of length 0,
			 // otherwise the elements after it would shift.
			 nstl::vector<nstl::string> v{"ab", ""};
			 s.AddStringVector(6, &v);
		 },
			{0x06, 0x18, 0x02, 0x08, 2, 0, 0, 0, 0x01, 0x04, 'a', 'b', 0x01, 0x00}},
		{"list of records", [](IBinSaver &s) {
			 nstl::list<SBase> l;
			 l.push_back(SBase{3});
			 s.Add(7, &l);
		 },
			{0x07, 0x18, 0x02, 0x08, 1, 0, 0, 0, 0x01, 0x08, 0x01, 0x04, 3, 0}},
		{"hash map", [](IBinSaver &s) {
			 // Both keys fall in bucket 5 of 13, as 18 % 13 = 5. The file holds the count (chunk
			 // 3), the bucket count (chunk 4), all keys (chunk 1) and then all values (chunk 2).
			 // Entries are written in reverse of iteration order, so 5 precedes 18.
			 nstl::hash_map<int32_t, int8_t> m;
			 m[5] = 7;
			 m[18] = 8; // same bucket as 5, iterated first
			 s.Add(8, &m);
		 },
			{0x08, 0x3C, 0x03, 0x08, 2, 0, 0, 0, 0x04, 0x08, 13, 0, 0, 0, 0x01, 0x08, 5, 0, 0, 0, 0x01, 0x08, 18, 0, 0, 0,
				0x02, 0x02, 7, 0x02, 0x02, 8}},
		{"two-dimensional array", [](IBinSaver &s) {
			 // The constructor takes the x size first, but indexing is [y][x]. Chunks 1 and 2 hold
			 // the sizes 2 and 1, and chunk 3 holds the cells row by row.
			 CArray2D<uint8_t> a(2, 1);
			 a[0][0] = 1;
			 a[0][1] = 2;
			 s.Add(9, &a);
		 },
			{0x09, 0x20, 0x01, 0x08, 2, 0, 0, 0, 0x02, 0x08, 1, 0, 0, 0, 0x03, 0x04, 1, 2}},
		{"wide text", [](IBinSaver &s) {
			 nstl::wstring w = u"\u00E9\u4E2D";
			 s.AddWString(10, &w);
		 },
			{0x0A, 0x08, 0xE9, 0x00, 0x2D, 0x4E}},
		{"record reference", [](IBinSaver &s) {
			 SFakeRecordRef r{0x1007CC00, 42};
			 s.AddRecordRef(11, &r);
		 },
			{0x0B, 0x18, 0x01, 0x08, 0x00, 0xCC, 0x07, 0x10, 0x02, 0x08, 42, 0, 0, 0}},
		{"base part", [](IBinSaver &s) {
			 SDerived d;
			 d.level = 4;
			 d.extra = 6;
			 s.Add(12, &d);
		 },
			{0x0C, 0x14, 0x01, 0x08, 0x01, 0x04, 4, 0, 0x02, 0x04, 6, 0}},
		{"flags as bytes 1 and 0", [](IBinSaver &s) {
			 bool on = true;
			 nstl::vector<bool> v{false, true};
			 s.Add(14, &on);
			 s.Add(15, &v);
		 },
			{0x0E, 0x02, 1, 0x0F, 0x14, 0x01, 0x08, 2, 0, 0, 0, 0x02, 0x04, 0, 1}},
		{"null pointer vector", [](IBinSaver &s) {
			 // A null pointer is stored as a 4-byte zero id and keeps its place in the vector.
			 nstl::vector<CPtr<CNode>> v(1);
			 s.AddPtrVector(13, &v);
		 },
			{0x0D, 0x18, 0x02, 0x08, 1, 0, 0, 0, 0x01, 0x08, 0, 0, 0, 0}},
	};
	for (const SLayoutCase &c : cases)
	{
		SCOPED_TRACE(c.name);
		EXPECT_EQ(BodyOf(c.write), c.body);
	}
}

struct SRich
{
	nstl::vector<int16_t> raw;
	nstl::vector<nstl::string> texts;
	nstl::list<SBase> records;
	nstl::vector<CObj<CNode>> nodes;
	CArray2D<float> grid;
	nstl::wstring wide;
	SFakeRecordRef ref;
	SDerived derived;
	CHeldObj<CNode> held;

	// Serves both directions: the saver passed in decides whether the fields are written or
	// filled. Ids must stay unique within this object.
	int Serialize(IBinSaver &s)
	{
		s.Add(1, &raw);
		s.Add(2, &texts);
		s.Add(3, &records);
		s.AddObjVector(4, &nodes);
		s.Add(5, &grid);
		s.Add(6, &wide);
		s.AddRecordRef(7, &ref);
		s.Add(8, &derived);
		s.AddObj(9, &held);
		return 0;
	}
};

TEST(BinSaverHelpers, EveryKindRoundTrips)
{
	SRich in;
	in.raw = {-1, 300};
	in.texts = {"one", "", "three"};
	in.records.push_back(SBase{5});
	in.records.push_back(SBase{6});
	// The null in the middle shows that loading keeps positions and doesn't close the gap.
	in.nodes = {new CNode(1), nullptr, new CNode(3)};
	in.grid.SetSizes(3, 2);
	for (int i = 0; i < 6; ++i)
		in.grid.GetData()[i] = i * 0.5f;
	in.wide = u"h\u00E9ros";
	in.ref = SFakeRecordRef{0x11070C00, 7};
	in.derived.level = 9;
	in.derived.extra = -9;
	in.held = new CNode(77);

	const Bytes file = Save(SAVER_WRITE_COMPRESSED, [&](IBinSaver &s) { in.Serialize(s); });
	SRich out;
	// Stale contents in the target: if loading appended instead of replacing, the size and value
	// checks below would fail.
	out.raw = {9, 9, 9};
	out.records.push_back(SBase{1});
	Load(file, [&](IBinSaver &s) { out.Serialize(s); });

	EXPECT_EQ(out.raw, in.raw);
	EXPECT_EQ(out.texts, in.texts);
	ASSERT_EQ(out.records.size(), 2u);
	EXPECT_EQ(out.records.front().level, 5);
	EXPECT_EQ(out.records.back().level, 6);
	ASSERT_EQ(out.nodes.size(), 3u);
	EXPECT_EQ(out.nodes[0]->value, 1);
	EXPECT_EQ(out.nodes[1].GetPtr(), nullptr);
	EXPECT_EQ(out.nodes[2]->value, 3);
	ASSERT_EQ(out.grid.GetSizeX(), 3);
	ASSERT_EQ(out.grid.GetSizeY(), 2);
	// Row 1, column 2 of a 3-wide grid is cell 1 * 3 + 2 = 5, filled with 5 * 0.5 = 2.5. Swapped
	// sizes or a wrong row stride would give another value.
	EXPECT_EQ(out.grid[1][2], 2.5f);
	EXPECT_TRUE(out.wide == in.wide);
	EXPECT_EQ(out.ref.classId, 0x11070C00);
	EXPECT_EQ(out.ref.record, 7);
	EXPECT_EQ(out.ref.lookups, 1);
	EXPECT_EQ(out.derived.level, 9);
	EXPECT_EQ(out.derived.extra, -9);
	ASSERT_TRUE(IsValid(out.held));
	EXPECT_EQ(out.held->value, 77);
	// The loaded object is held by the field alone once the saver is gone.
	EXPECT_EQ(out.held->GetOwningWord(), CObjectBase::HELD_ONE);
}

// A pointer whose object has another type loads as null.
class COtherKind : public CObjectBase
{
	OBJECT_BASIC_METHODS(COtherKind);
};
// Registered so that the type has an id and a factory, as a loader needs to create an object from
// a file.
const NClassRegistry::SClassRegistration otherRegistration(
	0x7E570002, &NClassRegistry::CreateDefaultObject<COtherKind>, typeid(COtherKind));

TEST(BinSaverHelpers, PointerOfAnotherTypeLoadsNull)
{
	CObj<COtherKind> other = new COtherKind;
	const Bytes file = Save(SAVER_WRITE, [&](IBinSaver &s) { s.Add(1, &other); });
	// Starts out holding an object, so the null at the end proves that the load cleared the field
	// and didn't merely leave it alone.
	CObj<CNode> node = new CNode(1);
	Load(file, [&](IBinSaver &s) { s.Add(1, &node); });
	EXPECT_EQ(node.GetPtr(), nullptr);
}

// The targets start filled where emptiness alone would prove nothing. Each claimed count is
// little-endian: 0x40, 0x42, 0x0F, 0x00 is 1,000,000.
TEST(BinSaverHelpers, DamagedCountsReadAsEmpty)
{
	// A raw vector claiming 1,000,000 ints in 4 bytes, a text vector claiming
	// 2^30 elements and a map with a negative count: nothing is allocated for them.
	const Bytes body = {
		0x01, 0x18, 0x01, 0x08, 0x40, 0x42, 0x0F, 0x00, 0x02, 0x08, 1, 2, 3, 4,
		0x02, 0x0C, 0x02, 0x08, 0x00, 0x00, 0x00, 0x40,
		0x03, 0x18, 0x03, 0x08, 0xFF, 0xFF, 0xFF, 0xFF, 0x04, 0x08, 0xFF, 0xFF, 0xFF, 0x7F,
	};
	// The one-byte length form holds double the size, so the body must stay below 128 bytes or the
	// cast would wrap. Here 36 bytes give 72.
	Bytes file = {0x04, 0x08, 4, 0, 0, 0, 0x01, static_cast<uint8_t>(body.size() * 2)};
	file.insert(file.end(), body.begin(), body.end());
	nstl::vector<int32_t> raw{1};
	nstl::vector<nstl::string> texts{"x"};
	nstl::hash_map<int32_t, int32_t> map;
	map[1] = 1;
	Load(file, [&](IBinSaver &s) {
		s.Add(1, &raw);
		s.Add(2, &texts);
		s.Add(3, &map);
	});
	EXPECT_TRUE(raw.empty());
	EXPECT_TRUE(texts.empty());
	EXPECT_TRUE(map.empty());
	// The damaged map also claims 2^31 - 1 buckets. The table stays at 13, so that number is not
	// used to size it.
	EXPECT_EQ(map.bucket_count(), 13u);
}

TEST(BinSaverHelpers, ShortDataChunksGiveTheirBytesThenZeros)
{
	// Field 1 holds 2 bytes, read as a 4-byte int; field 2 is a 3-byte pointer chunk.
	const Bytes file = {0x04, 0x08, 4, 0, 0, 0, 0x01, 0x12, 0x01, 0x04, 0x34, 0x12, 0x02, 0x06, 1, 0, 0};
	// Starting from -1 exposes bytes left untouched: filling only the low two would give
	// 0xFFFF1234 instead of 0x1234.
	int32_t value = -1;
	CObj<CNode> node = new CNode;
	Load(file, [&](IBinSaver &s) {
		s.Add(1, &value);
		s.Add(2, &node);
	});
	EXPECT_EQ(value, 0x1234);
	EXPECT_EQ(node.GetPtr(), nullptr);
}
// The byte a flag holds, read without reading it as a bool.
uint8_t StoredByte(const bool &flag)
{
	uint8_t byte = 0;
	// Reading a bool whose byte is neither 0 nor 1 is undefined behaviour, and the compiler may
	// assume it never happens. Copying the byte shows what is really stored.
	std::memcpy(&byte, &flag, 1);
	return byte;
}

// Loading must turn any nonzero byte into exactly 1, for a single flag as well as for flags copied
// in bulk. The vector's 0x00, 0x02, 0x80 become 0, 1, 1, and the array's 0x07, 0x00 become 1, 0.
TEST(BinSaverHelpers, DamagedFlagBytesLoadAsTrue)
{
	// A flag, a vector of three flags and a 2x1 array of flags whose bytes
	// a damaged save turned into 0xFE, 0x02, 0x80 and 0x07.
	const Bytes body = {
		0x01, 0x02, 0xFE,
		0x02, 0x16, 0x01, 0x08, 3, 0, 0, 0, 0x02, 0x06, 0x00, 0x02, 0x80,
		0x03, 0x20, 0x01, 0x08, 2, 0, 0, 0, 0x02, 0x08, 1, 0, 0, 0, 0x03, 0x04, 0x07, 0x00,
	};
	Bytes file = {0x04, 0x08, 4, 0, 0, 0, 0x01, static_cast<uint8_t>(body.size() * 2)};
	file.insert(file.end(), body.begin(), body.end());
	bool flag = false;
	nstl::vector<bool> flags;
	CArray2D<bool> grid;
	Load(file, [&](IBinSaver &s) {
		s.Add(1, &flag);
		s.Add(2, &flags);
		s.Add(3, &grid);
	});
	EXPECT_EQ(StoredByte(flag), 1);
	ASSERT_EQ(flags.size(), 3u);
	const uint8_t expected[3] = {0, 1, 1};
	for (size_t i = 0; i < 3; ++i)
		EXPECT_EQ(StoredByte(flags[i]), expected[i]) << "element " << i;
	ASSERT_EQ(grid.GetSizeX(), 2);
	ASSERT_EQ(grid.GetSizeY(), 1);
	EXPECT_EQ(StoredByte(grid[0][0]), 1);
	EXPECT_EQ(StoredByte(grid[0][1]), 0);
	// Now a valid bool, it reads as one.
	EXPECT_TRUE(flag && flags[1] && flags[2] && grid[0][0] && !grid[0][1]);
}
} // namespace
