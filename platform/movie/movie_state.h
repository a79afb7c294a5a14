#pragma once
// What a movie handle keeps behind its public fields: the compressed frames,
// the decoder, the last picture and the frame clock.
#include <cstdint>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libswscale/swscale.h>
}

#include "platform/movie/movie.h"

namespace NMovie
{
struct SMovieState
{
	~SMovieState();

	// Every video packet of the file in decoding order, and which of them
	// start a picture that needs no earlier one.
	std::vector<AVPacket *> packets;
	std::vector<bool> keyFrames;
	AVCodecContext *pCodec = nullptr;
	AVFrame *pPicture = nullptr; // the last decoded picture (may be empty)
	AVFrame *pScratch = nullptr;
	SwsContext *pScaler = nullptr;
	std::vector<uint8_t> converted; // the picture in the last copy format
	uint32_t nConvertedFormat = 0;
	int64_t nConvertedIndex = -2;

	// Decoder position: the index of the picture it gave last (-1 none) and
	// of the next packet to send.
	int64_t nDecoded = -1;
	size_t nSent = 0;
	bool bDrained = false;
	bool bReportedDamage = false;

	// Frame clock: frame i (from 0) is due at start + i * period.
	uint32_t nNext = 0;
	double fStartNs = 0;
	double fPeriodNs = 0;
	bool bPaused = false;
	double fPausedAtNs = 0;
	bool bGotoPending = false;
};

// Decodes frame index (from 0) into the state's picture.
void DecodeFrame(SMovie *movie, uint32_t index);
// The platform clock in nanoseconds.
double NowNs();
} // namespace NMovie
