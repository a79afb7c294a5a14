// The computer player's turn on map 46 of the demo data: two computer
// players play the map the way the adventure screen drives them (a step per
// 200 ms segment while nothing walks), and each iteration is one whole turn
// of one player. Only the computer player's own steps are timed (selecting
// heroes, finding paths, trying plans on the world and rolling them back,
// probing town builds), not the segments that walk the heroes it sent.
//
// There is no outside program that plays this game, so there is no honest
// reference to compare with: the run prints our time per turn (the median
// over the repetitions of each one's mean) beside the target of 50 ms (a
// turn must not hold up the game noticeably).
//
// The map holds the real adventure-map objects the population builds. A
// battle a computer player starts is decided at once, as a headless game
// decides it (its defender destroyed, the battle closed): while a battle is
// open the world is busy and no computer player steps, so an undecided one
// would hold the turn for ever, and a turn that spends no time thinking
// never fills the benchmark's manual time. A turn that does not end within
// its segment limit stops the run with an error instead.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_demo_data.h"
#include "bench/median_summary.h"
#include "fileio/data_storage.h"
#include "misc/class_registry.h"
#include "world/advmap/adv_map_commands.h"
#include "world/computer/player_ai.h"
#include "world/combat/combat_commands.h"
#include "world/state/combat_interface.h"
#include "world/game/world.h"
#include "world/game/world_population.h"
#include "world/kingdom/player.h"
#include "world/state/version_tracker.h"
#include "world/world_registrations.h"

LINK_REGISTRATION_UNIT(WorldModelClasses)
LINK_REGISTRATION_UNIT(GameDataRecords)

using namespace NWorld;

namespace
{
constexpr int32_t MAP = 46;
constexpr double TARGET_MS = 50.0;
// A game is played from the start again after ten weeks.
constexpr int32_t LAST_DAY = 70;
constexpr uint32_t SEGMENT_MS = 200;
constexpr int SEGMENTS_PER_TURN_LIMIT = 5000;

// The transceiver's part: commands queued for the next segment.
class CQueueSink : public ITransceiver
{
	OBJECT_NOCOPY_METHODS(CQueueSink);

public:
	std::vector<CObj<CWorldCmd>> queue;
	int64_t endsOfTurn = 0;

	void AddCommand(CWorldCmd *command) override
	{
		queue.push_back(command);
		if (dynamic_cast<CEndOfTurn *>(command) != nullptr)
			++endsOfTurn;
	}
};

struct SGame
{
	CObj<CRMVersionTracker> tracker = CreateVersionTracker();
	CObj<CWorld> world;
	CObj<CQueueSink> sink = new CQueueSink;
	std::vector<std::pair<CPtr<IPlayer>, CObj<CPlayerAI>>> players;
	uint32_t time = 0;

	SGame()
	{
		world = CreateWorld(tracker, 3, 0);
		for (int32_t id : {1, 2})
		{
			IPlayer *player = CreatePlayer(world, id, PLAYER_COMPUTER);
			players.emplace_back(player, CreatePlayerAI(world, player, sink));
		}
		PopulateWorldFromMap(world, MAP, false);
		for (auto &entry : players)
			entry.first->InitExploredMaps(world);
		tracker->DropVersionsBefore(tracker->CommitVersion());
	}
	CPtr<ICombat> lastCombat;

	// A new battle of the current player: decided as a headless game decides it.
	void DecideBattle()
	{
		IPlayer *player = world->GetCurrentPlayer();
		ICombat *combat = player != nullptr ? player->GetCombat() : nullptr;
		if (!IsValid(combat) || combat == lastCombat)
			return;
		lastCombat = combat;
		ICombatArmy *defender = combat->GetArmy(0);
		sink->AddCommand(new CKillCombatEnemyCmd(combat, defender));
		sink->AddCommand(new CFinishCombat(world, combat, defender, 1));
		sink->AddCommand(new CCloseCombat(combat));
	}
	// Segments until the current player's turn has ended; answers the time
	// its computer player spent in its steps, or -1 when the turn did not end.
	double PlayTurn()
	{
		const int64_t ends = sink->endsOfTurn;
		double thinking = 0;
		for (int i = 0; i < SEGMENTS_PER_TURN_LIMIT && sink->endsOfTurn == ends; ++i)
		{
			tracker->CommitVersion();
			const std::vector<CObj<CWorldCmd>> running = std::move(sink->queue);
			sink->queue.clear();
			for (const CObj<CWorldCmd> &command : running)
				command->Execute();
			tracker->DropVersionsBefore(tracker->CommitVersion());
			time += SEGMENT_MS;
			sink->AddCommand(new CSetWorldTime(world, time));
			DecideBattle();
			if (world->IsBusy())
				continue;
			for (auto &entry : players)
				if (entry.first.GetPtr() == world->GetCurrentPlayer())
				{
					const auto begin = std::chrono::steady_clock::now();
					entry.second->Step(false);
					thinking += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
				}
		}
		return sink->endsOfTurn == ends ? -1.0 : thinking;
	}
};

void BM_ComputerTurnOnMap46(benchmark::State &state)
{
	std::unique_ptr<SGame> game = std::make_unique<SGame>();
	double total = 0;
	int64_t turns = 0;
	for (auto _ : state)
	{
		const double seconds = game->PlayTurn();
		if (seconds < 0)
		{
			state.SkipWithError("a computer turn did not end within its segment limit");
			break;
		}
		state.SetIterationTime(seconds);
		total += seconds;
		++turns;
		if (game->world->GetDay() >= LAST_DAY)
			game = std::make_unique<SGame>();
	}
	state.counters["turn_ms"] = turns > 0 ? total * 1000.0 / double(turns) : 0;
	state.counters["turns"] = double(turns);
}
BENCHMARK(BM_ComputerTurnOnMap46)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0)->Repetitions(5);

} // namespace

int main(int argc, char **argv)
{
	if (!NBenchDemoData::MountDemoData("bench_player_ai", MAP))
		return 1;
	benchmark::Initialize(&argc, argv);
	NBenchSummary::CMedianReporter summary;
	benchmark::RunSpecifiedBenchmarks(&summary);
	benchmark::Shutdown();
	if (const NBenchSummary::SResult *result = summary.Find("BM_ComputerTurnOnMap46"))
		NBenchSummary::PrintAlone("computer turn on map " + std::to_string(MAP) + ", " + NBenchSummary::Number(result->Counter("turns")) +
				" turns a repetition",
			result->Counter("turn_ms"), "ms", "no outside program plays this game", NBenchSummary::OursUnder(TARGET_MS, "ms"));
	NDataStorage::Shutdown();
	return 0;
}
