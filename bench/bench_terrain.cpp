// Terrain patch builds on a 256 x 256 map with 6 ground layers (blobs of
// partial coverage over rolling heights with a few cliffs): the whole map
// (1,024 patches: snapshots, normals, layer weights and every layer's ground
// mesh built through the mesh builder) and the rebuild of one changed patch.
// Targets: the whole map under 2 s, one patch under 2 ms.
//
// The plain reference in the same run does the same job the simple way: for
// every patch and layer it emits each covered tile's fan of four triangles,
// takes vertex normals as the mean of the face normals around each position
// (found by a linear search over the patch's vertices: quadratic in a
// patch's vertices, so it is a slow floor, no rival), and hands the mesh to
// the meshoptimizer library for the vertex-cache order and position welding.
// The closing lines give both from the medians of the repetitions, our time
// over the reference's, and our time against its target.
#include <benchmark/benchmark.h>
#include <meshoptimizer.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "bench/median_summary.h"
#include "misc/class_registry.h"
#include "terrain/terrain_tracker.h"
#include "world/records/db_external_records.h"
#include "world/records/db_map_tile.h"
#include "world/world_registrations.h"

LINK_REGISTRATION_UNIT(WorldModelClasses)

namespace
{
constexpr int SIDE = 256;
constexpr int LAYERS = 6;

NVisit::STerrainInfo MakeMap()
{
	NVisit::STerrainInfo info;
	info.SetDefault(SIDE, SIDE);
	for (int k = 0; k < LAYERS; ++k)
	{
		NDb::SAdvMapTile *tile = NDb::GetOrCreate<NDb::SAdvMapTile>(8101 + k);
		tile->terrainType = k % 6;
		tile->layerOrder = k + 1;
		tile->texture = NDb::GetOrCreate<NDb::STexture>(8201 + k);
		info.FindOrAddLayer(tile);
	}
	for (size_t k = 0; k < info.layers.size(); ++k)
		for (int y = 0; y < SIDE; ++y)
			for (int x = 0; x < SIDE; ++x)
			{
				const float blob = std::sin(float(x) * 0.09f + float(k)) * std::cos(float(y) * 0.07f - float(k) * 0.5f);
				info.layers[k].mask[y][x] = k == 0 ? 255 : uint8_t(std::clamp(int((blob - 0.2f) * 600.0f), 0, 255));
			}
	for (int y = 0; y <= SIDE; ++y)
		for (int x = 0; x <= SIDE; ++x)
		{
			const bool plateau = ((x / 24) + (y / 24)) % 7 == 0;
			info.levels[y][x] = plateau ? 32 : 16;
			info.heights[y][x] = float(info.levels[y][x]) * 0.125f + 1.5f * std::sin(float(x) * 0.05f) * std::cos(float(y) * 0.04f);
		}
	return info;
}

// Reads every ground mesh the build asks for, as the first draw would.
class CReadingMaker : public NRender::ITerrainObjectMaker
{
public:
	size_t triangles = 0;
	CObjectBase *CreatePatchObject(NRender::CTerrainMaterialCreator *, CPtrFuncBase<NGScene::CObjectInfo> *geometry,
		const NRender::STerrainObjectOptions &) override
	{
		triangles += geometry->GetValue()->triangles.size();
		return nullptr;
	}
};

// The plain pipeline for one patch of one layer: covered tiles as fans,
// normals by averaging face normals per position, the library's cache order and welding.
size_t ReferencePatchLayer(const NVisit::STerrainInfo &info, const CArray2D<uint8_t> &mask, int x0, int y0)
{
	std::vector<CVec3> positions;
	std::vector<unsigned int> indices;
	for (int r = 0; r < 8; ++r)
		for (int c = 0; c < 8; ++c)
		{
			const int x = x0 + c, y = y0 + r;
			if (mask[y][x] == 0)
				continue;
			const CVec3 p00(2.0f * x, 2.0f * y, info.heights[y][x]);
			const CVec3 p10(2.0f * (x + 1), 2.0f * y, info.heights[y][x + 1]);
			const CVec3 p11(2.0f * (x + 1), 2.0f * (y + 1), info.heights[y + 1][x + 1]);
			const CVec3 p01(2.0f * x, 2.0f * (y + 1), info.heights[y + 1][x]);
			const CVec3 centre = (p00 + p11) * 0.5f;
			const CVec3 ring[5] = {p00, p10, p11, p01, p00};
			for (int t = 0; t < 4; ++t)
			{
				indices.push_back(unsigned(positions.size()));
				positions.push_back(centre);
				indices.push_back(unsigned(positions.size()));
				positions.push_back(ring[t]);
				indices.push_back(unsigned(positions.size()));
				positions.push_back(ring[t + 1]);
			}
		}
	if (indices.empty())
		return 0;
	std::vector<CVec3> normals(positions.size(), CVec3(0, 0, 0));
	for (size_t t = 0; t < indices.size(); t += 3)
	{
		const CVec3 &a = positions[indices[t]];
		CVec3 n = Cross(positions[indices[t + 1]] - a, positions[indices[t + 2]] - a);
		Normalize(&n);
		for (size_t v = 0; v < positions.size(); ++v)
			for (int corner = 0; corner < 3; ++corner)
				if (positions[v] == positions[indices[t + corner]])
				{
					normals[v] += n;
					break;
				}
	}
	for (CVec3 &n : normals)
		Normalize(&n);
	std::vector<unsigned int> ordered(indices.size());
	meshopt_optimizeVertexCacheFifo(ordered.data(), indices.data(), indices.size(), positions.size(), 24);
	std::vector<unsigned int> remap(positions.size());
	const size_t unique = meshopt_generateVertexRemap(remap.data(), ordered.data(), ordered.size(), positions.data(), positions.size(), sizeof(CVec3));
	benchmark::DoNotOptimize(normals.data());
	return unique;
}

size_t ReferencePatch(const NVisit::STerrainInfo &info, int px, int py)
{
	size_t made = 0;
	for (const NVisit::STerrainLayer &layer : info.layers)
		made += ReferencePatchLayer(info, layer.mask, 8 * px, 8 * py);
	return made;
}

double Seconds(std::chrono::steady_clock::time_point begin)
{
	return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

void BM_WholeMap(benchmark::State &state)
{
	const NVisit::STerrainInfo map = MakeMap();
	double ours = 0, reference = 0;
	size_t triangles = 0;
	for (auto _ : state)
	{
		auto begin = std::chrono::steady_clock::now();
		CReadingMaker maker;
		CObj<NRender::CTerrainTracker> tracker = new NRender::CTerrainTracker(new NVisit::CCTerrainInfo(map), &maker);
		for (int row = 0; row < tracker->GetPatchRows(); ++row)
			for (int column = 0; column < tracker->GetPatchColumns(); ++column)
				tracker->MarkPatchDirty(column, row);
		benchmark::DoNotOptimize(tracker->Update());
		ours += Seconds(begin);
		triangles = maker.triangles;

		state.PauseTiming();
		begin = std::chrono::steady_clock::now();
		for (int py = 0; py < SIDE / 8; ++py)
			for (int px = 0; px < SIDE / 8; ++px)
				benchmark::DoNotOptimize(ReferencePatch(map, px, py));
		reference += Seconds(begin);
		state.ResumeTiming();
	}
	const double n = double(state.iterations());
	state.counters["ours_ms"] = ours * 1000 / n;
	state.counters["reference_ms"] = reference * 1000 / n;
	state.counters["triangles"] = double(triangles);
}
BENCHMARK(BM_WholeMap)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

void BM_OnePatchRebuild(benchmark::State &state)
{
	const NVisit::STerrainInfo map = MakeMap();
	CReadingMaker maker;
	CObj<NRender::CTerrainTracker> tracker = new NRender::CTerrainTracker(new NVisit::CCTerrainInfo(map), &maker);
	double ours = 0, reference = 0;
	for (auto _ : state)
	{
		auto begin = std::chrono::steady_clock::now();
		tracker->MarkPatchDirty(16, 16);
		benchmark::DoNotOptimize(tracker->Update());
		ours += Seconds(begin);

		state.PauseTiming();
		begin = std::chrono::steady_clock::now();
		benchmark::DoNotOptimize(ReferencePatch(map, 16, 16));
		reference += Seconds(begin);
		state.ResumeTiming();
	}
	const double n = double(state.iterations());
	state.counters["ours_ms"] = ours * 1000 / n;
	state.counters["reference_ms"] = reference * 1000 / n;
}
BENCHMARK(BM_OnePatchRebuild)->Unit(benchmark::kMillisecond)->Iterations(50)->Repetitions(9);
} // namespace

int main(int argc, char **argv)
{
	benchmark::Initialize(&argc, argv);
	NBenchSummary::CMedianReporter summary;
	benchmark::RunSpecifiedBenchmarks(&summary);
	benchmark::Shutdown();
	const char *reference = "plain reference (quadratic normal search)";
	if (const NBenchSummary::SResult *result = summary.Find("BM_WholeMap"))
		NBenchSummary::PrintComparison("whole map " + std::to_string(SIDE) + "x" + std::to_string(SIDE) + ", " + std::to_string(LAYERS) + " layers",
			result->Counter("ours_ms"), reference, result->Counter("reference_ms"), "ms", NBenchSummary::OursUnder(2000, "ms"));
	if (const NBenchSummary::SResult *result = summary.Find("BM_OnePatchRebuild"))
		NBenchSummary::PrintComparison("one patch rebuilt", result->Counter("ours_ms"), reference, result->Counter("reference_ms"), "ms",
			NBenchSummary::OursUnder(2, "ms"));
	return 0;
}
