// Opening a movie: the whole file is demuxed at once into its video packets,
// so that a damaged file is refused here rather than half-way through, and
// every later jump is exact. Only WebM and Ogg containers and the VP8, VP9
// and Theora decoders are let in: the demuxers of other formats may open
// further files or addresses named inside a file.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

#include "platform/movie/movie_state.h"
#include "platform/path_translate.h"

namespace NMovie
{
namespace
{
thread_local std::string openError;

bool Refuse(const std::string &why)
{
	openError = why;
	return false;
}

// The bytes of a movie in memory as FFmpeg reads them.
struct SMemoryReader
{
	const uint8_t *data = nullptr;
	size_t size = 0;
	size_t position = 0;

	static int Read(void *opaque, uint8_t *buffer, int wanted)
	{
		SMemoryReader *reader = static_cast<SMemoryReader *>(opaque);
		const size_t left = reader->size - reader->position;
		const size_t count = left < size_t(wanted) ? left : size_t(wanted);
		if (count == 0)
			return AVERROR_EOF;
		memcpy(buffer, reader->data + reader->position, count);
		reader->position += count;
		return int(count);
	}
	static int64_t Seek(void *opaque, int64_t offset, int whence)
	{
		SMemoryReader *reader = static_cast<SMemoryReader *>(opaque);
		int64_t base = 0;
		switch (whence & ~AVSEEK_FORCE)
		{
		case AVSEEK_SIZE:
			return int64_t(reader->size);
		case SEEK_SET:
			base = 0;
			break;
		case SEEK_CUR:
			base = int64_t(reader->position);
			break;
		case SEEK_END:
			base = int64_t(reader->size);
			break;
		default:
			return -1;
		}
		const int64_t target = base + offset;
		if (target < 0 || target > int64_t(reader->size))
			return -1;
		reader->position = size_t(target);
		return target;
	}
};

// The container and its reader, released together.
struct SContainer
{
	AVFormatContext *pFormat = nullptr;
	AVIOContext *pIO = nullptr;

	~SContainer()
	{
		avformat_close_input(&pFormat);
		if (pIO)
			av_freep(&pIO->buffer);
		avio_context_free(&pIO);
	}
};

// Frames per second as a fraction of two 32-bit values, or 0/1.
AVRational FrameRateOf(const AVStream *stream)
{
	for (AVRational rate : {stream->avg_frame_rate, stream->r_frame_rate})
		if (rate.num > 0 && rate.den > 0 && av_q2d(rate) <= 1000.0)
			return rate;
	if (stream->time_base.num > 0 && stream->time_base.den > 0 && av_q2d(av_inv_q(stream->time_base)) <= 1000.0)
		return av_inv_q(stream->time_base);
	return AVRational{0, 1};
}

bool ReadContainer(SContainer *container, SMemoryReader *reader)
{
	constexpr int BUFFER_SIZE = 32768;
	uint8_t *buffer = static_cast<uint8_t *>(av_malloc(BUFFER_SIZE));
	if (!buffer)
		return Refuse("out of memory");
	container->pIO = avio_alloc_context(buffer, BUFFER_SIZE, 0, reader, &SMemoryReader::Read, nullptr, &SMemoryReader::Seek);
	if (!container->pIO)
	{
		av_free(buffer);
		return Refuse("out of memory");
	}
	container->pFormat = avformat_alloc_context();
	if (!container->pFormat)
		return Refuse("out of memory");
	container->pFormat->pb = container->pIO;
	container->pFormat->flags |= AVFMT_FLAG_CUSTOM_IO;
	container->pFormat->format_whitelist = av_strdup("matroska,webm,ogg");
	container->pFormat->codec_whitelist = av_strdup("vp8,vp9,theora");
	if (avformat_open_input(&container->pFormat, nullptr, nullptr, nullptr) < 0)
		return Refuse("not a movie file (WebM or Ogg expected)");
	return true;
}

bool OpenDecoder(SMovieState *state, const AVStream *stream)
{
	const AVCodec *decoder = avcodec_find_decoder(stream->codecpar->codec_id);
	if (!decoder || (decoder->id != AV_CODEC_ID_VP8 && decoder->id != AV_CODEC_ID_VP9 && decoder->id != AV_CODEC_ID_THEORA))
		return Refuse("the movie's video is not VP8, VP9 or Theora");
	state->pCodec = avcodec_alloc_context3(decoder);
	if (!state->pCodec || avcodec_parameters_to_context(state->pCodec, stream->codecpar) < 0)
		return Refuse("out of memory");
	// One thread: pictures come out as their packets go in, in the same order.
	state->pCodec->thread_count = 1;
	state->pCodec->flags |= AV_CODEC_FLAG_LOW_DELAY;
	// A frame larger than the movie says is refused before the decoder
	// allocates it: a damaged frame header may claim any size. Decoders
	// check their coded size, rounded up to whole blocks.
	const int64_t codedWidth = (int64_t(stream->codecpar->width) + 63) & ~int64_t(63);
	const int64_t codedHeight = (int64_t(stream->codecpar->height) + 63) & ~int64_t(63);
	state->pCodec->max_pixels = codedWidth * codedHeight;
	if (avcodec_open2(state->pCodec, decoder, nullptr) < 0)
		return Refuse("the movie's decoder does not accept its header");
	return true;
}

bool ReadPackets(SMovieState *state, SContainer *container, int streamIndex)
{
	AVPacket *packet = av_packet_alloc();
	if (!packet)
		return Refuse("out of memory");
	size_t bytes = 0;
	int result = 0;
	while ((result = av_read_frame(container->pFormat, packet)) >= 0)
	{
		if (packet->stream_index == streamIndex && packet->size > 0)
		{
			bytes += size_t(packet->size);
			if (bytes > MAX_MOVIE_BYTES || state->packets.size() >= 0x7FFFFFFF)
			{
				av_packet_free(&packet);
				return Refuse("the movie is too large");
			}
			state->keyFrames.push_back((packet->flags & AV_PKT_FLAG_KEY) != 0);
			state->packets.push_back(packet);
			packet = av_packet_alloc();
			if (!packet)
				return Refuse("out of memory");
		}
		else
			av_packet_unref(packet);
	}
	av_packet_free(&packet);
	if (result != AVERROR_EOF && state->packets.empty())
		return Refuse("the movie file is damaged");
	if (state->packets.empty())
		return Refuse("the movie has no frames");
	return true;
}

bool Open(SMovie *movie, const uint8_t *data, size_t size)
{
	// FFmpeg's own complaints about damaged input go nowhere; we give ours.
	av_log_set_level(AV_LOG_QUIET);
	SMovieState *state = movie->pState;
	SMemoryReader reader{data, size, 0};
	SContainer container;
	if (!ReadContainer(&container, &reader))
		return false;
	const int streamIndex = av_find_best_stream(container.pFormat, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
	if (streamIndex < 0)
		return Refuse("the file holds no video");
	const AVStream *stream = container.pFormat->streams[streamIndex];
	const AVCodecParameters *parameters = stream->codecpar;
	if (parameters->width <= 0 || parameters->height <= 0)
		return Refuse("the movie's picture has no size");
	if (uint32_t(parameters->width) > MAX_MOVIE_SIDE || uint32_t(parameters->height) > MAX_MOVIE_SIDE)
		return Refuse("the movie's picture is too large");
	const AVRational rate = FrameRateOf(stream);
	if (rate.num <= 0)
		return Refuse("the movie has no frame rate");
	if (!OpenDecoder(state, stream) || !ReadPackets(state, &container, streamIndex))
		return false;
	state->pPicture = av_frame_alloc();
	state->pScratch = av_frame_alloc();
	if (!state->pPicture || !state->pScratch)
		return Refuse("out of memory");
	movie->nWidth = uint32_t(parameters->width);
	movie->nHeight = uint32_t(parameters->height);
	movie->nFrames = uint32_t(state->packets.size());
	movie->nFrameNum = 1;
	movie->nFrameRate = uint32_t(rate.num);
	movie->nFrameRateDiv = uint32_t(rate.den);
	state->fPeriodNs = 1e9 * double(rate.den) / double(rate.num);
	state->fStartNs = NowNs();
	return true;
}

SMovie *OpenBytes(const uint8_t *data, size_t size)
{
	openError.clear();
	SMovie *movie = new SMovie;
	movie->pState = new SMovieState;
	if (!Open(movie, data, size))
	{
		CloseMovie(movie);
		return nullptr;
	}
	return movie;
}
} // namespace

SMovieState::~SMovieState()
{
	for (AVPacket *&packet : packets)
		av_packet_free(&packet);
	avcodec_free_context(&pCodec);
	av_frame_free(&pPicture);
	av_frame_free(&pScratch);
	sws_freeContext(pScaler);
}

SMovie *OpenMovie(const char *path)
{
	const std::string systemPath = NPlatform::ToSystemPath(path ? path : "");
	// A FIFO or a device would hold the program in the open below.
	std::error_code error;
	if (!std::filesystem::is_regular_file(systemPath, error))
	{
		openError = "cannot open the file";
		return nullptr;
	}
	std::ifstream file(systemPath, std::ios::binary | std::ios::ate);
	if (!file)
	{
		openError = "cannot open the file";
		return nullptr;
	}
	const std::streamoff size = file.tellg();
	if (size < 0 || uint64_t(size) > MAX_MOVIE_BYTES)
	{
		openError = size < 0 ? "cannot read the file" : "the movie is too large";
		return nullptr;
	}
	std::vector<uint8_t> bytes(static_cast<size_t>(size));
	file.seekg(0);
	if (!file.read(reinterpret_cast<char *>(bytes.data()), size))
	{
		openError = "cannot read the file";
		return nullptr;
	}
	return OpenBytes(bytes.data(), bytes.size());
}

SMovie *OpenMovieFromMemory(const void *data, size_t size)
{
	if (!data && size != 0)
		size = 0;
	return OpenBytes(static_cast<const uint8_t *>(data), size);
}

const char *GetOpenError() { return openError.c_str(); }

void CloseMovie(SMovie *movie)
{
	if (!movie)
		return;
	delete movie->pState;
	delete movie;
}
} // namespace NMovie
