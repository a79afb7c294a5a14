// The particle and rain animators ask to be recalculated only when a node
// they watch moved, and keep their fields through a save and load.
#include <gtest/gtest.h>

#include "fileio/data_stream.h"
#include "fileio/structure_saver.h"
#include "scene/particle_animators.h"

using namespace NGScene;

namespace
{
template <class T> CObj<T> SavedAndLoaded(CObj<T> object)
{
	CMemoryStream stream;
	{
		CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_WRITE);
		saver->AddObj(1, &object);
	}
	stream.Seek(0);
	CObj<T> loaded;
	CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_READ);
	saver->AddObj(1, &loaded);
	return loaded;
}
} // namespace

TEST(ParticleAnimators, ParticleAnimatorRecalculatesOnlyWhenAWatchedNodeMoved)
{
	CObj<CCInt> time = new CCInt(0);
	CObj<CMSRNode> transform = new CMSRNode;
	CObj<CParticlesLoader> particles = new CParticlesLoader;
	CObj<CParticleAnimator> animator = new CParticleAnimator(SRecordRef{0x1234, 7}, 500, nullptr, time, particles, transform, 1, 0);
	AdvanceFrameRing();
	EXPECT_TRUE(animator->NeedUpdate()); // every seen version starts at 0
	// Rows: which node moves before the frame, and whether the animator must recalculate.
	struct SCase
	{
		CVersioningBase *moved;
		bool expected;
	};
	const SCase cases[] = {{nullptr, false}, {time.GetPtr(), true}, {transform.GetPtr(), true}, {particles.GetPtr(), true}, {nullptr, false}};
	for (const SCase &c : cases)
	{
		if (c.moved)
			c.moved->IncrementVersion();
		AdvanceFrameRing();
		EXPECT_EQ(animator->NeedUpdate(), c.expected);
	}
	// A change in one node is noticed even when another changed too (all are refreshed).
	time->IncrementVersion();
	transform->IncrementVersion();
	AdvanceFrameRing();
	EXPECT_TRUE(animator->NeedUpdate());
	AdvanceFrameRing();
	EXPECT_FALSE(animator->NeedUpdate());
}

TEST(ParticleAnimators, RainAnimatorWatchesTimeAndCameraPosition)
{
	CObj<CCInt> time = new CCInt(0);
	CObj<CCVec4> camera = new CCVec4(CVec4(0, 0, 10, 1));
	CObj<CRainAnimator> rain = new CRainAnimator(time, camera, nullptr);
	AdvanceFrameRing();
	EXPECT_TRUE(rain->NeedUpdate());
	AdvanceFrameRing();
	EXPECT_FALSE(rain->NeedUpdate());
	camera->IncrementVersion();
	AdvanceFrameRing();
	EXPECT_TRUE(rain->NeedUpdate());
}

TEST(ParticleAnimators, SavedAndLoadedKeepTheirFields)
{
	CObj<CCInt> time = new CCInt(40);
	CObj<CParticlesLoader> particles = new CParticlesLoader;
	particles->SetKey(31);
	CObj<CParticleAnimator> animator = new CParticleAnimator(SRecordRef{0x1234, 7}, 500, time, time, particles, new CMSRNode, 1, 0);
	animator->GetTextures().push_back(new CCInt(3));
	CObj<CParticleAnimator> loaded = SavedAndLoaded(animator);
	ASSERT_TRUE(loaded);
	EXPECT_EQ(loaded->GetStartTime(), 500);
	EXPECT_EQ(loaded->GetInstance().classId, 0x1234);
	EXPECT_EQ(loaded->GetInstance().number, 7);
	EXPECT_EQ(loaded->GetTextures().size(), 1u);
	AdvanceFrameRing();
	EXPECT_TRUE(loaded->NeedUpdate());

	CObj<CRainAnimator> rain = new CRainAnimator(time, new CCVec4(CVec4(1, 2, 3, 1)), nullptr);
	CObj<CRainAnimator> rainLoaded = SavedAndLoaded(rain);
	ASSERT_TRUE(rainLoaded);
	EXPECT_EQ(rainLoaded->GetLastTime(), 0);
}
