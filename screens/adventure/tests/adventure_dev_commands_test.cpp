// The adventure screen's developer console commands over demo map 149: the
// words each takes (usage and error lines, nothing posted, when they do not
// fit), the world commands they post and what those change in the world,
// and the same checksum when the same commands run in a second game.
#include "screens/adventure/tests/adventure_test_game.h"

#include <string>
#include <vector>

#include "console/console_buffer.h"
#include "console/console_registry.h"
#include "world/kingdom/hero.h"
#include "world/records/db_anim_scene.h"

LINK_REGISTRATION_UNIT(UIWindowRecords)
LINK_REGISTRATION_UNIT(UIPartRecords)
LINK_REGISTRATION_UNIT(UIWidgetRecords)
LINK_REGISTRATION_UNIT(UIContainerRecords)
LINK_REGISTRATION_UNIT(UIScreen)
LINK_REGISTRATION_UNIT(UIText)
LINK_REGISTRATION_UNIT(Widgets)
LINK_REGISTRATION_UNIT(ScreenBoxes)
LINK_REGISTRATION_UNIT(TransportClasses)

namespace
{
using namespace NAdvTest;

std::vector<std::string> DrainConsole()
{
	std::vector<std::string> lines;
	while (const char *line = GetConsoleBuffer()->ReadA(CONSOLE_CHANNEL_GENERAL))
		lines.push_back(line);
	return lines;
}

// A console line as typed.
void Type(const char *line)
{
	nstl::wstring wide;
	for (const char *c = line; *c != 0; ++c)
		wide += char16_t(*c);
	NGlobal::ProcessCommandLine(wide);
}

class AdventureDevCommandsTest : public CAdventureGameTest
{
protected:
	NWorld::IAdvMapHero *SelectedHero(NUI::CAdventureScreen *screen)
	{
		return dynamic_cast<NWorld::IAdvMapHero *>(screen->GetSelected());
	}
	// The commands of a script typed into the console of a fresh screen, with
	// frames between them until they ran; the world's checksum after them.
	int32_t RunScript(const std::vector<const char *> &script)
	{
		CObj<NUI::CAdventureScreen> screen = MakeScreen();
		uint32_t now = Settle(screen, 1000);
		for (const char *line : script)
		{
			Type(line);
			now = Frames(screen, now, 4);
		}
		return World()->GetVersionTracker()->GetCRC();
	}
	// A new local game of the same map, as the fixture makes it.
	void NewGame()
	{
		PopAllScreens();
		GetInterfaceCommandQueue().clear();
		spy = nullptr;
		game = NWorld::SLocalGame();
		// The old folder goes first: it brings the working folder back.
		folder.reset();
		folder = std::make_unique<NTransportTest::CGameFolder>();
		ASSERT_TRUE(NWorld::CreateLocalGame(DEMO_MAP, 1, true, &game));
		spy = new CSpyTransceiver(game.pTransceiver);
	}
};

TEST_F(AdventureDevCommandsTest, TheWordsDecideWhatIsPostedAndWhatThePlayerReads)
{
	NDb::GetOrCreate<NDb::SAnimScene>(4242);
	CObj<NUI::CAdventureScreen> screen = MakeScreen();
	Settle(screen, 1000);
	ASSERT_NE(SelectedHero(screen), nullptr);
	const std::string usageTime = "<color=green>usage: advance_time nMonth, nWeek, nDay";
	const std::string usageExp = "<color=green>usage: add_exp nExp";
	const std::string usageCut = "<color=green>usage: cutscene dbid (of AnimScene)";
	struct SCase
	{
		const char *line;
		const char *command; // the class posted, or null for none
		int count;
		std::vector<std::string> console;
	};
	const SCase cases[] = {
		{"add_money", "CAddPlayerMoneyCmd", 1, {}},
		{"add_money and more words", "CAddPlayerMoneyCmd", 1, {}},
		{"clear_money", "CClearPlayerMoneyCmd", 1, {}},
		{"advance_time", nullptr, 0,
			{usageTime, "<color=green>Advance game time by (28*nMonth+7*nWeek+nDay) game days."}},
		{"advance_time 1 2", nullptr, 0,
			{usageTime, "<color=green>Advance game time by (28*nMonth+7*nWeek+nDay) game days."}},
		{"advance_time 0 0 0", nullptr, 0, {}},
		// The end of turn runs once a day, whatever the number of players.
		{"advance_time 0 0 3", "CEndOfTurn", 3, {}},
		{"advance_time 0 1 0", "CEndOfTurn", 7, {}},
		{"advance_time 1 0 0", "CEndOfTurn", 28, {}},
		{"advance_time 1 1 1", "CEndOfTurn", 36, {}},
		{"advance_time 0 0 x", nullptr, 0, {"<color=red>advance_time: \"x\" is not a whole number"}},
		{"advance_time 0 0 nan", nullptr, 0, {"<color=red>advance_time: \"nan\" is not a whole number"}},
		{"advance_time 0 0 2.5", nullptr, 0, {"<color=red>advance_time: \"2.5\" is not a whole number"}},
		{"advance_time 0 -1 0", nullptr, 0, {"<color=red>advance_time: -1 is below 0"}},
		{"advance_time 0 0 4294967297", nullptr, 0,
			{"<color=red>advance_time: \"4294967297\" is not a whole number"}},
		{"advance_time 2147483647 2147483647 2147483647", nullptr, 0,
			{"<color=red>advance_time: at most 1000 days at a time"}},
		{"advance_time 36 0 0", nullptr, 0, {"<color=red>advance_time: at most 1000 days at a time"}},
		{"add_exp", nullptr, 0, {usageExp, "<color=green>Add selected hero nExp experience points."}},
		{"add_exp help", nullptr, 0, {usageExp, "<color=green>Add selected hero nExp experience points."}},
		{"add_exp 1 2", nullptr, 0, {usageExp, "<color=green>Add selected hero nExp experience points."}},
		{"add_exp -500", nullptr, 0, {"<color=red>add_exp: -500 is below 0"}},
		{"add_exp 1e3", nullptr, 0, {"<color=red>add_exp: \"1e3\" is not a whole number"}},
		{"add_exp 500", "CTakeChestCmd", 1, {}},
		{"add_exp \"+250\"", "CTakeChestCmd", 1, {}},
		{"cutscene", nullptr, 0, {usageCut, "<color=green>Starts a cutscene."}},
		{"cutscene 777", nullptr, 0, {"<color=red>game database doesn't have cutscene with (AnimScene) ID '777'"}},
		{"cutscene intro", nullptr, 0, {"<color=red>cutscene: \"intro\" is not a whole number"}},
		{"cutscene 4242", "CEnterCutsceneCmd", 1, {}},
	};
	for (const SCase &c : cases)
	{
		SCOPED_TRACE(c.line);
		DrainConsole();
		spy->posted.clear();
		Type(c.line);
		EXPECT_EQ(DrainConsole(), c.console);
		EXPECT_EQ(int(spy->posted.size()), c.count);
		if (c.command != nullptr)
		{
			EXPECT_EQ(spy->Count(c.command), c.count);
		}
	}
}

TEST_F(AdventureDevCommandsTest, TheWorldChangesAsTheCommandsSay)
{
	NDb::GetOrCreate<NDb::SAnimScene>(4242);
	// The commands post only; nothing is dropped.
	CObj<NUI::CAdventureScreen> screen = MakeScreen();
	uint32_t now = Settle(screen, 1000);
	NWorld::IAdvMapHero *hero = SelectedHero(screen);
	ASSERT_NE(hero, nullptr);
	NWorld::IPlayer *human = Human();
	const NWorld::SResources before = human->GetResources();

	Type("add_money");
	now = Frames(screen, now, 4);
	NWorld::SResources expected = before;
	expected.nWood += 100;
	expected.nOre += 100;
	expected.nMercury += 100;
	expected.nCrystal += 100;
	expected.nSulfur += 100;
	expected.nGems += 100;
	expected.nGold += 100000;
	EXPECT_EQ(human->GetResources(), expected);
	Type("clear_money");
	now = Frames(screen, now, 4);
	EXPECT_EQ(human->GetResources(), NWorld::SResources());

	const int32_t experience = hero->GetHero()->GetInfo().nExperience;
	Type("add_exp 500");
	now = Frames(screen, now, 4);
	EXPECT_EQ(hero->GetHero()->GetInfo().nExperience, experience + 500);
	// A refused number changes nothing.
	Type("add_exp -500");
	now = Frames(screen, now, 4);
	EXPECT_EQ(hero->GetHero()->GetInfo().nExperience, experience + 500);

	const int32_t day = World()->GetDay();
	Type("advance_time 0 0 3");
	now = Frames(screen, now, 6);
	// Three ends of turn in a game of two players: the next day has come.
	EXPECT_GT(World()->GetDay(), day);

	EXPECT_EQ(human->GetCutscene(), nullptr);
	Type("cutscene 4242");
	// The segment runs the command; the screen's step then asks for the scene.
	spy->droppedClasses.clear();
	now = Frames(screen, now, 2);
	EXPECT_NE(human->GetCutscene(), nullptr);
}

TEST_F(AdventureDevCommandsTest, TheSameCommandsGiveTheSameChecksumInASecondGame)
{
	const std::vector<const char *> script = {"add_money", "add_exp 1200", "advance_time 0 1 2", "clear_money",
		"add_money", "advance_time 0 0 x", "add_exp 7"};
	const int32_t first = RunScript(script);
	NewGame();
	const int32_t second = RunScript(script);
	EXPECT_EQ(first, second);
	NewGame();
	const int32_t without = RunScript({"add_money", "add_exp 1200"});
	EXPECT_NE(first, without) << "the commands change the world";
}
} // namespace
