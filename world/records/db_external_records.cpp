#include "world/records/db_external_records.h"

#include "fileio/record_source.h"
#include "misc/class_registry.h"

REGISTER_CLASS(NDb::SModel::typeID, NDb::SModel)
REGISTER_CLASS(NDb::SGeometry::typeID, NDb::SGeometry)
REGISTER_CLASS(NDb::SSkeleton::typeID, NDb::SSkeleton)
REGISTER_CLASS(NDb::SAIGeometry::typeID, NDb::SAIGeometry)
REGISTER_CLASS(NDb::SAnimSet::typeID, NDb::SAnimSet)
REGISTER_CLASS(NDb::SBasicSkelAnim::typeID, NDb::SBasicSkelAnim)
REGISTER_CLASS(NDb::SEffect::typeID, NDb::SEffect)
REGISTER_CLASS(NDb::SSound::typeID, NDb::SSound)
REGISTER_CLASS(NDb::SCharacter::typeID, NDb::SCharacter)
REGISTER_CLASS(NDb::SAmbientLight::typeID, NDb::SAmbientLight)
REGISTER_CLASS(NDb::SWind::typeID, NDb::SWind)
DEFINE_REGISTRATION_UNIT(ExternalRecords)

namespace NDb
{
namespace
{
// Sources write these records without fields: <SModel ID="2003" />.
constexpr std::span<const SFieldInfo> NO_FIELDS;

// The animation base part carries no fields of its own.
constexpr SFieldInfo SKEL_ANIM_FIELDS[] = {
	{1, "AnimBase", EFieldKind::Struct},
	{3, "Speed", EFieldKind::Float},
	{4, "MoveSpeed", EFieldKind::Float},
	{5, "Sound", EFieldKind::RecordRef, {}, &IsRecordOf<SSound>},
	{6, "Effect", EFieldKind::RecordRef, {}, &IsRecordOf<SEffect>},
};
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

bool IsMaterialRecord(const CResource *record) { return record->GetTypeID() == MATERIAL_CLASS_ID; }
constexpr SFieldInfo MATERIAL_ITEM[] = {{1, "Material", EFieldKind::RecordRef, {}, &IsMaterialRecord}};
constexpr SFieldInfo ANIMATION_ITEM[] = {{1, "Animation", EFieldKind::RecordRef, {}, &IsRecordOf<SBasicSkelAnim>}};
constexpr SFieldInfo MODEL_FIELDS[] = {
	{5, "Animations", EFieldKind::Vector, ANIMATION_ITEM},
	{6, "Geometry", EFieldKind::RecordRef, {}, &IsRecordOf<SGeometry>},
	{7, "Skeleton", EFieldKind::RecordRef, {}, &IsRecordOf<SSkeleton>},
	{8, "Materials", EFieldKind::Vector, MATERIAL_ITEM},
	{10, "ModelScale", EFieldKind::Float},
};
constexpr SFieldInfo INT_ITEM[] = {{1, "Item", EFieldKind::Int}};
constexpr SFieldInfo NAME_ITEM[] = {{1, "Name", EFieldKind::String}};
constexpr SFieldInfo GEOMETRY_FIELDS[] = {
	{6, "AIGeometry", EFieldKind::RecordRef, {}, &IsRecordOf<SAIGeometry>},
	{7, "PartCount", EFieldKind::Int},
	{8, "Size", EFieldKind::Floats},
	{9, "PiecesPerPart", EFieldKind::RawVector, INT_ITEM},
	{10, "Center", EFieldKind::Floats},
	{11, "PartNames", EFieldKind::Vector, NAME_ITEM},
	{13, "SkinnedParts", EFieldKind::RawVector, INT_ITEM},
	{19, "Values19", EFieldKind::RawVector, INT_ITEM},
};
constexpr SFieldInfo SKELETON_FIELDS[] = {{2, "Animations", EFieldKind::Vector, ANIMATION_ITEM}};
constexpr SFieldInfo AI_GEOMETRY_FIELDS[] = {
	{7, "Value7", EFieldKind::Int},
	{8, "Vector8", EFieldKind::Floats},
	{9, "Vector9", EFieldKind::Floats},
	{10, "Value10", EFieldKind::Int},
};
} // namespace

REGISTER_RECORD_SOURCE(SModel, "SModel", MODEL_FIELDS)
REGISTER_RECORD_SOURCE(SGeometry, "SGeometry", GEOMETRY_FIELDS)
REGISTER_RECORD_SOURCE(SSkeleton, "SSkeleton", SKELETON_FIELDS)
REGISTER_RECORD_SOURCE(SAIGeometry, "SAIGeometry", AI_GEOMETRY_FIELDS)
REGISTER_RECORD_SOURCE(SAnimSet, "SAnimSet", ANIM_SET_FIELDS)
REGISTER_RECORD_SOURCE(SBasicSkelAnim, "SBasicSkelAnim", SKEL_ANIM_FIELDS)
REGISTER_RECORD_SOURCE(SEffect, "SEffect", NO_FIELDS)
REGISTER_RECORD_SOURCE(SSound, "SSound", NO_FIELDS)
REGISTER_RECORD_SOURCE(SCharacter, "SCharacter", CHARACTER_FIELDS)
REGISTER_RECORD_SOURCE(SAmbientLight, "SAmbientLight", NO_FIELDS)
REGISTER_RECORD_SOURCE(SWind, "SWind", NO_FIELDS)

int SBasicSkelAnim::Serialize(IBinSaver &saver)
{
	if (saver.StartChunk(1, 1))
		saver.FinishChunk();
	// A record that names no speed plays at normal speed, not frozen. (Records
	// only pass through chunked savers: elsewhere they travel as references.)
	if (!saver.IsReading() || saver.CountChunks(3) != 0)
		saver.Add(3, &speed);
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
	saver.AddRecordRef(1, &animSet);
	saver.AddRecordRef(2, &model);
	saver.AddRecordRef(3, &corpseAnimSet);
	saver.AddRecordRef(4, &corpseModel);
	return 0;
}

int SModel::Serialize(IBinSaver &saver)
{
	saver.AddVector(5, &Animations);
	saver.AddRecordRef(6, &Geometry);
	saver.AddRecordRef(7, &Skeleton);
	saver.AddVector(8, &Materials);
	// A record that names no scale keeps scale 1, not 0.
	if (!saver.IsReading() || saver.CountChunks(10) != 0)
		saver.Add(10, &ModelScale);
	return 0;
}

int SGeometry::Serialize(IBinSaver &saver)
{
	saver.AddRecordRef(6, &AIGeometry);
	saver.Add(7, &PartCount);
	saver.Add(8, &Size);
	saver.AddRawVector(9, &PiecesPerPart);
	saver.Add(10, &Center);
	saver.AddStringVector(11, &PartNames);
	saver.AddRawVector(13, &SkinnedParts);
	saver.AddRawVector(19, &Values19);
	return 0;
}

int SSkeleton::Serialize(IBinSaver &saver)
{
	saver.AddVector(2, &Animations);
	return 0;
}

int SAIGeometry::Serialize(IBinSaver &saver)
{
	saver.Add(7, &Value7);
	saver.Add(8, &Vector8);
	saver.Add(9, &Vector9);
	saver.Add(10, &Value10);
	return 0;
}
} // namespace NDb
