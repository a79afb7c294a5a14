#pragma once
// Shared records of map objects: what all adventure-map objects of one type
// have in common (their look, cells and texts) plus the values of that type.
// Every placed object names one of them. The common part is saved as nested
// chunk 1 ahead of each type's own chunks.
#include <cstdint>

#include "fileio/record_source.h"
#include "fileio/resource_db.h"
#include "fileio/text_records.h"
#include "misc/nstl/vector.h"
#include "misc/vectors.h"
#include "world/records/db_creature.h"
#include "world/records/db_external_records.h"
#include "world/records/db_town_records.h"

namespace NDb
{
// The common part of every shared map-object record; never a record itself.
struct SAdvMapObjectBaseShared : public CResource
{
	CRecordRef<SModel> model;
	CRecordRef<SAnimSet> animSet;
	// Cell offsets (x, y) in map cells from the object's anchor, before the
	// object's facing turns them.
	nstl::vector<CVec2> footprintCells;
	nstl::vector<CVec2> activeCells;
	CRecordRef<SEffect> effect;
	// Text 0 is the name, text 1 the description, further texts are messages.
	nstl::vector<CRecordRef<SText>> texts;
	nstl::vector<CVec2> renderCells;
	// Handed to the object's render representation.
	uint8_t renderFlag = 0;
	// The type's visit sound.
	CRecordRef<SSound> sound;

	int Serialize(IBinSaver &saver) override;
};

// Types whose shared record holds nothing but the common part.
#define DB_PLAIN_MAP_SHARED(ClassName, classId)                                                    \
	struct ClassName : public SAdvMapObjectBaseShared                                             \
	{                                                                                              \
		DB_RECORD_METHODS(ClassName, classId);                                                     \
                                                                                                   \
	public:                                                                                        \
		int Serialize(IBinSaver &saver) override;                                                  \
	};

DB_PLAIN_MAP_SHARED(SAdvMapEffectShared, 0xB4601131)
DB_PLAIN_MAP_SHARED(SAdvMapAbanMineShared, 0x16130CC5)
DB_PLAIN_MAP_SHARED(SAdvMapPrisonShared, 0x16132504)
DB_PLAIN_MAP_SHARED(SAdvMapSeerHutShared, 0x16132508)
DB_PLAIN_MAP_SHARED(SAdvMapShipyardShared, 0x1615FD00)
DB_PLAIN_MAP_SHARED(SAdvMapSignShared, 0x16132500)
DB_PLAIN_MAP_SHARED(SAdvMapStaticShared, 0x16130CC0)
#undef DB_PLAIN_MAP_SHARED

struct SAdvMapBuildingShared : public SAdvMapObjectBaseShared
{
	DB_RECORD_METHODS(SAdvMapBuildingShared, 0x16130CC1);

public:
	// Selects the building's visit; 45 makes a guarded building and 70 a ship.
	int32_t kind = 0;

	int Serialize(IBinSaver &saver) override;
};

struct SAdvMapMineShared : public SAdvMapObjectBaseShared
{
	DB_RECORD_METHODS(SAdvMapMineShared, 0x16130CC3);

public:
	// The mine type 1 to 7: 1 Mercury, 2 Crystal, 3 Gems, 4 Gold, 5 Ore, 6 Wood, 7 Sulfur.
	int32_t kind = 0;

	int Serialize(IBinSaver &saver) override;
};

struct SAdvMapMonsterShared : public SAdvMapObjectBaseShared
{
	DB_RECORD_METHODS(SAdvMapMonsterShared, 0x16130CCD);

public:
	// Carried unchanged (14 to 21 mark a random monster when a map is populated).
	int32_t kind = 0;
	// The creature of the band.
	CRecordRef<SCreature> creature;

	int Serialize(IBinSaver &saver) override;
};

struct SAdvMapGarrisonShared : public SAdvMapObjectBaseShared
{
	DB_RECORD_METHODS(SAdvMapGarrisonShared, 0x16132502);

public:
	// Carried unchanged; its meaning is its readers'.
	int32_t parameter = 0;

	int Serialize(IBinSaver &saver) override;
};

struct SAdvMapShrineShared : public SAdvMapObjectBaseShared
{
	DB_RECORD_METHODS(SAdvMapShrineShared, 0x16132506);

public:
	// The shrine level that selects the spell it teaches.
	int32_t level = 0;

	int Serialize(IBinSaver &saver) override;
};

struct SAdvMapTentShared : public SAdvMapObjectBaseShared
{
	DB_RECORD_METHODS(SAdvMapTentShared, 0x1613250A);

public:
	// Carried unchanged; their meaning is their readers'.
	int32_t firstParameter = 0;
	int32_t secondParameter = 0;

	int Serialize(IBinSaver &saver) override;
};

// The models of a town's exterior.
struct SAdvMapTownExterior : public CResource
{
	DB_RECORD_METHODS(SAdvMapTownExterior, 0x16159C00);

public:
	nstl::vector<CRecordRef<SModel>> models;

	int Serialize(IBinSaver &saver) override;
};

// A town's buildings on the combat arena.
struct SAdvMapTownCombat : public CResource
{
	DB_RECORD_METHODS(SAdvMapTownCombat, 0xB4607180);

public:
	nstl::vector<CRecordRef<SArenaBuilding>> buildings;

	int Serialize(IBinSaver &saver) override;
};

struct SAdvMapTownShared : public SAdvMapObjectBaseShared
{
	DB_RECORD_METHODS(SAdvMapTownShared, 0x16130CC8);

public:
	// The combat arena of the town; its record number is the town type id.
	CRecordRef<SArenaDesc> arena;
	CRecordRef<SAdvMapTownExterior> exterior;
	// Not 0: the bonus resources of town building kind 2 are off.
	int32_t noKind2Bonus = 0;
	CRecordRef<SAdvMapTownCombat> combat;
	nstl::vector<CRecordRef<STownBuildingSharedStats>> buildings;

	int Serialize(IBinSaver &saver) override;
};

struct SAdvMapTreasureShared : public SAdvMapObjectBaseShared
{
	DB_RECORD_METHODS(SAdvMapTreasureShared, 0x16130CC9);

public:
	// 0 Crystal, 1 Gems, 2 Gold, 3 Mercury, 4 Ore, 5 Sulfur, 6 Wood, 7 nothing,
	// 8 mixed, 9 chest, 10 gold chance, 11 camp.
	int32_t type = 0;
	// The bounds of the treasure's seeded amount (minimum is saved in chunk 6,
	// maximum in chunk 5).
	int32_t minimum = 0;
	int32_t maximum = 0;

	int Serialize(IBinSaver &saver) override;
};

// One creature offer of a dwelling.
struct SDwellingOffer
{
	CRecordRef<SCreature> creature;
	// For guards the guard stack's size; for creatures the weekly count (0:
	// the creature's own weekly growth).
	int32_t count = 0;

	int Serialize(IBinSaver &saver);
};

struct SAdvMapDwellingShared : public SAdvMapObjectBaseShared
{
	DB_RECORD_METHODS(SAdvMapDwellingShared, 0x1613250C);

public:
	int32_t kind = 0;
	nstl::vector<SDwellingOffer> guards;
	nstl::vector<SDwellingOffer> creatures;

	int Serialize(IBinSaver &saver) override;
};

// The record-source description of the common part, for every shared record
// (also those other code adds): {1, "Common", EFieldKind::Struct, MAP_OBJECT_SHARED_FIELDS}.
inline constexpr SFieldInfo MAP_CELL_ITEM[] = {{1, "Cell", EFieldKind::Floats}};
inline constexpr SFieldInfo MAP_TEXT_ITEM[] = {{1, "Text", EFieldKind::RecordRef, {}, &IsRecordOf<SText>}};
inline constexpr SFieldInfo MAP_OBJECT_SHARED_FIELDS[] = {
	{3, "Model", EFieldKind::RecordRef, {}, &IsRecordOf<SModel>},
	{4, "AnimSet", EFieldKind::RecordRef, {}, &IsRecordOf<SAnimSet>},
	{2, "FootprintCells", EFieldKind::RawVector, MAP_CELL_ITEM},
	{1, "ActiveCells", EFieldKind::RawVector, MAP_CELL_ITEM},
	{9, "Effect", EFieldKind::RecordRef, {}, &IsRecordOf<SEffect>},
	{10, "Texts", EFieldKind::Vector, MAP_TEXT_ITEM},
	{11, "RenderCells", EFieldKind::RawVector, MAP_CELL_ITEM},
	{12, "RenderFlag", EFieldKind::UInt},
	{13, "Sound", EFieldKind::RecordRef, {}, &IsRecordOf<SSound>},
};
} // namespace NDb
