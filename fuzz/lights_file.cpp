// Feeds the bytes as a "Lights" file to the animated lights' reader, then
// samples every track it kept across and beyond its keys and works out the
// description's phases over a few loop settings. A refused file must say why.
// Seeds: a torch and a file with one key per track, written by the writer
// the data tools use.
#include <cstdint>
#include <cstdlib>

#include "scene/lights/anim_light_info.h"
#include "scene/lights/light_animator.h"

namespace
{
constexpr size_t LONGEST_INPUT = FUZZ_MAX_LEN;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	if (size > LONGEST_INPUT)
		return 0;
	CObj<NGScene::CAnimLightInfo> info = new NGScene::CAnimLightInfo;
	nstl::string error;
	if (!NGScene::ReadLightsFile(data, static_cast<int>(size), info, &error) && error.empty())
		abort();
	float sum = 0;
	for (float frame : {-40000.0f, -1.0f, 0.0f, 0.5f, 7.0f, 1000.0f, 40000.0f})
	{
		sum += NGScene::SampleKeys(info->positionKeys, frame).x;
		sum += NGScene::SampleKeys(info->colorKeys, frame).y;
		sum += NGScene::SampleKeys(info->radiusKeys, frame);
	}
	for (float period : {0.0f, 0.5f})
		for (int32_t loops : {0, 3})
			sum += NGScene::GetLightPhase(2.5f, period, loops, info->activeStart, info->activeEnd).local;
	volatile float kept = sum;
	(void)kept;
	return 0;
}
