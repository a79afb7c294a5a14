// The effects the world plays for spells (the hero's bolt, the bursts on a
// spell's target) come with particle files in the demo data: every particle
// instance of those effects names a particle record whose file particlec
// wrote, which reads back whole, lasts and holds particles, and its textures
// are records of the data.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "effects/particles/particle_file.h"
#include "fileio/data_storage.h"
#include "fileio/resource_db.h"
#include "misc/class_registry.h"
#include "scene/records/effect_records.h"

LINK_REGISTRATION_UNIT(SceneRecords)

using namespace NGScene;

namespace
{
// The bolt the combat hero flies, and the bursts on enemy and on allied targets.
constexpr int32_t SPELL_EFFECTS[] = {238, 66031, 66032};

class DemoEffectsTest : public testing::Test
{
protected:
	void SetUp() override
	{
		NDb::ClearCache();
		ASSERT_TRUE(NDataStorage::Mount(ENGINE_BINARY_DIR "/data/"));
		NDb::PostLoadAll();
	}
	void TearDown() override
	{
		NDb::ClearCache();
		NDataStorage::Shutdown();
	}
};
} // namespace

TEST_F(DemoEffectsTest, SpellEffectsHaveParticleFilesThatRead)
{
	for (int32_t number : SPELL_EFFECTS)
	{
		const NDb::SEffect *effect = NDb::Get<NDb::SEffect>(number);
		ASSERT_TRUE(effect) << number << ": the demo data is not built";
		ASSERT_FALSE(effect->ParticleInstances.empty()) << number;
		for (const auto &instance : effect->ParticleInstances)
		{
			ASSERT_TRUE(instance) << number;
			const NDb::SParticle *particle = instance->Particle.GetPtr();
			ASSERT_TRUE(particle) << number;
			EXPECT_GT(particle->Bound.radius, 0) << number;
			ASSERT_FALSE(instance->Textures.empty()) << number;
			for (const auto &texture : instance->Textures)
				EXPECT_TRUE(texture) << number;

			const std::string path = std::string(ENGINE_BINARY_DIR "/data/bin/Effects/") + std::to_string(particle->GetRecordNumber());
			std::ifstream in(path, std::ios::binary);
			ASSERT_TRUE(in) << path;
			const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
			CObj<CParticleFile> file = new CParticleFile;
			std::string error;
			ASSERT_TRUE(ReadParticleFile(bytes.data(), bytes.size(), file, &error)) << path << ": " << error;
			EXPECT_GT(file->GetCount(), 0) << path;
			EXPECT_GT(file->duration, 0) << path;
			EXPECT_GT(file->ticksPerSecond, 0) << path;
		}
	}
}
