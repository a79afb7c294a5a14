// The occlusion buffer's sphere query against two brute-force depth tests
// of the same spheres in the same run: every full-resolution depth value
// under the sphere's screen rectangle (the buffer without its pyramid), and
// a double-precision ray per pixel centre of the rectangle against every
// occluder triangle (no buffer at all). The answers are compared too: the
// pyramid may only say "visible" where the full-resolution test is unsure.
// The closing lines give ours and each reference from the medians of the
// repetitions, per sphere, with our time over the reference's.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <random>

#include "bench/median_summary.h"
#include "scene/decals/tests/hz_test_scene.h"

using namespace NGScene;
using namespace NHZTest;

namespace
{
constexpr int SIZE = 128;
constexpr float RANGE = 100;
constexpr int SPHERES = 1000;
// Each ray sphere costs one ray per pixel of its rectangle against the 200 boxes, so that test
// takes only the first 20 spheres. Its per-sphere figures must divide by this count, not by
// SPHERES.
constexpr int RAY_SPHERES = 20;

struct SSetup
{
	CBoxSource source;
	CTransformStack stack;
	// FullResolutionVisible divides the same 10000 by a depth to get values comparable with this
	// buffer, so the two numbers must change together.
	SHZRaster raster{SIZE, SIZE, 10000};
	std::vector<CVec4> spheres;

	SSetup()
	{
		// The fixed seed repeats the boxes and spheres on every run of a build, so visible counts
		// can be compared between runs.
		std::mt19937 random(3);
		std::uniform_real_distribution<float> across(-12, 12), along(4, 40), extent(0.3f, 3), radius(0.05f, 2);
		for (int i = 0; i < 200; ++i)
		{
			// Centre and half extents: the nearest centre, at y = 4, with the largest half extent,
			// 3, still starts at y = 1, in front of the camera.
			const CVec3 c(across(random), along(random), across(random));
			const CVec3 h(extent(random), extent(random), extent(random));
			source.Add(c - h, c + h);
		}
		SHMatrix camera;
		MakeMatrixLookDir(&camera, CVec3(0, 0, 0), CVec3(0, 1, 0));
		stack.SetPerspectiveForScreen(CVec2(SIZE, SIZE), 90.0f, 0.1f, RANGE, CVec2(0, 0));
		stack.SetCamera(camera);
		stack.BuildClipPlanes();
		// Collecting works on a copy, which leaves the stack that drawing and the queries use as
		// it was set here.
		CTransformStack collect = stack;
		std::vector<SHZGroupEntry> entries;
		source.CollectGroups(collect, &entries, 2, 0xFFFF, 0);
		raster.ClearToRange(stack, RANGE);
		raster.DrawOccluders(stack, entries, source);
		// Must follow the last draw: the coarser levels summarise level 0, and an occluder drawn
		// later would be missing from them.
		raster.buffer->BuildLevels();
		std::uniform_real_distribution<float> wide(-20, 20), deep(2, 60);
		for (int i = 0; i < SPHERES; ++i)
			spheres.push_back(CVec4(wide(random), deep(random), wide(random), radius(random)));
	}
};

SSetup &Setup()
{
	// Built on the first call and then shared. The benchmarks call this before their timed loops,
	// so the build is not measured.
	static SSetup setup;
	return setup;
}

// The full-resolution test: the same rectangle and value, level 0 only.
bool FullResolutionVisible(const SSetup &s, const CVec4 &sphere)
{
	CVec4 rect;
	const CVec3 centre(sphere.x, sphere.y, sphere.z);
	if (!s.stack.GetSphereScreenRect(&rect, centre, sphere.w))
		return false;
	const SHMatrix &m = s.stack.Get();
	// The bottom matrix row gives the centre's depth along the view.
	const float w = m.m[3][0] * centre.x + m.m[3][1] * centre.y + m.m[3][2] * centre.z + m.m[3][3];
	// The sphere reaches behind the camera plane, so its nearest depth would be negative and the
	// division below meaningless.
	if (w < sphere.w)
		return true;
	// Larger values are nearer. Centre depth 12 and radius 2 give 10000 / 10 = 1000: a pixel
	// holding 999 shows the sphere, one holding 1000 hides it. When w equals the radius the
	// quotient is infinite and the next test answers visible.
	const float value = 10000.0f / (w - sphere.w);
	if (value > 65535.0f)
		return true;
	// The pixels of the query's own rectangle, all of them.
	const SHZLevel &level = s.raster.buffer->GetLevel(0);
	// Maps -1..1 to the nearest pixel centre. An edge at 1 gives 127.5, rounds to 128 and is
	// clamped to 127 below.
	auto pixel = [](float v) { return static_cast<int>(std::lrint((v + 1) * SIZE * 0.5f - 0.5f)); };
	const int c0 = std::max(pixel(rect.x), 0), c1 = std::min(pixel(rect.z), SIZE - 1);
	const int r0 = std::max(pixel(rect.y), 0), r1 = std::min(pixel(rect.w), SIZE - 1);
	for (int r = r0; r <= r1; ++r)
		for (int c = c0; c <= c1; ++c)
			if (level.Row(r)[c] < static_cast<uint32_t>(value))
				return true;
	return false;
}

// The ray test: some pixel ray meets the sphere before any occluder.
bool RayVisible(SSetup &s, const CVec4 &sphere)
{
	CVec4 rect;
	if (!s.stack.GetSphereScreenRect(&rect, CVec3(sphere.x, sphere.y, sphere.z), sphere.w))
		return false;
	// Floor and ceil round outwards, so this rectangle may take in border pixels that the depth
	// test's rounding leaves out.
	const int c0 = std::max(static_cast<int>(std::floor((rect.x + 1) * SIZE * 0.5f)), 0);
	const int c1 = std::min(static_cast<int>(std::ceil((rect.z + 1) * SIZE * 0.5f)), SIZE - 1);
	const int r0 = std::max(static_cast<int>(std::floor((rect.y + 1) * SIZE * 0.5f)), 0);
	const int r1 = std::min(static_cast<int>(std::ceil((rect.w + 1) * SIZE * 0.5f)), SIZE - 1);
	for (int r = r0; r <= r1; ++r)
		for (int c = c0; c <= c1; ++c)
		{
			SDVec origin, direction;
			PixelRay(s.stack, SIZE, SIZE, c, r, &origin, &direction);
			const SDVec oc = Sub(origin, {sphere.x, sphere.y, sphere.z});
			// Half-b form of the quadratic, with a kept because the direction need not be of unit
			// length. For origin 0, direction (0, 1, 0) and a sphere of radius 2 at y = 10: a = 1,
			// b = -10, cc = 96, disc = 4, and the ray enters at 8.
			const double a = DotD(direction, direction), b = DotD(oc, direction), cc = DotD(oc, oc) - double(sphere.w) * sphere.w;
			const double disc = b * b - a * cc;
			if (disc < 0)
				continue;
			// A ray starting inside the sphere has a negative entry, which is raised to 0.
			const double enter = std::max((-b - std::sqrt(disc)) / a, 0.0);
			int part;
			if (NearestHit(s.source, origin, direction, &part) > enter)
				return true;
		}
	return false;
}

void BM_HZQuery(benchmark::State &state)
{
	SSetup &s = Setup();
	int visible = 0;
	for (auto _ : state)
	{
		// Reset on each iteration, so the counter reports one pass over the spheres whatever the
		// iteration count.
		visible = 0;
		for (const CVec4 &sphere : s.spheres)
			visible += s.raster.buffer->IsVisible(sphere, s.stack);
		benchmark::DoNotOptimize(visible);
	}
	state.counters["visible"] = visible;
	state.SetItemsProcessed(state.iterations() * SPHERES);
}

void BM_FullResolutionDepthTest(benchmark::State &state)
{
	SSetup &s = Setup();
	int visible = 0;
	for (auto _ : state)
	{
		visible = 0;
		for (const CVec4 &sphere : s.spheres)
			visible += FullResolutionVisible(s, sphere);
		benchmark::DoNotOptimize(visible);
	}
	state.counters["visible"] = visible;
	state.SetItemsProcessed(state.iterations() * SPHERES);
}

void BM_RayDepthTest(benchmark::State &state)
{
	SSetup &s = Setup();
	for (auto _ : state)
	{
		int visible = 0;
		for (int i = 0; i < RAY_SPHERES; ++i)
			visible += RayVisible(s, s.spheres[i]);
		benchmark::DoNotOptimize(visible);
	}
	state.SetItemsProcessed(state.iterations() * RAY_SPHERES);
}

// The function names are also the keys that main passes to Find; rename both together.
BENCHMARK(BM_HZQuery)->Unit(benchmark::kMicrosecond)->Repetitions(9);
BENCHMARK(BM_FullResolutionDepthTest)->Unit(benchmark::kMicrosecond)->Repetitions(9);
BENCHMARK(BM_RayDepthTest)->Unit(benchmark::kMillisecond)->Repetitions(3);
} // namespace

int main(int argc, char **argv)
{
	benchmark::Initialize(&argc, argv);
	NBenchSummary::CMedianReporter reporter;
	benchmark::RunSpecifiedBenchmarks(&reporter);
	SSetup &s = Setup();
	int pyramidOnly = 0, wrongHidden = 0;
	for (const CVec4 &sphere : s.spheres)
	{
		const bool pyramid = s.raster.buffer->IsVisible(sphere, s.stack);
		const bool full = FullResolutionVisible(s, sphere);
		// The two counts split the disagreements by direction: the first is the price of the
		// pyramid's coarseness, the second would be a visible sphere lost.
		pyramidOnly += pyramid && !full;
		wrongHidden += !pyramid && full;
	}
	std::printf("answers over %d spheres: %d hidden by the full-resolution test but not by the pyramid, %d hidden by the pyramid but not the full "
				"resolution (must be 0)\n",
		SPHERES, pyramidOnly, wrongHidden);
	const NBenchSummary::SResult *ours = reporter.Find("BM_HZQuery");
	const NBenchSummary::SResult *full = reporter.Find("BM_FullResolutionDepthTest");
	const NBenchSummary::SResult *rays = reporter.Find("BM_RayDepthTest");
	const NBenchSummary::STarget noTarget =
		NBenchSummary::NoTarget("none was set with the buffer; both references answer the same question without its pyramid");
	// A benchmark left out by a command-line filter has no result, and its comparison is skipped.
	// Times become microseconds per sphere: 2 ms over 1000 spheres is 2 us, while 2 ms over the 20
	// ray spheres is 100 us.
	if (ours && full)
		NBenchSummary::PrintComparison("sphere query", ours->realMs * 1000 / SPHERES, "full-resolution depth test", full->realMs * 1000 / SPHERES,
			"us per sphere", noTarget);
	if (ours && rays)
		NBenchSummary::PrintComparison("sphere query", ours->realMs * 1000 / SPHERES, "ray cast per pixel", rays->realMs * 1000 / RAY_SPHERES,
			"us per sphere", noTarget);
	benchmark::Shutdown();
	return 0;
}
