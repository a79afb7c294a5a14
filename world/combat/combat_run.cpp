#include "world/combat/combat_run.h"

#include "world/combat/combat_ai.h"
#include "world/combat/combat_mode_commands.h"
#include "world/state/combat_interface.h"
#include "world/state/version_tracker.h"
#include "world/state/world_cmd.h"

namespace NWorld
{
namespace
{
// What the bar rules answer when no unit of a side will ever be ready.
constexpr uint32_t NO_NEXT_TURN = 0xFFFFFF;
// Actions of one side in a row before the clock must move: a guard against
// a command that leaves its unit ready.
constexpr int MAX_ACTIONS_PER_PAUSE = 256;

bool IsOver(ICombat *combat)
{
	if (combat->IsFinished())
		return true;
	ICombatArmy *attacker = combat->GetArmy(1);
	ICombatArmy *defender = combat->GetArmy(0);
	return !IsValid(attacker) || !IsValid(defender) || attacker->IsDefeated() || defender->IsDefeated();
}

void SetTime(CRMVersionTracker *tracker, ICombat *combat, uint32_t time)
{
	ExecuteCommand(tracker, new CSetCombatTime(combat, static_cast<int32_t>(time)));
}

uint32_t Now(ICombat *combat) { return static_cast<uint32_t>(combat->GetTime()); }

// Runs the side's command when it has one.
bool Act(CRMVersionTracker *tracker, ICombat *combat, ICombatArmy *army)
{
	CWorldCmd *command = ChooseCreatureAction(combat, army, true);
	if (command == nullptr)
		return false;
	ExecuteCommand(tracker, command);
	return true;
}
} // namespace

uint32_t RunCombatToEnd(ICombat *combat, uint32_t timeLimit)
{
	if (!IsValid(combat))
		return 0;
	CRMVersionTracker *tracker = combat->GetVersionTracker();
	ICombatArmy *attacker = combat->GetArmy(1);
	ICombatArmy *defender = combat->GetArmy(0);
	if (tracker == nullptr || !IsValid(attacker) || !IsValid(defender))
		return 0;
	attacker->SetHoldingTime(false);
	defender->SetHoldingTime(false);
	combat->SetTurnBased(false);
	tracker->CommitVersion();
	// The combat step does not move the bars on the clock's first move from 0.
	if (Now(combat) == 0)
		SetTime(tracker, combat, 1);

	uint32_t waited = 0;
	while (!IsOver(combat))
	{
		if (timeLimit != 0 && waited > timeLimit)
			break;
		while (combat->IsBusy() && !combat->IsFinished())
			SetTime(tracker, combat, combat->GetBusyUntil());
		bool stuck = false;
		while (!combat->HasReadyUnit() && !IsOver(combat))
		{
			const uint32_t next = combat->GetTimeToNextTurn();
			if (next >= NO_NEXT_TURN)
			{
				stuck = true;
				break;
			}
			const uint32_t step = next == 0 ? 1 : next;
			waited += step;
			SetTime(tracker, combat, Now(combat) + step);
		}
		if (stuck || IsOver(combat))
			break;
		bool acted = false;
		for (int actions = 0; actions < MAX_ACTIONS_PER_PAUSE && !IsOver(combat); ++actions)
		{
			const bool attackerActed = Act(tracker, combat, attacker);
			const bool defenderActed = !IsOver(combat) && Act(tracker, combat, defender);
			if (!attackerActed && !defenderActed)
				break;
			acted = true;
		}
		// A ready unit that neither side will move: nothing can change any more.
		if (!acted && !combat->IsBusy())
			break;
	}
	// The end check runs with the combat step: let the last animations play out.
	if (!combat->IsFinished())
	{
		const uint32_t end = combat->GetBusyUntil() > Now(combat) ? combat->GetBusyUntil() : Now(combat) + 1;
		SetTime(tracker, combat, end);
	}
	return waited;
}
} // namespace NWorld
