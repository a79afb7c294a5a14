// The chunked serializer: byte-exact files for an object graph, chunk length
// encodings, the chunk search cache, version-dependent reading, external
// objects and the compressed form.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "fileio/data_stream.h"
#include "fileio/structure_saver.h"
#include "fileio/tests/saver_test_objects.h"
#include "platform/debug_output.h"

using NSaverTest::Bytes;
using NSaverTest::CNode;
using NSaverTest::CUnregistered;
using NSaverTest::Load;
using NSaverTest::Save;
using NSaverTest::TopChunks;

namespace
{
// A run in a fresh scratch folder, where the diagnostic files land.
class CStructureSaverTest : public ::testing::Test
{
protected:
	std::string folder;
	std::string previous;

	void SetUp() override
	{
		char cwd[4096];
		ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
		previous = cwd;
		char pattern[] = "/tmp/saver_test_XXXXXX";
		ASSERT_NE(mkdtemp(pattern), nullptr);
		folder = pattern;
		ASSERT_EQ(chdir(folder.c_str()), 0);
	}
	void TearDown() override
	{
		ASSERT_EQ(chdir(previous.c_str()), 0);
		std::system(("rm -rf '" + folder + "'").c_str());
	}
	static std::string ReadText(const char *name)
	{
		std::ifstream in(name, std::ios::binary);
		return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
	}
};

// The graph: A -> B (owning), A -> B (plain, stored twice), B -> A (plain, a
// cycle), a destroyed shell D and an object U of a class without an id.
struct SGraph
{
	CObj<CNode> a;
	CPtr<CNode> b;
	CPtr<CNode> dead;
	CObj<CNode> unregistered;

	int Serialize(IBinSaver &saver)
	{
		saver.Add(1, &a);
		saver.Add(2, &b);
		saver.Add(3, &dead);
		saver.Add(4, &unregistered);
		return 0;
	}

	static SGraph Make()
	{
		SGraph g;
		g.a = new CNode(7);
		CNode *b = new CNode(9);
		g.a->next = b;
		g.a->other = b;
		b->other = g.a.GetPtr();
		g.b = b;
		{
			CObj<CNode> d = new CNode(3);
			g.dead = d.GetPtr();
		}
		g.unregistered = new CUnregistered(5);
		return g;
	}
};

// One object-data record: chunk 1 holding the key and the node's three fields.
Bytes NodeRecord(uint8_t key, uint8_t value, uint8_t nextKey, uint8_t otherKey)
{
	return {0x01, 0x34, 0x00, 0x08, key, 0, 0, 0, 0x01, 0x24, 0x01, 0x08, value, 0, 0, 0,
		0x02, 0x08, nextKey, 0, 0, 0, 0x03, 0x08, otherKey, 0, 0, 0};
}

Bytes Concat(std::initializer_list<Bytes> parts)
{
	Bytes all;
	for (const Bytes &p : parts)
		all.insert(all.end(), p.begin(), p.end());
	return all;
}

// A file whose body is `body` (version 4, uncompressed, no objects).
Bytes FileWithBody(const Bytes &body, bool withVersion = true)
{
	Bytes file;
	if (withVersion)
		file = {0x04, 0x08, 4, 0, 0, 0};
	file.push_back(0x01);
	const uint32_t v = static_cast<uint32_t>(body.size()) * 2;
	if (body.size() <= 127)
		file.push_back(static_cast<uint8_t>(v));
	else
		file.insert(file.end(), {uint8_t(v + 1), uint8_t((v + 1) >> 8), uint8_t((v + 1) >> 16), 0});
	file.insert(file.end(), body.begin(), body.end());
	return file;
}

TEST_F(CStructureSaverTest, GraphIsWrittenByteForByte)
{
	SGraph graph = SGraph::Make();
	const Bytes file = Save(SAVER_WRITE, [&](IBinSaver &s) { graph.Serialize(s); });

	const Bytes expected = Concat({
		{0x04, 0x08, 0x04, 0, 0, 0},
		// Body: four pointer fields holding the keys 1-4 in the order first stored.
		{0x01, 0x30, 0x01, 0x08, 1, 0, 0, 0, 0x02, 0x08, 2, 0, 0, 0, 0x03, 0x08, 3, 0, 0, 0, 0x04, 0x08, 4, 0, 0, 0},
		// Object table: class id, key, alive byte; the unregistered object has no record.
		{0x00, 0x36, 0x01, 0x00, 0x57, 0x7E, 1, 0, 0, 0, 1, 0x01, 0x00, 0x57, 0x7E, 2, 0, 0, 0, 1, 0x01, 0x00, 0x57, 0x7E,
			3, 0, 0, 0, 0},
		{0x02, 0xA8},
		NodeRecord(1, 7, 2, 2),
		NodeRecord(2, 9, 0, 1),
		NodeRecord(3, 0, 0, 0),
		{0x05, 0x00},
	});
	EXPECT_EQ(file, expected);
	EXPECT_EQ(ReadText("NotRegistered.txt"), "NSaverTest::CUnregistered");
}

void ExpectGraphLoaded(const SGraph &g)
{
	ASSERT_TRUE(IsValid(g.a));
	EXPECT_EQ(g.a->value, 7);
	ASSERT_TRUE(IsValid(g.a->next));
	EXPECT_EQ(g.a->next->value, 9);
	// Stored twice, loaded once: every pointer reaches the same object.
	EXPECT_EQ(g.a->other.GetPtr(), g.a->next.GetPtr());
	EXPECT_EQ(g.b.GetPtr(), g.a->next.GetPtr());
	EXPECT_EQ(g.a->next->other.GetPtr(), g.a.GetPtr());
	EXPECT_EQ(g.a->next->next.GetPtr(), nullptr);
	ASSERT_NE(g.dead.GetPtr(), nullptr);
	EXPECT_FALSE(IsValid(g.dead));
	EXPECT_EQ(g.unregistered.GetPtr(), nullptr);
}

TEST_F(CStructureSaverTest, GraphLoadsInBothModes)
{
	for (int mode : {SAVER_WRITE, SAVER_WRITE_COMPRESSED})
	{
		SCOPED_TRACE(mode);
		SGraph graph = SGraph::Make();
		const Bytes file = Save(mode, [&](IBinSaver &s) { graph.Serialize(s); });
		SGraph loaded;
		loaded.a = new CNode(99);
		Load(file, [&](IBinSaver &s) {
			EXPECT_EQ(s.GetVersion(), 4);
			loaded.Serialize(s);
		});
		ExpectGraphLoaded(loaded);
	}
}

TEST_F(CStructureSaverTest, CompressedFileOrderAndMark)
{
	SGraph graph = SGraph::Make();
	const Bytes file = Save(SAVER_WRITE_COMPRESSED, [&](IBinSaver &s) { graph.Serialize(s); });
	const auto chunks = TopChunks(file);
	ASSERT_EQ(chunks.size(), 6u);
	const uint8_t order[] = {4, 1, 0, 2, 3, 5};
	for (size_t i = 0; i < 6; ++i)
		EXPECT_EQ(chunks[i].first, order[i]);
	EXPECT_EQ(chunks[0].second, Bytes({4, 0, 0, 0}));
	EXPECT_EQ(chunks[4].second, Bytes({'A', '3', 0}));
	// The compressed body starts with its uncompressed length (24 bytes).
	ASSERT_GE(chunks[1].second.size(), 4u);
	EXPECT_EQ(chunks[1].second[0], 24);
	EXPECT_EQ(chunks[5].second, Bytes());
}

struct SLengthCase
{
	int size;
	Bytes header;
};

TEST_F(CStructureSaverTest, ChunkLengthEncodings)
{
	const SLengthCase cases[] = {
		{0, {0x00}},
		{1, {0x02}},
		{127, {0xFE}},
		{128, {0x01, 0x01, 0x00, 0x00}},
		{300, {0x59, 0x02, 0x00, 0x00}},
	};
	for (const SLengthCase &c : cases)
	{
		SCOPED_TRACE(c.size);
		Bytes payload(static_cast<size_t>(c.size));
		for (size_t i = 0; i < payload.size(); ++i)
			payload[i] = static_cast<uint8_t>(i * 7 + 1);
		// The same payload as a data chunk and as the text of a nested chunk
		// (built behind a reserved header and moved down when it is short).
		const Bytes body = TopChunks(Save(SAVER_WRITE, [&](IBinSaver &s) {
			s.DataChunk(7, payload.data(), c.size, 1);
			nstl::string text(reinterpret_cast<const char *>(payload.data()), payload.size());
			s.Add(8, &text);
		}))[1].second;
		Bytes expected = Concat({{7}, c.header, payload, {8}, c.header, payload});
		EXPECT_EQ(body, expected);

		Bytes read(payload.size(), 0xCC);
		nstl::string text;
		Load(FileWithBody(expected), [&](IBinSaver &s) {
				s.DataChunk(7, read.data(), c.size, 1);
				s.Add(8, &text);
			});
		EXPECT_EQ(read, payload);
		EXPECT_EQ(Bytes(text.begin(), text.end()), payload);
	}
}

TEST_F(CStructureSaverTest, SearchCacheFindsRepeatedIds)
{
	// Three chunks with id 2 holding 10, 20, 30, with a chunk 5 between them.
	const Bytes body = {0x02, 0x02, 10, 0x05, 0x02, 55, 0x02, 0x02, 20, 0x02, 0x02, 30};
	std::vector<int> seen;
	Load(FileWithBody(body), [&](IBinSaver &s) {
		for (int index : {1, 2, 3, 2, 4, 1, 3})
		{
			uint8_t v = 0;
			s.DataChunk(2, &v, 1, index);
			seen.push_back(v);
		}
		uint8_t five = 0;
		s.DataChunk(5, &five, 1, 1);
		seen.push_back(five);
		EXPECT_EQ(s.CountChunks(2), 3);
		EXPECT_EQ(s.CountChunks(9), 0);
	});
	EXPECT_EQ(seen, std::vector<int>({10, 20, 30, 20, 0, 10, 30, 55}));
}

// Writer and reader of one record that differ in their fields.
struct SOld
{
	int32_t first = 0;
	int32_t third = 0;
	int Serialize(IBinSaver &s)
	{
		s.Add(1, &first);
		s.Add(3, &third);
		return 0;
	}
};
struct SNew
{
	int32_t first = -1;
	int32_t second = -1;
	nstl::string name = "x";
	nstl::vector<int32_t> numbers{4, 5};
	CObj<CNode> node = new CNode(1);
	int32_t third = -1;
	int Serialize(IBinSaver &s)
	{
		s.Add(1, &first);
		s.Add(2, &second);
		s.Add(4, &name);
		s.Add(5, &numbers);
		s.Add(6, &node);
		s.Add(3, &third);
		return 0;
	}
};

TEST_F(CStructureSaverTest, FieldsNeverWrittenReadAsZero)
{
	SOld old{11, 33};
	const Bytes file = Save(SAVER_WRITE, [&](IBinSaver &s) { s.Add(1, &old); });
	SNew fresh;
	Load(file, [&](IBinSaver &s) { s.Add(1, &fresh); });
	EXPECT_EQ(fresh.first, 11);
	EXPECT_EQ(fresh.second, 0);
	EXPECT_TRUE(fresh.name.empty());
	EXPECT_TRUE(fresh.numbers.empty());
	EXPECT_EQ(fresh.node.GetPtr(), nullptr);
	EXPECT_EQ(fresh.third, 33);
}

TEST_F(CStructureSaverTest, VersionZeroCountsElementChunks)
{
	// No chunk 4: version 0, so the containers carry no counts; a stray count
	// chunk must be ignored.
	const Bytes body = {
		0x01, 0x1E, 0x02, 0x02, 9, 0x01, 0x02, 'a', 0x01, 0x02, 'b', 0x01, 0x02, 'c', 0x05, 0x02, 'z', // vector of 3 texts
		0x02, 0x18, 0x01, 0x02, 7, 0x01, 0x02, 8, 0x02, 0x02, 70, 0x02, 0x02, 80,                  // map {7: 70, 8: 80}
	};
	nstl::vector<nstl::string> texts;
	nstl::hash_map<uint8_t, uint8_t> map;
	Load(FileWithBody(body, false), [&](IBinSaver &s) {
		EXPECT_EQ(s.GetVersion(), 0);
		s.Add(1, &texts);
		s.Add(2, &map);
	});
	ASSERT_EQ(texts.size(), 3u);
	EXPECT_TRUE(texts[0] == "a" && texts[1] == "b" && texts[2] == "c");
	EXPECT_EQ(map.size(), 2u);
	EXPECT_EQ(map[7], 70);
	EXPECT_EQ(map[8], 80);
}

TEST_F(CStructureSaverTest, VersionChunkOfWrongSizeMeansVersionZero)
{
	Bytes file = {0x04, 0x06, 4, 0, 0};
	const Bytes rest = FileWithBody({}, false);
	file.insert(file.end(), rest.begin(), rest.end());
	Load(file, [&](IBinSaver &s) { EXPECT_EQ(s.GetVersion(), 0); });
}

template <class TMap> std::vector<typename TMap::key_type> KeysInOrder(const TMap &map)
{
	std::vector<typename TMap::key_type> keys;
	for (auto it = map.begin(); it != map.end(); ++it)
		keys.push_back(it->first);
	return keys;
}

TEST_F(CStructureSaverTest, HashMapsKeepTheirIterationOrder)
{
	// Colliding keys, a grown map and a map left with more buckets than elements.
	nstl::hash_map<int32_t, int32_t> small;
	for (int32_t k : {1, 14, 27, 3, 40})
		small[k] = k * 10;
	nstl::hash_map<int32_t, int32_t> grown;
	for (int32_t k = 0; k < 100; ++k)
		grown[k * 37 % 101] = k;
	for (int32_t k = 0; k < 90; ++k)
		grown.erase(k * 37 % 101);
	nstl::hash_map<nstl::string, nstl::wstring> texts;
	texts["alpha"] = u"a";
	texts["beta"] = u"b";
	texts["\xE9t\xE9"] = u"\u00E9";

	const Bytes file = Save(SAVER_WRITE, [&](IBinSaver &s) {
		s.Add(1, &small);
		s.Add(2, &grown);
		s.Add(3, &texts);
	});
	nstl::hash_map<int32_t, int32_t> small2, grown2;
	nstl::hash_map<nstl::string, nstl::wstring> texts2;
	small2[99] = 1;
	Load(file, [&](IBinSaver &s) {
		s.Add(1, &small2);
		s.Add(2, &grown2);
		s.Add(3, &texts2);
	});
	EXPECT_EQ(KeysInOrder(small2), KeysInOrder(small));
	EXPECT_EQ(KeysInOrder(grown2), KeysInOrder(grown));
	EXPECT_EQ(grown2.bucket_count(), grown.bucket_count());
	EXPECT_EQ(KeysInOrder(texts2), KeysInOrder(texts));
	EXPECT_EQ(small2[27], 270);
	EXPECT_EQ(small2.count(99), 0u);
	EXPECT_TRUE(texts2["\xE9t\xE9"] == u"\u00E9");
}

// A saved map's bucket count is honoured only as far as its elements and the
// whole file could need it: a few bytes claiming millions of buckets, or many
// maps each claiming what alone would pass, keep the maps' own buckets.
TEST_F(CStructureSaverTest, LoadedBucketCountsAreBoundByTheMapsElementsAndTheFile)
{
	constexpr int MAPS = 64;
	std::vector<nstl::hash_map<int32_t, int32_t>> maps(MAPS);
	for (auto &map : maps)
		for (int32_t k : {1, 2, 3})
			map[k] = k;
	Bytes file = Save(SAVER_WRITE, [&](IBinSaver &s) {
		for (int i = 0; i < MAPS; ++i)
			s.Add(uint8_t(i + 1), &maps[size_t(i)]);
	});
	// Chunk 4 of each map: its bucket count, 13.
	const Bytes saved = {0x04, 0x08, 13, 0, 0, 0};
	std::vector<size_t> counts;
	for (auto at = std::search(file.begin(), file.end(), saved.begin(), saved.end()); at != file.end();
		 at = std::search(at + 1, file.end(), saved.begin(), saved.end()))
		counts.push_back(size_t(at - file.begin()) + 2);
	ASSERT_EQ(counts.size(), size_t(MAPS));
	auto claim = [&](size_t at, uint32_t buckets) {
		for (int i = 0; i < 4; ++i)
			file[at + size_t(i)] = uint8_t(buckets >> (8 * i));
	};
	claim(counts[0], 12582917); // the most any map may claim
	for (size_t i = 1; i < counts.size(); ++i)
		claim(counts[i], 1543); // what three elements may keep
	std::vector<nstl::hash_map<int32_t, int32_t>> loaded(MAPS);
	Load(file, [&](IBinSaver &s) {
		for (int i = 0; i < MAPS; ++i)
			s.Add(uint8_t(i + 1), &loaded[size_t(i)]);
	});
	EXPECT_EQ(loaded[0].bucket_count(), 13u) << "millions of buckets for three elements";
	uint64_t total = 0;
	for (const auto &map : loaded)
	{
		EXPECT_EQ(map.size(), 3u);
		EXPECT_EQ(map.find(2)->second, 2);
		total += map.bucket_count();
	}
	EXPECT_GT(loaded[1].bucket_count(), 13u) << "one map alone may keep them";
	EXPECT_LE(total, uint64_t(CStructureSaver::MIN_BUCKET_ALLOWANCE) + 13 * MAPS) << "the file's allowance";
	EXPECT_EQ(loaded[MAPS - 1].bucket_count(), 13u);
}

TEST_F(CStructureSaverTest, ExternalObjectsAreResolvedById)
{
	CObj<CNode> world = new CNode(1);
	CObj<CNode> timer = new CNode(2);
	CObj<CNode> holder = new CNode(3);
	holder->other = timer.GetPtr();
	holder->next = new CNode(4);
	holder->next->other = world.GetPtr();

	CMemoryStream stream;
	{
		CObj<IBinSaver> saver = NewStructureSaver(&stream, SAVER_WRITE, {{0x100, world.GetPtr()}, {0x200, timer.GetPtr()}});
		saver->Add(1, &holder);
	}
	const Bytes file(stream.GetBuffer(), stream.GetBuffer() + stream.GetSize());
	const auto chunks = TopChunks(file);
	ASSERT_EQ(chunks.size(), 5u);
	// Keys 1 and 2 went to the externals; the map iterates 0x200 (bucket 5) before 0x100 (bucket 9).
	EXPECT_EQ(chunks[4].second, Bytes({0x00, 0x02, 0, 0, 2, 0, 0, 0, 0x00, 0x01, 0, 0, 1, 0, 0, 0}));
	// Only the holder and its child are in the object table.
	EXPECT_EQ(chunks[2].second.size(), 18u);

	// The reader has its own singletons under the same ids.
	CObj<CNode> world2 = new CNode(10);
	CObj<CNode> timer2 = new CNode(20);
	CObj<CNode> loaded;
	CMemoryStream source;
	source.Write(file.data(), static_cast<int>(file.size()));
	source.Seek(0);
	{
		CObj<IBinSaver> saver = NewStructureSaver(&source, SAVER_READ, {{0x200, timer2.GetPtr()}, {0x100, world2.GetPtr()}});
		saver->Add(1, &loaded);
	}
	ASSERT_TRUE(IsValid(loaded));
	EXPECT_EQ(loaded->other.GetPtr(), timer2.GetPtr());
	EXPECT_EQ(loaded->next->other.GetPtr(), world2.GetPtr());
	EXPECT_EQ(timer2->value, 20);
}

// A damaged file can file an external object's key under the object data;
// building the reading saver must not run that object's Serialize, since the
// caller has not judged the file yet and may still refuse it.
TEST_F(CStructureSaverTest, ObjectDataNeverReachesAnExternalObject)
{
	CObj<CNode> world = new CNode(1);
	CObj<CNode> holder = new CNode(3);
	CMemoryStream stream;
	{
		CObj<IBinSaver> saver = NewStructureSaver(&stream, SAVER_WRITE, {{0x100, world.GetPtr()}});
		saver->Add(1, &holder);
	}
	Bytes file(stream.GetBuffer(), stream.GetBuffer() + stream.GetSize());
	const Bytes data = TopChunks(file)[3].second;
	const auto at = std::search(file.begin(), file.end(), data.begin(), data.end());
	ASSERT_NE(at, file.end());
	// The holder's record (key 2) now claims key 1, the external world's.
	ASSERT_EQ(at[4], 2);
	at[4] = 1;

	CObj<CNode> world2 = new CNode(10);
	CMemoryStream source;
	source.Write(file.data(), static_cast<int>(file.size()));
	source.Seek(0);
	CObj<IBinSaver> saver = NewStructureSaver(&source, SAVER_READ, {{0x100, world2.GetPtr()}});
	EXPECT_EQ(world2->value, 10);
}

TEST_F(CStructureSaverTest, NullStreamGivesNoSaver)
{
	EXPECT_EQ(CreateStructureSaver(nullptr, SAVER_READ), nullptr);
	EXPECT_EQ(NewStructureSaver(nullptr, SAVER_WRITE, {}), nullptr);
}

TEST_F(CStructureSaverTest, ReadingStartsAtTheStreamPosition)
{
	SGraph graph = SGraph::Make();
	const Bytes file = Save(SAVER_WRITE, [&](IBinSaver &s) { graph.Serialize(s); });
	CMemoryStream source;
	source.Write("junk", 4);
	source.Write(file.data(), static_cast<int>(file.size()));
	source.Seek(4);
	SGraph loaded;
	{
		CObj<IBinSaver> saver = CreateStructureSaver(&source, SAVER_READ);
		loaded.Serialize(*saver);
	}
	ExpectGraphLoaded(loaded);
}

TEST_F(CStructureSaverTest, OversizedTopLevelChunkIsMissing)
{
	// A body claiming 100,000,001 bytes ends the search: the body reads as empty.
	Bytes file = {0x04, 0x08, 4, 0, 0, 0, 0x01};
	const uint32_t v = 100000001u * 2 + 1;
	file.insert(file.end(), {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24), 0x02, 0x08, 5, 0, 0, 0});
	int32_t value = -1;
	Load(file, [&](IBinSaver &s) { s.Add(2, &value); });
	EXPECT_EQ(value, 0);
}

TEST_F(CStructureSaverTest, DamagedCompressedChunkReadsAsEmpty)
{
	int32_t value = 1234;
	Bytes file = Save(SAVER_WRITE_COMPRESSED, [&](IBinSaver &s) { s.Add(2, &value); });
	// The body's uncompressed size (after 04 08 v v v v 01 len) becomes huge.
	ASSERT_EQ(file[6], 0x01);
	file[8] = 0xFF;
	file[9] = 0xFF;
	file[10] = 0xFF;
	file[11] = 0x7F;
	std::string messages;
	auto previous = NPlatform::SetDebugSink([&](const char *text) { messages += text; });
	int32_t loaded = -1;
	Load(file, [&](IBinSaver &s) { s.Add(2, &loaded); });
	NPlatform::SetDebugSink(previous);
	EXPECT_EQ(loaded, 0);
	EXPECT_NE(messages.find("damaged compressed chunk"), std::string::npos);
}
} // namespace
