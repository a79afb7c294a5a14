// The combat arena screen drawn headless on EGL (llvmpipe) at 640 x 480 from
// the demo data: the first hero of demo map 149 has attacked the first
// monster band of the map; the arena's scenery under its first ambient light
// (fixed here, the screen picks one at random), the active-time bar with the
// icons of both sides and the hero, the unit counts and the action buttons,
// the translucent marks of the active stack's reach and cells and the
// pointer floating over it, held against a stored reference picture. The
// creatures stand as their figures in their colours, the hero as the heroes'
// figure, and the arena's scattered rocks, stumps and boulders with their
// materials; nothing is a placeholder box. Skips where no EGL context can be made.
#include "screens/combat/tests/gl/arena_picture_fixture.h"

#include <algorithm>

#include "lightmaps/lightmap_files.h"
#include "lightmaps/lightmap_geometry.h"
#include "render/render_world.h"
#include "scene/view/game_view.h"
#include "scene/view/render_node.h"
#include "scene/view/scene_parts.h"
#include "world/combat/combat_action_commands.h"
#include "world/combat/combat_target_commands.h"
#include "world/view/arena_scenery.h"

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
LINK_REGISTRATION_UNIT(WorldModelClasses)
LINK_REGISTRATION_UNIT(GameDataRecords)
LINK_REGISTRATION_UNIT(SceneRecords)
LINK_REGISTRATION_UNIT(RenderMaterials)

namespace
{
using CombatArenaOverGl = NCombatPictureTest::CArenaPictureTest;

// The marker's vertices in the world: its lowest point (the pointer's tip)
// and the middle of its extent across.
struct SMarkerPlace
{
	bool found = false;
	CVec3 middle;
	float tip = 0;
};

SMarkerPlace FindMarker(CObjectBase *marker)
{
	SMarkerPlace place;
	auto *node = dynamic_cast<NGScene::CRenderNode *>(marker);
	if (node == nullptr || node->GetCount() == 0)
		return place;
	auto *part = dynamic_cast<NGScene::CStaticPart *>(node->Get(0));
	NGScene::CObjectInfo *geometry = part != nullptr ? part->GetGeometry() : nullptr;
	if (geometry == nullptr)
		return place;
	std::vector<CVec3> vertices;
	std::vector<uint32_t> normals;
	part->ComputeWorldVertices(*geometry, &vertices, &normals);
	if (vertices.empty())
		return place;
	CVec3 low = vertices[0];
	CVec3 high = vertices[0];
	for (const CVec3 &v : vertices)
	{
		low = CVec3(std::min(low.x, v.x), std::min(low.y, v.y), std::min(low.z, v.z));
		high = CVec3(std::max(high.x, v.x), std::max(high.y, v.y), std::max(high.z, v.z));
	}
	place.found = true;
	place.middle = (low + high) * 0.5f;
	place.tip = low.z;
	return place;
}

TEST_F(CombatArenaOverGl, TheArenaWithItsTimeBar)
{
	ASSERT_NO_FATAL_FAILURE(OpenArena());
	Frames(1000, 3000);
	EXPECT_GT(screen->GetIconRects(true).size(), 1u) << "own units on the bar";
	EXPECT_GT(screen->GetIconRects(false).size(), 1u) << "the band on the bar";
	ExpectMatchesReference("screens/combat/tests/data", "combat_arena", "COMBAT_ARENA_WRITE");
}

// A battle of two heroes: the player's second hero has met the computer's
// first hero. The arena shows its ground and its grid under both armies.
TEST_F(CombatArenaOverGl, TheArenaOfABattleOfTwoHeroes)
{
	ASSERT_NO_FATAL_FAILURE(OpenHeroBattle());
	Frames(1000, 3000);
	ExpectMatchesReference("screens/combat/tests/data", "combat_arena_two_heroes", "COMBAT_ARENA_WRITE");
}

// The arena's lightmap file, baked into the data at data build, is read
// when the arena opens: every part of the arena that the file lists draws
// through the file's atlas with lightmap coordinates laid out at the
// baked density.
TEST_F(CombatArenaOverGl, TheArenaUsesTheLightmapsTheDataBuildBaked)
{
	ASSERT_NO_FATAL_FAILURE(OpenArena());
	Frames(1000, 1500);
	const CObj<NGScene::CLightmapsHolder> holder =
		NGScene::LoadLightmapsFile(NWorld::GetArenaLightmapName(combat->GetArenaDesc()->GetRecordNumber()));
	if (!holder)
		GTEST_SKIP() << "the data build baked no lightmaps (no OpenGL context)";
	ASSERT_FALSE(holder->map.empty()) << "the arena's file lists its still parts";
	NGScene::CGScene *scene = screen->GetCameraView(0)->gameView->GetScene();
	int lit = 0;
	for (int i = 0; i < scene->GetDynamicPartCount(); ++i)
	{
		NGScene::CDynamicPart *part = scene->GetDynamicPart(i);
		if (!IsValid(part) || holder->map.find(part->GetInfo().id) == holder->map.end())
			continue;
		SCOPED_TRACE(part->GetInfo().id);
		EXPECT_NE(part->GetLightmapTexture(), nullptr);
		auto *laid = dynamic_cast<NGScene::CLMGeometryGen *>(part->GetGeometryNode());
		ASSERT_NE(laid, nullptr) << "drawn with lightmap coordinates";
		EXPECT_EQ(laid->GetDensity(), holder->map.find(part->GetInfo().id)->second.density);
		++lit;
	}
	EXPECT_GE(lit, int(holder->map.size()));
}

// The marker of the active stack is the animated pointer, floating above the
// stack and following it as it walks; a stack that is active again after
// the marks were reset gets its marker back.
TEST_F(CombatArenaOverGl, TheMarkerFollowsItsUnitAndComesBackForAStackActiveAgain)
{
	ASSERT_NO_FATAL_FAILURE(OpenArena());
	Frames(1000, 3000);
	NWorld::ICombatBase *unit = screen->GetActiveUnit();
	ASSERT_TRUE(IsValid(unit));
	ASSERT_TRUE(IsValid(screen->GetOverlay().marker)) << "the screen marks its active stack";
	NUI::SCameraView *view = screen->GetCameraView(0);
	NRender::IRenderWorld *scene = view->renderWorld;
	CFuncBase<SFBTransform> *standing = scene->FindObjectValue(dynamic_cast<CObjectBase *>(unit));
	ASSERT_NE(standing, nullptr);

	NUI::CArenaOverlay overlay;
	const NUI::SArenaMarkRequest request{unit, nullptr, -100, -100};
	overlay.UpdateSelection(combat, scene, view->gameView, request);
	ASSERT_TRUE(IsValid(overlay.marker));
	overlay.Reset();
	EXPECT_FALSE(IsValid(overlay.marker));
	overlay.UpdateSelection(combat, scene, view->gameView, request);
	ASSERT_TRUE(IsValid(overlay.marker)) << "the same stack active again is marked again";

	// The farthest cell the stack can walk to.
	int32_t width = 0;
	int32_t height = 0;
	combat->GetGridSize(&width, &height);
	CArray2D<int32_t> reach;
	reach.SetSizes(width, height);
	reach.FillEvery(0);
	NUI::CArenaOverlay::ComputeReachGrid(combat, unit, &reach);
	int32_t fromX = 0;
	int32_t fromY = 0;
	unit->GetCell(&fromX, &fromY);
	NWorld::TCombatCell destination(fromX, fromY);
	for (int32_t y = 0; y < height; ++y)
		for (int32_t x = 0; x < width; ++x)
			if (reach.Get(x, y) == NUI::CArenaOverlay::MARK_REACHABLE &&
				std::abs(x - fromX) + std::abs(y - fromY) > std::abs(destination.x - fromX) + std::abs(destination.y - fromY))
				destination = NWorld::TCombatCell(x, y);
	ASSERT_GT(std::abs(destination.x - fromX) + std::abs(destination.y - fromY), 1);
	screen->GetTransceiver()->AddCommand(NWorld::BuildMoveAttackCommand(nullptr, nullptr, combat, unit, nullptr, destination, false));

	const float lift = unit->IsLarge() ? NUI::CArenaOverlay::MARKER_HEIGHT_LARGE : NUI::CArenaOverlay::MARKER_HEIGHT;
	standing->Refresh();
	const CVec3 start = standing->GetValue().forward.GetTranslation();
	float walked = 0;
	int checked = 0;
	for (uint32_t now = 3100; now <= 9000; now += 100)
	{
		Frames(now, now);
		standing->Refresh();
		const CVec3 at = standing->GetValue().forward.GetTranslation();
		const SMarkerPlace marker = FindMarker(overlay.marker);
		if (!marker.found)
			continue;
		SCOPED_TRACE(now);
		++checked;
		EXPECT_NEAR(marker.middle.x, at.x, 0.05f);
		EXPECT_NEAR(marker.middle.y, at.y, 0.05f);
		// The pointer bobs a quarter unit over its height.
		EXPECT_GE(marker.tip, at.z + lift - 0.01f);
		EXPECT_LE(marker.tip, at.z + lift + 0.26f);
		walked = std::max(walked, Length(at - start));
	}
	EXPECT_GT(checked, 20);
	EXPECT_GT(walked, 2.0f) << "the stack walked, and its marker with it";
}
} // namespace
