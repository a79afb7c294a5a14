// The arena's information window drawn headless on EGL (llvmpipe) at 640 x
// 480 from the demo data: in the battle of the first hero of demo map 149
// against the first monster band of the map, the right button held over the
// band shows its creature window at the enemy's side of the arena, with the
// band's figures, held against a stored reference picture; the creature's
// model stands in the window's model area. Skips where no EGL context can be
// made.
#include <map>

#include "misc/transform_stack.h"
#include "screens/combat/combat_seams.h"
#include "screens/combat/info/combat_info_windows.h"
#include "screens/combat/tests/gl/arena_picture_fixture.h"

LINK_REGISTRATION_UNIT(TextRecords)
LINK_REGISTRATION_UNIT(UIWindowRecords)
LINK_REGISTRATION_UNIT(UIPartRecords)
LINK_REGISTRATION_UNIT(UIWidgetRecords)
LINK_REGISTRATION_UNIT(UIContainerRecords)
LINK_REGISTRATION_UNIT(UIScreen)
LINK_REGISTRATION_UNIT(UIText)
LINK_REGISTRATION_UNIT(Widgets)
LINK_REGISTRATION_UNIT(ScreenBoxes)
LINK_REGISTRATION_UNIT(CombatArena)
LINK_REGISTRATION_UNIT(CombatInfo)
LINK_REGISTRATION_UNIT(WorldModelClasses)
LINK_REGISTRATION_UNIT(GameDataRecords)
LINK_REGISTRATION_UNIT(SceneRecords)
LINK_REGISTRATION_UNIT(RenderMaterials)

namespace
{
// Where a point of the arena lies on the screen under the arena's camera.
CVec2 PixelOf(NUI::CCombatArenaScreen *arena, const CVec3 &position)
{
	NGScene::SDrawRequest request;
	arena->UpdateCamera(&request, CVec2(0, 0));
	CTransformStack stack;
	stack.SetPerspectiveForScreen(request.screen, request.fovDegrees, request.nearZ, request.farZ, CVec2(0, 0));
	stack.SetCamera(request.camera);
	CVec2 pixel(0, 0);
	EXPECT_TRUE(stack.ProjectToScreen(position, request.screen, &pixel));
	return pixel;
}

// Pixels of the frame inside the rectangle (screen pixels) that differ by more
// than 24 steps in a channel from the rectangle's most frequent colour: the
// window's own background alone gives none.
int CountUncommonPixels(const std::vector<uint32_t> &frame, int width, const CTRect<float> &rect)
{
	std::map<uint32_t, int> counts;
	std::vector<uint32_t> inside;
	for (int y = static_cast<int>(rect.top); y < static_cast<int>(rect.bottom); ++y)
		for (int x = static_cast<int>(rect.left); x < static_cast<int>(rect.right); ++x)
		{
			inside.push_back(frame[static_cast<size_t>(y * width + x)] & 0xFFFFFFu);
			++counts[inside.back()];
		}
	uint32_t common = 0;
	int most = 0;
	for (const auto &[colour, count] : counts)
		if (count > most)
		{
			common = colour;
			most = count;
		}
	const std::vector<uint32_t> background(inside.size(), common);
	return NGfxTest::CountDiffering(inside, background, 24);
}

class CombatInfoWindowsOverGl : public NCombatPictureTest::CArenaPictureTest
{
protected:
	void TearDown() override
	{
		CArenaPictureTest::TearDown();
		NUI::SetCombatInfoWindowMaker(nullptr);
	}
};

TEST_F(CombatInfoWindowsOverGl, TheBandsWindowWhileTheRightButtonIsHeldOverIt)
{
	NUI::InstallCombatInfoWindows();
	ASSERT_NO_FATAL_FAILURE(OpenArena());
	Frames(1000, 3000);
	nstl::vector<CPtr<NWorld::ICombatBase>> enemies;
	screen->GetEnemyArmy()->GetActiveUnits(&enemies);
	ASSERT_FALSE(enemies.empty());
	int32_t cx = 0, cy = 0;
	enemies[0]->GetCell(&cx, &cy);
	const CVec2 pixel = PixelOf(screen, combat->CellToPosition(NWorld::TCombatCell(cx, cy)));
	const int32_t packed = NInput::PackMousePosition(static_cast<int32_t>(pixel.x + 0.5f), static_cast<int32_t>(pixel.y + 0.5f));
	// The right button held (flag 2) while the mouse moves over the band.
	EXPECT_TRUE(screen->ProcessMessage(NInput::MakeMessage("win_mouse_move", packed, 0x2, GMK_MOUSE_WINDOW_EVENT)));
	NUI::IWindow *window = screen->GetScreenWindow()->GetVisibleChild("CreatureInfo", false);
	ASSERT_NE(window, nullptr) << "the band's window is up";
	NUI::IWindow *view = window->GetChild("View", true);
	ASSERT_NE(view, nullptr);
	Frames(3100, 3600);
	// The model area shows the boar: the windows' depth mask lets the
	// window's models through there.
	const CTRect<float> area = NUI::VirtualToScreenRect(view->GetAbsoluteRect());
	ASSERT_GT(area.right - area.left, 10.0f);
	EXPECT_GE(CountUncommonPixels(NGfxTest::CaptureFrame(WIDTH, HEIGHT), WIDTH, area), 60) << "the creature's model is in its area";
	ExpectMatchesReference("screens/combat/info/tests/data", "combat_info_window", "COMBAT_INFO_WINDOW_WRITE");
}
} // namespace
