#pragma once
// The transceiver of a local game: it runs each 200 ms segment the moment the
// game clock passes its start, and appends the segment to the replay file
// before any of its commands runs.
#include <cstdint>

#include "fileio/text_records.h"
#include "misc/nstl/vector.h"
#include "transport/replay_file.h"
#include "world/state/transceiver_interface.h"
#include "world/state/version_tracker.h"
#include "world/state/world_cmd.h"
#include "world/state/world_interface.h"

namespace NWorld
{

class CSinglePlayerTransceiver : public ITransceiver
{
	OBJECT_NOCOPY_METHODS(CSinglePlayerTransceiver);

public:
	static constexpr uint32_t CLASS_ID = 0x2012D440;

	CSinglePlayerTransceiver() = default;
	// Takes the references, continues the replay file from the state, starts
	// the clock at 0 and keeps only a fresh version of the world.
	CSinglePlayerTransceiver(const SReplayFileState &replayState, IRMVersionTracker *tracker,
		IAICmdsAutoMagic *factory, IRMVersionTracker *secondTracker, IWorld *world);

	void AddCommand(CWorldCmd *command) override;
	bool ExecuteNow(CWorldCmd *command) override;
	void ProcessNetwork() override {}
	void RunSegment() override;
	void AdvanceClock(bool running, uint32_t now) override;
	// True when the clock is past the segment time; *end = segment time + 200.
	bool CanRunSegment(uint32_t *end) override;
	void ResetClock() override { clock.Restart(); }
	// 200 ms behind the clock (wraps below 200).
	uint32_t GetDisplayTime() override;

	uint32_t GetSegmentTime() const { return nSegmentTime; }
	int32_t GetLastCRC() const { return nLastCRC; }
	uint32_t GetClock() const { return clock.pTime ? clock.pTime->GetValue() : 0; }
	size_t GetQueueSize() const { return queue.size(); }
	const CReplayFile &GetReplayFile() const { return replay; }

	// Chunk 2 tracker, 3 clock, 4 segment time, 5 queue, 6 last CRC, 7 replay
	// file, 8 second tracker, 9 factory, 10 world.
	int Serialize(IBinSaver &saver) override;

private:
	// Owned: the game runs on it, and the world's objects hold it only weakly.
	CObj<IRMVersionTracker> pTracker;
	STimeTicker clock;
	uint32_t nSegmentTime = 0;
	nstl::vector<CObj<CWorldCmd>> queue;
	int32_t nLastCRC = 0;
	CReplayFile replay;
	// Kept, saved and released only.
	CPtr<IRMVersionTracker> pSecondTracker;
	CObj<IAICmdsAutoMagic> pFactory;
	CObj<IWorld> pWorld;
};

CSinglePlayerTransceiver *CreateSinglePlayerTransceiver(const SReplayFileState &replayState, IRMVersionTracker *tracker,
	IAICmdsAutoMagic *factory, IRMVersionTracker *secondTracker, IWorld *world);
} // namespace NWorld
