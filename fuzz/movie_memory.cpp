// Feeds the bytes as a movie in memory to the movie layer: the container,
// the packets and the decoder's header; a movie that opens has its first,
// middle and last frames decoded and copied in both formats (small pictures
// only, to keep each input quick).
// Seeds: tiny WebM (VP8) and Ogg (Theora) movies made by the ffmpeg program
// from its test source.
#include <cstdint>
#include <vector>

#include "platform/movie/movie.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	if (size > FUZZ_MAX_LEN)
		return 0;
	NMovie::SMovie *movie = NMovie::OpenMovieFromMemory(data, size);
	if (!movie)
		return 0;
	if (movie->nWidth * movie->nHeight <= 128 * 128)
	{
		std::vector<uint32_t> pixels(size_t(movie->nWidth) * movie->nHeight);
		for (uint32_t frame : {1u, movie->nFrames / 2 + 1, movie->nFrames})
		{
			NMovie::GotoFrame(movie, frame);
			NMovie::WaitMovie(movie);
			NMovie::DoFrame(movie);
			NMovie::NextFrame(movie);
			NMovie::CopyMovieToBuffer(movie, pixels.data(), movie->nWidth * 4, movie->nHeight, 0, 0, NMovie::COPY_32BIT_XRGB);
			NMovie::CopyMovieToBuffer(movie, pixels.data(), movie->nWidth * 2, movie->nHeight, 0, 0, NMovie::COPY_16BIT_1555);
		}
	}
	NMovie::CloseMovie(movie);
	return 0;
}
