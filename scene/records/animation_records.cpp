/*
 * Registers the animation set, skeletal animation and character records and describes their fields
 * in two forms. The SFieldInfo tables give field numbers, names and kinds to the record sources,
 * while the Serialize methods pass the members to a saver under the same numbers. A field added,
 * removed or renumbered in one form has to be changed in the other too.
 */
#include "scene/records/animation_records.h"

#include "fileio/record_source.h"
#include "misc/class_registry.h"
#include "scene/records/record_field_helpers.h"

REGISTER_CLASS(NDb::SAnimSet::typeID, NDb::SAnimSet)
REGISTER_CLASS(NDb::SBasicSkelAnim::typeID, NDb::SBasicSkelAnim)
REGISTER_CLASS(NDb::SCharacter::typeID, NDb::SCharacter)
DEFINE_REGISTRATION_UNIT(AnimationRecords)

namespace NDb
{
namespace
{
// The animation base part carries no fields of its own.
constexpr SFieldInfo SKEL_ANIM_FIELDS[] = {
	{1, "AnimBase", EFieldKind::Struct},
	{3, "Speed", EFieldKind::Float},
	{4, "MoveSpeed", EFieldKind::Float},
	{5, "Sound", EFieldKind::RecordRef, {}, &IsRecordOf<SSound>},
	{6, "Effect", EFieldKind::RecordRef, {}, &IsRecordOf<SEffect>},
};
// One entry of the set's list. It is nested through the item table below into ANIM_SET_FIELDS, so
// the tables must stay in this order.
constexpr SFieldInfo NAMED_ANIMATION_FIELDS[] = {
	{1, "Name", EFieldKind::String},
	{2, "Animation", EFieldKind::RecordRef, {}, &IsRecordOf<SBasicSkelAnim>},
};
constexpr SFieldInfo NAMED_ANIMATION_ITEM[] = {{1, "Entry", EFieldKind::Struct, NAMED_ANIMATION_FIELDS}};
constexpr SFieldInfo ANIM_SET_FIELDS[] = {{1, "Animations", EFieldKind::Vector, NAMED_ANIMATION_ITEM}};
constexpr SFieldInfo CHARACTER_FIELDS[] = {
	{1, "AnimSet", EFieldKind::RecordRef, {}, &IsRecordOf<SAnimSet>},
	{2, "Model", EFieldKind::RecordRef, {}, &IsRecordOf<SModel>},
	{3, "CorpseAnimSet", EFieldKind::RecordRef, {}, &IsRecordOf<SAnimSet>},
	{4, "CorpseModel", EFieldKind::RecordRef, {}, &IsRecordOf<SModel>},
};
} // namespace

REGISTER_RECORD_SOURCE(SAnimSet, "SAnimSet", ANIM_SET_FIELDS)
REGISTER_RECORD_SOURCE(SBasicSkelAnim, "SBasicSkelAnim", SKEL_ANIM_FIELDS)
REGISTER_RECORD_SOURCE(SCharacter, "SCharacter", CHARACTER_FIELDS)

int SBasicSkelAnim::Serialize(IBinSaver &saver)
{
	// Opens and closes chunk 1 without content, the counterpart of the AnimBase field in the
	// table. Number 2 is unused in both.
	if (saver.StartChunk(1, 1))
		saver.FinishChunk();
	// A record that names no speed plays at normal speed, not frozen. (Records
	// only pass through chunked savers: elsewhere they travel as references.)
	AddKeepingDefault(saver, 3, &speed);
	saver.Add(4, &moveSpeed);
	saver.AddRecordRef(5, &sound);
	saver.AddRecordRef(6, &effect);
	return 0;
}

int SAnimSet::SNamedAnimation::Serialize(IBinSaver &saver)
{
	saver.AddString(1, &name);
	saver.AddRecordRef(2, &animation);
	return 0;
}

int SAnimSet::Serialize(IBinSaver &saver)
{
	saver.AddVector(1, &animations);
	return 0;
}

int SCharacter::Serialize(IBinSaver &saver)
{
	// The corpse pair has the same record types as the living pair, so only the numbers keep them
	// apart: 1 and 3 are animation sets, 2 and 4 models.
	saver.AddRecordRef(1, &animSet);
	saver.AddRecordRef(2, &model);
	saver.AddRecordRef(3, &corpseAnimSet);
	saver.AddRecordRef(4, &corpseModel);
	return 0;
}
} // namespace NDb
