// Decoding one frame of a movie. The decoder is fed forward from where it
// stands when that is on the way; otherwise it starts again at the nearest
// picture before the wanted one that needs no earlier picture. A packet the
// decoder refuses counts as its frame, which keeps the previous picture.
extern "C" {
#include <libavutil/error.h>
}

#include "platform/movie/movie_state.h"

namespace NMovie
{
namespace
{
// The last key frame at or before index (0 when none is marked).
size_t KeyFrameBefore(const SMovieState *state, uint32_t index)
{
	for (size_t i = index + 1; i-- > 0;)
		if (state->keyFrames[i])
			return i;
	return 0;
}

void Restart(SMovieState *state, size_t keyFrame)
{
	avcodec_flush_buffers(state->pCodec);
	state->nSent = keyFrame;
	state->nDecoded = int64_t(keyFrame) - 1;
	state->bDrained = false;
}
} // namespace

void DecodeFrame(SMovie *movie, uint32_t index)
{
	SMovieState *state = movie->pState;
	if (index >= state->packets.size() || int64_t(index) == state->nDecoded)
		return;
	const size_t keyFrame = KeyFrameBefore(state, index);
	if (state->bDrained || state->nDecoded >= int64_t(index) || state->nDecoded + 1 < int64_t(keyFrame))
		Restart(state, keyFrame);
	// Every turn sends a packet, takes a picture or ends the loop; the bound
	// only guards against a decoder that answers neither.
	size_t turns = 4 * (state->packets.size() - state->nSent) + 16;
	while (state->nDecoded < int64_t(index) && turns-- > 0)
	{
		const int received = avcodec_receive_frame(state->pCodec, state->pScratch);
		if (received == 0)
		{
			++state->nDecoded;
			if (state->pScratch->width > 0 && state->pScratch->height > 0 &&
				uint32_t(state->pScratch->width) <= MAX_MOVIE_SIDE && uint32_t(state->pScratch->height) <= MAX_MOVIE_SIDE)
			{
				av_frame_unref(state->pPicture);
				av_frame_move_ref(state->pPicture, state->pScratch);
			}
			else
				av_frame_unref(state->pScratch);
			continue;
		}
		if (received != AVERROR(EAGAIN))
		{
			// The end of the stream or a broken decoder: nothing more comes.
			state->bDrained = true;
			break;
		}
		if (state->nSent < state->packets.size())
		{
			const int sent = avcodec_send_packet(state->pCodec, state->packets[state->nSent]);
			if (sent == AVERROR(EAGAIN))
				continue; // a picture is waiting first
			++state->nSent;
			if (sent < 0)
				++state->nDecoded; // a damaged frame: the picture stays
		}
		else if (!state->bDrained)
		{
			avcodec_send_packet(state->pCodec, nullptr);
			state->bDrained = true;
		}
		else
			break;
	}
}
} // namespace NMovie
