// The resources' frame step, their release before a device reset and their
// restoration after it, on the recording device.
#include "gfx/tests/texture_test_support.h"

#include <string>
#include <vector>

#include "gfx/texture_lock.h"
#include "gfx/texture_pages.h"

namespace NGfxTest
{
namespace
{
using namespace NGfx;

class ResourceLifecycleTest : public CTextureTest
{
protected:
	void SetUp() override
	{
		CTextureTest::SetUp();
		savedHooks = GetBufferLifecycle();
	}
	void TearDown() override
	{
		CTextureTest::TearDown();
		SetBufferLifecycle(savedHooks);
	}

	SBufferLifecycle savedHooks;
};

TEST_F(ResourceLifecycleTest, DeviceLossReleasesEveryDefaultPoolTextureAndMakesTheLayerAgain)
{
	UseProfile(SRecordingProfile::Default());
	SDisplayMode requests;
	requests.targets.push_back(STargetRequest(512, "Reflection", TFK_A8R8G8B8));
	requests.targets.push_back(STargetRequest(256, "Glow", TFK_A8R8G8B8));
	requests.cubeTargets.push_back(STargetRequest(128, "Environment", TFK_A8R8G8B8));
	ASSERT_TRUE(StartWith(requests));
	const int32_t generation = GetDeviceGeneration();

	CObj<CTexture> managed = MakeTexture(32, 32, 1, TFK_A8R8G8B8, TEXTURE_MANAGED, 0);
	{
		CTextureLock lock(managed, 0, LOCK_WRITE);
		lock.GetRow<uint32_t>(2)[3] = 0xFF010203;
	}
	CObj<CTexture> dynamic = MakeTexture(64, 64, 1, TFK_A8R8G8B8, TEXTURE_DYNAMIC, 0);
	CObj<CTexture> flat = MakeTexture(50, 50, 1, 0, TEXTURE_2D_PAGE, 0);
	CObj<CTexture> transparent = MakeTexture(50, 50, 1, 0, TEXTURE_TRANSP_PAGE, 0);
	CObj<CTexture> reflection = FindNamedTexture("Reflection");
	CObj<CTexture> glow = FindNamedTexture("Glow");
	CObj<CCubeTexture> environment = FindNamedCubeTexture("Environment");
	CObj<CTexture> page = Get2DPageTexture();
	ASSERT_TRUE(IsValid(reflection) && IsValid(glow) && IsValid(environment) && IsValid(flat) && IsValid(transparent));
	// The mode's own targets share the sets: "ParticleLight" and "DepthMap" are 512 too.
	EXPECT_EQ(GetTextureBuffersSet(512, TFK_A8R8G8B8)->GetCount(), 3);
	const int defaultPoolBefore = Device()->GetDefaultPoolResourceCount();

	// The device accepts the reset only when no default-pool resource is left.
	ASSERT_TRUE(LoseAndRestore());
	EXPECT_EQ(Device()->GetResetCount(), 1);
	EXPECT_EQ(GetDeviceGeneration(), generation + 1);

	// Everything of the default pool and every page texture is gone for its holders.
	for (CTexture *texture : {dynamic.GetPtr(), flat.GetPtr(), transparent.GetPtr(), reflection.GetPtr(), glow.GetPtr(), page.GetPtr()})
		EXPECT_FALSE(IsValid(texture));
	EXPECT_FALSE(IsValid(environment));
	// Managed textures live on with their texels.
	ASSERT_TRUE(IsValid(managed));
	EXPECT_EQ(Recorded(managed)->Level(0).ReadPixel(3, 2), 0xFF010203u);
	EXPECT_TRUE(IsInList(GetManagedTextureList(), managed.GetPtr()));

	// The layer is made again: sets, the staging ring, both pages.
	EXPECT_EQ(GetTextureBuffersSet(512, TFK_A8R8G8B8)->GetCount(), 3);
	EXPECT_EQ(GetTextureBuffersSet(256, TFK_A8R8G8B8)->GetCount(), 1);
	EXPECT_EQ(GetCubemapBufferSet(128, TFK_A8R8G8B8)->GetCount(), 1);
	EXPECT_NE(GetSurfaceRing(FMT_A8R8G8B8), nullptr);
	ASSERT_TRUE(IsValid(Get2DPageTexture()));
	EXPECT_EQ(GetPageTexture()->GetLevels(), 4);
	EXPECT_TRUE(IsValid(MakeTexture(50, 50, 1, 0, TEXTURE_2D_PAGE, 0)));
	// Named textures are made again on their next lookup.
	CTexture *newReflection = FindNamedTexture("Reflection");
	ASSERT_TRUE(IsValid(newReflection));
	EXPECT_NE(newReflection, reflection.GetPtr());
	EXPECT_TRUE(IsValid(FindNamedCubeTexture("Environment")));
	EXPECT_TRUE(IsValid(FindNamedTexture("Glow")));
	// The same default-pool resources as before, less the dynamic texture nobody asked for again.
	EXPECT_EQ(Device()->GetDefaultPoolResourceCount(), defaultPoolBefore - 1);
	EXPECT_TRUE(AreLayerResourcesRestored());
	// A second restoration without a release does nothing.
	RestoreLayerResources();
	EXPECT_EQ(GetTextureBuffersSet(512, TFK_A8R8G8B8)->GetCount(), 3);
}

TEST_F(ResourceLifecycleTest, AReleaseUnbindsEverythingItReleased)
{
	UseProfile(SRecordingProfile::Default());
	ASSERT_TRUE(StartWith());
	CObj<CTexture> dynamic = MakeTexture(64, 64, 1, TFK_A8R8G8B8, TEXTURE_DYNAMIC, 0);
	for (int32_t stage = 0; stage < 8; ++stage)
		BindTexture(stage, dynamic);
	ReleaseLayerResources();
	for (uint32_t stage = 0; stage < 8; ++stage)
		EXPECT_EQ(Device()->GetBoundTexture(stage), nullptr);
	EXPECT_EQ(Device()->GetBoundIndices(), nullptr);
	EXPECT_EQ(Device()->GetBoundStream(0), nullptr);
	EXPECT_EQ(Get2DPageTexture(), nullptr);
	EXPECT_EQ(MakeTexture(8, 8, 1, 0, TEXTURE_2D_PAGE, 0).GetPtr(), nullptr);
	EXPECT_FALSE(Is2DPageThrashing());
}

TEST_F(ResourceLifecycleTest, FrameStepCountsFramesDropsDestroyedEntriesAndStepsThePages)
{
	UseProfile(SRecordingProfile::Default());
	ASSERT_TRUE(StartWith());
	const uint32_t frame = GetResourceFrame();
	CObj<CTexture> managed = MakeTexture(8, 8, 1, TFK_A8R8G8B8, TEXTURE_MANAGED, 0);
	CObj<CTexture> dynamic = MakeTexture(8, 8, 1, TFK_A8R8G8B8, TEXTURE_DYNAMIC, 0);
	const size_t managedCount = GetManagedTextureList().size();
	managed = nullptr;
	dynamic = nullptr;
	Frame();
	EXPECT_EQ(GetResourceFrame(), frame + 1);
	EXPECT_EQ(GetManagedTextureList().size(), managedCount - 1);
	EXPECT_TRUE(GetDynamicTextureList().empty());

	// Every quarter of the 2D page used this frame, then one more: the page thrashes.
	std::vector<CObj<CTexture>> quarters;
	for (int i = 0; i < 4; ++i)
		quarters.push_back(MakeTexture(512, 512, 1, 0, TEXTURE_2D_PAGE, 0));
	for (CObj<CTexture> &quarter : quarters)
		quarter->Touch();
	CObj<CTexture> fifth = MakeTexture(512, 512, 1, 0, TEXTURE_2D_PAGE, 0);
	ASSERT_TRUE(IsValid(fifth));
	EXPECT_FALSE(Is2DPageThrashing());
	Frame();
	EXPECT_TRUE(Is2DPageThrashing());
	EXPECT_FALSE(IsTranspPageThrashing());
	Frame();
	EXPECT_FALSE(Is2DPageThrashing());
}

// The buffer side's hooks run at their places in each sequence.
std::vector<std::string> hookCalls;

TEST_F(ResourceLifecycleTest, BufferHooksRunAtTheirPlaces)
{
	SBufferLifecycle hooks;
	hooks.unlockAllBuffers = [] {
		// First: the dynamic textures are still there.
		hookCalls.push_back(GetDynamicTextureList().empty() ? "unlock (textures gone)" : "unlock");
	};
	hooks.releaseBuffers = [] { hookCalls.push_back(GetDynamicTextureList().empty() ? "release" : "release (textures left)"); };
	hooks.restoreBuffers = [] {
		// After the staging ring, before the pages.
		const bool ring = GetSurfaceRing(FMT_A8R8G8B8) != nullptr;
		const bool pages = Get2DPageSet().GetPage() != nullptr;
		hookCalls.push_back(ring && !pages ? "restore" : "restore (out of place)");
	};
	hooks.stepLinearBuffers = [](int flag) {
		hookCalls.push_back("step " + std::to_string(flag));
		return flag == 1;
	};
	hooks.stepBatches = [](bool fullFlush) { hookCalls.push_back(fullFlush ? "batches flush" : "batches"); };
	SetBufferLifecycle(hooks);
	hookCalls.clear();

	UseProfile(SRecordingProfile::Default());
	ASSERT_TRUE(StartWith());
	CObj<CTexture> dynamic = MakeTexture(8, 8, 1, TFK_A8R8G8B8, TEXTURE_DYNAMIC, 0);
	Frame();
	StepLayerResources(1);
	ReleaseLayerResources();
	const std::vector<std::string> expected = {"restore", "step 0", "batches", "step 1", "batches flush", "unlock", "release"};
	EXPECT_EQ(hookCalls, expected);
}
} // namespace
} // namespace NGfxTest
