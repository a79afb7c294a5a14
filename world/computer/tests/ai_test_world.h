#pragma once
// The computer player's test world: the world tests' 24 x 20 floor (grass, a
// road along row 10, a lake in the top right corner, a cliff in the lower
// middle) with two computer players. The first has a hero at (4, 8) that
// visits what it walks onto and a town; chests and guards are placed by each
// test. Creature 2, the heroes' army, has 10 health.
#include <gtest/gtest.h>

#include <cstdint>

#include "world/computer/tests/ai_test_objects.h"
#include "world/game/tests/world_test_game.h"

namespace NWorldTest
{
constexpr int32_t ARMY_CREATURE = 2;
constexpr int32_t ARMY_HEALTH = 10;

class CComputerPlayerTest : public CWorldRecordsTest
{
protected:
	void SetUp() override
	{
		CWorldRecordsTest::SetUp();
		NDb::Get<NDb::SCreature>(ARMY_CREATURE)->health = ARMY_HEALTH;
	}
};

struct SAiWorld
{
	CObj<CRMVersionTracker> tracker = CreateVersionTracker();
	CObj<CWorld> world;
	CPtr<IPlayer> computer;
	CPtr<IPlayer> rival;
	CPtr<CVisitingHero> hero;
	CPtr<CBuildingTown> town;

	explicit SAiWorld(const char16_t *heroName = u"Ayla")
	{
		world = CreateWorld(tracker, 3, 0);
		world->AddFloor(MakeTestTerrain());
		computer = CreatePlayer(world, 1, PLAYER_COMPUTER);
		rival = CreatePlayer(world, 2, PLAYER_COMPUTER);
		hero = PlaceVisitingHero(world, MakeHero(computer, heroName), TCell(4, 8));
		town = Place(world, 0, new CBuildingTown(world, TCell(8, 16), 0, computer, u"Oakhold"));
		computer->AddTown(town);
		computer->InitExploredMaps(world);
		rival->InitExploredMaps(world);
		tracker->CommitVersion();
	}
	CHero *MakeHero(IPlayer *player, const char16_t *name = u"Brann")
	{
		SHeroInfo info = NHeroTest::HeroInfo(1, 2);
		info.wszName = name;
		CHero *made = CreateHeroForPlayer(player, tracker, info);
		made->AddCreatures(CreateCreature(tracker, ARMY_CREATURE, 20), -1);
		made->RecomputeMaxMovement(0);
		made->SetMovementPoints(made->GetMaxMovementPoints());
		return made;
	}
	template <class T> T *Add(T *object)
	{
		Place(world, 0, object);
		tracker->CommitVersion();
		return object;
	}
	CGoldChest *AddChest(const TCell &cell, int32_t gold, bool takenAway = false)
	{
		return Add(new CGoldChest(world, cell, 0, gold, takenAway));
	}
	void SetGold(IPlayer *player, int32_t gold)
	{
		SResources resources = player->GetResources();
		resources.nGold = gold;
		player->SetResources(resources);
		tracker->CommitVersion();
	}
	// A computer player of the first player, planning for its hero.
	CObj<CPlayerAI> MakeAI(ITransceiver *sink)
	{
		CObj<CPlayerAI> ai = CreatePlayerAI(world, computer, sink);
		ai->StartTurn();
		return ai;
	}
	// The checksum and every object's CRC: what must not change.
	nstl::vector<int32_t> State()
	{
		tracker->CommitVersion();
		nstl::vector<int32_t> crcs;
		tracker->GetObjectCRCs(&crcs);
		crcs.push_back(tracker->GetCRC());
		return crcs;
	}
};
} // namespace NWorldTest
