// The whole game saved and loaded through the shell's commands while a
// screen is open over the adventure map of demo map 149: the save holds both
// screens, and the loaded game goes on exactly as the saved one did. After the
// save the same player actions (close the hero screen, end the turn, let the
// computer play its turn) run on the saved game and, after loading, on the
// loaded one; the world's checksum at every world time both runs saw is the
// same, and the computer's turn came back to the player in both.
#include "screens/adventure/tests/adventure_test_game.h"

#include <map>

#include "console/console_registry.h"
#include "main/saved_games.h"
#include "screens/hero/hero_screen.h"
#include "screens/hero/hero_screens_install.h"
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

namespace
{
using namespace NAdvTest;

// World time -> world checksum, sampled after every frame.
using TSamples = std::map<uint32_t, int32_t>;

class GameSaveContinue : public CAdventureGameTest
{
protected:
	static NUI::CAdventureScreen *AdventureScreen()
	{
		for (const CObj<IInterfaceBase> &screen : GetScreenList())
			if (auto *adventure = dynamic_cast<NUI::CAdventureScreen *>(screen.GetPtr()))
				return adventure;
		return nullptr;
	}

	// One frame of the shell: the queued interface commands, the idle message
	// and the step of the top screen, the commands it queued. The human's
	// dialogs are answered as the fixture's frames answer them.
	void ShellFrame(uint32_t now)
	{
		RunInterfaceCommands();
		NUI::CAdventureScreen *adventure = AdventureScreen();
		ASSERT_NE(adventure, nullptr);
		NWorld::IWorld *world = adventure->GetWorld();
		if (CObjectBase *entry = world->GetWorldLog()->GetFirst(); entry != nullptr && entry != answered)
		{
			answered = entry;
			adventure->GetTransceiver()->AddCommand(new NWorld::CRemoveLogEntry(world, entry));
		}
		CloseBoxes(adventure);
		IInterfaceBase *top = GetTopScreen();
		SGameMessage tick = NInput::MakeMessage("", 0, 0, GMK_IDLE);
		tick.time = now;
		top->ProcessMessage(tick);
		top->Step(true);
		RunInterfaceCommands();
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

	// What the player does after the save, and the checksums the game goes
	// through while the computer plays its turn.
	TSamples Continue(uint32_t now, int32_t *dayReached)
	{
		TSamples samples;
		answered = nullptr;
		PushInterfaceCommand(NewCICCloseInterface());
		ShellFrame(now);
		NUI::CAdventureScreen *adventure = AdventureScreen();
		EXPECT_EQ(GetTopScreen(), adventure) << "the hero screen closed";
		NWorld::IWorld *world = adventure->GetWorld();
		const int32_t day = world->GetDay();
		Post("EndOfTurn");
		for (int frame = 0; frame < 6000 && world->GetDay() == day; ++frame)
		{
			now += 50;
			ShellFrame(now);
			samples[world->GetWorldTime()] = world->GetVersionTracker()->GetCRC();
		}
		*dayReached = world->GetDay();
		return samples;
	}
};

TEST_F(GameSaveContinue, AGameSavedWithTheHeroScreenOpenGoesOnAsTheSavedOneDid)
{
	NUI::InstallAdventureScreen();
	NUI::InstallHeroScreens();
	NWorld::QueueAdventureScreen(game.pTransceiver, game.setup, 0);
	ASSERT_TRUE(RunInterfaceCommands());
	NUI::CAdventureScreen *adventure = AdventureScreen();
	ASSERT_NE(adventure, nullptr);
	uint32_t now = Settle(adventure, 1000);
	now = Frames(adventure, now, 10);

	// The hero screen over the map, as its button opens it.
	Post("adv_hero_screen");
	for (int frame = 0; frame < 40 && dynamic_cast<NUI::CHeroScreen *>(GetTopScreen()) == nullptr; ++frame)
		ShellFrame(now += 50);
	ASSERT_NE(dynamic_cast<NUI::CHeroScreen *>(GetTopScreen()), nullptr);
	for (int frame = 0; frame < 10; ++frame)
		ShellFrame(now += 50);
	NWorld::IWorld *world = adventure->GetWorld();
	const int32_t savedChecksum = world->GetVersionTracker()->GetCRC();
	const uint32_t savedTime = world->GetWorldTime();

	NGlobal::ProcessCommandLine(u"save continued");
	ASSERT_TRUE(RunInterfaceCommands());
	int32_t dayPlayed = 0;
	const TSamples played = Continue(now, &dayPlayed);
	ASSERT_GT(dayPlayed, 0);
	ASSERT_GT(played.size(), 20u);

	NGlobal::ProcessCommandLine(u"load continued");
	ASSERT_TRUE(RunInterfaceCommands());
	ASSERT_EQ(GetScreenList().size(), 2u) << "the adventure screen and the hero screen";
	ASSERT_NE(dynamic_cast<NUI::CHeroScreen *>(GetTopScreen()), nullptr);
	NUI::CAdventureScreen *loaded = AdventureScreen();
	ASSERT_NE(loaded, nullptr);
	ASSERT_NE(loaded, adventure);
	NWorld::IWorld *loadedWorld = loaded->GetWorld();
	EXPECT_EQ(loadedWorld->GetVersionTracker()->GetCRC(), savedChecksum);
	EXPECT_EQ(loadedWorld->GetWorldTime(), savedTime);

	int32_t dayReloaded = 0;
	const TSamples replayed = Continue(now, &dayReloaded);
	EXPECT_EQ(dayReloaded, dayPlayed);
	int common = 0;
	for (const auto &[time, checksum] : replayed)
	{
		const auto found = played.find(time);
		if (found == played.end())
			continue;
		++common;
		EXPECT_EQ(checksum, found->second) << "world time " << time;
	}
	EXPECT_GT(common, int(played.size()) / 2) << "the two runs saw the same world times";
}
} // namespace
