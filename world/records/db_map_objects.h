#pragma once
// Placed records of map objects: where one object stands on an adventure map
// (its anchor tile, facing and floor) and the few values of that one object.
// Everything objects of one type have in common is in the shared record the
// placed record names (world/db_map_shared.h). A map description lists its
// placed records; the world builds one map object from each, choosing the
// object's class by the record's class.
//
// Every record writes its chunks in ascending order of their numbers, the
// common placed part first as nested chunk 1.
#include <cstdint>

#include "fileio/record_source.h"
#include "fileio/resource_db.h"
#include "fileio/text_records.h"
#include "misc/vectors.h"
#include "world/records/db_artifact.h"
#include "world/records/db_map_shared.h"
#include "world/records/db_spell.h"

namespace NDb
{
// The common part of every placed record; never a record itself.
struct SAdvMapObjectBase : public CResource
{
	// Tile x and tile y of the object's anchor on its floor; z is not used for
	// placing (the height comes from the floor's terrain).
	CVec3 position;
	// Facing angle in radians.
	float direction = 0;
	// 0 the first floor, 1 the second.
	int32_t floor = 0;

	// The shared record of the object's type; null when the record names none.
	virtual SAdvMapObjectBaseShared *GetSharedRecord() const = 0;

	int Serialize(IBinSaver &saver) override;
};

// The artifact type on the map: the artifact it carries and how it is chosen.
struct SAdvMapArtifactShared : public SAdvMapObjectBaseShared
{
	DB_RECORD_METHODS(SAdvMapArtifactShared, 0x16130CCB);

public:
	// ARTIFACT_CLASS_FIXED places the artifact below unchanged; 0, 1 and 2 ask
	// for a random artifact of that class, 3 for one of any class.
	int32_t artifactClass = 0;
	CRecordRef<SArtifact> artifact;

	int Serialize(IBinSaver &saver) override;
};
inline constexpr int32_t ARTIFACT_CLASS_FIXED = 4;

// Placed records whose own part is their shared record alone.
#define DB_PLAIN_MAP_PLACED(ClassName, SharedName, classId)                                        \
	struct ClassName : public SAdvMapObjectBase                                                   \
	{                                                                                              \
		DB_RECORD_METHODS(ClassName, classId);                                                     \
                                                                                                   \
	public:                                                                                        \
		CRecordRef<SharedName> shared;                                                             \
                                                                                                   \
		SAdvMapObjectBaseShared *GetSharedRecord() const override { return shared.GetPtr(); }      \
		int Serialize(IBinSaver &saver) override;                                                  \
	};

DB_PLAIN_MAP_PLACED(SAdvMapArtifact, SAdvMapArtifactShared, 0x16130CCC)
DB_PLAIN_MAP_PLACED(SAdvMapEffect, SAdvMapEffectShared, 0xB4601130)
DB_PLAIN_MAP_PLACED(SAdvMapAbanMine, SAdvMapAbanMineShared, 0x16130CC6)
DB_PLAIN_MAP_PLACED(SAdvMapPrison, SAdvMapPrisonShared, 0x16132505)
DB_PLAIN_MAP_PLACED(SAdvMapSeerHut, SAdvMapSeerHutShared, 0x16132509)
DB_PLAIN_MAP_PLACED(SAdvMapStatic, SAdvMapStaticShared, 0x160BD480)
DB_PLAIN_MAP_PLACED(SAdvMapTent, SAdvMapTentShared, 0x1613250B)
DB_PLAIN_MAP_PLACED(SAdvMapTreasure, SAdvMapTreasureShared, 0x16130CCA)
#undef DB_PLAIN_MAP_PLACED

// Placed records of objects that start owned by the player whose number they
// give (0: nobody; the world's player look-up answers none for it).
#define DB_OWNED_MAP_PLACED(ClassName, SharedName, classId)                                        \
	struct ClassName : public SAdvMapObjectBase                                                   \
	{                                                                                              \
		DB_RECORD_METHODS(ClassName, classId);                                                     \
                                                                                                   \
	public:                                                                                        \
		CRecordRef<SharedName> shared;                                                             \
		int32_t owner = 0;                                                                         \
                                                                                                   \
		SAdvMapObjectBaseShared *GetSharedRecord() const override { return shared.GetPtr(); }      \
		int Serialize(IBinSaver &saver) override;                                                  \
	};

DB_OWNED_MAP_PLACED(SAdvMapDwelling, SAdvMapDwellingShared, 0x1613250D)
DB_OWNED_MAP_PLACED(SAdvMapGarrison, SAdvMapGarrisonShared, 0x16132503)
DB_OWNED_MAP_PLACED(SAdvMapMine, SAdvMapMineShared, 0x16130CC4)
#undef DB_OWNED_MAP_PLACED

struct SAdvMapBuilding : public SAdvMapObjectBase
{
	DB_RECORD_METHODS(SAdvMapBuilding, 0x16130CC2);

public:
	CRecordRef<SAdvMapBuildingShared> shared;
	// Carried for the building's own logic.
	int32_t parameter = 0;

	SAdvMapObjectBaseShared *GetSharedRecord() const override { return shared.GetPtr(); }
	int Serialize(IBinSaver &saver) override;
};

struct SAdvMapMonster : public SAdvMapObjectBase
{
	DB_RECORD_METHODS(SAdvMapMonster, 0x16130CCE);

public:
	CRecordRef<SAdvMapMonsterShared> shared;
	// Non-zero: the band starts with count creatures; otherwise the monster
	// derives its size from its creature record.
	uint8_t countGiven = 0;
	int32_t count = 0;
	// Non-zero: the band does not grow at the weekly growth of monsters.
	uint8_t noGrowth = 0;
	// What the monster answers when a hero meets it (the monster's map object
	// answers 1 and 2 when it has no placed record). An entry without these
	// chunks reads 0 for both: only a record that no entry fills keeps 1 and 2.
	int32_t strengthClass = 1;
	int32_t disposition = 2;

	SAdvMapObjectBaseShared *GetSharedRecord() const override { return shared.GetPtr(); }
	int Serialize(IBinSaver &saver) override;
};

struct SAdvMapShipyard : public SAdvMapObjectBase
{
	DB_RECORD_METHODS(SAdvMapShipyard, 0x1615FD01);

public:
	CRecordRef<SAdvMapShipyardShared> shared;
	// Tiles (x, y) from the shipyard's tile to the water tile where its ships
	// appear; the shipyard object copies them.
	CTPoint<int32_t> shipOffset;

	SAdvMapObjectBaseShared *GetSharedRecord() const override { return shared.GetPtr(); }
	int Serialize(IBinSaver &saver) override;
};

struct SAdvMapShrine : public SAdvMapObjectBase
{
	DB_RECORD_METHODS(SAdvMapShrine, 0x16132507);

public:
	CRecordRef<SAdvMapShrineShared> shared;
	// The spell of this one shrine; its shared record carries the look.
	CRecordRef<SSpell> spell;

	SAdvMapObjectBaseShared *GetSharedRecord() const override { return shared.GetPtr(); }
	int Serialize(IBinSaver &saver) override;
};

struct SAdvMapSign : public SAdvMapObjectBase
{
	DB_RECORD_METHODS(SAdvMapSign, 0x16132501);

public:
	CRecordRef<SAdvMapSignShared> shared;
	// What this one sign says.
	CRecordRef<SText> message;

	SAdvMapObjectBaseShared *GetSharedRecord() const override { return shared.GetPtr(); }
	int Serialize(IBinSaver &saver) override;
};

// The record-source description of the common placed part, for every placed
// record (also the hero's and the town's): {1, "Placement", EFieldKind::Struct, MAP_OBJECT_PLACED_FIELDS}.
inline constexpr SFieldInfo MAP_OBJECT_PLACED_FIELDS[] = {
	{7, "Position", EFieldKind::Floats},
	{6, "Direction", EFieldKind::Float},
	{8, "Floor", EFieldKind::Int},
};
} // namespace NDb
