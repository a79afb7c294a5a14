/*
 * Connects the spell record to the class registry, to the record sources through a field table,
 * and to the database files through Serialize. The table and Serialize number the same thirteen
 * fields alike, so a source and a stored record agree on where a value belongs.
 */
#include "world/records/db_spell.h"

#include "fileio/record_source.h"
#include "misc/class_registry.h"

REGISTER_CLASS(NDb::SSpell::typeID, NDb::SSpell)
DEFINE_REGISTRATION_UNIT(SpellRecords)

namespace NDb
{
namespace
{
constexpr SFieldInfo SPELL_FIELDS[] = {
	{13, "Name", EFieldKind::RecordRef, {}, &IsRecordOf<SText>},
	{14, "TextB", EFieldKind::RecordRef, {}, &IsRecordOf<SText>},
	{12, "TextA", EFieldKind::RecordRef, {}, &IsRecordOf<SText>},
	{4, "Icon", EFieldKind::RecordRef, {}, &IsRecordOf<STexture>},
	{1, "Level", EFieldKind::Int},
	{3, "School", EFieldKind::Int},
	{6, "NeedsTarget", EFieldKind::Bool},
	{5, "OnAllies", EFieldKind::Bool},
	{7, "NotInCombat", EFieldKind::Bool},
	{8, "Cost", EFieldKind::Int},
	{9, "CostWithSkill", EFieldKind::Int},
	{11, "Effect", EFieldKind::RecordRef, {}, &IsRecordOf<SEffect>},
	{15, "Sound", EFieldKind::RecordRef, {}, &IsRecordOf<SSound>},
};
} // namespace

REGISTER_RECORD_SOURCE(SSpell, "SSpell", SPELL_FIELDS)

int SSpell::Serialize(IBinSaver &saver)
{
	// References to other records go through AddRecordRef and plain numbers and flags through Add;
	// the number, not the position in this list, ties a value to its table entry.
	saver.AddRecordRef(13, &name);
	saver.AddRecordRef(14, &textB);
	saver.AddRecordRef(12, &textA);
	saver.AddRecordRef(4, &icon);
	saver.Add(1, &level);
	saver.Add(3, &school);
	saver.Add(6, &needsTarget);
	saver.Add(5, &onAllies);
	saver.Add(7, &notInCombat);
	saver.Add(8, &cost);
	saver.Add(9, &costWithSkill);
	saver.AddRecordRef(11, &effect);
	saver.AddRecordRef(15, &sound);
	return 0;
}
} // namespace NDb
