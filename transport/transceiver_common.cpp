#include "transport/transceiver_common.h"

#include "world/version_tracker.h"
#include "world/world_cmd.h"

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
	tracker->DropVersionsBefore(tracker->CommitVersion());
	return tracker->GetCRC();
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
