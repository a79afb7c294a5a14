/*
 * Describes the cut-scene record in two matching forms. The field tables give each field's number,
 * name and kind to the record source, and the Serialize methods bind the same numbers to the
 * members. A field that is added or renumbered must therefore change in both places. Nested
 * structures have their own table and their own Serialize, with numbers that count only within
 * that structure.
 */
#include "world/records/db_anim_scene.h"

#include "fileio/record_source.h"
#include "misc/class_registry.h"
#include "world/records/db_record_fields.h"

REGISTER_CLASS(NDb::SAnimScene::typeID, NDb::SAnimScene)
// Linked with the game's records, so that the record compiler knows the class.
DEFINE_REGISTRATION_UNIT(AnimSceneRecords)

namespace NDb
{
namespace
{
// The empty braces fill the slot for a nested table, which a reference does not need, so that the
// class check lands in the last one.
constexpr SFieldInfo SCENE_MODEL_FIELDS[] = {
	{2, "Model", EFieldKind::RecordRef, {}, &IsRecordOf<SModel>},
	{3, "AnimSet", EFieldKind::RecordRef, {}, &IsRecordOf<SAnimSet>},
};
constexpr SFieldInfo SCENE_MODEL_ITEM[] = {{1, "Actor", EFieldKind::Struct, SCENE_MODEL_FIELDS}};
// Rows are tied to the Serialize calls by number, not by their place in the table.
constexpr SFieldInfo SCENE_START_FIELDS[] = {
	{4, "Position", EFieldKind::Floats},
	{1, "Direction", EFieldKind::Float},
};
constexpr SFieldInfo SUBTITLES_FIELDS[] = {
	{2, "Animation", EFieldKind::RecordRef, {}, &IsRecordOf<SBasicSkelAnim>},
	{5, "Header", EFieldKind::RecordRef, {}, &IsRecordOf<SText>},
	{1, "Lines", EFieldKind::Vector, REFERENCE_ITEM<SText>},
};
// Both extra models share the table of an actor. Music has no class check because its member
// accepts any CResource.
constexpr SFieldInfo SCENE_FIELDS[] = {
	{2, "Map", EFieldKind::RecordRef, {}, &IsRecordOf<SAdvMapDesc>},
	{1, "Actors", EFieldKind::Vector, SCENE_MODEL_ITEM},
	{6, "ModelA", EFieldKind::Struct, SCENE_MODEL_FIELDS},
	{7, "ModelB", EFieldKind::Struct, SCENE_MODEL_FIELDS},
	{5, "Start", EFieldKind::Struct, SCENE_START_FIELDS},
	{9, "Subtitles", EFieldKind::Struct, SUBTITLES_FIELDS},
	{8, "Music", EFieldKind::RecordRef},
};
} // namespace

REGISTER_RECORD_SOURCE(SAnimScene, "SAnimScene", SCENE_FIELDS)

int SAnimSceneModel::Serialize(IBinSaver &saver)
{
	saver.AddRecordRef(2, &model);
	saver.AddRecordRef(3, &animSet);
	return 0;
}

int SAnimSceneStart::Serialize(IBinSaver &saver)
{
	saver.Add(1, &direction);
	saver.Add(4, &position);
	return 0;
}

int SAnimSceneSubtitles::Serialize(IBinSaver &saver)
{
	saver.Add(1, &lines);
	saver.AddRecordRef(2, &animation);
	saver.AddRecordRef(5, &header);
	return 0;
}

int SAnimScene::Serialize(IBinSaver &saver)
{
	saver.Add(1, &actors);
	saver.AddRecordRef(2, &map);
	saver.Add(5, &start);
	saver.Add(6, &modelA);
	saver.Add(7, &modelB);
	// Numbers 3 and 4 are not used by this record.
	saver.AddRecordRef(8, &music);
	saver.Add(9, &subtitles);
	return 0;
}
} // namespace NDb
