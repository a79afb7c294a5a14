// The computer player's turn: its states, the choice of hero, the town
// buildings, the end of the turn and its saved form. Planning and trying
// plans are in world/player_ai_plans.cpp.
#include "world/computer/player_ai.h"

#include <algorithm>

#include "fileio/bin_saver.h"
#include "misc/class_registry.h"
#include "world/advmap/adv_map_commands.h"
#include "world/advmap/town_building_cmd.h"
#include "world/kingdom/hero.h"
#include "world/kingdom/player_worth.h"
#include "world/state/player_interface.h"
#include "world/state/transceiver_interface.h"
#include "world/state/version_tracker.h"
#include "world/state/world_cmd.h"

// Runs a computer player's turn as a state machine: a normal Step does the work of the state in
// nState, and that work picks the next state. Heroes are planned for one after another until
// SelectHero finds none; then come buildings, a short wait and the end of the turn. Choices leave
// as commands passed to the sink through Post. The positions, counters and plans that the steps
// share are saved, so a turn can go on from the step where a save was made.
REGISTER_CLASS(NWorld::CPlayerAI::CLASS_ID, NWorld::CPlayerAI)

namespace NWorld
{
namespace
{
SAIScenarioNames scenarioNames;

// An empty scenario name never matches.
bool IsNamed(const CHero *hero, const nstl::wstring &name)
{
	return IsValid(hero) && !name.empty() && hero->GetInfo().wszName == name;
}
} // namespace

SAIScenarioNames SetAIScenarioNames(const SAIScenarioNames &names)
{
	const SAIScenarioNames previous = scenarioNames;
	scenarioNames = names;
	return previous;
}

const SAIScenarioNames &GetAIScenarioNames() { return scenarioNames; }

int CPlayerAI::SPlan::Serialize(IBinSaver &saver)
{
	saver.Add(2, &commands);
	saver.Add(3, &fScore);
	saver.Add(4, &nMovementUsed);
	return 0;
}

// Starting from the world's current day lets the first StartTurn pass its day check at once.
CPlayerAI::CPlayerAI(IWorld *world, IPlayer *player, ITransceiver *sink)
	: pPlayer(player), pWorld(world), pSink(sink), nAIDay(IsValid(world) ? world->GetDay() : 0)
{
}

CPlayerAI *CreatePlayerAI(IWorld *world, IPlayer *player, ITransceiver *sink)
{
	return new CPlayerAI(world, player, sink);
}

// ---- The steps of a turn ---------------------------------------------------------------

void CPlayerAI::Step(bool force)
{
	if (force)
	{
		StartTurn();
		EndTurn();
		return;
	}
	// The start time is kept signed but compared unsigned, so large clock values survive:
	// 3000000000 is stored as -1294967296 and cast back to the same value. A turn that has lasted
	// exactly 180000 goes on; 180001 ends it. The waiting state is left out because nTurnStartTime
	// then still belongs to the previous turn.
	if (nState != STATE_WAIT_FOR_TURN && IsValid(pWorld) &&
		pWorld->GetWorldTime() - uint32_t(nTurnStartTime) > TURN_TIME_LIMIT)
	{
		EndTurn();
		return;
	}
	switch (nState)
	{
	case STATE_WAIT_FOR_TURN:
		StartTurn();
		break;
	case STATE_SELECT_HERO:
		SelectAndPlan();
		break;
	case STATE_GENERATE_PLANS:
		GeneratePlans();
		break;
	case STATE_EVALUATE_PLANS:
		EvaluatePlans();
		break;
	case STATE_EXECUTE_PLAN:
		ExecuteBestPlan();
		break;
	case STATE_BUILD:
		BuildInTowns();
		break;
	case STATE_WAIT:
		Wait();
		break;
	case STATE_END_TURN:
		EndTurn();
		break;
	default:
		// Only a damaged save holds another state: the turn ends.
		EndTurn();
		break;
	}
	++nStepCount;
}

void CPlayerAI::StartTurn()
{
	if (!IsValid(pWorld) || !IsValid(pPlayer))
		return;
	const int32_t day = pWorld->GetDay();
	// EndTurn has already moved nAIDay past the day just played, which prevents a second turn on
	// it: after a turn on day 3 nAIDay is 4, so this returns until the world reaches day 4.
	if (nAIDay > day)
		return;
	nAIDay = day;
	nStepCount = 0;
	nCandidatePosition = 0;
	nPlanPosition = 0;
	nWaitCount = 0;
	nTurnStartTime = int32_t(pWorld->GetWorldTime());
	nHeroCount = int32_t(pPlayer->GetHeroes().size());
	nState = STATE_SELECT_HERO;
}

bool CPlayerAI::IsFinished(const CHero *hero) const
{
	for (const CPtr<CHero> &finished : finishedHeroes)
		if (finished.GetPtr() == hero)
			return true;
	return false;
}

void CPlayerAI::FinishHero()
{
	finishedHeroes.push_back(pCurrentHero);
	pCurrentHero = nullptr;
}

IAdvMapHero *CPlayerAI::SelectHero()
{
	if (!IsValid(pPlayer) || !IsValid(pWorld))
		return nullptr;
	const nstl::vector<CObj<CHero>> &heroes = pPlayer->GetHeroes();
	auto isPlayers = [&heroes](const CHero *hero) {
		return std::any_of(heroes.begin(), heroes.end(), [hero](const CObj<CHero> &own) { return own.GetPtr() == hero; });
	};
	if (IsValid(pCurrentHero))
	{
		// A hero stays current over several plans until its movement is spent or it leaves the
		// player's list.
		if (!isPlayers(pCurrentHero) || pCurrentHero->GetMovementPoints() == 0)
			FinishHero();
	}
	else
		pCurrentHero = nullptr;
	// A hero that is not on the map (in a town's garrison) is done for the
	// turn, so that the heroes after it in the list still get their turn.
	while (true)
	{
		// The loop ends because each hero without a map object joins finishedHeroes, which this
		// search skips.
		if (pCurrentHero == nullptr)
			for (const CObj<CHero> &hero : heroes)
				if (IsValid(hero) && !IsFinished(hero))
				{
					pCurrentHero = hero.GetPtr();
					break;
				}
		if (pCurrentHero == nullptr)
			return nullptr;
		IAdvMapHero *mapHero = pWorld->FindHero(pCurrentHero);
		if (IsValid(mapHero))
			return mapHero;
		FinishHero();
	}
}

void CPlayerAI::SelectAndPlan()
{
	IAdvMapHero *mapHero = SelectHero();
	if (mapHero == nullptr)
	{
		nState = STATE_BUILD;
		return;
	}
	const SAIScenarioNames &names = GetAIScenarioNames();
	if (IsNamed(pCurrentHero, names.idleHero))
	{
		// The state is left at hero selection, so the next step goes on with the next hero.
		FinishHero();
		return;
	}
	if (IsNamed(pCurrentHero, names.seekingHero))
	{
		MakeScriptedMove(mapHero);
		return;
	}
	GeneratePlans();
}

void CPlayerAI::BuildInTowns()
{
	// Set before the checks, so that an early return still moves the turn on.
	nState = STATE_WAIT;
	if (!IsValid(pPlayer) || !IsValid(pWorld))
		return;
	IRMVersionTracker *tracker = pWorld->GetVersionTracker();
	// Copies: every probe rolls the player and the town back, which re-reads
	// their lists.
	const nstl::vector<CPtr<IAdvMapTown>> towns = pPlayer->GetTowns();
	for (const CPtr<IAdvMapTown> &town : towns)
	{
		if (!IsValid(town))
			continue;
		nstl::vector<nstl::string> keys;
		for (const auto &entry : town->GetBuildings())
			keys.push_back(entry.first);
		for (const nstl::string &key : keys)
		{
			const CObj<CWorldCmd> build = new CUpgradeTownBuildingCmd(pPlayer, town.GetPtr(), key);
			if (TryExecuteCommand(tracker, build))
			{
				Post(build);
				break;
			}
		}
	}
}

void CPlayerAI::Wait()
{
	++nWaitCount;
	// With WAIT_STEPS at 3, the first three calls stay in this state, the fourth switches to
	// STATE_END_TURN, and the step after that posts the end of the turn.
	if (nWaitCount > WAIT_STEPS)
		nState = STATE_END_TURN;
}

void CPlayerAI::EndTurn()
{
	pCurrentHero = nullptr;
	finishedHeroes.clear();
	// Plans of a turn cut short by the time limit must not survive into the next.
	plans.clear();
	nCandidatePosition = 0;
	nPlanPosition = 0;
	++nAIDay;
	nHeroCount = 0;
	nState = STATE_WAIT_FOR_TURN;
	Post(new CEndOfTurn(pWorld));
}

void CPlayerAI::Post(CWorldCmd *command)
{
	// Takes hold of a freshly made command first, so that it is released on return when there is
	// no valid sink to pass it to.
	const CObj<CWorldCmd> held(command);
	if (IsValid(pSink))
		pSink->AddCommand(held);
}

double CPlayerAI::Evaluate() const { return GetPlayerWorth(pPlayer); }

float CPlayerAI::GetProgress()
{
	switch (nState)
	{
	case STATE_WAIT_FOR_TURN:
	case STATE_END_TURN:
		return 1.0f;
	case STATE_BUILD:
	case STATE_WAIT:
		return 0.9f;
	default:
		break;
	}
	if (nHeroCount == 0)
		return 1.0f;
	float spent = 0;
	if (IsValid(pCurrentHero))
	{
		const int32_t maximum = pCurrentHero->GetMaxMovementPoints();
		spent = maximum <= 0 ? 1.0f : float(maximum - pCurrentHero->GetMovementPoints()) / float(maximum);
	}
	// With four heroes at the start, one finished and the current one at half its movement, done
	// is (0.5 + 1) / 4 = 0.375 and the result 0.3375. The cap matters when more heroes are
	// finished than the turn began with.
	const float done = (spent + float(finishedHeroes.size())) / float(nHeroCount);
	return 0.9f * std::min(1.0f, done);
}

int CPlayerAI::Serialize(IBinSaver &saver)
{
	saver.AddPtr(2, &pPlayer);
	saver.AddPtr(3, &pWorld);
	saver.AddPtr(4, &pSink);
	saver.Add(5, &nTurnStartTime);
	saver.Add(6, &nState);
	saver.Add(7, &nStepCount);
	saver.Add(8, &nCandidatePosition);
	saver.Add(9, &nPlanPosition);
	saver.Add(10, &nWaitCount);
	saver.Add(11, &nAIDay);
	saver.Add(12, &plans);
	saver.Add(13, &finishedHeroes);
	saver.AddPtr(14, &pCurrentHero);
	saver.Add(15, &nHeroCount);
	return 0;
}
} // namespace NWorld
