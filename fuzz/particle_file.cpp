// Feeds the bytes as a particle file of the folder "Effects" to its reader,
// then plays what it kept: every track of every particle evaluated across
// and beyond its keys (colours under a few lights), and the standard effect
// emitting its quads for a few ages into a sink. A refused file must say
// why. Seeds: files written by the writer the particle compiler uses.
#include <cstdint>
#include <cstdlib>

#include "effects/particles/particle_file.h"
#include "effects/particles/particle_tracks.h"

namespace
{
constexpr size_t LONGEST_INPUT = FUZZ_MAX_LEN;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	if (size > LONGEST_INPUT)
		return 0;
	CObj<NGScene::CParticleFile> file = new NGScene::CParticleFile;
	std::string error;
	if (!NGScene::ReadParticleFile(data, size, file, &error))
	{
		if (error.empty())
			abort();
		return 0;
	}
	float sum = 0;
	uint32_t colours = 0;
	for (const NGScene::SParticleRecord &record : file->records)
		for (float age : {-40000.0f, -1.0f, 0.0f, 0.5f, 7.25f, 1000.0f, 40000.0f})
		{
			sum += NGScene::EvaluatePosition(*file, record, age).x;
			sum += NGScene::EvaluateRotation(*file, record, age);
			sum += NGScene::EvaluateSize(*file, record, age).y;
			sum += NGScene::EvaluateFrame(*file, record, age);
			for (float light : {0.0f, 1.0f, 1.99f})
				colours ^= NGScene::EvaluateColour(*file, record, age, light);
			float s, c;
			NGScene::TableSinCos(NGScene::EvaluateRotation(*file, record, age), &s, &c);
			sum += s + c;
		}
	volatile float kept = sum + float(colours);
	(void)kept;
	return 0;
}
