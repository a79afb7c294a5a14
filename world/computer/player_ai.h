#pragma once
// The computer player of the adventure map. It never changes the world
// itself: it tries candidate command sequences on the world, measures the
// player's worth before and after, rolls the world back to the version it
// started from, and hands the commands it chose to the command sink (the
// transceiver) like a screen does for a human player. A turn is cut into
// small steps so that the game keeps drawing while the computer thinks; the
// screen calls Step once per segment while the world is not busy.
//
// The turn: select a hero, plan a walk to each of the ten nearest objects
// of its floor, try every plan, post the best one when it gains something
// (else the hero is done for the turn), and so on until no hero is left;
// then one building per town, a few steps of waiting, and the end of the
// turn. Heroes are not hired and creatures are not recruited by command;
// dialogs are answered by the world log, battles by the combat's computer
// player.
#include <cstdint>

#include "misc/nstl/string.h"
#include "misc/nstl/vector.h"
#include "misc/object_base.h"
#include "world/kingdom/hero.h"
#include "world/state/player_interface.h"
#include "world/state/transceiver_interface.h"
#include "world/state/world_cmd.h"
#include "world/state/world_interface.h"

namespace NWorld
{

class IPlayerAI : public virtual CObjectBase
{
public:
	// One bounded piece of the turn; with force the turn is skipped (started
	// and ended at once).
	virtual void Step(bool force) = 0;
	virtual IPlayer *GetPlayer() = 0;
	// In [0, 1], for a progress display.
	virtual float GetProgress() = 0;
};

// A scripted scenario of one campaign map: a hero that never moves, a hero
// that heads for a target hero, then for a town of another player, once the
// world's day counter is above SCRIPTED_TARGET_DAY. The names are game data;
// an empty name matches nothing, so by default every hero plays by plans.
struct SAIScenarioNames
{
	nstl::wstring idleHero;
	nstl::wstring seekingHero;
	nstl::wstring targetHero;
	nstl::wstring targetTown;
};
constexpr int32_t SCRIPTED_TARGET_DAY = 12;
// Installs the names (for every computer player); returns the previous ones.
SAIScenarioNames SetAIScenarioNames(const SAIScenarioNames &names);
const SAIScenarioNames &GetAIScenarioNames();

class CPlayerAI : public IPlayerAI
{
	OBJECT_BASIC_METHODS(CPlayerAI);

public:
	static constexpr uint32_t CLASS_ID = 0x0C163AC0;

	// The steps of a turn.
	enum EState : int32_t
	{
		STATE_WAIT_FOR_TURN = 0,
		STATE_SELECT_HERO = 1,
		STATE_GENERATE_PLANS = 2,
		STATE_EVALUATE_PLANS = 3,
		STATE_EXECUTE_PLAN = 4,
		STATE_BUILD = 5,
		STATE_WAIT = 6,
		STATE_END_TURN = 7,
	};
	// Bounds of one step and of one turn.
	static constexpr int MAX_CANDIDATES = 10;
	static constexpr int PLANS_PER_STEP = 20;
	static constexpr int WAIT_STEPS = 3;
	static constexpr uint32_t TURN_TIME_LIMIT = 180000;
	static constexpr double NO_SCORE = -100.0;

	// A candidate command sequence, its gain in worth and the movement points
	// it spent when it was tried.
	struct SPlan
	{
		nstl::vector<CObj<CWorldCmd>> commands;
		double fScore = NO_SCORE;
		int32_t nMovementUsed = 0;

		// Chunk 2 the commands, 3 the score, 4 the movement used.
		int Serialize(IBinSaver &saver);
	};

	CPlayerAI() = default;
	CPlayerAI(IWorld *world, IPlayer *player, ITransceiver *sink);

	// ---- IPlayerAI -------------------------------------------------------------
	void Step(bool force) override;
	IPlayer *GetPlayer() override { return pPlayer; }
	float GetProgress() override;

	// ---- The turn's actions (each is one state's step) ----------------------------
	// From state 0: the turn begins once the world's day has come.
	void StartTurn();
	// Picks the hero to plan for and plans for it, or moves to building.
	void SelectAndPlan();
	// Plans for the next candidates of the current hero.
	void GeneratePlans();
	// Tries the next plans against the worth the player has now.
	void EvaluatePlans();
	// Posts the best plan when it gains something, else the hero is done.
	void ExecuteBestPlan();
	// One building per town: the first the town accepts.
	void BuildInTowns();
	void Wait();
	// Drops the turn's state and posts the end of the turn.
	void EndTurn();

	// ---- Decisions (also used by tests) ------------------------------------------
	// The player's worth now.
	double Evaluate() const;
	// Tries the plan on the world and rolls it back; fills its score (the
	// worth gained over baseline) and the movement used. False when a
	// command failed.
	bool EvaluatePlan(SPlan *plan, double baseline);
	// The best plan by the rules of the turn; null when there is none.
	SPlan *FindBestPlan();
	// The objects of the floor worth planning for: up to ten, the nearest to
	// the tile that the floor's order offers.
	nstl::vector<CPtr<IAdvMapObject>> SelectCandidates(IAdvMapFloor *floor, const TCell &tile) const;

	// ---- Inspection --------------------------------------------------------------
	int32_t GetState() const { return nState; }
	int32_t GetStepCount() const { return nStepCount; }
	int32_t GetAIDay() const { return nAIDay; }
	int32_t GetWaitCount() const { return nWaitCount; }
	int32_t GetHeroCount() const { return nHeroCount; }
	CHero *GetCurrentHero() const { return pCurrentHero; }
	const nstl::vector<CPtr<CHero>> &GetFinishedHeroes() const { return finishedHeroes; }
	nstl::vector<SPlan> &GetPlans() { return plans; }
	IWorld *GetWorld() const { return pWorld; }

	// Chunks 2 to 15: player, world, sink, turn start time, state, step
	// count, candidate position, plan position, wait count, AI day, plans,
	// finished heroes, current hero, hero count.
	int Serialize(IBinSaver &saver) override;

private:
	// The current hero's map object after the selection rules; null when no
	// hero is left to plan for.
	IAdvMapHero *SelectHero();
	void FinishHero();
	// The scripted walk of the seeking hero.
	void MakeScriptedMove(IAdvMapHero *mapHero);
	IAdvMapObject *FindScenarioTarget(IAdvMapFloor *floor, int kind) const;
	void Post(CWorldCmd *command);
	bool IsFinished(const CHero *hero) const;

	CPtr<IPlayer> pPlayer;
	CPtr<IWorld> pWorld;
	CPtr<ITransceiver> pSink;
	int32_t nTurnStartTime = 0;
	int32_t nState = STATE_WAIT_FOR_TURN;
	int32_t nStepCount = 0;
	int32_t nCandidatePosition = 0;
	int32_t nPlanPosition = 0;
	int32_t nWaitCount = 0;
	int32_t nAIDay = 0;
	nstl::vector<SPlan> plans;
	nstl::vector<CPtr<CHero>> finishedHeroes;
	CPtr<CHero> pCurrentHero;
	int32_t nHeroCount = 0;
};

// A computer player of the player on the world, posting to the sink; its
// first turn is the world's current day.
CPlayerAI *CreatePlayerAI(IWorld *world, IPlayer *player, ITransceiver *sink);
} // namespace NWorld
