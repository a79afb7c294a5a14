/*
 * Gives three database records two matching descriptions: tables of numbered, named fields handed
 * to the record-source registration, and Serialize methods that pass the same numbers to a binary
 * saver. The three rule structs are not registered as classes; they travel inside the camera set,
 * whose vectors hold them. A field's number is what ties its table entry to its chunk, so the two
 * must change together.
 */
#include "screens/cameras/camera_records.h"

#include "fileio/bin_saver.h"
#include "fileio/record_source.h"
#include "misc/class_registry.h"

REGISTER_CLASS(NDb::SCamera::typeID, NDb::SCamera)
REGISTER_CLASS(NDb::SCamerasSet::typeID, NDb::SCamerasSet)
REGISTER_CLASS(NDb::SUICursor::typeID, NDb::SUICursor)
DEFINE_REGISTRATION_UNIT(CameraRecords)

namespace NDb
{
namespace
{
// Order in a table is free, the number is not: the position comes first here and third in
// Serialize, but is 7 in both.
constexpr SFieldInfo CAMERA_FIELDS[] = {
	{7, "Position", EFieldKind::Floats},
	{6, "Rotation", EFieldKind::Floats},
	{5, "Reserved", EFieldKind::Int},
	{8, "FOV", EFieldKind::Float},
	{11, "Anchor", EFieldKind::Int},
};
constexpr SFieldInfo AREA_RULE_FIELDS[] = {
	{1, "Camera", EFieldKind::RecordRef, {}, &IsRecordOf<SCamera>},
	{2, "Area", EFieldKind::Floats},
};
constexpr SFieldInfo ANGLE_RULE_FIELDS[] = {
	{1, "Camera", EFieldKind::RecordRef, {}, &IsRecordOf<SCamera>},
	{2, "Range", EFieldKind::Floats},
};
constexpr SFieldInfo UNIT_RULE_FIELDS[] = {
	{1, "Spell", EFieldKind::RecordRef, {}, &IsRecordOf<SSpell>},
	{2, "Creature", EFieldKind::RecordRef, {}, &IsRecordOf<SCreature>},
	{3, "Camera", EFieldKind::RecordRef, {}, &IsRecordOf<SCamera>},
	{4, "EventKey", EFieldKind::Int},
};
// A vector field points to a description of one element, so each rule's field table is wrapped in
// a one-entry table of kind Struct.
constexpr SFieldInfo AREA_RULE_ITEM[] = {{1, "Rule", EFieldKind::Struct, AREA_RULE_FIELDS}};
constexpr SFieldInfo ANGLE_RULE_ITEM[] = {{1, "Rule", EFieldKind::Struct, ANGLE_RULE_FIELDS}};
constexpr SFieldInfo UNIT_RULE_ITEM[] = {{1, "Rule", EFieldKind::Struct, UNIT_RULE_FIELDS}};
constexpr SFieldInfo CAMERAS_SET_FIELDS[] = {
	{2, "DefaultCamera", EFieldKind::RecordRef, {}, &IsRecordOf<SCamera>},
	{3, "AngleRules", EFieldKind::Vector, ANGLE_RULE_ITEM},
	{4, "AreaRules", EFieldKind::Vector, AREA_RULE_ITEM},
	{5, "UnitRules", EFieldKind::Vector, UNIT_RULE_ITEM},
};
constexpr SFieldInfo CURSOR_FIELDS[] = {
	{1, "Image", EFieldKind::RecordRef, {}, &IsRecordOf<STexture>},
	{4, "SecondImage", EFieldKind::RecordRef, {}, &IsRecordOf<STexture>},
	{5, "HotSpot", EFieldKind::Floats},
	{2, "SecondPair", EFieldKind::Floats},
	{3, "FileName", EFieldKind::String},
};
} // namespace

REGISTER_RECORD_SOURCE(SCamera, "SCamera", CAMERA_FIELDS)
REGISTER_RECORD_SOURCE(SCamerasSet, "SCamerasSet", CAMERAS_SET_FIELDS)
REGISTER_RECORD_SOURCE(SUICursor, "SUICursor", CURSOR_FIELDS)

int SCamera::Serialize(IBinSaver &saver)
{
	saver.Add(5, &reserved);
	saver.Add(6, &rotation);
	saver.Add(7, &position);
	saver.Add(8, &fov);
	// The ids have gaps: 9 and 10 are not used here.
	saver.Add(11, &anchor);
	return 0;
}

int SCameraAreaRule::Serialize(IBinSaver &saver)
{
	saver.AddRecordRef(1, &camera);
	saver.Add(2, &area);
	return 0;
}

int SCameraAngleRule::Serialize(IBinSaver &saver)
{
	saver.AddRecordRef(1, &camera);
	saver.Add(2, &range);
	return 0;
}

int SCameraUnitRule::Serialize(IBinSaver &saver)
{
	// The ids do not follow the declaration order: the struct declares creature before spell, yet
	// spell is chunk 1. Reordering members leaves the format alone; renumbering changes it.
	saver.AddRecordRef(1, &spell);
	saver.AddRecordRef(2, &creature);
	saver.AddRecordRef(3, &camera);
	saver.Add(4, &eventKey);
	return 0;
}

int SCamerasSet::Serialize(IBinSaver &saver)
{
	saver.AddRecordRef(2, &defaultCamera);
	// Angle rules are 3 and area rules 4, the reverse of their declaration order.
	saver.AddVector(3, &angleRules);
	saver.AddVector(4, &areaRules);
	saver.AddVector(5, &unitRules);
	return 0;
}

int SUICursor::Serialize(IBinSaver &saver)
{
	saver.AddRecordRef(1, &image);
	saver.Add(2, &secondPair);
	saver.AddString(3, &fileName);
	saver.AddRecordRef(4, &secondImage);
	saver.Add(5, &hotSpot);
	return 0;
}
} // namespace NDb
