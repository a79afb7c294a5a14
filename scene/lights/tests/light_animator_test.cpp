// Animated lights: the phase of an instance in its loops, the animator
// playing a "Lights" file read through its loader, the lights of an effect
// record (null entries and instances without a light skipped) reaching the
// scene's light state.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "fileio/data_storage.h"
#include "misc/class_registry.h"
#include "scene/lights/effect_lights.h"
#include "scene/nodes/scene_nodes.h"

LINK_REGISTRATION_UNIT(SceneRecords)

namespace
{
using namespace NGScene;

TEST(LightPhaseTest, LoopsAndActiveInterval)
{
	const struct
	{
		float f, period;
		int32_t loops;
		float start, end;
		bool active, finished;
		float local;
	} cases[] = {
		{1.0f, 0, 0, 0, 2, true, false, 1.0f},    // no loops, inside the interval
		{2.0f, 0, 0, 0, 2, false, true, 2.0f},    // the end is exclusive, and over
		{2.2f, 1, 3, 0, 0.5f, true, false, 0.2f}, // third loop, shining
		{2.6f, 1, 3, 0, 0.5f, false, true, 0.6f}, // third loop past its interval: over
		{7.6f, 1, 3, 0, 0.5f, false, true, 5.6f}, // past the last loop: stays in it
		{7.2f, 1, 0, 0, 0.5f, true, false, 0.2f}, // endless loops never finish
		{0.1f, 1, 0, 0.5f, 0.8f, false, false, 0.1f},
	};
	for (const auto &c : cases)
	{
		const SLightPhase phase = GetLightPhase(c.f, c.period, c.loops, c.start, c.end);
		EXPECT_EQ(phase.active, c.active) << c.f;
		EXPECT_EQ(phase.finished, c.finished) << c.f;
		EXPECT_NEAR(phase.local, c.local, 1e-5f) << c.f;
	}
}

// A data folder with "bin\Lights\7" (a torch) and "bin\Lights\8" (damaged).
class LightAnimatorTest : public testing::Test
{
protected:
	std::filesystem::path folder;
	CObj<NDb::SAnimLight> torch = new NDb::SAnimLight;
	CObj<NDb::SLightInstance> instance = new NDb::SLightInstance;
	CObj<CCTime> time = new CCTime(0);

	void SetUp() override
	{
		folder = std::filesystem::temp_directory_path() / ("lights_test_" + std::to_string(getpid()));
		std::filesystem::create_directories(folder / "bin" / "Lights");
		CAnimLightInfo info;
		info.framesPerSecond = 10;
		info.activeEnd = 2;
		info.positionKeys = {{0, CVec3(0, 0, 1)}, {20, CVec3(2, 0, 1)}};
		info.colorKeys = {{0, CVec3(1, 0.5f, 0)}};
		info.radiusKeys = {{0, 4.0f}};
		const nstl::vector<uint8_t> bytes = WriteLightsFile(info);
		std::ofstream(folder / "bin" / "Lights" / "7", std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()), bytes.size());
		std::ofstream(folder / "bin" / "Lights" / "8", std::ios::binary) << "damaged";
		ASSERT_TRUE(NDataStorage::Mount((folder.string() + "/").c_str()));
		torch->SetRecordNumber(7);
		instance->AnimLight = torch.GetPtr();
		instance->Speed = 1;
		instance->Scale = 2;
		instance->Position = CVec3(10, 20, 0);
	}
	void TearDown() override
	{
		ClearFrameRing();
		NDataStorage::Shutdown();
		std::filesystem::remove_all(folder);
	}
	// Two frames at this time: a loader asked for the first time reads its
	// file in the first and builds its description in the second.
	void Step(uint32_t ms, CVersioningBase *node)
	{
		time->SetValue(ms);
		time->IncrementVersion();
		for (int frame = 0; frame < 2; ++frame)
		{
			AdvanceFrameRing();
			node->Refresh();
		}
	}
};

TEST_F(LightAnimatorTest, PlaysTheLightsFileUnderTheEffectsPlacement)
{
	CObj<CCFBTransform> effect = new CCFBTransform(MakeInstanceTransform(CVec3(100, 0, 0), CQuat(), 1));
	CObj<NDb::SEffect> record = new NDb::SEffect;
	CObj<NDb::SLightInstance> dark = new NDb::SLightInstance; // no animated light
	record->LightInstances = {NDb::CRecordRef<NDb::SLightInstance>(), dark.GetPtr(), instance.GetPtr()};
	const nstl::vector<SEffectLight> lights = CreateEffectLights(record, time, effect, 0);
	ASSERT_EQ(lights.size(), 1u);
	CLightAnimator *animator = lights[0].animator;

	CObj<CLightStateNode> state = new CLightStateNode;
	AddEffectLights(lights, state);
	Step(1000, state);
	const CAnimLight *value = animator->GetValue();
	ASSERT_NE(value, nullptr);
	EXPECT_TRUE(value->active);
	EXPECT_FALSE(value->finished);
	// Frame 10: halfway between the keys, scaled by 2, moved to (10, 20) and then by the effect.
	EXPECT_EQ(value->position, CVec3(112, 20, 2));
	EXPECT_EQ(value->radius, 8.0f);
	EXPECT_EQ(value->color, CVec3(1, 0.5f, 0));

	ASSERT_EQ(state->GetValue().dynamicLights.size(), 1u);
	EXPECT_EQ(state->GetValue().dynamicLights[0].position, CVec3(112, 20, 2));

	// At 2 s the animation is over: the light leaves the state.
	Step(2000, state);
	EXPECT_TRUE(animator->GetValue()->finished);
	EXPECT_TRUE(state->GetValue().dynamicLights.empty());
}

TEST_F(LightAnimatorTest, WaitsForItsStartAndDelay)
{
	instance->Delay = 0.5f;
	CObj<CLightAnimator> held = new CLightAnimator(instance, 1000, 1);
	CLightAnimator &animator = *held;
	animator.SetTime(time);
	animator.SetLoader(GetLightLoader(7));
	for (uint32_t now : {0u, 1200u})
	{
		Step(now, &animator);
		EXPECT_FALSE(animator.GetValue()->active) << now;
		EXPECT_FALSE(animator.GetValue()->finished) << now;
	}
	Step(1600, &animator);
	EXPECT_TRUE(animator.GetValue()->active);
}

TEST_F(LightAnimatorTest, ADamagedFileGivesALightThatNeverShines)
{
	CObj<NDb::SAnimLight> damaged = new NDb::SAnimLight;
	damaged->SetRecordNumber(8);
	instance->AnimLight = damaged.GetPtr();
	CObj<CLightAnimator> held = new CLightAnimator(instance, 0, 1);
	CLightAnimator &animator = *held;
	animator.SetTime(time);
	animator.SetLoader(GetLightLoader(8));
	Step(500, &animator);
	EXPECT_FALSE(animator.GetValue()->active);
}

} // namespace
