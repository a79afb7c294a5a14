// The human player's battle on demo map 149: with the arena screen installed
// the adventure screen opens it over itself instead of deciding the battle;
// the battle is saved and loaded with the screens, and the loaded arena
// screen holds the loaded battle.
#include "screens/adventure/tests/adventure_test_game.h"

#include <algorithm>
#include <filesystem>

#include "main/saved_games.h"
#include "screens/combat/combat_arena_screen.h"
#include "screens/commands/combat_screen_command.h"
#include "screens/commands/screen_opening.h"
#include "world/advmap/adv_map_monster.h"
#include "world/combat/battle_start.h"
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
LINK_REGISTRATION_UNIT(CombatArena)

namespace
{
using namespace NAdvTest;

class CombatFromAdventureTest : public CAdventureGameTest
{
protected:
	// The builder is set through a static call and so would outlast the fixture; it is cleared
	// before the base class takes the game down.
	void TearDown() override
	{
		NUI::CScreenOpening<NUI::CCreateCombatArenaScreen>::SetBuilder(nullptr);
		CAdventureGameTest::TearDown();
	}
	// Looks through floor 0 only and passes over objects of other classes and monsters no longer
	// valid; the answer is null when none is left, so the caller has to check it.
	NWorld::CAdvMapMonster *FirstMonster()
	{
		for (const CObj<CObjectBase> &object : World()->GetFloor(0)->GetObjects())
			if (auto *monster = dynamic_cast<NWorld::CAdvMapMonster *>(object.GetPtr()); IsValid(monster))
				return monster;
		return nullptr;
	}
};

TEST_F(CombatFromAdventureTest, TheHumansBattleOpensTheArenaScreenWhichSavesAndLoadsWithIt)
{
	NUI::InstallAdventureScreen();
	NUI::InstallCombatArenaScreen();
	// This only queues the opening; the adventure screen is on top once RunInterfaceCommands has
	// run the queue.
	NWorld::QueueAdventureScreen(game.pTransceiver, game.setup, 0);
	ASSERT_TRUE(RunInterfaceCommands());
	auto *adventure = dynamic_cast<NUI::CAdventureScreen *>(GetTopScreen());
	ASSERT_NE(adventure, nullptr);
	uint32_t now = Settle(adventure, 1000);

	NWorld::IAdvMapHero *hero = World()->FindHero(Human()->GetHeroes()[0]);
	NWorld::CAdvMapMonster *monster = FirstMonster();
	ASSERT_NE(hero, nullptr);
	ASSERT_NE(monster, nullptr);
	// The battle is started directly in the world, without walking the hero to the monster, so
	// what follows tests only how the screens react to a battle that already exists.
	ASSERT_TRUE(NWorld::StartAdventureCombat(World(), monster, hero));
	NWorld::ICombat *combat = Human()->GetCombat();
	ASSERT_NE(combat, nullptr);
	// The frames let the adventure screen find the player's battle. The arena screen is not looked
	// for until the interface commands have run as well.
	now = Frames(adventure, now, 2);
	EXPECT_EQ(spy->Count("CKillCombatEnemyCmd"), 0) << "no stand-in decides the battle";
	ASSERT_TRUE(RunInterfaceCommands());
	auto *arena = dynamic_cast<NUI::CCombatArenaScreen *>(GetTopScreen());
	ASSERT_NE(arena, nullptr) << "the arena screen is on top";
	EXPECT_EQ(arena->GetCombat(), combat);
	EXPECT_EQ(arena->GetPlayer(), Human());

	// Save and load are run one after the other, each with its own pass over the queue, so the
	// save is complete before it is read back.
	PushInterfaceCommand(NewCICSave("arena"));
	ASSERT_TRUE(RunInterfaceCommands());
	PushInterfaceCommand(NewCICLoad("arena"));
	ASSERT_TRUE(RunInterfaceCommands());
	auto *loaded = dynamic_cast<NUI::CCombatArenaScreen *>(GetTopScreen());
	ASSERT_NE(loaded, nullptr) << "the save holds the arena screen";
	EXPECT_NE(loaded, arena);
	ASSERT_TRUE(IsValid(loaded->GetPlayer()));
	// The loaded screen is compared with its own player, not with the combat pointer from before
	// the save: both references must have come back to one and the same battle.
	EXPECT_EQ(loaded->GetCombat(), loaded->GetPlayer()->GetCombat());
	// Needed beside the comparison above, which two null battles would also pass.
	EXPECT_TRUE(IsValid(loaded->GetCombat()));
}
} // namespace
