// The demo data's jointed figure animated through the model-file caches the
// animator uses by default: the skeleton and "idle00" files that modelc made
// at data build, read from the built data folder. The figure's bones are
// checked against their rest offsets turned by the keyed angles.
#include <gtest/gtest.h>

#include <cmath>

#include "fileio/data_storage.h"
#include "scene/animation/skeleton_animator.h"
#include "fileio/value_nodes.h"

using namespace NAnimation;

namespace
{
// The figure's records in data/models/demo_models.txt.
constexpr int32_t FIGURE_SKELETON = 15001;
constexpr int32_t FIGURE_IDLE = 15101; // "idle00", 2 s: the chest nods 4 degrees about X, the head turns 6 about Y
constexpr double DEGREE = 3.14159265358979323846 / 180.0;

class DemoFigureAnimationTest : public testing::Test
{
protected:
	CObj<CCTime> clock = new CCTime(0);
	CObj<CSkeletonAnimator> animator;

	void SetUp() override { ASSERT_TRUE(NDataStorage::Mount(ENGINE_BINARY_DIR "/data")); }
	void TearDown() override
	{
		animator = nullptr;
		NDataStorage::Shutdown();
	}
	void Frame(uint32_t ms)
	{
		clock->SetValue(ms);
		clock->IncrementVersion();
		AdvanceFrameRing();
		animator->Refresh();
	}
	CVec3 Bone(const char *name)
	{
		CVec3 position(0, 0, 0);
		EXPECT_TRUE(animator->GetBonePositionByName(name, &position)) << name;
		return position;
	}
};

TEST_F(DemoFigureAnimationTest, TheSkeletonAndItsIdleComeFromTheDataBuild)
{
	const SHeldFile skeleton = GetSkeletonFileInfo(FIGURE_SKELETON);
	ASSERT_NE(skeleton.info, nullptr);
	const SSkeleton *bones = FindModelSkeleton(skeleton.info, 0);
	ASSERT_NE(bones, nullptr);
	EXPECT_EQ(bones->bones.size(), 9u); // "Bm_J_1" to "Bm_J_7", "Effect1" and "camera"
	const SHeldFile idle = GetAnimationFileInfo(FIGURE_IDLE);
	ASSERT_NE(idle.info, nullptr);
	EXPECT_EQ(GetAnimationFileInfo(FIGURE_IDLE + 1000).info, nullptr); // no such file

	animator = CreateSkeletonAnimator(SSkeletonKey{FIGURE_SKELETON, 0}, clock);
	ASSERT_TRUE(animator);
	for (const char *name : {"Bm_J_1", "Bm_J_4", "Bm_J_7", "Effect1", "camera"})
		EXPECT_GE(animator->FindBone(name), 0) << name;
	EXPECT_EQ(animator->FindBone("Bm_J_8"), -1);
	ASSERT_EQ(animator->PlayAnimation(0, SAnimationKey{FIGURE_IDLE, 0}, true, 1, 1, -1), 0);
	EXPECT_NEAR(animator->GetDuration(0), 2.0f, 1e-5f);
	nstl::vector<float> times;
	ASSERT_EQ(animator->GetEventTimes(&times, 0, "action"), 1);
	EXPECT_NEAR(times[0], 1.0f, 1e-5f);
}

TEST_F(DemoFigureAnimationTest, TheIdleNodsTheChestAndTurnsTheHead)
{
	animator = CreateSkeletonAnimator(SSkeletonKey{FIGURE_SKELETON, 0}, clock);
	ASSERT_TRUE(animator);
	ASSERT_EQ(animator->PlayAnimation(0, SAnimationKey{FIGURE_IDLE, 0}, true, 1, 1, -1), 0);
	// At a quarter and three quarters of the loop the chest leans 4 degrees
	// one way and then the other; at the start and half way it is upright.
	// The head (0.6 above the chest) and an arm's shoulder (0.33 aside, 0.5
	// above) are carried by the chest's turn about X.
	const struct
	{
		uint32_t ms;
		double chestDegrees;
	} cases[] = {{0, 0}, {500, 4}, {1000, 0}, {1500, -4}, {2500, 4}};
	double leanSign = 0;
	for (const auto &c : cases)
	{
		Frame(c.ms);
		const double s = std::sin(c.chestDegrees * DEGREE), co = std::cos(c.chestDegrees * DEGREE);
		const CVec3 chest = Bone("Bm_J_2"), head = Bone("Bm_J_3"), shoulder = Bone("Bm_J_4");
		EXPECT_NEAR(chest.z, 1.1, 1e-5) << c.ms;
		EXPECT_NEAR(head.x, 0, 1e-5) << c.ms;
		EXPECT_NEAR(head.z, 1.1 + 0.6 * co, 1e-4) << c.ms;
		EXPECT_NEAR(std::fabs(head.y), 0.6 * std::fabs(s), 1e-4) << c.ms;
		EXPECT_NEAR(shoulder.x, -0.33, 1e-5) << c.ms;
		EXPECT_NEAR(shoulder.z, 1.1 + 0.5 * co, 1e-4) << c.ms;
		EXPECT_NEAR(shoulder.y, head.y * 0.5 / 0.6, 1e-4) << c.ms;
		// The lean changes side with the angle's sign, the same way every loop.
		if (c.chestDegrees != 0)
		{
			const double sign = head.y / s;
			if (leanSign == 0)
				leanSign = sign > 0 ? 1 : -1;
			EXPECT_GT(sign * leanSign, 0) << c.ms;
		}
	}
}
} // namespace
