// Saved games: the round trip of screens, queued commands and singletons
// through the save and load commands, quick saves, the shell's console and
// input commands, and loads refused before they touch the game.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <utility>
#include <string>
#include <vector>

#include "console/console_buffer.h"
#include "console/console_registry.h"
#include "console/tests/console_test_helpers.h"
#include "fileio/bin_saver.h"
#include "fileio/data_stream.h"
#include "fileio/structure_saver.h"
#include "main/game_timer.h"
#include "main/profiles.h"
#include "main/saved_games.h"
#include "main/screen_stack.h"
#include "misc/class_registry.h"
#include "misc/random_gen.h"
#include "misc/singletons.h"
#include "misc/string_utils.h"
#include "platform/tests/file_size_limit.h"

namespace NSavedGamesTest
{
using namespace NConsoleTest;
namespace fs = std::filesystem;

// Everything in this file logs here, so one list shows the order across screens, commands and
// progress hooks. Tests clear it once their own setup is done, and an expected list then holds
// only what came after.
std::vector<std::string> events;

// A screen that logs what the stack does to it and saves its tag.
class CTestScreen : public IInterfaceBase
{
	OBJECT_BASIC_METHODS(CTestScreen);

public:
	int32_t tag = 0;

	CTestScreen() = default;
	explicit CTestScreen(int32_t screenTag) : tag(screenTag) {}
	// Becoming the top screen logs "2.on" for tag 2, losing that place logs "2.off".
	void Activate(bool becomesTop) override { events.push_back(std::to_string(tag) + (becomesTop ? ".on" : ".off")); }
	void Step(bool) override {}
	bool ProcessMessage(const SGameMessage &) override { return false; }
	void AfterLoad() override { events.push_back(std::to_string(tag) + ".afterload"); }
	// The same code writes and reads, the saver decides which. A loaded screen starts with tag 0
	// and gets its real tag here, before AfterLoad() logs it.
	int Serialize(IBinSaver &saver) override
	{
		saver.Add(1, &tag);
		return 0;
	}
};

class CTestCommand : public IInterfaceCommand
{
	OBJECT_BASIC_METHODS(CTestCommand);

public:
	int32_t tag = 0;

	void Exec() override { events.push_back("command" + std::to_string(tag)); }
	int Serialize(IBinSaver &saver) override
	{
		saver.Add(1, &tag);
		return 0;
	}
};

// An object that can point at itself, counting the loaded ones still alive.
class CTestLink : public CObjectBase
{
	OBJECT_BASIC_METHODS(CTestLink);

public:
	// Goes up only when a nonzero tag is read from a file, but down whenever an object with a
	// nonzero tag dies, even one built by hand. A test must therefore set it to 0 after its own
	// links are gone and before the load it measures.
	static inline int loadedAlive = 0;
	int32_t tag = 0;
	// An owning reference: a link that points at itself keeps itself alive until this is cleared.
	CObj<CObjectBase> next;

	~CTestLink() override
	{
		// Objects with tag 0 were not counted on the way in, so they must not be counted on the
		// way out.
		if (tag != 0)
			--loadedAlive;
	}
	int Serialize(IBinSaver &saver) override
	{
		saver.Add(1, &tag);
		saver.Add(2, &next);
		// Has to come after the tag is added above, because reading fills it there.
		if (saver.IsReading() && tag != 0)
			++loadedAlive;
		return 0;
	}
};

class CProgressSave : public CICSaveBase
{
	OBJECT_NOCOPY_METHODS(CProgressSave);

public:
	// The stage number goes into the log between the screens' own events, which shows where in the
	// work each stage is reported.
	void Progress(int stage) override { events.push_back("save" + std::to_string(stage)); }
};

class CProgressLoad : public CICLoadBase
{
	OBJECT_NOCOPY_METHODS(CProgressLoad);

public:
	void Progress(int stage) override { events.push_back("load" + std::to_string(stage)); }
};
} // namespace NSavedGamesTest

// A load creates objects from the class ids in the file, so each class that a test saves through a
// pointer needs its own id here. The macro stands outside the namespace and takes the full class
// name.
REGISTER_CLASS(0x7E5A0001, NSavedGamesTest::CTestScreen)
REGISTER_CLASS(0x7E5A0002, NSavedGamesTest::CTestCommand)
REGISTER_CLASS(0x7E5A0003, NSavedGamesTest::CTestLink)

namespace NSavedGamesTest
{
// Runs a line as if typed at the console. The tests follow it with RunInterfaceCommands(), which
// carries out the save, load or exit that the line asked for.
void RunLine(const char *line)
{
	NGlobal::ProcessCommandLine(NStr::ToWideString(line));
}

void Push(int32_t tag)
{
	PushScreen(new CTestScreen(tag));
}

// Lists tags from the bottom of the stack to the top, so {1, 2} means that 2 is on top. Every
// screen on the stack has to be a CTestScreen, as the cast is used without a check.
std::vector<int32_t> StackTags()
{
	std::vector<int32_t> tags;
	for (const CObj<IInterfaceBase> &screen : GetScreenList())
		tags.push_back(dynamic_cast<CTestScreen *>(screen.GetPtr())->tag);
	return tags;
}

// Empties the channel while reading it, so a second call returns only what was written since.
// Joining the lines lets a test search for a phrase without knowing which line holds it.
std::string JoinedLines(int channel)
{
	std::string all;
	for (const std::string &line : DrainChannel(channel))
		all += line + "\n";
	return all;
}

// Input messages name their input command through the control id here.
const char *const inputCommands[] = {"exit", "save", "load", "close_interface", "win_key"};
// Control id 1 picks "save", so Message(1) matches that input command and no other. Ids outside 0
// to 4 match nothing. The bound 5 is the length of inputCommands and has to change along with it.
bool MatchByControlId(const SGameMessage &message, const char *inputCommand)
{
	return message.controlId >= 0 && message.controlId < 5 && std::string(inputCommands[message.controlId]) == inputCommand;
}
SGameMessage Message(int controlId)
{
	SGameMessage message;
	message.controlId = controlId;
	message.kind = GMK_BUTTON;
	return message;
}

// A working folder "work" beside the profiles folder; the current profile is
// "Tester", so saves go to "Profiles/Tester/Saves".
class SavedGamesTest : public ::testing::Test
{
protected:
	// Declared before folderChange and so destroyed after it: the folder outlives the object that
	// made part of it the working folder.
	CScratchFolder scratch;
	std::unique_ptr<CFolderChange> folderChange;

	void SetUp() override
	{
		fs::create_directories(scratch / "work/data");
		fs::create_directories(scratch / "Profiles/default");
		WriteFileBytes(scratch / "Profiles/default/user.cfg", "");
		WriteFileBytes(scratch / "Profiles/default/input.cfg", "");
		folderChange = std::make_unique<CFolderChange>(scratch / "work");
		NGlobal::SetVar(PROFILE_NAME_VAR, NGlobal::CValue("Tester"), NGlobal::STORE_KEEP);
		// Created only when none is registered, and TearDown() leaves it in place. Its speed
		// carries over from one test to the next, so tests that check the speed set it first.
		if (!GetGameTimer())
			SetSingleton(new CGameTimer(), SINGLETON_ID_GAME_TIMER);
		PopAllScreens();
		GetInterfaceCommandQueue().clear();
		SetInputSwitch(true);
		// Comes after PopAllScreens(), which may log the deactivation of screens left on the
		// stack.
		events.clear();
		DrainChannel(2);
	}
	void TearDown() override
	{
		PopAllScreens();
		GetInterfaceCommandQueue().clear();
		SetInputSwitch(true);
		// Done here while the scratch folder still exists, not left to the members' destruction.
		folderChange.reset();
	}

	// SaveFile("first") gives Profiles/Tester/Saves/first.sav inside the scratch folder, the place
	// where the save command is expected to write.
	std::string SaveFile(const std::string &name) const { return scratch / ("Profiles/Tester/Saves/" + name + ".sav"); }
};

TEST_F(SavedGamesTest, SaveAndLoadRestoreScreensAndSingletons)
{
	Push(1);
	Push(2);
	GetGameTimer()->SetSpeed(3);
	GetConsoleBuffer()->WriteA(7, "line kept in the save", CONSOLE_WHITE, false);
	SetInputSwitch(false);
	// Drops the events of the two pushes, so the empty log checked after the save proves that
	// saving activates and deactivates nothing.
	events.clear();

	RunLine("save first");
	EXPECT_TRUE(RunInterfaceCommands());
	ASSERT_TRUE(fs::exists(SaveFile("first")));
	// Saving leaves the stack and the queue alone.
	EXPECT_TRUE(events.empty());
	EXPECT_EQ((std::vector<int32_t>{1, 2}), StackTags());
	EXPECT_TRUE(GetInterfaceCommandQueue().empty());
	// Drawn after the save, so the generator has already moved on when the load runs. Only a load
	// that puts the generator back gives the same number again at the end.
	const uint32_t nextRandom = NextRandom();

	// From here each saved piece of state is changed to something else, so that the checks after
	// the load can't pass on values that simply stayed.
	GetGameTimer()->SetSpeed(-2);
	DrainChannel(7);
	SetInputSwitch(true);
	PopAllScreens();
	Push(3);
	events.clear();

	RunLine("load first");
	EXPECT_TRUE(RunInterfaceCommands());
	// The old stack goes first, then the loaded screens get AfterLoad() from the bottom up, and
	// only the top one is activated.
	EXPECT_EQ((std::vector<std::string>{"3.off", "1.afterload", "2.afterload", "2.on"}), events);
	EXPECT_EQ((std::vector<int32_t>{1, 2}), StackTags());
	EXPECT_EQ(3, GetGameTimer()->GetSpeed());
	EXPECT_EQ((std::vector<std::string>{"line kept in the save"}), DrainChannel(7));
	EXPECT_FALSE(IsInputSwitchOn());
	EXPECT_EQ(nextRandom, NextRandom());
}

TEST_F(SavedGamesTest, CommandsQueuedAfterTheSaveTravelWithIt)
{
	Push(1);
	events.clear();
	// The save runs first, while command 5 still waits behind it, so the file's queue holds that
	// command.
	PushInterfaceCommand(NewCICSave("queued"));
	CTestCommand *command = new CTestCommand();
	command->tag = 5;
	PushInterfaceCommand(command);
	EXPECT_TRUE(RunInterfaceCommands());
	EXPECT_EQ((std::vector<std::string>{"command5"}), events);

	events.clear();
	PushInterfaceCommand(NewCICLoad("queued"));
	EXPECT_TRUE(RunInterfaceCommands());
	// The queue read from the file runs within the same RunInterfaceCommands() call that did the
	// load, and only after the loaded top screen is active.
	EXPECT_EQ((std::vector<std::string>{"1.off", "1.afterload", "1.on", "command5"}), events);
}

TEST_F(SavedGamesTest, ProgressStagesSurroundTheWork)
{
	Push(1);
	events.clear();
	CProgressSave *save = new CProgressSave();
	save->SetParam("progress");
	PushInterfaceCommand(save);
	EXPECT_TRUE(RunInterfaceCommands());
	CProgressLoad *load = new CProgressLoad();
	load->SetParam("progress");
	PushInterfaceCommand(load);
	EXPECT_TRUE(RunInterfaceCommands());
	// For a load, stage 0 comes before the old screens go, stage 1 between their removal and the
	// AfterLoad() calls, and stage 2 after the new top screen is active.
	EXPECT_EQ((std::vector<std::string>{"save0", "save1", "load0", "1.off", "load1", "1.afterload", "1.on", "load2"}), events);
}

TEST_F(SavedGamesTest, QuickSaveAndLoadFromConsoleAndInput)
{
	Push(1);
	// Without a name the command writes the save called "quick".
	RunLine("save");
	EXPECT_TRUE(RunInterfaceCommands());
	ASSERT_TRUE(fs::exists(SaveFile("quick")));
	// Removed so that the file found next can only come from the input command.
	fs::remove(SaveFile("quick"));

	// The matcher is shared by the whole process, so the previous one is kept and put back at the
	// end.
	const TInputCommandMatcher previous = SetInputCommandMatcher(&MatchByControlId);
	EXPECT_TRUE(ProcessShellMessages(Message(1)));
	EXPECT_TRUE(RunInterfaceCommands());
	EXPECT_TRUE(fs::exists(SaveFile("quick")));

	PopAllScreens();
	events.clear();
	EXPECT_TRUE(ProcessShellMessages(Message(2)));
	EXPECT_TRUE(RunInterfaceCommands());
	EXPECT_EQ((std::vector<int32_t>{1}), StackTags());

	PopAllScreens();
	RunLine("load");
	EXPECT_TRUE(RunInterfaceCommands());
	EXPECT_EQ((std::vector<int32_t>{1}), StackTags());
	SetInputCommandMatcher(previous);
}

// Every outcome of a save or a load reaches the player's screen through the
// installed notice, not only the console; paths are shown with slashes.
TEST_F(SavedGamesTest, SavesAndLoadsTellTheirOutcomeThroughTheNotice)
{
	// Static, so the lambda below can reach it without a capture. It is cleared first because its
	// contents would outlive a single run of the test.
	static std::vector<std::pair<std::string, bool>> notices;
	notices.clear();
	SetSavedGameNotice([](const nstl::wstring &text, bool failed) {
		nstl::string narrow;
		NStr::ToNarrow(narrow, text);
		notices.emplace_back(narrow.c_str(), failed);
	});
	Push(1);
	RunLine("save");
	EXPECT_TRUE(RunInterfaceCommands());
	RunLine("save slot");
	EXPECT_TRUE(RunInterfaceCommands());
	RunLine("load");
	EXPECT_TRUE(RunInterfaceCommands());
	RunLine("load missing");
	EXPECT_TRUE(RunInterfaceCommands());
	{
		// Lets files grow to 16 bytes only, too few for a save. The block ends the limit before
		// anything else is written.
		CFileSizeLimit fullDisk(16);
		RunLine("save slot");
		EXPECT_TRUE(RunInterfaceCommands());
	}
	// Removed before the checks, since a failing ASSERT leaves the test at once and would
	// otherwise leave the notice installed.
	SetSavedGameNotice(nullptr);
	ASSERT_EQ(notices.size(), 5u);
	EXPECT_EQ(notices[0], std::make_pair(std::string("Game saved: quick"), false));
	EXPECT_EQ(notices[1], std::make_pair(std::string("Game saved: slot"), false));
	EXPECT_EQ(notices[2], std::make_pair(std::string("Game loaded: quick"), false));
	// Finding the text at position 0 means that the notice starts with it; the rest, which names
	// the path, is checked further down.
	EXPECT_EQ(notices[3].first.rfind("Can't open saved game ", 0), 0u) << notices[3].first;
	EXPECT_TRUE(notices[3].second);
	EXPECT_EQ(notices[4].first.rfind("Can't write saved game ", 0), 0u) << notices[4].first;
	EXPECT_TRUE(notices[4].second);
	for (const auto &[text, failed] : notices)
		EXPECT_EQ(text.find('\\'), std::string::npos) << text;
	EXPECT_NE(notices[3].first.find("Saves/missing.sav"), std::string::npos) << notices[3].first;
}

TEST_F(SavedGamesTest, ShellCommandsCloseAndExit)
{
	// The frame step hands its messages to the shell's subscriptions.
	const TShellMessageHandler installed = SetShellMessageHandler(nullptr);
	// Setting a handler returns the previous one, so the call above reads the installed handler by
	// replacing it with null, and this one puts it back.
	SetShellMessageHandler(installed);
	EXPECT_EQ(&ProcessShellMessages, installed);

	const TInputCommandMatcher previous = SetInputCommandMatcher(&MatchByControlId);
	Push(1);
	Push(2);
	// Id 4 is "win_key", which the shell doesn't act on: the message counts as not handled and
	// queues nothing.
	EXPECT_FALSE(ProcessShellMessages(Message(4)));
	EXPECT_TRUE(GetInterfaceCommandQueue().empty());

	EXPECT_TRUE(ProcessShellMessages(Message(3)));
	EXPECT_TRUE(RunInterfaceCommands());
	EXPECT_EQ((std::vector<int32_t>{1}), StackTags());

	EXPECT_TRUE(ProcessShellMessages(Message(0)));
	// False tells the caller to stop. Closing one of two screens above still returned true.
	EXPECT_FALSE(RunInterfaceCommands());
	EXPECT_TRUE(IsScreenStackEmpty());

	Push(1);
	RunLine("exit");
	EXPECT_FALSE(RunInterfaceCommands());
	EXPECT_TRUE(IsScreenStackEmpty());
	SetInputCommandMatcher(previous);
}

// A save that passes the layout check: version 4, the compression mark and a
// compressed body of bodyBytes whose unpacked size claims `claim` bytes.
std::string SaveClaimingUnpackedSize(uint32_t claim, size_t bodyBytes)
{
	// A chunk is its id byte, four bytes of length with the lowest byte first, then the payload.
	// The length is stored doubled plus one: a payload of 4 bytes is written as 9, or 09 00 00 00.
	auto chunk = [](uint8_t id, const std::string &payload) {
		std::string out(1, char(id));
		const uint32_t value = uint32_t(payload.size()) * 2 + 1;
		for (int i = 0; i < 4; ++i)
			out += char(value >> (8 * i));
		return out + payload;
	};
	std::string body(bodyBytes, '\0');
	// The claim takes the first four bytes of the body, lowest byte first, so 0x7fffffff becomes
	// ff ff ff 7f. bodyBytes must be at least 4.
	for (int i = 0; i < 4; ++i)
		body[i] = char(claim >> (8 * i));
	// The lengths are given explicitly because the payloads contain zero bytes, at which a plain
	// literal would be cut off.
	return chunk(4, std::string("\x04\0\0\0", 4)) + chunk(1, body) + chunk(3, std::string("A3\0", 3));
}

TEST_F(SavedGamesTest, MissingOrDamagedSaveLeavesTheGameAsItWas)
{
	Push(1);
	RunLine("save good");
	ASSERT_TRUE(RunInterfaceCommands());
	const std::string good = ReadFileBytes(SaveFile("good"));
	// Makes sure the cuts below remove part of a real save and still leave bytes to read.
	ASSERT_GT(good.size(), 40u);

	struct SCase
	{
		const char *what;
		std::string bytes;
		const char *message;
	};
	// The two claims exceed their bodies by far: 2^31 - 1 against 23 MiB is about 89 to 1, and
	// 2^30 against 1 MiB is 1024 to 1.
	const SCase cases[] = {
		{"missing", "", "Can't open saved game"},
		{"empty", "", "Saved game is damaged"},
		{"garbage", std::string(300, '\x5A'), "Saved game is damaged"},
		{"cut in half", good.substr(0, good.size() / 2), "Saved game is damaged"},
		{"last bytes cut", good.substr(0, good.size() - 3), "Saved game is damaged"},
		{"no version", good.substr(6), "Saved game is damaged"},
		// Large enough that the old bound on the claim let it through to the reservation.
		{"body claiming 2^31 - 1 bytes", SaveClaimingUnpackedSize(0x7fffffffu, 23u << 20), "Saved game is damaged"},
		{"body claiming 2^30 bytes", SaveClaimingUnpackedSize(1u << 30, 1u << 20), "Saved game is damaged"},
	};
	for (const SCase &test : cases)
	{
		SCOPED_TRACE(test.what);
		fs::remove(SaveFile("bad"));
		// The missing case must find no file at all, so it is recognised by its name.
		if (std::string(test.what) != "missing")
			WriteFileBytes(SaveFile("bad"), test.bytes);
		// Screen 3 and speed -4 differ from what the good save holds, so even a partly applied
		// load would show up in the checks.
		PopAllScreens();
		Push(3);
		GetGameTimer()->SetSpeed(-4);
		events.clear();
		DrainChannel(2);

		RunLine("load bad");
		// A refused load doesn't stop the command loop, the game simply goes on.
		EXPECT_TRUE(RunInterfaceCommands());
		EXPECT_TRUE(events.empty());
		EXPECT_EQ((std::vector<int32_t>{3}), StackTags());
		EXPECT_EQ(-4, GetGameTimer()->GetSpeed());
		EXPECT_NE(std::string::npos, JoinedLines(2).find(test.message));
	}
}

TEST_F(SavedGamesTest, SavingOverASaveOnAFullDiskKeepsTheOldSave)
{
	Push(1);
	RunLine("save slot");
	ASSERT_TRUE(RunInterfaceCommands());
	const std::string old = ReadFileBytes(SaveFile("slot"));
	ASSERT_GT(old.size(), 40u);

	// Makes the new save differ from the old one, so an overwritten file could not pass for the
	// old bytes.
	Push(2);
	DrainChannel(2);
	{
		CFileSizeLimit fullDisk(16);
		RunLine("save slot");
		EXPECT_TRUE(RunInterfaceCommands());
	}
	EXPECT_NE(std::string::npos, JoinedLines(2).find("Can't write saved game"));
	EXPECT_EQ(old, ReadFileBytes(SaveFile("slot")));
	// One entry means that the failed save left no partial file beside the old one.
	EXPECT_EQ(1, std::distance(fs::directory_iterator(scratch / "Profiles/Tester/Saves"), fs::directory_iterator()));

	PopAllScreens();
	events.clear();
	RunLine("load slot");
	EXPECT_TRUE(RunInterfaceCommands());
	EXPECT_EQ((std::vector<int32_t>{1}), StackTags());
}

// A damaged save whose screen list holds an object that is no screen, tied to
// itself: the load is refused and frees what the file made.
TEST_F(SavedGamesTest, ARefusedLoadFreesObjectsCaughtInCycles)
{
	CMemoryStream data;
	{
		CObj<CTestLink> link = new CTestLink();
		link->tag = 5;
		link->next = link.GetPtr();
		// Typed as a list of plain objects, not screens, so that something that is no screen can
		// be written where the load expects screens.
		nstl::list<CObj<CObjectBase>> screens;
		screens.push_back(link.GetPtr());
		TInterfaceCommandQueue commands;
		CObj<IBinSaver> saver = NewStructureSaver(&data, SAVER_WRITE_COMPRESSED, {});
		saver->StartChunk(1, 1);
		saver->FinishChunk();
		saver->Add(2, &commands);
		saver->Add(3, &screens);
		// Releases the saver before the buffer is read, so that the stream is finished by then.
		saver.Reset();
		// Breaks the cycle by hand. Otherwise the original link would never be freed.
		link->next = nullptr;
	}
	// No save has run in this test, so the folder has to be made here.
	fs::create_directories(fs::path(SaveFile("cycle")).parent_path());
	WriteFileBytes(SaveFile("cycle"), std::string(data.GetBuffer(), data.GetSize()));
	// The original link has just died with tag 5 and took the counter to -1.
	CTestLink::loadedAlive = 0;
	Push(3);
	DrainChannel(2);
	RunLine("load cycle");
	EXPECT_TRUE(RunInterfaceCommands());
	EXPECT_NE(std::string::npos, JoinedLines(2).find("Saved game is damaged"));
	EXPECT_EQ((std::vector<int32_t>{3}), StackTags());
	// Dropping the list alone would leave the loaded link held by its own reference and the
	// counter at 1. Zero means that the refused load broke the cycle too.
	EXPECT_EQ(CTestLink::loadedAlive, 0);
}

TEST_F(SavedGamesTest, NamesThatAreNoFileNamesAreRefused)
{
	Push(3);
	// Covers both kinds of slash, a device name reserved on Windows, a wildcard and the parent
	// folder.
	for (const char *name : {"..\\escaped", "../escaped", "sub\\escaped", "con", "a*b", ".."})
	{
		SCOPED_TRACE(name);
		events.clear();
		DrainChannel(2);
		// Queued directly, so the name reaches the command without passing through the console's
		// reading of the line.
		PushInterfaceCommand(NewCICSave(name));
		PushInterfaceCommand(NewCICLoad(name));
		EXPECT_TRUE(RunInterfaceCommands());
		EXPECT_TRUE(events.empty());
		EXPECT_EQ((std::vector<int32_t>{3}), StackTags());
		EXPECT_NE(std::string::npos, JoinedLines(2).find("Invalid saved game name"));
	}
	// A name far too long for a file name is named in full all the same.
	const std::string longName(3000, 'n');
	DrainChannel(2);
	RunLine(("save " + longName).c_str());
	EXPECT_TRUE(RunInterfaceCommands());
	EXPECT_NE(std::string::npos, JoinedLines(2).find("Invalid saved game name '" + longName + "'"));
	// This is where "../escaped" would have landed, one level above the Saves folder.
	EXPECT_FALSE(fs::exists(scratch / "Profiles/Tester/escaped.sav"));
	EXPECT_FALSE(fs::exists(scratch / "Profiles/Tester/Saves/sub"));
	// A save or load command caught in a saved queue comes back without a name.
	PushInterfaceCommand(NewCICLoad(""));
	EXPECT_TRUE(RunInterfaceCommands());
	EXPECT_EQ((std::vector<int32_t>{3}), StackTags());
}
} // namespace NSavedGamesTest
