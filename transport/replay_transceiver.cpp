/*
 * Runs the world on recorded commands in place of the players' input. CanRunSegment compares the
 * clock with the segment time, and RunSegment then gives RunWorldSegment a callback that reads the
 * next record, compares its checksum with the world's and returns the commands to run. Once the
 * records end or one cannot be read, bFinished stops the clock, and RunSegment only commits a
 * version and moves the segment time on.
 */
#include "transport/replay_transceiver.h"

#include <string>

#include "console/console_buffer.h"
#include "transport/transceiver_common.h"
#include "world/state/version_tracker.h"
#include "world/state/world_cmd.h"

namespace NWorld
{
namespace
{
void WriteConsole(const std::string &text)
{
	if (IConsoleBuffer *console = GetConsoleBuffer())
		console->WriteA(CONSOLE_CHANNEL_GENERAL, text.c_str(), CONSOLE_WHITE, false);
}
} // namespace

CReplayTransceiver::CReplayTransceiver(const SReplayFileState &replayState, IRMVersionTracker *tracker)
	: pTracker(tracker), replay(replayState)
{
	// A replay is played, never written.
	replay.KeepReadOnly();
	clock.Init();
	nLastCRC = CommitSegmentEnd(pTracker);
}

CReplayTransceiver *CreateReplayTransceiver(const SReplayFileState &replayState, IRMVersionTracker *tracker)
{
	return new CReplayTransceiver(replayState, tracker);
}

// The local CObj holds a reference for the length of the call, so a command nobody else holds is
// freed here.
void CReplayTransceiver::AddCommand(CWorldCmd *command)
{
	// The recorded commands are what runs; the screens' are dropped.
	const CObj<CWorldCmd> dropped(command);
}

bool CReplayTransceiver::ExecuteNow(CWorldCmd *command) { return TrialExecute(pTracker, command); }

void CReplayTransceiver::Finish()
{
	bFinished = true;
	WriteConsole(" replay is finished\n");
}

void CReplayTransceiver::RunSegment()
{
	if (bFinished)
	{
		pTracker->CommitVersion();
		nSegmentTime += SEGMENT_LENGTH;
		return;
	}
	bool read = false;
	nLastCRC = RunWorldSegment(pTracker, [this, &read](int32_t worldCRC) {
		nstl::vector<CObj<CWorldCmd>> commands;
		// Starts as the world's own checksum, so that reaching the end of the file does not count
		// as a divergence.
		int32_t storedCRC = worldCRC;
		// Noted before the read can move the position, so the message gives the offset where the
		// damaged record starts.
		const int32_t offset = replay.GetState().nPosition;
		try
		{
			read = ReadReplaySegment(&replay, &commands, &storedCRC);
		}
		catch (const SFileIOError &error)
		{
			// A damaged or cut file ends the replay where the damage starts.
			bDamaged = true;
			nDamagedSegment = nSegmentsRead;
			nDamagedOffset = offset;
			WriteConsole(std::string("replay file ") + replay.GetState().szFileName.c_str() + " is damaged at segment " +
				std::to_string(nSegmentsRead) + " (offset " + std::to_string(offset) + "): " + error.what() + "\n");
			// Whatever was decoded before the error is dropped, and this last segment runs without
			// commands.
			commands.clear();
			storedCRC = worldCRC;
		}
		if (read)
			++nSegmentsRead;
		if (storedCRC != worldCRC)
		{
			++nDivergentSegments;
			WriteConsole("game and replay are divergenting at this point\n");
			WriteConsole("CRC from reply: " + std::to_string(storedCRC) + ", world CRC: " + std::to_string(worldCRC) + " (segment " +
				std::to_string(nSegmentsRead) + ").\n");
		}
		return commands;
	});
	// The damage has been reported already, so the message of Finish is left out.
	if (bDamaged)
		bFinished = true;
	else if (!read)
		Finish();
	nSegmentTime += SEGMENT_LENGTH;
}

void CReplayTransceiver::AdvanceClock(bool running, uint32_t now)
{
	if (bFinished)
		return;
	clock.Advance(running ? 1.0f : 0.0f, now);
}

bool CReplayTransceiver::CanRunSegment(uint32_t *end)
{
	if (ReadClock(&clock) <= nSegmentTime)
		return false;
	*end = nSegmentTime + SEGMENT_LENGTH;
	return true;
}

uint32_t CReplayTransceiver::GetDisplayTime() { return clock.pTime->GetValue() - SEGMENT_LENGTH; }

int CReplayTransceiver::Serialize(IBinSaver &saver)
{
	saver.AddObj(2, &pTracker);
	SerializeClock(saver, 3, &clock);
	saver.Add(4, &nSegmentTime);
	saver.Add(5, &nLastCRC);
	saver.AddStruct(6, &replay);
	saver.Add(7, &bFinished);
	// bReadOnly is not part of the saved state, so a loaded replay must be barred from writing
	// again.
	if (saver.IsReading())
		replay.KeepReadOnly();
	return 0;
}
} // namespace NWorld
