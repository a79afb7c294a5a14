/*
 * Defines the storage of placed map objects other than heroes and towns, and of the artifact type.
 * The placed records have one shape: the common placement, a reference to a type record and, for
 * some, a few values of their own. Where only types and numbers differ, templates produce the
 * field tables and macros the Serialize bodies; records with other extra values are written out.
 * Both descriptions of a class have to use the same chunk numbers.
 */
#include "world/records/db_map_objects.h"

#include "misc/class_registry.h"

// Registers the concrete records by their type ids. SAdvMapObjectBase is absent here and from the
// record sources below: it is stored as the first part of the records derived from it.
REGISTER_CLASS(NDb::SAdvMapArtifactShared::typeID, NDb::SAdvMapArtifactShared)
REGISTER_CLASS(NDb::SAdvMapArtifact::typeID, NDb::SAdvMapArtifact)
REGISTER_CLASS(NDb::SAdvMapEffect::typeID, NDb::SAdvMapEffect)
REGISTER_CLASS(NDb::SAdvMapAbanMine::typeID, NDb::SAdvMapAbanMine)
REGISTER_CLASS(NDb::SAdvMapPrison::typeID, NDb::SAdvMapPrison)
REGISTER_CLASS(NDb::SAdvMapSeerHut::typeID, NDb::SAdvMapSeerHut)
REGISTER_CLASS(NDb::SAdvMapStatic::typeID, NDb::SAdvMapStatic)
REGISTER_CLASS(NDb::SAdvMapTent::typeID, NDb::SAdvMapTent)
REGISTER_CLASS(NDb::SAdvMapTreasure::typeID, NDb::SAdvMapTreasure)
REGISTER_CLASS(NDb::SAdvMapDwelling::typeID, NDb::SAdvMapDwelling)
REGISTER_CLASS(NDb::SAdvMapGarrison::typeID, NDb::SAdvMapGarrison)
REGISTER_CLASS(NDb::SAdvMapMine::typeID, NDb::SAdvMapMine)
REGISTER_CLASS(NDb::SAdvMapBuilding::typeID, NDb::SAdvMapBuilding)
REGISTER_CLASS(NDb::SAdvMapMonster::typeID, NDb::SAdvMapMonster)
REGISTER_CLASS(NDb::SAdvMapShipyard::typeID, NDb::SAdvMapShipyard)
REGISTER_CLASS(NDb::SAdvMapShrine::typeID, NDb::SAdvMapShrine)
REGISTER_CLASS(NDb::SAdvMapSign::typeID, NDb::SAdvMapSign)
DEFINE_REGISTRATION_UNIT(MapObjectRecords)

namespace NDb
{
namespace
{
constexpr SFieldInfo COMMON = {1, "Common", EFieldKind::Struct, MAP_OBJECT_SHARED_FIELDS};
constexpr SFieldInfo PLACEMENT = {1, "Placement", EFieldKind::Struct, MAP_OBJECT_PLACED_FIELDS};

constexpr SFieldInfo ARTIFACT_SHARED_FIELDS[] = {
	COMMON,
	{2, "ArtifactClass", EFieldKind::Int},
	{4, "Artifact", EFieldKind::RecordRef, {}, &IsRecordOf<SArtifact>},
};

// Builds the row for the reference to an object's type. TShared has to be the record type of the
// class's own shared member, since the row's check is made from it.
template <class TShared> constexpr SFieldInfo SharedField(uint8_t id)
{
	return {id, "Shared", EFieldKind::RecordRef, {}, &IsRecordOf<TShared>};
}

// One table per pair of arguments, for placed objects that add nothing but their type.
// PLAIN_FIELDS<SAdvMapArtifactShared, 2>, for instance, is the placement row followed by a Shared
// row with number 2.
template <class TShared, uint8_t sharedId> constexpr SFieldInfo PLAIN_FIELDS[] = {PLACEMENT, SharedField<TShared>(sharedId)};

// The owner's number is the earlier argument although its row comes last: with 4, 5 the owner is
// chunk 4 and the shared record chunk 5. DB_OWNED_MAP_PLACED_SERIALIZE takes its numbers in the
// same order, so the two uses for a class can be compared directly.
template <class TShared, uint8_t ownerId, uint8_t sharedId>
constexpr SFieldInfo OWNED_FIELDS[] = {PLACEMENT, SharedField<TShared>(sharedId), {ownerId, "Owner", EFieldKind::Int}};

// The numbers match those of a mine, but chunk 2 holds a parameter instead of an owner, so
// OWNED_FIELDS does not fit and the table is written out.
constexpr SFieldInfo BUILDING_FIELDS[] = {
	PLACEMENT,
	SharedField<SAdvMapBuildingShared>(3),
	{2, "Parameter", EFieldKind::Int},
};
constexpr SFieldInfo MONSTER_FIELDS[] = {
	PLACEMENT,
	SharedField<SAdvMapMonsterShared>(3),
	{8, "CountGiven", EFieldKind::Bool},
	{7, "Count", EFieldKind::Int},
	{9, "NoGrowth", EFieldKind::Bool},
	{2, "StrengthClass", EFieldKind::Int},
	{4, "Disposition", EFieldKind::Int},
};
// The ship offset is stored as integers, unlike the marker offset of a town, whose kind is Floats.
constexpr SFieldInfo SHIPYARD_FIELDS[] = {
	PLACEMENT,
	SharedField<SAdvMapShipyardShared>(3),
	{2, "ShipOffset", EFieldKind::Ints},
};
constexpr SFieldInfo SHRINE_FIELDS[] = {
	PLACEMENT,
	SharedField<SAdvMapShrineShared>(3),
	{4, "Spell", EFieldKind::RecordRef, {}, &IsRecordOf<SSpell>},
};
constexpr SFieldInfo SIGN_FIELDS[] = {
	PLACEMENT,
	SharedField<SAdvMapSignShared>(3),
	{4, "Message", EFieldKind::RecordRef, {}, &IsRecordOf<SText>},
};
} // namespace

// The extra parentheses around the template tables below keep the comma between their arguments
// from being read as a separator of macro arguments.
REGISTER_RECORD_SOURCE(SAdvMapArtifactShared, "SAdvMapArtifactShared", ARTIFACT_SHARED_FIELDS)
REGISTER_RECORD_SOURCE(SAdvMapArtifact, "SAdvMapArtifact", (PLAIN_FIELDS<SAdvMapArtifactShared, 2>))
REGISTER_RECORD_SOURCE(SAdvMapEffect, "SAdvMapEffect", (PLAIN_FIELDS<SAdvMapEffectShared, 3>))
REGISTER_RECORD_SOURCE(SAdvMapAbanMine, "SAdvMapAbanMine", (PLAIN_FIELDS<SAdvMapAbanMineShared, 2>))
REGISTER_RECORD_SOURCE(SAdvMapPrison, "SAdvMapPrison", (PLAIN_FIELDS<SAdvMapPrisonShared, 3>))
REGISTER_RECORD_SOURCE(SAdvMapSeerHut, "SAdvMapSeerHut", (PLAIN_FIELDS<SAdvMapSeerHutShared, 3>))
REGISTER_RECORD_SOURCE(SAdvMapStatic, "SAdvMapStatic", (PLAIN_FIELDS<SAdvMapStaticShared, 3>))
REGISTER_RECORD_SOURCE(SAdvMapTent, "SAdvMapTent", (PLAIN_FIELDS<SAdvMapTentShared, 3>))
REGISTER_RECORD_SOURCE(SAdvMapTreasure, "SAdvMapTreasure", (PLAIN_FIELDS<SAdvMapTreasureShared, 2>))
REGISTER_RECORD_SOURCE(SAdvMapDwelling, "SAdvMapDwelling", (OWNED_FIELDS<SAdvMapDwellingShared, 4, 5>))
REGISTER_RECORD_SOURCE(SAdvMapGarrison, "SAdvMapGarrison", (OWNED_FIELDS<SAdvMapGarrisonShared, 4, 5>))
REGISTER_RECORD_SOURCE(SAdvMapMine, "SAdvMapMine", (OWNED_FIELDS<SAdvMapMineShared, 2, 3>))
REGISTER_RECORD_SOURCE(SAdvMapBuilding, "SAdvMapBuilding", BUILDING_FIELDS)
REGISTER_RECORD_SOURCE(SAdvMapMonster, "SAdvMapMonster", MONSTER_FIELDS)
REGISTER_RECORD_SOURCE(SAdvMapShipyard, "SAdvMapShipyard", SHIPYARD_FIELDS)
REGISTER_RECORD_SOURCE(SAdvMapShrine, "SAdvMapShrine", SHRINE_FIELDS)
REGISTER_RECORD_SOURCE(SAdvMapSign, "SAdvMapSign", SIGN_FIELDS)

int SAdvMapObjectBase::Serialize(IBinSaver &saver)
{
	// These numbers live inside the base part of the derived record, so a derived record may use
	// them again: a monster has its own chunks 7 and 8.
	saver.Add(6, &direction);
	saver.Add(7, &position);
	saver.Add(8, &floor);
	return 0;
}

int SAdvMapArtifactShared::Serialize(IBinSaver &saver)
{
	// This is a type record, so its inherited part is SAdvMapObjectBaseShared; the placed records
	// below start from SAdvMapObjectBase.
	saver.AddBase<SAdvMapObjectBaseShared>(this);
	saver.Add(2, &artifactClass);
	saver.AddRecordRef(4, &artifact);
	return 0;
}

// Serialize for the records with no data beyond placement and type. The class has to name its
// reference member shared, and the number given here has to equal the one given to PLAIN_FIELDS
// for the same class.
#define DB_PLAIN_MAP_PLACED_SERIALIZE(ClassName, sharedId)                                         \
	int ClassName::Serialize(IBinSaver &saver)                                                    \
	{                                                                                              \
		saver.AddBase<SAdvMapObjectBase>(this);                                                    \
		saver.AddRecordRef(sharedId, &shared);                                                     \
		return 0;                                                                                  \
	}

// The type is chunk 2 for SAdvMapArtifact, SAdvMapAbanMine and SAdvMapTreasure and chunk 3 for the
// other five. Stored data is keyed by these numbers, so making them uniform would cut existing
// records off from their types.
DB_PLAIN_MAP_PLACED_SERIALIZE(SAdvMapArtifact, 2)
DB_PLAIN_MAP_PLACED_SERIALIZE(SAdvMapEffect, 3)
DB_PLAIN_MAP_PLACED_SERIALIZE(SAdvMapAbanMine, 2)
DB_PLAIN_MAP_PLACED_SERIALIZE(SAdvMapPrison, 3)
DB_PLAIN_MAP_PLACED_SERIALIZE(SAdvMapSeerHut, 3)
DB_PLAIN_MAP_PLACED_SERIALIZE(SAdvMapStatic, 3)
DB_PLAIN_MAP_PLACED_SERIALIZE(SAdvMapTent, 3)
DB_PLAIN_MAP_PLACED_SERIALIZE(SAdvMapTreasure, 2)
#undef DB_PLAIN_MAP_PLACED_SERIALIZE

// The owner's chunk comes before the shared record's in all three.
#define DB_OWNED_MAP_PLACED_SERIALIZE(ClassName, ownerId, sharedId)                                \
	int ClassName::Serialize(IBinSaver &saver)                                                    \
	{                                                                                              \
		static_assert(ownerId < sharedId);                                                         \
		saver.AddBase<SAdvMapObjectBase>(this);                                                    \
		saver.Add(ownerId, &owner);                                                                \
		saver.AddRecordRef(sharedId, &shared);                                                     \
		return 0;                                                                                  \
	}

DB_OWNED_MAP_PLACED_SERIALIZE(SAdvMapDwelling, 4, 5)
DB_OWNED_MAP_PLACED_SERIALIZE(SAdvMapGarrison, 4, 5)
DB_OWNED_MAP_PLACED_SERIALIZE(SAdvMapMine, 2, 3)
#undef DB_OWNED_MAP_PLACED_SERIALIZE

int SAdvMapBuilding::Serialize(IBinSaver &saver)
{
	saver.AddBase<SAdvMapObjectBase>(this);
	saver.Add(2, &parameter);
	saver.AddRecordRef(3, &shared);
	return 0;
}

int SAdvMapMonster::Serialize(IBinSaver &saver)
{
	saver.AddBase<SAdvMapObjectBase>(this);
	// The strength class precedes the type to keep the chunks rising, although MONSTER_FIELDS
	// lists it near the end. The numbers jump from 4 to 7.
	saver.Add(2, &strengthClass);
	saver.AddRecordRef(3, &shared);
	saver.Add(4, &disposition);
	saver.Add(7, &count);
	saver.Add(8, &countGiven);
	saver.Add(9, &noGrowth);
	return 0;
}

int SAdvMapShipyard::Serialize(IBinSaver &saver)
{
	saver.AddBase<SAdvMapObjectBase>(this);
	// The offset is chunk 2 and goes before the type, chunk 3; shrines and signs keep their extra
	// reference in chunk 4 and so write the type first.
	saver.Add(2, &shipOffset);
	saver.AddRecordRef(3, &shared);
	return 0;
}

int SAdvMapShrine::Serialize(IBinSaver &saver)
{
	saver.AddBase<SAdvMapObjectBase>(this);
	saver.AddRecordRef(3, &shared);
	saver.AddRecordRef(4, &spell);
	return 0;
}

int SAdvMapSign::Serialize(IBinSaver &saver)
{
	saver.AddBase<SAdvMapObjectBase>(this);
	saver.AddRecordRef(3, &shared);
	// The sign holds a reference to a text record, not the text itself.
	saver.AddRecordRef(4, &message);
	return 0;
}
} // namespace NDb
