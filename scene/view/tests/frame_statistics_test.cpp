// The frame statistics every scene adds to, on the recording device: the
// scenes' figures summed until the frame ends, the device's vertex counter
// and cache thrashing flags read when the figures are asked for, and the time
// between two frame ends.
#include "gfx/tests/texture_test_support.h"

#include <chrono>
#include <thread>

#include "gfx/device_objects.h"
#include "gfx/resource_stats.h"
#include "scene/view/frame_statistics.h"

namespace
{
using namespace NGfxTest;

class FrameStatisticsTest : public CTextureTest
{
protected:
	static NGScene::SFrameStats Stats()
	{
		NGScene::SFrameStats stats;
		NGScene::GetFrameStats(&stats);
		return stats;
	}
};

TEST_F(FrameStatisticsTest, SceneFiguresAddUpUntilTheFrameEndsAndTheFrameIsTimed)
{
	UseProfile(SRecordingProfile::Default());
	ASSERT_TRUE(StartWith());
	ASSERT_EQ(GFX_OK, NGScene::EndFrame());
	// Two scenes drawn in one frame, the device counting its vertices.
	NGScene::AddSceneDrawStats(12, 2, 40, 3);
	NGScene::AddSceneDrawStats(100, 1, 8, 1);
	NGfx::GetDrawnVertexCount() += 36;
	NGScene::SFrameStats stats = Stats();
	EXPECT_EQ(stats.triangles, 112);
	EXPECT_EQ(stats.particles, 3);
	EXPECT_EQ(stats.particleQuads, 48);
	EXPECT_EQ(stats.pointLights, 4);
	EXPECT_EQ(stats.vertices, 36);
	EXPECT_EQ(stats.drawCalls, 0);

	std::this_thread::sleep_for(std::chrono::milliseconds(30));
	ASSERT_EQ(GFX_OK, NGScene::EndFrame());
	stats = Stats();
	EXPECT_EQ(stats.triangles, 0);
	EXPECT_EQ(stats.particles, 0);
	EXPECT_EQ(stats.particleQuads, 0);
	EXPECT_EQ(stats.pointLights, 0);
	EXPECT_EQ(stats.vertices, 0);
	EXPECT_GE(stats.frameTime, 0.03f);
	EXPECT_LT(stats.frameTime, 5.0f);
	EXPECT_EQ(NGScene::GetFrameTime(), stats.frameTime);
}

TEST_F(FrameStatisticsTest, ThrashingFlagsAreTheDeviceCachesOfTheFrame)
{
	UseProfile(SRecordingProfile::Default());
	ASSERT_TRUE(StartWith());
	ASSERT_EQ(GFX_OK, NGScene::EndFrame());
	NGScene::SFrameStats stats = Stats();
	EXPECT_EQ(stats.textureCacheTrashing, 0);
	EXPECT_EQ(stats.transparentCacheTrashing, 0);
	EXPECT_EQ(stats.lightmapBufferTrashing, 0);

	// Every quarter of the 2D page used in one frame, then a fifth texture:
	// the page throws out what the frame used.
	std::vector<CObj<NGfx::CTexture>> quarters;
	for (int i = 0; i < 4; ++i)
		quarters.push_back(NGfx::MakeTexture(512, 512, 1, 0, NGfx::TEXTURE_2D_PAGE, 0));
	for (CObj<NGfx::CTexture> &quarter : quarters)
		quarter->Touch();
	CObj<NGfx::CTexture> fifth = NGfx::MakeTexture(512, 512, 1, 0, NGfx::TEXTURE_2D_PAGE, 0);
	ASSERT_TRUE(IsValid(fifth));
	ASSERT_EQ(GFX_OK, NGScene::EndFrame());
	stats = Stats();
	EXPECT_EQ(stats.textureCacheTrashing, 1);
	EXPECT_EQ(stats.transparentCacheTrashing, 0);
	EXPECT_EQ(stats.staticGeometryTrashing, NGfx::IsStaticGeometryThrashing() ? 1 : 0);
	EXPECT_EQ(stats.dynamicGeometryTrashing, NGfx::IsDynamicGeometryThrashing() ? 1 : 0);
	ASSERT_EQ(GFX_OK, NGScene::EndFrame());
	EXPECT_EQ(Stats().textureCacheTrashing, 0);
}
} // namespace
