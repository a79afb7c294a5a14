// A terrain tracker's patch builds with the terrain's features: cliffs of
// the pieces' own materials, a layer's terrain-textured cliffs and model
// parts, the parts of terrain-bound models that lie on the ground, and the
// roads of a road layer.
#include <gtest/gtest.h>

#include <vector>

#include "misc/class_registry.h"
#include "terrain/features/crag_geometry_patch.h"
#include "terrain/features/patch_features.h"
#include "terrain/features/roads_geometry_patch.h"
#include "terrain/features/terrain_object_patch.h"
#include "terrain/features/tests/feature_test_support.h"
#include "world/records/db_external_records.h"
#include "world/records/db_map_tile.h"
#include "world/world_registrations.h"

LINK_REGISTRATION_UNIT(WorldModelClasses)

using namespace NRender;

namespace
{
NDb::SAdvMapTile *MakeTile(int32_t record, int32_t type, int32_t order)
{
	NDb::SAdvMapTile *tile = NDb::GetOrCreate<NDb::SAdvMapTile>(record);
	tile->terrainType = type;
	tile->layerOrder = order;
	tile->texture = NDb::GetOrCreate<NDb::STexture>(record + 100);
	return tile;
}

// Records every object the build asks for, with its geometry and options.
class CFeatureMaker : public ITerrainObjectMaker
{
public:
	struct SMade
	{
		CPtrFuncBase<NGScene::CObjectInfo> *geometry;
		int16_t flags;
		int16_t value;
		int32_t tile;
	};
	std::vector<SMade> made;
	CCragsLoader *loader = nullptr;
	CTerrainMaterialChecker *checker = nullptr;

	CObjectBase *CreatePatchObject(CTerrainMaterialCreator *material, CPtrFuncBase<NGScene::CObjectInfo> *geometry,
		const STerrainObjectOptions &options) override
	{
		made.push_back({geometry, options.flags, options.value, material != nullptr ? material->GetParams().tileRecord : -1});
		return nullptr;
	}
	void AddPatchFeatures(const STerrainPatchBuild &build) override { BuildPatchFeatures(build, loader, nullptr); }
	void AddLayerFeatures(const STerrainPatchBuild &build, const STerrainLayerBuild &layer) override
	{
		BuildLayerFeatures(build, layer, loader, checker);
	}
	template <class T> int Count() const
	{
		int count = 0;
		for (const SMade &m : made)
			count += dynamic_cast<T *>(m.geometry) != nullptr ? 1 : 0;
		return count;
	}
};

template <class T> int CountBuilt(const CTerrainTracker &tracker)
{
	int count = 0;
	for (const CObj<CObjectBase> &object : tracker.GetBuiltObjects(0, 0))
		count += dynamic_cast<T *>(object.GetPtr()) != nullptr ? 1 : 0;
	return count;
}
} // namespace

TEST(PatchFeatures, ALayeredPatchGetsItsCliffsModelPartsAndRoads)
{
	NVisit::STerrainInfo info = NFeatureTest::SteppedTerrain(8, 6);
	info.FindOrAddLayer(MakeTile(9901, 0, 1));
	info.FindOrAddLayer(MakeTile(9902, 1, 2));
	info.FindOrAddLayer(MakeTile(9903, 6, 1));
	for (NVisit::STerrainLayer &layer : info.layers)
		for (int y = 0; y < 8; ++y)
			for (int x = 0; x < 8; ++x)
			{
				const int record = layer.pTile->GetRecordNumber();
				layer.mask[y][x] = record == 9901 || (record == 9902 && x < 3) || (record == 9903 && y == 2) ? 255 : 0;
			}
	CObj<NGScene::IMaterial> terrain = NFeatureTest::MakeMaterial(false);
	CObj<NGScene::IMaterial> rock = NFeatureTest::MakeMaterial(false);
	CObj<NGScene::IMaterial> decal = NFeatureTest::MakeMaterial(true);
	CObj<CTerrainMaterialChecker> checker = new CTerrainMaterialChecker(terrain);
	CObj<CCragsLoader> loader = new CCragsLoader;
	nstl::vector<NGScene::SGeometryPart> pieces(2, NGScene::SGeometryPart());
	pieces[0].mesh = new NFeatureTest::CMeshNode(NFeatureTest::StraightStep());
	pieces[0].material = terrain;
	pieces[1].mesh = new NFeatureTest::CMeshNode(NFeatureTest::FlatSquare(1));
	pieces[1].material = rock;
	loader->AddVariant(0, pieces, checker);

	CFeatureMaker maker;
	maker.loader = loader;
	maker.checker = checker;
	CObj<CTerrainTracker> tracker = new CTerrainTracker(new NVisit::CCTerrainInfo(info), &maker);
	// A model on tile (1, 4) with a part textured like the ground and a part lying on it.
	nstl::vector<STerraObjPart> parts(2, STerraObjPart());
	parts[0].geometry = new NFeatureTest::CMeshNode(NFeatureTest::FlatSquare(0));
	parts[0].material = terrain;
	parts[1].geometry = new NFeatureTest::CMeshNode(NFeatureTest::FlatSquare(0));
	parts[1].material = decal;
	SFBTransform placement;
	MakeFBTransformPos(&placement, CVec3(2.5f, 8.5f, 0));
	CObj<CTerraObjMesh> model = new CTerraObjMesh(placement, tracker, nstl::vector<CVec2>(1, CVec2(0, 0)), 0, 7, parts);
	tracker->MarkPatchDirty(0, 0);
	ASSERT_EQ(tracker->Update(), 1);

	// The rock pieces' own node, the lying part's patch; per ground layer
	// (two) the terrain-textured cliffs and model part; one road patch.
	EXPECT_EQ(CountBuilt<CCragGeometryPatch>(*tracker), 1 + 2);
	EXPECT_EQ(CountBuilt<CTerrainObjectPatch>(*tracker), 1 + 2);
	EXPECT_EQ(CountBuilt<CRoadsGeometryPatch>(*tracker), 1);
	EXPECT_EQ(maker.Count<CCragGeometryPatch>(), 2);
	EXPECT_EQ(maker.Count<CTerrainObjectPatch>(), 2);
	ASSERT_EQ(maker.Count<CRoadsGeometryPatch>(), 1);
	for (const CFeatureMaker::SMade &m : maker.made)
	{
		if (dynamic_cast<CRoadsGeometryPatch *>(m.geometry) != nullptr)
		{
			EXPECT_EQ(m.value, ROAD_OBJECT_VALUE);
			EXPECT_EQ(m.tile, 9903);
			// A straight of eight tiles: every tile of row 2.
			EXPECT_EQ(m.geometry->GetValue()->triangles.size(), size_t(8 * 4));
		}
		else
		{
			EXPECT_EQ(m.flags, TERRAIN_GROUND_FLAGS);
		}
		// Row 5's eight straight cliffs, drawn where a layer changes the weights:
		// the sand (walked first) on the four tiles its coverage reaches, the
		// grass on the six where the sand left room.
		if (dynamic_cast<CCragGeometryPatch *>(m.geometry) != nullptr)
		{
			EXPECT_EQ(m.geometry->GetValue()->triangles.size(), size_t((m.tile == 9901 ? 6 : 4) * 12)) << m.tile;
		}
	}
	// The model's tile is left to the model.
	EXPECT_EQ(tracker->GetOccupancy(0)[4][1], 1);
}
