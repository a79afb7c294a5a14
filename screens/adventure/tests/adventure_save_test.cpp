// A game saved on the adventure map of demo map 149 loads back to the same
// world: the screen is a registered class with its whole state, so the load
// puts an adventure screen on the stack over a world of the same checksum,
// which then plays on.
#include "screens/adventure/tests/adventure_test_game.h"

#include <algorithm>
#include <filesystem>

#include "main/saved_games.h"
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

class AdventureSaveTest : public CAdventureGameTest
{
};

TEST_F(AdventureSaveTest, AGameSavedOnTheMapLoadsBackToTheSameWorld)
{
	NUI::InstallAdventureScreen();
	NWorld::QueueAdventureScreen(game.pTransceiver, game.setup, 0);
	ASSERT_TRUE(RunInterfaceCommands());
	auto *screen = dynamic_cast<NUI::CAdventureScreen *>(GetTopScreen());
	ASSERT_NE(screen, nullptr);
	uint32_t now = Settle(screen, 1000);
	now = Frames(screen, now, 10);
	NWorld::IWorld *world = screen->GetWorld();
	const int32_t checksum = world->GetVersionTracker()->GetCRC();
	const uint32_t worldTime = world->GetWorldTime();
	const int32_t day = screen->GetCurrentDay();
	auto *hero = dynamic_cast<NWorld::IAdvMapHero *>(screen->GetSelected());
	ASSERT_NE(hero, nullptr);
	NWorld::CHero *heroRecord = hero->GetHero();

	PushInterfaceCommand(NewCICSave("adventure"));
	ASSERT_TRUE(RunInterfaceCommands());
	std::string path = GetSaveFilePath("adventure").c_str();
	std::replace(path.begin(), path.end(), '\\', '/');
	ASSERT_TRUE(std::filesystem::exists(path)) << path;

	// The game goes on; then the save is loaded over it.
	now = Frames(screen, now, 20);
	EXPECT_GT(world->GetWorldTime(), worldTime);
	answerLog = false;
	PushInterfaceCommand(NewCICLoad("adventure"));
	ASSERT_TRUE(RunInterfaceCommands());
	auto *loaded = dynamic_cast<NUI::CAdventureScreen *>(GetTopScreen());
	ASSERT_NE(loaded, nullptr) << "the save holds the adventure screen";
	EXPECT_NE(loaded, screen);
	NWorld::IWorld *loadedWorld = loaded->GetWorld();
	ASSERT_NE(loadedWorld, nullptr);
	EXPECT_EQ(loadedWorld->GetVersionTracker()->GetCRC(), checksum);
	EXPECT_EQ(loadedWorld->GetWorldTime(), worldTime);
	EXPECT_EQ(loaded->GetCurrentDay(), day);
	auto *loadedHero = dynamic_cast<NWorld::IAdvMapHero *>(loaded->GetSelected());
	ASSERT_NE(loadedHero, nullptr);
	EXPECT_EQ(loadedWorld->FindHero(loadedHero->GetHero()), loadedHero);
	EXPECT_NE(loadedHero->GetHero(), heroRecord) << "a world of its own";
	EXPECT_EQ(loaded->GetFrameCount(), 0) << "not saved";

	// It plays on: its segments run on the loaded world.
	for (int i = 0; i < 20; ++i, now += 50)
	{
		SGameMessage tick = NInput::MakeMessage("", 0, 0, GMK_IDLE);
		tick.time = now;
		loaded->ProcessMessage(tick);
		loaded->Step(true);
	}
	EXPECT_GT(loadedWorld->GetWorldTime(), worldTime);
}
} // namespace
