// The demo's lights: every "Lights" file the data build made reads without
// fault, and the demo effects put their lights into a light state (the
// spell's empty entry skipped) while their animations shine.
#include <gtest/gtest.h>

#include "fileio/data_storage.h"
#include "fileio/file_requests.h"
#include "misc/class_registry.h"
#include "scene/lights/effect_lights.h"
#include "scene/nodes/scene_nodes.h"

LINK_REGISTRATION_UNIT(SceneRecords)

namespace
{
using namespace NGScene;

class DemoLightsTest : public testing::Test
{
protected:
	void SetUp() override
	{
		ASSERT_TRUE(NDataStorage::Mount(ENGINE_BINARY_DIR "/data"));
		NDb::PostLoadAll();
	}
	void TearDown() override
	{
		ClearFrameRing();
		NDataStorage::Shutdown();
	}
};

TEST_F(DemoLightsTest, EveryLightsFileReads)
{
	for (int32_t record : {4421, 4501, 4502})
	{
		CObj<CFileRequest> request = new CFileRequest("Lights", record);
		ASSERT_TRUE(request->Wait()) << record;
		CObj<CAnimLightInfo> info = new CAnimLightInfo;
		nstl::string error;
		EXPECT_TRUE(ReadLightsFile(request->GetStream().GetBuffer(), request->GetStream().GetSize(), info, &error))
			<< record << ": " << error.c_str();
		EXPECT_GT(info->activeEnd, info->activeStart) << record;
		EXPECT_FALSE(info->radiusKeys.empty()) << record;
	}
	for (int32_t record : {4501, 4502})
		EXPECT_NE(NDb::Get<NDb::SAnimLight>(record), nullptr) << record;
}

TEST_F(DemoLightsTest, TheSpellsLightsShineInTheLightState)
{
	const NDb::SEffect *spell = NDb::Get<NDb::SEffect>(4522);
	ASSERT_NE(spell, nullptr);
	ASSERT_EQ(spell->LightInstances.size(), 3u);
	CObj<CCTime> time = new CCTime(0);
	const nstl::vector<SEffectLight> lights = CreateEffectLights(spell, time, nullptr, 0);
	ASSERT_EQ(lights.size(), 2u);
	CObj<CLightStateNode> state = new CLightStateNode;
	AddEffectLights(lights, state);
	const struct
	{
		uint32_t ms;
		size_t shining;
	} frames[] = {
		{100, 1},  // the brazier; the flash waits for its delay
		{400, 2},  // both
		{1150, 1}, // the flash between its flashes
		{2400, 2}, // its third
		{3400, 1}, // over: only the brazier, which loops for ever
		{9000, 1},
	};
	for (const auto &f : frames)
	{
		time->SetValue(f.ms);
		time->IncrementVersion();
		// Two frames: the first reads a file asked for the first time.
		for (int i = 0; i < 2; ++i)
		{
			AdvanceFrameRing();
			state->Refresh();
		}
		EXPECT_EQ(state->GetValue().dynamicLights.size(), f.shining) << f.ms;
	}
}
} // namespace
