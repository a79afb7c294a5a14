/*
 * Builds one mesh from the crag pieces of a patch's cliff tiles for a single material. For each
 * cliff tile BuildMesh forms a corner key, seeds the random generator from the tile, asks the
 * loader for the piece, then moves, drapes and colours its vertices and appends them. Recalc turns
 * the result into the node's value. Seeding must come before the loader call, because the loader
 * draws the look-alike variant from that generator.
 */
#include "terrain/features/crag_geometry_patch.h"

#include <algorithm>

#include "fileio/bin_saver.h"
#include "misc/class_registry.h"
#include "misc/geometry_random.h"
#include "terrain/features/draped_geometry.h"
#include "terrain/features/tile_seeds.h"
#include "terrain/patch_layers.h"
#include "terrain/patch_normals.h"

REGISTER_CLASS(NRender::CCragGeometryPatch::CLASS_ID, NRender::CCragGeometryPatch)

namespace NRender
{
namespace
{
constexpr float TILE_SIZE = 2.0f;
constexpr float LEVEL_STEP = 2.0f; // world height of 16 levels
constexpr float UV_STEP = 0.125f;
constexpr int CORNERS = PATCH_SIDE + 1;

float EffectiveHeightAt(const CTerrainPatchInfo &info, int x, int y)
{
	return GetEffectiveHeight(info.GetHeight(x, y), SnapshotLevel(info, x, y));
}
} // namespace

// Clearing the low four bits of the base keeps half steps visible in the key. Corner levels 24,
// 32, 32, 32 have base 24, cleared to 16, so the key reads 8, 16, 16, 16. The uncleared 24 goes to
// baseLevel.
SCragKey MakeCragKey(const CTerrainPatchInfo &info, int x, int y, int *baseLevel)
{
	const int corners[4][2] = {{x, y}, {x + 1, y}, {x + 1, y + 1}, {x, y + 1}};
	int levels[4];
	for (int i = 0; i < 4; ++i)
		levels[i] = SnapshotLevel(info, corners[i][0], corners[i][1]);
	const int base = *std::min_element(levels, levels + 4);
	const int cleared = base & ~15;
	SCragKey key;
	for (int i = 0; i < 4; ++i)
	{
		key.levels[i] = uint8_t(levels[i] - cleared);
		key.ramps[i] = SnapshotRamp(info, corners[i][0], corners[i][1]);
	}
	*baseLevel = base;
	return key;
}

CCragGeometryPatch::CCragGeometryPatch(CTerrainPatchInfo *info, NGScene::IMaterial *material, const CArray2D<uint8_t> &_tileClasses,
	const CArray2D<uint8_t> &_weights, CCragsLoader *loader)
	: pInfo(info), tileClasses(_tileClasses), weights(_weights), pMaterial(material), pLoader(loader)
{
}

bool CCragGeometryPatch::BuildMesh(CMeshData *mesh) const
{
	*mesh = CMeshData();
	// The class grid is indexed with a margin below, so a grid of another size is refused rather
	// than read out of range.
	if (!IsValidObject(pInfo.GetPtr()) || !IsValidObject(pLoader.GetPtr()) || tileClasses.GetSizeX() != PATCH_TILE_SIDE ||
		tileClasses.GetSizeY() != PATCH_TILE_SIDE)
		return false;
	const bool weighted = weights.GetSizeX() == PATCH_CORNER_SIDE && weights.GetSizeY() == PATCH_CORNER_SIDE;
	const CTerrainPatchInfo &info = *pInfo;
	const int x0 = info.x0;
	const int y0 = info.y0;
	CArray2D<float> effective(CORNERS, CORNERS);
	for (int j = 0; j < CORNERS; ++j)
		for (int i = 0; i < CORNERS; ++i)
			effective[j][i] = EffectiveHeightAt(info, x0 + i, y0 + j);
	// Done before the loop, which reads a seed for each cliff tile.
	EnsureTileSeeds(info.tileRows * 8, info.tileColumns * 8);
	const int m = PATCH_TILE_MARGIN;
	nstl::vector<uint32_t> colours;
	CMeshData piece;
	for (int r = 0; r < PATCH_SIDE; ++r)
		for (int c = 0; c < PATCH_SIDE; ++c)
		{
			if (tileClasses[r + m][c + m] != TILE_CLIFF)
				continue;
			int base = 0;
			const SCragKey key = MakeCragKey(info, x0 + c, y0 + r, &base);
			// The same tile gives the same seed in every node, so nodes built for different
			// materials pick the same variant and their parts fit together.
			SeedRandomLCG(uint32_t(GetTileSeed(x0 + c, y0 + r)));
			bool found = false;
			// Only some patterns have an alternative. When the loader does not know the key it
			// returns before drawing a random number, so the ordinary lookup below still starts
			// from the tile's seed.
			if (SnapshotDecoration(info, x0 + c, y0 + r) != 0)
				found = pLoader->FindPiece(MakeAlternativeCragKey(key), pMaterial, TILE_SIZE, &piece);
			if (!found && !pLoader->FindPiece(key, pMaterial, TILE_SIZE, &piece))
				continue;
			// A known pattern may have nothing in this material; the tile then adds nothing to
			// this node.
			if (piece.triangles.empty())
				continue;
			// Integer division counts whole steps only: a base of 24 gives 1 step and a lift of
			// 2.0, and the key carries the remaining 8.
			const float lift = float(base / 16) * LEVEL_STEP;
			nstl::vector<uint32_t> pieceColours(piece.vertices.size(), 0xFFFFFFFFu);
			for (size_t v = 0; v < piece.vertices.size(); ++v)
			{
				SMeshVertex &vertex = piece.vertices[v];
				// Position within the tile as a fraction from 0 to 1, taken before x and y are
				// moved to the world since the height, texture and weight steps need it.
				const float fx = vertex.position.x * 0.5f;
				const float fy = vertex.position.y * 0.5f;
				vertex.position.z += CellHeight(effective, c, r, fx, fy) + lift;
				vertex.position.x += TILE_SIZE * float(x0 + c);
				vertex.position.y += TILE_SIZE * float(y0 + r);
				if (pMaterial == nullptr)
				{
					// Terrain-textured parts get ground coordinates counted from the patch corner:
					// column 4 with fx 0.5 gives u = 0.5625.
					vertex.u = (float(c) + fx) * UV_STEP;
					vertex.v = (float(r) + fy) * UV_STEP;
				}
				if (weighted)
				{
					const float w00 = weights[r + m][c + m];
					const float w10 = weights[r + m][c + m + 1];
					const float w01 = weights[r + m + 1][c + m];
					const float w11 = weights[r + m + 1][c + m + 1];
					// Bilinear blend of the tile's four corner weights: with w00 100, w10 200, fx
					// 0.25 and fy 0 it gives 125.
					const float w = (w00 + (w10 - w00) * fx) * (1 - fy) + fy * (w01 + fx * (w11 - w01));
					pieceColours[v] = WeightColour(int(w));
				}
			}
			SmoothPieceNormals(&piece.vertices, piece.triangles, x0, y0, info.normals);
			// Must be read before the vertices are appended. After 100 earlier vertices, the
			// piece's index 3 becomes 103.
			const uint16_t offset = uint16_t(mesh->vertices.size());
			mesh->vertices.insert(mesh->vertices.end(), piece.vertices.begin(), piece.vertices.end());
			colours.insert(colours.end(), pieceColours.begin(), pieceColours.end());
			for (const STriangle &t : piece.triangles)
				mesh->triangles.push_back(STriangle(uint16_t(t.i1 + offset), uint16_t(t.i2 + offset), uint16_t(t.i3 + offset)));
		}
	if (mesh->triangles.empty())
		return false;
	SKeyedVertexArray array;
	array.key = NGScene::VERTEX_COLOUR_ARRAY_KEY;
	// One colour per vertex in vertex order, white where no weights were given.
	array.values = colours;
	mesh->keyedArrays.push_back(array);
	return true;
}

// When there is no triangle the value object still exists but is not filled.
void CCragGeometryPatch::Recalc()
{
	if (!IsValid(pValue))
		pValue = new NGScene::CObjectInfo;
	CMeshData mesh;
	if (BuildMesh(&mesh))
		mesh.BuildFrom(pValue, true);
}

int CCragGeometryPatch::Serialize(IBinSaver &saver)
{
	saver.AddPtr(2, &pInfo);
	saver.Add(3, &tileClasses);
	saver.Add(4, &weights);
	saver.AddPtr(5, &pMaterial);
	saver.AddObj(6, &pLoader);
	return 0;
}
} // namespace NRender
