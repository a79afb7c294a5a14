/*
 * Selects the triangles one ground layer draws in an 8 x 8 patch and builds their mesh. A mask of
 * four bits per tile links the steps: the weights give the shown triangles, the hidden ones are
 * removed, BuildMesh emits the rest, and Recalc carries the cast-elsewhere bits over to the
 * finished triangles. Bit k has to mean the same edge of the tile in every mask. Since the node
 * asks for no update, those bits must be set before its value is first built.
 */
#include "terrain/terrain_geometry_patch.h"

#include <algorithm>
#include <cmath>

#include "fileio/bin_saver.h"
#include "gfx/gfx_device.h"
#include "gfx/mesh_data.h"
#include "misc/class_registry.h"
#include "terrain/patch_layers.h"

REGISTER_CLASS(NRender::CTerrainGeometryPatch::CLASS_ID, NRender::CTerrainGeometryPatch)

namespace NRender
{
namespace
{
constexpr int CORNERS = PATCH_SIDE + 1;
constexpr float UV_STEP = 0.125f; // a texture repeats once per patch

// The weight must lie in 0 to 255 and fills the alpha byte above a white colour: 160 gives
// 0xA0FFFFFF. The cast comes before the shift because a large weight would overflow a signed int.
uint32_t WeightColour(int weight) { return (uint32_t(weight) << 24) | 0x00FFFFFFu; }

// The layer programs drop every pixel whose weight is at most 0.375 of full
// (even under an opaque texel); 95 / 255 lies below it with room for the
// interpolation's rounding. A triangle whose three weights are all this low
// shows nothing and is left out. The fixed-function layers add the weight to
// the texture's alpha instead and do draw such triangles.
constexpr int HIDDEN_WEIGHT = 95;

// The whole-number mean of the tile's four corners: 255, 255, 255 and 100 give 216. The triangle
// tests and the mesh both use it, so a triangle is judged by the weights it is drawn with.
int CentreWeight(const CArray2D<uint8_t> &weights, int c, int r)
{
	const int m = PATCH_TILE_MARGIN;
	return (weights[r + m][c + m] + weights[r + m][c + m + 1] + weights[r + m + 1][c + m] + weights[r + m + 1][c + m + 1]) / 4;
}

CVec3 NormalAt(const CTerrainPatchInfo &info, int r, int c)
{
	// IsInside takes the column first, while the grid is indexed by row first. A missing normal
	// points straight up.
	if (!info.normals.IsInside(c, r))
		return CVec3(0, 0, 1);
	return info.normals[r][c];
}
} // namespace

void GetShownTriangles(TShownTriangles *shown, const CArray2D<uint8_t> &tileClasses, const CArray2D<uint8_t> &weights)
{
	// Cleared before the size check, so grids of the wrong size show no triangles.
	shown->fill(0);
	if (tileClasses.GetSizeX() != PATCH_TILE_SIDE || tileClasses.GetSizeY() != PATCH_TILE_SIDE || weights.GetSizeX() != PATCH_CORNER_SIDE ||
		weights.GetSizeY() != PATCH_CORNER_SIDE)
		return;
	const int m = PATCH_TILE_MARGIN;
	const bool dropHidden = !NGfx::IsFixedFunctionOnly();
	for (int r = 0; r < PATCH_SIDE; ++r)
		for (int c = 0; c < PATCH_SIDE; ++c)
		{
			if (tileClasses[r + m][c + m] != TILE_PLAIN)
				continue;
			const int centre = CentreWeight(weights, c, r);
			// The corners run around the tile, not row by row, so k and k + 1 always share an edge
			// and k = 3 wraps back to corner 0.
			const int corner[4] = {weights[r + m][c + m], weights[r + m][c + m + 1], weights[r + m + 1][c + m + 1], weights[r + m + 1][c + m]};
			// Corners 200, 0, 0, 0 have a centre of 50: triangles 0 and 3 touch the 200 and stay,
			// 1 and 2 reach only 50 and go, which leaves the bits at 9.
			for (int k = 0; k < 4; ++k)
				if (!dropHidden || std::max({centre, corner[k], corner[(k + 1) % 4]}) > HIDDEN_WEIGHT)
					(*shown)[PATCH_SIDE * r + c] |= uint8_t(1u << k);
		}
}

void GetCoveringTriangles(TShownTriangles *covering, const CArray2D<uint8_t> &tileClasses, const CArray2D<uint8_t> &weights)
{
	GetShownTriangles(covering, tileClasses, weights);
	const int m = PATCH_TILE_MARGIN;
	for (int r = 0; r < PATCH_SIDE; ++r)
		for (int c = 0; c < PATCH_SIDE; ++c)
		{
			uint8_t &bits = (*covering)[PATCH_SIDE * r + c];
			if (bits == 0)
				continue;
			const int centre = CentreWeight(weights, c, r);
			const int corner[4] = {weights[r + m][c + m], weights[r + m][c + m + 1], weights[r + m + 1][c + m + 1], weights[r + m + 1][c + m]};
			// A weight interpolated inside a triangle cannot fall below its smallest vertex
			// weight, so testing the three vertices is enough. With corners 255, 255, 100, 255 the
			// triangles 1 and 2 touch the 100 and lose their bits.
			for (int k = 0; k < 4; ++k)
				if (std::min({centre, corner[k], corner[(k + 1) % 4]}) < COVERING_WEIGHT)
					bits &= uint8_t(~(1u << k));
		}
}

CTerrainGeometryPatch::CTerrainGeometryPatch(CTerrainPatchInfo *info, const CArray2D<uint8_t> &_tileClasses,
	const CArray2D<uint8_t> &_weights, const TShownTriangles &_hidden)
	: pInfo(info), tileClasses(_tileClasses), weights(_weights)
{
	// An empty vector stands for no hidden triangles, so the usual case keeps and saves no mask.
	if (std::any_of(_hidden.begin(), _hidden.end(), [](uint8_t bits) { return bits != 0; }))
		hidden = nstl::vector<uint8_t>(_hidden.begin(), _hidden.end());
}

void CTerrainGeometryPatch::GetDrawnTriangles(TShownTriangles *drawn) const
{
	GetShownTriangles(drawn, tileClasses, weights);
	// The sizes differ when the mask is empty, and then the shown triangles stay as they are.
	if (hidden.size() == drawn->size())
		for (size_t t = 0; t < drawn->size(); ++t)
			(*drawn)[t] &= uint8_t(~hidden[t]);
}

void CTerrainGeometryPatch::SetCastElsewhere(const TShownTriangles &triangles)
{
	// Cleared first, so passing a mask without bits undoes an earlier one.
	castElsewhere.clear();
	if (std::any_of(triangles.begin(), triangles.end(), [](uint8_t bits) { return bits != 0; }))
		castElsewhere = nstl::vector<uint8_t>(triangles.begin(), triangles.end());
}

// Corners are shared between tiles, while every drawn tile adds a centre of its own. Each vertex
// pushed needs its colour pushed in the same step, because the two arrays are matched by index.
bool CTerrainGeometryPatch::BuildMesh(CMeshData *mesh) const
{
	mesh->vertices.clear();
	mesh->triangles.clear();
	mesh->keyedArrays.clear();
	if (!IsValidObject(pInfo.GetPtr()) || tileClasses.GetSizeX() != PATCH_TILE_SIDE || tileClasses.GetSizeY() != PATCH_TILE_SIDE ||
		weights.GetSizeX() != PATCH_CORNER_SIDE || weights.GetSizeY() != PATCH_CORNER_SIDE)
		return false;
	const CTerrainPatchInfo &info = *pInfo;
	const int m = PATCH_TILE_MARGIN;
	TShownTriangles shown;
	GetDrawnTriangles(&shown);
	// Positions outside the patch count as not drawn, so the corner loop can ask about neighbours
	// at -1 and 8.
	auto drawn = [&](int c, int r) { return c >= 0 && r >= 0 && c < PATCH_SIDE && r < PATCH_SIDE && shown[PATCH_SIDE * r + c] != 0; };
	SKeyedVertexArray colours;
	colours.key = VERTEX_COLOUR_KEY;
	int cornerIndex[CORNERS * CORNERS];
	for (int r = 0; r < CORNERS; ++r)
		for (int c = 0; c < CORNERS; ++c)
		{
			// -1 marks a corner that touches no drawn tile. The fans below never read it, since a
			// drawn tile makes all four of its corners qualify.
			cornerIndex[CORNERS * r + c] = -1;
			if (!drawn(c - 1, r - 1) && !drawn(c, r - 1) && !drawn(c - 1, r) && !drawn(c, r))
				continue;
			SMeshVertex vertex;
			vertex.position = CVec3(2.0f * float(info.x0 + c), 2.0f * float(info.y0 + r), info.GetHeight(info.x0 + c, info.y0 + r));
			// The normal grid starts four tiles before the patch in half-tile steps, so the
			// patch's corners sit at 8, 10, up to 24 and its centres at 9, 11, up to 23.
			vertex.normal = NormalAt(info, 8 + 2 * r, 8 + 2 * c);
			vertex.u = float(c) * UV_STEP;
			vertex.v = float(r) * UV_STEP;
			cornerIndex[CORNERS * r + c] = int(mesh->vertices.size());
			mesh->vertices.push_back(vertex);
			colours.values.push_back(WeightColour(weights[r + m][c + m]));
		}
	for (int r = 0; r < PATCH_SIDE; ++r)
		for (int c = 0; c < PATCH_SIDE; ++c)
		{
			if (!drawn(c, r))
				continue;
			const int key = CORNERS * r + c;
			const uint16_t p00 = uint16_t(cornerIndex[key]);
			const uint16_t p10 = uint16_t(cornerIndex[key + 1]);
			const uint16_t p11 = uint16_t(cornerIndex[key + CORNERS + 1]);
			const uint16_t p01 = uint16_t(cornerIndex[key + CORNERS]);
			// The centre lies on the diagonal from (c, r) to (c + 1, r + 1), so
			// the fan is exactly the two-triangle interpolation of the corners.
			SMeshVertex centre;
			centre.position = (mesh->vertices[p00].position + mesh->vertices[p11].position) * 0.5f;
			centre.normal = NormalAt(info, 9 + 2 * r, 9 + 2 * c);
			centre.u = (float(c) + 0.5f) * UV_STEP;
			centre.v = (float(r) + 0.5f) * UV_STEP;
			// The index is taken before the push, so it is the centre's own. At most 81 corners
			// and 64 centres exist, well within 16 bits.
			const uint16_t w = uint16_t(mesh->vertices.size());
			mesh->vertices.push_back(centre);
			colours.values.push_back(WeightColour(CentreWeight(weights, c, r)));
			const uint16_t fan[4] = {p00, p10, p11, p01};
			for (int k = 0; k < 4; ++k)
				if (shown[PATCH_SIDE * r + c] & (1 << k))
					mesh->triangles.push_back(STriangle(w, fan[k], fan[(k + 1) % 4]));
		}
	mesh->keyedArrays.push_back(colours);
	return !mesh->triangles.empty();
}

void CTerrainGeometryPatch::Recalc()
{
	// The object is made even when the layer draws nothing, so the node still has a value.
	if (!IsValid(pValue))
		pValue = new NGScene::CObjectInfo;
	CMeshData mesh;
	if (!BuildMesh(&mesh) || !mesh.BuildFrom(pValue, true) || castElsewhere.size() != PATCH_SIDE * PATCH_SIDE || !IsValidObject(pInfo.GetPtr()))
		return;
	// The build reorders the triangles: each is found again by its place. The
	// fan's centre is the one vertex at an odd x (corners lie at 2 x), its
	// tile the one around it, and the middle of its two corners lies beside
	// it towards the fan's edge k (0 -y, 1 +x, 2 +y, 3 -x).
	NGScene::CObjectInfo &info = *pValue;
	// Emptied before the resize, because resize keeps existing entries and every flag has to start
	// at 0.
	info.castElsewhere.clear();
	info.castElsewhere.resize(info.triangles.size(), 0);
	for (size_t t = 0; t < info.triangles.size(); ++t)
	{
		const STriangle &triangle = info.triangles[t];
		const uint16_t corners[3] = {triangle.i1, triangle.i2, triangle.i3};
		CVec3 place[3];
		int centre = -1;
		for (int i = 0; i < 3; ++i)
		{
			place[i] = info.positions[info.positionMap[corners[i]]];
			// The exact comparison holds because corners lie at even whole numbers and a centre is
			// the mean of two neighbouring ones: 22 and 24 give 23. The absolute value makes it
			// work for negative x too.
			if (std::fmod(std::fabs(place[i].x), 2.0f) == 1.0f)
				centre = i;
		}
		if (centre < 0)
			continue;
		const CVec3 &middle = place[centre];
		// The two other vertices are found relative to the centre, so it does not matter which
		// vertex the build put first. For edge 0 the result is (0, -1) in the plane.
		const CVec3 side = (place[(centre + 1) % 3] + place[(centre + 2) % 3]) * 0.5f - middle;
		// With x0 = 8, a centre at x = 23 gives floor(11.5) - 8 = tile column 3.
		const int c = int(std::floor(middle.x * 0.5f)) - pInfo->x0, r = int(std::floor(middle.y * 0.5f)) - pInfo->y0;
		if (c < 0 || r < 0 || c >= PATCH_SIDE || r >= PATCH_SIDE)
			continue;
		const int k = std::fabs(side.y) > std::fabs(side.x) ? (side.y < 0 ? 0 : 2) : (side.x > 0 ? 1 : 3);
		info.castElsewhere[t] = uint8_t((castElsewhere[PATCH_SIDE * r + c] >> k) & 1);
	}
}

int CTerrainGeometryPatch::Serialize(IBinSaver &saver)
{
	saver.AddPtr(2, &pInfo);
	saver.Add(3, &tileClasses);
	saver.Add(4, &weights);
	saver.Add(5, &hidden);
	saver.Add(6, &castElsewhere);
	return 0;
}
} // namespace NRender
