#pragma once
// The movie layer: silent movies opened from a file or from memory, decoded
// one frame at a time and copied into 16-bit (1555) or 32-bit pixels. The
// calls are shaped after the movie library the movie player was written
// against: an opaque handle with a few public fields, a wait call that says
// whether the next frame is due, a call that decodes the current frame, one
// that advances, one that jumps, pause and copy.
//
// Frames are numbered from 1. The frame clock points at the frame that is
// due next: WaitMovie says whether its time has come, DoFrame decodes it
// into the picture (the handle's current frame is then that frame), and
// NextFrame moves the clock on to the one after it; after the last frame
// the clock goes on from the first. A clock left behind by more than a few
// frames (nobody asked for a while) picks up where it stood instead of
// racing to catch up.
//
// Movies are WebM (VP8, VP9) or Ogg (Theora) files, read whole when opened:
// the compressed frames are kept in memory, so every jump is exact. Damaged
// or unknown files are refused with a message (GetOpenError). Time comes
// from the platform clock, so tests drive it with a fake clock.
#include <cstddef>
#include <cstdint>

namespace NMovie
{
struct SMovieState;

struct SMovie
{
	uint32_t nWidth = 0;
	uint32_t nHeight = 0;
	uint32_t nFrames = 0;       // frame count
	uint32_t nFrameNum = 1;     // the current frame, 1 ... nFrames
	uint32_t nFrameRate = 0;    // frames per nFrameRateDiv seconds
	uint32_t nFrameRateDiv = 1;
	SMovieState *pState = nullptr;
};

// Copy flags: the pixel format in the low bits; COPY_ALL is accepted for
// callers written against the original library (every copy is of the whole
// picture here).
constexpr uint32_t COPY_32BIT_XRGB = 5;   // 32-bit 0xAARRGGBB, alpha 255
constexpr uint32_t COPY_16BIT_1555 = 8;   // 16-bit A1R5G5B5, alpha bit set
constexpr uint32_t COPY_FORMAT_MASK = 0xF;
constexpr uint32_t COPY_ALL = 0x80000000u;

// Movies larger than this in either direction are refused.
constexpr uint32_t MAX_MOVIE_SIDE = 4096;
// The compressed frames kept in memory may not exceed this many bytes.
constexpr size_t MAX_MOVIE_BYTES = size_t(512) << 20;

// A program path (`\` or `/`, any letter case on disk). Null when the movie
// cannot be opened; GetOpenError says why.
SMovie *OpenMovie(const char *path);
// The bytes need to live only for the call.
SMovie *OpenMovieFromMemory(const void *data, size_t size);
// Why the last open on this thread failed; empty after a success.
const char *GetOpenError();
void CloseMovie(SMovie *movie);

// 0 when the next frame is due (always after GotoFrame), else 1 (also while paused).
int WaitMovie(SMovie *movie);
// Decodes the frame after the current one (or the one GotoFrame chose) into
// the picture. A frame that does not decode keeps the previous picture.
void DoFrame(SMovie *movie);
// Advances the frame clock by one frame; after the last frame playing starts
// over from the first.
void NextFrame(SMovie *movie);
// Makes frame (clamped to 1 ... nFrames) the next one to decode, due at once.
void GotoFrame(SMovie *movie, uint32_t frame);
// Stops (non-zero) or resumes (0) the frame clock; answers the new state.
int PauseMovie(SMovie *movie, int pause);
bool IsMoviePaused(const SMovie *movie);
// Copies the picture into the top-left corner of a buffer of the given pitch
// and height; rows and columns the buffer lacks are left out. False when
// the flags name no known format.
bool CopyMovieToBuffer(SMovie *movie, void *pixels, uint32_t pitch, uint32_t height, uint32_t x, uint32_t y, uint32_t flags);
} // namespace NMovie
