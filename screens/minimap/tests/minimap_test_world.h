#pragma once
// Demo map 149 for the minimap's tests: the demo database mounted, the
// world of the single-player start, and the adventure screen's window
// record (4) as the minimap's parent.
#include <gtest/gtest.h>

#include "fileio/resource_db.h"
#include "misc/class_registry.h"
#include "transport/scenario_setup.h"
#include "ui/ui_factory.h"
#include "ui/virtual_screen.h"
#include "ui/widget_records.h"
#include "ui/window_screen.h"
#include "world/game/tests/demo_world_test_support.h"
#include "world/kingdom/player.h"

namespace NMinimapTest
{
constexpr int32_t DEMO_MAP = 149;
constexpr int32_t ADVENTURE_SCREEN_RECORD = 4;

// Marks every tile of the player's floor explored or not as the rule says.
template <class TRule> void Explore(NWorld::IPlayer *player, int floor, TRule explored)
{
	CRMBoolArray2D *map = player->GetExploredMap(floor);
	ASSERT_NE(map, nullptr);
	for (int y = 0; y < map->GetHeight(); ++y)
		for (int x = 0; x < map->GetWidth(); ++x)
			map->SetCell(x, y, explored(x, y));
}

class CMinimapWorldTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		if (!NDemoWorldTest::MountDemoDatabase(DEMO_MAP))
			GTEST_SKIP() << "the demo database is not built";
		NUI::SetScreenSizeGlobal(1024, 768);
		NUI::SetScreenOriginGlobal(0, 0);
		ASSERT_TRUE(NWorld::SetupScenario(DEMO_MAP, 1, &setup, true));
		screen = factory.CreateScreen(NDb::Get<NDb::SWindowScreen>(ADVENTURE_SCREEN_RECORD), nullptr, nullptr);
		ASSERT_TRUE(screen);
	}
	void TearDown() override
	{
		screen = nullptr;
		setup = NWorld::SScenarioSetup();
		NDemoWorldTest::UnmountDemoDatabase();
	}

	NWorld::IPlayer *Human() const { return setup.players[0]; }

	NWorld::SScenarioSetup setup;
	NUI::CUIFactory factory;
	CObj<NUI::IWindow> screen;
};
} // namespace NMinimapTest
