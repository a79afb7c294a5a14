// Cliff pieces: the key table and its ramp rules, the placing of a piece by
// turn and mirror, the per-tile seeds, and the cliffs of a patch joining
// the ground geometry of the same patch without a seam.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "misc/geometry_random.h"
#include "terrain/features/crag_geometry_patch.h"
#include "terrain/features/crag_keys.h"
#include "terrain/features/crags_loader.h"
#include "terrain/features/tests/feature_test_support.h"
#include "terrain/features/tile_seeds.h"
#include "terrain/terrain_geometry_patch.h"

using namespace NRender;
using NFeatureTest::CMeshNode;

namespace
{
SCragKey Key(std::initializer_list<int> levels, std::initializer_list<int> ramps)
{
	SCragKey key;
	int i = 0;
	for (int level : levels)
		key.levels[i++] = uint8_t(level);
	i = 0;
	for (int ramp : ramps)
		key.ramps[i++] = uint8_t(ramp);
	return key;
}

struct SDrawnVertex
{
	CVec3 position;
	CVec3 normal;
	uint32_t colour;
};

std::vector<SDrawnVertex> Drawn(CPtrFuncBase<NGScene::CObjectInfo> *node)
{
	std::vector<SDrawnVertex> out;
	NGScene::CObjectInfo *info = node->GetValue();
	const nstl::vector<uint32_t> &colours = NGScene::FindEntryByKey16(*info, NGScene::VERTEX_COLOUR_ARRAY_KEY);
	for (size_t i = 0; i < info->packedVertices.size(); ++i)
		out.push_back({info->positions[info->positionMap[i]], info->packedVertices[i].normal, i < colours.size() ? colours[i] : 0u});
	return out;
}

// A loader whose straight cliffs are the step fixture: two variants in
// the terrain material, and one in a material of its own; the alternative
// set a flat square at height 1.
CCragsLoader *MakeLoader(NGScene::IMaterial *terrain, NGScene::IMaterial *own)
{
	CObj<CTerrainMaterialChecker> checker = new CTerrainMaterialChecker(terrain);
	CCragsLoader *loader = new CCragsLoader;
	for (int variant = 0; variant < 2; ++variant)
	{
		nstl::vector<NGScene::SGeometryPart> parts(2, NGScene::SGeometryPart());
		parts[0].mesh = new CMeshNode(NFeatureTest::StraightStep());
		parts[0].material = terrain;
		parts[1].mesh = new CMeshNode(NFeatureTest::FlatSquare(0.5f));
		parts[1].material = own;
		loader->AddVariant(0, parts, checker);
	}
	nstl::vector<NGScene::SGeometryPart> alternative(1, NGScene::SGeometryPart());
	alternative[0].mesh = new CMeshNode(NFeatureTest::FlatSquare(1.0f));
	alternative[0].material = terrain;
	loader->AddVariant(CRAG_ALTERNATIVE_SET, alternative, checker);
	return loader;
}
} // namespace

TEST(CragKeys, TheTableHoldsFiftySixDistinctKnownKeys)
{
	std::set<uint64_t> keys;
	for (int i = 0; i < CRAG_KEY_COUNT; ++i)
	{
		SCragKey key;
		SCragPlacement placement;
		GetCragKeyEntry(i, &key, &placement);
		keys.insert(PackCragKey(key));
		EXPECT_TRUE(IsCragKeyKnown(key)) << i;
		// Every key already is in its normal form.
		EXPECT_EQ(PackCragKey(NormaliseCragRamps(key)), PackCragKey(key)) << i;
	}
	EXPECT_EQ(keys.size(), size_t(CRAG_KEY_COUNT));
}

TEST(CragKeys, RampMarksCountOnlyOnEdgesThatChangeLevel)
{
	struct SCase
	{
		SCragKey key;
		bool known;
	} cases[] = {
		{Key({0, 0, 16, 16}, {0, 0, 0, 0}), true},
		// A mark whose neighbours share its level means nothing.
		{Key({0, 0, 16, 16}, {1, 0, 0, 0}), true},
		{Key({0, 0, 16, 16}, {1, 1, 0, 0}), true},
		// Marks on both ends of the rising edges make a ramp no piece fits.
		{Key({0, 0, 16, 16}, {1, 1, 1, 1}), false},
		{Key({0, 0, 8, 16}, {0, 0, 1, 1}), true},
		{Key({0, 0, 8, 16}, {0, 0, 0, 0}), false},
		{Key({16, 16, 16, 16}, {0, 0, 0, 0}), false},
		{Key({0, 0, 255, 255}, {0, 0, 0, 0}), true},
	};
	for (const SCase &c : cases)
		EXPECT_EQ(IsCragKeyKnown(c.key), c.known) << int(c.key.levels[0]) << " " << int(c.key.levels[1]) << " " << int(c.key.levels[2])
												  << " " << int(c.key.levels[3]) << " ramps " << int(c.key.ramps[0]) << int(c.key.ramps[1])
												  << int(c.key.ramps[2]) << int(c.key.ramps[3]);
}

TEST(CragKeys, KeysAreRelativeToTheBaseWithItsLowBitsCleared)
{
	NVisit::STerrainInfo info;
	info.SetDefault(8, 8);
	const int corners[4][2] = {{2, 2}, {3, 2}, {3, 3}, {2, 3}};
	const uint8_t levels[][4] = {{32, 32, 48, 48}, {24, 16, 16, 16}, {16, 16, 16, 16}};
	const uint8_t expected[][4] = {{0, 0, 16, 16}, {8, 0, 0, 0}, {0, 0, 0, 0}};
	const int bases[] = {32, 16, 16};
	for (int c = 0; c < 3; ++c)
	{
		for (int i = 0; i < 4; ++i)
			info.levels[corners[i][1]][corners[i][0]] = levels[c][i];
		CObj<CTerrainPatchInfo> snapshot = NFeatureTest::MakeSnapshot(info, 0, 0, nullptr);
		int base = 0;
		const SCragKey key = MakeCragKey(*snapshot, 2, 2, &base);
		EXPECT_EQ(base, bases[c]);
		for (int i = 0; i < 4; ++i)
			EXPECT_EQ(key.levels[i], expected[c][i]) << c << " corner " << i;
	}
}

TEST(CragPieces, TurnsAndMirrorsMoveVerticesAndNormalsAndMirrorsReverseTheWinding)
{
	struct SCase
	{
		int turn, mirror;
		CVec3 position, normal;
	} cases[] = {
		{0, 0, {0.5f, 0.25f, 1}, {0.6f, 0.8f, 0}},
		{1, 0, {1.75f, 0.5f, 1}, {-0.8f, 0.6f, 0}},
		{2, 0, {1.5f, 1.75f, 1}, {-0.6f, -0.8f, 0}},
		{3, 0, {0.25f, 1.5f, 1}, {0.8f, -0.6f, 0}},
		{0, 1, {1.5f, 0.25f, 1}, {-0.6f, 0.8f, 0}},
		{0, 2, {0.5f, 1.75f, 1}, {0.6f, -0.8f, 0}},
		{1, 1, {0.25f, 0.5f, 1}, {0.8f, 0.6f, 0}},
	};
	for (const SCase &c : cases)
	{
		CMeshData mesh;
		SMeshVertex vertex = NFeatureTest::Vertex(0.5f, 0.25f, 1);
		vertex.normal = CVec3(0.6f, 0.8f, 0);
		mesh.vertices.push_back(vertex);
		mesh.vertices.push_back(NFeatureTest::Vertex(1, 0, 0));
		mesh.vertices.push_back(NFeatureTest::Vertex(0, 1, 0));
		mesh.triangles.push_back(STriangle(0, 1, 2));
		PlaceCragPiece(&mesh, c.turn, c.mirror, 2.0f);
		const SMeshVertex &placed = mesh.vertices[0];
		EXPECT_FLOAT_EQ(placed.position.x, c.position.x) << c.turn << "," << c.mirror;
		EXPECT_FLOAT_EQ(placed.position.y, c.position.y) << c.turn << "," << c.mirror;
		EXPECT_FLOAT_EQ(placed.normal.x, c.normal.x) << c.turn << "," << c.mirror;
		EXPECT_FLOAT_EQ(placed.normal.y, c.normal.y) << c.turn << "," << c.mirror;
		// The face still points up: a mirrored face is turned back by its winding.
		const CVec3 &a = mesh.vertices[mesh.triangles[0].i1].position;
		const CVec3 &b = mesh.vertices[mesh.triangles[0].i2].position;
		const CVec3 &d = mesh.vertices[mesh.triangles[0].i3].position;
		EXPECT_GT(Cross(b - a, d - a).z, 0) << c.turn << "," << c.mirror;
	}
}

TEST(CragPieces, NeighbouringTilesSeedDifferentFirstVariants)
{
	MakeTileSeeds(16, 24);
	auto firstVariant = [](int x, int y) {
		SeedRandomLCG(uint32_t(GetTileSeed(x, y)));
		return RandomLCG() % 3 + 1;
	};
	int differing = 0;
	for (int y = 1; y < 16; ++y)
		for (int x = 1; x < 24; ++x)
			if (firstVariant(x, y) != firstVariant(x - 1, y) && firstVariant(x, y) != firstVariant(x, y - 1))
				++differing;
	// Every seed passes its test within a few draws.
	EXPECT_EQ(differing, 15 * 23);
	EXPECT_LE(GetTileSeed(3, 4), 1000000);
}

TEST(CragPieces, TheLoaderSortsPartsByMaterialAndAnswersUnknownPatternsWithFalse)
{
	CObj<NGScene::IMaterial> terrain = NFeatureTest::MakeMaterial(false);
	CObj<NGScene::IMaterial> own = NFeatureTest::MakeMaterial(false);
	CObj<CCragsLoader> loader = MakeLoader(terrain, own);
	ASSERT_EQ(loader->GetMaterials().size(), size_t(1));
	EXPECT_EQ(loader->GetMaterials()[0].GetPtr(), own.GetPtr());
	CMeshData piece;
	EXPECT_TRUE(loader->FindPiece(Key({0, 0, 16, 16}, {0, 0, 0, 0}), nullptr, 2.0f, &piece));
	EXPECT_EQ(piece.triangles.size(), size_t(12));
	EXPECT_TRUE(loader->FindPiece(Key({0, 0, 16, 16}, {0, 0, 0, 0}), own, 2.0f, &piece));
	EXPECT_EQ(piece.triangles.size(), size_t(2));
	// A known pattern whose set has no model gives an empty piece.
	EXPECT_TRUE(loader->FindPiece(Key({16, 0, 0, 0}, {0, 0, 0, 0}), nullptr, 2.0f, &piece));
	EXPECT_TRUE(piece.triangles.empty());
	EXPECT_FALSE(loader->FindPiece(Key({16, 16, 16, 16}, {0, 0, 0, 0}), nullptr, 2.0f, &piece));
	// The key turns the step: (16, 0, 0, 16) is high along x = 0.
	ASSERT_TRUE(loader->FindPiece(Key({16, 0, 0, 16}, {0, 0, 0, 0}), nullptr, 2.0f, &piece));
	for (const SMeshVertex &vertex : piece.vertices)
	{
		if (vertex.position.x == 0.0f)
		{
			EXPECT_FLOAT_EQ(vertex.position.z, 2.0f);
		}
		else if (vertex.position.x == 2.0f)
		{
			EXPECT_FLOAT_EQ(vertex.position.z, 0.0f);
		}
	}
}

TEST(CragPatch, CliffsJoinTheGroundWithEqualPositionsNormalsAndWeights)
{
	// Corners from row 6 on stand one step higher: tile row 5 is a row of straight cliffs.
	const NVisit::STerrainInfo info = NFeatureTest::SteppedTerrain(16, 6);
	CArray2D<uint8_t> classes;
	CObj<CTerrainPatchInfo> snapshot = NFeatureTest::MakeSnapshot(info, 0, 0, &classes);
	CArray2D<uint8_t> weights(PATCH_CORNER_SIDE, PATCH_CORNER_SIDE);
	for (int i = 0; i < PATCH_CORNER_SIDE; ++i)
		for (int j = 0; j < PATCH_CORNER_SIDE; ++j)
			weights[i][j] = uint8_t(100 + 7 * i + 3 * j);
	CObj<NGScene::IMaterial> terrain = NFeatureTest::MakeMaterial(false);
	CObj<NGScene::IMaterial> own = NFeatureTest::MakeMaterial(false);
	CObj<CCragsLoader> loader = MakeLoader(terrain, own);
	CObj<CTerrainGeometryPatch> ground = new CTerrainGeometryPatch(snapshot, classes, weights);
	CObj<CCragGeometryPatch> cliffs = new CCragGeometryPatch(snapshot, nullptr, classes, weights, loader);
	const std::vector<SDrawnVertex> groundVertices = Drawn(ground);
	const std::vector<SDrawnVertex> cliffVertices = Drawn(cliffs);
	// Eight cliff tiles of 12 step vertices each, welded where they meet.
	ASSERT_FALSE(cliffVertices.empty());
	std::set<std::pair<float, float>> shared;
	for (const SDrawnVertex &cliff : cliffVertices)
		for (const SDrawnVertex &g : groundVertices)
			if (cliff.position.x == g.position.x && cliff.position.y == g.position.y && std::fabs(cliff.position.z - g.position.z) < 0.5f)
			{
				shared.insert({cliff.position.x, cliff.position.y});
				EXPECT_NEAR(cliff.position.z, g.position.z, 1e-5f) << cliff.position.x << "," << cliff.position.y;
				EXPECT_NEAR(cliff.normal.x, g.normal.x, 1e-5f);
				EXPECT_NEAR(cliff.normal.y, g.normal.y, 1e-5f);
				EXPECT_NEAR(cliff.normal.z, g.normal.z, 1e-5f);
				EXPECT_EQ(cliff.colour >> 24, g.colour >> 24);
			}
	// Nine corners along the low side and nine along the high side (pieces
	// meeting at a corner each bring their own vertex).
	EXPECT_EQ(shared.size(), size_t(18));
	// The steps' faces rise a full level step between the two sides.
	for (const SDrawnVertex &cliff : cliffVertices)
	{
		EXPECT_GE(cliff.position.y, 10.0f - 1e-5f);
		EXPECT_LE(cliff.position.y, 12.0f + 1e-5f);
	}
	// The own-material node draws the same tiles' other part, one square each.
	CObj<CCragGeometryPatch> ownCliffs = new CCragGeometryPatch(snapshot, own, classes, CArray2D<uint8_t>(), loader);
	EXPECT_EQ(ownCliffs->GetValue()->triangles.size(), size_t(2 * 8));
}

TEST(CragPatch, ABaseOfThirtyTwoRaisesTheStraightCliffByFourUnitsAndTheDecorationByteSelectsTheAlternative)
{
	NVisit::STerrainInfo info;
	info.SetDefault(8, 8);
	for (int y = 0; y <= 8; ++y)
		for (int x = 0; x <= 8; ++x)
		{
			info.levels[y][x] = y >= 4 ? 48 : 32;
			info.heights[y][x] = 0.25f + float(info.levels[y][x]) * 0.125f;
		}
	CObj<NGScene::IMaterial> terrain = NFeatureTest::MakeMaterial(false);
	CObj<CCragsLoader> loader = MakeLoader(terrain, NFeatureTest::MakeMaterial(false));
	CArray2D<uint8_t> classes;
	CObj<CTerrainPatchInfo> snapshot = NFeatureTest::MakeSnapshot(info, 0, 0, &classes);
	CObj<CCragGeometryPatch> cliffs = new CCragGeometryPatch(snapshot, nullptr, classes, CArray2D<uint8_t>(), loader);
	float low = 1e9f;
	float high = -1e9f;
	for (const SDrawnVertex &v : Drawn(cliffs))
	{
		low = std::min(low, v.position.z);
		high = std::max(high, v.position.z);
	}
	// Effective height 0.25, raised by 32 / 16 x 2.0, the step 2.0 high.
	EXPECT_FLOAT_EQ(low, 0.25f + 4.0f);
	EXPECT_FLOAT_EQ(high, 0.25f + 6.0f);

	// The decoration byte on a straight cliff asks for the alternative piece.
	info.decorations[3][2] = 1;
	CObj<CTerrainPatchInfo> decorated = NFeatureTest::MakeSnapshot(info, 0, 0, nullptr);
	CObj<CCragGeometryPatch> alternative = new CCragGeometryPatch(decorated, nullptr, classes, CArray2D<uint8_t>(), loader);
	int flatOnTile = 0;
	for (const SDrawnVertex &v : Drawn(alternative))
		if (v.position.x >= 4 && v.position.x <= 6 && v.position.y >= 6 && v.position.y <= 8)
			flatOnTile += std::fabs(v.position.z - (0.25f + 4.0f + 1.0f)) < 1e-5f ? 1 : 0;
	EXPECT_EQ(flatOnTile, 4);
}
