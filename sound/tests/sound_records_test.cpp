// The sound records read from chunks as the database files hold them: the
// chunk number of every field, the defaults of absent chunks, references to
// other records and the record sources the record compiler reads; the sound
// records of the demo database carry their distances.
#include <gtest/gtest.h>

#include <functional>

#include "fileio/data_storage.h"
#include "fileio/data_stream.h"
#include "fileio/record_source.h"
#include "fileio/structure_saver.h"
#include "misc/class_registry.h"
#include "sound/sound_records.h"

// The tests reach record classes by type id, through GetOrCreateRecord and CreateObjectById, so
// the registrations have to be linked in even though nothing here calls them.
LINK_REGISTRATION_UNIT(SoundRecords)
// The scene's records name the sound record too: linked together, they and
// the sound code must agree on one class with its fields.
LINK_REGISTRATION_UNIT(SceneRecords)

namespace
{
using TBytes = std::vector<uint8_t>;

// The inner scope releases the saver before the buffer is copied, so that anything it still writes
// on its way out is among the returned bytes.
TBytes Save(const std::function<void(IBinSaver &)> &fill)
{
	CMemoryStream stream;
	{
		CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_WRITE);
		fill(*saver);
	}
	return TBytes(stream.GetBuffer(), stream.GetBuffer() + stream.GetSize());
}

void Load(const TBytes &file, const std::function<void(IBinSaver &)> &read)
{
	CMemoryStream stream;
	stream.Write(file.data(), static_cast<int>(file.size()));
	// Writing leaves the position at the end of the stream, and the saver has to read from the
	// start.
	stream.Seek(0);
	CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_READ);
	read(*saver);
}

// A record's fields written by hand inside chunk 1, then read into record.
template <class T> void ReadRecord(T *record, const std::function<void(IBinSaver &)> &fields)
{
	const TBytes file = Save([&](IBinSaver &saver) {
		// The chunk number and index must match the AddStruct(1, record) in the read below, or the
		// record would find no fields at all.
		saver.StartChunk(1, 1);
		fields(saver);
		saver.FinishChunk();
	});
	Load(file, [record](IBinSaver &saver) { saver.AddStruct(1, record); });
}

// Writes the raw bytes of value, so T decides the size of the chunk. Callers name the type
// explicitly to match the field: a flag written as a plain int would take four bytes instead of
// one.
template <class T> void Put(IBinSaver &saver, uint8_t id, T value) { saver.DataChunk(id, &value, sizeof(T), 1); }

// A reference is a chunk holding the class id in chunk 1 and the record number in chunk 2. The
// index tells apart several references with the same chunk id, as in the list of an effect.
void PutRef(IBinSaver &saver, uint8_t id, uint32_t classId, int32_t number, int index = 1)
{
	saver.StartChunk(id, index);
	Put(saver, 1, classId);
	Put(saver, 2, number);
	saver.FinishChunk();
}

TEST(SoundRecordsTest, SoundFieldsComeFromTheirChunks)
{
	NDb::SSound sound;
	// The numbering is easy to get backwards: MaxDistance is chunk 3 and MinDistance chunk 4,
	// LoopEnd is 5 and LoopStart 6. The values all differ, so two swapped fields would show.
	ReadRecord(&sound, [](IBinSaver &saver) {
		Put<int32_t>(saver, 1, 90);
		Put<uint8_t>(saver, 2, 1);
		Put<float>(saver, 3, 500.0f);
		Put<float>(saver, 4, 20.0f);
		Put<int32_t>(saver, 5, 1000);
		Put<int32_t>(saver, 6, 250);
	});
	EXPECT_EQ(sound.Priority, 90);
	EXPECT_EQ(sound.Looped, 1);
	EXPECT_EQ(sound.MaxDistance, 500.0f);
	EXPECT_EQ(sound.MinDistance, 20.0f);
	EXPECT_EQ(sound.LoopEnd, 1000);
	EXPECT_EQ(sound.LoopStart, 250);
	// Written out as a number because references store the class id: a different id in the code
	// would no longer match data already saved.
	EXPECT_EQ(sound.GetTypeID(), 0x4E118380u);
}

TEST(SoundRecordsTest, AbsentChunksLeaveTheDefaults)
{
	NDb::SSound sound;
	ReadRecord(&sound, [](IBinSaver &) {});
	EXPECT_EQ(sound.Looped, 0);
	EXPECT_EQ(sound.MinDistance, 0.0f);
	EXPECT_EQ(sound.MaxDistance, 0.0f);
	EXPECT_EQ(sound.Priority, 0);
	NDb::SMusic music;
	ReadRecord(&music, [](IBinSaver &) {});
	EXPECT_EQ(music.FileName, nstl::string(""));

	// A later entry without a chunk does not clear what an earlier one set.
	sound.LoopEnd = 77;
	ReadRecord(&sound, [](IBinSaver &saver) { Put<uint8_t>(saver, 2, 1); });
	EXPECT_EQ(sound.LoopEnd, 77);
	EXPECT_EQ(sound.Looped, 1);
}

TEST(SoundRecordsTest, MusicKeepsItsNameAndValues)
{
	NDb::SMusic music;
	ReadRecord(&music, [](IBinSaver &saver) {
		Put<int32_t>(saver, 1, 11);
		nstl::string name("Music\\Theme.ogg");
		saver.AddString(2, &name);
		// Chunks 3 to 7 get ten times their id, so Value3 must be 30 and Value7 must be 70. Chunk
		// 2 is taken by the name, which is why the numbers skip from Value1 to Value3.
		for (uint8_t id = 3; id <= 7; ++id)
			Put<int32_t>(saver, id, id * 10);
	});
	EXPECT_EQ(music.FileName, nstl::string("Music\\Theme.ogg"));
	EXPECT_EQ(music.Value1, 11);
	EXPECT_EQ(music.Value3, 30);
	EXPECT_EQ(music.Value4, 40);
	EXPECT_EQ(music.Value5, 50);
	EXPECT_EQ(music.Value6, 60);
	EXPECT_EQ(music.Value7, 70);
}

TEST(SoundRecordsTest, InstancesReferToSoundsOfTheRightClassOnly)
{
	NDb::SRecordSlot *slot = NDb::GetOrCreateRecord(NDb::SSound::typeID, 4100);
	ASSERT_NE(slot, nullptr);
	// This record has to exist, so that the last case fails because of its class and not because
	// number 4101 is unknown.
	NDb::GetOrCreateRecord(NDb::SMusic::typeID, 4101);
	struct SCase
	{
		const char *name;
		uint32_t classId;
		int32_t number;
		bool found;
	};
	const SCase cases[] = {
		{"a sound", NDb::SSound::typeID, 4100, true},
		{"record number 0", NDb::SSound::typeID, 0, false},
		{"class id 0", 0, 4100, false},
		{"a music record", NDb::SMusic::typeID, 4101, false},
	};
	for (const SCase &c : cases)
	{
		SCOPED_TRACE(c.name);
		NDb::SSoundInstance instance;
		// The two plain fields follow the reference to show that a refused reference does not stop
		// the rest of the record from being read. Chunk 9 is written before chunk 7, so fields are
		// found by id and not by their order.
		ReadRecord(&instance, [&c](IBinSaver &saver) {
			PutRef(saver, 1, c.classId, c.number);
			Put<int32_t>(saver, 9, 99);
			Put<uint8_t>(saver, 7, 7);
		});
		EXPECT_EQ(instance.Sound.GetPtr() != nullptr, c.found);
		if (c.found)
		{
			// The reference must lead to the very object in the record slot, not to a copy.
			EXPECT_EQ(instance.Sound.GetPtr(), slot->pRecord.GetPtr());
		}
		EXPECT_EQ(instance.Value9, 99);
		EXPECT_EQ(instance.Flag7, 7);
	}
}

TEST(SoundRecordsTest, EffectReadsItsInstanceList)
{
	NDb::GetOrCreateRecord(NDb::SSoundInstance::typeID, 4200);
	NDb::GetOrCreateRecord(NDb::SSoundInstance::typeID, 4201);
	NDb::SSoundEffect effect;
	ReadRecord(&effect, [](IBinSaver &saver) {
		// A list is a chunk of its own inside the record: chunk 2 holds the number of entries, and
		// the entries share chunk id 1 with indices counted from 1.
		saver.StartChunk(1, 1);
		Put<int32_t>(saver, 2, 3);
		PutRef(saver, 1, NDb::SSoundInstance::typeID, 4200, 1);
		// Record number 0 gives an empty entry that keeps its place. The list still has three
		// entries, and record 4201 stays at index 2 instead of moving up.
		PutRef(saver, 1, NDb::SSoundInstance::typeID, 0, 2);
		PutRef(saver, 1, NDb::SSoundInstance::typeID, 4201, 3);
		saver.FinishChunk();
	});
	ASSERT_EQ(effect.Instances.size(), 3u);
	EXPECT_EQ(effect.Instances[0].GetPtr()->GetRecordNumber(), 4200);
	EXPECT_EQ(effect.Instances[1].GetPtr(), nullptr);
	EXPECT_EQ(effect.Instances[2].GetPtr()->GetRecordNumber(), 4201);
}

TEST(SoundRecordsTest, RecordSourcesCompileAndDumpBack)
{
	const char *source = "<Base>\n"
						 "<SSound ID=\"7\"><Looped>true</Looped><LoopEnd>1000</LoopEnd><MinDistance>2.5</MinDistance></SSound>\n"
						 "<SMusic ID=\"8\"><FileName>Music\\Theme.ogg</FileName></SMusic>\n"
						 "</Base>\n";
	nstl::vector<NDb::SRecordSourceText> sources;
	sources.push_back(NDb::SRecordSourceText{"sounds.xml", source});
	nstl::vector<uint8_t> image;
	nstl::string errors;
	ASSERT_TRUE(NDb::CompileRecordSources(sources, &image, &errors)) << errors.c_str();
	nstl::string dumped;
	ASSERT_TRUE(NDb::DumpDatabaseImage(image.data(), static_cast<int>(image.size()), "sounds.gdb", &dumped, &errors)) << errors.c_str();
	// The dump is searched for the elements set in the source instead of being compared whole, so
	// its layout and further fields may change without breaking this test.
	const std::string text(dumped.c_str());
	EXPECT_NE(text.find("<Looped>true</Looped>"), std::string::npos) << text;
	EXPECT_NE(text.find("<LoopEnd>1000</LoopEnd>"), std::string::npos) << text;
	EXPECT_NE(text.find("<MinDistance>2.5</MinDistance>"), std::string::npos) << text;
	EXPECT_NE(text.find("<FileName>Music\\Theme.ogg</FileName>"), std::string::npos) << text;
}

TEST(SoundRecordsTest, TheRegistryMakesTheSoundClassWithItsFields)
{
	// Only the type id is given here. If another class were registered under it, the cast below
	// would give null. The sound pointer does not own the object, so made has to stay alive while
	// it is used.
	CObj<CObjectBase> made = NClassRegistry::CreateObjectById(NDb::SSound::typeID);
	auto *sound = dynamic_cast<NDb::SSound *>(made.GetPtr());
	ASSERT_NE(sound, nullptr);
	ReadRecord(sound, [](IBinSaver &saver) {
		Put<float>(saver, 3, 400.0f);
		Put<float>(saver, 4, 20.0f);
	});
	EXPECT_EQ(sound->MinDistance, 20.0f);
	EXPECT_EQ(sound->MaxDistance, 400.0f);
}

// The sounds heard where they happen fall off from a minimum distance; at 0
// the mixer would silence them everywhere but at the listener.
TEST(SoundRecordsTest, TheDemoSoundsHeardInTheWorldHaveTheirDistances)
{
	// Earlier tests made records by hand, and these must not stand in for those of the database.
	// The cache is cleared again at the end so that later tests do not meet the demo records.
	NDb::ClearCache();
	if (!NDataStorage::Mount(ENGINE_BINARY_DIR "/data") || NDb::GetRecordObject(NDb::SSound::typeID, 4) == nullptr)
	{
		// Mounting may have succeeded with only the record missing, so the storage is shut down
		// before the test is skipped.
		NDataStorage::Shutdown();
		GTEST_SKIP() << "the demo database is not built";
	}
	struct SCase
	{
		int32_t record;
		float minDistance, maxDistance;
	};
	const SCase cases[] = {{4, 20.0f, 400.0f}, {5, 15.0f, 300.0f}, {6, 8.0f, 200.0f}};
	for (const SCase &c : cases)
	{
		SCOPED_TRACE(c.record);
		const NDb::SSound *sound = NDb::Get<NDb::SSound>(c.record);
		ASSERT_NE(sound, nullptr);
		EXPECT_EQ(sound->MinDistance, c.minDistance);
		EXPECT_EQ(sound->MaxDistance, c.maxDistance);
	}
	NDataStorage::Shutdown();
	NDb::ClearCache();
}
} // namespace
