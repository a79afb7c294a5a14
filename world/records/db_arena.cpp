/*
 * Describes the arena records for the record source and saves or loads their members. Each field
 * table mirrors one Serialize method, and the two must agree on every number. Scenery records nest
 * the common placement part as their chunk 1, so its numbers stay apart from their own. The
 * description refers to scenery, obstacles and ambient lights as separate records, but holds its
 * lights and camera block by value. SArenaModObject also answers look-ups of a model by state and
 * variant.
 */
#include "world/records/db_arena.h"

#include "fileio/record_source.h"
#include "misc/class_registry.h"
#include "world/records/db_record_fields.h"

// SArenaObjectBase is left out: it has no type id of its own and exists only as the base part of
// the three scenery records.
REGISTER_CLASS(NDb::SArenaLocObject::typeID, NDb::SArenaLocObject)
REGISTER_CLASS(NDb::SArenaEnvObject::typeID, NDb::SArenaEnvObject)
REGISTER_CLASS(NDb::SArenaModObject::typeID, NDb::SArenaModObject)
REGISTER_CLASS(NDb::SArenaObstacle::typeID, NDb::SArenaObstacle)
REGISTER_CLASS(NDb::SArenaObstaclesGroup::typeID, NDb::SArenaObstaclesGroup)
REGISTER_CLASS(NDb::SArenaBuilding::typeID, NDb::SArenaBuilding)
REGISTER_CLASS(NDb::SArenaDesc::typeID, NDb::SArenaDesc)
DEFINE_REGISTRATION_UNIT(ArenaRecords)

namespace NDb
{
namespace
{
// Sixteen floats, row by row.
constexpr SFieldInfo OBJECT_BASE_FIELDS[] = {{3, "Placement", EFieldKind::Floats}};
// The Base row stands for the AddBase call in Serialize, which takes number 1; a derived record's
// own fields therefore start at 2.
constexpr SFieldInfo LOC_OBJECT_FIELDS[] = {
	{1, "Base", EFieldKind::Struct, OBJECT_BASE_FIELDS},
	{2, "Name", EFieldKind::String},
};
constexpr SFieldInfo ENV_OBJECT_FIELDS[] = {
	{1, "Base", EFieldKind::Struct, OBJECT_BASE_FIELDS},
	{2, "Model", EFieldKind::RecordRef, {}, &IsRecordOf<SModel>},
	{3, "AnimSet", EFieldKind::RecordRef, {}, &IsRecordOf<SAnimSet>},
};
// The tables from here to MOD_OBJECT_FIELDS nest: an object has states, a state has variants, a
// variant has a model and a text. The inner ones come first because each outer table refers to
// them, and each vector needs a one-row table describing its item.
constexpr SFieldInfo MOD_VARIANT_FIELDS[] = {
	{1, "Model", EFieldKind::RecordRef, {}, &IsRecordOf<SModel>},
	{2, "Text", EFieldKind::RecordRef, {}, &IsRecordOf<SText>},
};
constexpr SFieldInfo MOD_VARIANT_ITEM[] = {{1, "Variant", EFieldKind::Struct, MOD_VARIANT_FIELDS}};
constexpr SFieldInfo MOD_STATE_FIELDS[] = {{1, "Variants", EFieldKind::Vector, MOD_VARIANT_ITEM}};
constexpr SFieldInfo MOD_STATE_ITEM[] = {{1, "State", EFieldKind::Struct, MOD_STATE_FIELDS}};
constexpr SFieldInfo MOD_OBJECT_FIELDS[] = {
	{1, "Base", EFieldKind::Struct, OBJECT_BASE_FIELDS},
	{5, "Name", EFieldKind::String},
	{4, "InitialState", EFieldKind::Int},
	{2, "InitialVariant", EFieldKind::Int},
	{3, "States", EFieldKind::Vector, MOD_STATE_ITEM},
};
// A cell is a bare pair of floats rather than a structure, which is why the cells use RawVector
// here and AddRawVector in Serialize.
constexpr SFieldInfo CELL_ITEM[] = {{1, "Cell", EFieldKind::Floats}};
constexpr SFieldInfo OBSTACLE_FIELDS[] = {
	{3, "Model", EFieldKind::RecordRef, {}, &IsRecordOf<SModel>},
	{2, "Cells", EFieldKind::RawVector, CELL_ITEM},
};
constexpr SFieldInfo OBSTACLES_GROUP_FIELDS[] = {{1, "Obstacles", EFieldKind::Vector, REFERENCE_ITEM<SArenaObstacle>}};
// The row order follows the members of SArenaBuilding, while the numbers follow the file; Kind
// comes last here but is chunk 1.
constexpr SFieldInfo BUILDING_FIELDS[] = {
	{2, "Cell", EFieldKind::Floats},
	{4, "Size", EFieldKind::Floats},
	{3, "ModObject", EFieldKind::RecordRef, {}, &IsRecordOf<SArenaModObject>},
	{1, "Kind", EFieldKind::Int},
};
constexpr SFieldInfo LIGHT_FIELDS[] = {
	{4, "Enabled", EFieldKind::Bool},
	{2, "Position", EFieldKind::Floats},
	{3, "Colour", EFieldKind::Floats},
	{5, "Intensity", EFieldKind::Float},
	{1, "Radius", EFieldKind::Float},
};
constexpr SFieldInfo LIGHT_ITEM[] = {{1, "Light", EFieldKind::Struct, LIGHT_FIELDS}};
constexpr SFieldInfo BLOCK_FIELDS[] = {
	{5, "VectorA", EFieldKind::Floats},
	{2, "VectorB", EFieldKind::Floats},
	{1, "WordA", EFieldKind::Float},
	{4, "WordB", EFieldKind::Float},
};
// Objects names the common base, so one list can mix locators, environment and modifiable objects.
// Music and Cameras carry no class check, as their members accept any CResource.
constexpr SFieldInfo DESC_FIELDS[] = {
	{1, "Objects", EFieldKind::Vector, REFERENCE_ITEM<SArenaObjectBase>},
	{3, "Lights", EFieldKind::Vector, LIGHT_ITEM},
	{5, "Block", EFieldKind::Struct, BLOCK_FIELDS},
	{6, "ObstacleGroup", EFieldKind::RecordRef, {}, &IsRecordOf<SArenaObstaclesGroup>},
	{7, "Music", EFieldKind::RecordRef},
	{8, "Wind", EFieldKind::RecordRef, {}, &IsRecordOf<SWind>},
	{10, "Cameras", EFieldKind::RecordRef},
	{12, "AmbientLights", EFieldKind::Vector, REFERENCE_ITEM<SAmbientLight>},
};
} // namespace

// Only records that stand alone are registered. Variants, states, lights and the camera block are
// reached through the table of the record that contains them.
REGISTER_RECORD_SOURCE(SArenaLocObject, "SArenaLocObject", LOC_OBJECT_FIELDS)
REGISTER_RECORD_SOURCE(SArenaEnvObject, "SArenaEnvObject", ENV_OBJECT_FIELDS)
REGISTER_RECORD_SOURCE(SArenaModObject, "SArenaModObject", MOD_OBJECT_FIELDS)
REGISTER_RECORD_SOURCE(SArenaObstacle, "SArenaObstacle", OBSTACLE_FIELDS)
REGISTER_RECORD_SOURCE(SArenaObstaclesGroup, "SArenaObstaclesGroup", OBSTACLES_GROUP_FIELDS)
REGISTER_RECORD_SOURCE(SArenaBuilding, "SArenaBuilding", BUILDING_FIELDS)
REGISTER_RECORD_SOURCE(SArenaDesc, "SArenaDesc", DESC_FIELDS)

int SArenaObjectBase::Serialize(IBinSaver &saver)
{
	// This 3 does not clash with chunk 3 of a derived record, such as the states of
	// SArenaModObject, because the base part is enclosed in chunk 1.
	saver.Add(3, &placement);
	return 0;
}

int SArenaLocObject::Serialize(IBinSaver &saver)
{
	saver.AddBase<SArenaObjectBase>(this);
	saver.AddString(2, &name);
	return 0;
}

int SArenaEnvObject::Serialize(IBinSaver &saver)
{
	saver.AddBase<SArenaObjectBase>(this);
	saver.AddRecordRef(2, &model);
	saver.AddRecordRef(3, &animSet);
	return 0;
}

int SArenaModVariant::Serialize(IBinSaver &saver)
{
	saver.AddRecordRef(1, &model);
	saver.AddRecordRef(2, &text);
	return 0;
}

int SArenaModState::Serialize(IBinSaver &saver)
{
	saver.AddVector(1, &variants);
	return 0;
}

int32_t SArenaModObject::GetVariantCount(int32_t state) const
{
	// States count from zero. With two states of 3 and 1 variants, state 0 gives 3, state 1 gives
	// 1, and both -1 and 2 give 0.
	if (state < 0 || size_t(state) >= states.size())
		return 0;
	return int32_t(states[size_t(state)].variants.size());
}

SModel *SArenaModObject::GetModel(int32_t state, int32_t variant) const
{
	// This one test also covers the state: an unknown state has 0 variants, so no variant number
	// passes and the indexing below is not reached. With a single variant in the state, variant 0
	// passes and variant 1 gives null.
	if (variant < 0 || variant >= GetVariantCount(state))
		return nullptr;
	return states[size_t(state)].variants[size_t(variant)].model;
}

int SArenaModObject::Serialize(IBinSaver &saver)
{
	saver.AddBase<SArenaObjectBase>(this);
	saver.Add(2, &initialVariant);
	// Each state saves its variants through its own Serialize, so the whole tree of looks is
	// stored inside this record.
	saver.AddVector(3, &states);
	saver.Add(4, &initialState);
	saver.AddString(5, &name);
	return 0;
}

int SArenaObstacle::Serialize(IBinSaver &saver)
{
	// The cells have no Serialize of their own and go as raw data, so the layout of CVec2 is part
	// of the file format.
	saver.AddRawVector(2, &cells);
	saver.AddRecordRef(3, &model);
	return 0;
}

int SArenaObstaclesGroup::Serialize(IBinSaver &saver)
{
	saver.AddVector(1, &obstacles);
	return 0;
}

int SArenaBuilding::Serialize(IBinSaver &saver)
{
	saver.Add(1, &kind);
	saver.Add(2, &cell);
	// Saved as a reference, so the look stays a record of its own and is not copied into the
	// building.
	saver.AddRecordRef(3, &modObject);
	saver.Add(4, &size);
	return 0;
}

int SArenaLight::Serialize(IBinSaver &saver)
{
	saver.Add(1, &radius);
	saver.Add(2, &position);
	saver.Add(3, &colour);
	// The member is a one-byte integer; widening it would change the size of this chunk.
	saver.Add(4, &enabled);
	saver.Add(5, &intensity);
	return 0;
}

int SArenaDescBlock::Serialize(IBinSaver &saver)
{
	saver.Add(1, &wordA);
	saver.Add(2, &vectorB);
	// Number 3 is not used in this block.
	saver.Add(4, &wordB);
	saver.Add(5, &vectorA);
	return 0;
}

int SArenaDesc::Serialize(IBinSaver &saver)
{
	// Holds references only; the scenery records are stored separately, whereas the lights in the
	// next chunk are written in full.
	saver.AddVector(1, &objects);
	saver.AddVector(3, &lights);
	saver.Add(5, &block);
	saver.AddRecordRef(6, &obstacleGroup);
	saver.AddRecordRef(7, &music);
	saver.AddRecordRef(8, &wind);
	saver.AddRecordRef(10, &cameras);
	saver.AddVector(12, &ambientLights);
	return 0;
}
} // namespace NDb
