// The frame clock of a movie: which frame is due, advancing, jumping and pausing.
#include "platform/clock.h"
#include "platform/movie/movie_state.h"

namespace NMovie
{
namespace
{
// A clock behind by more than this many frames forgets the delay.
constexpr double MAX_LAG_FRAMES = 4;

double DueNs(const SMovieState *state, uint32_t frame) { return state->fStartNs + double(frame) * state->fPeriodNs; }
} // namespace

double NowNs()
{
	const int64_t frequency = NPlatform::GetPerformanceFrequency();
	const double counter = double(NPlatform::GetPerformanceCounter());
	return frequency == 1000000000 ? counter : counter * (1e9 / double(frequency > 0 ? frequency : 1));
}

int WaitMovie(SMovie *movie)
{
	if (!movie)
		return 1;
	SMovieState *state = movie->pState;
	if (state->bGotoPending)
		return 0;
	if (state->bPaused)
		return 1;
	const double now = NowNs();
	const double due = DueNs(state, state->nNext);
	if (now < due)
		return 1;
	if (now > due + MAX_LAG_FRAMES * state->fPeriodNs)
		state->fStartNs = now - double(state->nNext) * state->fPeriodNs;
	return 0;
}

void DoFrame(SMovie *movie)
{
	if (!movie)
		return;
	SMovieState *state = movie->pState;
	DecodeFrame(movie, state->nNext);
	movie->nFrameNum = state->nNext + 1;
	state->bGotoPending = false;
}

void NextFrame(SMovie *movie)
{
	if (!movie)
		return;
	SMovieState *state = movie->pState;
	if (++state->nNext >= movie->nFrames)
	{
		// Playing on from the first frame: its time is the end of the last one.
		state->fStartNs += double(movie->nFrames) * state->fPeriodNs;
		state->nNext = 0;
	}
}

void GotoFrame(SMovie *movie, uint32_t frame)
{
	if (!movie)
		return;
	SMovieState *state = movie->pState;
	if (frame < 1)
		frame = 1;
	if (frame > movie->nFrames)
		frame = movie->nFrames;
	state->nNext = frame - 1;
	const double now = state->bPaused ? state->fPausedAtNs : NowNs();
	state->fStartNs = now - double(state->nNext) * state->fPeriodNs;
	state->bGotoPending = true;
}

int PauseMovie(SMovie *movie, int pause)
{
	if (!movie)
		return 0;
	SMovieState *state = movie->pState;
	const bool wanted = pause != 0;
	if (wanted != state->bPaused)
	{
		const double now = NowNs();
		if (wanted)
			state->fPausedAtNs = now;
		else
			state->fStartNs += now - state->fPausedAtNs; // the clock stood still meanwhile
		state->bPaused = wanted;
	}
	return state->bPaused ? 1 : 0;
}

bool IsMoviePaused(const SMovie *movie) { return movie && movie->pState->bPaused; }
} // namespace NMovie
