#pragma once
// The map description: one record per adventure map with the size of its
// floors, whether it has a second floor, every object placed on it, its
// week-cycle set-up, its lighting, wind, weather and birds, and two texts. The
// terrain of each floor lives in a terrain information file named after the
// record number ("TerrainInfo/<map>-<floor>"). Beside it: the weather effects
// and birds it names, and the shared groups random map objects are drawn from.
//
// Every record and every element writes its chunks in ascending order of
// their numbers.
#include <cstdint>

#include "fileio/record_source.h"
#include "fileio/resource_db.h"
#include "fileio/text_records.h"
#include "misc/nstl/vector.h"
#include "world/records/db_external_records.h"
#include "world/records/db_map_hero_town.h"
#include "world/records/db_map_objects.h"
#include "world/records/db_map_shared.h"

namespace NDb
{
// A weather effect of a map's view.
struct SAdvMapWeather : public CResource
{
	DB_RECORD_METHODS(SAdvMapWeather, 0x13160C40);

public:
	CRecordRef<SEffect> effect;
	// Carried for the view.
	float value = 10.0f;

	int Serialize(IBinSaver &saver) override;
};

// The birds flying over a map.
struct SAdvMapBirds : public CResource
{
	DB_RECORD_METHODS(SAdvMapBirds, 0x1315E340);

public:
	// The two parameters of each bird's placement (the first scaled by the view).
	int32_t firstValue = 20;
	float secondValue = 10.0f;
	CRecordRef<SModel> model;
	CRecordRef<SAnimSet> animSet;

	int Serialize(IBinSaver &saver) override;
};

// A pool of object types from which the world draws random map objects.
struct SAdvMapSharedGroup : public CResource
{
	DB_RECORD_METHODS(SAdvMapSharedGroup, 0x16135400);

public:
	nstl::vector<CRecordRef<SAdvMapObjectBaseShared>> members;

	// Chunk 2 holds the list.
	int Serialize(IBinSaver &saver) override;
};

// A treasure type of this kind stands for a treasure drawn from group 1.
inline constexpr int32_t RANDOM_TREASURE_KIND = 7;
inline constexpr int32_t RANDOM_TREASURE_GROUP = 1;
// The group of a random monster kind (14 to 21 draw from groups 7 to 13 and
// 19); 0 for a kind that places its monster as described.
int32_t GetRandomMonsterGroup(int32_t monsterKind);

// The initial state of one week cycle.
struct SAdvMapCycle
{
	// 0 to 79.
	int32_t position = 0;
	int32_t step = 0;

	// Chunk 1 the step, 2 the position.
	int Serialize(IBinSaver &saver);
};

// An entry naming a placed town, for the screens.
struct SAdvMapTownEntry
{
	CRecordRef<SAdvMapTown> town;
	uint8_t firstFlag = 0;
	uint8_t secondFlag = 0;
	int32_t firstValue = 0;
	int32_t secondValue = 0;

	// Chunks 6 to 10: second flag, town, second value, first value, first flag.
	int Serialize(IBinSaver &saver);
};

struct SAdvMapDesc : public CResource
{
	DB_RECORD_METHODS(SAdvMapDesc, 0x160BCC80);

public:
	// Size of every floor in tiles: columns, then rows.
	int32_t sizeX = 0;
	int32_t sizeY = 0;
	// Non-zero: floor 1 besides floor 0.
	uint8_t hasSecondFloor = 0;
	// The floor the adventure view shows first, when it exists.
	int32_t startFloor = 0;
	// Every object placed on the map, in the order the world creates them;
	// null entries are skipped.
	nstl::vector<CRecordRef<SAdvMapObjectBase>> objects;
	CRecordRef<SAmbientLight> ambientLight;
	CRecordRef<SText> firstText;
	CRecordRef<SText> secondText;
	// The three week cycles' start, used when randomCycles is 0 and the list
	// holds at least three cycles; otherwise they are drawn at random. An
	// entry without the byte's chunk reads 0.
	nstl::vector<SAdvMapCycle> cycles;
	uint8_t randomCycles = 1;
	// Carried for the screens.
	int32_t parameter = 0;
	nstl::vector<SAdvMapTownEntry> townEntries;
	CRecordRef<SAdvMapBirds> birds;
	// Birds per 1000 tiles of one floor.
	int32_t birdsDensity = 10;
	// Shown while the view shows a floor other than floor 1.
	nstl::vector<CRecordRef<SAdvMapWeather>> weather;
	CRecordRef<SWind> wind;

	int GetFloorCount() const { return hasSecondFloor != 0 ? 2 : 1; }
	// The start floor when the map has it, else floor 0.
	int GetViewStartFloor() const;
	// How many birds the view puts over a floor: sizeX x sizeY x density /
	// 1000, 0 without a birds record or a positive density.
	int32_t GetBirdCount() const;
	// The weather shows on every floor but floor 1.
	static bool ShowsWeatherOn(int floor) { return floor != 1; }

	int Serialize(IBinSaver &saver) override;
};
} // namespace NDb
