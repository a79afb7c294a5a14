// The clock of the adventure map: turns in player order, days, weeks with
// their kinds chosen by the three cycle counters, weekly monsters, incomes,
// and the steps of walking heroes as the world time passes.
#include "fileio/bin_saver.h"
#include "world/advmap/adv_map_monster.h"
#include "world/advmap/move_along_path_cmd.h"
#include "world/advmap/movement_rules.h"
#include "world/game/world.h"
#include "world/kingdom/hero.h"
#include "world/kingdom/hero_visit_entry.h"
#include "world/kingdom/world_log.h"
#include "world/rules/cell_geometry.h"
#include "world/rules/terrain_info.h"
#include "world/rules/world_rules.h"
#include "world/state/player_interface.h"
#include "world/state/version_tracker.h"

namespace NWorld
{
namespace
{
// Week kinds by (phase0 * 5 + phase1) * 5 + phase2; the entries not listed are 0.
struct SWeekEntry
{
	// Packs the three phases as digits of a base-5 number: phases 1, 4, 1 give (1 * 5 + 4) * 5 + 1
	// = 46, which is kind 11 below.
	int index;
	int32_t kind;
};
constexpr SWeekEntry SPECIAL_WEEKS[] = {
	{0, 1}, {4, 5}, {11, 7}, {20, 3}, {24, 6}, {35, 8}, {40, 9}, {41, 10},
	{45, 12}, {46, 11}, {70, 13}, {100, 4}, {104, 6}, {120, 6}, {124, 2},
};
constexpr int PHASES = 5;

// r taken as unsigned is at most 21474836: about one free cell in 200.
bool DrawsMonster(int32_t r) { return int64_t(double(uint32_t(r)) * 4.656612874161595e-08) == 0; }

// The weekly spawn makes wandering bands of the adventure map; tests put
// spawners of their own in its place.
TMonsterSpawner monsterSpawner = &SpawnAdvMapMonster;
} // namespace

// Hands back the spawner it replaces, so a test can restore it afterwards. The setting is shared
// by all worlds of the process; null turns spawning off.
TMonsterSpawner SetMonsterSpawner(TMonsterSpawner spawner)
{
	const TMonsterSpawner previous = monsterSpawner;
	monsterSpawner = spawner;
	return previous;
}

int32_t GetWeekKindOfPhases(int32_t phase0, int32_t phase1, int32_t phase2)
{
	// Without the range check a bad phase would alias a valid entry: 0, 7, 0 would give 35, the
	// index of 1, 2, 0.
	if (phase0 < 0 || phase0 >= PHASES || phase1 < 0 || phase1 >= PHASES || phase2 < 0 || phase2 >= PHASES)
		return 0;
	const int index = (phase0 * PHASES + phase1) * PHASES + phase2;
	for (const SWeekEntry &entry : SPECIAL_WEEKS)
		if (entry.index == index)
			return entry.kind;
	return 0;
}

// Makes a phase that climbs and falls again over positions 0 to 79: 45 gives 4, 57 gives 8 - 5 = 3
// and 79 gives 8 - 7 = 1. The position must already be wrapped into that range, as AdvanceCycles
// does.
int32_t GetCyclePhase(int32_t position)
{
	const int32_t phase = position / 10;
	return phase > 4 ? 8 - phase : phase;
}

// ---- Turns and days ----------------------------------------------------------------

void CWorld::EndTurn()
{
	// Objectives and defeat are judged before the turn passes on, so they see the state the ending
	// player leaves behind.
	CheckGameState();
	if (players.empty())
		return;
	NextPlayer();
	// Being back at the first player means the round is complete. With a single player each turn
	// ends the day.
	if (pCurrentPlayer.GetPtr() == players[0].GetPtr())
		NewDay();
	MarkChanged();
}

void CWorld::NextPlayer()
{
	if (players.empty())
		return;
	// Stays 0 if the current player is not in the list, so the order restarts with the first
	// player.
	size_t next = 0;
	for (size_t i = 0; i < players.size(); ++i)
		if (players[i].GetPtr() == pCurrentPlayer.GetPtr())
		{
			// The remainder wraps the last player to the first: with three players, index 2 leads
			// to (2 + 1) % 3 = 0.
			next = (i + 1) % players.size();
			break;
		}
	MarkChanged();
	pCurrentPlayer = players[next].GetPtr();
}

void CWorld::NewDay()
{
	MarkChanged();
	++nDay;
	// Must come before the weekly update, because NewWeek picks the week kind from the phases set
	// here.
	AdvanceCycles();
	if (nDay % DAYS_PER_WEEK == 0)
		WeeklyUpdate();
	// Works on a copy, so the loops below stay valid if a hero's or town's new day changes the
	// player list. The hero and town lists are copied for the same reason.
	const nstl::vector<CObj<IPlayer>> playersNow = players;
	for (const CObj<IPlayer> &player : playersNow)
		if (IsValid(player))
			for (const CObj<CHero> &hero : nstl::vector<CObj<CHero>>(player->GetHeroes()))
				if (IsValid(hero))
					hero->NewDay(nWeekKind);
	for (const CObj<IPlayer> &player : playersNow)
		if (IsValid(player))
			for (const CPtr<IAdvMapTown> &town : nstl::vector<CPtr<IAdvMapTown>>(player->GetTowns()))
				if (IsValid(town))
					town->NewDay(this);
	// Comes after the heroes' and towns' new day, so the income paid just below reflects their
	// state of today.
	RecomputeIncome();
	for (const CObj<IPlayer> &player : playersNow)
		if (IsValid(player))
		{
			SResources resources = player->GetResources();
			resources += player->GetIncome();
			player->SetResources(resources);
		}
	MarkChanged();
}

void CWorld::AdvanceCycles()
{
	MarkChanged();
	for (SCycleCounter &cycle : cycles)
	{
		// A non-negative remainder: a negative step turns the position back
		// through 79 instead of leaving the table.
		int64_t position = (int64_t(cycle.nPosition) + int64_t(cycle.nStep)) % CYCLE_LENGTH;
		// The remainder in C++ takes the sign of the dividend: position 3 with step -5 gives -2,
		// which becomes 78. The sum is formed in 64 bits so that large steps cannot overflow.
		if (position < 0)
			position += CYCLE_LENGTH;
		cycle.nPosition = int32_t(position);
		cycle.nPhase = GetCyclePhase(cycle.nPosition);
	}
}

// ---- Weeks -----------------------------------------------------------------------------

void CWorld::WeeklyUpdate()
{
	MarkChanged();
	// Goes first because SpawnMonsters reads the week kind it sets.
	NewWeek();
	for (const CObj<IAdvMapFloor> &floor : nstl::vector<CObj<IAdvMapFloor>>(floors))
		if (IsValid(floor))
			for (const CPtr<IAdvMapWeeklyUpdate> &object : nstl::vector<CPtr<IAdvMapWeeklyUpdate>>(floor->GetWeeklyObjects()))
				if (IsValid(object))
					object->WeeklyUpdate(this);
	// Runs after the objects' own updates, so a band spawned now does not also grow in the same
	// week.
	SpawnMonsters();
	for (const CObj<IPlayer> &player : nstl::vector<CObj<IPlayer>>(players))
		if (IsValid(player))
			player->ClearWeeklyVisits();
	MarkChanged();
}

void CWorld::NewWeek()
{
	MarkChanged();
	// A counter missing from the list counts as phase 0.
	int32_t phases[CYCLE_COUNT] = {0, 0, 0};
	for (size_t i = 0; i < cycles.size() && i < size_t(CYCLE_COUNT); ++i)
		phases[i] = cycles[i].nPhase;
	nWeekKind = GetWeekKindOfPhases(phases[0], phases[1], phases[2]);
	// Ordinary weeks, kind 0, are not announced. On the way through EndTurn the current player is
	// already the first one, who therefore gets the entry.
	if (nWeekKind != 0 && pLog)
	{
		const CObj<CHeroVisitDialogLogEntry> entry = new CHeroVisitDialogLogEntry(
			GetVersionTracker(), pCurrentPlayer, nullptr, GetWeekName(nWeekKind), nstl::wstring());
		pLog->Add(entry);
	}
}

void CWorld::SpawnMonsters()
{
	const int32_t creature = GetWeekCreature(nWeekKind);
	CRMVersionTracker *tracker = GetVersionTracker();
	// Without a creature for this week there is nothing to place, and without a tracker there is
	// no source of random numbers.
	if (creature == 0 || tracker == nullptr)
		return;
	for (int floorIndex = 0; floorIndex < int(floors.size()); ++floorIndex)
	{
		IAdvMapFloor *floor = floors[size_t(floorIndex)];
		if (!IsValid(floor))
			continue;
		SPassabilityMap map;
		BuildPassabilityMap(&map, true, this, floorIndex, nullptr, nullptr, false, false);
		MarkMonsterZones(&map, floor, nullptr);
		ITerrain *terrain = floor->GetTerrain();
		const NVisit::STerrainInfo *info = IsValid(terrain) ? terrain->GetTerrainInfo() : nullptr;
		// The map stays as it was: neighbouring free cells may both get a monster.
		for (int32_t x = 0; x < map.width; ++x)
			for (int32_t y = 0; y < map.height; ++y)
			{
				// The order of the tests matters: a random number is drawn for passable cells
				// only, so the free cells and the scan order decide which draw belongs to which
				// cell. A null spawner is tested last and leaves the number of draws unchanged.
				if (!IsPassable(map, TCell(x, y)) || !DrawsMonster(tracker->Random()) || monsterSpawner == nullptr)
					continue;
				SMapPlacement placement;
				placement.vPosition = TileToWorld(float(x), float(y), info);
				placement.nFloor = floorIndex;
				const CObj<CObjectBase> monster = monsterSpawner(this, creature, placement);
				// A spawner may return null, which leaves the cell empty.
				if (monster)
					floor->AddObject(monster);
			}
	}
}

// ---- Income ------------------------------------------------------------------------------

void CWorld::RecomputeIncome()
{
	for (const CObj<IPlayer> &player : players)
	{
		if (!IsValid(player))
			continue;
		// Starts from zero and overwrites the old income, so repeated calls do not pile up. This
		// pass must finish before the objects' production is added, or it would wipe that out.
		SResources income;
		for (const CObj<CHero> &hero : player->GetHeroes())
			if (IsValid(hero))
			{
				SResources daily;
				hero->GetDailyIncome(&daily);
				income += daily;
			}
		player->SetIncome(income);
	}
	for (const CObj<IAdvMapFloor> &floor : floors)
	{
		if (!IsValid(floor))
			continue;
		for (const CPtr<IAdvMapFlagged> &object : floor->GetFlaggedObjects())
		{
			if (!IsValid(object))
				continue;
			IPlayer *owner = object->GetOwner();
			// Objects without an owner produce for nobody.
			if (!IsValidObject(owner))
				continue;
			SResources production;
			object->GetProduction(&production);
			// Read back each time so that several objects of one owner add up: heroes bringing 250
			// and two mines of 1000 leave 2250.
			SResources income = owner->GetIncome();
			income += production;
			owner->SetIncome(income);
		}
	}
}

// ---- The world clock -----------------------------------------------------------------------

bool CWorld::SetWorldTime(uint32_t time)
{
	// Steps are measured against the time before this call. With steps at 300 and 600, setting the
	// clock from 0 to 300 moves nobody, and the next call, to 650, carries out the first step
	// alone.
	const uint32_t previous = nWorldTime;
	MarkChanged();
	nWorldTime = time;
	CRMVersionTracker *tracker = GetVersionTracker();
	// The list may change while heroes step (a hero leaves the map).
	for (const CPtr<IAdvMapHero> &hero : nstl::vector<CPtr<IAdvMapHero>>(heroesOnMap))
	{
		if (!IsValid(hero) || !hero->IsMoving())
			continue;
		// A copy, since a step may remove cells from the hero's own path and shift its indices.
		// For the same reason the due steps are counted first and carried out afterwards.
		const TCellPath path = hero->GetWalkPath();
		const int reachable = hero->GetReachableCount();
		int last = -1;
		for (int i = 0; i < reachable; ++i)
		{
			const uint32_t stepTime = hero->GetStepTime(i);
			if (stepTime == 0 || stepTime > previous)
				break;
			last = i;
		}
		for (int j = 0; j <= last && j < int(path.size()); ++j)
		{
			const CObj<CMoveAlongPathCmd> step = new CMoveAlongPathCmd(this, hero, path[size_t(j)]);
			ExecuteCommand(tracker, step);
			// A step can take the hero off the map or end the walk; the remaining due cells are
			// then dropped.
			if (!IsValid(hero) || !hero->IsMoving())
				break;
		}
	}
	return true;
}
} // namespace NWorld
