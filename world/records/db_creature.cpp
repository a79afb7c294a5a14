/*
 * Defines how a creature record is described and stored. The field table goes to the record source
 * under the name SCreature, while Serialize passes the same numbered chunks through a saver, for
 * reading and for writing alike. Chunk numbers tie the two together, and the price is the one
 * nested group, left to a shared helper.
 */
#include "world/records/db_creature.h"

#include "fileio/record_source.h"
#include "misc/class_registry.h"
#include "world/records/db_record_fields.h"

REGISTER_CLASS(NDb::SCreature::typeID, NDb::SCreature)
DEFINE_REGISTRATION_UNIT(CreatureRecords)

namespace NDb
{
namespace
{
constexpr SFieldInfo CREATURE_FIELDS[] = {
	{10, "Attack", EFieldKind::Int},
	{4, "Defence", EFieldKind::Int},
	{5, "Shots", EFieldKind::Int},
	{9, "MinDamage", EFieldKind::Int},
	{1, "MaxDamage", EFieldKind::Int},
	{6, "Health", EFieldKind::Int},
	{2, "Speed", EFieldKind::Int},
	{7, "SpellPoints", EFieldKind::Int},
	{3, "Name", EFieldKind::String},
	{15, "Initiative", EFieldKind::Int},
	{11, "Flying", EFieldKind::Bool},
	{13, "Character", EFieldKind::RecordRef, {}, &IsRecordOf<SCharacter>},
	{14, "WeeklyGrowth", EFieldKind::Int},
	{20, "Cost", EFieldKind::Struct, RESOURCE_FIELDS},
	{21, "Size", EFieldKind::Int},
	{22, "Icon", EFieldKind::RecordRef, {}, &IsRecordOf<STexture>},
	{23, "Flag", EFieldKind::UInt},
	{24, "NativeTerrain", EFieldKind::Int},
};
} // namespace

REGISTER_RECORD_SOURCE(SCreature, "SCreature", CREATURE_FIELDS)

int SCreature::Serialize(IBinSaver &saver)
{
	// The calls follow the order of the members, not of the numbers: attack is chunk 10 and
	// maximum damage chunk 1. Two int32_t fields with exchanged numbers would still compile and
	// silently trade values in existing data.
	saver.Add(10, &attack);
	saver.Add(4, &defence);
	saver.Add(5, &shots);
	saver.Add(9, &minDamage);
	saver.Add(1, &maxDamage);
	saver.Add(6, &health);
	saver.Add(2, &speed);
	saver.Add(7, &spellPoints);
	saver.AddString(3, &name);
	saver.Add(15, &initiative);
	saver.Add(11, &flying);
	saver.AddRecordRef(13, &character);
	saver.Add(14, &weeklyGrowth);
	SerializeRecordResources(saver, 20, &cost);
	// An entry that states no size keeps the one-cell default rather than
	// reading as 0.
	if (!saver.IsReading() || saver.CountChunks(21) > 0)
		saver.Add(21, &size);
	saver.AddRecordRef(22, &icon);
	saver.Add(23, &flag);
	saver.Add(24, &nativeTerrain);
	return 0;
}
} // namespace NDb
