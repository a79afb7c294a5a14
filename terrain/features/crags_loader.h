#pragma once
// The cliff pieces of the terrain: every piece model loaded once, when the
// render world is made, with the table that maps a cliff tile's corner
// pattern to a piece. A piece comes out turned and mirrored to fit the
// pattern and picked among its look-alike variants by the geometry random
// generator (seeded per tile by the caller).
#include <cstdint>

#include "fileio/value_nodes.h"
#include "gfx/mesh_data.h"
#include "misc/nstl/hash_map.h"
#include "misc/nstl/vector.h"
#include "scene/render_lists.h"
#include "scene/view/game_view.h"
#include "terrain/features/crag_keys.h"


namespace NRender
{
// The one material that marks model parts to be textured like the terrain
// (the view's material of record 3759).
class CTerrainMaterialChecker : public CObjectBase
{
	OBJECT_NOCOPY_METHODS(CTerrainMaterialChecker);

public:
	static constexpr uint32_t CLASS_ID = 0x1314BC80;
	static constexpr int32_t TERRAIN_MATERIAL_RECORD = 3759;

	CTerrainMaterialChecker() = default;
	explicit CTerrainMaterialChecker(NGScene::CGameView *view);
	// A checker of a given material (what a view would answer).
	explicit CTerrainMaterialChecker(NGScene::IMaterial *material) : pMaterial(material) {}

	bool IsTerrainMaterial(const NGScene::IMaterial *material) const { return material != nullptr && material == pMaterial.GetPtr(); }
	NGScene::IMaterial *GetTerrainMaterial() const { return pMaterial.GetPtr(); }
	// 2 game view (plain), 3 the terrain material.
	int Serialize(IBinSaver &saver) override;

private:
	CPtr<NGScene::CGameView> pView;
	CObj<NGScene::IMaterial> pMaterial;
};

// One part of a piece model: its mesh and its material (null for the terrain material).
struct SCragPieceMesh
{
	CMeshData mesh;
	CObj<NGScene::IMaterial> material;
	// 2 the mesh (2 vertices, 3 triangles), 3 the material.
	int Serialize(IBinSaver &saver);
};

struct SCragVariant
{
	nstl::vector<SCragPieceMesh> meshes;
	int Serialize(IBinSaver &saver);
};

struct SCragPieceSet
{
	nstl::vector<SCragVariant> variants;
	int Serialize(IBinSaver &saver);
};

// The key map's key: the eight bytes of a crag key as one word.
uint64_t PackCragKey(const SCragKey &key);

class CCragsLoader : public CObjectBase
{
	OBJECT_NOCOPY_METHODS(CCragsLoader);

public:
	static constexpr uint32_t CLASS_ID = 0x13149CC0;

	// Empty, with the key map: what a saved game fills.
	CCragsLoader();
	// Loads every piece model of every set through the view.
	CCragsLoader(NGScene::CGameView *view, CTerrainMaterialChecker *checker);

	// Appends a variant made of a model's parts to a set: each part's mesh
	// (waited for) with its material, null for the terrain material; other
	// materials join the piece material list once.
	void AddVariant(int pieceSet, const nstl::vector<NGScene::SGeometryPart> &parts, const CTerrainMaterialChecker *checker);

	const nstl::vector<CObj<NGScene::IMaterial>> &GetMaterials() const { return materials; }
	const SCragPieceSet &GetSet(int pieceSet) const { return sets[pieceSet]; }

	// False when the key is not in the map; true otherwise, with output the
	// placed piece of the given material (null: the terrain-textured parts)
	// in a tile of size tileSize, empty when the chosen variant has none.
	// Draws one value of the geometry random generator for the variant.
	bool FindPiece(const SCragKey &key, const NGScene::IMaterial *material, float tileSize, CMeshData *output) const;

	// 2 piece materials, 3 piece sets, 4 key map.
	int Serialize(IBinSaver &saver) override;

private:
	void FillKeyMap();

	nstl::vector<CObj<NGScene::IMaterial>> materials;
	nstl::vector<SCragPieceSet> sets;
	nstl::hash_map<uint64_t, SCragPlacement> keyMap;
};

// Turns and mirrors a piece's vertices (x and y within [0, g]) and normals
// in place; a mirror reverses the winding of the triangles.
void PlaceCragPiece(CMeshData *mesh, int turn, int mirror, float g);
} // namespace NRender
