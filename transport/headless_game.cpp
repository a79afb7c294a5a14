/*
 * Runs games on an invented clock that moves on by a fixed step per frame, so nothing waits for
 * real time. A local game goes through the adventure frame, with the computer playing every
 * player, until the wanted day. A replay is driven directly on its transceiver, segment by
 * segment, until it has stood finished for a few frames. Segment, frame and battle counts are
 * added to what the result already holds; the other values are overwritten.
 */
#include "transport/headless_game.h"

#include "world/advmap/adv_map_commands.h"

namespace NWorld
{
namespace
{
// A real time far from 0, where the clock's first tick is taken.
constexpr uint32_t FIRST_FRAME_TIME = 1000;
// Frames after the end of a replay: the finished replay stands still.
constexpr int FRAMES_AFTER_REPLAY_END = 2;
constexpr int REPLAY_FRAME_LIMIT = 100000000;
// At 150 ms a frame this is 1,500,000,000 ms of clock, which still fits the 32-bit time.
constexpr int GAME_FRAME_LIMIT = 10000000;
} // namespace

void PlayUntilDay(SLocalGame *game, int32_t day, int frameLimit, SHeadlessGameResult *result)
{
	CAdventureFrame frame(game->pTransceiver, game->setup.pWorld, CAdventureFrame::PLAYS_EVERY_PLAYER);
	CWorld *world = game->setup.pWorld;
	uint32_t now = FIRST_FRAME_TIME;
	// The day is looked at between frames only. A world already at the day runs no frame at all,
	// yet the result is still filled in.
	for (int frames = 0; frames < frameLimit && world->GetDay() < day; ++frames, now += HEADLESS_FRAME_MS)
	{
		result->nSegments += frame.Frame(now);
		++result->nFrames;
	}
	result->nDay = world->GetDay();
	result->nFinalCRC = game->pTransceiver->GetLastCRC();
	result->nBattlesDecided += frame.GetBattlesDecided();
}

bool PlayLocalGame(int32_t map, int32_t difficulty, int32_t day, SHeadlessGameResult *result)
{
	SLocalGame game;
	if (!CreateLocalGame(map, difficulty, true, &game))
		return false;
	PlayUntilDay(&game, day, GAME_FRAME_LIMIT, result);
	return true;
}

void PlayReplayToEnd(SReplayGame *game, int frameLimit, SHeadlessReplayResult *result)
{
	CReplayTransceiver *transceiver = game->pTransceiver;
	CWorld *world = game->setup.pWorld;
	uint32_t now = FIRST_FRAME_TIME;
	int afterEnd = 0;
	for (int frames = 0; frames < frameLimit && afterEnd < FRAMES_AFTER_REPLAY_END; ++frames, now += HEADLESS_FRAME_MS)
	{
		transceiver->AdvanceClock(true, now);
		uint32_t end = 0;
		// One frame may run several segments or none, depending on how far the clock has moved.
		while (transceiver->CanRunSegment(&end))
		{
			transceiver->RunSegment();
			++result->nSegments;
			// The screen's clock command: dropped by the replay, as the
			// recorded one for this moment is in the file.
			transceiver->AddCommand(new CSetWorldTime(world, end));
		}
		// Counted per frame, not per segment, so the loop ends even though a finished replay runs
		// nothing more.
		if (transceiver->IsFinished())
			++afterEnd;
	}
	// The second test keeps a replay that stopped at an unreadable record from counting as played
	// to its end.
	result->bFinished = transceiver->IsFinished() && !transceiver->IsDamaged();
	result->nDivergentSegments = transceiver->GetDivergentSegments();
	result->bDamaged = transceiver->IsDamaged();
	result->nDamagedSegment = transceiver->GetDamagedSegment();
	result->nDamagedOffset = transceiver->GetDamagedOffset();
	result->nFinalCRC = transceiver->GetLastCRC();
	result->nDay = world->GetDay();
}

bool PlayReplayFile(const nstl::string &path, SHeadlessReplayResult *result)
{
	SReplayGame game;
	if (!OpenReplayGame(path, &game))
		return false;
	PlayReplayToEnd(&game, REPLAY_FRAME_LIMIT, result);
	return true;
}
} // namespace NWorld
