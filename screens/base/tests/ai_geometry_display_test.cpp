// The AI-geometry debug key over the world of demo map 46: the hulls of the
// view's AI map shown as coloured scene objects in the camera view, then
// alone in a view of their own, then taken away.
#include <gtest/gtest.h>

#include "main/game_messages.h"
#include "screens/base/base_screen.h"
#include "transport/scenario_setup.h"
#include "world/game/tests/demo_world_test_support.h"

namespace
{
class CWorldScreen : public NUI::CBaseScreen
{
	OBJECT_NOCOPY_METHODS(CWorldScreen);
};

class AIGeometryDisplayTest : public NDemoWorldTest::CDemoMapTest
{
};

TEST_F(AIGeometryDisplayTest, ThreePressesShowTheHullsInTheViewThenAloneThenNothing)
{
	NWorld::SScenarioSetup setup;
	ASSERT_TRUE(NWorld::SetupScenario(NDemoWorldTest::DEMO_MAP, 2, &setup, true));
	CObj<CWorldScreen> screen = new CWorldScreen();
	// No UI factory here: the views are made, the window tree is not.
	EXPECT_FALSE(screen->CreateScreenWindow(1, {setup.pWorld->GetFloor(0)->GetSyncSource()}));
	ASSERT_EQ(screen->GetCameraViewCount(), 1);
	NUI::SCameraView *view = screen->GetCameraView(0);
	ASSERT_TRUE(view->renderWorld);
	const int partsBefore = view->gameView->GetScene()->GetPartCount();
	const SGameMessage press = NInput::MakeMessage("show_ai_geometry", 0, 0, GMK_KEY_WINDOW_EVENT);

	// Mode 1: over the camera view.
	EXPECT_TRUE(screen->ProcessMessage(press));
	EXPECT_EQ(screen->GetAIGeometryMode(), 1);
	const int hulls = screen->GetAIGeometryObjectCount();
	EXPECT_GT(hulls, 10) << "the demo map's objects and terrain have hulls";
	EXPECT_EQ(screen->GetAIGeometryView(), nullptr);
	EXPECT_EQ(view->gameView->GetScene()->GetPartCount(), partsBefore + hulls);

	// Mode 2: alone in a view of their own.
	EXPECT_TRUE(screen->ProcessMessage(press));
	EXPECT_EQ(screen->GetAIGeometryMode(), 2);
	ASSERT_NE(screen->GetAIGeometryView(), nullptr);
	EXPECT_EQ(screen->GetAIGeometryObjectCount(), hulls);
	EXPECT_EQ(screen->GetAIGeometryView()->GetScene()->GetPartCount(), hulls);

	// Off again: nothing kept.
	EXPECT_TRUE(screen->ProcessMessage(press));
	EXPECT_EQ(screen->GetAIGeometryMode(), 0);
	EXPECT_EQ(screen->GetAIGeometryObjectCount(), 0);
	EXPECT_EQ(screen->GetAIGeometryView(), nullptr);
}
} // namespace
