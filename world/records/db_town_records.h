#pragma once
// The town records of the game data: a town's specialization, and one level
// of one kind of town building with its price and its requirements.
#include <cstdint>

#include "fileio/resource_db.h"
#include "fileio/text_records.h"
#include "misc/nstl/string.h"
#include "misc/nstl/vector.h"
#include "world/records/resources.h"

namespace NDb
{
struct STownSpecialization : public CResource
{
	DB_RECORD_METHODS(STownSpecialization, 0x75165500);

public:
	CRecordRef<SText> name;
	CRecordRef<SText> description;
	// The dwelling level (1 to 3) whose growth the specialization raises.
	int32_t value = 0;

	int Serialize(IBinSaver &saver) override;
};

struct STownBuildingSharedStats : public CResource
{
	DB_RECORD_METHODS(STownBuildingSharedStats, 0x79168300);

public:
	CRecordRef<SText> name;
	// The building kind that selects the town's rules for it.
	int32_t kind = 0;
	// The building level this record describes.
	int32_t level = 0;
	// Price of that level.
	NWorld::SResources cost;
	// 8-bit key that all level records of one building share.
	nstl::string key;
	// The level records that must be built before this level.
	nstl::vector<CRecordRef<STownBuildingSharedStats>> requiredBuildings;

	int Serialize(IBinSaver &saver) override;
};
} // namespace NDb
