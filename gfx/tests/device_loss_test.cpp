// Frame end, device loss and reset, the window's size and the frame lag.
#include "gfx/tests/gfx_test_support.h"

#include "gfx/device_objects.h"
#include "gfx/frame.h"
#include "gfx/gfx_query.h"

namespace NGfxTest
{
namespace
{
class GfxFrameTest : public CGfxDeviceTest
{
};

TEST_F(GfxFrameTest, EndFramePresentsAndBeginsTheNextScene)
{
	UseProfile(SRecordingProfile::Default());
	ASSERT_TRUE(Start());
	CRecordingDevice *device = Device();
	device->SetRecording(true);
	NGfx::GetDrawnTriangleCount() = 17;
	EXPECT_EQ(NGfx::EndFrame(), GFX_OK);
	EXPECT_EQ(device->GetPresentCount(), 1);
	EXPECT_TRUE(device->IsInScene());
	EXPECT_EQ(NGfx::GetDrawnTriangleCount(), 0);
	const std::vector<std::string> expected = {"EndScene", "Present", "BeginScene"};
	EXPECT_EQ(device->GetLog(), expected);
	EXPECT_TRUE(NGfx::IsDeviceReady());
}

TEST_F(GfxFrameTest, LostDeviceIsResetWithEveryDefaultPoolResourceMadeAgain)
{
	UseProfile(SRecordingProfile::Default());
	Set("gfx_depth_tex_resolution", NGlobal::CValue(1024));
	ASSERT_TRUE(Start());
	CRecordingDevice *device = Device();
	const int32_t generation = NGfx::GetDeviceGeneration();
	// At least the depth surfaces of the two target sizes (512 and 1024),
	// beside the buffers of the resources layer.
	const int defaultPoolResources = device->GetDefaultPoolResourceCount();
	EXPECT_GE(defaultPoolResources, 2);
	NGfx::EndFrame();
	CObj<NGfx::CQuery> occlusion = NGfx::CreateOcclusionQuery();
	ASSERT_TRUE(IsValid(occlusion));

	device->LoseDevice();
	NGfx::EndFrame();
	EXPECT_FALSE(NGfx::DidLastPresentSucceed());
	// Lost and not yet resettable: no frame, no reset.
	EXPECT_FALSE(NGfx::IsDeviceReady());
	EXPECT_FALSE(NGfx::IsDeviceReady());
	EXPECT_EQ(device->GetResetCount(), 0);

	device->MakeResettable();
	const int depthSurfacesMade = device->GetCallCount("CreateDepthStencilSurface");
	ASSERT_TRUE(NGfx::IsDeviceReady());
	EXPECT_EQ(device->GetResetCount(), 1);
	EXPECT_EQ(device->GetState(), RDS_OPERATIONAL);
	EXPECT_EQ(NGfx::GetDeviceGeneration(), generation + 1);
	// The device accepts a reset only with every default-pool resource released;
	// afterwards they are all there again.
	EXPECT_EQ(device->GetCallCount("CreateDepthStencilSurface"), depthSurfacesMade + 2);
	EXPECT_EQ(device->GetDefaultPoolResourceCount(), defaultPoolResources);
	EXPECT_NE(NGfx::GetTargetDepthSurface(1024), nullptr);
	EXPECT_NE(NGfx::GetBackBufferSurface(), nullptr);
	// Queries die with the device; their holders see it.
	EXPECT_FALSE(IsValid(occlusion));
	EXPECT_TRUE(device->IsInScene());
	EXPECT_EQ(NGfx::EndFrame(), GFX_OK);
	EXPECT_TRUE(NGfx::DidLastPresentSucceed());
}

TEST_F(GfxFrameTest, ResetWaitsWhileTheProgramHoldsADefaultPoolResource)
{
	UseProfile(SRecordingProfile::Default());
	ASSERT_TRUE(Start());
	CRecordingDevice *device = Device();
	TGfxPtr<IGfxVertexBuffer> held;
	ASSERT_EQ(device->CreateVertexBuffer(256, USAGE_WRITEONLY, 0, POOL_DEFAULT, held.GetAddressForWrite()), GFX_OK);
	device->LoseDevice();
	NGfx::EndFrame();
	device->MakeResettable();
	TakeConsoleLines();
	EXPECT_FALSE(NGfx::IsDeviceReady());
	std::vector<std::string> lines = TakeConsoleLines();
	ASSERT_FALSE(lines.empty());
	EXPECT_EQ(lines.back(), "ERROR: Device reset failed.. CODE: GFXERR_INVALIDCALL. DESCRIPTION: The call is not valid in the device's present state or with these arguments.");
	held.Reset();
	EXPECT_TRUE(NGfx::IsDeviceReady());
}

TEST_F(GfxFrameTest, WindowSizeChangesResetTheBackBuffer)
{
	UseProfile(SRecordingProfile::Default());
	Set("gfx_fullscreen", NGlobal::CValue(0));
	ASSERT_TRUE(Start());
	CRecordingDevice *device = Device();
	EXPECT_EQ(device->GetPresentParameters().windowed, 1);
	const int resets = device->GetResetCount();
	// The mode set sized the window; nothing changed since.
	NGfx::CheckWindowSize();
	EXPECT_EQ(device->GetResetCount(), resets);

	system->GetProfile().windowClientWidth = 640;
	system->GetProfile().windowClientHeight = 400;
	NGfx::CheckWindowSize();
	EXPECT_EQ(device->GetResetCount(), resets + 1);
	EXPECT_EQ(device->GetPresentParameters().backBufferWidth, 640u);
	EXPECT_EQ(device->GetPresentParameters().backBufferHeight, 400u);

	// A minimised window (0 x 0) and a hidden one never reset.
	system->GetProfile().windowClientWidth = 0;
	system->GetProfile().windowClientHeight = 0;
	NGfx::CheckWindowSize();
	system->GetProfile().windowClientWidth = 300;
	system->GetProfile().windowClientHeight = 200;
	system->GetProfile().windowVisible = false;
	NGfx::CheckWindowSize();
	EXPECT_EQ(device->GetResetCount(), resets + 1);
}

TEST_F(GfxFrameTest, FrameLagIsClampedAndLimitsQueriesInFlight)
{
	UseProfile(SRecordingProfile::Default());
	ASSERT_TRUE(Start());
	ASSERT_TRUE(NGfx::AreEventQueriesAvailable());
	const std::pair<int, int32_t> cases[] = {{0, 1}, {1, 1}, {2, 2}, {3, 3}, {7, 3}, {-4, 1}};
	for (const auto &c : cases)
	{
		Set("gfx_lag", NGlobal::CValue(c.first));
		EXPECT_EQ(NGfx::GetLag(), c.second) << c.first;
		for (int frame = 0; frame < 6; ++frame)
			NGfx::EndFrame();
		// One query per frame that may lag, and the newest one still open.
		EXPECT_EQ(NGfx::GetFrameLagQueryCount(), c.second + 1) << c.first;
	}
}

TEST_F(GfxFrameTest, WithoutEventQueriesTheLagIsThree)
{
	SRecordingProfile profile = SRecordingProfile::Default();
	profile.eventQueries = false;
	UseProfile(profile);
	ASSERT_TRUE(Start());
	Set("gfx_lag", NGlobal::CValue(1));
	EXPECT_EQ(NGfx::GetLag(), 3);
	NGfx::EndFrame();
	NGfx::EndFrame();
	EXPECT_EQ(NGfx::GetFrameLagQueryCount(), 0);
}

TEST_F(GfxFrameTest, VertexCacheSizeComesFromTheDriversAnswer)
{
	SRecordingProfile profile = SRecordingProfile::Default();
	profile.vertexCacheSize = 16;
	UseProfile(profile);
	ASSERT_TRUE(Start());
	EXPECT_EQ(NGfx::GetVertexCacheSize(), 16);
	NGfx::Shutdown();
	profile.vertexCacheSize = 0;
	UseProfile(profile);
	// A driver without an answer leaves the size as it was.
	ASSERT_TRUE(Start());
	EXPECT_EQ(NGfx::GetVertexCacheSize(), 16);
}
} // namespace
} // namespace NGfxTest
