// The scene engine's two hot loops against plain references in the same run.
//
// BM_CullOcTree / BM_CullBruteForce: 10,000 and 100,000 parts (bounds of
// radius 0.5 to 3 spread over the 1024-unit world, gathered 256 to a
// combined part in the oc-tree cell their sphere chooses), seen by a
// perspective camera as the adventure map has it: 90 units up, looking down
// at 45 degrees, far plane 250, so a few per cent of the world is in view.
// The oc-tree walk runs over the tree's flat culling index: it skips every
// cell whose loose bound is outside the view, takes the whole subtree of a
// cell wholly inside as one range, and tests the parts of straddling cells
// against the planes their cell straddles; BM_CullOcTreeCells is the same
// walk over the cells themselves (pointer by pointer). The reference tests
// every part against every plane. All must find the same visible set
// (checked before timing; "visible" is the count).
//
// BM_LightFixed / BM_LightReference: per-vertex lighting of 4,096 vertices
// with a sun and four point lights, uncached (switch 1), against the plain
// floating-point model of the same lighting (directional term, point lights
// added in cubed colour space, cube root).
//
// The closing lines give ours and the reference from the medians of the
// repetitions, with our time over the reference's; no targets were set.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "bench/median_summary.h"
#include "scene/culling.h"
#include "scene/culling_index.h"
#include "scene/vertex_lighting.h"

using namespace NGScene;

namespace
{
class CBenchCombined : public CCombinedPart
{
	OBJECT_NOCOPY_METHODS(CBenchCombined);

public:
	std::vector<SBound> bounds;
	std::vector<int> ids;
	bool HoldsParts() const override { return !bounds.empty(); }
};

struct SWorld
{
	CObj<CVolumeNode> root;
	std::vector<SBound> all;
	CCullingIndex index;
};

SWorld &GetWorld(int count)
{
	static SWorld worlds[2];
	SWorld &world = worlds[count > 50000 ? 1 : 0];
	if (world.root)
		return world;
	world.root = CreateRootCell();
	std::mt19937 rng(static_cast<uint32_t>(count));
	std::uniform_real_distribution<float> xy(-120, 880), z(0, 40), r(0.5f, 3);
	for (int i = 0; i < count; ++i)
	{
		SBound b;
		b.centre = CVec3(xy(rng), xy(rng), z(rng));
		b.radius = r(rng);
		const float h = b.radius / std::sqrt(3.0f);
		b.halfSize = CVec3(h, h, h);
		world.all.push_back(b);
		CVolumeNode *cell = world.root->FindCell(b.centre, b.radius);
		CBenchCombined *combined = nullptr;
		if (!cell->staticParts.otherParts.empty())
			combined = static_cast<CBenchCombined *>(cell->staticParts.otherParts.back().GetPtr());
		if (!combined || combined->bounds.size() >= 256)
		{
			combined = new CBenchCombined;
			cell->staticParts.otherParts.push_back(combined);
			cell->staticParts.allParts.push_back(combined);
		}
		combined->bounds.push_back(b);
		combined->ids.push_back(i);
	}
	world.index.Build(world.root.GetPtr(), [](CVolumeNode *cell, std::vector<SCullItem> &items) {
		for (auto &part : cell->staticParts.otherParts)
		{
			const CBenchCombined *c = static_cast<const CBenchCombined *>(part.GetPtr());
			for (size_t i = 0; i < c->bounds.size(); ++i)
			{
				SCullItem item;
				item.sphere = CVec4(c->bounds[i].centre, c->bounds[i].radius);
				item.halfSize = c->bounds[i].halfSize;
				item.id = c->ids[i];
				items.push_back(item);
			}
		}
	});
	return world;
}

CTransformStack Camera()
{
	CTransformStack view;
	view.SetPerspective(0.75f, 60, 1, 250, CVec2(0, 0));
	SHMatrix placement;
	CVec3 dir(1, 1, -1);
	Normalize(&dir);
	MakeMatrixLookDir(&placement, CVec3(300, 300, 90), dir);
	view.SetCamera(placement);
	view.BuildClipPlanes();
	return view;
}

std::vector<int> IndexVisible(SWorld &world, CTransformStack &view)
{
	std::vector<int> out;
	world.index.Walk(view, &out);
	return out;
}

std::vector<int> OcTreeVisible(SWorld &world, CTransformStack &view)
{
	std::vector<int> out;
	WalkVisibleCells(world.root.GetPtr(), view, [&](CVolumeNode *cell) {
		for (auto &part : cell->staticParts.otherParts)
		{
			const CBenchCombined *c = static_cast<const CBenchCombined *>(part.GetPtr());
			for (size_t i = 0; i < c->bounds.size(); ++i)
				if (view.IsBoundVisible(c->bounds[i]))
					out.push_back(c->ids[i]);
		}
	});
	return out;
}

std::vector<int> BruteVisible(SWorld &world, CTransformStack &view)
{
	std::vector<int> out;
	for (size_t i = 0; i < world.all.size(); ++i)
		if (view.IsBoundVisible(world.all[i]))
			out.push_back(static_cast<int>(i));
	return out;
}

// The brute force with the walk's own primitive: the view's planes moved
// into world space once, every part's sphere tested against all of them
// (the exact box test only where a centre lies behind a plane).
std::vector<int> BruteWorldPlanesVisible(SWorld &world, CTransformStack &view)
{
	CVec4 planes[32];
	const SHMatrix &m = view.Get();
	const int count = view.GetPlaneCount();
	for (int i = 0; i < count; ++i)
	{
		const CVec4 &p = view.GetPlane(i);
		float w[4];
		for (int j = 0; j < 4; ++j)
			w[j] = p.x * m.m[0][j] + p.y * m.m[1][j] + p.z * m.m[2][j] + p.w * m.m[3][j];
		planes[i] = CVec4(w[0], w[1], w[2], w[3]);
	}
	std::vector<int> out;
	for (size_t i = 0; i < world.all.size(); ++i)
	{
		const SBound &b = world.all[i];
		bool in = true, behind = false;
		for (int p = 0; p < count && in; ++p)
		{
			const float d = planes[p].x * b.centre.x + planes[p].y * b.centre.y + planes[p].z * b.centre.z + planes[p].w;
			in = d >= -b.radius;
			behind = behind || d < 0;
		}
		if (in && behind)
			in = view.IsBoundVisible(b);
		if (in)
			out.push_back(static_cast<int>(i));
	}
	return out;
}

void CheckSameSet(SWorld &world)
{
	static bool checked[2] = {false, false};
	bool &done = checked[world.all.size() > 50000 ? 1 : 0];
	if (done)
		return;
	done = true;
	CTransformStack view = Camera();
	std::vector<int> a = OcTreeVisible(world, view), b = BruteVisible(world, view), c = IndexVisible(world, view);
	const std::vector<int> d = BruteWorldPlanesVisible(world, view);
	std::sort(a.begin(), a.end());
	std::sort(c.begin(), c.end());
	if (a != b || c != b || d != b)
	{
		std::fprintf(stderr, "oc-tree (%zu, flat %zu) and brute force (%zu) disagree\n", a.size(), c.size(), b.size());
		std::abort();
	}
}

// One culling walk timed over the world of state.range(0) parts; every walk
// is first checked to find the same visible set.
template <class TWalk> void TimeCulling(benchmark::State &state, TWalk walk)
{
	SWorld &world = GetWorld(static_cast<int>(state.range(0)));
	CheckSameSet(world);
	CTransformStack view = Camera();
	size_t visible = 0;
	for (auto _ : state)
	{
		std::vector<int> out = walk(world, view);
		visible = out.size();
		benchmark::DoNotOptimize(out.data());
	}
	state.counters["visible"] = static_cast<double>(visible);
}

void BM_CullOcTree(benchmark::State &state) { TimeCulling(state, IndexVisible); }
void BM_CullOcTreeCells(benchmark::State &state) { TimeCulling(state, OcTreeVisible); }
void BM_CullBruteForce(benchmark::State &state) { TimeCulling(state, BruteVisible); }
void BM_CullBruteForceWorldPlanes(benchmark::State &state) { TimeCulling(state, BruteWorldPlanesVisible); }

// The fastest of the repetitions as well: on a shared, loaded machine the
// pointer-chasing walk suffers more from other processes than the streaming
// reference, and the minimum is the least disturbed run of each.
double Fastest(const std::vector<double> &v) { return *std::min_element(v.begin(), v.end()); }
BENCHMARK(BM_CullOcTree)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond)->Repetitions(12)->ComputeStatistics("min", Fastest);
BENCHMARK(BM_CullOcTreeCells)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond)->Repetitions(12)->ComputeStatistics("min", Fastest);
BENCHMARK(BM_CullBruteForce)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond)->Repetitions(12)->ComputeStatistics("min", Fastest);
BENCHMARK(BM_CullBruteForceWorldPlanes)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond)->Repetitions(12)->ComputeStatistics("min", Fastest);

// ---- per-vertex lighting ----
constexpr int VERTICES = 4096;

struct SLightBench
{
	std::vector<CVec3> positions;
	std::vector<SVertexRecord> records;
	std::vector<uint16_t> index;
	std::vector<uint32_t> normals;
	SPerVertexLightState state;
	SBound bound;
	CVec3 ambient{0.15f, 0.2f, 0.25f}, diffuse{0.6f, 0.5f, 0.4f}, towards{0.3f, -0.2f, 0.9f};

	SLightBench()
	{
		std::mt19937 rng(7);
		std::uniform_real_distribution<float> u(-1, 1);
		for (int i = 0; i < VERTICES; ++i)
		{
			positions.push_back(CVec3(u(rng) * 10, u(rng) * 10, u(rng) * 3));
			records.push_back(SVertexRecord());
			index.push_back(static_cast<uint16_t>(i));
			CVec3 n(u(rng), u(rng), u(rng) + 0.01f);
			Normalize(&n);
			auto b = [](float f) { return static_cast<uint32_t>(std::lround(f * 127.0f + 128.0f)); };
			normals.push_back(b(n.z) | (b(n.y) << 8) | (b(n.x) << 16) | (255u << 24));
		}
		Normalize(&towards);
		state.SetDirectionalLight(ambient, diffuse, CVec3(), diffuse, towards, 1);
		state.AddStaticPointLight(CVec3(3, 2, 1), 8, CVec3(1, 0.8f, 0.6f), 1);
		state.AddStaticPointLight(CVec3(-4, -5, 0), 12, CVec3(0.5f, 0.9f, 0.7f), 2);
		state.AddStaticPointLight(CVec3(6, -6, 2), 6, CVec3(0.9f, 0.9f, 0.2f), 3);
		state.AddStaticPointLight(CVec3(-6, 6, 2), 9, CVec3(0.3f, 0.4f, 0.9f), 4);
		bound.centre = CVec3(0, 0, 0);
		bound.halfSize = CVec3(10, 10, 3);
		bound.radius = Length(bound.halfSize);
	}
	SLitGeometry Geometry() const
	{
		SLitGeometry g;
		g.positions = positions.data();
		g.positionCount = VERTICES;
		g.vertices = records.data();
		g.positionIndex = index.data();
		g.normals = normals.data();
		g.vertexCount = VERTICES;
		return g;
	}
};

SLightBench &Lights()
{
	static SLightBench bench;
	return bench;
}

void BM_LightFixed(benchmark::State &state)
{
	SLightBench &b = Lights();
	std::vector<SShaderLitVertex> out(VERTICES);
	SPartLighting lighting;
	lighting.switches[1] = 1; // no caches: every call lights everything
	for (auto _ : state)
	{
		WriteShaderLitVertices(out.data(), b.Geometry(), b.state, lighting, b.bound);
		benchmark::DoNotOptimize(out.data());
	}
	state.SetItemsProcessed(state.iterations() * VERTICES);
}

// The plain model: float arithmetic, one vertex at a time.
void BM_LightReference(benchmark::State &state)
{
	SLightBench &b = Lights();
	std::vector<uint32_t> out(VERTICES);
	for (auto _ : state)
	{
		for (int i = 0; i < VERTICES; ++i)
		{
			const uint32_t packed = b.normals[i];
			auto f = [](uint32_t v) { return (static_cast<int>(v & 255) * 257 - 32768) / 32768.0f; };
			const CVec3 n(f(packed >> 16), f(packed >> 8), f(packed));
			const float d = std::max(0.0f, Dot(n, b.towards));
			const CVec3 sun = (b.ambient + b.diffuse * d) * 256.0f;
			float channels[3] = {sun.x / 255.0f, sun.y / 255.0f, sun.z / 255.0f};
			for (float &c : channels)
				c = std::pow(std::min(c, 1.0f), 3.0f);
			for (const SPointLightRecord &light : b.state.staticLights)
			{
				const CVec3 delta = light.position - b.positions[i];
				const float t = Length2(delta);
				const float r2 = light.radius * light.radius;
				if (t <= 0 || t >= r2)
					continue;
				const float x = t / r2;
				const float strength = 4 * (1 - x) / (1 + 256 * x);
				const float cosine = std::max(0.0f, Dot(n, delta) / std::sqrt(t));
				channels[0] += std::min(1.0f, light.colour.x * strength * cosine);
				channels[1] += std::min(1.0f, light.colour.y * strength * cosine);
				channels[2] += std::min(1.0f, light.colour.z * strength * cosine);
			}
			uint32_t colour = 0;
			for (int k = 0; k < 3; ++k)
				colour |= static_cast<uint32_t>(255.0f * std::cbrt(std::min(channels[k], 1.0f))) << (16 - 8 * k);
			out[i] = colour;
		}
		benchmark::DoNotOptimize(out.data());
	}
	state.SetItemsProcessed(state.iterations() * VERTICES);
}
BENCHMARK(BM_LightFixed)->Unit(benchmark::kMicrosecond)->Repetitions(12)->ComputeStatistics("min", Fastest);
BENCHMARK(BM_LightReference)->Unit(benchmark::kMicrosecond)->Repetitions(12)->ComputeStatistics("min", Fastest);
} // namespace

int main(int argc, char **argv)
{
	benchmark::Initialize(&argc, argv);
	NBenchSummary::CMedianReporter reporter;
	benchmark::RunSpecifiedBenchmarks(&reporter);
	const NBenchSummary::STarget noCullingTarget = NBenchSummary::NoTarget(
		"none was set with the walk; brute force is what any culling must beat, and the line shows by how much");
	auto compare = [&](const char *ours, const char *reference, const char *what, const char *referenceName, const NBenchSummary::STarget &target) {
		NBenchSummary::PrintComparison(what, reporter.Find(ours), referenceName, reporter.Find(reference), target);
	};
	compare("BM_CullOcTree/10000/", "BM_CullBruteForce/10000/", "culling walk, 10,000 parts", "brute force", noCullingTarget);
	compare("BM_CullOcTree/100000/", "BM_CullBruteForce/100000/", "culling walk, 100,000 parts", "brute force", noCullingTarget);
	compare("BM_CullOcTree/10000/", "BM_CullBruteForceWorldPlanes/10000/", "culling walk, 10,000 parts", "brute force on world-space planes",
		noCullingTarget);
	compare("BM_CullOcTree/100000/", "BM_CullBruteForceWorldPlanes/100000/", "culling walk, 100,000 parts", "brute force on world-space planes",
		noCullingTarget);
	compare("BM_CullOcTreeCells/100000/", "BM_CullBruteForce/100000/", "cell-by-cell walk, 100,000 parts", "brute force", noCullingTarget);
	compare("BM_LightFixed", "BM_LightReference", "per-vertex lighting of 4,096 vertices", "plain float model",
		NBenchSummary::NoTarget("none was set with the fixed-point lighting; the plain model is the same lighting done the simple way"));
	benchmark::Shutdown();
	return 0;
}
