// Copying the picture into the caller's pixels: converted once per picture
// and format by swscale (the same converter the ffmpeg program uses), then
// copied row by row into the part of the buffer it fits.
#include <cstring>

extern "C" {
#include <libavutil/imgutils.h>
}

#include "platform/movie/movie_state.h"

namespace NMovie
{
namespace
{
uint32_t BytesPerPixel(uint32_t format) { return format == COPY_32BIT_XRGB ? 4 : 2; }

size_t ConvertedStride(const SMovie *movie, uint32_t format)
{
	return (size_t(movie->nWidth) * BytesPerPixel(format) + 63) & ~size_t(63);
}

// Converts the state's picture into state->converted (movie size); black
// when there is no picture yet or it does not convert.
void Convert(SMovie *movie, uint32_t format)
{
	SMovieState *state = movie->pState;
	// swscale writes whole blocks of pixels: rows are padded to 64 bytes and
	// the buffer ends with room for one more block.
	const size_t rowBytes = ConvertedStride(movie, format);
	state->converted.assign(rowBytes * movie->nHeight + 1024, 0);
	const AVFrame *picture = state->pPicture;
	bool converted = false;
	if (picture->data[0] != nullptr && picture->width > 0 && picture->height > 0)
	{
		const AVPixelFormat target = format == COPY_32BIT_XRGB ? AV_PIX_FMT_BGRA : AV_PIX_FMT_RGB555LE;
		state->pScaler = sws_getCachedContext(state->pScaler, picture->width, picture->height, AVPixelFormat(picture->format),
			int(movie->nWidth), int(movie->nHeight), target, SWS_BICUBIC, nullptr, nullptr, nullptr);
		if (state->pScaler)
		{
			uint8_t *planes[4] = {state->converted.data(), nullptr, nullptr, nullptr};
			int strides[4] = {int(rowBytes), 0, 0, 0};
			converted = sws_scale(state->pScaler, picture->data, picture->linesize, 0, picture->height, planes, strides) > 0;
		}
	}
	if (!converted)
		std::fill(state->converted.begin(), state->converted.end(), 0);
	// Opaque pixels: the alpha byte, or the top bit of a 1555 pixel.
	for (uint32_t row = 0; row < movie->nHeight; ++row)
	{
		uint8_t *bytes = state->converted.data() + row * rowBytes;
		if (format == COPY_32BIT_XRGB)
			for (uint32_t i = 0; i < movie->nWidth; ++i)
				bytes[i * 4 + 3] = 0xFF;
		else
			for (uint32_t i = 0; i < movie->nWidth; ++i)
				bytes[i * 2 + 1] |= 0x80;
	}
	state->nConvertedFormat = format;
	state->nConvertedIndex = state->nDecoded;
}
} // namespace

bool CopyMovieToBuffer(SMovie *movie, void *pixels, uint32_t pitch, uint32_t height, uint32_t x, uint32_t y, uint32_t flags)
{
	const uint32_t format = flags & COPY_FORMAT_MASK;
	if (!movie || !pixels || (format != COPY_32BIT_XRGB && format != COPY_16BIT_1555))
		return false;
	SMovieState *state = movie->pState;
	if (state->nConvertedFormat != format || state->nConvertedIndex != state->nDecoded || state->converted.empty())
		Convert(movie, format);
	const uint32_t bpp = BytesPerPixel(format);
	const uint32_t bufferWidth = pitch / bpp;
	if (x >= bufferWidth || y >= height)
		return true;
	const uint32_t columns = std::min(movie->nWidth, bufferWidth - x);
	const uint32_t rows = std::min(movie->nHeight, height - y);
	uint8_t *target = static_cast<uint8_t *>(pixels);
	for (uint32_t row = 0; row < rows; ++row)
		memcpy(target + size_t(y + row) * pitch + size_t(x) * bpp, state->converted.data() + size_t(row) * ConvertedStride(movie, format),
			size_t(columns) * bpp);
	return true;
}
} // namespace NMovie
