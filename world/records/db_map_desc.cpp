/*
 * Gives the map description and the records around it their field tables, their chunk layouts and
 * a few derived answers. A map carries its cycles and town entries as nested elements with a
 * Serialize of their own, whereas objects, weather and birds are references to separate records.
 * The remaining functions only compute: the group of a monster kind, a valid start floor and the
 * number of birds.
 */
#include "world/records/db_map_desc.h"

#include "misc/class_registry.h"
#include "world/records/db_record_fields.h"

REGISTER_CLASS(NDb::SAdvMapWeather::typeID, NDb::SAdvMapWeather)
REGISTER_CLASS(NDb::SAdvMapBirds::typeID, NDb::SAdvMapBirds)
REGISTER_CLASS(NDb::SAdvMapSharedGroup::typeID, NDb::SAdvMapSharedGroup)
REGISTER_CLASS(NDb::SAdvMapDesc::typeID, NDb::SAdvMapDesc)
DEFINE_REGISTRATION_UNIT(MapDescRecords)

namespace NDb
{
namespace
{
// Rows need not stand in chunk order: here the effect, chunk 2, precedes the value, chunk 1, while
// Serialize goes 1, then 2. Match a row to its member by number.
constexpr SFieldInfo WEATHER_FIELDS[] = {
	{2, "Effect", EFieldKind::RecordRef, {}, &IsRecordOf<SEffect>},
	{1, "Value", EFieldKind::Float},
};
constexpr SFieldInfo BIRDS_FIELDS[] = {
	{1, "FirstValue", EFieldKind::Int},
	{2, "SecondValue", EFieldKind::Float},
	{3, "Model", EFieldKind::RecordRef, {}, &IsRecordOf<SModel>},
	{4, "AnimSet", EFieldKind::RecordRef, {}, &IsRecordOf<SAnimSet>},
};
constexpr SFieldInfo GROUP_FIELDS[] = {{2, "Members", EFieldKind::Vector, REFERENCE_ITEM<SAdvMapObjectBaseShared>}};

constexpr SFieldInfo CYCLE_FIELDS[] = {
	{2, "Position", EFieldKind::Int},
	{1, "Step", EFieldKind::Int},
};
// A vector of structs takes a one-row item table that wraps the element's own fields; a vector of
// references takes REFERENCE_ITEM instead.
constexpr SFieldInfo CYCLE_ITEM[] = {{1, "Cycle", EFieldKind::Struct, CYCLE_FIELDS}};
constexpr SFieldInfo TOWN_ENTRY_FIELDS[] = {
	{7, "Town", EFieldKind::RecordRef, {}, &IsRecordOf<SAdvMapTown>},
	{10, "FirstFlag", EFieldKind::Bool},
	{6, "SecondFlag", EFieldKind::Bool},
	{9, "FirstValue", EFieldKind::Int},
	{8, "SecondValue", EFieldKind::Int},
};
constexpr SFieldInfo TOWN_ENTRY_ITEM[] = {{1, "Entry", EFieldKind::Struct, TOWN_ENTRY_FIELDS}};
constexpr SFieldInfo DESC_FIELDS[] = {
	{2, "SizeX", EFieldKind::Int},
	{3, "SizeY", EFieldKind::Int},
	{7, "HasSecondFloor", EFieldKind::Bool},
	{24, "StartFloor", EFieldKind::Int},
	{8, "Objects", EFieldKind::Vector, REFERENCE_ITEM<SAdvMapObjectBase>},
	{4, "AmbientLight", EFieldKind::RecordRef, {}, &IsRecordOf<SAmbientLight>},
	{10, "FirstText", EFieldKind::RecordRef, {}, &IsRecordOf<SText>},
	{12, "SecondText", EFieldKind::RecordRef, {}, &IsRecordOf<SText>},
	{14, "Cycles", EFieldKind::Vector, CYCLE_ITEM},
	{13, "RandomCycles", EFieldKind::Bool},
	{15, "Parameter", EFieldKind::Int},
	{17, "TownEntries", EFieldKind::Vector, TOWN_ENTRY_ITEM},
	{18, "Birds", EFieldKind::RecordRef, {}, &IsRecordOf<SAdvMapBirds>},
	{20, "BirdsDensity", EFieldKind::Int},
	{22, "Weather", EFieldKind::Vector, REFERENCE_ITEM<SAdvMapWeather>},
	{23, "Wind", EFieldKind::RecordRef, {}, &IsRecordOf<SWind>},
};
} // namespace

REGISTER_RECORD_SOURCE(SAdvMapWeather, "SAdvMapWeather", WEATHER_FIELDS)
REGISTER_RECORD_SOURCE(SAdvMapBirds, "SAdvMapBirds", BIRDS_FIELDS)
REGISTER_RECORD_SOURCE(SAdvMapSharedGroup, "SAdvMapSharedGroup", GROUP_FIELDS)
REGISTER_RECORD_SOURCE(SAdvMapDesc, "SAdvMapDesc", DESC_FIELDS)

int32_t GetRandomMonsterGroup(int32_t monsterKind)
{
	// Kinds 14 to 20 shift down by 7, so 14 gives group 7 and 20 gives group 13.
	if (monsterKind >= 14 && monsterKind <= 20)
		return monsterKind - 7;
	// Kind 21 breaks the run: the shift would give 14, but its group is 19.
	return monsterKind == 21 ? 19 : 0;
}

int SAdvMapWeather::Serialize(IBinSaver &saver)
{
	saver.Add(1, &value);
	saver.AddRecordRef(2, &effect);
	return 0;
}

int SAdvMapBirds::Serialize(IBinSaver &saver)
{
	saver.Add(1, &firstValue);
	saver.Add(2, &secondValue);
	saver.AddRecordRef(3, &model);
	saver.AddRecordRef(4, &animSet);
	return 0;
}

int SAdvMapSharedGroup::Serialize(IBinSaver &saver)
{
	saver.Add(2, &members);
	return 0;
}

int SAdvMapCycle::Serialize(IBinSaver &saver)
{
	saver.Add(1, &step);
	saver.Add(2, &position);
	return 0;
}

int SAdvMapTownEntry::Serialize(IBinSaver &saver)
{
	// In each pair the second member has the lower number (flags 6 and 10, values 8 and 9). The
	// members of a pair share a type, so mixing them up would compile.
	saver.Add(6, &secondFlag);
	saver.AddRecordRef(7, &town);
	saver.Add(8, &secondValue);
	saver.Add(9, &firstValue);
	saver.Add(10, &firstFlag);
	return 0;
}

// Without a second floor GetFloorCount is 1, so a stored start floor of 1 fails the test and gives
// 0, as does a negative one.
int SAdvMapDesc::GetViewStartFloor() const { return startFloor >= 0 && startFloor < GetFloorCount() ? startFloor : 0; }

int32_t SAdvMapDesc::GetBirdCount() const
{
	if (!birds || birdsDensity <= 0)
		return 0;
	// The product is taken in 64 bits before the division: 500 x 500 tiles at density 10000 make
	// 2,500,000,000, too much for int32_t, yet only 2,500,000 birds. The division truncates, so
	// 176 x 176 tiles at density 10 give 309, and a product below 1000 gives none.
	const int64_t count = static_cast<int64_t>(sizeX) * sizeY * birdsDensity / 1000;
	// A count beyond int32_t becomes 0 rather than the largest value, so the cast cannot cut off
	// digits.
	return count > 0 && count <= INT32_MAX ? static_cast<int32_t>(count) : 0;
}

int SAdvMapDesc::Serialize(IBinSaver &saver)
{
	// Chunks go in rising order here, unlike the rows of DESC_FIELDS, where the start floor, chunk
	// 24, comes fourth. A new chunk belongs at the place its number gives it.
	saver.Add(2, &sizeX);
	saver.Add(3, &sizeY);
	saver.AddRecordRef(4, &ambientLight);
	saver.Add(7, &hasSecondFloor);
	saver.Add(8, &objects);
	saver.AddRecordRef(10, &firstText);
	saver.AddRecordRef(12, &secondText);
	saver.Add(13, &randomCycles);
	saver.Add(14, &cycles);
	saver.Add(15, &parameter);
	saver.Add(17, &townEntries);
	saver.AddRecordRef(18, &birds);
	saver.Add(20, &birdsDensity);
	saver.Add(22, &weather);
	saver.AddRecordRef(23, &wind);
	saver.Add(24, &startFloor);
	return 0;
}
} // namespace NDb
