// The adventure screen's panel on its window record (4), filled from demo
// map 149 (player 1's two heroes and town), with the resource bar showing the
// player's amounts and the calendar on the moon button (day 10: four pips;
// the three cycle indicators at positions 0, 35 and 79), drawn through the 2D
// game view headless on EGL (llvmpipe) into a 1024 x 768 frame (a virtual
// unit a pixel) compared with a stored reference PNG. Skips where no EGL
// context can be made. With ADVENTURE_PANEL_WRITE=1 in the environment the
// reference is written again (and the test fails, so that it is looked at).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console_buffer.h"
#include "fileio/data_storage.h"
#include "fileio/resource_db.h"
#include "gfx/frame.h"
#include "gfx/gfx_device.h"
#include "gfx/render_context.h"
#include "gfx/tests/gl/headless_gl_device.h"
#include "misc/class_registry.h"
#include "platform/gfxdevice/gl/gl_backend.h"
#include "platform/gfxdevice/gl/tests/picture_compare.h"
#include "scene2d/scene_2d.h"
#include "screens/adventure/calendar_draw.h"
#include "screens/adventure/panel_entries.h"
#include "screens/dialogs/resource_bar.h"
#include "transport/scenario_setup.h"
#include "ui/text/ml_font_table.h"
#include "ui/text/ui_text_visitor.h"
#include "ui/ui_factory.h"
#include "ui/virtual_screen.h"
#include "ui/widget_records.h"
#include "ui/window_screen.h"
#include "widgets/object_lists/adv_hero_info.h"
#include "widgets/object_lists/window_object_list.h"
#include "world/game/tests/demo_world_test_support.h"

LINK_REGISTRATION_UNIT(TextRecords)
LINK_REGISTRATION_UNIT(UIWindowRecords)
LINK_REGISTRATION_UNIT(UIPartRecords)
LINK_REGISTRATION_UNIT(UIWidgetRecords)
LINK_REGISTRATION_UNIT(UIContainerRecords)
LINK_REGISTRATION_UNIT(UIScreen)
LINK_REGISTRATION_UNIT(UIText)
LINK_REGISTRATION_UNIT(Widgets)
LINK_REGISTRATION_UNIT(ObjectLists)
LINK_REGISTRATION_UNIT(ScreenBoxes)
LINK_REGISTRATION_UNIT(ScreenDialogs)

using namespace NGfxDevice;

namespace
{
constexpr int WIDTH = 1024;
constexpr int HEIGHT = 768;
const std::string REFERENCES = std::string(ENGINE_SOURCE_DIR) + "/screens/adventure/tests/data/";

CObj<NWidgets::CWindowHeroTownList> MakeList(NUI::IWindow *screen, const char *placeholder, int32_t layout)
{
	CObj<NWidgets::CWindowHeroTownList> list = new NWidgets::CWindowHeroTownList(layout);
	list->Init(screen->GetChild(placeholder, false));
	return list;
}
} // namespace

TEST(AdventurePanelOverGl, ThePanelOfDemoMap149)
{
	TGfxPtr<IGfxSystem> system;
	const NGfxTest::EDeviceOpen opened = NGfxTest::OpenHeadlessGlDevice(&system, "1024x768", NGfxTest::EShaders::NO_PIXEL_SHADERS);
	if (opened == NGfxTest::EDeviceOpen::NO_CONTEXT)
		GTEST_SKIP() << NGfxTest::NO_GL_CONTEXT;
	ASSERT_EQ(opened, NGfxTest::EDeviceOpen::OPENED);

	ASSERT_TRUE(NDemoWorldTest::MountDemoDatabase(NWorld::SCENARIO_CAMPAIGN_MAP));
	NUI::SetScreenSizeGlobal(WIDTH, HEIGHT);
	NUI::SetScreenOriginGlobal(0, 0);
	std::vector<uint32_t> frame;
	{
		NWorld::SScenarioSetup setup;
		ASSERT_TRUE(NWorld::SetupScenario(NWorld::SCENARIO_CAMPAIGN_MAP, 1, &setup, true));
		NWorld::IPlayer *player = setup.players[0];
		CObj<NGScene::C2DGameView> view = new NGScene::C2DGameView;
		NUIText::CMLFontTable table(view->GetTextLocaleInfo());
		NUI::IMLFontTable *previous = NUI::GetMLFontTable();
		NUI::SetMLFontTable(&table);
		NUI::CUIFactory factory;
		CObj<NUI::IWindow> screen = factory.CreateScreen(NDb::Get<NDb::SWindowScreen>(4), nullptr, nullptr);
		ASSERT_TRUE(screen);

		CObj<NWidgets::CWindowHeroTownList> heroes = MakeList(screen, "HeroList", 1);
		for (NWorld::IAdvMapHero *hero : NUI::GetPlayerMapHeroes(setup.pWorld, player))
			heroes->AddItem(NUI::MakeHeroEntry(hero));
		heroes->SetSelected(0);
		heroes->Refresh();
		CObj<NWidgets::CWindowHeroTownList> towns = MakeList(screen, "TownList", 2);
		for (NWorld::IAdvMapTown *town : NUI::GetOwnedTowns(player))
			towns->AddItem(NUI::MakeTownEntry(town));
		towns->SetSelected(0);
		towns->Refresh();
		ASSERT_EQ(heroes->GetEntryCount(), 2);
		ASSERT_EQ(towns->GetEntryCount(), 1);
		// As the screen starts on a map without an underground floor.
		screen->GetChild("DungeonView", true)->Enable(false);
		screen->GetChild("Options", true)->Enable(false);

		NUI::TResourceBar bar;
		NUI::InitResourceBar(&bar, screen->GetChild("resource-bar", true));
		NUI::IWindow *moon = screen->GetChild("IconMoon", true);
		ASSERT_NE(moon, nullptr);
		const CTRect<int32_t> place = moon->GetPlacementRect();
		NUI::SCalendarState calendar;
		calendar.day = 10;
		calendar.cyclePositions[1] = 35;
		calendar.cyclePositions[2] = 79;

		{
			NGfx::SRenderContext context;
			NGfx::ClearTarget(context, 0xFF305030u);
		}
		view->BeginScreen(0);
		NUIText::CLayoutViewVisitor visitor(view);
		screen->Draw(&visitor);
		NUI::DrawResourceBar(&bar, player->GetResources(), &visitor);
		NUI::DrawCalendarOn(&visitor, CTRect<float>(float(place.left), float(place.top), float(place.right), float(place.bottom)), false,
			NDb::Get<NDb::STexture>(1518), NDb::Get<NDb::STexture>(1555), calendar);
		view->Flush();
		EXPECT_EQ(GFX_OK, NGfx::EndFrame());
		frame = NGfxTest::CaptureFrame(WIDTH, HEIGHT);
		bar.clear();
		NUI::SetMLFontTable(previous);
	}
	// Every record the panel asks for is in the demo data: nothing is reported.
	while (const char *line = GetConsoleBuffer()->ReadA(CONSOLE_CHANNEL_GENERAL))
		ADD_FAILURE() << line;
	NDemoWorldTest::UnmountDemoDatabase();
	NUI::SetScreenSizeGlobal(1024, 768);
	ASSERT_EQ(frame.size(), size_t(WIDTH * HEIGHT));
	EXPECT_TRUE(NGfxTest::MatchesReference(
		frame, {REFERENCES + "adventure_panel.png", "adventure_panel_actual.png", "ADVENTURE_PANEL_WRITE", WIDTH, HEIGHT}));
	NGfxTest::CloseHeadlessGlDevice();
}
