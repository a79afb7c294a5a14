/*
 * Builds the road mesh of one terrain patch from classified pieces. The constructor keeps the
 * pieces anchored in the patch and copies the heights they need, raised by ROAD_LIFT, so a later
 * rebuild or a loaded save does not need the terrain. Recalc then turns each covered tile into
 * five vertices and four triangles, textured from the piece's atlas cells.
 */
#include "terrain/features/roads_geometry_patch.h"

#include <algorithm>

#include "fileio/bin_saver.h"
#include "misc/class_registry.h"

REGISTER_CLASS(NRender::CRoadsGeometryPatch::CLASS_ID, NRender::CRoadsGeometryPatch)

namespace NRender
{
namespace
{
constexpr float ATLAS_CELL = 1.0f / 8.0f;

SMeshVertex RoadVertex(float x, float y, float z, float a, float b)
{
	SMeshVertex vertex;
	vertex.position = CVec3(x, y, z);
	vertex.normal = CVec3(0, 0, 1);
	vertex.u = a * ATLAS_CELL;
	// Atlas rows count down from the top while v counts up: row 3 gives 1 - 3/8 = 0.625.
	vertex.v = 1.0f - b * ATLAS_CELL;
	return vertex;
}
} // namespace

CRoadsGeometryPatch::CRoadsGeometryPatch(const nstl::vector<SRoadTile> &_pieces, int32_t _x0, int32_t _y0, int32_t width, int32_t height,
	const CArray2D<float> &terrainHeights)
	: x0(_x0), y0(_y0)
{
	for (const SRoadTile &piece : _pieces)
		if (piece.x >= x0 && piece.x < x0 + width && piece.y >= y0 && piece.y < y0 + height)
			pieces.push_back(piece);
	if (width <= 0 || height <= 0)
		return;
	// Tiles need width + 1 corners, and a two-tile piece anchored in the last column reaches one
	// further. A width of 16 thus stores 18 columns.
	heights.SetSizes(width + 2, height + 2);
	const bool empty = terrainHeights.GetSizeX() == 0 || terrainHeights.GetSizeY() == 0;
	for (int j = 0; j < height + 2; ++j)
		for (int i = 0; i < width + 2; ++i)
		{
			// Corners past the terrain's edge repeat its last height.
			const int x = std::clamp(x0 + i, 0, std::max(terrainHeights.GetSizeX() - 1, 0));
			const int y = std::clamp(y0 + j, 0, std::max(terrainHeights.GetSizeY() - 1, 0));
			heights[j][i] = (empty ? 0.0f : terrainHeights[y][x]) + ROAD_LIFT;
		}
}

bool CRoadsGeometryPatch::BuildMesh(CMeshData *mesh) const
{
	*mesh = CMeshData();
	for (const SRoadTile &piece : pieces)
	{
		// Code 0 and unknown codes cover no tiles, so they add nothing.
		const SRoadAtlasEntry entry = GetRoadAtlasEntry(piece.code);
		for (int r = 0; r < entry.height; ++r)
			for (int i = 0; i < entry.width; ++i)
			{
				const int X = piece.x - x0 + i;
				const int Y = piece.y - y0 + r;
				// A damaged save could name a piece beyond the patch's heights.
				if (!heights.IsInside(X, Y) || !heights.IsInside(X + 1, Y + 1) || mesh->vertices.size() + 5 > 65536)
					continue;
				const float h00 = heights[Y][X];
				const float h10 = heights[Y][X + 1];
				const float h11 = heights[Y + 1][X + 1];
				const float h01 = heights[Y + 1][X];
				// Positions are in world units, 2 per tile, while X and Y index the patch's own
				// heights.
				const float wx = 2.0f * float(piece.x + i);
				const float wy = 2.0f * float(piece.y + r);
				const float a = float(entry.column + i);
				const float b = float(entry.row + r);
				// Fits in 16 bits because the check above skips tiles that would take the mesh
				// past 65536 vertices.
				const uint16_t n = uint16_t(mesh->vertices.size());
				mesh->vertices.push_back(RoadVertex(wx, wy, h00, a, b));
				mesh->vertices.push_back(RoadVertex(wx + 2, wy, h10, a + 1, b));
				mesh->vertices.push_back(RoadVertex(wx + 2, wy + 2, h11, a + 1, b + 1));
				mesh->vertices.push_back(RoadVertex(wx, wy + 2, h01, a, b + 1));
				// The centre averages only h00 and h11, the ends of the diagonal along which the
				// ground is split. With 1 and 3 there it lies at 2, whatever the other corners
				// are.
				mesh->vertices.push_back(RoadVertex(wx + 1, wy + 1, (h00 + h11) * 0.5f, a + 0.5f, b + 0.5f));
				const uint16_t centre = uint16_t(n + 4);
				mesh->triangles.push_back(STriangle(centre, n, uint16_t(n + 1)));
				mesh->triangles.push_back(STriangle(centre, uint16_t(n + 1), uint16_t(n + 2)));
				mesh->triangles.push_back(STriangle(centre, uint16_t(n + 2), uint16_t(n + 3)));
				mesh->triangles.push_back(STriangle(centre, uint16_t(n + 3), n));
			}
	}
	return !mesh->triangles.empty();
}

void CRoadsGeometryPatch::Recalc()
{
	if (!IsValid(pValue))
		pValue = new NGScene::CObjectInfo;
	CMeshData mesh;
	// Without triangles the value object still exists but is not filled.
	if (BuildMesh(&mesh))
		mesh.BuildFrom(pValue, true);
}

int CRoadsGeometryPatch::Serialize(IBinSaver &saver)
{
	// The ids and their types form the saved format and must stay stable for existing saves.
	saver.Add(2, &pieces);
	saver.Add(4, &heights);
	saver.Add(5, &x0);
	saver.Add(6, &y0);
	return 0;
}
} // namespace NRender
