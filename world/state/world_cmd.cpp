/*
 * Runs a command for keeps or as a trial, with the tracker committing or undoing its effects.
 */
#include "world/state/world_cmd.h"

#include "world/state/version_tracker.h"

namespace NWorld
{
bool ExecuteCommand(IRMVersionTracker *tracker, CWorldCmd *command)
{
	if (command == nullptr)
		return false;
	bool answer = false;
	{
		// The inner block drops this reference before the commit below.
		CPtr<CWorldCmd> held(command);
		answer = command->Execute();
	}
	if (tracker != nullptr)
		tracker->CommitVersion();
	return answer;
}

bool TryExecuteCommand(IRMVersionTracker *tracker, CWorldCmd *command)
{
	if (command == nullptr || tracker == nullptr)
		return false;
	// Committing first keeps changes already pending, so the rollback undoes only this command's.
	const int32_t version = tracker->CommitVersion();
	const bool answer = command->Execute();
	tracker->RestoreVersion(version);
	return answer;
}
} // namespace NWorld
