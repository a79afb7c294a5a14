/*
 * Keeps the state of the adventure map and answers questions about it: its floors, players in turn
 * order, heroes and ships on the map, the log and the objectives. Heroes and ships are listed here
 * in addition to standing on a floor, and the searches by hero or cell go through these lists, so
 * adding and removing must keep both sides in step. Removing a hero holds it alive until the lists
 * agree, and pooling it builds on that removal. The check of objectives and defeat reads the
 * players' towns and heroes and reports through the log.
 */
#include "world/game/world.h"

#include "fileio/bin_saver.h"
#include "misc/class_registry.h"
#include "world/game/adv_map_floor.h"
#include "world/game/campaign_scenario.h"
#include "world/game/world_objectives.h"
#include "world/kingdom/dialog_log_entry.h"
#include "world/kingdom/hero.h"
#include "world/kingdom/hero_visit_entry.h"
#include "world/kingdom/world_log.h"
#include "world/rules/cell_geometry.h"
#include "world/rules/terrain_info.h"
#include "world/state/player_interface.h"
#include "world/state/version_tracker.h"
#include "world/view/terrain.h"

REGISTER_CLASS(NWorld::CWorld::CLASS_ID, NWorld::CWorld)

namespace NWorld
{
namespace
{
// The two objectives of the campaign map that holds them, with its players 1 and 2.
constexpr int32_t OBJECTIVE_TAKE_TOWN = 0;
constexpr int32_t OBJECTIVE_DEFEAT_HERO = 1;
constexpr int32_t SCENARIO_PLAYER = 1;
constexpr int32_t SCENARIO_ENEMY = 2;
// Game content of that map (the map's data names the same town and hero).
constexpr const char16_t *SCENARIO_TOWN = CAMPAIGN_TOWN_NAME;
constexpr const char16_t *SCENARIO_HERO = CAMPAIGN_HERO_NAME;
constexpr const char16_t *SCENARIO_SPEAKER = u"Scout";
constexpr const char16_t *SCENARIO_STORY = u"Morvane has fled the field. The valley is ours.";
constexpr const char16_t *TEXT_MISSION_COMPLETE = u"Mission Complete!";
constexpr const char16_t *TEXT_YOU_LOST = u"You lost!";

// Compares addresses after conversion to CObjectBase, since pointers to different interfaces of
// one object may differ. It removes the first match only, keeps the order of the rest, and finds
// nothing for null.
template <class T> bool EraseFirst(nstl::vector<T> *items, const CObjectBase *object)
{
	for (size_t i = 0; i < items->size(); ++i)
		if (static_cast<const CObjectBase *>((*items)[i].GetPtr()) == object && object != nullptr)
		{
			items->erase(items->begin() + i);
			return true;
		}
	return false;
}

// Does nothing without a log, so callers can pass the world's log pointer unchecked.
void AddVictoryEntry(CWorldLogList *log, CRMVersionTracker *tracker, IPlayer *player, const char16_t *text)
{
	if (log == nullptr)
		return;
	const CObj<CVictoryDialogLogEntry> entry = new CVictoryDialogLogEntry(tracker, player, nullptr, nstl::wstring(text));
	log->Add(entry);
}
} // namespace

CWorld::CWorld(CRMVersionTracker *tracker, int32_t paramA) : CRMBase(tracker), nParamA(paramA)
{
	// Draws one number from the tracker, so creating a world advances its random sequence; without
	// a tracker the value is 0.
	nParamB = tracker != nullptr ? tracker->Random() : 0;
	pLog = new CWorldLogList(this);
	pObjectives = new CWorldObjectives(tracker);
	// Sizes the list up front, because SetCycle ignores an index outside it.
	cycles.resize(CYCLE_COUNT);
}

// The new world has no heroes yet, so setting the time moves nobody. If the tracker is not a
// CRMVersionTracker the cast gives null, and nParamB is then 0.
CWorld *CreateWorld(IRMVersionTracker *tracker, int32_t paramA, uint32_t time)
{
	CWorld *world = new CWorld(dynamic_cast<CRMVersionTracker *>(tracker), paramA);
	world->SetWorldTime(time);
	return world;
}

// ---- Scenario and defeat --------------------------------------------------------

void CWorld::CheckGameState()
{
	IWorldObjectives *objectives = GetObjectives();
	// An objective already done is skipped, which keeps a town lost later from undoing it.
	if (objectives != nullptr && !objectives->IsObjectiveDone(OBJECTIVE_TAKE_TOWN))
	{
		if (IPlayer *player = GetPlayer(SCENARIO_PLAYER))
			for (const CPtr<IAdvMapTown> &town : nstl::vector<CPtr<IAdvMapTown>>(player->GetTowns()))
				if (IsValid(town) && town->GetName() == nstl::wstring(SCENARIO_TOWN))
				{
					objectives->SetObjectiveDone(OBJECTIVE_TAKE_TOWN);
					break;
				}
	}
	if (objectives != nullptr && !objectives->IsObjectiveDone(OBJECTIVE_DEFEAT_HERO))
	{
		// Stays false unless a valid hero of that name is in the enemy player's list; being on the
		// map is not required.
		bool heroLives = false;
		if (IPlayer *enemy = GetPlayer(SCENARIO_ENEMY))
			for (const CObj<CHero> &hero : enemy->GetHeroes())
				if (IsValid(hero) && hero->GetInfo().wszName == nstl::wstring(SCENARIO_HERO))
					heroLives = true;
		IPlayer *player = GetPlayer(SCENARIO_PLAYER);
		if (!heroLives && player != nullptr)
		{
			// The story entry goes into the log before the victory entry, so the two are stored in
			// that order. Marking the objective done afterwards keeps later turns from adding them
			// again.
			const CObj<CHeroVisitDialogLogEntry> story = new CHeroVisitDialogLogEntry(
				GetVersionTracker(), player, nullptr, nstl::wstring(SCENARIO_SPEAKER), nstl::wstring(SCENARIO_STORY));
			if (pLog)
				pLog->Add(story);
			AddVictoryEntry(pLog, GetVersionTracker(), player, TEXT_MISSION_COMPLETE);
			objectives->SetObjectiveDone(OBJECTIVE_DEFEAT_HERO);
		}
	}
	// The last player left with neither towns nor heroes is told, when human;
	// it stays in the turn order.
	IPlayer *defeated = nullptr;
	for (const CObj<IPlayer> &player : players)
		if (IsValid(player) && player->GetTowns().empty() && player->GetHeroes().empty())
			defeated = player;
	// A player with id 0 gets no entry, nor does a computer player. If several players are without
	// towns and heroes, the loop above has kept the last of them.
	if (defeated != nullptr && defeated->GetID() != 0 && defeated->IsHuman())
		AddVictoryEntry(pLog, GetVersionTracker(), defeated, TEXT_YOU_LOST);
}

void CWorld::SetGameOver() { ChangeValue(&bGameOver, uint8_t(1)); }

// ---- Floors, players, heroes and ships --------------------------------------------

IAdvMapFloor *CWorld::AddFloor(const NVisit::STerrainInfo &terrain)
{
	MarkChanged();
	CAdvMapFloor *floor = new CAdvMapFloor(GetVersionTracker());
	// The list takes ownership at once, so the floor has an owner before the terrain is built on
	// it.
	floors.push_back(floor);
	const CObj<NVisit::CCTerrainInfo> info = new NVisit::CCTerrainInfo(terrain);
	info->IncrementVersion();
	const CObj<CTerrain> logicTerrain = new CTerrain(this, floor, info);
	floor->AddObject(logicTerrain);
	// The terrain is registered twice on purpose of lookup: as an object of the floor and as the
	// terrain GetTerrain returns. Marking its regions comes last, when it is fully attached.
	floor->SetTerrain(logicTerrain);
	logicTerrain->MarkAllRegionsChanged();
	return floor;
}

void CWorld::SetCycle(int index, int32_t position, int32_t step)
{
	if (index < 0 || index >= int(cycles.size()))
		return;
	SCycleCounter &cycle = cycles[size_t(index)];
	// Unchanged values return early, so the world is not marked as changed for nothing.
	if (cycle.nPosition == position && cycle.nStep == step)
		return;
	MarkChanged();
	// Neither wraps the position nor updates the phase; the next AdvanceCycles does both. A
	// position of 85 with step 0 becomes 5 then.
	cycle.nPosition = position;
	cycle.nStep = step;
}

int32_t CWorld::GetCyclePosition(int index)
{
	return index >= 0 && index < int(cycles.size()) ? cycles[size_t(index)].nPosition : 0;
}

IAdvMapFloor *CWorld::GetFloor(int index) { return IsValidFloor(index) ? floors[size_t(index)].GetPtr() : nullptr; }

// The order of the calls is the turn order, and the player added first is the one whose turn opens
// a new day. A later player becomes current only if the current one is no longer valid.
void CWorld::AddPlayer(IPlayer *player)
{
	if (player == nullptr)
		return;
	MarkChanged();
	players.push_back(player);
	if (!IsValid(pCurrentPlayer))
		pCurrentPlayer = player;
}

// Only enters the hero in the list; putting it on a floor is up to the caller, as PlaceHero does.
void CWorld::AddHero(IAdvMapHero *hero)
{
	MarkChanged();
	heroesOnMap.push_back(hero);
}

void CWorld::AddShip(IAdvMapShip *ship)
{
	MarkChanged();
	ships.push_back(ship);
}

IPlayer *CWorld::GetPlayer(int32_t id)
{
	for (const CObj<IPlayer> &player : players)
		if (IsValid(player) && player->GetID() == id)
			return player;
	return nullptr;
}

// Combat counts for the current player only, but a walking hero of any player makes the world
// busy.
bool CWorld::IsBusy()
{
	if (IsValid(pCurrentPlayer) && IsValidObject(pCurrentPlayer->GetCombat()))
		return true;
	for (const CPtr<IAdvMapHero> &hero : heroesOnMap)
		if (IsValid(hero) && hero->IsMoving())
			return true;
	return false;
}

void CWorld::RemoveHero(CHero *hero)
{
	// A hero that is not on the map ends the call here without a change.
	const CPtr<IAdvMapHero> mapHero = FindHero(hero);
	if (mapHero == nullptr)
		return;
	// The floor may hold the last owning reference of the map object (and so
	// of the hero): both stay alive until the lists are updated.
	const CObj<CObjectBase> held(mapHero.GetPtr());
	const CObj<CHero> heldHero(IsValid(hero) ? hero : nullptr);
	MarkChanged();
	// The hero interface does not give the floor, so the object is cast across to the one that
	// does. If the floor cannot be found, the hero still leaves the world's list below.
	if (IAdvMapObject *object = dynamic_cast<IAdvMapObject *>(mapHero.GetPtr()))
		if (IAdvMapFloor *floor = GetFloor(object->GetFloor()))
			floor->RemoveObject(mapHero.GetPtr());
	EraseFirst(&heroesOnMap, mapHero.GetPtr());
}

void CWorld::PoolHeroWithStartingArmy(CHero *hero)
{
	if (!IsValid(hero))
		return;
	// Removing the map object may release the last other reference to the hero, which is still
	// needed for the player's pool.
	const CObj<CHero> held(hero);
	RemoveHero(hero);
	if (IPlayer *player = hero->GetPlayer())
		player->PoolHeroWithStartingArmy(hero);
}

// Same course as above, with the player's other way of pooling. A hero that is not on the map is
// pooled all the same.
void CWorld::PoolHero(CHero *hero)
{
	if (!IsValid(hero))
		return;
	const CObj<CHero> held(hero);
	RemoveHero(hero);
	if (IPlayer *player = hero->GetPlayer())
		player->PoolHero(hero);
}

IAdvMapHero *CWorld::FindHero(CHero *hero)
{
	// Without this check null would match a map object that has no hero.
	if (hero == nullptr)
		return nullptr;
	for (const CPtr<IAdvMapHero> &mapHero : heroesOnMap)
		if (IsValid(mapHero) && mapHero->GetHero() == hero)
			return mapHero;
	return nullptr;
}

IAdvMapHero *CWorld::GetMovingHero()
{
	for (const CPtr<IAdvMapHero> &mapHero : heroesOnMap)
		if (IsValid(mapHero) && mapHero->IsMoving())
			return mapHero;
	return nullptr;
}

IAdvMapShip *CWorld::FindShipAt(const TCell &cell, int floor)
{
	for (const CPtr<IAdvMapShip> &ship : ships)
	{
		// The ship interface has no position, hence the cast to the general object. Ships on
		// another floor are passed over even if their cell has the same coordinates.
		IAdvMapObject *object = dynamic_cast<IAdvMapObject *>(ship.GetPtr());
		if (IsValid(ship) && object != nullptr && object->GetFloor() == floor && GetObjectCell(object) == cell)
			return ship;
	}
	return nullptr;
}

// Each matching dwelling is adjusted once, even if both players are the same. Either player may be
// null.
void CWorld::UpdateDwellingsOf(IPlayer *a, IPlayer *b, int32_t value)
{
	for (const CObj<IAdvMapFloor> &floor : floors)
	{
		if (!IsValid(floor))
			continue;
		// A copy of the list, so the loop does not depend on what the dwellings do when they are
		// adjusted.
		for (const CPtr<IAdvMapObject> &object : nstl::vector<CPtr<IAdvMapObject>>(floor->GetInteractiveObjects()))
		{
			IAdvMapFlagged *flagged = dynamic_cast<IAdvMapFlagged *>(object.GetPtr());
			IAdvMapDwelling *dwelling = dynamic_cast<IAdvMapDwelling *>(object.GetPtr());
			if (!IsValid(object) || flagged == nullptr || dwelling == nullptr)
				continue;
			IPlayer *owner = flagged->GetOwner();
			// The null check keeps dwellings without an owner from matching a null player
			// argument.
			if (owner != nullptr && (owner == a || owner == b))
				dwelling->AdjustOwnerTowns(this, value);
		}
	}
}

IWorldObjectives *CWorld::GetObjectives() { return pObjectives; }

// ---- Saved form -------------------------------------------------------------------

int CWorld::Serialize(IBinSaver &saver)
{
	// The numbers run on from the base part; a new field should take the next free one and leave
	// the others as they are.
	saver.AddBase<CRMBase>(this);
	saver.Add(2, &players);
	saver.AddPtr(3, &pCurrentPlayer);
	saver.Add(4, &heroList);
	saver.Add(5, &floors);
	saver.Add(6, &nWorldTime);
	saver.Add(7, &nDay);
	saver.Add(8, &nParamA);
	saver.Add(9, &nParamB);
	saver.Add(10, &pLog);
	saver.Add(11, &bGameOver);
	// Stored as raw memory, so SCycleCounter has to stay plain data, and a change to its layout
	// changes the saved form.
	saver.AddRawVector(12, &cycles);
	saver.Add(13, &nWeekKind);
	saver.Add(14, &heroesOnMap);
	saver.Add(15, &ships);
	saver.Add(16, &pObjectives);
	return 0;
}
} // namespace NWorld
