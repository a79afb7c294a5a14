// Skinning throughput against plain reference loops in the same run.
// Positions: our blend of the bone matrices on the vector unit against a
// loop that moves each position by every bone and blends the results.
// Normals: our 16-bit fixed-point rotation against a float loop that
// unpacks, rotates by each bone, blends, renormalises with a square root and
// repacks. Two meshes: bone counts of 1 to 4 drawn at random for every
// vertex (the worst case for branch prediction, in both loops), and runs of
// 64 vertices sharing a count, as the vertices of a limb do in a real
// skinned mesh. The closing lines print each ratio against the target of 2.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "bench/median_summary.h"
#include "scene/animation/skinning.h"
#include "scene/scene_registration.h"

using namespace NGScene;

namespace
{
constexpr int VERTICES = 20000;
constexpr int BONES = 32;
constexpr double TARGET = 2.0;

struct alignas(16) SAlignedMatrix
{
	SHMatrix m;
};

struct SSkinBench
{
	std::vector<SAlignedMatrix> bones;
	std::vector<NGfx::SCompactTransformer> compact;
	std::vector<SPackedSkin> skins;
	std::vector<CVec3> positions, out;
	std::vector<uint32_t> normals, outNormals;

	explicit SSkinBench(int runLength)
	{
		std::mt19937 rng(9);
		std::uniform_real_distribution<float> u(-1, 1);
		std::uniform_int_distribution<int> bone(0, BONES - 1), used(1, 4);
		bones.resize(BONES);
		compact.resize(BONES);
		for (int b = 0; b < BONES; ++b)
		{
			MakeMatrixFromAngles(&bones[b].m, CVec3(u(rng), u(rng), u(rng)), u(rng), u(rng), u(rng));
			MakeCompactTransform(bones[b].m, &compact[b]);
		}
		const float split[4][4] = {{1, 0, 0, 0}, {0.75f, 0.25f, 0, 0}, {0.5f, 0.25f, 0.25f, 0}, {0.25f, 0.25f, 0.25f, 0.25f}};
		int run = 0;
		for (int i = 0; i < VERTICES; ++i)
		{
			SPackedSkin skin;
			if (i % runLength == 0)
				run = used(rng);
			const float *w = split[(runLength == 1 ? used(rng) : run) - 1];
			for (int k = 0; k < 4; ++k)
			{
				skin.weights[k] = w[k];
				skin.byteWeights[k] = static_cast<uint8_t>(w[k] * 64);
				skin.bones[k] = static_cast<uint8_t>(bone(rng));
			}
			skins.push_back(skin);
			positions.emplace_back(u(rng) * 5, u(rng) * 5, u(rng) * 5);
			CVec3 n(u(rng), u(rng), u(rng) + 0.01f);
			Normalize(&n);
			auto b = [](float f) { return static_cast<uint32_t>(std::lround(f * 127.0f + 128.0f)); };
			normals.push_back(b(n.z) | (b(n.y) << 8) | (b(n.x) << 16) | (255u << 24));
		}
		out.resize(VERTICES);
		outNormals.resize(VERTICES);
	}
};

SSkinBench &Bench(int64_t runLength)
{
	static SSkinBench random(1), runs(64);
	return runLength == 1 ? random : runs;
}

// The plain reference: every bone moves the position, the results are blended.
void ReferencePositions(const SSkinBench &b, CVec3 *out)
{
	for (int i = 0; i < VERTICES; ++i)
	{
		const SPackedSkin &s = b.skins[i];
		const CVec3 &p = b.positions[i];
		const int used = s.byteWeights[1] == 0 ? 1 : (s.byteWeights[2] == 0 ? 2 : (s.byteWeights[3] == 0 ? 3 : 4));
		CVec3 sum;
		for (int k = 0; k < used; ++k)
		{
			const SHMatrix &m = b.bones[s.bones[k]].m;
			const float w = used == 1 ? 1.0f : s.weights[k];
			sum += CVec3(m.m[0][0] * p.x + m.m[0][1] * p.y + m.m[0][2] * p.z + m.m[0][3],
					   m.m[1][0] * p.x + m.m[1][1] * p.y + m.m[1][2] * p.z + m.m[1][3],
					   m.m[2][0] * p.x + m.m[2][1] * p.y + m.m[2][2] * p.z + m.m[2][3]) *
				w;
		}
		out[i] = sum;
	}
}

// The plain reference for normals in float with a square root.
void ReferenceNormals(const SSkinBench &b, uint32_t *out)
{
	for (int i = 0; i < VERTICES; ++i)
	{
		const SPackedSkin &s = b.skins[i];
		const uint32_t n = b.normals[i];
		const float v[3] = {(int((n >> 16) & 255) - 128) / 128.0f, (int((n >> 8) & 255) - 128) / 128.0f, (int(n & 255) - 128) / 128.0f};
		const int used = s.byteWeights[1] == 0 ? 1 : (s.byteWeights[2] == 0 ? 2 : 3);
		float sum[3] = {0, 0, 0};
		for (int k = 0; k < used; ++k)
		{
			const SHMatrix &m = b.bones[s.bones[k]].m;
			const float w = used == 1 ? 1.0f : s.byteWeights[k] / 64.0f;
			for (int r = 0; r < 3; ++r)
				sum[r] += w * (m.m[r][0] * v[0] + m.m[r][1] * v[1] + m.m[r][2] * v[2]);
		}
		const float length = std::sqrt(sum[0] * sum[0] + sum[1] * sum[1] + sum[2] * sum[2]);
		const float inv = length > 0 ? 1.0f / length : 0.0f;
		auto pack = [](float f) { return static_cast<uint32_t>(std::clamp(static_cast<int>(std::lround(f * 127.0f + 128.0f)), 0, 255)); };
		out[i] = pack(sum[2] * inv) | (pack(sum[1] * inv) << 8) | (pack(sum[0] * inv) << 16) | (n & 0xFF000000u);
	}
}

void BM_SkinPositions(benchmark::State &state)
{
	SSkinBench &b = Bench(state.range(0));
	for (auto _ : state)
	{
		SkinPositions(b.skins.data(), b.positions.data(), b.out.data(), VERTICES, &b.bones[0].m);
		benchmark::DoNotOptimize(b.out.data());
	}
	state.SetItemsProcessed(state.iterations() * VERTICES);
}

void BM_SkinPositionsReference(benchmark::State &state)
{
	SSkinBench &b = Bench(state.range(0));
	for (auto _ : state)
	{
		ReferencePositions(b, b.out.data());
		benchmark::DoNotOptimize(b.out.data());
	}
	state.SetItemsProcessed(state.iterations() * VERTICES);
}

void BM_SkinNormals(benchmark::State &state)
{
	SSkinBench &b = Bench(state.range(0));
	for (auto _ : state)
	{
		SkinNormals(b.skins.data(), b.normals.data(), b.outNormals.data(), VERTICES, b.compact.data());
		benchmark::DoNotOptimize(b.outNormals.data());
	}
	state.SetItemsProcessed(state.iterations() * VERTICES);
}

void BM_SkinNormalsReference(benchmark::State &state)
{
	SSkinBench &b = Bench(state.range(0));
	for (auto _ : state)
	{
		ReferenceNormals(b, b.outNormals.data());
		benchmark::DoNotOptimize(b.outNormals.data());
	}
	state.SetItemsProcessed(state.iterations() * VERTICES);
}

BENCHMARK(BM_SkinPositions)->Arg(1)->Arg(64)->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(BM_SkinPositionsReference)->Arg(1)->Arg(64)->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(BM_SkinNormals)->Arg(1)->Arg(64)->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(BM_SkinNormalsReference)->Arg(1)->Arg(64)->Unit(benchmark::kMicrosecond)->Repetitions(5);
} // namespace

int main(int argc, char **argv)
{
	InitSceneEngine();
	benchmark::Initialize(&argc, argv);
	NBenchSummary::CMedianReporter summary;
	benchmark::RunSpecifiedBenchmarks(&summary);
	benchmark::Shutdown();
	auto ratio = [&](const std::string &ours, const std::string &reference, const std::string &what) {
		const NBenchSummary::SResult *a = summary.Find(ours + "/"), *b = summary.Find(reference + "/");
		if (!a || !b || a->cpuMs <= 0)
			return;
		const double r = b->cpuMs / a->cpuMs;
		std::printf("%s: ours %.1f us, plain loop %.1f us for %d vertices; %.2fx the plain loop, target %.0fx (%s)\n", what.c_str(),
			a->cpuMs * 1000, b->cpuMs * 1000, VERTICES, r, TARGET, r >= TARGET ? "met" : "missed");
	};
	for (const char *mesh : {"1", "64"})
	{
		const std::string name = std::string(mesh) == "1" ? "random bone counts" : "runs of 64 with one count";
		ratio(std::string("BM_SkinPositions/") + mesh, std::string("BM_SkinPositionsReference/") + mesh, "positions (float), " + name);
		ratio(std::string("BM_SkinNormals/") + mesh, std::string("BM_SkinNormalsReference/") + mesh, "normals (16-bit fixed point), " + name);
	}
	return 0;
}
