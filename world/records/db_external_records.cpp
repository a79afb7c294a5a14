/*
 * Registers the wind record, describes its five fields for the record source and moves them
 * through a saver. The field table and Serialize list the same chunks, 1 to 5, so a changed number
 * or type concerns both.
 */
#include "world/records/db_external_records.h"

#include "fileio/record_source.h"
#include "fileio/bin_saver.h"
#include "misc/class_registry.h"

REGISTER_CLASS(NDb::SWind::typeID, NDb::SWind)
DEFINE_REGISTRATION_UNIT(ExternalRecords)

namespace NDb
{
namespace
{
constexpr SFieldInfo WIND_FIELDS[] = {
	{1, "Direction", EFieldKind::Int},
	{2, "Speed", EFieldKind::Float},
	{3, "MapFile", EFieldKind::String},
	{4, "Strength", EFieldKind::Float},
	{5, "MapScale", EFieldKind::Float},
};
} // namespace

REGISTER_RECORD_SOURCE(SWind, "SWind", WIND_FIELDS)

int SWind::Serialize(IBinSaver &saver)
{
	saver.Add(1, &direction);
	saver.Add(2, &speed);
	saver.AddString(3, &mapFile);
	saver.Add(4, &strength);
	saver.Add(5, &mapScale);
	return 0;
}
} // namespace NDb
