// The terrain aligner: a marker draped over the terrain, snapped to the
// tile grid, following its transform node or standing at a fixed place.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "scene/view/game_view.h"
#include "terrain/features/terra_aligner.h"
#include "terrain/features/tests/feature_test_support.h"

using namespace NRender;
using NFeatureTest::CMeshNode;

namespace
{
// A transform node the test moves.
class CMovable : public CFuncBase<SFBTransform>
{
	OBJECT_NOCOPY_METHODS(CMovable);

public:
	void MoveTo(const CVec3 &p)
	{
		MakeFBTransformPos(&value, p);
		IncrementVersion();
	}
};

NVisit::CCTerrainInfo *Terrain()
{
	NVisit::STerrainInfo info;
	info.SetDefault(8, 8);
	for (int y = 0; y <= 8; ++y)
		for (int x = 0; x <= 8; ++x)
			info.heights[y][x] = 1.0f + 0.5f * float(x) + 0.25f * float(y * y % 5);
	// Corner (1, 5) lies under water.
	info.levels[5][1] = 8;
	return new NVisit::CCTerrainInfo(info);
}

// A marker of one tile: corners at (0, 0) and (2, 2), 0.2 high, with texture coordinates 0 to 1.
CMeshData Marker()
{
	CMeshData mesh;
	mesh.vertices.push_back(NFeatureTest::Vertex(0, 0, 0.2f, 0, 0));
	mesh.vertices.push_back(NFeatureTest::Vertex(2, 0, 0.2f, 1, 0));
	mesh.vertices.push_back(NFeatureTest::Vertex(2, 2, 0.2f, 1, 1));
	mesh.vertices.push_back(NFeatureTest::Vertex(0, 2, 0.2f, 0, 1));
	mesh.triangles.push_back(STriangle(0, 1, 2));
	mesh.triangles.push_back(STriangle(0, 2, 3));
	return mesh;
}

struct SPlaced
{
	CVec3 position;
	float u, v;
};

// The built vertices in the source's order (the marker's vertices are all distinct).
std::vector<SPlaced> Placed(NGScene::CObjectInfo *info)
{
	std::vector<SPlaced> out;
	for (size_t i = 0; i < info->packedVertices.size(); ++i)
		out.push_back({info->positions[info->positionMap[i]], float(info->packedVertices[i].u) / 2048.0f,
			float(info->packedVertices[i].v) / 2048.0f});
	std::sort(out.begin(), out.end(), [](const SPlaced &a, const SPlaced &b) {
		return a.position.y != b.position.y ? a.position.y < b.position.y : a.position.x < b.position.x;
	});
	return out;
}

float Height(NVisit::CCTerrainInfo *info, int x, int y) { return info->GetValue().heights[y][x]; }
} // namespace

TEST(TerraAligner, AFixedMarkerSnapsToItsTileSitsOnTheGroundOrTheWaterAndShiftsItsImage)
{
	CObj<NVisit::CCTerrainInfo> terrain = Terrain();
	struct SCase
	{
		CVec3 position;
		int32_t rotation;
		// The tile the lower corner lands on, the fractions the image moves by.
		int column, row;
		float fx, fy;
	} cases[] = {
		{{5.3f, 4.6f, 7}, 0, 2, 2, 0.65f, 0.3f},
		{{2.0f, 9.0f, 0}, 0, 1, 4, 0.0f, 0.5f},
		// Beyond the map's edge: the border tile, fractions clamped.
		{{-10, -10, 0}, 0, 0, 0, 0.0f, 0.0f},
		{{5.3f, 4.6f, 0}, 1, 2, 2, 0.65f, 0.3f},
	};
	for (const SCase &c : cases)
	{
		CObj<CTerraAligner> aligner =
			new CTerraAligner(terrain, new CMeshNode(Marker()), c.position, c.rotation, CVec3(0, 0, 0.2f), CVec3(1, 1, 0.2f));
		const std::vector<SPlaced> placed = Placed(aligner->GetValue());
		ASSERT_EQ(placed.size(), size_t(4));
		EXPECT_EQ(aligner->GetLastColumn(), c.column);
		EXPECT_EQ(aligner->GetLastRow(), c.row);
		// A fixed marker keeps no mesh once built.
		EXPECT_FALSE(aligner->HasCachedMesh());
		const float x0 = c.position.x - 2.0f * c.fx;
		const float y0 = c.position.y - 2.0f * c.fy;
		for (int k = 0; k < 4; ++k)
		{
			const SPlaced &v = placed[k];
			EXPECT_FLOAT_EQ(v.position.x, x0 + 2.0f * float(k % 2));
			EXPECT_FLOAT_EQ(v.position.y, y0 + 2.0f * float(k / 2));
			const int tx = std::clamp(int(v.position.x * 0.5f), 0, 8);
			const int ty = std::clamp(int(v.position.y * 0.5f), 0, 8);
			const float expected = tx == 1 && ty == 5 ? 0.2f + 1.5f + 0.15f : Height(terrain, tx, ty) + 0.2f + 0.1f;
			EXPECT_NEAR(v.position.z, expected, 1e-5f) << k;
		}
		// The image: the source's coordinates (turned with the mesh) less fx in u, plus fy in v.
		const float us[4][4] = {{0, 1, 0, 1}, {0, 0, 1, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
		const float vs[4][4] = {{0, 0, 1, 1}, {1, 0, 1, 0}, {0, 0, 1, 1}, {1, 0, 1, 0}};
		const int sourceTurn = c.rotation == 1 ? 1 : 0;
		for (int k = 0; k < 4; ++k)
		{
			EXPECT_NEAR(placed[k].u, us[sourceTurn][k] - c.fx, 1.0f / 1024.0f) << k;
			EXPECT_NEAR(placed[k].v, vs[sourceTurn][k] + c.fy, 1.0f / 1024.0f) << k;
		}
	}
}

TEST(TerraAligner, AFollowingMarkerRebuildsHeightsOnlyWhenItEntersAnotherTile)
{
	CObj<NVisit::CCTerrainInfo> terrain = Terrain();
	CObj<CMovable> transform = new CMovable;
	transform->MoveTo(CVec3(4.2f, 2.2f, 0));
	CObj<CTerraAligner> aligner = new CTerraAligner(terrain, new CMeshNode(Marker()), transform, 0, CVec3(0, 0, 0.2f), CVec3(1, 1, 0.2f));
	aligner->Refresh();
	NGScene::CObjectInfo *first = aligner->GetValue();
	const std::vector<SPlaced> before = Placed(first);
	EXPECT_TRUE(aligner->HasCachedMesh());

	// Less than the threshold: nothing is built again.
	AdvanceFrameRing();
	transform->MoveTo(CVec3(4.2f + 1e-4f, 2.2f, 0));
	aligner->Refresh();
	EXPECT_EQ(aligner->GetValue(), first);

	// Within the tile: the same positions, the image moved.
	AdvanceFrameRing();
	transform->MoveTo(CVec3(5.0f, 2.6f, 0));
	aligner->Refresh();
	const std::vector<SPlaced> within = Placed(aligner->GetValue());
	for (int k = 0; k < 4; ++k)
	{
		EXPECT_EQ(within[k].position.x, before[k].position.x);
		EXPECT_EQ(within[k].position.z, before[k].position.z);
		EXPECT_NEAR(within[k].u - before[k].u, -0.4f, 1.0f / 1024.0f);
		EXPECT_NEAR(within[k].v - before[k].v, 0.2f, 1.0f / 1024.0f);
	}

	// Into the next tile: placed again on its corners' heights.
	AdvanceFrameRing();
	transform->MoveTo(CVec3(6.5f, 2.2f, 0));
	aligner->Refresh();
	const std::vector<SPlaced> next = Placed(aligner->GetValue());
	EXPECT_EQ(aligner->GetLastColumn(), 3);
	EXPECT_FLOAT_EQ(next[0].position.x, 6.0f);
	EXPECT_NEAR(next[0].position.z, Height(terrain, 3, 1) + 0.3f, 1e-5f);
}

TEST(TerraAligner, TheBoundFollowsTheTransform)
{
	CObj<CMovable> transform = new CMovable;
	transform->MoveTo(CVec3(3, 4, 5));
	CObj<CDynamicAlignedBoundary> bound = new CDynamicAlignedBoundary(CVec3(1, 2, 2), transform);
	bound->Refresh();
	EXPECT_EQ(bound->GetValue().centre.x, 3.0f);
	EXPECT_EQ(bound->GetValue().centre.z, 5.0f);
	EXPECT_FLOAT_EQ(bound->GetValue().radius, 3.0f);
}

TEST(TerraAligner, AnAlignedObjectWrapsOnlyItsAlignedPartsAndPlacesTheOthersAtItsPosition)
{
	CObj<NVisit::CCTerrainInfo> terrain = Terrain();
	CObj<NGScene::CGameView> view = new NGScene::CGameView;
	for (bool following : {false, true})
	{
		nstl::vector<NGScene::SGeometryPart> parts(2, NGScene::SGeometryPart());
		parts[0].mesh = new CMeshNode(Marker());
		parts[0].material = NFeatureTest::MakeMaterial(true);
		parts[1].mesh = new CMeshNode(Marker());
		parts[1].material = NFeatureTest::MakeMaterial(false);
		CPtrFuncBase<NGScene::CObjectInfo> *standing = parts[1].mesh;
		CObj<CMovable> transform = new CMovable;
		transform->MoveTo(CVec3(5.3f, 4.6f, 0));
		CObj<CObjectBase> object =
			CreateTerraAlignedObject(view, &parts, terrain, CVec3(5.3f, 4.6f, 0), following ? transform.GetPtr() : nullptr, 0);
		auto *node = dynamic_cast<NGScene::CRenderNode *>(object.GetPtr());
		ASSERT_NE(node, nullptr);
		EXPECT_EQ(node->GetCount(), 2);
		ASSERT_NE(dynamic_cast<CTerraAligner *>(parts[0].mesh.GetPtr()), nullptr);
		EXPECT_EQ(parts[1].mesh.GetPtr(), standing);
		// The aligned part lies on the ground of its tile, snapped to the grid.
		const std::vector<SPlaced> placed = Placed(parts[0].mesh->GetValue());
		ASSERT_EQ(placed.size(), size_t(4));
		EXPECT_FLOAT_EQ(placed[0].position.x, 4.0f);
		EXPECT_NEAR(placed[0].position.z, Height(terrain, 2, 2) + 0.3f, 1e-5f);
	}
	EXPECT_EQ(CreateTerraAlignedObject(view, nullptr, nullptr, CVec3(0, 0, 0), nullptr, 0), nullptr);
}
