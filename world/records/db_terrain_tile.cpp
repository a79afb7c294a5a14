/*
 * Registers the terrain tile record and maps its three texture references and three unsigned
 * values to chunks 1 to 6, once for record sources and once for the saver.
 */
#include "world/records/db_terrain_tile.h"

#include "fileio/record_source.h"
#include "misc/class_registry.h"

REGISTER_CLASS(NDb::STerrainTile::typeID, NDb::STerrainTile)
DEFINE_REGISTRATION_UNIT(TerrainTileRecords)

namespace NDb
{
namespace
{
constexpr SFieldInfo TERRAIN_TILE_FIELDS[] = {
	{1, "Texture2", EFieldKind::RecordRef, {}, &IsRecordOf<STexture>},
	{2, "Texture3", EFieldKind::RecordRef, {}, &IsRecordOf<STexture>},
	{3, "Value1", EFieldKind::UInt},
	{4, "Texture1", EFieldKind::RecordRef, {}, &IsRecordOf<STexture>},
	{5, "Value2", EFieldKind::UInt},
	{6, "Value3", EFieldKind::UInt},
};
} // namespace

REGISTER_RECORD_SOURCE(STerrainTile, "STerrainTile", TERRAIN_TILE_FIELDS)

int STerrainTile::Serialize(IBinSaver &saver)
{
	// The chunk order is not the member order: chunk 1 holds texture2, and texture1 sits in chunk
	// 4.
	saver.AddRecordRef(1, &texture2);
	saver.AddRecordRef(2, &texture3);
	saver.Add(3, &value1);
	saver.AddRecordRef(4, &texture1);
	saver.Add(5, &value2);
	saver.Add(6, &value3);
	return 0;
}
} // namespace NDb
