/*
 * Smooths the ground of a patch by summing unit triangle normals on a half-tile grid and then
 * averaging them. Heights with their level's elevation removed are gathered first, each tile adds
 * its four triangles to shared sums and counts, and the inner part of that grid is normalised into
 * the result. The sums reach one tile further than the result on each side, so border corners also
 * see all their tiles.
 */
#include "terrain/patch_normals.h"

#include <algorithm>
#include <cmath>

namespace NRender
{
namespace
{
constexpr int SAMPLED = 19; // corners of the 18 x 18 tiles around the patch
// 18 tiles give 2 x 18 + 1 half-tile positions: even indices are corners, odd ones centres.
constexpr int HALF_STEPS = 37;

template <class T> T ReadClamped(const CArray2D<T> &grid, int x, int y, T otherwise)
{
	if (grid.GetSizeX() == 0 || grid.GetSizeY() == 0)
		return otherwise;
	return grid[std::clamp(y, 0, grid.GetSizeY() - 1)][std::clamp(x, 0, grid.GetSizeX() - 1)];
}

// The unit normal of triangle (w, p, q), turned up.
CVec3 UpNormal(const CVec3 &w, const CVec3 &p, const CVec3 &q)
{
	CVec3 n = Cross(p - w, q - w);
	const float length = Length(n);
	if (length > 0)
		n = n * (1.0f / length);
	return n.z < 0 ? -n : n;
}
} // namespace

void ComputePatchNormals(CArray2D<CVec3> *normals, int x0, int y0, const CArray2D<float> &heights, const CArray2D<uint8_t> &levels)
{
	float effective[SAMPLED][SAMPLED];
	for (int i = 0; i < SAMPLED; ++i)
		for (int j = 0; j < SAMPLED; ++j)
		{
			// Both grids are read at the corner clamped into the height grid.
			int x = x0 - 5 + j;
			int y = y0 - 5 + i;
			if (heights.GetSizeX() > 0 && heights.GetSizeY() > 0)
			{
				x = std::clamp(x, 0, heights.GetSizeX() - 1);
				y = std::clamp(y, 0, heights.GetSizeY() - 1);
			}
			effective[i][j] = GetEffectiveHeight(ReadClamped(heights, x, y, 2.0f), ReadClamped(levels, x, y, uint8_t(16)));
		}
	// Each thread has its own buffers, but they outlive the call, so they must be cleared before
	// every use.
	static thread_local CVec3 sums[HALF_STEPS][HALF_STEPS];
	static thread_local int counts[HALF_STEPS][HALF_STEPS];
	for (int r = 0; r < HALF_STEPS; ++r)
		for (int c = 0; c < HALF_STEPS; ++c)
		{
			sums[r][c] = CVec3(0, 0, 0);
			counts[r][c] = 0;
		}
	for (int i = 0; i + 1 < SAMPLED; ++i)
		for (int j = 0; j + 1 < SAMPLED; ++j)
		{
			const float wx = 2.0f * float(x0 - 5 + j);
			const float wy = 2.0f * float(y0 - 5 + i);
			const CVec3 a(wx, wy, effective[i][j]);
			const CVec3 b(wx + 2, wy, effective[i][j + 1]);
			const CVec3 c(wx + 2, wy + 2, effective[i + 1][j + 1]);
			const CVec3 d(wx, wy + 2, effective[i + 1][j]);
			// The centre takes its height from the a-c diagonal, not from all four corners. The
			// patch mesh places its fan centres the same way, so the two must change together.
			const CVec3 w(wx + 1, wy + 1, (a.z + c.z) * 0.5f);
			const CVec3 q1 = UpNormal(w, a, b);
			const CVec3 q2 = UpNormal(w, b, c);
			const CVec3 q3 = UpNormal(w, c, d);
			const CVec3 q4 = UpNormal(w, d, a);
			// Each corner takes one triangle per tile, so an inner corner averages four normals,
			// while the centre takes all four of its own tile.
			sums[2 * i][2 * j] += q1;
			sums[2 * i][2 * j + 2] += q2;
			sums[2 * i + 2][2 * j + 2] += q3;
			sums[2 * i + 2][2 * j] += q4;
			++counts[2 * i][2 * j];
			++counts[2 * i][2 * j + 2];
			++counts[2 * i + 2][2 * j + 2];
			++counts[2 * i + 2][2 * j];
			sums[2 * i + 1][2 * j + 1] += q1 + q2 + q3 + q4;
			counts[2 * i + 1][2 * j + 1] += 4;
		}
	normals->SetSizes(PATCH_NORMALS_SIDE, PATCH_NORMALS_SIDE);
	for (int r = 0; r < PATCH_NORMALS_SIDE; ++r)
		for (int c = 0; c < PATCH_NORMALS_SIDE; ++c)
		{
			// The sums start five tiles before the patch and the result four, and one tile is two
			// half steps.
			const int count = counts[r + 2][c + 2];
			if (count == 0)
			{
				(*normals)[r][c] = CVec3(0, 0, 0);
				continue;
			}
			// A mean of unit normals is shorter than 1 where they differ: two opposite 45 degree
			// slopes average to length 0.707, so it is scaled back below.
			CVec3 n = sums[r + 2][c + 2] * (1.0f / float(count));
			const float length2 = Length2(n);
			// Already unit or zero: kept as it is.
			if (std::fabs(length2 - 1.0f) > 1e-12f && length2 >= 1e-24f)
				n = n * (1.0f / std::sqrt(length2));
			(*normals)[r][c] = n;
		}
}
} // namespace NRender
