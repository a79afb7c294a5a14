/*
 * Turns a tile record into material parameters by its terrain type, and keeps one creator per
 * record number in a shared cache. A creator works everything out in its constructor: the
 * parameters, then the material from the installed maker, then whether a ground texture is opaque.
 * The maker must therefore be installed before a creator is made, as an existing one does not ask
 * again.
 */
#include "terrain/terrain_material_creator.h"

#include "fileio/bin_saver.h"
#include "fileio/resource_db.h"
#include "fileio/resource_share.h"
#include "misc/class_registry.h"
#include "scene/textures/file_texture.h"
#include "world/records/db_map_tile.h"

REGISTER_CLASS(NRender::CTerrainMaterialCreator::CLASS_ID, NRender::CTerrainMaterialCreator)

namespace NRender
{
namespace
{
// While this is null, creators still get their parameters but no material object.
TTerrainMaterialMaker materialMaker = nullptr;

class CTerrainMaterialShare : public CBasicShare<int32_t, CTerrainMaterialCreator>
{
public:
	CTerrainMaterialShare() : CBasicShare(101) {}
	void Serialize(IBinSaver &saver) override { saver.AddHashMap(uint8_t(GetChunkId()), &loaders); }

protected:
	CTerrainMaterialCreator *Create(const int32_t &key) override { return new CTerrainMaterialCreator(key); }
};

// A static inside the function is built at its first use, so the cache works even when another
// file asks for it during start-up.
CTerrainMaterialShare &GetShare()
{
	static CTerrainMaterialShare share;
	return share;
}
// The share joins the list of saved shares before the program's entry.
[[maybe_unused]] const CTerrainMaterialShare &shareAtStart = GetShare();
} // namespace

void SetTerrainMaterialMaker(TTerrainMaterialMaker maker) { materialMaker = maker; }

// The parameters are reset first, so after a failure only the record number is set and the rest
// holds defaults. Types 0 to 5, 6 to 8, 10, 11 and 12 have a material; others, such as 9 or a
// negative type, return false.
bool MakeTerrainMaterialParams(STerrainMaterialParams *params, int32_t tileRecord)
{
	*params = STerrainMaterialParams();
	params->tileRecord = tileRecord;
	const NDb::SAdvMapTile *tile = NDb::Get<NDb::SAdvMapTile>(tileRecord);
	if (tile == nullptr || !tile->texture)
		return false;
	const int32_t texture = tile->texture->GetRecordNumber();
	const int32_t type = tile->terrainType;
	if (type >= 0 && type <= 5)
	{
		params->kind = MATERIAL_KIND_TERRAIN;
		params->diffuseTexture = texture;
		params->diffuseFlag = 1;
		params->layer = tile->layerOrder;
	}
	else if (type >= 6 && type <= 8)
	{
		// Roads are ordered among themselves by the road layers, not by the material.
		params->kind = MATERIAL_KIND_GENERIC;
		params->diffuseTexture = texture;
		params->diffuseFlag = 0;
		params->layer = 0;
	}
	else if (type == 10)
	{
		// For type 10 the record's own texture becomes the extra one beneath the fixed water
		// texture's slot. Types 11 and 12 use their own as the diffuse texture and leave the extra
		// one at -1.
		params->kind = MATERIAL_KIND_ANIMATED_WATER;
		params->diffuseTexture = FIXED_WATER_TEXTURE;
		params->diffuseFlag = 1;
		params->extraTexture = texture;
		params->extraFlag = 0;
		params->layer = 0;
	}
	else if (type == 11 || type == 12)
	{
		params->kind = MATERIAL_KIND_ANIMATED_WATER;
		params->diffuseTexture = texture;
		params->diffuseFlag = 1;
		params->layer = tile->layerOrder;
	}
	else
		return false;
	return true;
}

CTerrainMaterialCreator::CTerrainMaterialCreator(int32_t tileRecord)
{
	hasMaterial = MakeTerrainMaterialParams(&params, tileRecord);
	if (hasMaterial && materialMaker != nullptr)
		pMaterial = materialMaker(params);
	if (hasMaterial && params.kind == MATERIAL_KIND_TERRAIN)
	{
		// No null check is needed here: the terrain kind is set only after the record and its
		// texture were found.
		const NDb::SAdvMapTile *tile = NDb::Get<NDb::SAdvMapTile>(tileRecord);
		opaqueGround = NGScene::IsTextureFileOpaque(tile->texture.GetPtr());
	}
}

// A creator read from a save is filled from these fields, without running the maker again.
int CTerrainMaterialCreator::Serialize(IBinSaver &saver)
{
	saver.AddObj(2, &pMaterial);
	saver.Add(3, &params);
	saver.Add(4, &hasMaterial);
	saver.Add(5, &opaqueGround);
	return 0;
}

CTerrainMaterialCreator *GetTerrainMaterialCreator(int32_t tileRecord) { return GetShare().Get(tileRecord); }
} // namespace NRender
