/*
 * Turns the corner depths of one patch into a mesh of triangle fans, one fan for each flooded,
 * unoccupied cell. The constructor cuts the patch's share out of the terrain-wide grids, so that
 * building needs no terrain afterwards. Recalc hands a fresh mesh to BuildMesh, which asks
 * LookUpWaterCell for the transparencies of a cell and makes either private or shared corner
 * vertices from the answer. The cell shapes and the noise are built on first use and serve every
 * patch.
 */
#include "terrain/water/water_geometry_patch.h"

#include <algorithm>
#include <unordered_map>

#include "fileio/bin_saver.h"
#include "gfx/mesh_data.h"
#include "misc/class_registry.h"
#include "misc/geometry_random.h"
#include "misc/nstl/vector.h"

REGISTER_CLASS(NRender::CWaterGeometryPatch::CLASS_ID, NRender::CWaterGeometryPatch)

namespace NRender
{
namespace
{
constexpr int NOISE_SIDE = 512;
constexpr float NOISE_SECOND = 1.1f;
// The water lies a little further along y than the corners it belongs to.
constexpr float Y_SHIFT = 0.1f;

struct SWaterCell
{
	uint8_t corners[4];
	uint8_t centre;
};

// One byte per corner, with a highest, so different depths never share a key and the corner order
// counts: (255, 0, 0, 0) gives 0xFF000000, (0, 0, 0, 255) gives 0x000000FF.
uint32_t CornerKey(uint8_t a, uint8_t b, uint8_t c, uint8_t d) { return (uint32_t(a) << 24) | (uint32_t(b) << 16) | (uint32_t(c) << 8) | d; }

// Shore shapes: corner depths, then the transparencies of the corners and the centre.
const uint8_t WATER_TABLE[][9] = {
	{255, 255, 255, 0, 255, 255, 255, 128, 212}, {255, 255, 0, 255, 255, 255, 128, 255, 212},
	{255, 0, 255, 255, 255, 128, 255, 255, 212}, {0, 255, 255, 255, 128, 255, 255, 255, 212},
	{0, 0, 0, 255, 128, 128, 128, 255, 128}, {0, 0, 255, 0, 128, 128, 255, 128, 128},
	{0, 255, 0, 0, 128, 255, 128, 128, 128}, {255, 0, 0, 0, 255, 128, 128, 128, 128},
	{255, 255, 0, 0, 255, 255, 128, 128, 128}, {255, 0, 0, 255, 255, 128, 128, 255, 128},
	{0, 0, 255, 255, 128, 128, 255, 255, 128}, {0, 255, 255, 0, 128, 255, 255, 128, 128},
	{0, 0, 255, 128, 0, 0, 255, 1, 1}, {0, 0, 128, 255, 0, 0, 1, 255, 1},
	{0, 255, 128, 0, 0, 255, 1, 0, 1}, {0, 128, 255, 0, 0, 1, 255, 0, 1},
	{255, 128, 0, 0, 255, 1, 0, 0, 1}, {128, 255, 0, 0, 1, 255, 0, 0, 1},
	{128, 0, 0, 255, 1, 0, 0, 255, 1}, {255, 0, 0, 128, 255, 0, 0, 1, 1},
	{255, 255, 128, 128, 255, 255, 1, 1, 128}, {128, 255, 255, 128, 1, 255, 255, 1, 128},
	{128, 128, 255, 255, 1, 1, 255, 255, 128}, {255, 128, 128, 255, 255, 1, 1, 255, 128},
	{128, 128, 0, 0, 1, 1, 0, 0, 1}, {0, 128, 128, 0, 0, 1, 1, 0, 1},
	{0, 0, 128, 128, 0, 0, 1, 1, 1}, {128, 0, 0, 128, 1, 0, 0, 1, 1},
	{128, 255, 255, 255, 1, 255, 255, 255, 196}, {255, 128, 255, 255, 255, 1, 255, 255, 196},
	{255, 255, 128, 255, 255, 255, 1, 255, 196}, {255, 255, 255, 128, 255, 255, 255, 1, 196},
	{255, 128, 0, 255, 255, 1, 0, 255, 128}, {255, 255, 128, 0, 255, 255, 1, 0, 128},
	{0, 255, 255, 128, 0, 255, 255, 1, 128}, {128, 0, 255, 255, 1, 0, 255, 255, 128},
	{255, 0, 128, 255, 255, 0, 1, 255, 128}, {255, 255, 0, 128, 255, 255, 0, 1, 128},
	{128, 255, 255, 0, 1, 255, 255, 0, 128}, {0, 128, 255, 255, 0, 1, 255, 255, 128},
	{128, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 128, 0, 0, 0, 1, 0, 0, 1},
	{0, 0, 128, 0, 0, 0, 1, 0, 1}, {0, 0, 0, 128, 0, 0, 0, 1, 1},
};

const std::unordered_map<uint32_t, SWaterCell> &WaterCells()
{
	static const std::unordered_map<uint32_t, SWaterCell> cells = [] {
		std::unordered_map<uint32_t, SWaterCell> made(11);
		for (const uint8_t *row : WATER_TABLE)
			made[CornerKey(row[0], row[1], row[2], row[3])] = SWaterCell{{row[4], row[5], row[6], row[7]}, row[8]};
		return made;
	}();
	return cells;
}

uint32_t Transparency(uint8_t alpha) { return (uint32_t(alpha) << 24) | 0x00FFFFFFu; }
} // namespace

float WaterNoise(int row, int column)
{
	// The first call draws 512 x 512 numbers from RandomLCG, so when it happens decides which part
	// of the sequence the table gets.
	static const CArray2D<float> table = [] {
		CArray2D<float> made(NOISE_SIDE, NOISE_SIDE);
		for (int r = 0; r < NOISE_SIDE; ++r)
			for (int c = 0; c < NOISE_SIDE; ++c)
				made[r][c] = float(RandomLCG()) / 32767.0f;
		return made;
	}();
	// The mask wraps any index because the side is a power of two: 513 reads entry 1 and -1 reads
	// entry 511.
	return table[row & (NOISE_SIDE - 1)][column & (NOISE_SIDE - 1)];
}

bool LookUpWaterCell(uint8_t a, uint8_t b, uint8_t c, uint8_t d, uint8_t corners[4], uint8_t *centre)
{
	const auto &cells = WaterCells();
	const auto found = cells.find(CornerKey(a, b, c, d));
	if (found != cells.end())
	{
		std::copy(found->second.corners, found->second.corners + 4, corners);
		*centre = found->second.centre;
		return true;
	}
	// Only exact depths match the table; other cells keep their depths as transparencies, with the
	// mean, rounded down, at the centre. The sum is taken as int, so four times 255 does not
	// overflow.
	corners[0] = a;
	corners[1] = b;
	corners[2] = c;
	corners[3] = d;
	*centre = uint8_t((a + b + c + d) / 4);
	return false;
}

CWaterGeometryPatch::CWaterGeometryPatch(int32_t _x0, int32_t _y0, int32_t _width, int32_t _height, const CArray2D<float> &terrainHeights,
	const CArray2D<uint8_t> &_depths, const CArray2D<uint8_t> &secondary)
	: x0(_x0), y0(_y0), width(std::max(_width, 0)), height(std::max(_height, 0)), depths(_depths)
{
	invWidth = width > 0 ? 1.0f / float(width) : 0.0f;
	invHeight = height > 0 ? 1.0f / float(height) : 0.0f;
	heights.SetSizes(width + 1, height + 1);
	heights.FillEvery(0);
	// Clamping repeats the terrain's edge for a patch that reaches past it: with 65 corners,
	// column 68 reads column 64. An empty grid has no valid range to clamp to, so the zeros stay.
	if (terrainHeights.GetSizeX() > 0 && terrainHeights.GetSizeY() > 0)
		for (int i = 0; i <= height; ++i)
			for (int j = 0; j <= width; ++j)
				heights[i][j] = terrainHeights[std::clamp(y0 + i, 0, terrainHeights.GetSizeY() - 1)][std::clamp(x0 + j, 0, terrainHeights.GetSizeX() - 1)];
	occupancy.SetSizes(width, height);
	occupancy.FillEvery(0);
	// Without an occupancy grid the zeros remain and no cell is held back.
	if (secondary.GetSizeX() > 0 && secondary.GetSizeY() > 0)
		for (int i = 0; i < height; ++i)
			for (int j = 0; j < width; ++j)
				occupancy[i][j] = secondary[std::clamp(y0 + i, 0, secondary.GetSizeY() - 1)][std::clamp(x0 + j, 0, secondary.GetSizeX() - 1)];
}

void CWaterGeometryPatch::BuildMesh(CMeshData *mesh) const
{
	mesh->vertices.clear();
	mesh->triangles.clear();
	mesh->secondTexCoords.clear();
	mesh->keyedArrays.clear();
	// A damaged save may carry grids of other sizes: no water then.
	if (depths.GetSizeX() != width + 1 || depths.GetSizeY() != height + 1 || occupancy.GetSizeX() != width || occupancy.GetSizeY() != height)
		return;
	SKeyedVertexArray colours;
	colours.key = NGScene::VERTEX_COLOUR_ARRAY_KEY;
	std::unordered_map<int, uint16_t> shared(256);

	// Position, second coordinates and colour are appended together, so one index is valid in all
	// three arrays. Indices are 16-bit; an 8 x 8 patch needs at most 64 * 5 = 320 vertices.
	auto addVertex = [&](float x, float y, float u, float v, float noise, uint8_t alpha) {
		SMeshVertex vertex;
		vertex.position = CVec3(x, y, WATER_LEVEL);
		vertex.normal = CVec3(0, 0, 1);
		vertex.u = u;
		vertex.v = v;
		mesh->vertices.push_back(vertex);
		mesh->secondTexCoords.push_back(CVec2(noise, NOISE_SECOND));
		colours.values.push_back(Transparency(alpha));
		return uint16_t(mesh->vertices.size() - 1);
	};
	// Noise is read at terrain coordinates, so patches meeting at a corner agree on it: x0 = 8
	// with j = 8 and x0 = 16 with j = 0 both read column 32. Corners take even columns and cell
	// centres odd ones.
	auto addCorner = [&](int j, int i, uint8_t alpha) {
		return addVertex(2.0f * float(x0 + j), 2.0f * float(y0 + i) + Y_SHIFT, float(j) * invWidth, float(i) * invHeight,
			WaterNoise(y0 + i, 2 * (x0 + j)), alpha);
	};
	auto sharedCorner = [&](int j, int i) {
		// Rows hold width + 1 corners, which keeps keys unique: at width 8, the last corner of row
		// 0 is 8 and the first of row 1 is 9.
		const int key = i * (width + 1) + j;
		const auto found = shared.find(key);
		if (found != shared.end())
			return found->second;
		const uint16_t index = addCorner(j, i, depths[i][j]);
		shared[key] = index;
		return index;
	};

	for (int y = 0; y < height; ++y)
		for (int x = 0; x < width; ++x)
		{
			const uint8_t a = depths[y][x], b = depths[y][x + 1], c = depths[y + 1][x + 1], d = depths[y + 1][x];
			// The OR is zero only when all four corners are dry, so a single depth of 1 is enough
			// for water.
			if (occupancy[y][x] != 0 || (a | b | c | d) == 0)
				continue;
			uint8_t alphas[4];
			uint8_t centreAlpha = 0;
			const bool shore = LookUpWaterCell(a, b, c, d, alphas, &centreAlpha);
			const int cornerX[4] = {x, x + 1, x + 1, x};
			const int cornerY[4] = {y, y, y + 1, y + 1};
			uint16_t corner[4];
			// Table corners stay out of the shared map because they can differ from the depth:
			// (255, 255, 255, 0) gives its last corner 128, while a neighbour outside the table
			// needs 0 there.
			for (int k = 0; k < 4; ++k)
				corner[k] = shore ? addCorner(cornerX[k], cornerY[k], alphas[k]) : sharedCorner(cornerX[k], cornerY[k]);
			const uint16_t centre = addVertex(2.0f * (float(x0 + x) + 0.5f), 2.0f * (float(y0 + y) + 0.5f) + Y_SHIFT, (float(x) + 0.5f) * invWidth,
				(float(y) + 0.5f) * invHeight, WaterNoise(y0 + y, 2 * (x0 + x) + 1), centreAlpha);
			// The modulo closes the fan: the last triangle joins corner 3 back to corner 0.
			for (int k = 0; k < 4; ++k)
				mesh->triangles.push_back(STriangle(centre, corner[k], corner[(k + 1) % 4]));
		}
	mesh->keyedArrays.push_back(colours);
}

void CWaterGeometryPatch::Recalc()
{
	// A valid object is kept and refilled rather than replaced. A new one is made even for a dry
	// patch, which then has an empty description instead of a null one.
	if (!IsValid(pValue))
		pValue = new NGScene::CObjectInfo;
	CMeshData mesh;
	BuildMesh(&mesh);
	if (!mesh.triangles.empty())
		mesh.BuildFrom(pValue, false);
}

int CWaterGeometryPatch::Serialize(IBinSaver &saver)
{
	// The sizes must agree with the stored grids, or BuildMesh yields no water. The built mesh is
	// not among these fields.
	saver.Add(2, &x0);
	saver.Add(3, &y0);
	saver.Add(4, &width);
	saver.Add(5, &height);
	saver.Add(6, &invWidth);
	saver.Add(7, &invHeight);
	saver.Add(8, &heights);
	saver.Add(9, &depths);
	saver.Add(11, &occupancy);
	return 0;
}
} // namespace NRender
