// The ISAAC state carrier through the structure serializer, data streams and
// XML, and the global generator saved with a game and loaded again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fileio/data_stream.h"
#include "fileio/mem_file.h"
#include "fileio/random_gen_seed.h"
#include "fileio/tests/saver_test_objects.h"
#include "fileio/xml_saver.h"
#include "misc/class_registry.h"
#include "platform/debug_output.h"

namespace
{
using NSaverTest::Bytes;

// SaveWithRandomObject and LoadGlobalRandom must use the same number, otherwise the damaged cases
// would look like files with no random chunk.
constexpr uint8_t GAME_RANDOM_CHUNK = 11;

// Each call moves the generator shared by the whole process, so callers that drop the result use
// it just to change the position.
std::vector<uint32_t> DrawGlobal(int n)
{
	std::vector<uint32_t> out;
	for (int i = 0; i < n; ++i)
		out.push_back(NextRandom());
	return out;
}

// Turns a state into one flat byte string, so that EXPECT_EQ compares the counter, both arrays and
// a, b and c at once.
std::vector<uint8_t> StateBytes(const SIsaacState &state)
{
	std::vector<uint8_t> bytes(ISAAC_STATE_BYTES);
	IsaacStateToBytes(state, bytes.data());
	return bytes;
}

// IsaacInit gives the same state on every call, so this serves both as a starting point and as the
// expected value.
SIsaacState ZeroSeeded()
{
	SIsaacState state;
	IsaacInit(&state);
	return state;
}

// Collects debug text for as long as it lives and then puts the previous sink back. The sink holds
// this object's address, so the object must stay where it was built and must not be copied.
struct SCapturedDebugText
{
	std::string text;
	NPlatform::TDebugSink previous;
	SCapturedDebugText() { previous = NPlatform::SetDebugSink([this](const char *t) { text += t; }); }
	~SCapturedDebugText() { NPlatform::SetDebugSink(previous); }
};

// A game file whose random chunk holds the given object.
Bytes SaveWithRandomObject(CObjectBase *obj)
{
	// AddObj takes the address of a holder, so the raw pointer goes into one first. A null obj is
	// allowed and writes a null reference inside an existing chunk, which differs from having no
	// chunk.
	return NSaverTest::Save(SAVER_WRITE, [&](IBinSaver &saver) {
		CObj<CObjectBase> held = obj;
		saver.StartChunk(GAME_RANDOM_CHUNK, 1);
		saver.AddObj(1, &held);
		saver.FinishChunk();
	});
}

bool LoadGlobalRandom(const Bytes &file)
{
	// The callback's result is carried out through this variable, which stays false if the
	// callback never runs.
	bool loaded = false;
	NSaverTest::Load(file, [&](IBinSaver &saver) { loaded = SetGlobalRandom(GAME_RANDOM_CHUNK, saver); });
	return loaded;
}
} // namespace

TEST(GlobalRandomSaveTest, LoadingRepeatsTheNumbersDrawnAfterSaving)
{
	// Loading is not told the mode, so the reader has to recognise the compressed form from the
	// file itself.
	for (int mode : {SAVER_WRITE, SAVER_WRITE_COMPRESSED})
	{
		DrawGlobal(300); // somewhere inside a block
		bool saved = false;
		// The same SetGlobalRandom call saves or loads, depending on the direction of the saver it
		// gets.
		const Bytes file = NSaverTest::Save(mode, [&](IBinSaver &saver) { saved = SetGlobalRandom(GAME_RANDOM_CHUNK, saver); });
		EXPECT_TRUE(saved);
		const std::vector<uint32_t> afterSave = DrawGlobal(10);
		// A thousand draws pass at least three whole blocks of 256, so the ten numbers can repeat
		// only if the complete state came back.
		DrawGlobal(1000);
		ASSERT_TRUE(LoadGlobalRandom(file)) << mode;
		EXPECT_EQ(DrawGlobal(10), afterSave) << mode;
		ASSERT_NE(GetLastGlobalRandomSeed(), nullptr);
	}
}

TEST(GlobalRandomSaveTest, MissingDamagedOrForeignStateLeavesTheSequence)
{
	SIsaacState damaged = ZeroSeeded();
	// The counter may not exceed the 256 results of a block, so 5000 has to be refused.
	damaged.count = 5000;
	struct SCase
	{
		const char *what;
		Bytes file;
		// Whether a debug message is expected: a file without the chunk is passed over quietly,
		// while a chunk with unusable content is reported.
		bool reported;
	};
	const SCase cases[] = {
		{"no random chunk", NSaverTest::Save(SAVER_WRITE, [](IBinSaver &) {}), false},
		{"damaged counter", SaveWithRandomObject(new CRandomGenSeed(damaged)), true},
		{"another class", SaveWithRandomObject(new NSaverTest::CNode(3)), true},
		{"null object", SaveWithRandomObject(nullptr), true},
	};
	for (const SCase &c : cases)
	{
		// A private copy of the state before the load predicts the next global number. It is taken
		// anew for each case because the last check of the loop draws one number.
		SIsaacState expected = GetGlobalRandomState();
		SCapturedDebugText debug;
		EXPECT_FALSE(LoadGlobalRandom(c.file)) << c.what;
		EXPECT_EQ(debug.text.empty(), !c.reported) << c.what << ": " << debug.text;
		EXPECT_EQ(NextRandom(), IsaacNext(&expected)) << c.what;
	}
}

TEST(RandomGenSeedTest, RegisteredAndSerializedAsSixRawChunks)
{
	// The id is a literal here, so a change to RANDOM_GEN_SEED_CLASS_ID fails the check below.
	CObj<CObjectBase> created = NClassRegistry::CreateObjectById(0x1009DC80);
	ASSERT_NE(dynamic_cast<CRandomGenSeed *>(created.GetPtr()), nullptr);
	EXPECT_EQ(NClassRegistry::GetClassId(created), RANDOM_GEN_SEED_CLASS_ID);

	SIsaacState state = ZeroSeeded();
	IsaacNext(&state);
	// A distinctive value in a makes it visible in the comparison if chunk 4 were mixed up with b
	// or c.
	state.a = 0xAAAA0001;
	CObj<CRandomGenSeed> seed = new CRandomGenSeed(state);
	const Bytes file = NSaverTest::Save(SAVER_WRITE, [&](IBinSaver &saver) { saver.AddStruct(1, seed.GetPtr()); });

	SIsaacState fields;
	CObj<CRandomGenSeed> loaded = new CRandomGenSeed;
	// The same structure is read twice: chunk by chunk into a plain state, which fixes the numbers
	// and sizes of the chunks, then through AddStruct. The ASSERT leaves only the lambda, so the
	// comparisons after Load still run.
	NSaverTest::Load(file, [&](IBinSaver &saver) {
		ASSERT_TRUE(saver.StartChunk(1, 1));
		saver.DataChunk(1, &fields.count, 4, 1);
		// 1024 bytes are the 256 results of four bytes each.
		saver.DataChunk(2, fields.results, 1024, 1);
		saver.DataChunk(3, fields.memory, 1024, 1);
		saver.DataChunk(4, &fields.a, 4, 1);
		saver.DataChunk(5, &fields.b, 4, 1);
		saver.DataChunk(6, &fields.c, 4, 1);
		saver.FinishChunk();
		saver.AddStruct(1, loaded.GetPtr());
	});
	EXPECT_EQ(StateBytes(fields), StateBytes(state));
	EXPECT_EQ(StateBytes(loaded->GetState()), StateBytes(state));
}

TEST(RandomGenSeedTest, InitCloneAndReset)
{
	CObj<CRandomGenSeed> seed = new CRandomGenSeed;
	seed->Init();
	EXPECT_EQ(StateBytes(seed->GetState()), StateBytes(ZeroSeeded()));
	CObj<CRandomGenSeed> second = new CRandomGenSeed;
	second->Init2();
	EXPECT_EQ(StateBytes(second->GetState()), StateBytes(ZeroSeeded()));

	CObj<CRandomGenSeed> copy = dynamic_cast<CRandomGenSeed *>(seed->Clone());
	ASSERT_NE(copy.GetPtr(), nullptr);
	EXPECT_EQ(StateBytes(copy->GetState()), StateBytes(seed->GetState()));
	// DestroyContents leaves the generator state as it was, unlike a reset to the initial state.
	copy->DestroyContents();
	EXPECT_EQ(StateBytes(copy->GetState()), StateBytes(seed->GetState()));

	CObj<CRandomGenSeed> entropy = new CRandomGenSeed;
	entropy->InitFromEntropy();
	EXPECT_NE(StateBytes(entropy->GetState()), StateBytes(ZeroSeeded()));
	// The counter runs down from 256, so this value means a full block from which nothing has been
	// drawn.
	EXPECT_EQ(entropy->GetState().count, 256);
}

TEST(RandomGenSeedTest, StreamFormRoundTripsAndRefusesDamage)
{
	SIsaacState state = ZeroSeeded();
	// After 77 draws the counter stands at 256 - 77 = 179, so the stream holds a partly used
	// block.
	for (int i = 0; i < 77; ++i)
		IsaacNext(&state);
	CObj<CRandomGenSeed> seed = new CRandomGenSeed(state);
	CMemoryStream stream;
	seed->Write(stream);
	// The size is 4 for the counter, 1024 for the results, 1024 for the memory and 4 each for a, b
	// and c.
	ASSERT_EQ(stream.GetSize(), 2064);
	EXPECT_EQ(std::vector<uint8_t>(stream.GetBuffer(), stream.GetBuffer() + 2064), StateBytes(state));

	stream.Seek(0);
	CObj<CRandomGenSeed> back = new CRandomGenSeed;
	EXPECT_TRUE(back->Read(stream));
	EXPECT_EQ(StateBytes(back->GetState()), StateBytes(state));

	// A counter of -2 (little-endian 0xFFFFFFFE) would index before the block.
	stream.Seek(0);
	stream.WriteUInt32(0xFFFFFFFEu);
	stream.Seek(0);
	// This object starts from a state other than the one in the stream, so a partial read would
	// show in the last comparison.
	CObj<CRandomGenSeed> refused = new CRandomGenSeed(ZeroSeeded());
	SCapturedDebugText debug;
	EXPECT_FALSE(refused->Read(stream));
	EXPECT_NE(debug.text.find("-2"), std::string::npos) << debug.text;
	EXPECT_EQ(StateBytes(refused->GetState()), StateBytes(ZeroSeeded()));

	// A stream that ends early raises the stream's error.
	CMemoryStream shortStream;
	// 100 bytes cover the counter and 24 results, so the stream ends inside the results array.
	shortStream.Write(StateBytes(state).data(), 100);
	shortStream.Seek(0);
	EXPECT_THROW(back->Read(shortStream), SFileIOError);
}

TEST(RandomGenSeedTest, NamedFieldsRoundTripThroughXml)
{
	SIsaacState state = ZeroSeeded();
	for (int i = 0; i < 5; ++i)
		IsaacNext(&state);
	state.b = 0xFFFFFFF0; // negative as a signed integer
	CObj<CMemFile> file = new CMemFile;
	{
		// The writer lives only in this block, so it is gone before the buffer is examined.
		CObj<CXMLChunkSaver> writer = CreateXmlSaver(file, XML_SAVER_WRITE, false);
		ASSERT_NE(writer.GetPtr(), nullptr);
		CObj<CRandomGenSeed> seed = new CRandomGenSeed(state);
		EXPECT_TRUE(seed->SerializeNamed(*writer));
	}
	const std::string text(reinterpret_cast<const char *>(file->GetBuffer()), size_t(file->GetSize()));
	// Five draws from a full block leave 256 - 5 = 251.
	EXPECT_NE(text.find("<RandCounter>251</RandCounter>"), std::string::npos) << text;
	EXPECT_NE(text.find("<RandB>-16</RandB>"), std::string::npos);
	// Eight hex digits and the terminator. The lowest byte comes first, as in memory on a
	// little-endian machine: 0x12345678 becomes "78563412".
	char firstResult[9];
	std::snprintf(firstResult, sizeof(firstResult), "%02x%02x%02x%02x", state.results[0] & 0xFF,
		(state.results[0] >> 8) & 0xFF, (state.results[0] >> 16) & 0xFF, state.results[0] >> 24);
	EXPECT_NE(text.find(std::string("<RandRSL>") + firstResult), std::string::npos);

	file->Seek(0, SEEK_FROM_START);
	CObj<CXMLChunkSaver> reader = CreateXmlSaver(file, XML_SAVER_READ, false);
	ASSERT_NE(reader.GetPtr(), nullptr);
	CObj<CRandomGenSeed> back = new CRandomGenSeed;
	EXPECT_TRUE(back->SerializeNamed(*reader));
	EXPECT_EQ(StateBytes(back->GetState()), StateBytes(state));

	// A counter past the block is refused.
	const std::string damaged = "<?xml version=\"1.0\" ?>\r\n<Base>\r\n\t<RandCounter>300</RandCounter>\r\n</Base>\r\n";
	CObj<CMemFile> damagedFile = new CMemFile;
	damagedFile->Write(damaged.data(), int(damaged.size()));
	damagedFile->Seek(0, SEEK_FROM_START);
	CObj<CXMLChunkSaver> damagedReader = CreateXmlSaver(damagedFile, XML_SAVER_READ, false);
	SCapturedDebugText debug;
	// The object still holds the state from the good read, so the comparison below proves that the
	// refused counter changed nothing.
	EXPECT_FALSE(back->SerializeNamed(*damagedReader));
	EXPECT_NE(debug.text.find("300"), std::string::npos);
	EXPECT_EQ(StateBytes(back->GetState()), StateBytes(state));
}
