// The combat computer player on a battle of map 46 of the demo data: the
// first heroes of two computer players, seven stacks a side, each hero with
// the eleven spells of the magic schools and its strike. Two timings:
// - the choice of one action for the first unit whose turn it is (each
//   candidate executed on the world and rolled back; the world is left as
//   it was, so the same choice is timed again and again): target under 1 ms;
// - a whole battle played to its end by the computer on both sides
//   (RunCombatToEnd; the set-up of each fresh battle is not timed): target
//   under 100 ms.
//
// The honest outside reference, run in the same program: a plain memcpy of
// as many bytes as the saved world state (tracker and world written by the
// structure saver) holds: the least any search that copies the world per
// candidate would pay. The ratios are printed at the end.
//
// The summary compares processor time of the running thread (the wall time
// of a shared, loaded machine says little); Google Benchmark's own table
// shows both. With repetitions the summary takes the median of each.
#include <benchmark/benchmark.h>

#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_demo_data.h"
#include "bench/median_summary.h"
#include "fileio/data_storage.h"
#include "fileio/data_stream.h"
#include "fileio/structure_saver.h"
#include "misc/class_registry.h"
#include "world/combat/battle_start.h"
#include "world/combat/combat_ai.h"
#include "world/combat/combat_mode_commands.h"
#include "world/combat/combat_run.h"
#include "world/game/world.h"
#include "world/game/world_population.h"
#include "world/kingdom/creature.h"
#include "world/kingdom/hero.h"
#include "world/kingdom/player.h"
#include "world/records/db_map_desc.h"
#include "world/state/combat_interface.h"
#include "world/state/version_tracker.h"
#include "world/world_registrations.h"

LINK_REGISTRATION_UNIT(WorldModelClasses)
LINK_REGISTRATION_UNIT(GameDataRecords)

using namespace NWorld;

namespace
{
constexpr int32_t MAP = 46;
constexpr double CHOICE_TARGET_MS = 1.0;
constexpr double BATTLE_TARGET_MS = 100.0;
// The stacks of each side: (creature record, count).
constexpr int32_t ATTACKER_STACKS[7][2] = {{2, 40}, {4, 25}, {6, 12}, {8, 8}, {10, 5}, {12, 3}, {14, 2}};
constexpr int32_t DEFENDER_STACKS[7][2] = {{1, 10}, {5, 20}, {7, 12}, {9, 8}, {11, 5}, {13, 3}, {4, 20}};
// The magic schools' spells and the hero's strike.
constexpr int32_t HERO_SPELLS[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13};

double choiceMs = 0;
double battleMs = 0;
double copyMs = 0;
size_t worldBytes = 0;

struct SBattle
{
	CObj<CRMVersionTracker> tracker;
	CObj<CWorld> world;
	CPtr<ICombat> combat;
};

void Arm(CRMVersionTracker *tracker, CHero *hero, const int32_t (&stacks)[7][2])
{
	for (int slot = 0; slot < 7; ++slot)
		hero->SetCreature(slot, CreateCreature(tracker, stacks[slot][0], stacks[slot][1]));
	for (int32_t spell : HERO_SPELLS)
		if (NDb::SSpell *record = NDb::Get<NDb::SSpell>(spell); record != nullptr && !hero->KnowsSpell(record))
			hero->LearnSpell(record);
}

bool MakeBattle(SBattle *battle)
{
	battle->tracker = CreateVersionTracker();
	battle->world = CreateWorld(battle->tracker, 3, 0);
	IPlayer *red = CreatePlayer(battle->world, 1, PLAYER_COMPUTER);
	IPlayer *blue = CreatePlayer(battle->world, 2, PLAYER_COMPUTER);
	PopulateWorldFromMap(battle->world, MAP, false);
	if (red->GetHeroes().empty() || blue->GetHeroes().empty())
		return false;
	CHero *attacker = red->GetHeroes()[0];
	CHero *defender = blue->GetHeroes()[0];
	Arm(battle->tracker, attacker, ATTACKER_STACKS);
	Arm(battle->tracker, defender, DEFENDER_STACKS);
	auto *attackerObject = dynamic_cast<CObjectBase *>(battle->world->FindHero(attacker));
	auto *defenderObject = dynamic_cast<CObjectBase *>(battle->world->FindHero(defender));
	if (!StartAdventureCombat(battle->world, defenderObject, attackerObject))
		return false;
	battle->combat = red->GetCombat();
	battle->tracker->CommitVersion();
	return IsValid(battle->combat);
}

// The clock moves on until a unit may act.
void RunToFirstTurn(SBattle *battle)
{
	ICombat *combat = battle->combat;
	combat->GetArmy(0)->SetHoldingTime(false);
	combat->GetArmy(1)->SetHoldingTime(false);
	combat->SetTurnBased(false);
	ExecuteCommand(battle->tracker, new CSetCombatTime(combat, 1));
	for (int step = 0; step < 1000 && !combat->HasReadyUnit(); ++step)
		ExecuteCommand(battle->tracker,
			new CSetCombatTime(combat, combat->GetTime() + static_cast<int32_t>(combat->GetTimeToNextTurn())));
}

size_t SavedWorldSize(SBattle *battle)
{
	CMemoryStream stream;
	{
		CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_WRITE);
		saver->AddObj(1, &battle->tracker);
		saver->AddObj(2, &battle->world);
	}
	return static_cast<size_t>(stream.GetSize());
}

void BM_ChooseOneAction(benchmark::State &state)
{
	SBattle battle;
	if (!MakeBattle(&battle))
	{
		state.SkipWithError("no battle on the demo map");
		return;
	}
	RunToFirstTurn(&battle);
	ICombatArmy *army = battle.combat->GetArmy(1)->HasReadyUnit() ? battle.combat->GetArmy(1) : battle.combat->GetArmy(0);
	int64_t chosen = 0;
	for (auto _ : state)
	{
		CObj<CWorldCmd> command = ChooseCreatureAction(battle.combat, army, true);
		chosen += command != nullptr ? 1 : 0;
		benchmark::DoNotOptimize(command.GetPtr());
	}
	state.counters["chosen"] = double(chosen);
}
BENCHMARK(BM_ChooseOneAction)->Unit(benchmark::kMicrosecond);

double ThreadSeconds()
{
	timespec now{};
	clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
	return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

void BM_WholeBattle(benchmark::State &state)
{
	int64_t finished = 0;
	for (auto _ : state)
	{
		SBattle battle;
		if (!MakeBattle(&battle))
		{
			state.SkipWithError("no battle on the demo map");
			return;
		}
		const double start = ThreadSeconds();
		const uint32_t waited = RunCombatToEnd(battle.combat, 0);
		const double seconds = ThreadSeconds() - start;
		state.SetIterationTime(seconds);
		finished += battle.combat->IsFinished() ? 1 : 0;
		benchmark::DoNotOptimize(waited);
	}
	state.counters["finished"] = double(finished);
}
BENCHMARK(BM_WholeBattle)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_CopyWorldState(benchmark::State &state)
{
	SBattle battle;
	if (!MakeBattle(&battle))
	{
		state.SkipWithError("no battle on the demo map");
		return;
	}
	worldBytes = SavedWorldSize(&battle);
	std::vector<char> from(worldBytes, 1);
	std::vector<char> to(worldBytes, 0);
	for (auto _ : state)
	{
		std::memcpy(to.data(), from.data(), worldBytes);
		benchmark::DoNotOptimize(to.data());
		benchmark::ClobberMemory();
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(worldBytes));
}
BENCHMARK(BM_CopyWorldState)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
	if (!NBenchDemoData::MountDemoData("bench_combat_ai", MAP))
		return 1;
	benchmark::Initialize(&argc, argv);
	NBenchSummary::CMedianReporter summary;
	benchmark::RunSpecifiedBenchmarks(&summary);
	benchmark::Shutdown();
	// Manual time is already processor time (see BM_WholeBattle).
	if (const NBenchSummary::SResult *choice = summary.Find("BM_ChooseOneAction"))
		choiceMs = choice->cpuMs;
	if (const NBenchSummary::SResult *battle = summary.Find("BM_WholeBattle"))
		battleMs = battle->realMs;
	if (const NBenchSummary::SResult *copy = summary.Find("BM_CopyWorldState"))
		copyMs = copy->cpuMs;
	std::printf("processor time of the benchmark thread:\n");
	std::printf("choose one action (7 against 7, hero with %zu spells): %.4f ms; target under %.1f ms (%s)\n",
		sizeof(HERO_SPELLS) / sizeof(HERO_SPELLS[0]), choiceMs, CHOICE_TARGET_MS, choiceMs < CHOICE_TARGET_MS ? "met" : "missed");
	std::printf("whole battle to its end: %.3f ms; target under %.0f ms (%s)\n", battleMs, BATTLE_TARGET_MS,
		battleMs < BATTLE_TARGET_MS ? "met" : "missed");
	if (copyMs > 0)
		std::printf("reference: memcpy of the saved world state (%zu bytes): %.5f ms; choice / copy = %.1f, battle / copy = %.1f\n",
			worldBytes, copyMs, choiceMs / copyMs, battleMs / copyMs);
	NDataStorage::Shutdown();
	return 0;
}
