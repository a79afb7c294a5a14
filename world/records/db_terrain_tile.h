#pragma once
// The terrain tile record: three textures and three values, kept in the
// database and compiled from record sources; nothing in the game reads them
// (the terrain draws its layers from the adventure-map tiles,
// world/records/db_map_tile.h).
#include <cstdint>

#include "fileio/resource_db.h"
#include "world/records/db_external_records.h"

namespace NDb
{
struct STerrainTile : public CResource
{
	DB_RECORD_METHODS(STerrainTile, 0x12069B8D);

public:
	CRecordRef<STexture> texture1;
	CRecordRef<STexture> texture2;
	CRecordRef<STexture> texture3;
	uint32_t value1 = 0;
	uint32_t value2 = 0;
	uint32_t value3 = 0;

	// Chunk 1 the second texture, 2 the third, 3 the first value, 4 the first
	// texture, 5 the second value, 6 the third.
	int Serialize(IBinSaver &saver) override;
};
} // namespace NDb
