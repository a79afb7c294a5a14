// Saved games are outside input: a real save of demo map 149, made by the
// shell's save command, then changed the way an attacker or a careless player
// changes it, and loaded by the shell's load command. A damaged save is
// refused with a line on the console and the game goes on; a save never makes
// the game write or open a file the game did not choose itself.
#include "screens/adventure/tests/adventure_test_game.h"

#include <filesystem>

#include "console/console_buffer.h"
#include "screens/adventure/tests/crafted_save.h"
#include "ui/window.h"
#include "world/state/version_tracker.h"

LINK_REGISTRATION_UNIT(UIWindowRecords)
LINK_REGISTRATION_UNIT(UIPartRecords)
LINK_REGISTRATION_UNIT(UIWidgetRecords)
LINK_REGISTRATION_UNIT(UIContainerRecords)
LINK_REGISTRATION_UNIT(UIScreen)
LINK_REGISTRATION_UNIT(UIText)
LINK_REGISTRATION_UNIT(Widgets)
LINK_REGISTRATION_UNIT(ScreenBoxes)
LINK_REGISTRATION_UNIT(TransportClasses)
LINK_REGISTRATION_UNIT(SavedGames)

namespace NCraftedSaveTest
{
namespace
{
using namespace NAdvTest;
using namespace NCraftedSave;

class CraftedSave : public CAdventureGameTest
{
protected:
	// The adventure screen of the running game, played a little and saved
	// under the name.
	NUI::CAdventureScreen *StartAndSave(const char *name)
	{
		NUI::InstallAdventureScreen();
		NWorld::QueueAdventureScreen(game.pTransceiver, game.setup, 0);
		EXPECT_TRUE(RunInterfaceCommands());
		auto *screen = dynamic_cast<NUI::CAdventureScreen *>(GetTopScreen());
		if (screen == nullptr)
			return nullptr;
		now = Settle(screen, 1000);
		now = Frames(screen, now, 10);
		PushInterfaceCommand(NewCICSave(name));
		EXPECT_TRUE(RunInterfaceCommands());
		EXPECT_TRUE(std::filesystem::exists(SavePath(name))) << SavePath(name);
		NTransportTest::TakeConsoleLines();
		return screen;
	}

	// Loads the save; the console lines the load wrote.
	static std::vector<std::string> Load(const char *name)
	{
		NTransportTest::TakeConsoleLines();
		PushInterfaceCommand(NewCICLoad(name));
		RunInterfaceCommands();
		return NTransportTest::TakeConsoleLines();
	}

	static bool Says(const std::vector<std::string> &lines, const char *text)
	{
		for (const std::string &line : lines)
			if (line.find(text) != std::string::npos)
				return true;
		return false;
	}

	// The game goes on after a refused load: the same screen steps on its world.
	void ExpectGoesOn(NUI::CAdventureScreen *screen)
	{
		ASSERT_EQ(GetTopScreen(), screen) << "the running game stays";
		const uint32_t worldTime = screen->GetWorld()->GetWorldTime();
		now = Frames(screen, now, 20);
		EXPECT_GT(screen->GetWorld()->GetWorldTime(), worldTime);
	}

	uint32_t now = 0;
};

TEST_F(CraftedSave, ASaveCannotNameAProfileFileAsItsReplay)
{
	NUI::CAdventureScreen *screen = StartAndSave("replay_name");
	ASSERT_NE(screen, nullptr);
	// The profile's start-up configuration, which the console runs at the next start.
	const std::filesystem::path autoexec = folder->Profiles() / "autoexec.cfg";
	const std::string commands = "bind F1 exit\n";
	NTransportTest::CGameFolder::WriteFile(autoexec, commands);
	std::string save = Unpacked(ReadSave("replay_name"));
	ASSERT_GT(ReplaceAll(&save, "..\\Profiles\\current.replay", "..\\Profiles\\.\\autoexec.cfg"), 0);
	WriteSave("replay_name", save);

	Load("replay_name");
	auto *loaded = dynamic_cast<NUI::CAdventureScreen *>(GetTopScreen());
	ASSERT_NE(loaded, nullptr) << "the replay's name aside, the save is sound";
	ASSERT_NE(loaded, screen);
	const uint32_t worldTime = loaded->GetWorld()->GetWorldTime();
	answerLog = false;
	now = Frames(loaded, now, 20);
	EXPECT_GT(loaded->GetWorld()->GetWorldTime(), worldTime) << "the game goes on";
	EXPECT_EQ(NTransportTest::CGameFolder::ReadFile(autoexec), commands);
}
// A window that is its own ancestor, as a hand-edited save can hold: made in
// the running game for the save only (the tooltip window holds the screen's
// root), then taken back.
TEST_F(CraftedSave, ASaveWhoseWindowTreeHasACycleIsRefused)
{
	NUI::CAdventureScreen *screen = StartAndSave("cycle");
	ASSERT_NE(screen, nullptr);
	auto *root = dynamic_cast<NUI::CWindow *>(screen->GetScreenWindow());
	NUI::CWindow *tooltip = screen->GetTooltipWindow();
	ASSERT_TRUE(root != nullptr && tooltip != nullptr && tooltip->GetParent() == root);
	tooltip->AddChild(root, false);
	PushInterfaceCommand(NewCICSave("cycle"));
	RunInterfaceCommands();
	tooltip->RemoveChild(root);
	root->SetParent(nullptr);
	ASSERT_TRUE(NUI::IsSoundWindowTree(root));

	EXPECT_TRUE(Says(Load("cycle"), "Saved game is damaged"));
	ExpectGoesOn(screen);
}
TEST_F(CraftedSave, ASaveWithBytesInvertedAtItsMiddleIsRefused)
{
	NUI::CAdventureScreen *screen = StartAndSave("inverted");
	ASSERT_NE(screen, nullptr);
	WriteSave("inverted", InvertedAtMiddle(ReadSave("inverted"), 16));
	EXPECT_TRUE(Says(Load("inverted"), "Saved game is damaged"));
	ExpectGoesOn(screen);
}

// Each load of a save and save of the loaded game gives the same file again
// (the loaded game is not played between): nothing is kept twice.
TEST_F(CraftedSave, ALoadedGameSavesBackToTheSameSize)
{
	// Map 46 on its first day, where the saves were seen to grow.
	game = NWorld::SLocalGame();
	ASSERT_TRUE(NWorld::CreateLocalGame(46, 1, true, &game));
	spy = new CSpyTransceiver(game.pTransceiver);
	ASSERT_NE(StartAndSave("cycle0"), nullptr);
	std::vector<std::string> saves = {Unpacked(ReadSave("cycle0"))};
	for (const char *name : {"cycle1", "cycle2"})
	{
		PushInterfaceCommand(NewCICLoad(saves.size() == 1 ? "cycle0" : "cycle1"));
		ASSERT_TRUE(RunInterfaceCommands());
		ASSERT_NE(dynamic_cast<NUI::CAdventureScreen *>(GetTopScreen()), nullptr);
		PushInterfaceCommand(NewCICSave(name));
		ASSERT_TRUE(RunInterfaceCommands());
		saves.push_back(Unpacked(ReadSave(name)));
	}
	for (size_t i = 1; i < saves.size(); ++i)
	{
		EXPECT_EQ(saves[i].size(), saves[0].size()) << "cycle " << i;
		const auto before = ObjectsByClass(saves[0]);
		const auto after = ObjectsByClass(saves[i]);
		for (const auto &[classId, count] : after)
		{
			const auto found = before.find(classId);
			EXPECT_EQ(count, found == before.end() ? 0 : found->second) << "class " << std::hex << classId << " cycle " << i;
		}
	}
}
} // namespace
} // namespace NCraftedSaveTest
