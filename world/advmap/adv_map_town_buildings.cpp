// The buildings of a town: the table made from the type's level records,
// the starting levels of the placed record, the upgrade with its build
// rules and the one-build-per-day cooldown, and the table's saved form.
#include "world/advmap/adv_map_town.h"

#include "platform/debug_output.h"
#include "world/advmap/adv_map_town_build_checks.h"
#include "world/records/db_town_records.h"
#include "world/rules/entrance_rules.h"
#include "world/state/player_interface.h"

namespace NWorld
{
namespace
{
// The key whose building every town has from the start.
const char TOWN_HALL_KEY[] = "town_hall";
// Level records describe levels 1 and up; a higher level than this comes
// only from broken data and would only make the level lists huge.
constexpr int32_t MAX_BUILDING_LEVEL = 64;
// Bucket counts above this (100 MB of bucket heads) come only from damaged data.
constexpr uint32_t MAX_LOADED_BUCKETS = 12582917;

using TStartLevels = nstl::hash_map<nstl::string, int32_t>;
} // namespace

const nstl::string *CAdvMapTown::FindKeyOfKind(int32_t kind)
{
	for (const auto &entry : buildings)
		if (entry.second.nKind == kind)
			return &entry.first;
	return nullptr;
}

int32_t CAdvMapTown::GetBuildingLevel(int32_t kind)
{
	for (const auto &entry : buildings)
		if (entry.second.nKind == kind)
			return entry.second.nLevel;
	return 0;
}

float CAdvMapTown::GetBuildingsValue()
{
	if (buildings.empty())
		return 0;
	int built = 0;
	for (const auto &entry : buildings)
		if (entry.second.nLevel >= 1)
			++built;
	return float(built) / float(buildings.size());
}

void CAdvMapTown::CreateBuildings()
{
	const NDb::SAdvMapTownShared *shared = GetTownShared();
	if (shared != nullptr)
		for (const NDb::CRecordRef<NDb::STownBuildingSharedStats> &levelRecord : shared->buildings)
		{
			const NDb::STownBuildingSharedStats *stats = levelRecord.GetPtr();
			if (stats == nullptr || stats->key.empty() || stats->level < 1 || stats->level > MAX_BUILDING_LEVEL)
				continue;
			STownBuilding &building = buildings[stats->key];
			building.nKind = stats->kind;
			const int32_t level = stats->level;
			if (level > building.nMaxLevel)
			{
				building.nMaxLevel = level;
				building.levelNames.resize(size_t(level));
				building.levelCosts.resize(size_t(level));
			}
			building.levelNames[size_t(level - 1)] = GetTextOrMissing(stats->name.GetPtr());
			building.levelCosts[size_t(level - 1)] = stats->cost;
		}

	TStartLevels startLevels;
	const NDb::SAdvMapTown *record = pTownRecord.GetPtr();
	if (record != nullptr)
		for (const NDb::STownBuildingEntry &entry : record->buildings)
		{
			const nstl::string *key = FindKeyOfKind(entry.kind);
			if (key == nullptr)
				continue;
			STownBuilding &building = buildings[*key];
			if (entry.maxLevel < building.nMaxLevel)
				building.nMaxLevel = entry.maxLevel;
			startLevels[*key] = entry.initialLevel < building.nMaxLevel ? entry.initialLevel : building.nMaxLevel;
		}
	const nstl::string hallKey(TOWN_HALL_KEY);
	int32_t &hall = startLevels[hallKey];
	if (hall < 2)
		hall = 1;

	for (const auto &entry : startLevels)
		for (int32_t i = 0; i < entry.second; ++i)
			if (!UpgradeBuilding(entry.first, true))
				break;
	nBuildCooldown = 0;
}

void CAdvMapTown::GetRequirements(nstl::vector<int32_t> *levels, nstl::vector<nstl::string> *keys, const nstl::string &key)
{
	levels->clear();
	keys->clear();
	const NDb::SAdvMapTownShared *shared = GetTownShared();
	if (shared == nullptr)
		return;
	const auto found = buildings.find(key);
	const int32_t next = (found != buildings.end() ? found->second.nLevel : 0) + 1;
	for (const NDb::CRecordRef<NDb::STownBuildingSharedStats> &levelRecord : shared->buildings)
	{
		const NDb::STownBuildingSharedStats *stats = levelRecord.GetPtr();
		if (stats == nullptr || stats->key != key || stats->level != next)
			continue;
		for (const NDb::CRecordRef<NDb::STownBuildingSharedStats> &required : stats->requiredBuildings)
			if (required)
			{
				levels->push_back(required->level);
				keys->push_back(required->key);
			}
		return;
	}
}

int32_t CAdvMapTown::CanUpgradeBuilding(IWorld *world, const SResources &resources, const nstl::string &key)
{
	const auto found = buildings.find(key);
	if (found == buildings.end() || found->second.nLevel >= found->second.nMaxLevel)
		return TOWN_BUILD_NO_BUILDING;
	const STownBuilding building = found->second;

	nstl::vector<int32_t> levels;
	nstl::vector<nstl::string> keys;
	GetRequirements(&levels, &keys, key);
	for (size_t i = 0; i < keys.size(); ++i)
	{
		const auto required = buildings.find(keys[i]);
		if (required == buildings.end() || required->second.nLevel < levels[i])
			return TOWN_BUILD_REQUIREMENTS;
	}

	const SResources *cost = building.GetNextLevelCost();
	if (cost != nullptr && resources.GetAffordableCount(*cost) < 1.0f)
		return TOWN_BUILD_RESOURCES;
	if (AreBuildChecksIgnored())
		return TOWN_BUILD_OK;
	if (nBuildCooldown != 0)
		return TOWN_BUILD_COOLDOWN;
	if (building.nKind == ENTRANCE_KIND)
	{
		const NDb::SAdvMapTown *record = pTownRecord.GetPtr();
		const CVec2 offset = record != nullptr ? record->markerOffset : markerOffset;
		if (!::NWorld::GetEntranceCell(world, this, offset.x, offset.y))
			return TOWN_BUILD_ENTRANCE;
	}
	if (building.nKind == TREASURY_KIND)
		return TOWN_BUILD_TREASURY;
	return TOWN_BUILD_OK;
}

bool CAdvMapTown::UpgradeBuilding(const nstl::string &key, bool free)
{
	const auto found = buildings.find(key);
	if (found == buildings.end() || found->second.nLevel >= found->second.nMaxLevel)
		return false;
	IPlayer *owner = GetOwner();
	if (!free)
	{
		if (!IsValid(owner) || CanUpgradeBuilding(GetWorld(), owner->GetResources(), key) != TOWN_BUILD_OK)
			return false;
	}
	MarkChanged();
	ApplyIncomeToOwner(false);
	STownBuilding &building = found->second;
	++building.nLevel;
	IWorld *world = GetWorld();
	const bool slowComputer = world != nullptr && world->GetParamA() == 0 && IsValid(owner) && !owner->IsHuman();
	nBuildCooldown = slowComputer ? 2 : 1;
	OpenDwelling(building.nKind, building.nLevel);
	ApplyIncomeToOwner(true);
	return true;
}

void CAdvMapTown::NewDay(IWorld *)
{
	if (IsValid(GetOwner()) && nBuildCooldown > 0)
		ChangeValue(&nBuildCooldown, nBuildCooldown - 1);
}

// Chunk 3 the number of entries, chunk 4 the number of buckets, the keys in
// chunks (1, i), the values in chunks (2, i), in the order of the saver's
// hash maps (reading them back in that order rebuilds the same table order).
// A bucket count of 0 is no table's: the data is damaged and the table is
// refused (left empty).
void CAdvMapTown::SerializeBuildings(IBinSaver &saver, uint8_t id)
{
	if (!saver.IsReading())
	{
		saver.Add(id, &buildings);
		return;
	}
	buildings.clear();
	if (!saver.StartChunk(id, 1))
		return;
	int32_t count = 0;
	if (saver.GetVersion() > 1)
		saver.DataChunk(3, &count, 4, 1);
	else
		count = saver.CountChunks(1);
	if (count < 0 || !saver.CanHoldElements(count, 2 * NBinSaver::ELEMENT_CHUNK_MIN_BYTES))
		count = 0;
	if (saver.GetVersion() > 3)
	{
		uint32_t buckets = 0;
		saver.DataChunk(4, &buckets, 4, 1);
		if (buckets == 0)
		{
			NPlatform::OutputDebugText("town: damaged building table in saved data (no buckets), the town has no buildings\n");
			saver.FinishChunk();
			return;
		}
		if (buckets <= MAX_LOADED_BUCKETS && nstl::NextHashPrime(buckets) == buckets)
			buildings.set_bucket_count(buckets);
	}
	nstl::vector<nstl::string> keys;
	for (int i = 1; i <= count; ++i)
	{
		keys.push_back(nstl::string());
		saver.Add(1, &keys.back(), i);
	}
	for (int i = 1; i <= count; ++i)
		saver.Add(2, &buildings[keys[size_t(i - 1)]], i);
	saver.FinishChunk();
}
} // namespace NWorld
