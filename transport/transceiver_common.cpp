/*
 * Shared steps of the transceivers. RunWorldSegment hands takeCommands the checksum from before
 * the commands and ends in CommitSegmentEnd, so the one it answers is from after them.
 */
#include "transport/transceiver_common.h"

#include "world/state/version_tracker.h"
#include "world/state/world_cmd.h"

namespace NWorld
{
bool TrialExecute(IRMVersionTracker *tracker, CWorldCmd *command)
{
	if (command == nullptr || tracker == nullptr)
		return false;
	const CPtr<CWorldCmd> held(command);
	return TryExecuteCommand(tracker, command);
}

int32_t CommitSegmentEnd(IRMVersionTracker *tracker)
{
	// The commit's result is the oldest version kept, so the drop can only follow it.
	tracker->DropVersionsBefore(tracker->CommitVersion());
	return tracker->GetCRC();
}

int32_t RunWorldSegment(IRMVersionTracker *tracker, const TSegmentCommands &takeCommands)
{
	tracker->CommitVersion();
	const nstl::vector<CObj<CWorldCmd>> commands = takeCommands(tracker->GetCRC());
	for (const CObj<CWorldCmd> &command : commands)
		command->Execute();
	return CommitSegmentEnd(tracker);
}

void SerializeClock(IBinSaver &saver, uint8_t id, STimeTicker *clock)
{
	if (!saver.StartChunk(id, 1))
		return;
	saver.AddObj(2, &clock->pTime);
	saver.FinishChunk();
	if (saver.IsReading())
	{
		clock->Restart();
		// A saved clock without a time node leaves the pointer null, and ReadClock dereferences
		// it.
		if (!clock->pTime)
			clock->Init();
	}
}

uint32_t ReadClock(STimeTicker *clock)
{
	clock->pTime->Refresh();
	return clock->pTime->GetValue();
}
} // namespace NWorld
