#pragma once
// The record of a terrain kind: the ground or road that a layer of a floor's
// terrain information covers cells with (world/terrain_info.h).
#include <cstdint>

#include "fileio/resource_db.h"
#include "world/records/db_external_records.h"

namespace NDb
{
struct SAdvMapTile : public CResource
{
	DB_RECORD_METHODS(SAdvMapTile, 0x160C4300);

public:
	CRecordRef<STexture> texture;
	// The terrain keeps its layers of one class in ascending order of it.
	int32_t layerOrder = 0;
	// The terrain type: 0 to 5 ground kinds, 6 to 8 road kinds, 10 to 12 special kinds.
	int32_t terrainType = 0;

	int Serialize(IBinSaver &saver) override;
};
} // namespace NDb
