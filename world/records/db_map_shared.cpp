/*
 * Ties each shared map-object record to its two forms, the binary chunks and the named fields of a
 * record source. A type needs three things here: a class registration under its typeID, a field
 * table that gives each value a number, name and kind, and a Serialize that passes the same
 * numbers to the saver. The table and Serialize are written by hand, so a change to one must be
 * repeated in the other. Types derived from the common part nest it first and then add their own
 * chunks.
 */
#include "world/records/db_map_shared.h"

#include "misc/class_registry.h"
#include "world/records/db_record_fields.h"

// SDwellingOffer has no entry here: it is a plain struct held by value in a dwelling's two lists,
// not a record with a typeID of its own.
REGISTER_CLASS(NDb::SAdvMapEffectShared::typeID, NDb::SAdvMapEffectShared)
REGISTER_CLASS(NDb::SAdvMapAbanMineShared::typeID, NDb::SAdvMapAbanMineShared)
REGISTER_CLASS(NDb::SAdvMapPrisonShared::typeID, NDb::SAdvMapPrisonShared)
REGISTER_CLASS(NDb::SAdvMapSeerHutShared::typeID, NDb::SAdvMapSeerHutShared)
REGISTER_CLASS(NDb::SAdvMapShipyardShared::typeID, NDb::SAdvMapShipyardShared)
REGISTER_CLASS(NDb::SAdvMapSignShared::typeID, NDb::SAdvMapSignShared)
REGISTER_CLASS(NDb::SAdvMapStaticShared::typeID, NDb::SAdvMapStaticShared)
REGISTER_CLASS(NDb::SAdvMapBuildingShared::typeID, NDb::SAdvMapBuildingShared)
REGISTER_CLASS(NDb::SAdvMapMineShared::typeID, NDb::SAdvMapMineShared)
REGISTER_CLASS(NDb::SAdvMapMonsterShared::typeID, NDb::SAdvMapMonsterShared)
REGISTER_CLASS(NDb::SAdvMapGarrisonShared::typeID, NDb::SAdvMapGarrisonShared)
REGISTER_CLASS(NDb::SAdvMapShrineShared::typeID, NDb::SAdvMapShrineShared)
REGISTER_CLASS(NDb::SAdvMapTentShared::typeID, NDb::SAdvMapTentShared)
REGISTER_CLASS(NDb::SAdvMapTownExterior::typeID, NDb::SAdvMapTownExterior)
REGISTER_CLASS(NDb::SAdvMapTownCombat::typeID, NDb::SAdvMapTownCombat)
REGISTER_CLASS(NDb::SAdvMapTownShared::typeID, NDb::SAdvMapTownShared)
REGISTER_CLASS(NDb::SAdvMapTreasureShared::typeID, NDb::SAdvMapTreasureShared)
REGISTER_CLASS(NDb::SAdvMapDwellingShared::typeID, NDb::SAdvMapDwellingShared)
DEFINE_REGISTRATION_UNIT(MapSharedRecords)

namespace NDb
{
namespace
{
// Mirrors AddBase in the Serialize methods: the common fields sit one level down, so their numbers
// 1 to 13 do not clash with a type's own, which start at 2.
constexpr SFieldInfo COMMON = {1, "Common", EFieldKind::Struct, MAP_OBJECT_SHARED_FIELDS};

constexpr SFieldInfo PLAIN_FIELDS[] = {COMMON};
// Used for the mine as well, since both save kind as chunk 2; a new field in only one of them
// needs a separate table.
constexpr SFieldInfo BUILDING_FIELDS[] = {COMMON, {2, "Kind", EFieldKind::Int}};
constexpr SFieldInfo MONSTER_FIELDS[] = {
	COMMON,
	{2, "Kind", EFieldKind::Int},
	{3, "Creature", EFieldKind::RecordRef, {}, &IsRecordOf<SCreature>},
};
constexpr SFieldInfo GARRISON_FIELDS[] = {COMMON, {3, "Parameter", EFieldKind::Int}};
constexpr SFieldInfo SHRINE_FIELDS[] = {COMMON, {3, "Level", EFieldKind::Int}};
// Number 5 is skipped, as in SAdvMapTentShared::Serialize. The number ties a value to its chunk,
// so closing the gap here alone would break the match.
constexpr SFieldInfo TENT_FIELDS[] = {
	COMMON,
	{4, "FirstParameter", EFieldKind::Int},
	{6, "SecondParameter", EFieldKind::Int},
};
constexpr SFieldInfo EXTERIOR_FIELDS[] = {{1, "Models", EFieldKind::Vector, REFERENCE_ITEM<SModel>}};
constexpr SFieldInfo TOWN_COMBAT_FIELDS[] = {{1, "Buildings", EFieldKind::Vector, REFERENCE_ITEM<SArenaBuilding>}};
// Listed in the order of the struct's members, not of the chunks: NoKind2Bonus is number 2 but
// stands after 3 and 4. Serialize writes 2 to 6 ascending.
constexpr SFieldInfo TOWN_FIELDS[] = {
	COMMON,
	{3, "Arena", EFieldKind::RecordRef, {}, &IsRecordOf<SArenaDesc>},
	{4, "Exterior", EFieldKind::RecordRef, {}, &IsRecordOf<SAdvMapTownExterior>},
	{2, "NoKind2Bonus", EFieldKind::Int},
	{5, "Combat", EFieldKind::RecordRef, {}, &IsRecordOf<SAdvMapTownCombat>},
	{6, "Buildings", EFieldKind::Vector, REFERENCE_ITEM<STownBuildingSharedStats>},
};
constexpr SFieldInfo TREASURE_FIELDS[] = {
	COMMON,
	{2, "Type", EFieldKind::Int},
	{6, "Minimum", EFieldKind::Int},
	{5, "Maximum", EFieldKind::Int},
};
constexpr SFieldInfo OFFER_FIELDS[] = {
	{2, "Creature", EFieldKind::RecordRef, {}, &IsRecordOf<SCreature>},
	{3, "Count", EFieldKind::Int},
};
// One element of either dwelling list. A guard's count is thus reached through field 8 of the
// dwelling, item 1 of the list and field 3 of the offer.
constexpr SFieldInfo OFFER_ITEM[] = {{1, "Offer", EFieldKind::Struct, OFFER_FIELDS}};
constexpr SFieldInfo DWELLING_FIELDS[] = {
	COMMON,
	{3, "Kind", EFieldKind::Int},
	{8, "Guards", EFieldKind::Vector, OFFER_ITEM},
	{9, "Creatures", EFieldKind::Vector, OFFER_ITEM},
};
} // namespace

// The first seven types add nothing to the common part and share PLAIN_FIELDS. One that gains a
// value needs its own table here and its own Serialize in place of the macro's.
REGISTER_RECORD_SOURCE(SAdvMapEffectShared, "SAdvMapEffectShared", PLAIN_FIELDS)
REGISTER_RECORD_SOURCE(SAdvMapAbanMineShared, "SAdvMapAbanMineShared", PLAIN_FIELDS)
REGISTER_RECORD_SOURCE(SAdvMapPrisonShared, "SAdvMapPrisonShared", PLAIN_FIELDS)
REGISTER_RECORD_SOURCE(SAdvMapSeerHutShared, "SAdvMapSeerHutShared", PLAIN_FIELDS)
REGISTER_RECORD_SOURCE(SAdvMapShipyardShared, "SAdvMapShipyardShared", PLAIN_FIELDS)
REGISTER_RECORD_SOURCE(SAdvMapSignShared, "SAdvMapSignShared", PLAIN_FIELDS)
REGISTER_RECORD_SOURCE(SAdvMapStaticShared, "SAdvMapStaticShared", PLAIN_FIELDS)
REGISTER_RECORD_SOURCE(SAdvMapBuildingShared, "SAdvMapBuildingShared", BUILDING_FIELDS)
REGISTER_RECORD_SOURCE(SAdvMapMineShared, "SAdvMapMineShared", BUILDING_FIELDS)
REGISTER_RECORD_SOURCE(SAdvMapMonsterShared, "SAdvMapMonsterShared", MONSTER_FIELDS)
REGISTER_RECORD_SOURCE(SAdvMapGarrisonShared, "SAdvMapGarrisonShared", GARRISON_FIELDS)
REGISTER_RECORD_SOURCE(SAdvMapShrineShared, "SAdvMapShrineShared", SHRINE_FIELDS)
REGISTER_RECORD_SOURCE(SAdvMapTentShared, "SAdvMapTentShared", TENT_FIELDS)
REGISTER_RECORD_SOURCE(SAdvMapTownExterior, "SAdvMapTownExterior", EXTERIOR_FIELDS)
REGISTER_RECORD_SOURCE(SAdvMapTownCombat, "SAdvMapTownCombat", TOWN_COMBAT_FIELDS)
REGISTER_RECORD_SOURCE(SAdvMapTownShared, "SAdvMapTownShared", TOWN_FIELDS)
REGISTER_RECORD_SOURCE(SAdvMapTreasureShared, "SAdvMapTreasureShared", TREASURE_FIELDS)
REGISTER_RECORD_SOURCE(SAdvMapDwellingShared, "SAdvMapDwellingShared", DWELLING_FIELDS)

// The common part writes its chunks in number order: 1, 2, 3, 4, 9 to 13.
int SAdvMapObjectBaseShared::Serialize(IBinSaver &saver)
{
	// Chunk 1 is the active cells and chunk 2 the footprint, the reverse of the member order. Both
	// are vectors of CVec2, so swapping the numbers would still compile but exchange the two lists
	// in existing data.
	saver.Add(1, &activeCells);
	saver.Add(2, &footprintCells);
	saver.AddRecordRef(3, &model);
	saver.AddRecordRef(4, &animSet);
	saver.AddRecordRef(9, &effect);
	saver.Add(10, &texts);
	saver.Add(11, &renderCells);
	// A single byte, described as UInt in MAP_OBJECT_SHARED_FIELDS, unlike the int32_t values
	// described as Int.
	saver.Add(12, &renderFlag);
	saver.AddRecordRef(13, &sound);
	return 0;
}

#define DB_PLAIN_MAP_SHARED_SERIALIZE(ClassName)                                                   \
	int ClassName::Serialize(IBinSaver &saver)                                                    \
	{                                                                                              \
		saver.AddBase<SAdvMapObjectBaseShared>(this);                                              \
		return 0;                                                                                  \
	}

DB_PLAIN_MAP_SHARED_SERIALIZE(SAdvMapEffectShared)
DB_PLAIN_MAP_SHARED_SERIALIZE(SAdvMapAbanMineShared)
DB_PLAIN_MAP_SHARED_SERIALIZE(SAdvMapPrisonShared)
DB_PLAIN_MAP_SHARED_SERIALIZE(SAdvMapSeerHutShared)
DB_PLAIN_MAP_SHARED_SERIALIZE(SAdvMapShipyardShared)
DB_PLAIN_MAP_SHARED_SERIALIZE(SAdvMapSignShared)
DB_PLAIN_MAP_SHARED_SERIALIZE(SAdvMapStaticShared)
#undef DB_PLAIN_MAP_SHARED_SERIALIZE

int SAdvMapBuildingShared::Serialize(IBinSaver &saver)
{
	// Calling the base Serialize directly would put its chunks on this record's own level, where
	// chunk 2 would be both footprintCells and kind.
	saver.AddBase<SAdvMapObjectBaseShared>(this);
	saver.Add(2, &kind);
	return 0;
}

int SAdvMapMineShared::Serialize(IBinSaver &saver)
{
	saver.AddBase<SAdvMapObjectBaseShared>(this);
	saver.Add(2, &kind);
	return 0;
}

int SAdvMapMonsterShared::Serialize(IBinSaver &saver)
{
	saver.AddBase<SAdvMapObjectBaseShared>(this);
	saver.Add(2, &kind);
	saver.AddRecordRef(3, &creature);
	return 0;
}

int SAdvMapGarrisonShared::Serialize(IBinSaver &saver)
{
	saver.AddBase<SAdvMapObjectBaseShared>(this);
	// Chunk 3 follows the nested common part directly; number 2 is not used by this type.
	saver.Add(3, &parameter);
	return 0;
}

int SAdvMapShrineShared::Serialize(IBinSaver &saver)
{
	saver.AddBase<SAdvMapObjectBaseShared>(this);
	saver.Add(3, &level);
	return 0;
}

int SAdvMapTentShared::Serialize(IBinSaver &saver)
{
	saver.AddBase<SAdvMapObjectBaseShared>(this);
	saver.Add(4, &firstParameter);
	saver.Add(6, &secondParameter);
	return 0;
}

int SAdvMapTownExterior::Serialize(IBinSaver &saver)
{
	// This record derives from CResource alone, so there is no common part and chunk 1 is the
	// model list itself.
	saver.Add(1, &models);
	return 0;
}

int SAdvMapTownCombat::Serialize(IBinSaver &saver)
{
	saver.Add(1, &buildings);
	return 0;
}

int SAdvMapTownShared::Serialize(IBinSaver &saver)
{
	saver.AddBase<SAdvMapObjectBaseShared>(this);
	saver.Add(2, &noKind2Bonus);
	saver.AddRecordRef(3, &arena);
	saver.AddRecordRef(4, &exterior);
	saver.AddRecordRef(5, &combat);
	saver.Add(6, &buildings);
	return 0;
}

int SAdvMapTreasureShared::Serialize(IBinSaver &saver)
{
	saver.AddBase<SAdvMapObjectBaseShared>(this);
	saver.Add(2, &type);
	// The upper bound comes first because its number is lower. With 500 in chunk 6 and 1000 in
	// chunk 5, minimum becomes 500 and maximum 1000.
	saver.Add(5, &maximum);
	saver.Add(6, &minimum);
	return 0;
}

int SDwellingOffer::Serialize(IBinSaver &saver)
{
	// Numbering starts at 2 and must match OFFER_FIELDS, which describes the offers of both lists.
	saver.AddRecordRef(2, &creature);
	saver.Add(3, &count);
	return 0;
}

int SAdvMapDwellingShared::Serialize(IBinSaver &saver)
{
	saver.AddBase<SAdvMapObjectBaseShared>(this);
	saver.Add(3, &kind);
	// Guards and creatures have the same element type, so only the numbers 8 and 9 keep them
	// apart.
	saver.Add(8, &guards);
	saver.Add(9, &creatures);
	return 0;
}
} // namespace NDb
