// The replay file: records appended as the game goes, a file recreated by a
// newer game, two writers on one name, and files cut short or holding
// objects that are no world commands.
#include <gtest/gtest.h>

#include <cstring>

#include "fileio/structure_saver.h"
#include "misc/class_registry.h"
#include "transport/command_records.h"
#include "transport/mp_start.h"
#include "transport/replay_file.h"
#include "transport/tests/replay_test_folder.h"
#include "world/advmap/adv_map_commands.h"
#include "world/state/version_tracker.h"

// Checks the replay file through its write and read functions, comparing what they return with the
// raw bytes on disk. A new game puts an id record and a start record in the file, and each segment
// then appends one record: a four-byte length, the command count, the checksum and the commands.
// Tests write through a CReplayFile, then read back with a second one that must take the records
// in file order, id and start before segments. CGameFolder moves the process into a temporary
// folder, so the relative replay names resolve there.
LINK_REGISTRATION_UNIT(TransportClasses)
LINK_REGISTRATION_UNIT(WorldModelClasses)

namespace
{
using namespace NWorld;
using namespace NTransportTest;

// Writes the id and start records at once, so the file exists before the first segment is added.
SReplayFileState NewGame(int32_t map)
{
	SReplayFileState state;
	CObj<NUI::CMPStart> start = new NUI::CMPStart(map, 1, {});
	CreateReplayFile(&state, new CDefaultAICmdsAutoMagic, start);
	return state;
}

// Times step by 200, so Commands(2) holds 200 and 400 and a reader can tell the commands apart.
// Each one takes 8 bytes in a record.
nstl::vector<CObj<CWorldCmd>> Commands(int count)
{
	nstl::vector<CObj<CWorldCmd>> commands;
	for (int i = 0; i < count; ++i)
		commands.push_back(new CSetWorldTime(nullptr, uint32_t(200 * (i + 1))));
	return commands;
}

// Touches no file and leaves the position at its default, so reading starts at the id record. The
// factory is needed to turn stored objects back into commands.
SReplayFileState ReaderOf(const char *name)
{
	SReplayFileState state;
	state.pFactory = new CDefaultAICmdsAutoMagic;
	state.szFileName = name;
	return state;
}

TEST(ReplayFile, ANewGameHoldsTheIdAndTheStartThenOneRecordPerSegment)
{
	// Declared first so that it is destroyed last: readers and writers go before the folder is
	// removed.
	CGameFolder folder;
	SReplayFileState state = NewGame(46);
	EXPECT_EQ(state.szFileName, nstl::string("..\\Profiles\\current.replay"));
	const std::string file = folder.ReadReplay();
	EXPECT_EQ(RecordLengths(file), (std::vector<int>{16, 16}));
	// The id starts after the record's four length bytes.
	EXPECT_EQ(std::memcmp(file.data() + 4, state.gameId, 16), 0);
	// Two records of 4 + 16 bytes make 40, and both the position and the copy kept in memory must
	// agree with that.
	EXPECT_EQ(state.nPosition, int32_t(file.size()));
	EXPECT_EQ(state.contents.GetSize(), int(file.size()));

	CReplayFile writer(state);
	WriteReplaySegment(&writer, Commands(0), 11);
	WriteReplaySegment(&writer, Commands(2), -12);
	EXPECT_EQ(RecordLengths(folder.ReadReplay()), (std::vector<int>{16, 16, 8, 8 + 2 * 8}));

	CReplayFile reader(ReaderOf(state.szFileName.c_str()));
	CMemoryStream id;
	ASSERT_TRUE(ReadReplayRecord(&reader, &id));
	CObj<NUI::CMPStart> start = dynamic_cast<NUI::CMPStart *>(ReadObjectRecord(&reader));
	ASSERT_TRUE(start);
	EXPECT_EQ(start->nMap, 46);
	nstl::vector<CObj<CWorldCmd>> commands;
	int32_t checksum = 0;
	ASSERT_TRUE(ReadReplaySegment(&reader, &commands, &checksum));
	EXPECT_EQ(checksum, 11);
	EXPECT_TRUE(commands.empty());
	ASSERT_TRUE(ReadReplaySegment(&reader, &commands, &checksum));
	EXPECT_EQ(checksum, -12);
	ASSERT_EQ(commands.size(), 2u);
	EXPECT_EQ(dynamic_cast<CSetWorldTime *>(commands[1].GetPtr())->GetTime(), 400u);
	// The end of the file at a record boundary is a plain false or null, not an exception.
	EXPECT_FALSE(ReadReplaySegment(&reader, &commands, &checksum));
	EXPECT_EQ(ReadObjectRecord(&reader), nullptr);
}

// The state as a saved game restores it.
SReplayFileState SavedAndLoaded(const char *name)
{
	SReplayFileState saved = ReaderOf(name);
	CMemoryStream stream;
	{
		CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_WRITE);
		saver->AddStruct(1, &saved);
	}
	stream.Seek(0);
	SReplayFileState loaded;
	CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_READ);
	saver->AddStruct(1, &loaded);
	return loaded;
}

// A restored transceiver deletes and rewrites the file its saved state names:
// only names inside the replay folder come back, and only the one file the
// game records into is written; any other is only read.
TEST(ReplayFile, ASavedGameRestoresOnlyNamesInsideTheReplayFolder)
{
	CGameFolder folder;
	// A dropped name loads as an empty string with bReadOnly false; a kept name is read-only
	// unless the game records into it.
	const struct
	{
		const char *name;
		bool kept;
		bool written;
	} cases[] = {
		{"..\\Profiles\\current.replay", true, true},
		{"../Profiles/other.replay", true, false},
		{"..\\Profiles\\.\\autoexec.cfg", true, false},
		{"..\\Profiles\\global.cfg", true, false},
		{"..\\Profiles\\..\\bin\\victim.txt", false, false},
		{"victim.txt", false, false},
		{"/tmp/victim.txt", false, false},
		{"..\\Profiles\\sub\\current.replay", false, false},
		{"..\\Profiles\\", false, false},
	};
	for (const auto &c : cases)
	{
		const SReplayFileState loaded = SavedAndLoaded(c.name);
		EXPECT_EQ(loaded.szFileName, c.kept ? nstl::string(c.name) : nstl::string()) << c.name;
		EXPECT_EQ(loaded.bReadOnly, c.kept && !c.written) << c.name;
	}
}

// A restored game that names a file it does not record into leaves it as it
// was and goes on unrecorded.
TEST(ReplayFile, ARestoredGameNeverWritesAFileItDoesNotRecordInto)
{
	CGameFolder folder;
	std::filesystem::create_directories(folder.Profiles());
	const std::filesystem::path autoexec = folder.Profiles() / "autoexec.cfg";
	CGameFolder::WriteFile(autoexec, "bind F1 exit\n");
	SReplayFileState loaded = SavedAndLoaded("..\\Profiles\\.\\autoexec.cfg");
	// Position and contents agree on four bytes, as in a game already under way, so the state
	// looks ready for appending.
	loaded.nPosition = 4;
	loaded.contents.WriteInt32(0);
	CReplayFile file(loaded);
	// Drops earlier console lines, so the count below covers this recording alone.
	TakeConsoleLines();
	RecordReplaySegment(&file, Commands(1), 1);
	EXPECT_EQ(CGameFolder::ReadFile(autoexec), "bind F1 exit\n");
	EXPECT_EQ(CountLinesContaining(TakeConsoleLines(), "the game is not recorded"), 1);
	EXPECT_TRUE(file.GetState().szFileName.empty()) << "recording stopped";
}

TEST(ReplayFile, AnOlderGameThatAppendsAfterANewerOneRewritesTheWholeFile)
{
	CGameFolder folder;
	CReplayFile first(NewGame(1));
	WriteReplaySegment(&first, Commands(1), 1);
	const std::string firstFile = folder.ReadReplay();

	CReplayFile second(NewGame(2));
	WriteReplaySegment(&second, Commands(3), 2);
	EXPECT_EQ(RecordLengths(folder.ReadReplay()), (std::vector<int>{16, 16, 8 + 3 * 8}));
	EXPECT_FALSE(first.IsOpen()) << "one file is never open twice";

	// The file now holds the second game's 76 bytes, while the first game needs only 60 + 12 = 72.
	// Bytes left over from the longer file would show up as an extra entry in RecordLengths.
	WriteReplaySegment(&first, Commands(0), 3);
	const std::string rewritten = folder.ReadReplay();
	EXPECT_EQ(RecordLengths(rewritten), (std::vector<int>{16, 16, 8 + 8, 8}));
	EXPECT_EQ(rewritten.substr(0, firstFile.size()), firstFile);
	EXPECT_FALSE(second.IsOpen());
}

TEST(ReplayFile, ObjectsThatAreNoWorldCommandsAreDecodedAndDropped)
{
	CGameFolder folder;
	CReplayFile writer(NewGame(5));
	CObj<CDefaultAICmdsAutoMagic> factory = new CDefaultAICmdsAutoMagic;
	CMemoryStream record;
	// The count covers both objects, although only one is a world command. The reader has to
	// decode the start object to find where the command after it begins.
	record.WriteInt32(2);
	record.WriteInt32(77);
	CObj<NUI::CMPStart> start = new NUI::CMPStart(1, 2, {3});
	WriteCommand(&record, start, factory);
	CObj<CWorldCmd> command = new CEndOfTurn(nullptr);
	WriteCommand(&record, command, factory);
	AppendReplayRecord(&writer, &record);

	CReplayFile reader(ReaderOf(writer.GetState().szFileName.c_str()));
	CMemoryStream skip;
	ASSERT_TRUE(ReadReplayRecord(&reader, &skip));
	ASSERT_TRUE(ReadReplayRecord(&reader, &skip));
	nstl::vector<CObj<CWorldCmd>> commands;
	int32_t checksum = 0;
	ASSERT_TRUE(ReadReplaySegment(&reader, &commands, &checksum));
	EXPECT_EQ(checksum, 77);
	ASSERT_EQ(commands.size(), 1u);
	EXPECT_TRUE(dynamic_cast<CEndOfTurn *>(commands[0].GetPtr()));
}

TEST(ReplayFile, AFileCutShortOrDamagedFailsWithAReadError)
{
	CGameFolder folder;
	{
		// The scope closes the writer before the cases overwrite the file.
		CReplayFile writer(NewGame(5));
		WriteReplaySegment(&writer, Commands(2), 9);
	}
	const std::string whole = folder.ReadReplay();
	struct SCase
	{
		const char *what;
		std::string bytes;
		const char *message;
	};
	std::string hugeCount = whole;
	// Steps back over the length, the count with checksum, and two commands: 68 - 28 = 40, just
	// past the id and start records.
	const size_t segmentStart = whole.size() - (4 + 8 + 2 * 8);
	hugeCount[segmentStart + 4 + 3] = 0x7F; // command count 0x7F000002
	const SCase cases[] = {
		{"a record cut short", whole.substr(0, whole.size() - 5), "read error"},
		{"a length cut short", whole.substr(0, segmentStart + 2), "read error"},
		{"a count beyond the record", hugeCount, "count larger than the bytes left"},
	};
	for (const SCase &test : cases)
	{
		SCOPED_TRACE(test.what);
		CGameFolder::WriteFile(folder.Replay(), test.bytes);
		CReplayFile reader(ReaderOf("..\\Profiles\\current.replay"));
		CMemoryStream skip;
		// These two records are intact in every case, so the failure can only come from the
		// segment.
		ASSERT_TRUE(ReadReplayRecord(&reader, &skip));
		ASSERT_TRUE(ReadReplayRecord(&reader, &skip));
		nstl::vector<CObj<CWorldCmd>> commands;
		int32_t checksum = 0;
		// Caught by hand because the message matters as well as the type.
		try
		{
			ReadReplaySegment(&reader, &commands, &checksum);
			ADD_FAILURE() << "a partial segment was read";
		}
		catch (const SFileIOError &error)
		{
			EXPECT_STREQ(error.what(), test.message);
		}
	}
}

TEST(ReplayFile, AnEmptyNameWritesNothingAndReadsNothing)
{
	CGameFolder folder;
	CReplayFile file(ReaderOf(""));
	WriteReplaySegment(&file, Commands(1), 1);
	nstl::vector<CObj<CWorldCmd>> commands;
	int32_t checksum = 0;
	EXPECT_FALSE(ReadReplaySegment(&file, &commands, &checksum));
	// CGameFolder creates only bin, so a Profiles folder here would have come from the write.
	EXPECT_FALSE(std::filesystem::exists(folder.Profiles()));
}
} // namespace
