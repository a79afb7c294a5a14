/*
 * Carries the model, geometry, skeleton and collision shape records to and from their chunks, and
 * lists those chunks by name for the record source. A model ties the others together: it refers to
 * a geometry, a skeleton, materials and animations, and the geometry refers to its collision
 * shape. Only the references are stored here, so saving a model does not write the records it
 * names. The ids in a table and in the matching Serialize must stay equal.
 */
#include "scene/records/model_records.h"

#include "fileio/record_source.h"
#include "misc/class_registry.h"
#include "scene/records/record_field_helpers.h"

REGISTER_CLASS(NDb::SModel::typeID, NDb::SModel)
REGISTER_CLASS(NDb::SGeometry::typeID, NDb::SGeometry)
REGISTER_CLASS(NDb::SSkeleton::typeID, NDb::SSkeleton)
REGISTER_CLASS(NDb::SAIGeometry::typeID, NDb::SAIGeometry)
DEFINE_REGISTRATION_UNIT(ModelRecords)

namespace NDb
{
namespace
{
constexpr SFieldInfo MATERIAL_ITEM[] = {{1, "Material", EFieldKind::RecordRef, {}, &IsRecordOf<SMaterial>}};
// Shared by the model and the skeleton, which both hold a list of animation references.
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
// The kind of a list has to fit the call in Serialize: RawVector goes with AddRawVector for the
// integer lists, Vector with AddStringVector for the names.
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

int SModel::Serialize(IBinSaver &saver)
{
	saver.AddVector(5, &Animations);
	saver.AddRecordRef(6, &Geometry);
	saver.AddRecordRef(7, &Skeleton);
	saver.AddVector(8, &Materials);
	// Read as 0, an absent scale would shrink the model to a point.
	AddKeepingDefault(saver, 10, &ModelScale);
	return 0;
}

int SGeometry::Serialize(IBinSaver &saver)
{
	saver.AddRecordRef(6, &AIGeometry);
	saver.Add(7, &PartCount);
	saver.Add(8, &Size);
	// The per-part lists are stored without being checked against PartCount, so a reader must
	// allow for lists that are shorter or empty.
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
