// The adventure screen with its minimap and enemy-turn box, over a local
// game of demo map 149: a press on the minimap moves the camera to the world
// position under the mouse (only in the player's own turn), and the
// enemy-turn box names the computer player while it moves and hides again
// on the player's turn.
#include "screens/adventure/tests/adventure_test_game.h"

#include "console/console_registry.h"
#include "screens/minimap/adv_minimap.h"
#include "screens/minimap/enemy_turn_box.h"
#include "widgets/text_view_interface.h"
#include "world/advmap/adv_map_commands.h"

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

class AdventureMinimapTest : public CAdventureGameTest
{
protected:
	// The computer's turns are skipped (started and ended at once).
	void SetUp() override
	{
		CAdventureGameTest::SetUp();
		if (!IsSkipped())
			NGlobal::SetVar("skip_adventure_ai", NGlobal::CValue(1), NGlobal::STORE_KEEP);
	}
	void TearDown() override
	{
		NGlobal::SetVar("skip_adventure_ai", NGlobal::CValue(0), NGlobal::STORE_KEEP);
		CAdventureGameTest::TearDown();
	}
	// A left press and release at a point of the virtual screen, through the
	// screen's routing, then the messages they posted.
	void Click(NUI::CAdventureScreen *screen, const CVec2 &point)
	{
		const CVec2 pixel = NUI::VirtualToScreenPoint(point);
		const int32_t packed = NInput::PackMousePosition(static_cast<int32_t>(pixel.x), static_cast<int32_t>(pixel.y));
		for (const char *name : {"win_mouse_move", "win_left_button_down", "win_left_button_up"})
			screen->ProcessMessage(NInput::MakeMessage(name, packed, 1, GMK_MOUSE_WINDOW_EVENT));
		SGameMessage queued;
		for (int guard = 0; guard < 100 && NInput::GetMessage(&queued); ++guard)
			screen->ProcessMessage(queued);
	}
	static CVec3 Target(NUI::CAdventureScreen *screen) { return *screen->GetCamera()->GetTarget(); }
};

TEST_F(AdventureMinimapTest, TheScreenBuildsItsMinimapAndHiddenEnemyTurnBox)
{
	CObj<NUI::CAdventureScreen> screen = MakeScreen();
	auto *minimap = dynamic_cast<NUI::CAdvMinimap *>(screen->GetMinimap());
	ASSERT_NE(minimap, nullptr);
	EXPECT_EQ(minimap->GetParent(), screen->GetScreenWindow());
	EXPECT_EQ(minimap->GetFloor(), 0);
	EXPECT_EQ(minimap->GetMapWidth(), 32);
	NUI::IWindow *box = screen->GetEnemyTurnBox();
	ASSERT_NE(box, nullptr);
	EXPECT_EQ(screen->GetScreenWindow()->GetChild("EnemyTurn", false), box);
	EXPECT_FALSE(box->IsVisible());
	const CTRect<int32_t> place = box->GetPlacementRect();
	EXPECT_EQ(place.left, 256);
	EXPECT_EQ(place.top, 621);
}

TEST_F(AdventureMinimapTest, AClickOnTheMinimapMovesTheCamera)
{
	CObj<NUI::CAdventureScreen> screen = MakeScreen();
	uint32_t now = Settle(screen, 1000);
	now = Frames(screen, now, 4);
	ASSERT_EQ(World()->GetCurrentPlayer(), Human());
	const CTRect<float> corner = screen->GetMinimap()->GetAbsoluteRect();
	// 32 right of and 36 below the square's corner on a 32-tile map: the
	// world position (16, 46).
	Click(screen, CVec2(corner.left + 36, corner.top + 40));
	EXPECT_FLOAT_EQ(Target(screen).x, 16);
	EXPECT_FLOAT_EQ(Target(screen).y, 46);
	EXPECT_FLOAT_EQ(Target(screen).z, 0);
	// The bottom-left corner of the square is the map's origin.
	Click(screen, CVec2(corner.left + 4, corner.top + 132));
	EXPECT_FLOAT_EQ(Target(screen).x, 0);
	EXPECT_FLOAT_EQ(Target(screen).y, 0);
	// Beside the square (on the window's border) nothing moves.
	Click(screen, CVec2(corner.left + 1, corner.top + 40));
	EXPECT_FLOAT_EQ(Target(screen).x, 0);
	EXPECT_FLOAT_EQ(Target(screen).y, 0);
}

TEST_F(AdventureMinimapTest, TheEnemyTurnBoxShowsWhileTheComputerMoves)
{
	CObj<NUI::CAdventureScreen> screen = MakeScreen();
	uint32_t now = Frames(screen, 1000, 10);
	ASSERT_EQ(World()->GetCurrentPlayer(), Human());
	auto *box = dynamic_cast<NUI::CEnemyTurnBox *>(screen->GetEnemyTurnBox());
	ASSERT_NE(box, nullptr);
	EXPECT_FALSE(box->IsVisible());
	spy->AddCommand(new NWorld::CEndOfTurn(World()));
	bool shown = false, minimapIgnored = false;
	for (int i = 0; i < 200 && !(shown && World()->GetCurrentPlayer() == Human()); ++i)
	{
		now = Frames(screen, now, 1);
		if (World()->GetCurrentPlayer() != Computer())
			continue;
		shown = shown || box->IsVisible();
		auto *text = dynamic_cast<NWidgets::ITextView *>(box->GetChild("Text", false));
		ASSERT_NE(text, nullptr);
		EXPECT_EQ(text->GetViewText(), NUI::MakeEnemyTurnText(2));
		EXPECT_GE(box->GetProgress(), 0.0f);
		EXPECT_LE(box->GetProgress(), 1.0f);
		if (!minimapIgnored)
		{
			// Outside the player's turn the minimap does not move the camera.
			const CVec3 before = Target(screen);
			const CTRect<float> corner = screen->GetMinimap()->GetAbsoluteRect();
			Click(screen, CVec2(corner.left + 100, corner.top + 100));
			EXPECT_EQ(Target(screen).x, before.x);
			EXPECT_EQ(Target(screen).y, before.y);
			minimapIgnored = true;
		}
	}
	EXPECT_TRUE(shown);
	EXPECT_TRUE(minimapIgnored);
	now = Frames(screen, now, 2);
	ASSERT_EQ(World()->GetCurrentPlayer(), Human());
	EXPECT_FALSE(box->IsVisible());
}
} // namespace
