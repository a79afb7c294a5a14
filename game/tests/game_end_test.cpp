// The end of a game of demo map 149 reaches the player: when the human
// player is left with neither heroes nor towns, or when the enemy's hero is
// gone (the campaign's objective), the end of the turn makes the world say so;
// the adventure screen shows the text in a message box, and its OK button
// takes the player back to the main menu, pushed over the ended game as the
// menu's command always pushes it.
#include "screens/adventure/tests/adventure_test_game.h"

#include "main/game_messages.h"
#include "screens/boxes/message_box.h"
#include "screens/menu/main_menu_screen.h"
#include "widgets/static_text.h"
#include "world/kingdom/hero.h"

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

class GameEnd : public CAdventureGameTest
{
protected:
	// Every hero of the player leaves the map for the pool of heroes for
	// hire, as a beaten hero does.
	void TakeHeroes(NWorld::IPlayer *player)
	{
		const nstl::vector<CObj<NWorld::CHero>> heroes = player->GetHeroes();
		for (const CObj<NWorld::CHero> &hero : heroes)
			World()->PoolHero(hero);
	}
	// Posts the message as the input layer would and offers what the frame's
	// queue then holds to the screens, as the shell does.
	static void Post(const char *name)
	{
		NInput::CGMOBinding ensureCommand(name);
		NInput::PostEvent(name, 0, 0);
		SGameMessage queued;
		for (int guard = 0; guard < 100 && NInput::GetMessage(&queued); ++guard)
			DispatchToScreens(queued);
	}
	static std::u16string Texts(NUI::CWindowMessageBox *box)
	{
		std::u16string texts;
		for (int i = 0; i < NUI::CWindowMessageBox::TEXT_WINDOWS; ++i)
			if (NWidgets::CWindowStaticText *text = box->GetTextWindow(i); text != nullptr)
				texts += text->GetTextRef().c_str();
		return texts;
	}
};

TEST_F(GameEnd, TheLastBoxOfAWonOrLostGameLeadsBackToTheMainMenu)
{
	struct SCase
	{
		const char *name;
		bool humanLoses;
		std::u16string text;
	};
	const SCase cases[] = {{"lost", true, u"You lost!"}, {"won", false, u"Mission Complete!"}};
	for (const SCase &c : cases)
	{
		SCOPED_TRACE(c.name);
		if (c.humanLoses)
		{
			TakeHeroes(Human());
			const nstl::vector<CPtr<NWorld::IAdvMapTown>> towns = Human()->GetTowns();
			for (const CPtr<NWorld::IAdvMapTown> &town : towns)
				Human()->RemoveTown(town);
		}
		else
			TakeHeroes(Computer());
		World()->GetVersionTracker()->CommitVersion();

		NUI::InstallAdventureScreen();
		NWorld::QueueAdventureScreen(game.pTransceiver, game.setup, 0);
		ASSERT_TRUE(RunInterfaceCommands());
		ASSERT_NE(dynamic_cast<NUI::CAdventureScreen *>(GetTopScreen()), nullptr);
		// The player reads each box and presses its OK button, ends the turn
		// once no box is open, and goes on until the last box ends the game.
		answerLog = false;
		std::u16string shown;
		uint32_t now = 1000;
		for (int frame = 0; frame < 1500 && dynamic_cast<NUI::CMainMenuScreen *>(GetTopScreen()) == nullptr; ++frame)
		{
			now += 50;
			auto *adventure = dynamic_cast<NUI::CAdventureScreen *>(GetTopScreen());
			if (adventure == nullptr)
				continue;
			Frame(adventure, now);
			RunInterfaceCommands();
			adventure = dynamic_cast<NUI::CAdventureScreen *>(GetTopScreen());
			NUI::IWindow *root = adventure != nullptr ? adventure->GetScreenWindow() : nullptr;
			auto *box = dynamic_cast<NUI::CWindowMessageBox *>(root != nullptr ? root->GetChild("MessageBox", true) : nullptr);
			if (box == nullptr)
			{
				if (frame % 20 == 0 && shown.empty())
					Post("EndOfTurn");
				continue;
			}
			if (box->GetBoxId() == 7)
				shown = Texts(box);
			Post("MB_Button_Yes");
			RunInterfaceCommands();
		}
		EXPECT_NE(shown.find(c.text), std::u16string::npos) << std::string(shown.begin(), shown.end());
		EXPECT_NE(dynamic_cast<NUI::CMainMenuScreen *>(GetTopScreen()), nullptr) << "back on the main menu";
		PopAllScreens();
		// A fresh game for the next case.
		game = NWorld::SLocalGame();
		ASSERT_TRUE(NWorld::CreateLocalGame(DEMO_MAP, 1, true, &game));
		answered = nullptr;
	}
}
} // namespace
