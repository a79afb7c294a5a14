// Packed normals, triangle normals, grid sampling, the sound code's vector
// helpers and the terrain patch record's object plumbing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "misc/class_registry.h"
#include "misc/grid_routines.h"

namespace
{
template <class T> CArray2D<T> MakeGrid(int width, int height, std::initializer_list<T> rowMajor)
{
	CArray2D<T> grid(width, height);
	int i = 0;
	for (T v : rowMajor)
	{
		grid[i / width][i % width] = v;
		++i;
	}
	return grid;
}

void ExpectNear(const CVec3 &a, const CVec3 &b)
{
	EXPECT_NEAR(a.x, b.x, 1e-6f);
	EXPECT_NEAR(a.y, b.y, 1e-6f);
	EXPECT_NEAR(a.z, b.z, 1e-6f);
}
} // namespace

TEST(PackNormal, RoundsClampsAndOrdersChannels)
{
	struct SCase
	{
		CVec3 n;
		uint32_t packed;
	};
	const SCase cases[] = {
		{{0, 0, 1}, 0xFF8080FFu},
		{{-1, 0, 0}, 0xFF018080u},
		{{1, 0, 0}, 0xFFFF8080u},
		{{0, -1, 0}, 0xFF800180u},
		{{0.5f, -0.5f, 0.1f}, 0xFFC0408Du}, // 63.5 and -63.5 round to even; 12.7 to 13
		{{3, -3, 0}, 0xFFFF0080u},          // clamped
	};
	for (const SCase &c : cases)
		EXPECT_EQ(PackNormal(c.n), c.packed) << std::hex << c.packed;

	// In memory: blue, green, red, alpha.
	const uint32_t word = PackNormal(CVec3(-1, 0, 1));
	uint8_t bytes[4];
	std::memcpy(bytes, &word, 4);
	EXPECT_EQ(bytes[0], 255);
	EXPECT_EQ(bytes[1], 128);
	EXPECT_EQ(bytes[2], 1);
	EXPECT_EQ(bytes[3], 255);
}

TEST(FaceNormal, PointsUpWhateverTheWinding)
{
	struct SCase
	{
		CVec3 a, b, c;
		CVec3 normal;
	};
	const float h = std::sqrt(0.5f);
	const SCase cases[] = {
		{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
		{{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, 1}}, // clockwise seen from above
		{{0, 0, 0}, {1, 0, 1}, {0, 1, 0}, {-h, 0, h}},
		{{0, 0, 0}, {0, 1, 0}, {1, 0, 1}, {-h, 0, h}},
		{{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, -1, 0}}, // vertical: z = 0 is kept
		{{1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {0, 0, 0}},  // degenerate
	};
	for (const SCase &c : cases)
		ExpectNear(FaceNormal(c.a, c.b, c.c), c.normal);
}

TEST(AccumulateNormal, AddsAndCountsPerIndex)
{
	CVec3 normals[3];
	int counts[3] = {};
	const int first[] = {0, 2, 2};
	const int second[] = {2, 1};
	AccumulateNormal(first, CVec3(1, 0, 0), normals, counts);
	AccumulateNormal(second, CVec3(0, 1, 0), normals, counts);
	EXPECT_EQ(normals[0], CVec3(1, 0, 0));
	EXPECT_EQ(normals[1], CVec3(0, 1, 0));
	EXPECT_EQ(normals[2], CVec3(2, 1, 0));
	EXPECT_EQ(counts[0], 1);
	EXPECT_EQ(counts[1], 1);
	EXPECT_EQ(counts[2], 3);
}

TEST(SampleHeight, TwoTrianglesAlongTheDiagonal)
{
	// Cell at row 1, column 1 of a 3 x 3 grid: P00 = 0, P01 = 10, P10 = 20, P11 = 40.
	const CArray2D<float> grid = MakeGrid<float>(3, 3, {9, 9, 9, 9, 0, 10, 9, 20, 40});
	struct SCase
	{
		float fx, fy, height;
	};
	const SCase cases[] = {
		{0, 0, 0},
		{1, 0, 10},
		{0, 1, 20},
		{1, 1, 40},
		{0.5f, 0.5f, 20}, // on the diagonal both triangles give 20
		{0.25f, 0.75f, 20},
		{0.75f, 0.25f, 15},
		{0.5f, 0.25f, 12.5f},
	};
	for (const SCase &c : cases)
		EXPECT_FLOAT_EQ(SampleHeight(grid, 1, 1, c.fx, c.fy), c.height) << c.fx << ", " << c.fy;
}

TEST(SampleHeight, BothTrianglesAgreeOnTheDiagonal)
{
	const CArray2D<float> grid = MakeGrid<float>(2, 2, {1.5f, -7, 3.25f, 11});
	for (float t = 0; t <= 1; t += 0.125f)
	{
		const float p00 = 1.5f, p01 = -7, p10 = 3.25f, p11 = 11;
		const float lower = p10 + (p00 - p10) * (1 - t) + (p11 - p10) * t;
		const float upper = p01 + (p00 - p01) * (1 - t) + (p11 - p01) * t;
		EXPECT_FLOAT_EQ(lower, upper);
		EXPECT_EQ(SampleHeight(grid, 0, 0, t, t), lower);
	}
}

TEST(SampleByteGrid, InterpolatesTruncatesAndClamps)
{
	const CArray2D<uint8_t> grid = MakeGrid<uint8_t>(3, 2, {0, 3, 200, 0, 7, 255});
	struct SCase
	{
		float x, y;
		int value;
	};
	const SCase cases[] = {
		{0, 0, 0},
		{1, 1, 7},
		{0.5f, 0, 1},       // 1.5 truncated
		{0.5f, 0.75f, 2},   // rows truncated to 1 and 3 first: 1 + 2 * 0.75 = 2.5
		{5.5f, 0.5f, 227},  // beyond the last column samples the last column
		{2, 9, 255},        // beyond the last row
		{-3, -3, 0},        // before the first cell
		{1.5f, 0.5f, 116},  // rows 101.5 -> 101 and 131: 101 + 30 * 0.5
	};
	for (const SCase &c : cases)
		EXPECT_EQ(SampleByteGrid(grid, c.x, c.y), c.value) << c.x << ", " << c.y;
	// An empty grid has nothing to sample.
	EXPECT_EQ(SampleByteGrid(CArray2D<uint8_t>(), 1, 1), 0);
}

TEST(SoundVectors, ScaleDifferenceAndInequality)
{
	ExpectNear(ScaleByTenth(CVec3(10, -5, 0.5f)), CVec3(1, -0.5f, 0.05f));
	ExpectNear(GetDifferenceOverTime(CVec3(3, 4, 5), CVec3(1, 0, 5), 0.5f), CVec3(4, 8, 0));
	EXPECT_FALSE(CVec3(1, 2, 3) != CVec3(1, 2, 3));
	EXPECT_TRUE(CVec3(1, 2, 3) != CVec3(1, 2, 4));
	EXPECT_TRUE(CVec3(0, 2, 3) != CVec3(1, 2, 3));
}
