#pragma once
// Plays a recorded game back: the commands the screens queue are dropped, and
// each segment runs the commands stored in the replay file instead. Before a
// segment runs, the world checksum the recording game had at that point is
// compared with the replayed world's; a difference is reported on the
// console and the replay goes on. After the last record the replay reports
// once that it is finished, and the clock stops. A record that cannot be read
// ends the replay as damaged instead: the console names the segment and the
// file offset where the damage starts.
#include <cstdint>

#include "fileio/text_records.h"
#include "transport/replay_file.h"
#include "world/state/transceiver_interface.h"
#include "world/state/version_tracker.h"
#include "world/state/world_cmd.h"

namespace NWorld
{

class CReplayTransceiver : public ITransceiver
{
	OBJECT_NOCOPY_METHODS(CReplayTransceiver);

public:
	static constexpr uint32_t CLASS_ID = 0x20134B00;

	CReplayTransceiver() = default;
	// The state is positioned at the first segment record (after record 2).
	CReplayTransceiver(const SReplayFileState &replayState, IRMVersionTracker *tracker);

	void AddCommand(CWorldCmd *command) override;
	bool ExecuteNow(CWorldCmd *command) override;
	void ProcessNetwork() override {}
	void RunSegment() override;
	// Once finished the clock stands still (not even the tick is noted).
	void AdvanceClock(bool running, uint32_t now) override;
	bool CanRunSegment(uint32_t *end) override;
	void ResetClock() override { clock.Restart(); }
	uint32_t GetDisplayTime() override;

	bool IsFinished() const { return bFinished; }
	// Whether the replay ended at a record it could not read.
	bool IsDamaged() const { return bDamaged; }
	// The segment (0 for the first) and file offset of that record.
	int32_t GetDamagedSegment() const { return nDamagedSegment; }
	int32_t GetDamagedOffset() const { return nDamagedOffset; }
	// Segments whose recorded checksum differed from the replayed world's.
	int32_t GetDivergentSegments() const { return nDivergentSegments; }
	uint32_t GetSegmentTime() const { return nSegmentTime; }
	int32_t GetLastCRC() const { return nLastCRC; }

	// Chunk 2 tracker, 3 clock, 4 segment time, 5 last CRC, 6 replay file, 7 finished,
	// 8 read error, 9 divergences.
	int Serialize(IBinSaver &saver) override;

private:
	// Owned: the game runs on it, and the world's objects hold it only weakly.
	CObj<IRMVersionTracker> pTracker;
	STimeTicker clock;
	uint32_t nSegmentTime = 0;
	int32_t nLastCRC = 0;
	CReplayFile replay;
	bool bFinished = false;
	// Not kept in a saved game: they describe this playing of the file.
	int32_t nSegmentsRead = 0;
	int32_t nDivergentSegments = 0;
	bool bDamaged = false;
	int32_t nDamagedSegment = -1;
	int32_t nDamagedOffset = -1;

	void Finish();
};

CReplayTransceiver *CreateReplayTransceiver(const SReplayFileState &replayState, IRMVersionTracker *tracker);
} // namespace NWorld
