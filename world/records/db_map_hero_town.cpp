/*
 * Defines the stored form of hero types, placed heroes and placed towns. Each of the three opens
 * with the part inherited from its base record and adds its own numbered chunks; skill pairs, army
 * stacks and building entries are plain elements nested inside and have no registration of their
 * own. A placed hero or town names its type by reference, so the type's data is not repeated in
 * the placed record.
 */
#include "world/records/db_map_hero_town.h"

#include "misc/class_registry.h"
#include "world/records/db_record_fields.h"

REGISTER_CLASS(NDb::SAdvMapHeroShared::typeID, NDb::SAdvMapHeroShared)
REGISTER_CLASS(NDb::SAdvMapHero::typeID, NDb::SAdvMapHero)
REGISTER_CLASS(NDb::SAdvMapTown::typeID, NDb::SAdvMapTown)
DEFINE_REGISTRATION_UNIT(MapHeroTownRecords)

namespace NDb
{
namespace
{
// The inherited part sits in a struct of its own under chunk 1, so its inner numbers cannot clash
// with the record's: the base of a placed object uses 6, 7 and 8 inside, and heroes and towns use
// 6, 7 and 8 again outside. A record's own chunks have to stay clear of 1.
constexpr SFieldInfo COMMON = {1, "Common", EFieldKind::Struct, MAP_OBJECT_SHARED_FIELDS};
constexpr SFieldInfo PLACEMENT = {1, "Placement", EFieldKind::Struct, MAP_OBJECT_PLACED_FIELDS};

constexpr SFieldInfo SKILL_PAIR_FIELDS[] = {
	{2, "Skill", EFieldKind::RecordRef, {}, &IsRecordOf<SSkill>},
	{1, "Level", EFieldKind::Int},
};
// Wraps a pair as a vector element for chunk 19. Chunk 15 holds a single pair and so uses
// SKILL_PAIR_FIELDS directly.
constexpr SFieldInfo SKILL_PAIR_ITEM[] = {{1, "Pair", EFieldKind::Struct, SKILL_PAIR_FIELDS}};
constexpr SFieldInfo HERO_SHARED_FIELDS[] = {
	COMMON,
	{10, "FirstText", EFieldKind::RecordRef, {}, &IsRecordOf<SText>},
	{14, "SecondText", EFieldKind::RecordRef, {}, &IsRecordOf<SText>},
	{2, "Class", EFieldKind::Int},
	{6, "Speciality", EFieldKind::Int},
	{9, "Level", EFieldKind::Int},
	{12, "Offence", EFieldKind::Int},
	{8, "Defence", EFieldKind::Int},
	{11, "SpellPower", EFieldKind::Int},
	{13, "Knowledge", EFieldKind::Int},
	{15, "FirstSkill", EFieldKind::Struct, SKILL_PAIR_FIELDS},
	{19, "Skills", EFieldKind::Vector, SKILL_PAIR_ITEM},
	{16, "FirstSkillList", EFieldKind::Vector, REFERENCE_ITEM<SSkill>},
	{17, "SecondSkillList", EFieldKind::Vector, REFERENCE_ITEM<SSkill>},
};

constexpr SFieldInfo ARMY_STACK_FIELDS[] = {
	{2, "Creature", EFieldKind::RecordRef, {}, &IsRecordOf<SCreature>},
	{1, "Count", EFieldKind::Int},
};
constexpr SFieldInfo ARMY_STACK_ITEM[] = {{1, "Stack", EFieldKind::Struct, ARMY_STACK_FIELDS}};
constexpr SFieldInfo HERO_FIELDS[] = {
	PLACEMENT,
	{10, "Name", EFieldKind::RecordRef, {}, &IsRecordOf<SText>},
	{7, "Shared", EFieldKind::RecordRef, {}, &IsRecordOf<SAdvMapHeroShared>},
	{6, "Owner", EFieldKind::Int},
	{8, "Parameter", EFieldKind::Int},
	{9, "Army", EFieldKind::Vector, ARMY_STACK_ITEM},
	{13, "FirstWarMachine", EFieldKind::Bool},
	{11, "SecondWarMachine", EFieldKind::Bool},
	{12, "ThirdWarMachine", EFieldKind::Bool},
	{14, "InTavern", EFieldKind::Bool},
};

constexpr SFieldInfo BUILDING_ENTRY_FIELDS[] = {
	{1, "Kind", EFieldKind::Int},
	{3, "InitialLevel", EFieldKind::Int},
	{2, "MaxLevel", EFieldKind::Int},
};
constexpr SFieldInfo BUILDING_ENTRY_ITEM[] = {{1, "Building", EFieldKind::Struct, BUILDING_ENTRY_FIELDS}};
constexpr SFieldInfo TOWN_FIELDS[] = {
	PLACEMENT,
	{6, "Shared", EFieldKind::RecordRef, {}, &IsRecordOf<SAdvMapTownShared>},
	{5, "Owner", EFieldKind::Int},
	{7, "MarkerOffset", EFieldKind::Floats},
	{8, "Specialization", EFieldKind::RecordRef, {}, &IsRecordOf<STownSpecialization>},
	{9, "Buildings", EFieldKind::Vector, BUILDING_ENTRY_ITEM},
};
} // namespace

REGISTER_RECORD_SOURCE(SAdvMapHeroShared, "SAdvMapHeroShared", HERO_SHARED_FIELDS)
REGISTER_RECORD_SOURCE(SAdvMapHero, "SAdvMapHero", HERO_FIELDS)
REGISTER_RECORD_SOURCE(SAdvMapTown, "SAdvMapTown", TOWN_FIELDS)

int SHeroSkillPair::Serialize(IBinSaver &saver)
{
	saver.Add(1, &level);
	saver.AddRecordRef(2, &skill);
	return 0;
}

int SAdvMapHeroShared::Serialize(IBinSaver &saver)
{
	// The base goes first because the inherited part is chunk 1 and the chunks are written in
	// rising order.
	saver.AddBase<SAdvMapObjectBaseShared>(this);
	saver.Add(2, &heroClass);
	saver.Add(6, &speciality);
	// Offence, defence, spell power and knowledge are chunks 12, 8, 11 and 13, with the level at 9
	// among them. All are int32_t, so the compiler would not notice exchanged numbers.
	saver.Add(8, &defence);
	saver.Add(9, &level);
	saver.AddRecordRef(10, &firstText);
	saver.Add(11, &spellPower);
	saver.Add(12, &offence);
	saver.Add(13, &knowledge);
	saver.AddRecordRef(14, &secondText);
	saver.Add(15, &firstSkill);
	saver.Add(16, &firstSkillList);
	saver.Add(17, &secondSkillList);
	saver.Add(19, &skills);
	return 0;
}

int SHeroArmyStack::Serialize(IBinSaver &saver)
{
	saver.Add(1, &count);
	saver.AddRecordRef(2, &creature);
	return 0;
}

int SAdvMapHero::Serialize(IBinSaver &saver)
{
	saver.AddBase<SAdvMapObjectBase>(this);
	saver.Add(6, &owner);
	saver.AddRecordRef(7, &shared);
	saver.Add(8, &parameter);
	saver.Add(9, &army);
	saver.AddRecordRef(10, &name);
	// The names and numbers of the machine bytes run differently: the first is 13, the second 11,
	// the third 12. HERO_FIELDS pairs them the same way.
	saver.Add(11, &secondWarMachine);
	saver.Add(12, &thirdWarMachine);
	saver.Add(13, &firstWarMachine);
	saver.Add(14, &inTavern);
	return 0;
}

int STownBuildingEntry::Serialize(IBinSaver &saver)
{
	saver.Add(1, &kind);
	// The maximum has the lower number and comes before the initial level, though the struct
	// declares them the other way round.
	saver.Add(2, &maxLevel);
	saver.Add(3, &initialLevel);
	return 0;
}

int SAdvMapTown::Serialize(IBinSaver &saver)
{
	saver.AddBase<SAdvMapObjectBase>(this);
	saver.Add(5, &owner);
	saver.AddRecordRef(6, &shared);
	saver.Add(7, &markerOffset);
	saver.AddRecordRef(8, &specialization);
	saver.Add(9, &buildings);
	return 0;
}
} // namespace NDb
