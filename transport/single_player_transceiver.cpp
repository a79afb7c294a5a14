/*
 * Runs a local game segment by segment and records it on the way. AddCommand collects commands in
 * a queue; when CanRunSegment finds the clock past the segment time, RunSegment takes the whole
 * queue, writes it to the replay file with the world's checksum and returns it to RunWorldSegment
 * to be run.
 */
#include "transport/single_player_transceiver.h"

#include "transport/transceiver_common.h"
#include "world/state/version_tracker.h"
#include "world/state/world_cmd.h"
#include "world/state/world_interface.h"

namespace NWorld
{
CSinglePlayerTransceiver::CSinglePlayerTransceiver(const SReplayFileState &replayState, IRMVersionTracker *tracker,
	IAICmdsAutoMagic *factory, IRMVersionTracker *secondTracker, IWorld *world)
	: pTracker(tracker), replay(replayState), pSecondTracker(secondTracker), pFactory(factory), pWorld(world)
{
	clock.Init();
	nLastCRC = CommitSegmentEnd(pTracker);
}

CSinglePlayerTransceiver *CreateSinglePlayerTransceiver(const SReplayFileState &replayState, IRMVersionTracker *tracker,
	IAICmdsAutoMagic *factory, IRMVersionTracker *secondTracker, IWorld *world)
{
	return new CSinglePlayerTransceiver(replayState, tracker, factory, secondTracker, world);
}

void CSinglePlayerTransceiver::AddCommand(CWorldCmd *command)
{
	if (command != nullptr)
		queue.push_back(command);
}

bool CSinglePlayerTransceiver::ExecuteNow(CWorldCmd *command) { return TrialExecute(pTracker, command); }

void CSinglePlayerTransceiver::RunSegment()
{
	nLastCRC = RunWorldSegment(pTracker, [this](int32_t worldCRC) {
		// Commands queued while the segment runs wait for the next one.
		nstl::vector<CObj<CWorldCmd>> running;
		running.swap(queue);
		// Called for an empty queue too: a replay reads one record per segment and would fall out
		// of step if quiet segments were left out.
		RecordReplaySegment(&replay, running, worldCRC);
		return running;
	});
	nSegmentTime += SEGMENT_LENGTH;
}

void CSinglePlayerTransceiver::AdvanceClock(bool running, uint32_t now) { clock.Advance(running ? 1.0f : 0.0f, now); }

bool CSinglePlayerTransceiver::CanRunSegment(uint32_t *end)
{
	// With the clock at 650 and the segment time at 200, the segments starting at 200, 400 and 600
	// may run; at 800 this gives false.
	if (ReadClock(&clock) <= nSegmentTime)
		return false;
	*end = nSegmentTime + SEGMENT_LENGTH;
	return true;
}

uint32_t CSinglePlayerTransceiver::GetDisplayTime() { return clock.pTime->GetValue() - SEGMENT_LENGTH; }

int CSinglePlayerTransceiver::Serialize(IBinSaver &saver)
{
	saver.AddObj(2, &pTracker);
	SerializeClock(saver, 3, &clock);
	saver.Add(4, &nSegmentTime);
	// Commands still waiting for their segment are saved, so they run after loading.
	saver.AddVector(5, &queue);
	saver.Add(6, &nLastCRC);
	saver.AddStruct(7, &replay);
	saver.AddPtr(8, &pSecondTracker);
	saver.AddObj(9, &pFactory);
	saver.AddObj(10, &pWorld);
	return 0;
}
} // namespace NWorld
