// The demo data's wind, birds and tile decorations as the data build makes
// them: the wind record of the demo maps names a grey run-length TGA that
// loads as a valid map of gusts over calm, the demo birds record gives a
// map's flock of animated birds, and every decoration key names a demo model.
#include <gtest/gtest.h>

#include "fileio/data_storage.h"
#include "fileio/resource_db.h"
#include "misc/class_registry.h"
#include "scene/animation/skeleton_animator.h"
#include "scene/view/game_view.h"
#include "terrain/ambience/birds.h"
#include "terrain/ambience/tile_decorations.h"
#include "terrain/ambience/wind.h"
#include "world/world_registrations.h"

LINK_REGISTRATION_UNIT(WorldModelClasses)

TEST(DemoAmbience, TheDemoWindAndBirdsLoad)
{
	ASSERT_TRUE(NDataStorage::Mount(ENGINE_BINARY_DIR "/data"));
	{
		NDb::SWind *record = NDb::Get<NDb::SWind>(1);
		ASSERT_NE(record, nullptr);
		EXPECT_EQ(record->direction, 30);
		CObj<NRender::CWindHolder> wind = NRender::CreateWindHolder(record);
		ASSERT_TRUE(wind->IsMapValid());
		const CArray2D<uint8_t> &map = wind->GetMap();
		ASSERT_EQ(map.GetSizeX(), 64);
		ASSERT_EQ(map.GetSizeY(), 64);
		int lowest = 255, highest = 0;
		for (int y = 0; y < 64; ++y)
			for (int x = 0; x < 64; ++x)
			{
				lowest = std::min<int>(lowest, map[y][x]);
				highest = std::max<int>(highest, map[y][x]);
			}
		// Calm at the least, full gusts at the most.
		EXPECT_EQ(lowest, NRender::WIND_CALM);
		EXPECT_EQ(highest, 255);

		const NDb::SAdvMapBirds *birds = NDb::Get<NDb::SAdvMapBirds>(1);
		ASSERT_NE(birds, nullptr);
		CObj<NGScene::CGameView> view = new NGScene::CGameView;
		CObj<CCTime> clock = new CCTime(10000);
		nstl::vector<CObj<CObjectBase>> objects;
		nstl::vector<CObj<NAnimation::CSkeletonAnimator>> animators;
		NRender::CreateBirds(&objects, &animators, 32, 32, view, clock, birds, 10);
		EXPECT_EQ(objects.size(), size_t(NRender::CountBirds(32, 32, 10)));
		EXPECT_EQ(animators.size(), objects.size());
		for (const CObj<CObjectBase> &bird : objects)
			EXPECT_NE(bird.GetPtr(), nullptr);

		// Every decoration key names a demo model; bushes and trees sway, stones stay.
		int swaying = 0, still = 0;
		for (int key = 0; key < 128; ++key)
		{
			SHMatrix rotation;
			const int32_t number = NRender::PickTileDecoration(uint8_t(key), &rotation);
			const NDb::SModel *model = NDb::Get<NDb::SModel>(number);
			ASSERT_NE(model, nullptr) << key << ": " << number;
			nstl::vector<NGScene::SGeometryPart> parts;
			view->CreateGeometryParts(model, &parts, 0, 0);
			ASSERT_EQ(parts.size(), 1u) << number;
			EXPECT_NE(parts[0].mesh.GetPtr(), nullptr) << number;
			(parts[0].secondFlag != 0 ? swaying : still) += 1;
		}
		EXPECT_GT(swaying, 0);
		EXPECT_GT(still, 0);
	}
	NDataStorage::Shutdown();
}
