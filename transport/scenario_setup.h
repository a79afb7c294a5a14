#pragma once
// The built-in scenario set-up that every game start runs (local game,
// network game, replay, test combat): a fresh version tracker and world, two
// players, the map's objects, and a fixed starting content (heroes with
// armies and war machines, starting resources, the campaign map's
// introduction and objectives). Only the map record, the difficulty and the
// cut-scene flag vary, so a replay and every peer of a network game start
// from the same world.
#include <cstdint>

#include "misc/nstl/string.h"
#include "misc/nstl/vector.h"
#include "misc/object_base.h"
#include "world/game/world.h"
#include "world/kingdom/hero.h"
#include "world/records/db_map_desc.h"
#include "world/state/player_interface.h"
#include "world/state/version_tracker.h"

namespace NWorld
{
// The map with the fixed four heroes, and the campaign map with its introduction.
constexpr int32_t SCENARIO_DUEL_MAP = 46;
constexpr int32_t SCENARIO_CAMPAIGN_MAP = 149;

struct SScenarioSetup
{
	CPtr<NDb::SAdvMapDesc> pMap;
	// Player 1 (human) first, then player 2 (computer); the world owns them.
	nstl::vector<CPtr<IPlayer>> players;
	CObj<CRMVersionTracker> pTracker;
	CObj<CWorld> pWorld;
};

// Builds the world of the map. False, with a console line naming the first
// missing record, when the database lacks the map or a record of the
// starting content; nothing is built then.
bool SetupScenario(int32_t map, int32_t difficulty, SScenarioSetup *setup, bool skipCutscene);

// The first record the scenario of the map needs that the database lacks, as
// "SCreature 14"; empty when every one is there.
nstl::string FindMissingScenarioRecord(int32_t map);

// The floating-point mode of game logic: rounding to nearest, every exception
// masked. Every game start sets it, so that peers and replays compute alike.
void SetGameFloatingPointMode();
} // namespace NWorld
