#pragma once
// Stand-ins for the computer player's tests, beside those of the world's
// tests (world/tests/world_test_objects.h): a hero that visits the object it
// walks onto, a chest of gold that fills again every week, a town with a
// building table, a battle with its two armies, and a command sink that
// records what it is given and runs it as the transceiver would, segment by
// segment. They are world objects of the world's tracker like the real ones.
#include <cstdint>
#include <vector>

#include "fileio/bin_saver.h"
#include "misc/class_registry.h"
#include "world/advmap/adv_map_commands.h"
#include "world/advmap/movement_rules.h"
#include "world/combat/combat_commands.h"
#include "world/computer/player_ai.h"
#include "world/game/tests/world_test_objects.h"
#include "world/game/world.h"
#include "world/state/combat_interface.h"
#include "world/state/town_buildings.h"
#include "world/state/transceiver_interface.h"
#include "world/state/version_tracker.h"

namespace NWorldTest
{
// A hero that visits the interactive object at the cell where its walk ends.
class CVisitingHero : public CTestHero
{
	OBJECT_BASIC_METHODS(CVisitingHero);

public:
	CVisitingHero() = default;
	CVisitingHero(IWorld *world, CHero *hero, const TCell &cell, int32_t floor) : CTestHero(world, hero, cell, floor) {}

	void StepTo(int32_t x, int32_t y) override
	{
		CTestHero::StepTo(x, y);
		if (!path.empty())
			return;
		IAdvMapFloor *floor = pWorld->GetFloor(nFloor);
		IAdvMapInteractive *target = dynamic_cast<IAdvMapInteractive *>(FindObjectAtCell(TCell(x, y), floor, this));
		if (target != nullptr)
			target->Visit(pWorld, this);
	}
	int Serialize(IBinSaver &saver) override { return CTestHero::Serialize(saver); }
};

inline CVisitingHero *PlaceVisitingHero(IWorld *world, CHero *hero, const TCell &cell, int floor = 0)
{
	CVisitingHero *mapHero = Place(world, floor, new CVisitingHero(world, hero, cell, floor));
	world->AddHero(mapHero);
	return mapHero;
}

// Gold for the visitor's player while full; full again every week. A chest
// that is taken away leaves the map at its visit.
class CGoldChest : public CTestObject, public IAdvMapInteractive, public IAdvMapWeeklyUpdate
{
	OBJECT_BASIC_METHODS(CGoldChest);

public:
	int32_t nGold = 0;
	uint8_t bFull = 1;
	uint8_t bTakenAway = 0;

	CGoldChest() = default;
	CGoldChest(IWorld *world, const TCell &cell, int32_t floor, int32_t gold, bool takenAway = false)
		: CTestObject(world, cell, floor), nGold(gold), bTakenAway(takenAway ? 1 : 0)
	{
		active.push_back(CVec2(0, 0));
	}

	using CTestObject::Visit;
	void Visit(IWorld *world, IAdvMapHero *hero) override
	{
		IPlayer *player = IsValid(hero) ? hero->GetPlayer() : nullptr;
		if (bFull == 0 || !IsValid(player))
			return;
		MarkChanged();
		bFull = 0;
		SResources resources = player->GetResources();
		resources.nGold += nGold;
		player->SetResources(resources);
		if (bTakenAway != 0)
		{
			const CObj<CObjectBase> held(this);
			world->GetFloor(nFloor)->RemoveObject(this);
		}
	}
	bool IsRemovedAfterVisit() override { return bTakenAway != 0; }
	void WeeklyUpdate(IWorld *) override { ChangeValue<uint8_t>(&bFull, 1); }

	int Serialize(IBinSaver &saver) override
	{
		saver.AddBase<CTestObject>(this);
		saver.Add(2, &nGold);
		saver.Add(3, &bFull);
		saver.Add(4, &bTakenAway);
		return 0;
	}
};

// A town with a building table and a garrison; it builds whatever it is
// asked to, up to each building's highest level.
class CBuildingTown : public CTestTown
{
	OBJECT_BASIC_METHODS(CBuildingTown);

public:
	TTownBuildings buildings;
	nstl::vector<CObj<CCreature>> garrison;
	// Refuses every paid upgrade (as a town's own build rules may).
	uint8_t bRefuses = 0;

	CBuildingTown() = default;
	CBuildingTown(IWorld *world, const TCell &cell, int32_t floor, IPlayer *owner, const nstl::wstring &name)
		: CTestTown(world, cell, floor, owner, name)
	{
	}

	// A building of levels priced in gold, built up to level.
	void AddBuilding(const char *key, int32_t level, std::initializer_list<int32_t> goldPerLevel)
	{
		MarkChanged();
		STownBuilding &building = buildings[nstl::string(key)];
		building.nLevel = level;
		building.nMaxLevel = int32_t(goldPerLevel.size());
		for (int32_t gold : goldPerLevel)
		{
			building.levelNames.push_back(nstl::wstring(u"level"));
			building.levelCosts.push_back(SResources(0, 0, 0, 0, 0, 0, gold));
		}
	}
	int32_t GetLevel(const char *key) const
	{
		const auto found = buildings.find(nstl::string(key));
		return found == buildings.end() ? -1 : found->second.nLevel;
	}

	const nstl::vector<CObj<CCreature>> &GetGarrison() override { return garrison; }
	const TTownBuildings &GetBuildings() override { return buildings; }
	bool UpgradeBuilding(const nstl::string &key, bool free) override
	{
		auto found = buildings.find(key);
		if (found == buildings.end() || !found->second.CanRaise() || (!free && bRefuses != 0))
			return false;
		MarkChanged();
		++found->second.nLevel;
		return true;
	}

	int Serialize(IBinSaver &saver) override
	{
		saver.AddBase<CTestTown>(this);
		saver.Add(2, &buildings);
		saver.Add(3, &garrison);
		saver.Add(4, &bRefuses);
		return 0;
	}
};

// One side of a stand-in battle: a number of living units.
class CTestArmy : public CRMBase, public ICombatArmy
{
	OBJECT_BASIC_METHODS(CTestArmy);

public:
	CPtr<IPlayer> pPlayer;
	int32_t nAlive = 0;

	CTestArmy() = default;
	CTestArmy(CRMVersionTracker *tracker, IPlayer *player, int32_t alive) : CRMBase(tracker), pPlayer(player), nAlive(alive) {}

	IPlayer *GetPlayer() override { return pPlayer; }
	void KillAll() override { ChangeValue(&nAlive, 0); }

	int Serialize(IBinSaver &saver) override
	{
		saver.AddBase<CRMBase>(this);
		saver.AddPtr(2, &pPlayer);
		saver.Add(3, &nAlive);
		return 0;
	}
};

// A battle whose end pays the winning side's player a prize.
class CTestCombat : public CRMBase, public ICombat
{
	OBJECT_BASIC_METHODS(CTestCombat);

public:
	static constexpr int32_t PRIZE = 2000;

	CObj<CTestArmy> armies[2];
	uint8_t bFinished = 0;
	int32_t nResult = 0;
	CPtr<ICombatArmy> pLoser;

	CTestCombat() = default;
	CTestCombat(CRMVersionTracker *tracker, IPlayer *defender, IPlayer *attacker) : CRMBase(tracker)
	{
		armies[0] = new CTestArmy(tracker, defender, 5);
		armies[1] = new CTestArmy(tracker, attacker, 5);
	}

	ICombatArmy *GetArmy(int side) override { return side == 0 || side == 1 ? armies[side].GetPtr() : nullptr; }
	void FinishCombat(IWorld *, ICombatArmy *loser, int32_t result) override
	{
		if (bFinished != 0)
			return;
		MarkChanged();
		bFinished = 1;
		nResult = result;
		pLoser = loser;
		CTestArmy *winner = armies[0].GetPtr() == loser ? armies[1] : armies[0];
		if (IsValid(winner) && IsValid(winner->pPlayer))
		{
			SResources resources = winner->pPlayer->GetResources();
			resources.nGold += PRIZE;
			winner->pPlayer->SetResources(resources);
		}
	}

	int Serialize(IBinSaver &saver) override
	{
		saver.AddBase<CRMBase>(this);
		saver.Add(2, &armies[0]);
		saver.Add(3, &armies[1]);
		saver.Add(4, &bFinished);
		saver.Add(5, &nResult);
		saver.AddPtr(6, &pLoser);
		return 0;
	}
};

// Guards: visiting them starts a battle against nobody's army.
class CGuardPost : public CTestObject, public IAdvMapInteractive
{
	OBJECT_BASIC_METHODS(CGuardPost);

public:
	CGuardPost() = default;
	CGuardPost(IWorld *world, const TCell &cell, int32_t floor) : CTestObject(world, cell, floor)
	{
		active.push_back(CVec2(0, 0));
	}
	using CTestObject::Visit;
	void Visit(IWorld *world, IAdvMapHero *hero) override
	{
		IPlayer *player = IsValid(hero) ? hero->GetPlayer() : nullptr;
		if (IsValid(player))
			player->SetCombat(new CTestCombat(world->GetVersionTracker(), nullptr, player));
	}
	bool IsRemovedAfterVisit() override { return false; }
	int Serialize(IBinSaver &saver) override { return CTestObject::Serialize(saver); }
};

// The command sink: every command it is given is recorded, and queued for
// the next segment, which runs the queue as a transceiver does (a commit
// before and after, the history dropped).
class CRecordingSink : public ITransceiver
{
	OBJECT_BASIC_METHODS(CRecordingSink);

public:
	std::vector<CObj<CWorldCmd>> received;
	std::vector<CObj<CWorldCmd>> queue;

	void AddCommand(CWorldCmd *command) override
	{
		received.push_back(command);
		queue.push_back(command);
	}
	using ITransceiver::RunSegment;
	void RunSegment(IRMVersionTracker *tracker)
	{
		tracker->CommitVersion();
		const std::vector<CObj<CWorldCmd>> running = std::move(queue);
		queue.clear();
		for (const CObj<CWorldCmd> &command : running)
			command->Execute();
		tracker->DropVersionsBefore(tracker->CommitVersion());
	}
	template <class T> int Count() const
	{
		int count = 0;
		for (const CObj<CWorldCmd> &command : received)
			if (dynamic_cast<T *>(command.GetPtr()) != nullptr)
				++count;
		return count;
	}
	template <class T> std::vector<T *> All() const
	{
		std::vector<T *> found;
		for (const CObj<CWorldCmd> &command : received)
			if (T *typed = dynamic_cast<T *>(command.GetPtr()))
				found.push_back(typed);
		return found;
	}
	int Serialize(IBinSaver &) override { return 0; }
};

// The adventure screen's loop for computer players: every 200 ms segment
// runs the queued commands, queues the clock for the segment's end and, while
// nothing walks or fights, gives the current player's computer player a step.
struct SComputerGame
{
	CPtr<CWorld> pWorld;
	CObj<CRecordingSink> pSink = new CRecordingSink;
	std::vector<std::pair<CPtr<IPlayer>, CObj<CPlayerAI>>> players;
	uint32_t nTime = 0;

	explicit SComputerGame(CWorld *world) : pWorld(world), nTime(world->GetWorldTime()) {}

	CPlayerAI *AddComputer(IPlayer *player)
	{
		players.emplace_back(player, CreatePlayerAI(pWorld, player, pSink));
		return players.back().second;
	}
	CPlayerAI *AIOf(IPlayer *player) const
	{
		for (const auto &entry : players)
			if (entry.first.GetPtr() == player)
				return entry.second;
		return nullptr;
	}
	// A computer player only posts commands: every step it takes must leave
	// the world's checksum as it was (its trials are rolled back).
	int nSteps = 0;
	int nStepsThatChangedTheWorld = 0;

	void Segment()
	{
		CRMVersionTracker *tracker = pWorld->GetVersionTracker();
		pSink->RunSegment(tracker);
		nTime += 200;
		pSink->AddCommand(new CSetWorldTime(pWorld, nTime));
		DecideComputerBattle();
		if (pWorld->IsBusy())
			return;
		CPlayerAI *ai = AIOf(pWorld->GetCurrentPlayer());
		if (ai == nullptr)
			return;
		const int32_t before = tracker->GetCRC();
		ai->Step(false);
		tracker->CommitVersion();
		++nSteps;
		if (tracker->GetCRC() != before)
			++nStepsThatChangedTheWorld;
	}
	// What the adventure screen does with a new battle of a computer player:
	// the defender is destroyed without a fight and the battle is closed.
	CPtr<ICombat> pLastCombat;
	void DecideComputerBattle()
	{
		IPlayer *player = pWorld->GetCurrentPlayer();
		ICombat *combat = IsValid(player) ? player->GetCombat() : nullptr;
		if (!IsValid(combat) || combat == pLastCombat)
			return;
		pLastCombat = combat;
		ICombatArmy *defender = combat->GetArmy(0);
		pSink->AddCommand(new CKillCombatEnemyCmd(combat, defender));
		pSink->AddCommand(new CFinishCombat(pWorld, combat, defender, 1));
		pSink->AddCommand(new CCloseCombat(combat));
	}
	// Segments until the world's day counter reaches day; false when that
	// takes more than the limit.
	bool RunUntilDay(int32_t day, int limit)
	{
		for (int i = 0; i < limit; ++i)
		{
			if (pWorld->GetDay() >= day)
				return true;
			Segment();
		}
		return pWorld->GetDay() >= day;
	}
};
} // namespace NWorldTest

REGISTER_CLASS(0x7E57A101, NWorldTest::CVisitingHero)
REGISTER_CLASS(0x7E57A102, NWorldTest::CGoldChest)
REGISTER_CLASS(0x7E57A103, NWorldTest::CBuildingTown)
REGISTER_CLASS(0x7E57A104, NWorldTest::CTestArmy)
REGISTER_CLASS(0x7E57A105, NWorldTest::CTestCombat)
REGISTER_CLASS(0x7E57A106, NWorldTest::CGuardPost)
REGISTER_CLASS(0x7E57A107, NWorldTest::CRecordingSink)
