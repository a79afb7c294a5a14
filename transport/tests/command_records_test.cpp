// Command records: every world command class registered today round-trips
// in the chunked form of saved games and in the chunkless record form of the
// replay file and the network; references travel as the tracker's object
// ids; outside input may create only command classes and cannot make the
// reader allocate for elements that are not there.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <typeinfo>

#include "fileio/data_stream.h"
#include "fileio/structure_saver.h"
#include "misc/class_registry.h"
#include "transport/command_class_ids.h"
#include "transport/command_factory.h"
#include "transport/command_records.h"
#include "transport/crc_test_cmd.h"
#include "transport/mp_start.h"
#include "world/advmap/adv_map_commands.h"
#include "world/advmap/town_building_cmd.h"
#include "world/computer/tests/ai_test_world.h"

LINK_REGISTRATION_UNIT(TransportClasses)

namespace
{
using namespace NWorld;
using NWorldTest::SAiWorld;

std::string Bytes(CMemoryStream &stream) { return std::string(stream.GetBuffer(), size_t(stream.GetSize())); }

std::string ChunklessBytes(CObjectBase *object, IAICmdsAutoMagic *factory)
{
	CMemoryStream stream;
	WriteCommand(&stream, object, factory);
	return Bytes(stream);
}

std::string ChunkedBytes(CObjectBase *object)
{
	CMemoryStream stream;
	CObj<CObjectBase> held(object);
	{
		// The saver writes when it goes, while the object is still alive.
		CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_WRITE);
		saver->AddObj(1, &held);
	}
	return Bytes(stream);
}

CObj<CObjectBase> ReadChunked(const std::string &bytes)
{
	CMemoryStream stream;
	stream.Write(bytes.data(), int(bytes.size()));
	stream.Seek(0);
	CObj<IBinSaver> loader = CreateStructureSaver(&stream, SAVER_READ);
	CObj<CObjectBase> read;
	loader->AddObj(1, &read);
	return read;
}

CObj<CObjectBase> ReadChunkless(const std::string &bytes, IAICmdsAutoMagic *factory)
{
	CMemoryStream stream;
	stream.Write(bytes.data(), int(bytes.size()));
	stream.Seek(0);
	CObj<CObjectBase> read = ReadCommand(&stream, factory);
	EXPECT_EQ(stream.GetPosition(), stream.GetSize()) << "the record is read to its end";
	return read;
}

TEST(CommandClassIds, EveryRegisteredIdMakesItsOwnCommandClass)
{
	int registered = 0;
	for (const SCommandClassId &entry : GetWorldCommandClassIds())
	{
		if (!NClassRegistry::IsClassRegistered(entry.classId))
			continue;
		++registered;
		CObj<CObjectBase> object = NClassRegistry::CreateObjectById(entry.classId);
		ASSERT_NE(dynamic_cast<CWorldCmd *>(object.GetPtr()), nullptr) << entry.name;
		const CObjectBase &made = *object;
		EXPECT_NE(std::string(typeid(made).name()).find(entry.name), std::string::npos) << entry.name;
		EXPECT_EQ(NClassRegistry::GetClassId(object), entry.classId) << entry.name;
	}
	EXPECT_GE(registered, 10) << "the world registers its commands";
	EXPECT_EQ(GetWorldCommandClassIds().size(), 59u);
}

// A default command (null references, zero numbers, empty vectors and texts)
// is the state a command is read into; it must come back the same in both forms.
TEST(CommandRecords, EveryRegisteredCommandRoundTripsEmptyInBothForms)
{
	CObj<CDefaultAICmdsAutoMagic> factory = new CDefaultAICmdsAutoMagic;
	for (const SCommandClassId &entry : GetWorldCommandClassIds())
	{
		if (!NClassRegistry::IsClassRegistered(entry.classId))
			continue;
		SCOPED_TRACE(entry.name);
		CObj<CObjectBase> command = NClassRegistry::CreateObjectById(entry.classId);
		const std::string chunkless = ChunklessBytes(command, factory);
		uint32_t id = 0;
		std::memcpy(&id, chunkless.data(), 4);
		EXPECT_EQ(id, entry.classId);
		CObj<CObjectBase> back = ReadChunkless(chunkless, factory);
		ASSERT_TRUE(back);
		EXPECT_EQ(ChunklessBytes(back, factory), chunkless);

		const std::string chunked = ChunkedBytes(command);
		CObj<CObjectBase> loaded = ReadChunked(chunked);
		ASSERT_TRUE(loaded);
		EXPECT_EQ(NClassRegistry::GetClassId(loaded), entry.classId);
		EXPECT_EQ(ChunkedBytes(loaded), chunked);
	}
}

class CCommandRecordsInWorld : public NWorldTest::CComputerPlayerTest
{
};

// Commands with their fields set, references among them, in a live world:
// the references travel as object ids and come back as the same objects.
TEST_F(CCommandRecordsInWorld, FilledCommandsRoundTripWithReferencesResolved)
{
	SAiWorld game;
	CObj<CAICmds> factory = CreateAICmds(game.tracker);
	TCellPath path;
	path.push_back(TCell(4, 8));
	path.push_back(TCell(5, 9));
	const CObj<CWorldCmd> commands[] = {
		new CSetWorldTime(game.world, 123400),
		new CSetWalkPathCmd(game.world, game.hero, path),
		new CSetWalkPathCmd(game.world, game.hero, TCellPath()), // empty vector
		new CSetWalkPathCmd(nullptr, nullptr, path),             // null references
		new CStartMoveHeroCmd(game.world, game.hero),
		new CEndOfTurn(game.world),
		new CUpgradeTownBuildingCmd(game.computer, game.town, "fort"),
	};
	for (const CObj<CWorldCmd> &command : commands)
	{
		const std::string record = ChunklessBytes(command, factory);
		CObj<CObjectBase> back = ReadChunkless(record, factory);
		ASSERT_TRUE(back);
		const CWorldCmd &sent = *command;
		EXPECT_EQ(ChunklessBytes(back, factory), record) << typeid(sent).name();
	}
	// The record layout: class id, world id, hero id, path count, the cells.
	const std::string walk = ChunklessBytes(commands[1], factory);
	ASSERT_EQ(walk.size(), 4u + 4 + 4 + 4 + 2 * 8);
	int32_t words[8];
	std::memcpy(words, walk.data(), sizeof(words));
	EXPECT_EQ(uint32_t(words[0]), CSetWalkPathCmd::CLASS_ID);
	EXPECT_EQ(words[1], game.tracker->GetPointerID(game.world));
	EXPECT_EQ(words[3], 2);
	EXPECT_EQ(words[4], 4);
	EXPECT_EQ(words[7], 9);
	const std::string none = ChunklessBytes(commands[3], factory);
	std::memcpy(words, none.data(), 12);
	EXPECT_EQ(words[1], CRMVersionTracker::NULL_POINTER_ID);

	CObj<CSetWalkPathCmd> copy = dynamic_cast<CSetWalkPathCmd *>(ReadChunkless(walk, factory).GetPtr());
	ASSERT_TRUE(copy);
	EXPECT_EQ(copy->GetHeroObject(), static_cast<CObjectBase *>(game.hero.GetPtr()));
	EXPECT_EQ(copy->GetPath(), path);
	CObj<CSetWalkPathCmd> empty = dynamic_cast<CSetWalkPathCmd *>(ReadChunkless(ChunklessBytes(commands[2], factory), factory).GetPtr());
	ASSERT_TRUE(empty);
	EXPECT_TRUE(empty->GetPath().empty());

	CObj<CWorldCmd> copied = CopyCommand(commands[0], factory, factory);
	ASSERT_TRUE(copied);
	EXPECT_EQ(dynamic_cast<CSetWorldTime *>(copied.GetPtr())->GetTime(), 123400u);
	CObj<NUI::CMPStart> start = new NUI::CMPStart(46, 3, {0, 1});
	EXPECT_FALSE(CopyCommand(start, factory, factory)) << "the start parameters are no world command";
}

TEST(CommandRecords, StartParametersAndCrcTestHaveTheirByteLayout)
{
	CObj<CDefaultAICmdsAutoMagic> factory = new CDefaultAICmdsAutoMagic;
	CObj<NUI::CMPStart> start = new NUI::CMPStart(46, 3, {0, 7});
	const std::string record = ChunklessBytes(start, factory);
	const int32_t expected[] = {int32_t(0x201314C3), 2, 0, 7, 46, 3};
	ASSERT_EQ(record.size(), sizeof(expected));
	EXPECT_EQ(std::memcmp(record.data(), expected, sizeof(expected)), 0);

	CObj<CCrcTestCmd> crc = new CCrcTestCmd(5, -17, {1, 2, 3});
	const int32_t crcExpected[] = {int32_t(0x201324C0), 5, -17, 3, 1, 2, 3};
	const std::string crcRecord = ChunklessBytes(crc, factory);
	ASSERT_EQ(crcRecord.size(), sizeof(crcExpected));
	EXPECT_EQ(std::memcmp(crcRecord.data(), crcExpected, sizeof(crcExpected)), 0);
	CObj<CCrcTestCmd> back = dynamic_cast<CCrcTestCmd *>(ReadChunkless(crcRecord, factory).GetPtr());
	ASSERT_TRUE(back);
	EXPECT_EQ(back->objectCRCs.size(), 3u);
}

// Outside input: what a hostile or damaged record may not do.
// A network message is outside input: a hash map's 4-byte bucket count is
// honoured only as far as the map's elements or the message's bytes could need.
TEST(CommandRecords, ABucketCountBeyondTheMessageIsNotHonoured)
{
	nstl::hash_map<int32_t, int32_t> empty;
	CMemoryStream message;
	{
		CObj<IBinSaver> saver = new CCommandRecordSaver(nullptr, &message, CHUNKLESS_WRITE);
		saver->Add(1, &empty);
	}
	ASSERT_EQ(message.GetSize(), 8);
	const struct
	{
		uint32_t buckets;
		size_t loaded;
	} cases[] = {{13, 13}, {29, 13}, {12582917, 13}};
	for (const auto &c : cases)
	{
		message.Seek(4);
		message.WriteUInt32(c.buckets);
		message.Seek(0);
		nstl::hash_map<int32_t, int32_t> loaded;
		CObj<IBinSaver> saver = new CCommandRecordSaver(nullptr, &message, CHUNKLESS_READ);
		saver->Add(1, &loaded);
		EXPECT_EQ(loaded.bucket_count(), c.loaded) << c.buckets;
	}
}

TEST(CommandRecords, DamagedRecordsStopDecodingWithAMessage)
{
	CObj<CDefaultAICmdsAutoMagic> factory = new CDefaultAICmdsAutoMagic;
	struct SCase
	{
		const char *what;
		std::vector<int32_t> words;
		const char *message;
	};
	const SCase cases[] = {
		// A registered class that is no command (the version tracker).
		{"a world object", {int32_t(0x200C2C0B)}, "not a command class id: 0x200C2C0B"},
		{"an unknown id", {0x12345678}, "not a command class id: 0x12345678"},
		{"a huge vector count", {int32_t(0x201314C3), 0x40000000, 1, 2}, "count larger than the bytes left"},
		{"a count one beyond", {int32_t(0x201324C0), 1, 2, 3, 7, 8}, "count larger than the bytes left"},
		{"a cut id", {}, "read error"},
	};
	for (const SCase &test : cases)
	{
		SCOPED_TRACE(test.what);
		CMemoryStream stream;
		for (int32_t word : test.words)
			stream.WriteInt32(word);
		if (test.words.empty())
			stream.WriteUInt16(0x1234);
		stream.Seek(0);
		try
		{
			CObj<CObjectBase> object = ReadCommand(&stream, factory);
			ADD_FAILURE() << "decoded";
		}
		catch (const SFileIOError &error)
		{
			EXPECT_STREQ(error.what(), test.message);
		}
	}
	// A text longer than the record.
	CMemoryStream text;
	text.WriteInt32(int32_t(CUpgradeTownBuildingCmd::CLASS_ID));
	text.WriteInt32(1000);
	text.Seek(0);
	EXPECT_THROW(ReadCommand(&text, factory), SFileIOError);
}
} // namespace
