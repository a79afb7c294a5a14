// The shore: surf strips on the shore shapes of a patch's depth grid, the
// wave-effect and shore tables matching only exact corner depths, the foam
// mask and the foam placer's drift and jumps.
#include <gtest/gtest.h>

#include <cmath>

#include "gfx/mesh_data.h"
#include "misc/geometry_random.h"
#include "terrain/water/surf_effects.h"
#include "terrain/water/surf_geometry_patch.h"

using namespace NRender;

namespace
{
CArray2D<uint8_t> Depths(uint8_t fill = 0)
{
	CArray2D<uint8_t> depths(9, 9);
	depths.FillEvery(fill);
	return depths;
}
CArray2D<uint8_t> Grid(uint8_t fill)
{
	CArray2D<uint8_t> grid(33, 33);
	grid.FillEvery(fill);
	return grid;
}
CArray2D<float> Heights()
{
	CArray2D<float> heights(33, 33);
	heights.FillEvery(1.0f);
	return heights;
}

void AdvanceClock(CCTime *clock, uint32_t value)
{
	clock->SetValue(value);
	clock->IncrementVersion();
	AdvanceFrameRing();
}
} // namespace

TEST(Surf, APatchWithoutShoreBuildsNoStrips)
{
	for (uint8_t fill : {uint8_t(0), uint8_t(255)})
	{
		CObj<CSurfGeometryPatch> surf = new CSurfGeometryPatch(8, 8, 8, 8, Heights(), Grid(16), Depths(fill));
		CMeshData mesh;
		surf->BuildMesh(&mesh);
		EXPECT_TRUE(mesh.triangles.empty()) << int(fill);
		ASSERT_NE(surf->GetValue(), nullptr);
		EXPECT_TRUE(surf->GetValue()->triangles.empty());
		nstl::vector<CObj<CObjectBase>> effects;
		CreateSurfWaveEffects(8, 8, Depths(fill), nullptr, nullptr, &effects);
		EXPECT_TRUE(effects.empty());
	}
}

TEST(Surf, AStraightShoreGetsOneStripOfFiveStepsAcrossIt)
{
	// Land in rows 0-3 of corners, water from row 4 on: the cells of row 3
	// have depths (0, 0, 255, 255), a shore facing -y.
	CArray2D<uint8_t> depths = Depths();
	for (int i = 4; i <= 8; ++i)
		for (int j = 0; j <= 8; ++j)
			depths[i][j] = 255;
	const int x0 = 16, y0 = 8;
	CObj<CSurfGeometryPatch> surf = new CSurfGeometryPatch(x0, y0, 8, 8, Heights(), Grid(16), depths);
	CMeshData mesh;
	surf->BuildMesh(&mesh);
	ASSERT_EQ(mesh.vertices.size(), 8u * 10u);
	ASSERT_EQ(mesh.triangles.size(), 8u * 8u);
	ASSERT_EQ(mesh.keyedArrays.size(), 1u);
	const uint8_t alphas[5] = {92, 222, 255, 222, 92};
	for (int cell = 0; cell < 8; ++cell)
	{
		// The strip's point: the cell's centre; direction (0, -1), so q = (-1, 0)
		// and the strip starts 2 units along +x and 1 along +y of it.
		const CVec2 point(2.0f * float(x0 + cell) + 1.0f, 2.0f * float(y0 + 3) + 1.0f);
		for (int t = 0; t < 5; ++t)
		{
			const SMeshVertex &outer = mesh.vertices[size_t(cell * 10 + 2 * t)];
			const SMeshVertex &inner = mesh.vertices[size_t(cell * 10 + 2 * t + 1)];
			EXPECT_NEAR(inner.position.x, point.x + 2.0f - float(t), 1e-5f);
			EXPECT_NEAR(inner.position.y, point.y + 1.0f, 1e-5f);
			EXPECT_NEAR(outer.position.x, inner.position.x, 1e-5f);
			EXPECT_NEAR(outer.position.y, inner.position.y + 2.0f, 1e-5f);
			EXPECT_FLOAT_EQ(inner.position.z, SURF_HEIGHT);
			EXPECT_EQ(mesh.keyedArrays[0].values[size_t(cell * 10 + 2 * t)] >> 24, alphas[t]);
			EXPECT_EQ(mesh.keyedArrays[0].values[size_t(cell * 10 + 2 * t + 1)] >> 24, alphas[t]);
			EXPECT_FLOAT_EQ(outer.u, 1.0f + float(t) / 8.0f);
			EXPECT_FLOAT_EQ(inner.u, 2.0f + float(t) / 8.0f);
			EXPECT_FLOAT_EQ(inner.v, outer.v + 1.0f);
			// The travel towards the land: 2 - c for a straight shore, c in [-0.5, 0.5].
			const CVec2 travel = mesh.secondTexCoords[size_t(cell * 10 + 2 * t)];
			EXPECT_FLOAT_EQ(travel.x, 0.0f);
			EXPECT_LE(-travel.y, 2.5f + 1e-5f);
			EXPECT_GE(-travel.y, 1.5f - 1e-5f);
		}
		// Neighbouring steps differ by more than 0.3 in their random part.
		for (int t = 1; t < 5; ++t)
			EXPECT_GT(std::fabs(mesh.secondTexCoords[size_t(cell * 10 + 2 * t)].y - mesh.secondTexCoords[size_t(cell * 10 + 2 * t - 2)].y), 0.3f);
	}
	// Triangles of the first strip's first quad.
	EXPECT_EQ(mesh.triangles[0].i1, 2);
	EXPECT_EQ(mesh.triangles[0].i2, 3);
	EXPECT_EQ(mesh.triangles[0].i3, 0);
	EXPECT_EQ(mesh.triangles[1].i1, 1);
	EXPECT_EQ(mesh.triangles[1].i2, 0);
	EXPECT_EQ(mesh.triangles[1].i3, 3);
	EXPECT_EQ(surf->GetValue()->triangles.size(), 64u);
}

TEST(Surf, OnlyExactCornerDepthsMatchTheShoreAndWaveTables)
{
	SShorePattern pattern;
	CVec2 place;
	float angle = 0;
	ASSERT_TRUE(FindShorePattern(255, 0, 0, 0, &pattern));
	EXPECT_EQ(pattern.kind, 1);
	ASSERT_TRUE(FindShorePattern(0, 255, 255, 255, &pattern));
	EXPECT_EQ(pattern.kind, 2);
	ASSERT_TRUE(FindShorePattern(0, 128, 128, 0, &pattern));
	EXPECT_FLOAT_EQ(pattern.direction.x, -1.5f);
	ASSERT_TRUE(FindWavePattern(0, 255, 255, 0, &place, &angle));
	EXPECT_FLOAT_EQ(angle, 0.0f);
	ASSERT_TRUE(FindWavePattern(255, 255, 0, 255, &place, &angle));
	EXPECT_FLOAT_EQ(place.x, 0.75f);
	EXPECT_FLOAT_EQ(angle, 3.9269908f);
	for (int v = 1; v < 255; ++v)
	{
		if (v == 128)
			continue;
		const uint8_t b = uint8_t(v);
		EXPECT_FALSE(FindShorePattern(0, 0, b, b, &pattern)) << v;
		EXPECT_FALSE(FindShorePattern(b, 0, 0, 0, &pattern)) << v;
		EXPECT_FALSE(FindWavePattern(0, 0, b, b, &place, &angle)) << v;
		EXPECT_FALSE(FindWavePattern(b, 255, 255, 255, &place, &angle)) << v;
	}
	// 128 makes the far straight shore, which carries no wave effect.
	EXPECT_FALSE(FindWavePattern(0, 0, 128, 128, &place, &angle));
}

TEST(Surf, AWaveStartsWithinSixSecondsOfTheBuild)
{
	struct SCase
	{
		float noise;
		uint32_t delay;
	};
	const SCase cases[] = {{0.0f, 3000}, {0.25f, 1500}, {0.5f, 0}, {0.5002f, 5999}, {0.75f, 4500}, {1.0f, 3000}};
	for (const SCase &c : cases)
		EXPECT_EQ(WaveStartDelay(c.noise), c.delay) << c.noise;
	for (int i = 0; i <= 1000; ++i)
		EXPECT_LE(WaveStartDelay(float(i) / 1000.0f), 6000u);
}

TEST(Foam, DeepWaterCellsAreThoseWithDeepWaterAboveThem)
{
	CArray2D<uint8_t> depths = Depths();
	// A column of 5 deep corners gives 4 marked cells; a lone deep corner none.
	for (int i = 2; i <= 6; ++i)
		depths[i][3] = 255;
	depths[0][7] = 255;
	depths[8][7] = 255;
	CArray2D<uint8_t> mask;
	int marked = 0;
	MakeFoamMask(depths, &mask, &marked);
	EXPECT_EQ(marked, 4);
	for (int i = 3; i <= 6; ++i)
		EXPECT_EQ(mask[i][3], 1);
	EXPECT_EQ(mask[2][3], 0);
	// Fewer than 20 marked cells: the information but no blob.
	nstl::vector<CObj<CObjectBase>> output;
	CreateFoam(0, 0, depths, nullptr, nullptr, &output);
	ASSERT_EQ(output.size(), 1u);
	EXPECT_NE(dynamic_cast<CFoamInfo *>(output[0].GetPtr()), nullptr);
	// A whole patch of deep water: 72 marked cells, three blobs (the placers, no view to draw them).
	output.clear();
	CreateFoam(0, 0, Depths(255), nullptr, nullptr, &output);
	EXPECT_EQ(output.size(), 1u + 3u);
}

TEST(Foam, ABlobDriftsTowardsMinusYAndKeepsItsPhaseAcrossJumps)
{
	CArray2D<uint8_t> depths = Depths();
	depths[4][5] = depths[5][5] = 255; // one marked cell: (row 5, column 5)
	CArray2D<uint8_t> mask;
	int marked = 0;
	MakeFoamMask(depths, &mask, &marked);
	ASSERT_EQ(marked, 1);
	CObj<CFoamInfo> info = new CFoamInfo(16, 24, mask);
	CObj<CCTime> clock = new CCTime(10000);
	CObj<CFoamPlacer> placer = new CFoamPlacer(info, 9000, clock);
	const CVec3 place(2.0f * 21, 2.0f * 29, 1.5f);
	EXPECT_FLOAT_EQ(placer->GetPosition().x, place.x);
	EXPECT_FLOAT_EQ(placer->GetPosition().y, place.y);

	struct SStep
	{
		uint32_t now;
		int32_t lastPick;
		float drift;
	};
	const SStep steps[] = {
		{10500, 9000, 1500.0f / 1500.0f},
		{11999, 9000, 2999.0f / 1500.0f},
		{12000, 12000, 0},
		// A jump of several periods: one new pick, the pick time on the old phase.
		{22500, 21000, 1.0f},
	};
	for (const SStep &step : steps)
	{
		AdvanceClock(clock, step.now);
		placer->Refresh();
		EXPECT_EQ(placer->GetLastPick(), step.lastPick) << step.now;
		const CVec3 translation = placer->GetValue().forward.GetTranslation();
		EXPECT_FLOAT_EQ(translation.x, place.x) << step.now;
		EXPECT_NEAR(translation.y, place.y - step.drift, 1e-4f) << step.now;
		EXPECT_FLOAT_EQ(translation.z, 1.5f);
	}
}
