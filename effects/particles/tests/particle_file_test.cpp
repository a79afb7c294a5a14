// Particle files: what the writer makes reads back key for key; a damaged
// file (short, a count or an offset past the end, a track without keys, a
// duration that is not a number) is refused with a reason, and no cut of a
// good file is ever read past its end.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <cstring>
#include <limits>

#include "effects/particles/particle_file.h"
#include "effects/particles/particle_file_writer.h"
#include "effects/particles/particle_tracks.h"

using namespace NGScene;

namespace
{
SParticleFileSource TwoParticles()
{
	SParticleFileSource source;
	source.headerWord = 7;
	source.duration = 2.5f;
	source.ticksPerSecond = 20;
	SParticleSource a;
	a.birth = 0;
	a.death = 30;
	a.positions = {{0, CVec3(0, 0, 0)}, {10, CVec3(1, 2, 3)}};
	a.rotations = {{0, 0.5f}};
	a.sizes = {{0, CVec2(1, 2)}, {20, CVec2(3, 4)}};
	a.colours = {{0, 0xFF102030u}};
	a.frames = {{0, 0}, {5, 1}, {9, 2}};
	SParticleSource b = a;
	b.birth = 5;
	b.positions = {{5, CVec3(-1, -1, -1)}};
	source.particles = {a, b};
	return source;
}

template <class T> void Poke(std::vector<uint8_t> *bytes, size_t at, T value) { std::memcpy(bytes->data() + at, &value, sizeof(T)); }
} // namespace

TEST(ParticleFile, WrittenFileReadsBackKeyForKey)
{
	const std::vector<uint8_t> bytes = WriteParticleFile(TwoParticles());
	CObj<CParticleFile> file = new CParticleFile;
	std::string error;
	ASSERT_TRUE(ReadParticleFile(bytes.data(), bytes.size(), file, &error)) << error;
	EXPECT_EQ(file->headerWord, 7);
	EXPECT_EQ(file->duration, 2.5f);
	EXPECT_EQ(file->ticksPerSecond, 20.0f);
	ASSERT_EQ(file->GetCount(), 2);
	EXPECT_EQ(file->records[1].birth, 5);
	EXPECT_EQ(file->records[1].death, 30);
	const SParticleRecord &a = file->records[0];
	EXPECT_EQ(a.tracks[TRACK_FRAME].count, 3u);
	// Keys are where the writer put them: at their ticks the values come back.
	EXPECT_EQ(EvaluatePosition(*file, a, 10), CVec3(1, 2, 3));
	EXPECT_EQ(EvaluatePosition(*file, file->records[1], 99), CVec3(-1, -1, -1));
	EXPECT_EQ(EvaluateSize(*file, a, 20), CVec2(3, 4));
	EXPECT_EQ(EvaluateRotation(*file, a, 13), 0.5f);
	EXPECT_EQ(EvaluateFrame(*file, a, 5.5f), 1);
	EXPECT_EQ(EvaluateColour(*file, a, 4, 1.0f), 0xFF102030u);
}

TEST(ParticleFile, DamagedFilesAreRefusedWithAReason)
{
	const std::vector<uint8_t> good = WriteParticleFile(TwoParticles());
	struct SCase
	{
		const char *name;
		std::function<void(std::vector<uint8_t> *)> damage;
		const char *reason;
	};
	const SCase cases[] = {
		{"short header", [](std::vector<uint8_t> *b) { b->resize(15); }, "16-byte header"},
		{"count past the end", [](std::vector<uint8_t> *b) { Poke<int32_t>(b, 12, 1000); }, "does not fit"},
		{"negative count", [](std::vector<uint8_t> *b) { Poke<int32_t>(b, 12, -1); }, "does not fit"},
		{"records cut", [](std::vector<uint8_t> *b) { b->resize(16 + 34 + 20); }, "does not fit"},
		{"offset past the end", [](std::vector<uint8_t> *b) { Poke<uint32_t>(b, 16 + 4 + 2, 0xFFFFFFF0u); }, "outside the file"},
		{"too many keys", [](std::vector<uint8_t> *b) { Poke<uint16_t>(b, 16 + 34 + 28, 60000); }, "outside the file"},
		{"track without keys", [](std::vector<uint8_t> *b) { Poke<uint16_t>(b, 16 + 22, 0); }, "has no keys"},
		{"duration not a number", [](std::vector<uint8_t> *b) { Poke<float>(b, 4, std::numeric_limits<float>::quiet_NaN()); }, "not a number"},
	};
	for (const SCase &c : cases)
	{
		std::vector<uint8_t> bytes = good;
		c.damage(&bytes);
		CObj<CParticleFile> file = new CParticleFile;
		std::string error;
		EXPECT_FALSE(ReadParticleFile(bytes.data(), bytes.size(), file, &error)) << c.name;
		EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
	}
}

TEST(ParticleFile, EveryCutOfAGoodFileIsRefusedOrReadWithinIt)
{
	const std::vector<uint8_t> good = WriteParticleFile(TwoParticles());
	for (size_t size = 0; size < good.size(); ++size)
	{
		// A copy of exactly that size, so that a read past it is caught by the sanitizers.
		std::vector<uint8_t> cut(good.begin(), good.begin() + static_cast<long>(size));
		CObj<CParticleFile> file = new CParticleFile;
		std::string error;
		EXPECT_FALSE(ReadParticleFile(cut.data(), cut.size(), file, &error)) << size;
	}
}
