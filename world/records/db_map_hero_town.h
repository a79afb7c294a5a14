#pragma once
// Map records of heroes and towns: the same placed/shared pair as every other
// map object (world/db_map_objects.h), with more in them. A placed hero brings
// its owner, name, starting army and war machines; its hero type the
// statistics, class, speciality and skills the world builds the hero from. A
// placed town brings its owner, specialization and starting buildings; the
// town type (SAdvMapTownShared, world/db_map_shared.h) its arena, exterior and
// building list.
//
// Every record and every element writes its chunks in ascending order of
// their numbers.
#include <cstdint>

#include "fileio/record_source.h"
#include "fileio/resource_db.h"
#include "fileio/text_records.h"
#include "misc/nstl/vector.h"
#include "misc/vectors.h"
#include "world/records/db_creature.h"
#include "world/records/db_map_objects.h"
#include "world/records/db_map_shared.h"
#include "world/records/db_skill.h"
#include "world/records/db_town_records.h"

namespace NDb
{
// A starting skill and its level.
struct SHeroSkillPair
{
	CRecordRef<SSkill> skill;
	int32_t level = 0;

	// Chunk 1 the level, 2 the skill.
	int Serialize(IBinSaver &saver);
};

// The hero type: everything the world copies into a new hero's description.
struct SAdvMapHeroShared : public SAdvMapObjectBaseShared
{
	DB_RECORD_METHODS(SAdvMapHeroShared, 0x16130CC7);

public:
	CRecordRef<SText> firstText;
	CRecordRef<SText> secondText;
	int32_t heroClass = 0;
	int32_t speciality = 0;
	int32_t level = 0;
	// The four primary statistics, in the order of the hero description's
	// first four values.
	int32_t offence = 0;
	int32_t defence = 0;
	int32_t spellPower = 0;
	int32_t knowledge = 0;
	// The first starting skill, then the further ones; a pair counts only when
	// both its skill and its level are set.
	SHeroSkillPair firstSkill;
	nstl::vector<SHeroSkillPair> skills;
	// Two lists of skills of the hero type, for the hero's own logic.
	nstl::vector<CRecordRef<SSkill>> firstSkillList;
	nstl::vector<CRecordRef<SSkill>> secondSkillList;

	int Serialize(IBinSaver &saver) override;
};

// One creature stack of a hero's starting army.
struct SHeroArmyStack
{
	CRecordRef<SCreature> creature;
	int32_t count = 0;

	// Chunk 1 the count, 2 the creature.
	int Serialize(IBinSaver &saver);
};

struct SAdvMapHero : public SAdvMapObjectBase
{
	DB_RECORD_METHODS(SAdvMapHero, 0x160BD300);

public:
	// Null or empty: the world gives the hero a default name.
	CRecordRef<SText> name;
	CRecordRef<SAdvMapHeroShared> shared;
	// The number of the player that owns the hero.
	int32_t owner = 0;
	// The hero's native terrain kind (kept in its description).
	int32_t parameter = 0;
	// One stack per element, in order. The war machine of creature record 30
	// comes with every hero; the three bytes add those of records 29, 31 and 32.
	nstl::vector<SHeroArmyStack> army;
	uint8_t firstWarMachine = 0;
	uint8_t secondWarMachine = 0;
	uint8_t thirdWarMachine = 0;
	// Non-zero: the hero starts in its player's pool, for hire in a tavern,
	// instead of on the map.
	uint8_t inTavern = 0;

	SAdvMapObjectBaseShared *GetSharedRecord() const override { return shared.GetPtr(); }
	int Serialize(IBinSaver &saver) override;
};

// A building a placed town starts with.
struct STownBuildingEntry
{
	int32_t kind = 0;
	int32_t initialLevel = 0;
	int32_t maxLevel = 0;

	// Chunk 1 the kind, 2 the maximum level, 3 the initial level.
	int Serialize(IBinSaver &saver);
};

struct SAdvMapTown : public SAdvMapObjectBase
{
	DB_RECORD_METHODS(SAdvMapTown, 0x160BD340);

public:
	CRecordRef<SAdvMapTownShared> shared;
	// The number of the player that owns the town when the game starts.
	int32_t owner = 0;
	// Tiles (x, y) from the town at which its marker is drawn; the town object
	// copies them.
	CVec2 markerOffset;
	CRecordRef<STownSpecialization> specialization;
	nstl::vector<STownBuildingEntry> buildings;

	SAdvMapObjectBaseShared *GetSharedRecord() const override { return shared.GetPtr(); }
	int Serialize(IBinSaver &saver) override;
};
} // namespace NDb
