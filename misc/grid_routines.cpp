/*
 * Stateless numeric helpers for normals, grids and vectors. The two samplers treat edges
 * differently: SampleHeight reads four neighbouring corners without clamping, while SampleByteGrid
 * clamps each index. AccumulateNormal alone writes into its caller's arrays.
 */
#include "misc/grid_routines.h"

#include <cassert>
#include <cmath>

namespace
{
int PackComponent(float c)
{
	// Nearest integer, ties to even as the processor rounds by default.
	const long v = std::lrint(c * 127) + 128;
	// 1 gives 255, 0 gives 128 and -1 gives 1, so the clamp only acts on components outside -1..1.
	return v < 0 ? 0 : (v > 255 ? 255 : static_cast<int>(v));
}

// floor(f) + offset clamped to 0 .. size - 1, converted only once in range.
int ClampCell(float cell, int size)
{
	// Written as a negation so that NaN also ends up at 0 instead of reaching the cast.
	if (!(cell > 0))
		return 0;
	if (cell >= static_cast<float>(size - 1))
		return size - 1;
	return static_cast<int>(cell);
}
} // namespace

uint32_t PackNormal(const CVec3 &normal)
{
	const uint32_t r = PackComponent(normal.x);
	const uint32_t g = PackComponent(normal.y);
	const uint32_t b = PackComponent(normal.z);
	return 0xff000000u | (r << 16) | (g << 8) | b;
}

CVec3 FaceNormal(const CVec3 &a, const CVec3 &b, const CVec3 &c)
{
	CVec3 n = Cross(b - a, c - a);
	Normalize(&n);
	if (n.z < 0)
		n = -n;
	return n;
}

void AccumulateNormal(std::span<const int> indices, const CVec3 &normal, std::span<CVec3> normals, std::span<int> counts)
{
	for (const int index : indices)
	{
		assert(index >= 0 && static_cast<size_t>(index) < normals.size() && static_cast<size_t>(index) < counts.size());
		normals[index] += normal;
		++counts[index];
	}
}

float SampleHeight(const CArray2D<float> &grid, int column, int row, float fx, float fy)
{
	const float p00 = grid[row][column];
	const float p01 = grid[row][column + 1];
	const float p10 = grid[row + 1][column];
	const float p11 = grid[row + 1][column + 1];
	// On the diagonal (fx == fy == f) both formulas reduce to p00 * (1 - f) + p11 * f, so the two
	// triangles meet without a step.
	if (fx <= fy)
		return p10 + (p00 - p10) * (1 - fy) + (p11 - p10) * fx;
	return p01 + (p00 - p01) * (1 - fx) + (p11 - p01) * fy;
}

int SampleByteGrid(const CArray2D<uint8_t> &grid, float x, float y)
{
	const int width = grid.GetSizeX();
	const int height = grid.GetSizeY();
	if (width <= 0 || height <= 0)
		return 0;
	const float cellX = std::floor(x);
	const float cellY = std::floor(y);
	const int x0 = ClampCell(cellX, width);
	const int x1 = ClampCell(cellX + 1, width);
	const int y0 = ClampCell(cellY, height);
	const int y1 = ClampCell(cellY + 1, height);
	// Taken from the unclamped cell; outside the grid both indices clamp to the same cell, so the
	// fraction has no effect there.
	const float tx = x - cellX;
	const float ty = y - cellY;
	const float a0 = grid[y0][x0];
	const float a1 = grid[y0][x1];
	const float b0 = grid[y1][x0];
	const float b1 = grid[y1][x1];
	// Bytes 10 and 13 at tx = 0.5 give 11.5, cut to 11 before the vertical step.
	const int top = static_cast<int>(a0 + (a1 - a0) * tx);
	const int bottom = static_cast<int>(b0 + (b1 - b0) * tx);
	return static_cast<int>(top + (bottom - top) * ty);
}

CVec3 ScaleByTenth(const CVec3 &v)
{
	return CVec3(v.x * 0.1f, v.y * 0.1f, v.z * 0.1f);
}

CVec3 GetDifferenceOverTime(const CVec3 &a, const CVec3 &b, float t)
{
	// t must not be zero.
	const float k = 1 / t;
	return CVec3((a.x - b.x) * k, (a.y - b.y) * k, (a.z - b.z) * k);
}
