#pragma once
// The human player's battle on demo map 149 for the arena's tests: the
// adventure screen is opened, the first hero attacks the first monster band
// and the arena screen opens over the map; frames of the arena as the shell
// runs them.
#include "screens/adventure/tests/adventure_test_game.h"

#include "screens/combat/combat_arena_screen.h"
#include "screens/commands/combat_screen_command.h"
#include "screens/commands/screen_opening.h"
#include "world/advmap/adv_map_monster.h"
#include "world/combat/battle_start.h"
#include "world/kingdom/hero.h"

namespace NArenaOnMapTest
{
class CArenaOnMapTest : public NAdvTest::CAdventureGameTest
{
protected:
	void TearDown() override
	{
		NUI::CScreenOpening<NUI::CCreateCombatArenaScreen>::SetBuilder(nullptr);
		NAdvTest::CAdventureGameTest::TearDown();
	}
	NWorld::CAdvMapMonster *FirstMonster()
	{
		for (const CObj<CObjectBase> &object : World()->GetFloor(0)->GetObjects())
			if (auto *found = dynamic_cast<NWorld::CAdvMapMonster *>(object.GetPtr()); IsValid(found))
				return found;
		return nullptr;
	}
	// The human hero attacks the first monster; the arena screen opens.
	NUI::CCombatArenaScreen *OpenArena()
	{
		NUI::InstallAdventureScreen();
		NUI::InstallCombatArenaScreen();
		NWorld::QueueAdventureScreen(game.pTransceiver, game.setup, 0);
		EXPECT_TRUE(RunInterfaceCommands());
		adventure = dynamic_cast<NUI::CAdventureScreen *>(GetTopScreen());
		if (adventure == nullptr)
			return nullptr;
		now = Settle(adventure, 1000);
		hero = Human()->GetHeroes()[0];
		monster = FirstMonster();
		NWorld::IAdvMapHero *mapHero = World()->FindHero(hero);
		if (mapHero == nullptr || monster == nullptr || !NWorld::StartAdventureCombat(World(), monster, mapHero))
			return nullptr;
		now = Frames(adventure, now, 2);
		EXPECT_TRUE(RunInterfaceCommands());
		return dynamic_cast<NUI::CCombatArenaScreen *>(GetTopScreen());
	}
	void ArenaFrames(NUI::CCombatArenaScreen *arena, int count)
	{
		for (int i = 0; i < count; ++i, now += 50)
		{
			SGameMessage tick = NInput::MakeMessage("", 0, 0, GMK_IDLE);
			tick.time = now;
			arena->ProcessMessage(tick);
			arena->Step(true);
		}
	}
	// Frames as the shell runs them, each followed by the interface commands,
	// until the arena screen has left the top.
	void BackToTheMap(NUI::CCombatArenaScreen *arena)
	{
		for (int i = 0; i < 40 && GetTopScreen() == arena; ++i)
		{
			ArenaFrames(arena, 1);
			EXPECT_TRUE(RunInterfaceCommands());
		}
	}

	NUI::CAdventureScreen *adventure = nullptr;
	CPtr<NWorld::CHero> hero;
	CPtr<NWorld::CAdvMapMonster> monster;
	uint32_t now = 0;
};
} // namespace NArenaOnMapTest
