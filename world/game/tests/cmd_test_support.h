#pragma once
// Helpers of the command tests: stacks by creature and count, reading an
// army back as (creature, count) pairs, and a stand-in town view whose
// building models remember the look they show.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "world/game/tests/adv_map_town_test_world.h"
#include "world/state/arena_town_interface.h"

namespace NCmdTest
{
using namespace NWorld;
using NTownMapTest::SWorld;

// (creature, count) of each of the seven slots; (0, 0) for an empty slot.
using TArmy = std::vector<std::pair<int32_t, int32_t>>;

inline TArmy ArmyOf(const nstl::vector<CObj<CCreature>> &slots)
{
	TArmy army;
	for (size_t i = 0; i < 7; ++i)
	{
		const CCreature *stack = i < slots.size() ? slots[i].GetPtr() : nullptr;
		army.push_back(IsValid(stack) ? std::make_pair(stack->GetCreatureID(), stack->GetCount()) : std::make_pair(0, 0));
	}
	return army;
}

// A building model with looks 0..states-1.
class CTestModel : public IModObject
{
	OBJECT_NOCOPY_METHODS(CTestModel);

public:
	int32_t nStates = 3;
	int32_t nState = 0;

	int32_t GetStateCount() override { return nStates; }
	int32_t GetVariantCount(int32_t) override { return 1; }
	int32_t GetState() override { return nState; }
	int32_t GetVariant() override { return 0; }
	void SetState(int32_t state) override { nState = state; }
	void SetVariant(int32_t) override {}
	void SetChangeTime(int32_t) override {}
	NDb::SModel *GetModel(int32_t, int32_t) override { return nullptr; }
	bool IsValid(int32_t state, int32_t) override { return state >= 0 && state < nStates; }
	int Serialize(IBinSaver &) override { return 0; }
};

// The open town: one model named "fort", a scene clock, the map town.
class CTestTownView : public ITown
{
	OBJECT_NOCOPY_METHODS(CTestTownView);

public:
	CPtr<IAdvMapTown> pTown;
	CObj<CTestModel> pFort = new CTestModel;
	int32_t nTime = 0;

	CTestTownView() = default;
	explicit CTestTownView(IAdvMapTown *town) : pTown(town) {}
	IAdvMapTown *GetAdvMapTown() override { return pTown; }
	IModObject *FindModObject(const nstl::string &key) override { return key == "fort" ? pFort.GetPtr() : nullptr; }
	int32_t GetTime() override { return nTime; }
	void SetTime(int32_t time) override { nTime = time; }
	int Serialize(IBinSaver &saver) override
	{
		saver.AddPtr(2, &pTown);
		return 0;
	}
};

inline CCreature *Stack(SWorld &game, int32_t creature, int32_t count)
{
	return CreateCreature(game.tracker, creature, count);
}

inline void SetGarrison(SWorld &game, IAdvMapTown *town, std::initializer_list<std::pair<int32_t, int32_t>> stacks)
{
	int slot = 0;
	for (const auto &stack : stacks)
		town->SetCreature(slot++, stack.first == 0 ? nullptr : Stack(game, stack.first, stack.second));
}

inline void SetArmy(SWorld &game, CHero *hero, std::initializer_list<std::pair<int32_t, int32_t>> stacks)
{
	int slot = 0;
	for (const auto &stack : stacks)
		hero->SetCreature(slot++, stack.first == 0 ? nullptr : Stack(game, stack.first, stack.second));
}
} // namespace NCmdTest
