// The icon outliner's default outline filter in the demo data: the texture
// record it names exists, and its stamp rings a picture of the demo data
// (the gold icon) with a pale halo a pixel wide, as the outliner
// composes it.
#include <gtest/gtest.h>

#include <string>

#include "fileio/data_storage.h"
#include "fileio/resource_db.h"
#include "misc/class_registry.h"
#include "scene/records/surface_records.h"
#include "scene2d/icon_outliner.h"
#include "scene2d/sw_2d_scene.h"
#include "scene2d/sw_texture.h"

LINK_REGISTRATION_UNIT(SurfaceRecords)

namespace
{
using namespace NGScene;

constexpr int32_t GOLD_ICON = 1240;
constexpr int32_t SIDE = 48;
constexpr int32_t MARGIN = 8;

class DemoOutlineFilterTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		NDb::ClearCache();
		ASSERT_TRUE(NDataStorage::Mount(ENGINE_BINARY_DIR "/data"));
	}
	void TearDown() override
	{
		NDataStorage::Shutdown();
		NDb::ClearCache();
	}

	// The gold icon at the outliner's margin, with or without the filter.
	static CArray2D<uint32_t> Compose(int32_t filter)
	{
		CObj<CSW2DScene> scene = new CSW2DScene;
		SRectList list;
		list.Add(MARGIN, MARGIN, 32, 32, 0, 0, 32, 32, 0xFFFFFFFFu);
		scene->AddRects(GetSWTexture(GOLD_ICON), list);
		if (filter != 0)
		{
			CSWTexture *stamp = GetSWTexture(filter);
			stamp->Refresh();
			const CSWTextureData *data = stamp->GetValue();
			const int32_t half = IsValidObject(data) && data->HasPixels() ? data->levels[0].GetSizeX() / 2 : 0;
			scene->AddPostFilter(stamp, half, half);
		}
		CArray2D<uint32_t> pixels;
		scene->ComposeColour(SIDE, SIDE, 1.0f, &pixels);
		return pixels;
	}
};

TEST_F(DemoOutlineFilterTest, TheDefaultFilterRingsAPictureWithAPaleHalo)
{
	CObj<CIconOutliner> outliner = new CIconOutliner;
	outliner->SetImage(NDb::Get<NDb::STexture>(GOLD_ICON), CVec2(0, 0));
	ASSERT_EQ(outliner->GetLaidOutItems().size(), 2u);
	ASSERT_EQ(outliner->GetLaidOutItems()[0].position, CVec2(MARGIN, MARGIN));
	const int32_t filter = outliner->GetLaidOutItems()[1].filter;
	ASSERT_NE(NDb::Get<NDb::STexture>(filter), nullptr) << "the default filter's texture record " << filter;
	const CArray2D<uint32_t> plain = Compose(0);
	const CArray2D<uint32_t> outlined = Compose(filter);
	int ring = 0;
	for (int32_t y = 0; y < SIDE; ++y)
		for (int32_t x = 0; x < SIDE; ++x)
		{
			const uint32_t before = plain[y][x], after = outlined[y][x];
			if (before >> 24 == 255)
			{
				EXPECT_EQ(after, before) << "the picture itself stays: " << x << "," << y;
			}
			if (before >> 24 != 0 || after >> 24 == 0)
				continue;
			++ring;
			// Pale and half opaque.
			EXPECT_GE(after >> 24, 0x80u) << x << "," << y;
			EXPECT_GE((after >> 16) & 255, 0xC0u) << x << "," << y;
			EXPECT_GE((after >> 8) & 255, 0xC0u) << x << "," << y;
			EXPECT_GE(after & 255, 0xC0u) << x << "," << y;
		}
	// The icon's disc is about 85 pixels round: a ring of the halo around it.
	EXPECT_GT(ring, 80);
}
} // namespace
