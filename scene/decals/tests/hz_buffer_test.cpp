// The occlusion buffer: its pyramid, its triangle filling and its answers
// against a brute-force depth test (one double-precision ray per pixel
// centre against every triangle), and the six-direction query.
#include <gtest/gtest.h>

#include <random>

#include "scene/decals/tests/hz_test_scene.h"

using namespace NGScene;
using namespace NHZTest;

namespace
{
// A 90-degree view of a size x size buffer from eye looking along direction.
CTransformStack MakeView(const CVec3 &eye, const CVec3 &direction, int size, float range)
{
	SHMatrix camera;
	MakeMatrixLookDir(&camera, eye, direction);
	CTransformStack stack;
	stack.SetPerspectiveForScreen(CVec2(static_cast<float>(size), static_cast<float>(size)), 90.0f, 0.1f, range, CVec2(0, 0));
	stack.SetCamera(camera);
	stack.BuildClipPlanes();
	return stack;
}

uint16_t At(const SHZRaster &raster, int column, int row) { return raster.depth[row * raster.width + column]; }

// Random boxes in front of a viewer at the origin looking along +y.
void AddRandomBoxes(CBoxSource *source, int count, uint32_t seed)
{
	std::mt19937 random(seed);
	std::uniform_real_distribution<float> across(-12, 12), along(4, 40), extent(0.3f, 3);
	for (int i = 0; i < count; ++i)
	{
		const CVec3 c(across(random), along(random), across(random));
		const CVec3 h(extent(random), extent(random), extent(random));
		source->Add(c - h, c + h);
	}
}
} // namespace

TEST(HZBuffer, LevelsHalveDownToFourValues)
{
	struct SCase
	{
		int w, h;
		std::vector<std::pair<int, int>> sizes;
	};
	const SCase cases[] = {
		{128, 128, {{128, 128}, {64, 64}, {32, 32}, {16, 16}, {8, 8}, {4, 4}}},
		{100, 60, {{100, 60}, {50, 30}, {25, 15}, {13, 8}, {7, 4}, {4, 2}}},
		{4, 3, {{4, 3}}},
	};
	for (const SCase &c : cases)
	{
		CObj<CHZBuffer> buffer = new CHZBuffer;
		buffer->Setup(c.w, c.h, 10000);
		ASSERT_EQ(buffer->GetLevelCount(), static_cast<int>(c.sizes.size())) << c.w << "x" << c.h;
		for (size_t k = 0; k < c.sizes.size(); ++k)
		{
			EXPECT_EQ(buffer->GetLevel(static_cast<int>(k)).width, c.sizes[k].first);
			EXPECT_EQ(buffer->GetLevel(static_cast<int>(k)).height, c.sizes[k].second);
		}
	}
}

TEST(HZBuffer, EachLevelKeepsTheFarthestOfWhatItCovers)
{
	// On odd sizes every coarse value must be the smallest of the finer
	// values it covers (a missing row or column covers nothing).
	CObj<CHZBuffer> buffer = new CHZBuffer;
	buffer->Setup(25, 15, 10000);
	std::mt19937 random(7);
	for (uint16_t &v : buffer->GetLevel(0).values)
		v = static_cast<uint16_t>(random() & 0xFFFF);
	buffer->BuildLevels();
	for (int k = 1; k < buffer->GetLevelCount(); ++k)
	{
		const SHZLevel &p = buffer->GetLevel(k - 1), &l = buffer->GetLevel(k);
		for (int r = 0; r < l.height; ++r)
			for (int c = 0; c < l.width; ++c)
			{
				uint32_t expected = 0xFFFF;
				for (int dr = 0; dr < 2; ++dr)
					for (int dc = 0; dc < 2; ++dc)
						if (2 * r + dr < p.height && 2 * c + dc < p.width)
							expected = std::min<uint32_t>(expected, p.Row(2 * r + dr)[2 * c + dc]);
				ASSERT_EQ(l.Row(r)[c], expected) << "level " << k << " at " << c << "," << r;
			}
	}
}

TEST(HZBuffer, OnlyCounterClockwiseTrianglesAreDrawn)
{
	SHZRaster raster(16, 16, 10000);
	std::fill(raster.buffer->GetLevel(0).values.begin(), raster.buffer->GetLevel(0).values.end(), 0);
	auto vertex = [](float x, float y, float w) {
		SHZVertex v;
		v.w = w;
		v.rw = 1 / w;
		v.x = x;
		v.y = y;
		v.xw = x * w;
		v.yw = y * w;
		return v;
	};
	raster.pixelCounts.assign(2, 0);
	raster.currentOccluder = 1;
	const SHZVertex a = vertex(1, 1, 2), b = vertex(14, 1, 2), c = vertex(1, 14, 2);
	raster.DrawTriangle(a, c, b); // clockwise (x right, rows up)
	EXPECT_EQ(raster.pixelCounts[1], 0);
	raster.DrawTriangle(a, b, c);
	EXPECT_GT(raster.pixelCounts[1], 60);
	EXPECT_EQ(At(raster, 2, 2), 5000); // depth scale / w
	EXPECT_EQ(At(raster, 14, 14), 0);

	// Nearer than the scale can store: 0xFFFF, and it wins every later test.
	raster.currentOccluder = 1;
	raster.DrawTriangle(vertex(1, 1, 0.1f), vertex(14, 1, 0.1f), vertex(1, 14, 0.1f));
	EXPECT_EQ(At(raster, 2, 2), 0xFFFF);
	// Wholly behind the near distance: nothing.
	const int before = raster.pixelCounts[1];
	raster.DrawTriangle(vertex(1, 1, 0.001f), vertex(14, 1, 0.001f), vertex(1, 14, 0.001f));
	EXPECT_EQ(raster.pixelCounts[1], before);
}

TEST(HZBuffer, OccludersMatchABruteForceDepthTest)
{
	constexpr int SIZE = 128;
	constexpr float RANGE = 100;
	for (uint32_t seed : {1u, 2u})
	{
		CBoxSource source;
		AddRandomBoxes(&source, 40, seed);
		const CTransformStack stack = MakeView(CVec3(0, 0, 0), CVec3(0, 1, 0), SIZE, RANGE);
		CTransformStack collect = stack;
		std::vector<SHZGroupEntry> entries;
		source.CollectGroups(collect, &entries, 2, 0xFFFF, 0);
		SHZRaster raster(SIZE, SIZE, 10000);
		raster.ClearToRange(stack, RANGE);
		raster.DrawOccluders(stack, entries, source);
		// Part numbers follow the sorted entries.
		std::vector<int> partOfNumber(1, -1);
		for (const SHZGroupEntry &e : entries)
			for (size_t b = 0; b < source.boxes.size(); ++b)
				if (source.boxes[b].GetPtr() == e.elements[0].GetPtr())
					partOfNumber.push_back(static_cast<int>(b));
		int covered = 0, agree = 0, depthOff = 0;
		for (int row = 0; row < SIZE; ++row)
			for (int column = 0; column < SIZE; ++column)
			{
				SDVec origin, direction;
				PixelRay(stack, SIZE, SIZE, column, row, &origin, &direction);
				int part;
				const double s = NearestHit(source, origin, direction, &part);
				const int owner = partOfNumber[raster.owners[row * SIZE + column]];
				if (part < 0 && owner < 0)
					continue;
				++covered;
				if (part != owner)
					continue;
				++agree;
				const SDVec hit = {origin.x + direction.x * s, origin.y + direction.y * s, origin.z + direction.z * s};
				const double expected = 10000.0 / EyeDepth(stack, hit);
				// A span steps by a rounded gradient: up to half a unit of drift per pixel from its start.
				int runStart = column;
				while (runStart > 0 && raster.owners[row * SIZE + runStart - 1] == raster.owners[row * SIZE + column])
					--runStart;
				if (std::fabs(expected - At(raster, column, row)) > 1.5 + 0.5 * (column - runStart) + expected * 1e-4)
					++depthOff;
			}
		ASSERT_GT(covered, SIZE * SIZE / 4) << "seed " << seed;
		// Only pixels on shared edges may differ; depths agree within rounding.
		EXPECT_GT(agree, covered * 98 / 100) << "seed " << seed;
		EXPECT_EQ(depthOff, 0) << "seed " << seed;
	}
}

TEST(HZBuffer, HiddenAnswersAreConfirmedByABruteForceDepthTest)
{
	constexpr int SIZE = 128;
	constexpr float RANGE = 100;
	CBoxSource source;
	AddRandomBoxes(&source, 60, 11);
	source.Add(CVec3(-6, 20, -6), CVec3(6, 21, 6)); // a wall
	const CTransformStack stack = MakeView(CVec3(0, 0, 0), CVec3(0, 1, 0), SIZE, RANGE);
	CTransformStack collect = stack;
	std::vector<SHZGroupEntry> entries;
	source.CollectGroups(collect, &entries, 2, 0xFFFF, 0);
	SHZRaster raster(SIZE, SIZE, 10000);
	raster.ClearToRange(stack, RANGE);
	raster.DrawOccluders(stack, entries, source);
	raster.buffer->BuildLevels();

	std::mt19937 random(5);
	std::uniform_real_distribution<float> across(-14, 14), along(2, 60), radius(0.05f, 1.5f);
	int hidden = 0, visible = 0;
	for (int i = 0; i < 400; ++i)
	{
		const CVec4 sphere(across(random), along(random), across(random), radius(random));
		if (raster.buffer->IsVisible(sphere, stack))
		{
			++visible;
			continue;
		}
		++hidden;
		// Every pixel ray that meets the sphere meets an occluder first.
		for (int row = 0; row < SIZE; ++row)
			for (int column = 0; column < SIZE; ++column)
			{
				SDVec origin, direction;
				PixelRay(stack, SIZE, SIZE, column, row, &origin, &direction);
				const SDVec oc = Sub(origin, {sphere.x, sphere.y, sphere.z});
				const double a = DotD(direction, direction), b = DotD(oc, direction), c = DotD(oc, oc) - double(sphere.w) * sphere.w;
				const double disc = b * b - a * c;
				if (disc < 0)
					continue;
				const double enter = (-b - std::sqrt(disc)) / a;
				if (enter <= 0)
					continue;
				int part;
				const double s = NearestHit(source, origin, direction, &part);
				ASSERT_LT(s, enter) << "sphere " << i << " is seen at pixel " << column << "," << row;
			}
	}
	// The test is only worth something when both answers occur.
	EXPECT_GT(hidden, 40);
	EXPECT_GT(visible, 40);
}

TEST(HZBuffer, SphereAroundTheViewerIsAlwaysVisible)
{
	SHZRaster raster(128, 128, 10000);
	const CTransformStack stack = MakeView(CVec3(0, 0, 0), CVec3(0, 1, 0), 128, 100);
	std::fill(raster.buffer->GetLevel(0).values.begin(), raster.buffer->GetLevel(0).values.end(), 0xFFFF);
	raster.buffer->BuildLevels();
	EXPECT_TRUE(raster.buffer->IsVisible(CVec4(0, 0.5f, 0, 1), stack));
	EXPECT_FALSE(raster.buffer->IsVisible(CVec4(0, 30, 0, 1), stack));
	EXPECT_FALSE(raster.buffer->IsVisible(CVec4(0, -30, 0, 1), stack)); // behind: outside a clip plane
}

TEST(HZBuffer, PointSeesWhatNoWallHidesInAnyDirection)
{
	CBoxSource source;
	// A closed room of six walls around the origin; one box inside, one outside.
	const float r = 5, t = 0.5f;
	source.Add(CVec3(-r - t, -r, -r), CVec3(-r, r, r));
	source.Add(CVec3(r, -r, -r), CVec3(r + t, r, r));
	source.Add(CVec3(-r, -r - t, -r), CVec3(r, -r, r));
	source.Add(CVec3(-r, r, -r), CVec3(r, r + t, r));
	source.Add(CVec3(-r, -r, -r - t), CVec3(r, r, -r));
	source.Add(CVec3(-r, -r, r), CVec3(r, r, r + t));
	CBoxPart *inside = source.Add(CVec3(1, 1, 1), CVec3(2, 2, 2));
	CBoxPart *outside = source.Add(CVec3(8, 0, 0), CVec3(9, 1, 1));
	CBoxPart *small = source.Add(CVec3(-2, -3, -1), CVec3(-1.8f, -2.8f, -0.8f), false);
	std::vector<SHZGroupEntry> output;
	FindPartsVisibleFromPoint(source, CVec3(0, 0, 0), 30, &output, 2, 0xFFFF, 0);
	auto seen = [&](CBoxPart *box) {
		for (const SHZGroupEntry &e : output)
			if (e.elements[0].GetPtr() == box)
				return e.IsSelected(0);
		return false;
	};
	EXPECT_TRUE(seen(inside));
	EXPECT_TRUE(seen(small)); // not an occluder: the pyramid test
	EXPECT_FALSE(seen(outside));
	int walls = 0;
	for (int i = 0; i < 6; ++i)
		walls += seen(source.boxes[i].GetPtr());
	EXPECT_EQ(walls, 6);
}
