// Render-target sets handing out and taking back the least recently used
// buffer, and named textures, on the recording device.
#include "gfx/tests/texture_test_support.h"

namespace NGfxTest
{
namespace
{
using namespace NGfx;

class RenderTargetSetsTest : public CTextureTest
{
protected:
	// A fixed-function adapter: the mode set adds no targets of its own.
	bool StartWithTargets(const SDisplayMode &requests)
	{
		UseProfile(SRecordingProfile::Adapter(0x0DEF, 2, 0, 0, 128));
		return StartWith(requests);
	}

	static SDisplayMode TwoTargets()
	{
		SDisplayMode requests;
		requests.targets.push_back(STargetRequest(512, "A", TFK_A8R8G8B8));
		requests.targets.push_back(STargetRequest(512, "B", TFK_A8R8G8B8));
		requests.cubeTargets.push_back(STargetRequest(64, "Sky", TFK_A8R8G8B8));
		return requests;
	}
};

TEST_F(RenderTargetSetsTest, NamedTargetsAreCountedBySizeAndFormat)
{
	SDisplayMode requests = TwoTargets();
	requests.targets.push_back(STargetRequest(256, "C", TFK_R32F));
	STargetSet counted;
	RegisterNamedTargets(requests, &counted);
	EXPECT_EQ(counted.targets.size(), 2u);
	EXPECT_EQ((counted.targets[STargetSet::TKey(512, TFK_A8R8G8B8)]), 2);
	EXPECT_EQ((counted.targets[STargetSet::TKey(256, TFK_R32F)]), 1);
	EXPECT_EQ((counted.cubeTargets[STargetSet::TKey(64, TFK_A8R8G8B8)]), 1);
	EXPECT_EQ(FindNamedTexture("nothing"), nullptr);
}

TEST_F(RenderTargetSetsTest, TwoNamesOfOneKeyGetTheTwoBuffersOfItsSet)
{
	ASSERT_TRUE(StartWithTargets(TwoTargets()));
	CTextureBuffersSet *set = GetTextureBuffersSet(512, TFK_A8R8G8B8);
	ASSERT_EQ(set->GetCount(), 2);
	CTexture *a = FindNamedTexture("A");
	CTexture *b = FindNamedTexture("B");
	ASSERT_TRUE(IsValid(a));
	ASSERT_TRUE(IsValid(b));
	EXPECT_NE(a->GetHolder(), b->GetHolder());
	EXPECT_EQ(a->GetWidth(), 512);
	EXPECT_EQ(a->GetClamp(), 1);
	EXPECT_EQ(Recorded(a)->GetUsage(), uint32_t(USAGE_RENDERTARGET));
	EXPECT_EQ(Recorded(a)->GetPool(), uint32_t(POOL_DEFAULT));
	// Found again: the same texture while it lives.
	EXPECT_EQ(FindNamedTexture("A"), a);

	CCubeTexture *sky = FindNamedCubeTexture("Sky");
	ASSERT_TRUE(IsValid(sky));
	EXPECT_EQ(sky->GetSize(), 64);
	EXPECT_EQ(sky->GetLastUse(), GetResourceFrame());
	EXPECT_EQ(GetCubemapBufferSet(64, TFK_A8R8G8B8)->GetCount(), 1);
}

TEST_F(RenderTargetSetsTest, AThirdUserWaitsUntilABufferIsTwoFramesOldThenTakesIt)
{
	ASSERT_TRUE(StartWithTargets(TwoTargets()));
	SNamedTexture handleA{nullptr, "A"};
	SNamedTexture handleB{nullptr, "B"};
	CObj<CTexture> a = GetNamedTexture(&handleA);
	CObj<CTexture> b = GetNamedTexture(&handleB);
	ASSERT_TRUE(IsValid(a) && IsValid(b));
	CTB *bufferOfA = a->GetHolder();

	// Same frame: both buffers are in use.
	EXPECT_FALSE(MakeTexture(512, 99, 7, TFK_A8R8G8B8, TEXTURE_RENDER_TARGET, 0));
	// Any unknown kind asks the render-target sets too.
	EXPECT_FALSE(MakeTexture(512, 512, 1, TFK_A8R8G8B8, 42, 0));
	// A key without named targets has no buffers at all.
	EXPECT_FALSE(MakeTexture(128, 128, 1, TFK_A8R8G8B8, TEXTURE_RENDER_TARGET, 0));

	// B is used every frame, A no longer.
	Frame();
	b->Touch();
	EXPECT_FALSE(MakeTexture(512, 512, 1, TFK_A8R8G8B8, TEXTURE_RENDER_TARGET, 0));
	Frame();
	b->Touch();
	CObj<CTexture> third = MakeTexture(512, 512, 1, TFK_A8R8G8B8, TEXTURE_RENDER_TARGET, 0);
	ASSERT_TRUE(IsValid(third));
	EXPECT_EQ(third->GetHolder(), bufferOfA);
	EXPECT_FALSE(IsValid(a));
	EXPECT_TRUE(IsValid(b));

	// The name cannot get a buffer back this frame: no texture rather than a wait.
	EXPECT_EQ(GetNamedTexture(&handleA), nullptr);
	// Two frames after the third user stopped, the name gets one again.
	Frame();
	b->Touch();
	Frame();
	b->Touch();
	CTexture *again = GetNamedTexture(&handleA);
	ASSERT_TRUE(IsValid(again));
	EXPECT_EQ(again->GetHolder(), bufferOfA);
	EXPECT_FALSE(IsValid(third));
	EXPECT_EQ(GetNamedTexture(&handleB), b.GetPtr());
}

TEST_F(RenderTargetSetsTest, LookingUpADeadNameRemakesOnlyTheDeadNames)
{
	ASSERT_TRUE(StartWithTargets(TwoTargets()));
	CObj<CTexture> a = FindNamedTexture("A");
	CObj<CTexture> b = FindNamedTexture("B");
	Frame(2);
	a->ForceDestroyContents();
	CTexture *newA = FindNamedTexture("A");
	ASSERT_TRUE(IsValid(newA));
	// B keeps its texture and its buffer.
	EXPECT_EQ(FindNamedTexture("B"), b.GetPtr());
	EXPECT_TRUE(IsValid(b));
	EXPECT_NE(newA->GetHolder(), b->GetHolder());
}

TEST_F(RenderTargetSetsTest, FrameStepForgetsDestroyedTexturesOfTheSets)
{
	ASSERT_TRUE(StartWithTargets(TwoTargets()));
	CObj<CTexture> a = FindNamedTexture("A");
	CTextureBuffersSet *set = GetTextureBuffersSet(512, TFK_A8R8G8B8);
	auto countHeld = [set]() {
		int held = 0;
		for (const auto &entry : set->GetEntries())
			held += entry.texture.GetPtr() != nullptr ? 1 : 0;
		return held;
	};
	// The first lookup makes every named texture.
	EXPECT_EQ(countHeld(), 2);
	a->ForceDestroyContents();
	EXPECT_EQ(countHeld(), 2);
	Frame();
	EXPECT_EQ(countHeld(), 1);
}

TEST_F(RenderTargetSetsTest, ANewModeRenamesTheTargets)
{
	ASSERT_TRUE(StartWithTargets(TwoTargets()));
	CObj<CTexture> a = FindNamedTexture("A");
	SDisplayMode renamed;
	renamed.targets.push_back(STargetRequest(256, "Other", TFK_A8R8G8B8));
	STargetSet counted;
	RegisterNamedTargets(renamed, &counted);
	EXPECT_EQ(FindNamedTexture("A"), nullptr);
	EXPECT_EQ((counted.targets[STargetSet::TKey(256, TFK_A8R8G8B8)]), 1);
}
} // namespace
} // namespace NGfxTest
