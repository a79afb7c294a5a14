#pragma once
// The records of a combat arena and of a screen's 3D backdrop: the arena
// description with its scenery objects (environment models, modifiable
// models shown by state and variant, named locators), point lights, camera
// block, obstacles, music, wind, cameras and ambient lights; and the record
// that places one defensive building of a town on the combat grid.
//
// Chunk numbers are those of the database files and do not follow the order
// of the fields.
#include <cstdint>

#include "fileio/resource_db.h"
#include "fileio/text_records.h"
#include "misc/matrix.h"
#include "misc/nstl/string.h"
#include "misc/nstl/vector.h"
#include "misc/vectors.h"
#include "world/records/db_external_records.h"

namespace NDb
{
// The common part of the scenery objects of an arena: where the object stands.
// Never created by the database itself.
struct SArenaObjectBase : public CResource
{
	SHMatrix placement = SHMatrix::Identity();

	// Chunk 3 the placement (64 raw bytes). Derived records write this part as their chunk 1.
	int Serialize(IBinSaver &saver) override;
};

// A named place of the arena ("ph_1" ...).
struct SArenaLocObject : public SArenaObjectBase
{
	DB_RECORD_METHODS(SArenaLocObject, 0x16164BC0);

public:
	nstl::string name;

	// Chunk 1 the base part, 2 the name.
	int Serialize(IBinSaver &saver) override;
};

// A piece of static scenery, or animated when it has an animation set.
struct SArenaEnvObject : public SArenaObjectBase
{
	DB_RECORD_METHODS(SArenaEnvObject, 0x500BDBC1);

public:
	CRecordRef<SModel> model;
	CRecordRef<SAnimSet> animSet;

	// Chunk 1 the base part, 2 the model, 3 the animation set.
	int Serialize(IBinSaver &saver) override;
};

// One look of a modifiable object.
struct SArenaModVariant
{
	CRecordRef<SModel> model;
	CRecordRef<SText> text;

	// Chunk 1 the model, 2 the text.
	int Serialize(IBinSaver &saver);
};

// The looks of one state of a modifiable object.
struct SArenaModState
{
	nstl::vector<SArenaModVariant> variants;

	// Chunk 1 the variants.
	int Serialize(IBinSaver &saver);
};

// Scenery whose look changes by state and variant: a town's building shown
// at its level, the grid overlay of a combat, damage phases of a siege.
struct SArenaModObject : public SArenaObjectBase
{
	DB_RECORD_METHODS(SArenaModObject, 0x160C7C40);

public:
	nstl::string name;
	int32_t initialState = 1;
	int32_t initialVariant = 0;
	nstl::vector<SArenaModState> states;

	// The number of variants of the state; 0 for a state the object does not have.
	int32_t GetVariantCount(int32_t state) const;
	// The model of that look; null for a look the object does not have.
	SModel *GetModel(int32_t state, int32_t variant) const;

	// Chunk 1 the base part, 2 initial variant, 3 states, 4 initial state, 5 name.
	int Serialize(IBinSaver &saver) override;
};

// An obstacle the combat may place on its grid.
struct SArenaObstacle : public CResource
{
	DB_RECORD_METHODS(SArenaObstacle, 0x75146C40);

public:
	CRecordRef<SModel> model;
	// The covered grid cells as offsets (x, y) from the cell it is placed on.
	nstl::vector<CVec2> cells;

	// Chunk 2 the cells (raw vector), 3 the model.
	int Serialize(IBinSaver &saver) override;
};

struct SArenaObstaclesGroup : public CResource
{
	DB_RECORD_METHODS(SArenaObstaclesGroup, 0x751472C1);

public:
	nstl::vector<CRecordRef<SArenaObstacle>> obstacles;

	// Chunk 1 the obstacles.
	int Serialize(IBinSaver &saver) override;
};

// One defensive building of a town in combat (kind 1 is the gate).
struct SArenaBuilding : public CResource
{
	DB_RECORD_METHODS(SArenaBuilding, 0xB4607170);

public:
	// The first grid cell (x, y) and the extent in cells (width, height).
	CVec2 cell;
	CVec2 size;
	// Its damage phases: the models of the variants of one state.
	CRecordRef<SArenaModObject> modObject;
	int32_t kind = 0;

	// Chunk 1 kind, 2 cell, 3 the modifiable object, 4 size.
	int Serialize(IBinSaver &saver) override;
};

// A point light of an arena.
struct SArenaLight
{
	uint8_t enabled = 1;
	CVec3 position;
	CVec3 colour;
	float intensity = 1.0f;
	float radius = 1.0f;

	// Chunk 1 radius, 2 position, 3 colour, 4 enabled (1 byte), 5 intensity.
	int Serialize(IBinSaver &saver);
};

// The camera set-up of a screen backdrop; a zero wordA makes the screen use
// its built-in camera.
struct SArenaDescBlock
{
	CVec3 vectorA;
	CVec3 vectorB;
	float wordA = 0;
	float wordB = 0;

	// Chunk 1 wordA, 2 vectorB, 4 wordB, 5 vectorA.
	int Serialize(IBinSaver &saver);
};

// A combat arena, or the 3D backdrop of a screen; a town type's arena has the
// town type id as its record number.
struct SArenaDesc : public CResource
{
	DB_RECORD_METHODS(SArenaDesc, 0x500BDBC3);

public:
	// Environment, modifiable and locator records; others are ignored.
	nstl::vector<CRecordRef<SArenaObjectBase>> objects;
	nstl::vector<SArenaLight> lights;
	SArenaDescBlock block;
	CRecordRef<SArenaObstaclesGroup> obstacleGroup;
	// The music and the camera set belong to the sound and camera code; any record is kept.
	CRecordRef<CResource> music;
	CRecordRef<SWind> wind;
	CRecordRef<CResource> cameras;
	nstl::vector<CRecordRef<SAmbientLight>> ambientLights;

	// Chunks 1 objects, 3 lights, 5 block, 6 obstacle group, 7 music, 8 wind,
	// 10 cameras, 12 ambient lights (2, 4, 9 and 11 unused).
	int Serialize(IBinSaver &saver) override;
};
} // namespace NDb
