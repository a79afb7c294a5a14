#pragma once
// Games without a screen: a local game played by the computer for every
// player for a number of game days, frame by frame as the adventure screen
// drives it (it writes "current.replay"), and a replay file played back to
// its end. Tests, benchmarks and the headless tool run games this way.
#include <cstdint>

#include "misc/nstl/string.h"
#include "transport/adventure_frame.h"
#include "transport/game_start.h"

namespace NWorld
{
// The frame length of a headless game: the most one frame advances the clock.
constexpr uint32_t HEADLESS_FRAME_MS = 150;

struct SHeadlessGameResult
{
	int nSegments = 0;
	int nFrames = 0;
	int32_t nDay = 0;
	// The world checksum after the last segment.
	int32_t nFinalCRC = 0;
	int nBattlesDecided = 0;
};

// Frames until the world's day counter reaches the day (or the frame limit).
// The computer plays every player; its battles are decided as the adventure
// screen decides them.
void PlayUntilDay(SLocalGame *game, int32_t day, int frameLimit, SHeadlessGameResult *result);
// A new local game of the map played until the day. False when it did not start.
bool PlayLocalGame(int32_t map, int32_t difficulty, int32_t day, SHeadlessGameResult *result);

struct SHeadlessReplayResult
{
	int nSegments = 0;
	// Played to the file's end (not when it ended at damage).
	bool bFinished = false;
	int32_t nFinalCRC = 0;
	int32_t nDay = 0;
	int32_t nDivergentSegments = 0;
	// A record that could not be read ended it: its segment and file offset.
	bool bDamaged = false;
	int32_t nDamagedSegment = -1;
	int32_t nDamagedOffset = -1;
};
// Frames until the replay finished (or the frame limit); nobody plays, the
// recorded commands alone change the world.
void PlayReplayToEnd(SReplayGame *game, int frameLimit, SHeadlessReplayResult *result);
// Opens the file (a path) and plays it to its end. False when it did not open.
bool PlayReplayFile(const nstl::string &path, SHeadlessReplayResult *result);
} // namespace NWorld
