// The minimap window on demo map 149: presses and drags post the world
// position under the mouse, the terrain picture shows the owners' colours
// under the player's fog and follows the explored map's changes, the frame
// follows the camera's tile.
#include <gtest/gtest.h>

#include <cmath>

#include "main/game_messages.h"
#include "screens/cameras/camera_factory.h"
#include "screens/minimap/adv_minimap.h"
#include "screens/minimap/minimap_tiles.h"
#include "screens/minimap/tests/minimap_test_world.h"

LINK_REGISTRATION_UNIT(UIWindowRecords)
LINK_REGISTRATION_UNIT(UIPartRecords)
LINK_REGISTRATION_UNIT(UIWidgetRecords)
LINK_REGISTRATION_UNIT(UIContainerRecords)
LINK_REGISTRATION_UNIT(UIScreen)
LINK_REGISTRATION_UNIT(Widgets)

namespace
{
constexpr int32_t LEFT = 1;

struct SPosted
{
	int count = 0;
	int32_t value = 0;
	int32_t parameter = 0;
};

class MinimapWindow : public NMinimapTest::CMinimapWorldTest
{
protected:
	void SetUp() override
	{
		NMinimapTest::CMinimapWorldTest::SetUp();
		if (IsSkipped() || HasFatalFailure())
			return;
		camera = CreateCamera(0, 1.0f);
		ASSERT_TRUE(camera);
		minimap = new NUI::CAdvMinimap(setup.pMap, setup.pWorld, camera, screen);
		ASSERT_EQ(minimap->GetParent(), screen.GetPtr());
		corner = minimap->GetAbsoluteRect();
		NInput::ClearMessages();
	}
	void TearDown() override
	{
		NInput::ClearMessages();
		minimap = nullptr;
		camera = nullptr;
		NMinimapTest::CMinimapWorldTest::TearDown();
	}

	// What was posted under each of the three names since the last call.
	void Drain()
	{
		click = move = up = SPosted();
		SGameMessage message;
		for (int guard = 0; guard < 100 && NInput::GetMessage(&message); ++guard)
			for (auto [binding, posted] : {std::pair{&clickName, &click}, std::pair{&moveName, &move}, std::pair{&upName, &up}})
				if (binding->Matches(message))
				{
					++posted->count;
					posted->value = message.value;
					posted->parameter = message.parameter;
				}
	}
	CVec2 At(float x, float y) const { return CVec2(corner.left + x, corner.top + y); }
	void SetCameraTarget(float x, float y)
	{
		SCameraPlacement placement = *camera->GetPlacement();
		placement.target = CVec3(x, y, 0);
		camera->SetPlacement(placement, true);
	}

	// Posting names only commands that exist, as the screen's observers make them.
	NInput::CGMOBinding clickName{"minimap_click"}, moveName{"minimap_move"}, upName{"minimap_up"};
	CObj<ICamera> camera;
	CObj<NUI::CAdvMinimap> minimap;
	CTRect<float> corner;
	SPosted click, move, up;
};

TEST_F(MinimapWindow, BuiltFromItsRecordOnTheMapsSize)
{
	EXPECT_EQ(minimap->GetMapWidth(), 32);
	EXPECT_EQ(minimap->GetMapHeight(), 32);
	EXPECT_EQ(minimap->GetFloor(), -1);
	EXPECT_FLOAT_EQ(corner.right - corner.left, 136);
	EXPECT_FLOAT_EQ(corner.bottom - corner.top, 136);
	EXPECT_EQ(minimap->GetTerrainLayer()->GetWidth(), 32);
	EXPECT_EQ(minimap->GetFrameLayer()->GetHeight(), 32);
}

TEST_F(MinimapWindow, PressDragAndReleasePostTheWorldPosition)
{
	// (36, 40) inside the window is (32, 36) on the square: on a 32-tile map
	// the world position (16, 46).
	EXPECT_TRUE(minimap->OnButtonDown(At(36, 40), LEFT));
	EXPECT_TRUE(minimap->IsDragging());
	Drain();
	ASSERT_EQ(click.count, 1);
	EXPECT_EQ(NInput::GetPackedMouseX(click.value), 16);
	EXPECT_EQ(NInput::GetPackedMouseY(click.value), 46);
	EXPECT_EQ(click.parameter, LEFT);

	EXPECT_TRUE(minimap->OnMouseMove(At(132, 4), LEFT));
	Drain();
	ASSERT_EQ(move.count, 1);
	EXPECT_EQ(NInput::GetPackedMouseX(move.value), 64);
	EXPECT_EQ(NInput::GetPackedMouseY(move.value), 64);
	// Off the square the drag goes on but posts nothing.
	EXPECT_TRUE(minimap->OnMouseMove(At(200, 40), LEFT));
	Drain();
	EXPECT_EQ(move.count, 0);

	EXPECT_TRUE(minimap->OnButtonUp(At(200, 40), LEFT));
	EXPECT_FALSE(minimap->IsDragging());
	Drain();
	ASSERT_EQ(up.count, 1);
	EXPECT_EQ(up.value, 0x40000000);
	// Without a drag a release still posts, and answers not handled.
	EXPECT_FALSE(minimap->OnButtonUp(At(40, 40), LEFT));
	Drain();
	EXPECT_EQ(up.count, 1);
}

TEST_F(MinimapWindow, PressOffTheSquareStartsNothing)
{
	EXPECT_FALSE(minimap->OnButtonDown(At(2, 40), LEFT));
	EXPECT_FALSE(minimap->IsDragging());
	EXPECT_FALSE(minimap->OnMouseMove(At(40, 40), LEFT));
	Drain();
	EXPECT_EQ(click.count + move.count + up.count, 0);
}

// Every ownable object of the floor shows its owner's colour on its tiles
// once they are explored; the rest of the explored map shows the ground.
TEST_F(MinimapWindow, OwnersColoursUnderThePlayersFog)
{
	minimap->SetFloor(0, Human());
	NMinimapTest::Explore(Human(), 0, [](int x, int) { return x < 16; });
	minimap->UpdateLayers();
	const NUI::CMiniMapLayer *layer = minimap->GetTerrainLayer();
	const NUI::SMinimapTiles tiles = NUI::CollectMinimapTiles(setup.pWorld->GetFloor(0), 32, 32);
	int owned[3] = {0, 0, 0};
	for (int y = 0; y < 32; ++y)
		for (int x = 0; x < 32; ++x)
		{
			const uint32_t pixel = layer->GetPixel(x, 31 - y);
			const int32_t owner = tiles.owners.Get(x, y);
			if (x >= 17)
				EXPECT_EQ(pixel, 0xFF000000u) << x << ", " << y;
			else if (x < 15 && (owner == 1 || owner == 2))
			{
				++owned[owner];
				EXPECT_EQ(pixel, NUI::GetOwnerColour(owner)) << x << ", " << y;
			}
		}
	// Player 1's town, heroes and mines lie in the explored half.
	EXPECT_GT(owned[1], 4);
	NMinimapTest::Explore(Human(), 0, [](int, int) { return true; });
	minimap->UpdateLayers();
	int green = 0;
	for (int y = 0; y < 32; ++y)
		for (int x = 0; x < 32; ++x)
			green += tiles.owners.Get(x, y) == 2 && layer->GetPixel(x, 31 - y) == 0xFF00FF00u ? 1 : 0;
	EXPECT_GT(green, 4);
}

// The picture is rebuilt when the explored map's version moves, not before;
// a new floor shows nothing new while its explored map was never changed.
TEST_F(MinimapWindow, TerrainFollowsTheExploredVersion)
{
	// A tile of player 1's.
	const NUI::SMinimapTiles tiles = NUI::CollectMinimapTiles(setup.pWorld->GetFloor(0), 32, 32);
	int tileX = -1, tileY = -1;
	for (int y = 1; y < 32 && tileX < 0; ++y)
		for (int x = 1; x < 32 && tileX < 0; ++x)
			if (tiles.owners.Get(x, y) == 1)
				tileX = x, tileY = y;
	ASSERT_GE(tileX, 0);
	const int row = 31 - tileY;
	minimap->SetFloor(0, Human());
	NMinimapTest::Explore(Human(), 0, [](int, int) { return false; });
	minimap->UpdateLayers();
	EXPECT_EQ(minimap->GetTerrainLayer()->GetPixel(tileX, row), 0xFF000000u);
	// The world changes under a picture that waits for the next draw.
	NMinimapTest::Explore(Human(), 0, [&](int x, int y) { return x == tileX && y == tileY; });
	EXPECT_EQ(minimap->GetTerrainLayer()->GetPixel(tileX, row), 0xFF000000u);
	minimap->UpdateLayers();
	// Alone among unexplored tiles it is on the border: half red.
	EXPECT_EQ(minimap->GetTerrainLayer()->GetPixel(tileX, row), 0xFF7F0000u);
	// Floor 1 does not exist on this map: no explored map, nothing rebuilt.
	minimap->SetFloor(1, Human());
	minimap->UpdateLayers();
	EXPECT_EQ(minimap->GetTerrainLayer()->GetPixel(tileX, row), 0xFF7F0000u);
}

TEST_F(MinimapWindow, FrameFollowsTheCameraTile)
{
	SetCameraTarget(7, 41); // tile (3, 20)
	minimap->UpdateLayers();
	const NUI::CMiniMapLayer *frame = minimap->GetFrameLayer();
	// Columns 0 to 20, tile rows 10 to 30: picture rows 1 to 21.
	EXPECT_EQ(frame->GetPixel(0, 1), NUI::MINIMAP_FRAME_COLOUR);
	EXPECT_EQ(frame->GetPixel(20, 21), NUI::MINIMAP_FRAME_COLOUR);
	EXPECT_EQ(frame->GetPixel(10, 10), 0u);
	EXPECT_EQ(frame->GetPixel(21, 1), 0u);
	// Within the same tile nothing is redrawn; a new tile moves the frame.
	EXPECT_TRUE(frame->IsDirty());
	const_cast<NUI::CMiniMapLayer *>(frame)->Recalc();
	SetCameraTarget(7.9f, 41.9f);
	minimap->UpdateLayers();
	EXPECT_FALSE(frame->IsDirty());
	SetCameraTarget(60, 2); // tile (30, 1)
	minimap->UpdateLayers();
	EXPECT_TRUE(frame->IsDirty());
	EXPECT_EQ(frame->GetPixel(11, 31), NUI::MINIMAP_FRAME_COLOUR);
	EXPECT_EQ(frame->GetPixel(31, 11), NUI::MINIMAP_FRAME_COLOUR);
	EXPECT_EQ(frame->GetPixel(0, 1), 0u);
}
} // namespace
