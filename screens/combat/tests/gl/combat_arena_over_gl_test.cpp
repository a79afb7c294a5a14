// The combat arena screen drawn headless on EGL (llvmpipe) at 640 x 480 from
// the demo data: the first hero of demo map 149 has attacked the first
// monster band of the map; the arena's scenery under its first ambient light
// (fixed here, the screen picks one at random), the active-time bar with the
// icons of both sides and the hero, the unit counts and the action buttons,
// held against a stored reference picture. The creatures stand as their
// figures in their colours, the hero as the heroes' figure, and the arena's
// scattered rocks, stumps and boulders with their materials; nothing is a
// placeholder box. Skips where no EGL context can be made.
#include "screens/combat/tests/gl/arena_picture_fixture.h"

#include "lightmaps/lightmap_files.h"
#include "lightmaps/lightmap_geometry.h"
#include "scene/view/game_view.h"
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
} // namespace
