/*
 * Builds the surf strips of a patch as a mesh. The constructor copies the depths, and Recalc has
 * BuildMesh look up each cell's four corners in the shore table and lay a five-step strip beside
 * every match. The strip's vertices carry their travel towards the shore in the second texture
 * coordinates. SurfNoise gives each strip its phase, and the wave effects read the same noise at
 * the same points for their delays.
 */
#include "terrain/water/surf_geometry_patch.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "fileio/bin_saver.h"
#include "gfx/mesh_data.h"
#include "misc/class_registry.h"
#include "misc/geometry_random.h"

REGISTER_CLASS(NRender::CSurfGeometryPatch::CLASS_ID, NRender::CSurfGeometryPatch)

namespace NRender
{
namespace
{
constexpr int NOISE_SIDE = 512;
constexpr float UNIT = 1.0f; // the surf's unit length
constexpr int STEPS = 5;
constexpr int MAX_DRAWS = 3000;
constexpr float D = 0.7071068f;

// Subtracted from the travel at each step, by kind: 0 is a straight shore, 1 a cell with one deep
// corner, 2 a cell with three. Kind 1 shortens the travel at the strip's ends and lengthens it in
// the middle; kind 2 does the reverse.
const float PROFILES[3][STEPS] = {{0, 0, 0, 0, 0}, {0.75f, 0.15f, -0.25f, 0.15f, 0.75f}, {-0.75f, -0.15f, 0.25f, -0.15f, -0.75f}};
const uint8_t STEP_ALPHAS[STEPS] = {92, 222, 255, 222, 92};

struct SShoreRow
{
	uint8_t corners[4];
	float px, py, dx, dy;
	int kind;
};
// The direction (dx, dy) points from deep to shallow, opposite to the wave effects' angle. The
// last four rows cover straight shores of depth 128: their point lies one tile further out and
// their direction is 1.5 long, which stretches the whole strip by that factor.
const SShoreRow SHORE_TABLE[] = {
	{{0, 255, 255, 255}, 0.25f, 0.25f, -D, -D, 2},
	{{255, 0, 255, 255}, 0.75f, 0.25f, D, -D, 2},
	{{255, 255, 0, 255}, 0.75f, 0.75f, D, D, 2},
	{{255, 255, 255, 0}, 0.25f, 0.75f, -D, D, 2},
	{{255, 0, 0, 0}, 0.25f, 0.25f, D, D, 1},
	{{0, 255, 0, 0}, 0.75f, 0.25f, -D, D, 1},
	{{0, 0, 255, 0}, 0.75f, 0.75f, -D, -D, 1},
	{{0, 0, 0, 255}, 0.25f, 0.75f, D, -D, 1},
	{{0, 0, 255, 255}, 0.5f, 0.5f, 0, -1, 0},
	{{255, 0, 0, 255}, 0.5f, 0.5f, 1, 0, 0},
	{{255, 255, 0, 0}, 0.5f, 0.5f, 0, 1, 0},
	{{0, 255, 255, 0}, 0.5f, 0.5f, -1, 0, 0},
	{{0, 0, 128, 128}, 0.5f, 1.5f, 0, -1.5f, 0},
	{{128, 0, 0, 128}, -0.5f, 0.5f, 1.5f, 0, 0},
	{{128, 128, 0, 0}, 0.5f, -0.5f, 0, 1.5f, 0},
	{{0, 128, 128, 0}, 1.5f, 0.5f, -1.5f, 0, 0},
};

uint32_t CornerKey(uint8_t a, uint8_t b, uint8_t c, uint8_t d) { return (uint32_t(a) << 24) | (uint32_t(b) << 16) | (uint32_t(c) << 8) | d; }

float Draw() { return float(RandomLCG()) / 32767.0f - 0.5f; }
} // namespace

bool FindShorePattern(uint8_t a, uint8_t b, uint8_t c, uint8_t d, SShorePattern *pattern)
{
	static const std::unordered_map<uint32_t, SShorePattern> patterns = [] {
		std::unordered_map<uint32_t, SShorePattern> made(11);
		for (const SShoreRow &row : SHORE_TABLE)
			made[CornerKey(row.corners[0], row.corners[1], row.corners[2], row.corners[3])] =
				SShorePattern{CVec2(row.px, row.py), CVec2(row.dx, row.dy), row.kind};
		return made;
	}();
	const auto found = patterns.find(CornerKey(a, b, c, d));
	if (found == patterns.end())
		return false;
	*pattern = found->second;
	return true;
}

float SurfNoise(float x, float y)
{
	static const CArray2D<float> table = [] {
		CArray2D<float> made(NOISE_SIDE, NOISE_SIDE);
		// Drawn values are not negative, so -1 marks entries that the random hits below miss and
		// the last pass fills.
		made.FillEvery(-1.0f);
		for (int i = 0; i < NOISE_SIDE * NOISE_SIDE; ++i)
		{
			const int column = RandomLCG() % NOISE_SIDE;
			const int row = RandomLCG() % NOISE_SIDE;
			made[row][column] = float(RandomLCG()) / 32767.0f;
		}
		for (int row = 0; row < NOISE_SIDE; ++row)
			for (int column = 0; column < NOISE_SIDE; ++column)
				if (made[row][column] < 0)
					made[row][column] = float(RandomLCG()) / 32767.0f;
		return made;
	}();
	// The table has one entry per half world unit and repeats every 256 units. The mask wraps
	// negative coordinates too, but only while NOISE_SIDE is a power of two.
	const int row = int(std::lround(2.0f * y)) & (NOISE_SIDE - 1);
	const int column = int(std::lround(2.0f * x)) & (NOISE_SIDE - 1);
	return table[row][column];
}

CSurfGeometryPatch::CSurfGeometryPatch(int32_t _x0, int32_t _y0, int32_t width, int32_t height, const CArray2D<float> &terrainHeights,
	const CArray2D<uint8_t> &levels, const CArray2D<uint8_t> &_depths)
	: x0(_x0), y0(_y0), depths(_depths)
{
	width = std::max(width, 0);
	height = std::max(height, 0);
	heights.SetSizes(width + 1, height + 1);
	heights.FillEvery(0);
	for (int i = 0; i <= height; ++i)
		for (int j = 0; j <= width; ++j)
		{
			float h = 0;
			if (terrainHeights.GetSizeX() > 0 && terrainHeights.GetSizeY() > 0)
				h = terrainHeights[std::clamp(y0 + i, 0, terrainHeights.GetSizeY() - 1)][std::clamp(x0 + j, 0, terrainHeights.GetSizeX() - 1)];
			// The mask drops the low four bits: levels 0 to 15 subtract 0, and 16 to 31 subtract
			// 2.
			if (levels.GetSizeX() > 0 && levels.GetSizeY() > 0)
				h -= float(levels[std::clamp(y0 + i, 0, levels.GetSizeY() - 1)][std::clamp(x0 + j, 0, levels.GetSizeX() - 1)] & 0xF0) / 8.0f;
			heights[i][j] = h;
		}
}

void CSurfGeometryPatch::BuildMesh(CMeshData *mesh) const
{
	mesh->vertices.clear();
	mesh->triangles.clear();
	mesh->secondTexCoords.clear();
	mesh->keyedArrays.clear();
	struct SPoint
	{
		CVec2 position;
		SShorePattern pattern;
	};
	nstl::vector<SPoint> points;
	for (int y = 0; y + 1 < depths.GetSizeY(); ++y)
		for (int x = 0; x + 1 < depths.GetSizeX(); ++x)
		{
			SShorePattern pattern;
			if (FindShorePattern(depths[y][x], depths[y][x + 1], depths[y + 1][x + 1], depths[y + 1][x], &pattern))
				points.push_back(SPoint{CVec2(2.0f * (float(x0 + x) + pattern.position.x), 2.0f * (float(y0 + y) + pattern.position.y)), pattern});
		}

	SKeyedVertexArray colours;
	colours.key = NGScene::VERTEX_COLOUR_ARRAY_KEY;
	for (const SPoint &point : points)
	{
		// Each strip adds 10 vertices, so the 64 cells of a 9 x 9 depth grid need at most 640,
		// well within 16-bit indices.
		const uint16_t base = uint16_t(mesh->vertices.size());
		const CVec2 &d = point.pattern.direction;
		const float n = SurfNoise(point.position.x, point.position.y);
		const CVec2 q(d.y, -d.x);
		// q runs along the shore. Steps 0 to 4 go from -2q to +2q around the point, so step 2 is
		// centred on it, and the strip lies between 1 and 3 lengths of d on the deep side.
		const CVec2 start = point.position - q * (2.0f * UNIT) - d * UNIT;
		float previous = Draw();
		for (int t = 0; t < STEPS; ++t)
		{
			// A step's wave differs clearly from the one before it.
			float c = Draw();
			// After a previous 0.1 the new value must be below -0.2 or above 0.4. The cap ends the
			// loop with whatever was drawn last.
			for (int draws = 1; std::fabs(c - previous) <= 0.3f && draws < MAX_DRAWS; ++draws)
				c = Draw();
			const float p = PROFILES[point.pattern.kind][t];
			// On a straight shore p is 0 and c, from -0.5 to 0.5, gives a travel of 2.5 down to
			// 1.5. A p of 0.75 narrows that to 1.5 down to 1, so a larger p also weakens the
			// random part.
			const float travel = UNIT * (2.0f - p - c * ((1.0f - p) * (2.0f / 3.0f) + 1.0f / 3.0f));
			previous = c;
			const CVec2 b = start + q * (float(t) * UNIT);
			const CVec2 outer = b - d * (2.0f * UNIT);
			const CVec2 ends[2] = {outer, b};
			for (int k = 0; k < 2; ++k)
			{
				// Position, travel and colour are matched by index, so the three arrays must grow
				// together, one entry per vertex.
				SMeshVertex vertex;
				vertex.position = CVec3(ends[k].x, ends[k].y, SURF_HEIGHT);
				vertex.normal = CVec3(0, 0, 1);
				vertex.u = float(1 + k) + float(t) / 8.0f;
				vertex.v = n + float(k);
				mesh->vertices.push_back(vertex);
				mesh->secondTexCoords.push_back(d * travel);
				colours.values.push_back((uint32_t(STEP_ALPHAS[t]) << 24) | 0x00FFFFFFu);
			}
		}
		for (int i = 0; i < STEPS - 1; ++i)
		{
			// Even offsets from base are outer vertices and odd ones inner, so o to o + 3 are the
			// corners of the quad between steps i and i + 1.
			const uint16_t o = uint16_t(base + 2 * i);
			mesh->triangles.push_back(STriangle(uint16_t(o + 2), uint16_t(o + 3), o));
			mesh->triangles.push_back(STriangle(uint16_t(o + 1), o, uint16_t(o + 3)));
		}
	}
	mesh->keyedArrays.push_back(colours);
}

void CSurfGeometryPatch::Recalc()
{
	// The value exists even without any shore, so users get an empty object, not a null one.
	if (!IsValid(pValue))
		pValue = new NGScene::CObjectInfo;
	CMeshData mesh;
	BuildMesh(&mesh);
	if (!mesh.triangles.empty())
		mesh.BuildFrom(pValue, false);
}

int CSurfGeometryPatch::Serialize(IBinSaver &saver)
{
	saver.Add(2, &x0);
	saver.Add(3, &y0);
	saver.Add(4, &heights);
	saver.Add(5, &depths);
	return 0;
}
} // namespace NRender
