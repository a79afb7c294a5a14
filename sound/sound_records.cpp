/*
 * Describes the music, instance and effect records to the database and moves them through a saver.
 * Each record has a field table for its source and a Serialize that uses the same numbers as chunk
 * ids, so a field added to one needs its counterpart in the other. Plain fields pass through
 * AddField, which decides whether a field is touched at all.
 */
#include "sound/sound_records.h"

#include "fileio/record_source.h"
#include "misc/class_registry.h"

REGISTER_CLASS(NDb::SMusic::typeID, NDb::SMusic)
REGISTER_CLASS(NDb::SSoundInstance::typeID, NDb::SSoundInstance)
REGISTER_CLASS(NDb::SSoundEffect::typeID, NDb::SSoundEffect)
DEFINE_REGISTRATION_UNIT(SoundRecords)
LINK_REGISTRATION_UNIT(SoundRecord)

namespace NDb
{
namespace
{
// A field whose chunk is absent keeps its value, so a record read twice (a
// later database entry for the same number) is not cleared by the second.
bool IsPresent(IBinSaver &saver, uint8_t id) { return !saver.IsReading() || saver.CountChunks(id) > 0; }

// When writing, the field is stored without asking for a chunk count; when reading, a missing
// chunk leaves *field alone.
template <class T> void AddField(IBinSaver &saver, uint8_t id, T *field)
{
	if (IsPresent(saver, id))
		saver.Add(id, field);
}

// The numbers follow the chunk ids, not the order of the members: Value5 is declared right after
// FileName but has number 5.
constexpr SFieldInfo MUSIC_FIELDS[] = {
	{1, "Value1", EFieldKind::Int},
	{2, "FileName", EFieldKind::String},
	{3, "Value3", EFieldKind::Int},
	{4, "Value4", EFieldKind::Int},
	{5, "Value5", EFieldKind::Int},
	{6, "Value6", EFieldKind::Int},
	{7, "Value7", EFieldKind::Int},
};
constexpr SFieldInfo SOUND_INSTANCE_FIELDS[] = {
	{1, "Sound", EFieldKind::RecordRef, {}, &IsRecordOf<SSound>},
	{2, "Value2", EFieldKind::Int},
	{3, "Value3", EFieldKind::Int},
	{4, "Value4", EFieldKind::Int},
	{5, "Value5", EFieldKind::Int},
	{6, "Flag6", EFieldKind::UInt},
	{7, "Flag7", EFieldKind::UInt},
	{8, "Value8", EFieldKind::Int},
	{9, "Value9", EFieldKind::Int},
};
// Describes one element of the Instances vector; an element is just a reference, hence the single
// field.
constexpr SFieldInfo SOUND_EFFECT_ITEM[] = {{1, "Item", EFieldKind::RecordRef, {}, &IsRecordOf<SSoundInstance>}};
constexpr SFieldInfo SOUND_EFFECT_FIELDS[] = {{1, "Instances", EFieldKind::Vector, SOUND_EFFECT_ITEM}};
} // namespace

REGISTER_RECORD_SOURCE(SMusic, "SMusic", MUSIC_FIELDS)
REGISTER_RECORD_SOURCE(SSoundInstance, "SSoundInstance", SOUND_INSTANCE_FIELDS)
REGISTER_RECORD_SOURCE(SSoundEffect, "SSoundEffect", SOUND_EFFECT_FIELDS)

int SMusic::Serialize(IBinSaver &saver)
{
	AddField(saver, 1, &Value1);
	AddField(saver, 2, &FileName);
	AddField(saver, 3, &Value3);
	AddField(saver, 4, &Value4);
	AddField(saver, 5, &Value5);
	AddField(saver, 6, &Value6);
	AddField(saver, 7, &Value7);
	return 0;
}

int SSoundInstance::Serialize(IBinSaver &saver)
{
	// The reference goes straight to the saver, without the presence test that AddField makes for
	// the other fields.
	saver.AddRecordRef(1, &Sound);
	AddField(saver, 2, &Value2);
	AddField(saver, 3, &Value3);
	AddField(saver, 4, &Value4);
	AddField(saver, 5, &Value5);
	AddField(saver, 6, &Flag6);
	AddField(saver, 7, &Flag7);
	AddField(saver, 8, &Value8);
	AddField(saver, 9, &Value9);
	return 0;
}

int SSoundEffect::Serialize(IBinSaver &saver)
{
	// Presence is tested for the vector as a whole, so a second read without chunk 1 keeps the
	// complete earlier list.
	AddField(saver, 1, &Instances);
	return 0;
}
} // namespace NDb
