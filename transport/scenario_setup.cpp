/*
 * Builds the starting world of a game from fixed tables and a map record. SetupScenario sets the
 * floating-point mode and checks that the database holds what it needs before it makes anything.
 * It then creates the tracker, the world and two players, fills in the map, and adds heroes or the
 * campaign introduction depending on the map number. The results reach the caller's SScenarioSetup
 * only at the end, so a failed check leaves it untouched.
 */
#include "transport/scenario_setup.h"

#include <cfenv>
#include <string>
#include <iterator>

#include "console/console_stream.h"
#include "fileio/resource_db.h"
#include "world/advmap/dialog_entries.h"
#include "world/game/world_objectives.h"
#include "world/game/world_population.h"
#include "world/kingdom/hero_visit_entry.h"
#include "world/kingdom/player.h"
#include "world/kingdom/world_log.h"
#include "world/records/db_creature.h"
#include "world/records/db_external_records.h"
#include "world/records/value_records.h"

namespace NWorld
{
namespace
{
// Army A: one stack per creature record, four weeks of its growth each.
constexpr int32_t ARMY_CREATURES[] = {14, 13, 9, 8, 11, 4, 5};
constexpr int32_t ARMY_WEEKS = 4;
// The war machines by slot 0 to 3.
constexpr int32_t WAR_MACHINE_CREATURES[] = {29, 30, 31, 32};
constexpr int32_t FIRST_CHARACTER = 26;
constexpr int32_t SECOND_CHARACTER = 27;
// FindMissingScenarioRecord checks this list and not the hero constants below, so a portrait given
// to a hero there must be listed here too.
constexpr int32_t PORTRAITS[] = {1248, 1249, 1250, 1251, 1252, 1253};

// The four heroes of the scenario (game content: their names and portraits).
struct SScenarioHero
{
	const char16_t *name;
	int32_t firstPortrait;
	int32_t secondPortrait;
};
const SScenarioHero FIRST_HERO = {u"Aldric Stormhold", 1248, 1251};
const SScenarioHero SECOND_HERO = {u"Mirela of the Reeds", 1249, 1252};
const SScenarioHero THIRD_HERO = {u"Corvin Ashmantle", 1250, 1253};
const SScenarioHero FOURTH_HERO = {u"Ysolde Brackenfell", 1248, 1251};
// The same hero as FOURTH_HERO with portraits 1250 and 1253, for maps other than the duel and
// campaign maps that leave player 2 without a hero.
const SScenarioHero LONE_FOURTH_HERO = {u"Ysolde Brackenfell", 1250, 1253};

constexpr int32_t CUTSCENE_INTRODUCTION = 1;
const char16_t MISSION_TITLE[] = u"<font face=Impact size=24>The Broken Crown";
const char16_t MISSION_TEXT[] = u"The old king is dead and his crown lies broken. Gather an army, hold your towns and "
								u"drive the pretenders from the valley.\n\n<color=yellow>Objectives:</color>\n"
								u"- Defeat every enemy hero.\n- Take every enemy town.";
constexpr int32_t MISSION_OBJECTIVES[] = {0, 1};

// Starting resources: Wood, Ore, Mercury, Crystal, Sulfur, Gems, Gold.
const SResources STARTING_RESOURCES(20, 20, 10, 10, 10, 10, 20000);

template <class T> T *GetRecord(int32_t record)
{
	return dynamic_cast<T *>(NDb::GetRecordObject(T::typeID, record));
}

// The part the scenario's heroes share; AddHero fills in the name and the portraits on a copy.
SHeroInfo MakeHeroTemplate()
{
	SHeroInfo info;
	info.nOffence = 1;
	info.nDefence = 2;
	info.nSpellPower = 1;
	info.nKnowledge = 1;
	info.pFirstCharacter = GetRecord<NDb::SCharacter>(FIRST_CHARACTER);
	info.pSecondCharacter = GetRecord<NDb::SCharacter>(SECOND_CHARACTER);
	return info;
}

nstl::vector<SCreatureInfo> MakeArmyA()
{
	nstl::vector<SCreatureInfo> army;
	for (int32_t record : ARMY_CREATURES)
	{
		SCreatureInfo stack;
		stack.pCreature = GetRecord<NDb::SCreature>(record);
		// A weekly growth of 8, for instance, gives a stack of 32. Without a creature record the
		// stack is still added, with a count of 0, so the army keeps its seven entries.
		stack.nCount = ARMY_WEEKS * (stack.pCreature ? stack.pCreature->weeklyGrowth : 0);
		army.push_back(stack);
	}
	return army;
}

nstl::vector<SWarMachineInfo> MakeWarMachines()
{
	nstl::vector<SWarMachineInfo> machines;
	for (int32_t slot = 0; slot < int32_t(std::size(WAR_MACHINE_CREATURES)); ++slot)
	{
		SWarMachineInfo machine;
		machine.pCreature = GetRecord<NDb::SCreature>(WAR_MACHINE_CREATURES[slot]);
		// The kind is the index in WAR_MACHINE_CREATURES, so creature 29 gets kind 0 and creature
		// 32 kind 3; reordering that table changes the kinds.
		machine.nKind = slot;
		machines.push_back(machine);
	}
	return machines;
}

// The members load their records while the object is being made, so it must not be made before the
// record check has passed.
struct SStartingContent
{
	SHeroInfo hero = MakeHeroTemplate();
	nstl::vector<SCreatureInfo> army = MakeArmyA();
	nstl::vector<SWarMachineInfo> warMachines = MakeWarMachines();

	void AddHero(CWorld *world, IPlayer *player, const SScenarioHero &which, const TCell &tile, bool withArmy) const
	{
		SHeroInfo info = hero;
		info.wszName = which.name;
		info.pFirstPortrait = GetRecord<NDb::STexture>(which.firstPortrait);
		info.pSecondPortrait = GetRecord<NDb::STexture>(which.secondPortrait);
		// A hero without an army gets an empty stack list but still receives the war machines.
		const nstl::vector<SCreatureInfo> none;
		CreateHero(world, player, info, withArmy ? army : none, warMachines, tile, 0);
	}
};

void AddCampaignIntroduction(CWorld *world, IPlayer *first, bool skipCutscene)
{
	CRMVersionTracker *tracker = world->GetVersionTracker();
	CWorldLogList *log = world->GetWorldLog();
	// The cut scene is logged ahead of the mission dialog. Skipping it leaves the dialog and the
	// objectives in place.
	if (!skipCutscene)
		log->Add(new CCutSceneLogEntry(tracker, first, CUTSCENE_INTRODUCTION));
	log->Add(new CHeroVisitDialogLogEntry(tracker, first, nullptr, MISSION_TITLE, MISSION_TEXT));
	if (IWorldObjectives *objectives = world->GetObjectives())
		objectives->SetObjectives(nstl::vector<int32_t>(std::begin(MISSION_OBJECTIVES), std::end(MISSION_OBJECTIVES)));
}

// In the database: read from a database file, not a stand-in made on a miss.
template <class T> bool HasRecord(int32_t record)
{
	const NDb::SRecordSlot *slot = NDb::FindRecordSlot(T::typeID, record);
	// A loaded record with the right number but another class counts as missing too.
	return slot != nullptr && slot->bLoaded && dynamic_cast<T *>(slot->pRecord.GetPtr()) != nullptr;
}

nstl::string RecordName(const char *className, int32_t record)
{
	return nstl::string(className) + " " + nstl::string(std::to_string(record).c_str());
}
} // namespace

void SetGameFloatingPointMode()
{
	// Float arithmetic runs in single precision on the vector unit, so only
	// the rounding and the exception masks remain to be set.
	std::fesetround(FE_TONEAREST);
	std::feclearexcept(FE_ALL_EXCEPT);
#if defined(__GLIBC__)
	// This call is a glibc extension; on other platforms the function leaves the exception masks
	// as it finds them.
	fedisableexcept(FE_ALL_EXCEPT);
#endif
}

// Only the map check depends on the argument. The characters, portraits and creatures are required
// for every map, the campaign map included, although no starting hero is added there.
nstl::string FindMissingScenarioRecord(int32_t map)
{
	if (!HasRecord<NDb::SAdvMapDesc>(map))
		return RecordName("SAdvMapDesc", map);
	for (int32_t record : {FIRST_CHARACTER, SECOND_CHARACTER})
		if (!HasRecord<NDb::SCharacter>(record))
			return RecordName("SCharacter", record);
	for (int32_t record : PORTRAITS)
		if (!HasRecord<NDb::STexture>(record))
			return RecordName("STexture", record);
	for (int32_t record : ARMY_CREATURES)
		if (!HasRecord<NDb::SCreature>(record))
			return RecordName("SCreature", record);
	for (int32_t record : WAR_MACHINE_CREATURES)
		if (!HasRecord<NDb::SCreature>(record))
			return RecordName("SCreature", record);
	return nstl::string();
}

bool SetupScenario(int32_t map, int32_t difficulty, SScenarioSetup *setup, bool skipCutscene)
{
	SetGameFloatingPointMode();
	const nstl::string missing = FindMissingScenarioRecord(map);
	if (!missing.empty())
	{
		GetConsoleOut() << EConsoleColor::Red << "Can't start map " << int(map) << ": the game data lacks record "
						<< missing << CConsoleStream::EndLine;
		// Nothing has been created yet, and the caller's setup keeps its old contents.
		return false;
	}
	NDb::SAdvMapDesc *mapDesc = GetRecord<NDb::SAdvMapDesc>(map);
	CObj<CRMVersionTracker> tracker = CreateVersionTracker();
	CObj<CWorld> world = CreateWorld(tracker, difficulty, 0);
	IPlayer *first = CreatePlayer(world, 1, PLAYER_HUMAN);
	IPlayer *second = CreatePlayer(world, 2, PLAYER_COMPUTER);
	// The map goes in before the starting heroes, because the checks below add a hero only to a
	// player who has none by then.
	PopulateWorldFromMap(world, map, false);
	first->InitExploredMaps(world);
	second->InitExploredMaps(world);

	const SStartingContent content;
	if (map == SCENARIO_DUEL_MAP)
	{
		// On this map the heroes are added without looking at what the players already have.
		// Player 1 gets three, the third without an army, and player 2 gets one.
		content.AddHero(world, first, FIRST_HERO, TCell(2, 5), true);
		content.AddHero(world, first, SECOND_HERO, TCell(5, 5), true);
		content.AddHero(world, first, THIRD_HERO, TCell(10, 9), false);
		content.AddHero(world, second, FOURTH_HERO, TCell(8, 5), true);
	}
	else if (map == SCENARIO_CAMPAIGN_MAP)
		AddCampaignIntroduction(world, first, skipCutscene);
	else
	{
		// Each player is checked separately: if the map gave only player 1 a hero, player 2 still
		// gets one at (8, 5) and player 1 gets nothing more.
		if (first->GetHeroes().empty())
			content.AddHero(world, first, THIRD_HERO, TCell(2, 5), true);
		if (second->GetHeroes().empty())
			content.AddHero(world, second, LONE_FOURTH_HERO, TCell(8, 5), true);
	}
	second->SetResources(STARTING_RESOURCES);
	first->SetResources(STARTING_RESOURCES);

	setup->pMap = mapDesc;
	// A setup used before would otherwise keep the players of its earlier world in front of the
	// new ones.
	setup->players.clear();
	setup->players.push_back(first);
	setup->players.push_back(second);
	setup->pWorld = world;
	setup->pTracker = tracker;
	// Committed last, once the heroes, log entries and resources are in place.
	tracker->CommitVersion();
	return true;
}
} // namespace NWorld
