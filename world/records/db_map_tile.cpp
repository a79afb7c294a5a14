/*
 * Registers the terrain tile record and gives its three values the same numbers in record sources
 * and in binary chunks.
 */
#include "world/records/db_map_tile.h"

#include "fileio/record_source.h"
#include "misc/class_registry.h"

REGISTER_CLASS(NDb::SAdvMapTile::typeID, NDb::SAdvMapTile)
DEFINE_REGISTRATION_UNIT(MapTileRecords)

namespace NDb
{
namespace
{
constexpr SFieldInfo TILE_FIELDS[] = {
	{1, "LayerOrder", EFieldKind::Int},
	{2, "Texture", EFieldKind::RecordRef, {}, &IsRecordOf<STexture>},
	{4, "TerrainType", EFieldKind::Int},
};
} // namespace

REGISTER_RECORD_SOURCE(SAdvMapTile, "SAdvMapTile", TILE_FIELDS)

int SAdvMapTile::Serialize(IBinSaver &saver)
{
	saver.Add(1, &layerOrder);
	saver.AddRecordRef(2, &texture);
	// Number 3 is unused; this one must stay equal to TerrainType's in TILE_FIELDS.
	saver.Add(4, &terrainType);
	return 0;
}
} // namespace NDb
