#pragma once
// Small terrains for the terrain tests: a synthetic map with ground layers
// whose tile records are made in the record cache, and a maker that counts
// the scene objects a build asks for.
#include <cstdint>
#include <vector>

#include "fileio/resource_db.h"
#include "terrain/terrain_tracker.h"
#include "world/records/db_external_records.h"
#include "world/records/db_map_tile.h"
#include "world/rules/terrain_info.h"

namespace NTerrainTest
{
// A tile record (and its texture record) in the record cache.
inline NDb::SAdvMapTile *MakeTile(int32_t record, int32_t type, int32_t order, int32_t texture)
{
	NDb::SAdvMapTile *tile = NDb::GetOrCreate<NDb::SAdvMapTile>(record);
	tile->terrainType = type;
	tile->layerOrder = order;
	tile->texture = texture > 0 ? NDb::GetOrCreate<NDb::STexture>(texture) : nullptr;
	return tile;
}

class CCountingMaker : public NRender::ITerrainObjectMaker
{
public:
	struct SMade
	{
		NRender::CTerrainMaterialCreator *material;
		CPtrFuncBase<NGScene::CObjectInfo> *geometry;
		int16_t flags;
		bool solid;
	};
	std::vector<SMade> made;

	CObjectBase *CreatePatchObject(NRender::CTerrainMaterialCreator *material, CPtrFuncBase<NGScene::CObjectInfo> *geometry,
		const NRender::STerrainObjectOptions &options) override
	{
		made.push_back({material, geometry, options.flags, options.solid});
		return nullptr;
	}
};
} // namespace NTerrainTest
