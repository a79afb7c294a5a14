// The heroes of a new world: from the map's placed hero records, and at a
// tile for the hero deployment and the game set-up.
#include "world/game/world_population.h"

#include "console/console_stream.h"
#include "fileio/resource_db.h"
#include "fileio/text_records.h"
#include "world/advmap/map_object_creators.h"
#include "world/kingdom/creature.h"
#include "world/kingdom/hero.h"
#include "world/kingdom/war_machine.h"
#include "world/records/db_map_hero_town.h"
#include "world/records/db_skill.h"
#include "world/rules/cell_geometry.h"
#include "world/state/player_interface.h"
#include "world/state/version_tracker.h"

namespace NWorld
{
namespace
{
// The records every hero built from a map record shows (game content).
constexpr int32_t HERO_FIRST_CHARACTER = 26;
constexpr int32_t HERO_SECOND_CHARACTER = 27;
constexpr int32_t HERO_FIRST_PORTRAIT = 1248;
constexpr int32_t HERO_SECOND_PORTRAIT = 1251;
// The war machines of a hero from a map record: creature record and kind.
constexpr int32_t MACHINE_ALWAYS = 30;
// The kinds run with the creature records: records 29, 30, 31 and 32 carry kinds 0, 1, 2 and 3. A
// changed record number needs its kind checked with it.
constexpr int32_t MACHINE_ALWAYS_KIND = 1;
constexpr int32_t MACHINE_FIRST = 29;
constexpr int32_t MACHINE_FIRST_KIND = 0;
constexpr int32_t MACHINE_SECOND = 31;
constexpr int32_t MACHINE_SECOND_KIND = 2;
constexpr int32_t MACHINE_THIRD = 32;
constexpr int32_t MACHINE_THIRD_KIND = 3;
// What a deployed hero is and the skill it starts with.
constexpr int32_t DEPLOYED_HERO_CLASS = 1;
constexpr int32_t DEPLOYED_HERO_SKILL = 51;

// The lookup goes by T's own typeID. The cast yields null when the object found is of another
// type, so the result can be null.
template <class T> T *FindRecord(int32_t number) { return dynamic_cast<T *>(NDb::GetRecordObject(T::typeID, number)); }

// Appends without looking for the same skill already in the list, so the order of the calls is the
// order of the hero's skills.
void AddSkill(SHeroInfo *info, NDb::SSkill *skill, int32_t level)
{
	SHeroSkill entry;
	entry.pSkill = skill;
	entry.nLevel = level;
	info->skills.push_back(entry);
}

// The description of the hero of a placed record.
SHeroInfo MakeHeroInfo(const NDb::SAdvMapHero *record)
{
	SHeroInfo info;
	info.pFirstCharacter = FindRecord<NDb::SCharacter>(HERO_FIRST_CHARACTER);
	info.pSecondCharacter = FindRecord<NDb::SCharacter>(HERO_SECOND_CHARACTER);
	info.pFirstPortrait = FindRecord<NDb::STexture>(HERO_FIRST_PORTRAIT);
	info.pSecondPortrait = FindRecord<NDb::STexture>(HERO_SECOND_PORTRAIT);
	// Without a type record the attributes, level, class, speciality and skills keep the defaults
	// of SHeroInfo, while the looks, terrain, price and name are still filled in.
	if (const NDb::SAdvMapHeroShared *type = record->shared.GetPtr())
	{
		info.nOffence = type->offence;
		info.nDefence = type->defence;
		info.nSpellPower = type->spellPower;
		info.nKnowledge = type->knowledge;
		info.nLevel = type->level;
		info.nClass = type->heroClass;
		info.nSpeciality = type->speciality;
		// A slot without a skill record or with level 0 counts as empty. The first skill goes in
		// ahead of the list, so it is entry 0 whenever it is set.
		if (type->firstSkill.skill && type->firstSkill.level != 0)
			AddSkill(&info, type->firstSkill.skill, type->firstSkill.level);
		for (const NDb::SHeroSkillPair &pair : type->skills)
			if (pair.skill && pair.level != 0)
				AddSkill(&info, pair.skill, pair.level);
	}
	info.nNativeTerrain = record->parameter;
	info.nPrice = SHeroInfo::HIRE_PRICE;
	// A missing text record and an empty text both lead to the default name.
	if (record->name && !record->name->wszText.empty())
		info.wszName = record->name->wszText;
	else
		info.wszName = DEFAULT_HERO_NAME;
	return info;
}

void AddStack(CHero *hero, CRMVersionTracker *tracker, const SCreatureInfo &info)
{
	// A stack the army has no room for is dropped with this reference.
	const CObj<CCreature> stack = CreateCreature(tracker, info);
	hero->AddCreatures(stack, -1);
}

void AddMachine(CHero *hero, CRMVersionTracker *tracker, const SWarMachineInfo &info)
{
	const CObj<CWarMachine> machine = CreateWarMachine(tracker, info);
	hero->AddWarMachine(machine);
}

// Builds the description from a record number and a kind, leaves its other fields at their
// defaults and hands it to the overload above.
void AddMachine(CHero *hero, CRMVersionTracker *tracker, int32_t creature, int32_t kind)
{
	SWarMachineInfo info;
	info.pCreature = FindRecord<NDb::SCreature>(creature);
	info.nKind = kind;
	AddMachine(hero, tracker, info);
}
} // namespace

// Returns null, with no hero created, when the world, the record or the owning player is missing.
// Otherwise the hero is built first and then wrapped in its map object, which is entered in the
// world's hero list. Unlike CreateHero, this function does not itself add the object to a floor.
IAdvMapHero *CreateMapHero(IWorld *world, NDb::SAdvMapHero *record, const SMapPlacement &placement)
{
	if (world == nullptr || record == nullptr)
		return nullptr;
	IPlayer *owner = world->GetPlayer(record->owner);
	if (!IsValid(owner))
	{
		// Map data naming a player the game did not create: the hero is left out.
		GetConsoleOut() << EConsoleColor::Yellow << "hero " << int(record->GetRecordNumber()) << " skipped: player "
						<< int(record->owner) << " is not in the game" << CConsoleStream::EndLine;
		return nullptr;
	}
	CRMVersionTracker *tracker = world->GetVersionTracker();
	CHero *hero = CreateHeroForPlayer(owner, tracker, MakeHeroInfo(record));
	// The description is made afresh for each stack, so nothing carries over from the one before.
	for (const NDb::SHeroArmyStack &stack : record->army)
	{
		SCreatureInfo info;
		info.nCount = stack.count;
		info.pCreature = stack.creature;
		AddStack(hero, tracker, info);
	}
	AddMachine(hero, tracker, MACHINE_ALWAYS, MACHINE_ALWAYS_KIND);
	// Each flag adds its own machine independently of the others. With only secondWarMachine set,
	// the hero gets records 30 and 31, of kinds 1 and 2.
	if (record->firstWarMachine != 0)
		AddMachine(hero, tracker, MACHINE_FIRST, MACHINE_FIRST_KIND);
	if (record->secondWarMachine != 0)
		AddMachine(hero, tracker, MACHINE_SECOND, MACHINE_SECOND_KIND);
	if (record->thirdWarMachine != 0)
		AddMachine(hero, tracker, MACHINE_THIRD, MACHINE_THIRD_KIND);
	IAdvMapHero *mapHero = ConstructMapHero(world, hero, record, placement);
	// Without a map object only this registration is left out; the skill effects below are still
	// applied.
	if (mapHero != nullptr)
		world->AddHero(mapHero);
	// Comes last, so that the effects meet a hero that already has its stacks and machines.
	hero->ApplyAllSkillEffects(world);
	return mapHero;
}

IAdvMapHero *CreateHero(IWorld *world, IPlayer *player, const SHeroInfo &info, const nstl::vector<SCreatureInfo> &creatures,
	const nstl::vector<SWarMachineInfo> &warMachines, const TCell &tile, int floor)
{
	// The floor is looked up only when there is a world, so a null world and an unknown floor end
	// in the same test below, before any hero exists.
	IAdvMapFloor *mapFloor = world != nullptr ? world->GetFloor(floor) : nullptr;
	if (mapFloor == nullptr || !IsValid(player))
		return nullptr;
	// The caller's description is const, so a copy is changed. Its class and price are overwritten
	// whatever the caller set, and the starting skill goes behind the caller's own: two skills
	// given make three, the last at level 1.
	SHeroInfo description = info;
	description.nClass = DEPLOYED_HERO_CLASS;
	description.nPrice = SHeroInfo::HIRE_PRICE;
	AddSkill(&description, NDb::Get<NDb::SSkill>(DEPLOYED_HERO_SKILL), 1);
	CRMVersionTracker *tracker = world->GetVersionTracker();
	CHero *hero = CreateHeroForPlayer(player, tracker, description);
	for (const SCreatureInfo &stack : creatures)
		AddStack(hero, tracker, stack);
	for (const SWarMachineInfo &machine : warMachines)
		AddMachine(hero, tracker, machine);
	SMapPlacement placement;
	// The position is worked out from this floor's terrain, so the terrain and nFloor must belong
	// to the same floor.
	placement.vPosition = TileToWorldOnFloor(tile, mapFloor->GetTerrain());
	placement.nFloor = floor;
	// No placed record stands behind this hero, hence the null. The local reference holds the
	// object while the floor and the world take it in.
	const CObj<IAdvMapHero> mapHero = ConstructMapHero(world, hero, nullptr, placement);
	// Uses the view radius the hero reports at this point, before ApplyAllSkillEffects has run.
	player->RevealArea(floor, tile.x, tile.y, hero->GetViewRadius(), true);
	if (IsValid(mapHero))
	{
		mapFloor->AddObject(mapHero);
		world->AddHero(mapHero);
	}
	hero->ApplyAllSkillEffects(world);
	return mapHero;
}
} // namespace NWorld
