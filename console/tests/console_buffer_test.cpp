// The console buffer and its streams: the line filter, colour tags, reading,
// duplicate channels, options, the log file, the "console.txt" dump, the cap
// on unread lines, and saving the buffer with a game.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console_buffer.h"
#include "console/console_dump.h"
#include "console/console_registry.h"
#include "console/console_stream.h"
#include "console/tests/console_test_helpers.h"
#include "fileio/data_stream.h"
#include "fileio/structure_saver.h"
#include "misc/class_registry.h"
#include "misc/singletons.h"
#include "misc/string_utils.h"

namespace NConsoleBufferTest
{
using namespace NConsoleTest;
using Lines = std::vector<std::string>;

// Takes every waiting line off the channel, so a second call finds only what was written in
// between. Each line is copied before the next read.
Lines Drain(IConsoleBuffer &buffer, int channel)
{
	Lines lines;
	while (const char *line = buffer.ReadA(channel))
		lines.push_back(line);
	return lines;
}

std::vector<uint8_t> Save(CConsoleBuffer &buffer)
{
	CMemoryStream stream;
	{
		// The saver is released at the end of this block, before the bytes are taken, so nothing
		// it writes on release can be missed.
		CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_WRITE);
		saver->AddStruct(1, &buffer);
	}
	const char *data = stream.GetBuffer();
	return std::vector<uint8_t>(data, data + stream.GetSize());
}

template <class T> void Load(const std::vector<uint8_t> &file, T &target)
{
	CMemoryStream stream;
	stream.Write(file.data(), static_cast<int>(file.size()));
	// Writing leaves the position at the end; reading has to start at the first byte.
	stream.Seek(0);
	CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_READ);
	// The number 1 has to match the one Save used.
	saver->AddStruct(1, &target);
}

class CConsoleStreamTest : public ::testing::Test
{
protected:
	// The general stream and the console buffer outlive each test, so lines left by earlier tests
	// are removed first. Text still pending in the stream is not, which is why each test here ends
	// its last line with a line feed.
	void SetUp() override { DrainChannel(CONSOLE_CHANNEL_GENERAL); }
};

TEST_F(CConsoleStreamTest, FilterKeepsTabsAndDropsControls)
{
	CConsoleStream &out = GetConsoleOut();
	// The carriage return vanishes without splitting the line, so "b" and "c" become neighbours.
	out << u"a\tb\rc" << CConsoleStream::EndLine;
	// The two line feeds in a row send an empty line between "one" and "two"; the two control
	// characters at the end are dropped.
	out << "one\n\ntwo\x01\x7f" << CConsoleStream::EndLine;
	out << u"caf\u00e9 \u4e2d\U0001F600" << CConsoleStream::EndLine;
	uint32_t colour = 0;
	const char16_t *first = GetConsoleBuffer()->ReadW(CONSOLE_CHANNEL_GENERAL, &colour);
	ASSERT_NE(first, nullptr);
	EXPECT_EQ(nstl::wstring(first), nstl::wstring(u"a\tbc"));
	EXPECT_EQ(colour, CONSOLE_WHITE);
	for (const char *expected : {"one", "", "two"})
		EXPECT_EQ(std::string(GetConsoleBuffer()->ReadA(CONSOLE_CHANNEL_GENERAL)), expected);
	// Printable text of any script stays, surrogate pairs included.
	const char16_t *last = GetConsoleBuffer()->ReadW(CONSOLE_CHANNEL_GENERAL);
	ASSERT_NE(last, nullptr);
	EXPECT_EQ(nstl::wstring(last), nstl::wstring(u"caf\u00e9 \u4e2d\U0001F600"));
}

TEST_F(CConsoleStreamTest, NumbersAndColourTagsGoInAsTheyAre)
{
	CConsoleStream &out = GetConsoleOut();
	// The line feed inside the text sends this line; no EndLine is needed.
	out << 5 << EConsoleColor::Red << "x\n";
	out << -12 << " " << 1.5f << " " << 0.1 << " " << 1e20 << CConsoleStream::EndLine;
	// Indices 0 to 9 have tags. Index 10 here and -1 below lie outside the table and must add
	// nothing.
	for (int index = 0; index <= 10; ++index)
		out << static_cast<EConsoleColor>(index);
	out << static_cast<EConsoleColor>(-1) << CConsoleStream::EndLine;
	EXPECT_EQ(DrainChannel(CONSOLE_CHANNEL_GENERAL),
		Lines({"5<color=red>x", "-12 1.5 0.1 1e+20",
			"<color=white><color=red><color=green><color=blue><color=pink><color=grey><color=cyan>"
			"<color=yellow><color=brown><color=orange>"}));
}

TEST_F(CConsoleStreamTest, OverlongNarrowTextIsDroppedWhole)
{
	CConsoleStream &out = GetConsoleOut();
	// 1025 characters are one too many. The brackets are separate writes, so they survive and show
	// that only the long piece is missing.
	out << "[" << std::string(CConsoleStream::MAX_NARROW_TEXT + 1, 'z').c_str() << "]" << CConsoleStream::EndLine;
	// Exactly 1024 characters is the longest text that still passes.
	out << std::string(CConsoleStream::MAX_NARROW_TEXT, 'y').c_str() << CConsoleStream::EndLine;
	const Lines lines = DrainChannel(CONSOLE_CHANNEL_GENERAL);
	ASSERT_EQ(lines.size(), 2u);
	EXPECT_EQ(lines[0], "[]");
	EXPECT_EQ(lines[1], std::string(CConsoleStream::MAX_NARROW_TEXT, 'y'));
}

TEST_F(CConsoleStreamTest, EachStreamWritesItsChannel)
{
	GetConsoleStream(1) << "script" << CConsoleStream::EndLine;
	GetConsoleStream(3) << "effector" << CConsoleStream::EndLine;
	GetConsoleStream(4) << "four" << CConsoleStream::EndLine;
	EXPECT_EQ(DrainChannel(1), Lines({"script"}));
	EXPECT_EQ(DrainChannel(3), Lines({"effector"}));
	EXPECT_EQ(DrainChannel(4), Lines({"four"}));
	// The three lines above must not have reached the general channel as well.
	EXPECT_TRUE(DrainChannel(CONSOLE_CHANNEL_GENERAL).empty());
}

TEST(ConsoleBufferTest, IsSingletonZeroAndCreatedById)
{
	EXPECT_NE(dynamic_cast<CConsoleBuffer *>(GetSingleton(SINGLETON_ID_CONSOLE_BUFFER)), nullptr);
	CObj<CObjectBase> made = NClassRegistry::CreateObjectById(CONSOLE_BUFFER_CLASS_ID);
	EXPECT_NE(dynamic_cast<CConsoleBuffer *>(made.GetPtr()), nullptr);
}

TEST(ConsoleBufferTest, ReadingTakesTheOldestLine)
{
	CObj<CConsoleBuffer> buffer = new CConsoleBuffer();
	EXPECT_EQ(buffer->ReadW(7), nullptr);
	buffer->WriteA(7, "first", CONSOLE_GREEN, false);
	// Null text adds no line: the read after "first" already gives the wide line, and the one
	// after that finds nothing.
	buffer->WriteA(7, nullptr, CONSOLE_GREEN, false);
	buffer->WriteW(7, u"\u0141x", CONSOLE_RED, false);
	uint32_t colour = 0;
	const char16_t *line = buffer->ReadW(7, &colour);
	ASSERT_NE(line, nullptr);
	EXPECT_EQ(nstl::wstring(line), nstl::wstring(u"first"));
	EXPECT_EQ(colour, CONSOLE_GREEN);
	// An empty channel leaves the last line read as it was.
	EXPECT_EQ(buffer->ReadW(8), nullptr);
	EXPECT_EQ(nstl::wstring(line), nstl::wstring(u"first"));
	// Narrow reads keep the low byte of each character.
	const char *narrow = buffer->ReadA(7, &colour);
	// U+0141 has the low byte 0x41, which is "A", so the narrow line reads "Ax".
	ASSERT_NE(narrow, nullptr);
	EXPECT_EQ(std::string(narrow), std::string("\x41x"));
	EXPECT_EQ(colour, CONSOLE_RED);
	EXPECT_EQ(buffer->ReadA(7), nullptr);
}

TEST(ConsoleBufferTest, OptionsAndDuplicateChannels)
{
	CObj<CConsoleBuffer> buffer = new CConsoleBuffer();
	struct SCase
	{
		const char *options;
		bool result;
	};
	// A known option fails when an argument is lacking, as in "name;3", which has a channel but no
	// name. An unknown option with an argument is accepted.
	const SCase cases[] = {
		{"", false}, {"logfile", false}, {"name;3", false}, {"dublicate;2", false}, {nullptr, false},
		{"unknown;1", true}, {"name;3;Chat", true}, {"dublicate;2;5;6", true},
	};
	for (const SCase &c : cases)
		EXPECT_EQ(buffer->Configure(c.options), c.result) << (c.options ? c.options : "null");
	EXPECT_EQ(buffer->GetChannelName(3), nstl::string("Chat"));
	// The "logfile" case without a path failed and must not have set one.
	EXPECT_TRUE(buffer->GetLogFilePath().empty());

	buffer->WriteA(2, "to two", CONSOLE_WHITE, false);
	// Copying runs one way: a line written to 5 does not show up in 2.
	buffer->WriteA(5, "to five", CONSOLE_WHITE, false);
	EXPECT_EQ(Drain(*buffer, 2), Lines({"to two"}));
	EXPECT_EQ(Drain(*buffer, 5), Lines({"to two", "to five"}));
	EXPECT_EQ(Drain(*buffer, 6), Lines({"to two"}));

	// Duplicates are not followed further.
	buffer->Configure("dublicate;5;9");
	// Channel 2 copies to 5, and 5 now copies to 9, yet the copy that arrives in 5 is not passed
	// on.
	buffer->WriteA(2, "again", CONSOLE_WHITE, false);
	EXPECT_TRUE(Drain(*buffer, 9).empty());
}

TEST(ConsoleBufferTest, LogLinesGoToTheLogFileOnce)
{
	CScratchFolder folder;
	const std::string log = folder / "Game.log";
	// The old content has to survive, which shows that the log is appended to and not truncated.
	WriteFileBytes(log, "old\r\n");
	CObj<CConsoleBuffer> buffer = new CConsoleBuffer();
	buffer->Configure("dublicate;2;4");
	// The percent sign checks that the text is written as it is and not taken as a format.
	buffer->WriteA(2, "100% done", CONSOLE_YELLOW, true);
	buffer->WriteA(2, "not logged", CONSOLE_YELLOW, false);
	buffer->WriteA(3, "three", CONSOLE_YELLOW, true);
	// Without a path the lines are dropped unwritten.
	EXPECT_TRUE(buffer->WriteLog(3));
	// The call before it took the line off the log list even though there was no file to write it
	// to.
	EXPECT_FALSE(buffer->WriteLog(3));

	// The path names the same file in other letter case and with a backslash; the lines must land
	// in the existing "Game.log".
	ASSERT_TRUE(buffer->Configure(("logfile;" + folder.Path() + "\\GAME.LOG").c_str()));
	EXPECT_TRUE(buffer->WriteLog(2));
	EXPECT_FALSE(buffer->WriteLog(2));
	EXPECT_FALSE(buffer->WriteLog(4)); // duplicates carry no log mark
	EXPECT_EQ(ReadFileBytes(log), "old\r\n100% done\r\n");

	// Logged as six, then one, but the file gets "one" first: with -1 the channels are written in
	// ascending order and not in the order of the calls.
	buffer->WriteA(6, "six", CONSOLE_WHITE, true);
	buffer->WriteA(1, "one", CONSOLE_WHITE, true);
	EXPECT_TRUE(buffer->WriteLog(-1));
	EXPECT_FALSE(buffer->WriteLog(-1));
	EXPECT_EQ(ReadFileBytes(log), "old\r\n100% done\r\none\r\nsix\r\n");

	// Destruction writes what is pending.
	buffer->WriteA(2, "last", CONSOLE_WHITE, true);
	// This drops the only reference, so the buffer is destroyed here and the file can be checked
	// on the next line.
	buffer = nullptr;
	EXPECT_EQ(ReadFileBytes(log), "old\r\n100% done\r\none\r\nsix\r\nlast\r\n");
}

TEST(ConsoleBufferTest, UnreadChannelsAreCapped)
{
	CScratchFolder folder;
	CObj<CConsoleBuffer> buffer = new CConsoleBuffer();
	buffer->Configure(("logfile;" + (folder / "cap.log")).c_str());
	// Ten lines over the cap: "0" to "9" are pushed out of the read queue, which leaves "10" as
	// the oldest.
	const int written = static_cast<int>(MAX_CHANNEL_LINES) + 10;
	for (int i = 0; i < written; ++i)
		buffer->WriteA(9, std::to_string(i).c_str(), CONSOLE_WHITE, true);
	const Lines lines = Drain(*buffer, 9);
	ASSERT_EQ(lines.size(), MAX_CHANNEL_LINES);
	EXPECT_EQ(lines.front(), "10");
	EXPECT_EQ(lines.back(), std::to_string(written - 1));
	// The full log list went to the file instead of losing lines.
	buffer->WriteLog(-1);
	std::string expected;
	// Unlike the read queue, the log must hold every line from "0" on, in order and once each.
	for (int i = 0; i < written; ++i)
		expected += std::to_string(i) + "\r\n";
	EXPECT_EQ(ReadFileBytes(folder / "cap.log"), expected);
}

TEST(ConsoleBufferTest, SavedAndLoadedWithItsState)
{
	CObj<CConsoleBuffer> buffer = new CConsoleBuffer();
	buffer->Configure("name;2;General");
	buffer->Configure("dublicate;2;5");
	buffer->Configure("logfile;logs\\game.log");
	buffer->WriteA(2, "kept", CONSOLE_GREEN, true);
	buffer->WriteA(2, "read", CONSOLE_RED, false);
	buffer->WriteW(1, u"wide \u0416", CONSOLE_YELLOW, false);
	const std::vector<uint8_t> file = Save(*buffer);

	CObj<CConsoleBuffer> loaded = new CConsoleBuffer();
	// This line must be gone after the load, which replaces the queues and does not add to them.
	loaded->WriteA(3, "replaced", CONSOLE_WHITE, false);
	loaded->Configure("logfile;own.log");
	Load(file, *loaded);
	EXPECT_EQ(loaded->GetChannelName(2), nstl::string("General"));
	// The saved file keeps the name but a load never sets it: a saved game
	// could otherwise send the log to any file it names.
	EXPECT_EQ(loaded->GetLogFilePath(), nstl::string("own.log"));
	EXPECT_EQ(loaded->ReadW(3), nullptr);
	uint32_t colour = 0;
	EXPECT_EQ(std::string(loaded->ReadA(2, &colour)), "kept");
	EXPECT_EQ(colour, CONSOLE_GREEN);
	EXPECT_EQ(std::string(loaded->ReadA(2, &colour)), "read");
	EXPECT_EQ(colour, CONSOLE_RED);
	EXPECT_EQ(nstl::wstring(loaded->ReadW(1)), nstl::wstring(u"wide \u0416"));
	// These copies were queued in channel 5 before the save, so they come back as lines of their
	// own.
	EXPECT_EQ(Drain(*loaded, 5), Lines({"kept", "read"}));
	// A fresh write shows that the copying from 2 to 5 was restored too, and not only the lines it
	// had produced.
	loaded->WriteA(2, "dup", CONSOLE_WHITE, false);
	EXPECT_EQ(Drain(*loaded, 5), Lines({"dup"}));
	// Both buffers hold the log line; neither may write it to a real folder.
	loaded->Configure("logfile;");
	buffer->Configure("logfile;");
	// The log mark of "kept" was loaded as well: there is a pending line to take, and with the
	// path just emptied it is dropped unwritten.
	EXPECT_TRUE(loaded->WriteLog(2));
}

// A saved game holding an overlong queue, as a damaged or older file may.
struct SOverlongQueues
{
	// The map type and the number 1 below must stay in step with how CConsoleBuffer stores its
	// read queues, or the load would not find them.
	nstl::hash_map<int, CConsoleBuffer::TLines> readQueues;
	int Serialize(IBinSaver &saver)
	{
		saver.Add(1, &readQueues);
		return 0;
	}
};

TEST(ConsoleBufferTest, LoadingTrimsOverlongQueues)
{
	SOverlongQueues saved;
	// The queue is filled directly, because writing through the buffer would apply the cap before
	// the save.
	for (size_t i = 0; i < MAX_CHANNEL_LINES + 5; ++i)
	{
		SConsoleLine line;
		line.text = NStr::ToWideString(std::to_string(i).c_str());
		saved.readQueues[2].push_back(line);
	}
	CMemoryStream stream;
	{
		CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_WRITE);
		saver->AddStruct(1, &saved);
	}
	const char *data = stream.GetBuffer();
	CObj<CConsoleBuffer> loaded = new CConsoleBuffer();
	Load(std::vector<uint8_t>(data, data + stream.GetSize()), *loaded);
	const Lines lines = Drain(*loaded, 2);
	ASSERT_EQ(lines.size(), MAX_CHANNEL_LINES);
	// The five oldest lines, "0" to "4", were cut, so trimming keeps the newest ones just as
	// writing does.
	EXPECT_EQ(lines.front(), "5");
}

TEST(ConsoleDumpTest, StripMarkupTags)
{
	// An unclosed "<" cuts the rest of the text, while a ">" outside a tag is ordinary text and
	// stays.
	const std::pair<const char16_t *, const char16_t *> cases[] = {
		{u"<color=red>Error", u"Error"}, {u"a<b", u"a"}, {u"a>b", u"a>b"}, {u"<x><y>z<w>", u"z"}, {u"", u""},
	};
	for (const auto &c : cases)
		EXPECT_EQ(NConsole::StripMarkupTags(c.first), nstl::wstring(c.second));
}

TEST(ConsoleDumpTest, GameWriteLogDumpsLinesWithoutTags)
{
	CScratchFolder folder;
	// The dump opens its file by a relative name, so the working directory decides where it lands.
	// Locals are destroyed in reverse order, so this object goes before the scratch folder does.
	CFolderChange inFolder(folder.Path());
	// Written while the dump is off, so it must not open the file. The file is opened once per
	// process: a line dumped earlier in the run would already have tied "console.txt" to another
	// folder.
	GetConsoleBuffer()->WriteA(2, "before", CONSOLE_WHITE, false);
	EXPECT_FALSE(NConsole::IsConsoleDumpOn());
	// The name has no command handler, so the line ends in SetVar, whose callback turns the flag
	// on.
	NGlobal::ProcessCommandLine(u"game_writelog 1");
	ASSERT_TRUE(NConsole::IsConsoleDumpOn());
	GetConsoleBuffer()->WriteA(2, "<color=red>Error", CONSOLE_RED, false);
	// Another channel and a wide write: both must reach the dump, with the accented letter as the
	// single byte 0xE9.
	GetConsoleBuffer()->WriteW(8, u"caf\u00e9", CONSOLE_RED, false);
	NGlobal::ProcessCommandLine(u"game_writelog 0");
	GetConsoleBuffer()->WriteA(2, "after", CONSOLE_WHITE, false);
	// These lines went to the shared buffer and would otherwise turn up in later tests.
	DrainChannel(2);
	DrainChannel(8);
	EXPECT_EQ(ReadFileBytes(folder / "console.txt"), "Error\r\ncaf\xe9\r\n");
}
} // namespace NConsoleBufferTest
