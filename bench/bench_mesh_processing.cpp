// Mesh processing of a 100,352-triangle mesh (a 224 x 224 grid of quads
// with its triangles shuffled, as an importer may hand them over) for a
// 24-entry FIFO vertex cache, against the meshoptimizer library in the same
// run doing the same steps: order for a FIFO cache (its Tipsify optimiser),
// renumber vertices by first use and drop the unused ones (optimizeVertexFetch)
// and weld by position (generateVertexRemap on the positions).
//
// BM_MeshBuild times our whole build (packing, cache order, renumbering,
// welding, maps and statistics) and the library's three steps.
// BM_CacheOrder times only the two cache orders, over 10^3 to 10^6 shuffled
// triangles. The closing lines give, from the medians of the repetitions,
// our time over the library's, and for the cache order whether it is within
// its target (CACHE_ORDER_TARGET below).
// "acmr_ours" and "acmr_outside" are the average cache miss ratios (vertices
// transformed per triangle) of the two orders, "acmr_input" that of the
// shuffled input.
#include "gfx/mesh_data.h"
#include "gfx/object_info.h"
#include "gfx/vertex_cache_optimiser.h"

#include <benchmark/benchmark.h>
#include <meshoptimizer.h>

#include "bench/median_summary.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
constexpr int SIDE = 224;
constexpr int CACHE_SIZE = 24;

CMeshData MakeShuffledGrid()
{
	CMeshData mesh;
	const int row = SIDE + 1;
	for (int y = 0; y < row; ++y)
	{
		for (int x = 0; x < row; ++x)
		{
			SMeshVertex vertex;
			vertex.position = CVec3(float(x), float(y), float((x * 7 + y * 3) % 5) * 0.1f);
			vertex.normal = CVec3(0, 0, 1);
			vertex.u = float(x) / SIDE;
			vertex.v = float(y) / SIDE;
			mesh.vertices.push_back(vertex);
		}
	}
	for (int y = 0; y < SIDE; ++y)
	{
		for (int x = 0; x < SIDE; ++x)
		{
			const uint16_t a = uint16_t(y * row + x);
			const uint16_t c = uint16_t(a + row);
			mesh.triangles.push_back(STriangle(a, uint16_t(a + 1), c));
			mesh.triangles.push_back(STriangle(uint16_t(a + 1), uint16_t(c + 1), c));
		}
	}
	uint32_t seed = 2024;
	for (size_t i = mesh.triangles.size(); i > 1; --i)
	{
		seed = seed * 1664525u + 1013904223u;
		const size_t j = (seed >> 8) % i;
		const STriangle t = mesh.triangles[i - 1];
		mesh.triangles[i - 1] = mesh.triangles[j];
		mesh.triangles[j] = t;
	}
	return mesh;
}

std::vector<unsigned int> ToIndices(const nstl::vector<STriangle> &triangles)
{
	std::vector<unsigned int> indices;
	indices.reserve(triangles.size() * 3);
	for (const STriangle &t : triangles)
		indices.insert(indices.end(), {t.i1, t.i2, t.i3});
	return indices;
}

float GetAcmr(const std::vector<unsigned int> &indices, size_t vertexCount)
{
	return meshopt_analyzeVertexCache(indices.data(), indices.size(), vertexCount, CACHE_SIZE, 0, 0).acmr;
}

// The library's pipeline: cache order, first-use renumbering of the vertex
// records, then the position welding map of the renumbered positions.
size_t OutsideBuild(const std::vector<unsigned int> &input, const std::vector<SMeshVertex> &vertices, std::vector<unsigned int> *indices,
	std::vector<SMeshVertex> *fetched, std::vector<unsigned int> *welded)
{
	indices->resize(input.size());
	meshopt_optimizeVertexCacheFifo(indices->data(), input.data(), input.size(), vertices.size(), CACHE_SIZE);
	fetched->resize(vertices.size());
	const size_t used = meshopt_optimizeVertexFetch(fetched->data(), indices->data(), indices->size(), vertices.data(), vertices.size(), sizeof(SMeshVertex));
	std::vector<CVec3> positions(used);
	for (size_t i = 0; i < used; ++i)
		positions[i] = (*fetched)[i].position;
	welded->resize(used);
	return meshopt_generateVertexRemap(welded->data(), nullptr, used, positions.data(), used, sizeof(CVec3));
}

void BM_MeshBuild(benchmark::State &state)
{
	const CMeshData mesh = MakeShuffledGrid();
	const std::vector<unsigned int> input = ToIndices(mesh.triangles);
	const std::vector<SMeshVertex> vertices(mesh.vertices.begin(), mesh.vertices.end());
	NGScene::CObjectInfo info;
	std::vector<unsigned int> indices, welded;
	std::vector<SMeshVertex> fetched;
	double oursTotal = 0, outsideTotal = 0;
	for (auto _ : state)
	{
		auto begin = std::chrono::steady_clock::now();
		benchmark::DoNotOptimize(mesh.Build(&info, true, CACHE_SIZE));
		oursTotal += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();

		state.PauseTiming();
		begin = std::chrono::steady_clock::now();
		benchmark::DoNotOptimize(OutsideBuild(input, vertices, &indices, &fetched, &welded));
		outsideTotal += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
		state.ResumeTiming();
	}
	state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(mesh.triangles.size()));
	state.counters["triangles"] = double(mesh.triangles.size());
	state.counters["ours_ms"] = oursTotal * 1000 / double(state.iterations());
	state.counters["outside_ms"] = outsideTotal * 1000 / double(state.iterations());
	state.counters["acmr_input"] = GetAcmr(input, vertices.size());
	state.counters["acmr_ours"] = GetAcmr(ToIndices(info.triangles), info.packedVertices.size());
	state.counters["acmr_outside"] = GetAcmr(indices, vertices.size());
}
BENCHMARK(BM_MeshBuild)->Unit(benchmark::kMillisecond)->Repetitions(5);

// Close to triangleCount triangles over at most 65,536 vertices (the index
// width): a square grid of up to 180 x 180 quads, drawn as many times as
// needed, each pass with the quads' diagonals turned the other way; shuffled.
nstl::vector<STriangle> MakeShuffledLayers(int triangleCount, int *vertexCount)
{
	const int passes = (triangleCount + 2 * 180 * 180 - 1) / (2 * 180 * 180);
	int side = 1;
	while ((side + 1) * (side + 1) * 2 * passes <= triangleCount)
		++side;
	const int row = side + 1;
	nstl::vector<STriangle> triangles;
	for (int pass = 0; pass < passes; ++pass)
	{
		for (int y = 0; y < side; ++y)
		{
			for (int x = 0; x < side; ++x)
			{
				const uint16_t a = uint16_t(y * row + x);
				const uint16_t b = uint16_t(a + 1);
				const uint16_t c = uint16_t(a + row);
				const uint16_t d = uint16_t(c + 1);
				if (pass % 2 == 0)
				{
					triangles.push_back(STriangle(a, b, c));
					triangles.push_back(STriangle(b, d, c));
				}
				else
				{
					triangles.push_back(STriangle(a, d, c));
					triangles.push_back(STriangle(a, b, d));
				}
			}
		}
	}
	uint32_t seed = 2025;
	for (size_t i = triangles.size(); i > 1; --i)
	{
		seed = seed * 1664525u + 1013904223u;
		const size_t j = (seed >> 8) % i;
		const STriangle t = triangles[i - 1];
		triangles[i - 1] = triangles[j];
		triangles[j] = t;
	}
	*vertexCount = row * row;
	return triangles;
}

// Our cache order and the library's FIFO order of the same triangles, timed
// in alternation; the counters are the medians over the iterations, so an
// order another process interrupted does not move them.
void BM_CacheOrder(benchmark::State &state)
{
	int vertexCount = 0;
	const nstl::vector<STriangle> triangles = MakeShuffledLayers(int(state.range(0)), &vertexCount);
	const std::vector<unsigned int> input = ToIndices(triangles);
	nstl::vector<STriangle> order;
	nstl::vector<uint16_t> renumbering;
	int32_t used = 0;
	std::vector<unsigned int> indices(input.size());
	std::vector<double> ours, outside;
	for (auto _ : state)
	{
		order = triangles;
		auto begin = std::chrono::steady_clock::now();
		CVertexCacheOptimiser::Optimise(&order, CACHE_SIZE, &renumbering, &used);
		ours.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count());

		state.PauseTiming();
		begin = std::chrono::steady_clock::now();
		meshopt_optimizeVertexCacheFifo(indices.data(), input.data(), input.size(), size_t(vertexCount), CACHE_SIZE);
		outside.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count());
		state.ResumeTiming();
	}
	state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(triangles.size()));
	state.counters["triangles"] = double(triangles.size());
	state.counters["ours_ms"] = NBenchSummary::Median(ours) * 1000;
	state.counters["outside_ms"] = NBenchSummary::Median(outside) * 1000;
	state.counters["acmr_input"] = GetAcmr(input, size_t(vertexCount));
	state.counters["acmr_ours"] = GetAcmr(ToIndices(order), size_t(vertexCount));
	state.counters["acmr_outside"] = GetAcmr(indices, size_t(vertexCount));
}
BENCHMARK(BM_CacheOrder)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMillisecond)->Repetitions(9);

// Our order is fixed by the data it must match, so the target is to be no
// slower than it was at 2ba6a3c. Timed as here (medians over the iterations
// and the repetitions), seven runs of that code on a shared, loaded machine
// put it at 968 triangles, where the ratio is highest, at 5.3 times the
// library's time (4.7 to 5.9 from run to run); the larger sizes at 2.4 to
// 5.3. The target is 5.3 with that spread of about a ninth for noise.
constexpr double CACHE_ORDER_TARGET = 6.0;
} // namespace

int main(int argc, char **argv)
{
	benchmark::Initialize(&argc, argv);
	NBenchSummary::CMedianReporter summary;
	benchmark::RunSpecifiedBenchmarks(&summary);
	benchmark::Shutdown();
	if (const NBenchSummary::SResult *result = summary.Find("BM_MeshBuild"))
		NBenchSummary::PrintComparison("mesh build, " + NBenchSummary::Number(result->Counter("triangles")) + " triangles", result->Counter("ours_ms"),
			"library's three steps", result->Counter("outside_ms"), "ms",
			NBenchSummary::NoTarget("none was set; ours also makes the maps and statistics the library does not"));
	for (int count = 1000; count <= 1000000; count *= 10)
	{
		const NBenchSummary::SResult *result = summary.Find("BM_CacheOrder/" + std::to_string(count) + "/");
		if (result == nullptr)
			continue;
		char what[160];
		std::snprintf(what, sizeof(what), "cache order, %.0f triangles (miss ratio ours %.3f, library %.3f, input %.3f)", result->Counter("triangles"),
			result->Counter("acmr_ours"), result->Counter("acmr_outside"), result->Counter("acmr_input"));
		NBenchSummary::PrintComparison(what, result->Counter("ours_ms"), "library", result->Counter("outside_ms"), "ms",
			NBenchSummary::RatioAtMost(CACHE_ORDER_TARGET));
	}
	return 0;
}
