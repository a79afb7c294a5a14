// Figures timed by the demo animation files: durations and marks scale with
// the speed played at; a model without a skeleton gets no animator, an
// animation without a file cannot be played.
#include <gtest/gtest.h>

#include "anim/model_file_loaders.h"
#include "fileio/animation_file_share.h"
#include "fileio/data_storage.h"
#include "fileio/file_requests.h"
#include "transport/figure_timing.h"
#include "world/records/db_external_records.h"
#include "world/view/figure_animator.h"

namespace
{
class FigureTimingTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		NDb::ClearCache();
		ASSERT_TRUE(NDataStorage::Mount(ENGINE_BINARY_DIR "/data"));
		NDb::PostLoadAll();
	}
	void TearDown() override
	{
		NAnimation::GetAnimFileShare().Clear();
		NGScene::StepPrecaches();
		NDataStorage::Shutdown();
		NDb::ClearCache();
	}
};

TEST_F(FigureTimingTest, DemoAnimationsTimeTheFigures)
{
	NWorld::TFigureAnimatorFactory previous = NWorld::SetFigureAnimatorFactory(&NWorld::CreateFileFigureAnimator);
	CObj<NWorld::IFigureAnimator> animator = NWorld::CreateFigureAnimator(NDb::Get<NDb::SModel>(15001));
	ASSERT_TRUE(IsValid(animator));
	// "attack" lasts 1.2 s and marks its blow at half time; "death" lasts 1.5 s.
	const struct
	{
		int32_t animation;
		float speed;
		float seconds;
		const char *mark;
		float markTime;
	} cases[] = {
		{15103, 1, 1.2f, "action", 0.6f},
		{15103, 2, 0.6f, "action", 0.3f},
		{15103, 1, 1.2f, "E_cut", 1.08f},
		{15104, 1, 1.5f, "action", 0.9f},
		{15101, 0.5f, 4.0f, "action", 2.0f},
	};
	for (const auto &c : cases)
	{
		const int32_t handle = animator->PlayAnimation(0, NDb::Get<NDb::SBasicSkelAnim>(c.animation), c.speed, -1);
		ASSERT_GE(handle, 0) << c.animation;
		EXPECT_FLOAT_EQ(animator->GetDuration(handle), c.seconds) << c.animation;
		nstl::vector<float> times;
		ASSERT_EQ(animator->GetTextKeyTimes(&times, handle, c.mark), 1) << c.animation << " " << c.mark;
		EXPECT_NEAR(times[0], c.markTime, 1e-5f) << c.animation << " " << c.mark;
	}
	nstl::vector<float> times;
	EXPECT_EQ(animator->GetTextKeyTimes(&times, 0, "no such mark"), 0);
	EXPECT_EQ(animator->GetDuration(99), 0);
	// A record without a file (a model record's number names no animation file).
	EXPECT_EQ(animator->PlayAnimation(0, NDb::GetOrCreate<NDb::SBasicSkelAnim>(424242), 1, -1), -1);
	EXPECT_EQ(NWorld::CreateFigureAnimator(NDb::Get<NDb::SModel>(17001)), nullptr);
	NWorld::SetFigureAnimatorFactory(previous);
}
} // namespace
