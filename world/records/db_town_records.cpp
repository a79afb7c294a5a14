/*
 * Registers the town specialization and town building records and gives both a source field table
 * and a Serialize method. Within a record the two use the same chunk numbers, so an added or
 * renumbered field has to change in both places.
 */
#include "world/records/db_town_records.h"

#include "fileio/record_source.h"
#include "misc/class_registry.h"
#include "world/records/db_record_fields.h"

REGISTER_CLASS(NDb::STownSpecialization::typeID, NDb::STownSpecialization)
REGISTER_CLASS(NDb::STownBuildingSharedStats::typeID, NDb::STownBuildingSharedStats)
DEFINE_REGISTRATION_UNIT(TownRecords)

namespace NDb
{
namespace
{
constexpr SFieldInfo SPECIALIZATION_FIELDS[] = {
	{1, "Name", EFieldKind::RecordRef, {}, &IsRecordOf<SText>},
	{3, "Description", EFieldKind::RecordRef, {}, &IsRecordOf<SText>},
	{2, "Value", EFieldKind::Int},
};

// A building's requirements are references to records of this same class, so one building level
// can name others as its prerequisites.
constexpr SFieldInfo BUILDING_FIELDS[] = {
	{1, "Name", EFieldKind::RecordRef, {}, &IsRecordOf<SText>},
	{2, "Kind", EFieldKind::Int},
	{3, "Level", EFieldKind::Int},
	{6, "Cost", EFieldKind::Struct, RESOURCE_FIELDS},
	{4, "Key", EFieldKind::String},
	{5, "RequiredBuildings", EFieldKind::Vector, REFERENCE_ITEM<STownBuildingSharedStats>},
};
} // namespace

REGISTER_RECORD_SOURCE(STownSpecialization, "STownSpecialization", SPECIALIZATION_FIELDS)
REGISTER_RECORD_SOURCE(STownBuildingSharedStats, "STownBuildingSharedStats", BUILDING_FIELDS)

int STownSpecialization::Serialize(IBinSaver &saver)
{
	saver.AddRecordRef(1, &name);
	saver.AddRecordRef(3, &description);
	saver.Add(2, &value);
	return 0;
}

int STownBuildingSharedStats::Serialize(IBinSaver &saver)
{
	saver.AddRecordRef(1, &name);
	saver.Add(2, &kind);
	saver.Add(3, &level);
	// The price is a nested structure rather than one number; its chunk 6 matches the Struct entry
	// that uses RESOURCE_FIELDS.
	SerializeRecordResources(saver, 6, &cost);
	saver.AddString(4, &key);
	saver.Add(5, &requiredBuildings);
	return 0;
}
} // namespace NDb
