// Rays through 10,000 convex hulls: the AI map's loose oc-tree against
// Embree on the same triangles and against a brute-force trace of every
// hull, in the same run. Picking rays fall from a camera height onto the
// field. The AI map answers every interval along the line, Embree only the
// nearest hit, so the comparison favours Embree. The closing lines print
// rays per second and the ratios; the target of 3x Embree's time is judged
// on rounds of the two taken in turn (the machine's load moves between runs).
#include <benchmark/benchmark.h>

#include <embree3/rtcore.h>

#include <chrono>
#include <cstdio>
#include <limits>
#include <random>
#include <vector>

#include "ai/tests/convex_scene.h"
#include "bench/median_summary.h"

namespace
{
using namespace NAI;
using namespace NConvexScene;

constexpr int HULLS = 10000;
constexpr int RAYS = 1000;
constexpr double TARGET = 3.0;

struct SField
{
	std::vector<SShape> shapes = MakeShapes();
	std::vector<SPlacedShape> placed = PlaceShapes(HULLS, 512, 8, 0.5f, 2.5f, 3);
	CObj<CAIMap> map = CreateAIMap();
	std::vector<CObj<CObjectBase>> owners;
	nstl::vector<CObj<CObjectBase>> hulls;
	std::vector<CVec3> starts, directions;
	RTCDevice device = nullptr;
	RTCScene scene = nullptr;

	SField()
	{
		FillMap(map, shapes, placed, &owners, &hulls);
		std::mt19937 random(8);
		std::uniform_real_distribution<float> unit(0, 1);
		for (int i = 0; i < RAYS; ++i)
		{
			const CVec3 start(unit(random) * 512, unit(random) * 512, 40);
			CVec3 direction = CVec3(unit(random) * 512, unit(random) * 512, 0) - start;
			direction = direction * 0.1f;
			direction.z = -40;
			Normalize(&direction);
			starts.push_back(start);
			directions.push_back(direction);
		}
		device = rtcNewDevice("threads=1");
		scene = rtcNewScene(device);
		for (const SPlacedShape &shape : placed)
		{
			std::vector<CVec3> corners;
			GetWorldTriangles(shapes[size_t(shape.kind)], shape.placement, &corners);
			RTCGeometry geometry = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_TRIANGLE);
			float *v = static_cast<float *>(rtcSetNewGeometryBuffer(geometry, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3, 12, corners.size()));
			unsigned *index = static_cast<unsigned *>(rtcSetNewGeometryBuffer(geometry, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3, 12, corners.size() / 3));
			for (size_t i = 0; i < corners.size(); ++i)
			{
				v[3 * i] = corners[i].x;
				v[3 * i + 1] = corners[i].y;
				v[3 * i + 2] = corners[i].z;
				index[i] = unsigned(i);
			}
			rtcCommitGeometry(geometry);
			rtcAttachGeometry(scene, geometry);
			rtcReleaseGeometry(geometry);
		}
		rtcCommitScene(scene);
	}
};

SField &Field()
{
	static SField field;
	return field;
}

void BM_AIMapOcTree(benchmark::State &state)
{
	SField &f = Field();
	nstl::vector<STraceInterval> out;
	for (auto _ : state)
		for (int i = 0; i < RAYS; ++i)
		{
			out.clear();
			f.map->CollectAlongSegment(SSegment{f.starts[size_t(i)], f.directions[size_t(i)]}, &out, -1, {}, true);
			benchmark::DoNotOptimize(out.data());
		}
	state.SetItemsProcessed(state.iterations() * RAYS);
}

void BM_BruteForce(benchmark::State &state)
{
	SField &f = Field();
	// Every hull's parts gathered once; each ray traces all of them.
	nstl::vector<SHullPartRef> owned, anonymous;
	for (const CObj<CObjectBase> &hull : f.hulls)
		static_cast<CConvexHull *>(hull.GetPtr())->GatherParts(&owned, &anonymous);
	nstl::vector<STraceInterval> out;
	for (auto _ : state)
		for (int i = 0; i < RAYS; ++i)
		{
			out.clear();
			CTracer tracer(f.starts[size_t(i)], f.directions[size_t(i)], &out);
			for (const SHullPartRef &part : owned)
				TraceSegment(tracer, part, false);
			benchmark::DoNotOptimize(out.data());
		}
	state.SetItemsProcessed(state.iterations() * RAYS);
}

unsigned EmbreeNearest(SField &f, int i)
{
	RTCIntersectContext context;
	rtcInitIntersectContext(&context);
	RTCRayHit ray{};
	ray.ray.org_x = f.starts[size_t(i)].x;
	ray.ray.org_y = f.starts[size_t(i)].y;
	ray.ray.org_z = f.starts[size_t(i)].z;
	ray.ray.dir_x = f.directions[size_t(i)].x;
	ray.ray.dir_y = f.directions[size_t(i)].y;
	ray.ray.dir_z = f.directions[size_t(i)].z;
	ray.ray.tfar = std::numeric_limits<float>::infinity();
	ray.ray.mask = 0xFFFFFFFF;
	ray.hit.geomID = RTC_INVALID_GEOMETRY_ID;
	rtcIntersect1(f.scene, &context, &ray);
	return ray.hit.geomID;
}

void BM_Embree(benchmark::State &state)
{
	SField &f = Field();
	for (auto _ : state)
		for (int i = 0; i < RAYS; ++i)
			benchmark::DoNotOptimize(EmbreeNearest(f, i));
	state.SetItemsProcessed(state.iterations() * RAYS);
}

// Both in turn, a round of every ray each, so that a change in the
// machine's load between the two runs above does not move their ratio:
// "ratio" is our time over Embree's in the same rounds.
void BM_Alternating(benchmark::State &state)
{
	SField &f = Field();
	nstl::vector<STraceInterval> out;
	double oursTotal = 0, embreeTotal = 0;
	for (auto _ : state)
	{
		auto begin = std::chrono::steady_clock::now();
		for (int i = 0; i < RAYS; ++i)
		{
			out.clear();
			f.map->CollectAlongSegment(SSegment{f.starts[size_t(i)], f.directions[size_t(i)]}, &out, -1, {}, true);
			benchmark::DoNotOptimize(out.data());
		}
		oursTotal += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
		begin = std::chrono::steady_clock::now();
		for (int i = 0; i < RAYS; ++i)
			benchmark::DoNotOptimize(EmbreeNearest(f, i));
		embreeTotal += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
	}
	state.counters["ours_ms"] = oursTotal * 1000 / double(state.iterations());
	state.counters["embree_ms"] = embreeTotal * 1000 / double(state.iterations());
	state.counters["ratio"] = embreeTotal > 0 ? oursTotal / embreeTotal : 0;
}

BENCHMARK(BM_AIMapOcTree)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_Alternating)->Unit(benchmark::kMillisecond)->Repetitions(9);
BENCHMARK(BM_Embree)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_BruteForce)->Unit(benchmark::kMillisecond)->Repetitions(3)->Iterations(1);
} // namespace

int main(int argc, char **argv)
{
	benchmark::Initialize(&argc, argv);
	NBenchSummary::CMedianReporter summary;
	benchmark::RunSpecifiedBenchmarks(&summary);
	benchmark::Shutdown();
	const NBenchSummary::SResult *ours = summary.Find("BM_AIMapOcTree"), *embree = summary.Find("BM_Embree"), *brute = summary.Find("BM_BruteForce");
	if (ours && ours->cpuMs > 0)
	{
		std::printf("oc-tree: %.0f rays/s over %d hulls\n", RAYS * 1000.0 / ours->cpuMs, HULLS);
		if (embree && embree->cpuMs > 0)
			std::printf("Embree (nearest hit, one thread): %.0f rays/s; run apart, the oc-tree takes %.2fx Embree's time\n",
				RAYS * 1000.0 / embree->cpuMs, ours->cpuMs / embree->cpuMs);
		if (brute && brute->cpuMs > 0)
			std::printf("brute force over every hull: %.0f rays/s; the oc-tree is %.1fx faster\n", RAYS * 1000.0 / brute->cpuMs,
				brute->cpuMs / ours->cpuMs);
	}
	if (const NBenchSummary::SResult *alternating = summary.Find("BM_Alternating"))
	{
		const double ratio = alternating->Counter("ratio");
		std::printf("in alternating rounds (medians of the repetitions): oc-tree %.3f ms, Embree %.3f ms per %d rays; the oc-tree takes %.2fx "
			"Embree's time, target within %.0fx (%s)\n",
			alternating->Counter("ours_ms"), alternating->Counter("embree_ms"), RAYS, ratio, TARGET, ratio <= TARGET ? "met" : "missed");
	}
	if (Field().scene)
	{
		rtcReleaseScene(Field().scene);
		rtcReleaseDevice(Field().device);
	}
	return 0;
}
