// A particle file written by particlec, read back through the data storage
// and played by the particle animator: the emissions, particle counts, quad
// positions, sizes and colours at given times are checked against a plain
// reference of the key rules (linear key search, double arithmetic). Also
// the rules' own cases: emission lists for periods and repeats, frames,
// extrapolation, colours under light, a stopped instance and the age limit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <filesystem>
#include <fstream>

#include "console/console_buffer.h"
#include "effects/particles/particle_animation.h"
#include "effects/particles/particle_file_writer.h"
#include "effects/particles/particle_tracks.h"
#include "fileio/data_storage.h"
#include "fileio/file_requests.h"
#include "fileio/resource_db.h"
#include "misc/class_registry.h"
#include "scene/records/effect_records.h"

LINK_REGISTRATION_UNIT(EffectsParticles)

using namespace NGScene;
namespace fs = std::filesystem;

namespace
{
constexpr int32_t FILE_RECORD = 9101;
constexpr int32_t PARTICLE = 9101;
constexpr int32_t INSTANCE = 9102;

// Camera looking along +y: right is +x, up is +z.
SCameraFrame Camera()
{
	SCameraFrame frame;
	frame.right = CVec3(1, 0, 0);
	frame.up = CVec3(0, 0, 1);
	frame.forward = CVec3(0, 1, 0);
	frame.position = CVec3(0, -20, 0);
	frame.depthDirection = CVec3(0, -1, 0);
	return frame;
}

struct SQuad
{
	CVec3 corners[4];
	uint32_t colour = 0;
	float key = 0;
};

class CRecordingOutput : public IParticleOutput
{
public:
	SCameraFrame frame = Camera();
	std::vector<SQuad> quads;
	// Empty: no lighting (every particle gets 1).
	float light = -1;
	std::vector<size_t> lightRequests;

	const SCameraFrame *GetCameraFrame() override { return &frame; }
	void AddQuad(const CVec3 corners[4], uint32_t colour, const SQuadUV[4], float key) override
	{
		SQuad q;
		for (int i = 0; i < 4; ++i)
			q.corners[i] = corners[i];
		q.colour = colour;
		q.key = key;
		quads.push_back(q);
	}
	void GetPointLighting(const std::vector<CVec3> &points, std::vector<float> *out) override
	{
		lightRequests.push_back(points.size());
		if (light >= 0)
			out->assign(points.size(), light);
	}
};

// --- The plain reference ---

struct SRefKey
{
	double tick;
	std::vector<double> value;
};

struct SRefParticle
{
	int birth = 0, death = 0;
	std::vector<SRefKey> tracks[5];
};

// Reads the file with plain offsets, straight from the layout table.
std::vector<SRefParticle> ReadReference(const std::vector<uint8_t> &bytes, double *duration, double *tps)
{
	auto f32 = [&](size_t at) {
		float v;
		std::memcpy(&v, &bytes[at], 4);
		return double(v);
	};
	auto i16 = [&](size_t at) { return int(int16_t(bytes[at] | bytes[at + 1] << 8)); };
	auto u32 = [&](size_t at) { return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 | uint32_t(bytes[at + 3]) << 24; };
	*duration = f32(4);
	*tps = f32(8);
	const int count = int(u32(12));
	const int sizes[5] = {14, 6, 10, 6, 4};
	std::vector<SRefParticle> out(static_cast<size_t>(count));
	for (int i = 0; i < count; ++i)
	{
		const size_t at = 16 + size_t(i) * 34;
		out[size_t(i)].birth = i16(at);
		out[size_t(i)].death = i16(at + 2);
		for (int t = 0; t < 5; ++t)
		{
			const int keys = int(bytes[at + 4 + t * 6] | bytes[at + 5 + t * 6] << 8);
			const size_t first = 4 + u32(at + 6 + t * 6);
			for (int k = 0; k < keys; ++k)
			{
				const size_t key = first + size_t(k) * size_t(sizes[t]);
				SRefKey rk;
				rk.tick = i16(key);
				if (t == 0)
					rk.value = {f32(key + 2), f32(key + 6), f32(key + 10)};
				else if (t == 1)
					rk.value = {f32(key + 2)};
				else if (t == 2)
					rk.value = {f32(key + 2), f32(key + 6)};
				else if (t == 3)
					for (int b = 0; b < 4; ++b)
						rk.value.push_back(bytes[key + 2 + size_t(b)]);
				else
					rk.value = {double(i16(key + 2))};
				out[size_t(i)].tracks[t].push_back(rk);
			}
		}
	}
	return out;
}

// The keys around age a: the last key at or below the whole tick under a,
// kept off the last key; and how far between them.
void Around(const std::vector<SRefKey> &keys, double a, size_t *lo, double *f)
{
	*lo = 0;
	*f = 0;
	if (keys.size() < 2)
		return;
	const double c = std::ceil(a) - 1; // the whole tick below a
	while (*lo + 2 < keys.size() && keys[*lo + 1].tick <= c)
		++*lo;
	*f = (a - keys[*lo].tick) / (keys[*lo + 1].tick - keys[*lo].tick);
}

std::vector<double> Value(const std::vector<SRefKey> &keys, double a)
{
	size_t lo;
	double f;
	Around(keys, a, &lo, &f);
	if (keys.size() < 2)
		return keys[0].value;
	std::vector<double> v = keys[lo].value;
	for (size_t i = 0; i < v.size(); ++i)
		v[i] = (1 - f) * keys[lo].value[i] + f * keys[lo + 1].value[i];
	return v;
}

struct SRefQuad
{
	CVec3 position;
	double width, height;
	uint32_t colour;
};

// The quads of one instance at local time t (seconds): period P, repeats R.
std::vector<SRefQuad> Reference(const std::vector<SRefParticle> &file, double duration, double tps, double t, double period, int frames, double light)
{
	std::vector<SRefQuad> out;
	std::vector<double> ages; // youngest first
	for (int j = int(std::floor(t / period)); j >= 0; --j)
		if (t - j * period < duration)
			ages.push_back((t - j * period) * tps);
		else
			break;
	for (size_t k = 0; k < ages.size(); ++k)
		for (const SRefParticle &p : file)
		{
			const double a = ages[k];
			if (!(p.birth <= a && a < p.death) || (k > 0 && p.birth > tps * period))
				continue;
			size_t lo;
			double f;
			Around(p.tracks[4], a, &lo, &f);
			if (p.tracks[4][lo].value[0] < 0 || p.tracks[4][lo].value[0] >= frames)
				continue;
			const std::vector<double> pos = Value(p.tracks[0], a), size = Value(p.tracks[2], a);
			const std::vector<SRefKey> &colours = p.tracks[3];
			Around(colours, a, &lo, &f);
			uint32_t colour = 0;
			for (int b = 0; b < 4; ++b)
			{
				const double x = colours.size() < 2 ? colours[0].value[size_t(b)] : (1 - f) * colours[lo].value[size_t(b)] + f * colours[lo + 1].value[size_t(b)];
				colour |= uint32_t(std::clamp(std::floor(x * light), 0.0, 255.0)) << (8 * b);
			}
			out.push_back({CVec3(float(pos[0]), float(pos[1]), float(pos[2])), size[0], size[1], colour});
		}
	return out;
}

int ByteDistance(uint32_t a, uint32_t b)
{
	int worst = 0;
	for (int s = 0; s < 32; s += 8)
		worst = std::max(worst, std::abs(int((a >> s) & 255) - int((b >> s) & 255)));
	return worst;
}

class ParticlePlayTest : public testing::Test
{
protected:
	void SetUp() override
	{
		root = fs::temp_directory_path() / ("particle_play_" + std::to_string(getpid()));
		fs::create_directories(root / "bin" / "Effects");
		const std::string command = std::string(ENGINE_BINARY_DIR "/bin/particlec ") + ENGINE_SOURCE_DIR "/effects/particles/tests/data/play_fixture.txt -o " +
			(root / "bin" / "Effects").string();
		ASSERT_EQ(std::system(command.c_str()), 0) << command;
		std::ifstream in(root / "bin" / "Effects" / std::to_string(FILE_RECORD), std::ios::binary);
		bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
		ASSERT_GT(bytes.size(), 16u);
		NDb::ClearCache();
		ASSERT_TRUE(NDataStorage::Mount((root.string() + "/").c_str()));
	}
	void TearDown() override
	{
		GetParticlesShare().Clear();
		NDb::ClearCache();
		NDataStorage::Shutdown();
		fs::remove_all(root);
	}

	// An animator over the fixture: started at 1000 ms, speed 1, the period given.
	CObj<CParticleAnimator> MakeAnimator(float period, int32_t repeats, uint8_t perParticleLighting, CCTime *clock)
	{
		NDb::SParticle *particle = NDb::GetOrCreate<NDb::SParticle>(PARTICLE);
		NDb::SParticleInstance *instance = NDb::GetOrCreate<NDb::SParticleInstance>(INSTANCE);
		instance->Particle = particle;
		instance->Speed = 1;
		instance->Period = period;
		instance->RepeatCount = repeats;
		instance->Scale = 1;
		CObj<CMSRNode> place = new CMSRNode(new CCFBTransform(SFBTransform()), new CCFBTransform(SFBTransform()));
		CObj<CParticleAnimator> animator = new CParticleAnimator(SRecordRef{int32_t(NDb::SParticleInstance::typeID), INSTANCE}, 1000, nullptr, clock,
			GetParticlesLoader(FILE_RECORD), place, 0, perParticleLighting);
		animator->GetTextures().push_back(new CCInt(0));
		animator->GetTextures().push_back(new CCInt(1));
		return animator;
	}

	// The effect at clock time now, its description loaded.
	CStandardParticleEffect *At(CParticleAnimator *animator, CCTime *clock, uint32_t now)
	{
		clock->SetValue(now);
		clock->IncrementVersion();
		AdvanceFrameRing();
		animator->Refresh();
		animator->Recalc(); // the first pass may have found the file still loading
		return dynamic_cast<CStandardParticleEffect *>(animator->GetValue());
	}

	fs::path root;
	std::vector<uint8_t> bytes;
};
} // namespace

TEST_F(ParticlePlayTest, ToolWrittenFilePlaysAsTheReferenceSays)
{
	double duration = 0, tps = 0;
	const std::vector<SRefParticle> reference = ReadReference(bytes, &duration, &tps);
	ASSERT_EQ(reference.size(), 8u);
	CObj<CCTime> clock = new CCTime(0);
	CObj<CParticleAnimator> animator = MakeAnimator(1.5f, 0, 1, clock);
	// Rows: clock time (ms), lighting factor (-1: none).
	const struct
	{
		uint32_t now;
		float light;
	} cases[] = {{1000, -1}, {1350, -1}, {1720, 0.5f}, {2390, -1}, {2930, 0.75f}, {4160, -1}, {9999, 1.25f}};
	for (const auto &c : cases)
	{
		SCOPED_TRACE(c.now);
		CStandardParticleEffect *effect = At(animator, clock, c.now);
		ASSERT_TRUE(effect);
		EXPECT_EQ(effect->finished, 0); // endless
		CRecordingOutput output;
		output.light = c.light;
		effect->EmitQuads(&output);
		const double t = (c.now - 1000) * 0.001;
		const std::vector<SRefQuad> expected = Reference(reference, duration, tps, t, 1.5, 2, c.light < 0 ? 1.0 : c.light);
		ASSERT_EQ(output.quads.size(), expected.size());
		for (size_t i = 0; i < expected.size(); ++i)
		{
			const SQuad &q = output.quads[i];
			const CVec3 centre = (q.corners[0] + q.corners[1] + q.corners[2] + q.corners[3]) * 0.25f;
			// In the camera plane the quad sits on the particle; along the view only the small depth jitter.
			EXPECT_NEAR(centre.x, expected[i].position.x, 1e-4f) << i;
			EXPECT_NEAR(centre.z, expected[i].position.z, 1e-4f) << i;
			EXPECT_NEAR(centre.y, expected[i].position.y, 0.13f * (std::fabs(expected[i].width) + std::fabs(expected[i].height))) << i;
			const CVec3 across = q.corners[1] - q.corners[0], up = q.corners[3] - q.corners[0];
			EXPECT_NEAR(std::hypot(across.x, across.z), expected[i].width, 1e-3) << i;
			EXPECT_NEAR(std::hypot(up.x, up.z), expected[i].height, 1e-3) << i;
			EXPECT_LE(ByteDistance(q.colour, expected[i].colour), 1) << i << std::hex << " " << q.colour << " " << expected[i].colour;
			EXPECT_NEAR(q.key, Dot(expected[i].position, output.frame.depthDirection), 1e-4f);
		}
	}
}

TEST_F(ParticlePlayTest, OneShotPlaysOutAndFinishes)
{
	CObj<CCTime> clock = new CCTime(0);
	CObj<CParticleAnimator> animator = MakeAnimator(0, 1, 1, clock);
	CStandardParticleEffect *effect = At(animator, clock, 500);
	EXPECT_EQ(effect->finished, 0); // not started yet
	EXPECT_TRUE(effect->emissions.empty());
	effect = At(animator, clock, 2500);
	ASSERT_EQ(effect->emissions.size(), 1u);
	EXPECT_FLOAT_EQ(effect->emissions[0].age, 15.0f); // 1.5 s of 10 ticks
	EXPECT_EQ(effect->finished, 0);
	effect = At(animator, clock, 3000);
	EXPECT_TRUE(effect->emissions.empty());
	EXPECT_EQ(effect->finished, 1);
}

TEST_F(ParticlePlayTest, LightingOnceAsksForTheEmitterOnly)
{
	CObj<CCTime> clock = new CCTime(0);
	CObj<CParticleAnimator> animator = MakeAnimator(0, 0, 0, clock);
	CStandardParticleEffect *effect = At(animator, clock, 1000);
	CRecordingOutput output;
	output.light = 0.5f;
	effect->EmitQuads(&output);
	ASSERT_FALSE(output.lightRequests.empty());
	EXPECT_EQ(output.lightRequests[0], 1u);
	ASSERT_FALSE(output.quads.empty());
	EXPECT_EQ(output.quads[0].colour, 0x7F7F7F7Fu); // white at half light
}

TEST_F(ParticlePlayTest, StoppedInstanceHidesParticlesBornLaterInItsYoungestEmission)
{
	CObj<CCTime> clock = new CCTime(0);
	CObj<CParticleAnimator> animator = MakeAnimator(1.5f, 0, 1, clock);
	At(animator, clock, 2000);
	StopParticleAnimator(animator, 2000); // youngest emission at 1 s = tick 10
	CStandardParticleEffect *effect = At(animator, clock, 2200);
	EXPECT_FLOAT_EQ(effect->stopTick, 10.0f);
	EXPECT_EQ(effect->repeatOverride, 1);
	CRecordingOutput output;
	effect->EmitQuads(&output);
	// Tick 12 of the one emission: every particle alive then was born before
	// tick 10, so all show (the reference knows no stop).
	const double t = 1.2;
	double duration, tps;
	const std::vector<SRefParticle> reference = ReadReference(bytes, &duration, &tps);
	const std::vector<SRefQuad> expected = Reference(reference, duration, tps, t, 1.5, 2, 1);
	EXPECT_FALSE(expected.empty());
	EXPECT_EQ(output.quads.size(), expected.size());
	// Later the one started emission plays out: no second one begins.
	effect = At(animator, clock, 3600);
	EXPECT_EQ(effect->emissions.size(), 0u);
	EXPECT_EQ(effect->finished, 1);
}

// Every effect that plays a refused file asks for it again: the refusal is
// said once for the file, not once for each asking.
TEST_F(ParticlePlayTest, ARefusedFileIsReportedOnce)
{
	constexpr int32_t DAMAGED = FILE_RECORD + 1;
	std::vector<uint8_t> damaged = bytes;
	const int32_t count = 0x7FFFFFFF;
	std::memcpy(damaged.data() + 12, &count, 4);
	std::ofstream(root / "bin" / "Effects" / std::to_string(DAMAGED), std::ios::binary)
		.write(reinterpret_cast<const char *>(damaged.data()), std::streamsize(damaged.size()));
	ASSERT_TRUE(NDataStorage::Mount((root.string() + "/").c_str()));
	while (GetConsoleBuffer()->ReadA(CONSOLE_CHANNEL_GENERAL) != nullptr)
	{
	}
	for (int asked = 0; asked < 5; ++asked)
	{
		CObj<CFileRequest> request = new CFileRequest("Effects", DAMAGED);
		request->Wait();
		EXPECT_EQ(GetParticleEffectMakers().readDescription(request), nullptr);
	}
	int said = 0;
	while (const char *line = GetConsoleBuffer()->ReadA(CONSOLE_CHANNEL_GENERAL))
		said += std::strstr(line, "refused") != nullptr ? 1 : 0;
	EXPECT_EQ(said, 1);
}

TEST(ParticleRules, EmissionListsForPeriodsAndRepeats)
{
	const struct
	{
		float t, duration, period;
		int32_t repeats;
		std::vector<float> ages;
		bool finished;
	} cases[] = {
		{1.0f, 5, 0, 1, {1.0f}, false},       // one shot while younger than the duration
		{6.0f, 5, 0, 1, {}, true},            // then played out
		{9.0f, 5, 0, 0, {0.0f}, false},       // no period, no repeats: frozen at its start
		{7.0f, 5, 2, 0, {1.0f, 3.0f}, false}, // the walk stops at the 5 s emission
		{7.0f, 5, 2, 2, {}, true},            // clamped to two, the youngest already too old
		{3.0f, 5, 2, 2, {1.0f, 3.0f}, false},
	};
	for (const auto &c : cases)
	{
		const SEmissionList list = ListEmissions(c.t, c.duration, c.period, c.repeats, -1);
		EXPECT_EQ(list.ages, c.ages) << c.t << " " << c.period << " " << c.repeats;
		EXPECT_EQ(list.finished, c.finished) << c.t << " " << c.period << " " << c.repeats;
	}
	EXPECT_NEAR(ParticleLocalTime(3000, 1000, 2.0f, 0.5f), 3.0f, 1e-6f);
	// A clock that wrapped past 2^32 still counts forward.
	EXPECT_NEAR(ParticleLocalTime(500, 0xFFFFFF00u, 1.0f, 0), 0.756f, 1e-4f);
}

TEST(ParticleRules, TracksFramesAndColours)
{
	SParticleFileSource source;
	source.ticksPerSecond = 10;
	SParticleSource p;
	p.death = 100;
	p.positions = {{0, CVec3(0, 0, 0)}, {10, CVec3(2, 4, 6)}};
	p.rotations = {{0, 0}};
	p.sizes = {{0, CVec2(1, 1)}};
	p.colours = {{0, 0xFFFFFFFFu}, {10, 0x00000000u}};
	p.frames = {{0, 0}, {5, 1}, {9, 2}};
	source.particles = {p};
	const std::vector<uint8_t> bytes = WriteParticleFile(source);
	CObj<CParticleFile> file = new CParticleFile;
	std::string error;
	ASSERT_TRUE(ReadParticleFile(bytes.data(), bytes.size(), file, &error));
	const SParticleRecord &r = file->records[0];
	EXPECT_EQ(EvaluatePosition(*file, r, 15), CVec3(3, 6, 9)); // extrapolated to 1.5 times
	EXPECT_EQ(EvaluateFrame(*file, r, 6.5f), 1);
	EXPECT_EQ(EvaluateFrame(*file, r, 9.5f), 1); // the last key only closes the interval
	EXPECT_EQ(EvaluateFrame(*file, r, 0.5f), 0);
	EXPECT_EQ(MixParticleColours(0xFFFFFFFFu, 0, 0, 1.0f, true), 0xFFFFFFFFu);
	EXPECT_EQ(MixParticleColours(0xFFFFFFFFu, 0, 0, 0.5f, true), 0x7F7F7F7Fu);
	EXPECT_EQ(EvaluateColour(*file, r, 5, 1.0f), 0x7F7F7F7Fu);
	float s, c;
	for (float angle : {0.0f, 0.3f, 1.0f, 2.5f, -1.2f, 7.0f})
	{
		TableSinCos(angle, &s, &c);
		EXPECT_NEAR(s, std::sin(angle), 2e-4f) << angle;
		EXPECT_NEAR(c, std::cos(angle), 2e-4f) << angle;
	}
}
