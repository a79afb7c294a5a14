#pragma once
// What the three transceivers do alike: the trial run of a command, the
// segment loop and the saved form of the game clock.
#include <cstdint>
#include <functional>

#include "fileio/bin_saver.h"
#include "fileio/text_records.h"
#include "misc/nstl/vector.h"
#include "misc/object_base.h"

namespace NWorld
{
class CWorldCmd;
class IRMVersionTracker;

constexpr uint32_t SEGMENT_LENGTH = 200;

// Commits, runs the command (held by a plain reference) and restores the
// committed version: the world is left as it was. False for a null command
// or tracker.
bool TrialExecute(IRMVersionTracker *tracker, CWorldCmd *command);
// Commits, keeps only the newest version and answers the world checksum.
int32_t CommitSegmentEnd(IRMVersionTracker *tracker);

// Gives the commands of a segment, once the world is committed: worldCRC is
// the checksum they start from (the replay records it, or checks it).
using TSegmentCommands = std::function<nstl::vector<CObj<CWorldCmd>>(int32_t worldCRC)>;
// One segment of the game, the same for every transceiver: commits the
// world, takes the commands, runs every one in order and commits the
// segment's end. Answers the world checksum after the segment.
int32_t RunWorldSegment(IRMVersionTracker *tracker, const TSegmentCommands &takeCommands);
// The clock as a nested chunk: chunk 2 the time node (the last tick is not saved).
void SerializeClock(IBinSaver &saver, uint8_t id, STimeTicker *clock);
// The clock's value with the node refreshed for this frame.
uint32_t ReadClock(STimeTicker *clock);
} // namespace NWorld
