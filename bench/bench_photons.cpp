// Photon scattering: rays per second through the same triangles, traced by
// our triangle scene (its bounding volume hierarchy) and by Embree, as the
// outside reference, in the same run.
//
// The scene is a rolling heightfield of 32 x 32 cells (2,048 triangles) lit
// by a sky of 150 directions and a sun across a bound of radius 20, and by
// two point lights; both runs draw the same random stream, so they trace the
// same photons when their hits agree (checked before timing: the photon
// counts and the summed power).
// "rays" counts the traces made; the summary gives both medians of a whole
// scatter's processor time and their ratio, with the target of at most 5x
// Embree's time.
#include <benchmark/benchmark.h>

#include <embree3/rtcore.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "bench/median_summary.h"
#include "scene/lights/photon_scattering.h"
#include "scene/lights/triangle_scene.h"

using namespace NGScene;

namespace
{
uint32_t randomState = 1;
uint32_t SeededRandom()
{
	randomState ^= randomState << 13;
	randomState ^= randomState >> 17;
	randomState ^= randomState << 5;
	return randomState;
}

// Counts the traces of any photon scene it wraps.
int64_t traces = 0;

class CCountingScene : public IPhotonScene
{
	OBJECT_NOCOPY_METHODS(CCountingScene);

public:
	CPtr<IPhotonScene> inner;
	bool Trace(const CVec3 &start, const CVec3 &delta, float *fraction, CVec3 *normal) override
	{
		++traces;
		return inner->Trace(start, delta, fraction, normal);
	}
};

// The same triangles in an Embree scene; hits on a triangle's back pass
// through, as in ours.
class CEmbreeScene : public IPhotonScene
{
	OBJECT_NOCOPY_METHODS(CEmbreeScene);

public:
	CEmbreeScene() = default;
	explicit CEmbreeScene(const nstl::vector<STriangle> &triangles)
	{
		device = rtcNewDevice("threads=1");
		scene = rtcNewScene(device);
		RTCGeometry geometry = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_TRIANGLE);
		const size_t count = triangles.size();
		auto *vertices = static_cast<float *>(
			rtcSetNewGeometryBuffer(geometry, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3, 3 * sizeof(float), 3 * count));
		auto *indices = static_cast<unsigned *>(
			rtcSetNewGeometryBuffer(geometry, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3, 3 * sizeof(unsigned), count));
		for (size_t i = 0; i < count; ++i)
		{
			const CVec3 corners[3] = {triangles[i].a, triangles[i].b, triangles[i].c};
			for (int k = 0; k < 3; ++k)
			{
				vertices[9 * i + 3 * k] = corners[k].x;
				vertices[9 * i + 3 * k + 1] = corners[k].y;
				vertices[9 * i + 3 * k + 2] = corners[k].z;
				indices[3 * i + k] = static_cast<unsigned>(3 * i + k);
			}
		}
		rtcSetGeometryIntersectFilterFunction(geometry, &SkipBackFaces);
		rtcCommitGeometry(geometry);
		rtcAttachGeometry(scene, geometry);
		rtcReleaseGeometry(geometry);
		rtcCommitScene(scene);
	}
	~CEmbreeScene() override
	{
		if (scene)
			rtcReleaseScene(scene);
		if (device)
			rtcReleaseDevice(device);
	}
	bool Trace(const CVec3 &start, const CVec3 &delta, float *fraction, CVec3 *normal) override
	{
		RTCIntersectContext context;
		rtcInitIntersectContext(&context);
		RTCRayHit hit{};
		hit.ray.org_x = start.x;
		hit.ray.org_y = start.y;
		hit.ray.org_z = start.z;
		hit.ray.dir_x = delta.x;
		hit.ray.dir_y = delta.y;
		hit.ray.dir_z = delta.z;
		hit.ray.tnear = 0;
		hit.ray.tfar = 1;
		hit.ray.mask = 0xFFFFFFFF;
		hit.hit.geomID = RTC_INVALID_GEOMETRY_ID;
		rtcIntersect1(scene, &context, &hit);
		if (hit.hit.geomID == RTC_INVALID_GEOMETRY_ID)
			return false;
		CVec3 n(hit.hit.Ng_x, hit.hit.Ng_y, hit.hit.Ng_z);
		Normalize(&n);
		if (Dot(n, delta) > 0)
			n = -n;
		*fraction = hit.ray.tfar;
		*normal = n;
		return true;
	}

private:
	static void SkipBackFaces(const RTCFilterFunctionNArguments *args)
	{
		RTCRayN *ray = args->ray;
		RTCHitN *hit = args->hit;
		const float dot = RTCRayN_dir_x(ray, args->N, 0) * RTCHitN_Ng_x(hit, args->N, 0) +
			RTCRayN_dir_y(ray, args->N, 0) * RTCHitN_Ng_y(hit, args->N, 0) + RTCRayN_dir_z(ray, args->N, 0) * RTCHitN_Ng_z(hit, args->N, 0);
		// Embree's geometric normal is our front side's: a ray along it meets the back.
		if (dot > 0)
			args->valid[0] = 0;
	}

	RTCDevice device = nullptr;
	RTCScene scene = nullptr;
};

float Height(int x, int y) { return 3 * std::sin(x * 0.35f) * std::cos(y * 0.27f) + 1.5f * std::sin((x + y) * 0.9f); }

nstl::vector<STriangle> MakeTerrain()
{
	CObj<CTriangleScene> terrain = new CTriangleScene;
	const int cells = 32;
	const float step = 4;
	for (int y = 0; y < cells; ++y)
		for (int x = 0; x < cells; ++x)
		{
			auto p = [&](int i, int j) { return CVec3((i - cells / 2) * step, (j - cells / 2) * step, Height(i, j)); };
			terrain->AddQuad(p(x, y), p(x + 1, y), p(x + 1, y + 1), p(x, y + 1));
		}
	return terrain->GetTriangles();
}

SPerVertexLightState MakeLights()
{
	SPerVertexLightState state;
	state.ambientColor = CVec3(0.5f, 0.5f, 0.55f);
	state.diffuseColor = CVec3(0.7f, 0.65f, 0.6f);
	state.lightDirection = CVec3(0.5f, 0.3f, 0.81f);
	state.AddStaticPointLight(CVec3(10, 5, 6), 30, CVec3(1, 0.7f, 0.4f), 1);
	state.AddStaticPointLight(CVec3(-20, -12, 8), 24, CVec3(0.5f, 0.6f, 1), 2);
	return state;
}

struct SScatterResult
{
	size_t photons = 0;
	double power = 0;
	int64_t rays = 0;
};

SScatterResult Scatter(IPhotonScene *tracer)
{
	static const SPerVertexLightState lights = MakeLights();
	CObj<CCountingScene> counting = new CCountingScene;
	counting->inner = tracer;
	randomState = 2024;
	SetParallelEmissionCounter(0);
	traces = 0;
	SPhotonSet set;
	set.random = &SeededRandom;
	int32_t counter = 0;
	set.Scatter(counter, CVec3(0, 0, 0), 20, lights, counting, 150);
	SScatterResult result;
	result.photons = set.photons.size();
	for (const SPhoton &p : set.photons)
		result.power += p.power.x;
	result.rays = traces;
	return result;
}

CObj<IPhotonScene> ours;
CObj<IPhotonScene> embree;
constexpr double TARGET_RATIO = 5;

void Setup()
{
	if (ours)
		return;
	const nstl::vector<STriangle> triangles = MakeTerrain();
	CObj<CTriangleScene> plain = new CTriangleScene;
	for (const STriangle &t : triangles)
		plain->AddTriangle(t.a, t.b, t.c);
	ours = plain.GetPtr();
	embree = new CEmbreeScene(triangles);
	const SScatterResult a = Scatter(ours);
	const SScatterResult b = Scatter(embree);
	std::printf("check: %zu photons, %lld rays (ours); %zu photons, %lld rays (Embree)\n", a.photons, static_cast<long long>(a.rays),
		b.photons, static_cast<long long>(b.rays));
	// Hits on shared edges may differ in the last bit; the totals must agree closely.
	if (a.photons == 0 || std::abs(static_cast<double>(a.photons) - static_cast<double>(b.photons)) > 0.01 * a.photons ||
		std::abs(a.power - b.power) > 0.02 * a.power)
	{
		std::fprintf(stderr, "the two tracers disagree: no timing\n");
		std::exit(1);
	}
}

void RunScatter(benchmark::State &state, IPhotonScene *tracer)
{
	int64_t rays = 0;
	for (auto _ : state)
	{
		const SScatterResult result = Scatter(tracer);
		rays += result.rays;
		benchmark::DoNotOptimize(result.power);
	}
	state.counters["rays/s"] = benchmark::Counter(static_cast<double>(rays), benchmark::Counter::kIsRate);
}

void BM_PhotonScatterOurs(benchmark::State &state)
{
	Setup();
	RunScatter(state, ours);
}
void BM_PhotonScatterEmbree(benchmark::State &state)
{
	Setup();
	RunScatter(state, embree);
}
BENCHMARK(BM_PhotonScatterOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PhotonScatterEmbree)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char **argv)
{
	benchmark::Initialize(&argc, argv);
	NBenchSummary::CMedianReporter reporter;
	benchmark::RunSpecifiedBenchmarks(&reporter);
	const NBenchSummary::SResult *a = reporter.Find("BM_PhotonScatterOurs");
	const NBenchSummary::SResult *b = reporter.Find("BM_PhotonScatterEmbree");
	if (a && b && b->cpuMs > 0)
	{
		const double ratio = a->cpuMs / b->cpuMs;
		std::printf("photon scatter: ours %.1f ms (%.0f rays/s), Embree %.1f ms (%.0f rays/s), ours / Embree = %.2f (target at most %.0f: %s)\n",
			a->cpuMs, a->Counter("rays/s"), b->cpuMs, b->Counter("rays/s"), ratio, TARGET_RATIO, ratio <= TARGET_RATIO ? "met" : "MISSED");
	}
	ours = nullptr;
	embree = nullptr;
	benchmark::Shutdown();
	return 0;
}
