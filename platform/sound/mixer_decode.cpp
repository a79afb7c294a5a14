// Decoding through libsndfile: whole samples from memory (or a file), and
// streams decoded a chunk at a time into a window that playback reads.
#include <algorithm>
#include <cstring>

#include "platform/sound/mixer_state.h"

namespace NMixer
{
namespace
{
// Samples longer than this (about 25 minutes at 44.1 kHz) come only from
// damaged headers or files that should be streams.
constexpr sf_count_t MAX_SAMPLE_FRAMES = sf_count_t(1) << 26;
// Upper bound on the rate a header may claim; a file above it is refused as bad by both the sample
// and the stream path.
constexpr int MAX_RATE = 384000;
// Counted in frames, not values, so each buffer that receives a chunk is sized by this times the
// file's channel count.
constexpr int DECODE_CHUNK = 4096;

// libsndfile's virtual file over the caller's bytes.
struct SMemoryFile
{
	const uint8_t *data = nullptr;
	sf_count_t size = 0;
	sf_count_t position = 0;
};

sf_count_t MemoryLength(void *user) { return static_cast<SMemoryFile *>(user)->size; }

// Any whence other than SEEK_CUR and SEEK_END counts from the start. A target equal to size is
// allowed, since that is simply end of file; anything outside 0..size returns -1 and leaves the
// position where it was.
sf_count_t MemorySeek(sf_count_t offset, int whence, void *user)
{
	SMemoryFile &file = *static_cast<SMemoryFile *>(user);
	sf_count_t target = offset;
	if (whence == SEEK_CUR)
		target = file.position + offset;
	else if (whence == SEEK_END)
		target = file.size + offset;
	if (target < 0 || target > file.size)
		return -1;
	file.position = target;
	return target;
}

sf_count_t MemoryRead(void *destination, sf_count_t count, void *user)
{
	SMemoryFile &file = *static_cast<SMemoryFile *>(user);
	// Clamped to the bytes that are left, so a read near the end comes back short and a read at
	// the end returns 0, which libsndfile takes as end of data.
	const sf_count_t n = std::max<sf_count_t>(0, std::min(count, file.size - file.position));
	if (n > 0)
		std::memcpy(destination, file.data + file.position, static_cast<size_t>(n));
	file.position += n;
	return n;
}

sf_count_t MemoryWrite(const void *, sf_count_t, void *) { return 0; }

sf_count_t MemoryTell(void *user) { return static_cast<SMemoryFile *>(user)->position; }

// Appends count frames of fileChannels interleaved values, keeping the first
// one or two channels.
void AppendFrames(std::vector<float> *target, const float *frames, sf_count_t count, int fileChannels, int keep)
{
	// Frames go after what is already there. With a 6-channel file and keep 2, frame i contributes
	// values 6i and 6i+1 and the other four are skipped.
	const size_t base = target->size();
	target->resize(base + static_cast<size_t>(count) * keep);
	float *out = target->data() + base;
	for (sf_count_t i = 0; i < count; ++i)
		for (int c = 0; c < keep; ++c)
			*out++ = frames[i * fileChannels + c];
}

bool IsUsableFormat(const SF_INFO &info) { return info.channels > 0 && info.samplerate > 0 && info.samplerate <= MAX_RATE; }
} // namespace

// With fromMemory, data points to byteCount bytes that must stay valid during the call; otherwise
// data is a path and byteCount is ignored. The sample is written only after decoding has
// succeeded, so a failure leaves its old contents alone.
bool DecodeIntoSample(SSample *sample, const void *data, int byteCount, bool fromMemory)
{
	SF_INFO info{};
	SMemoryFile memory;
	SF_VIRTUAL_IO io{MemoryLength, MemorySeek, MemoryRead, MemoryWrite, MemoryTell};
	SNDFILE *file = nullptr;
	if (fromMemory)
	{
		memory.data = static_cast<const uint8_t *>(data);
		memory.size = byteCount;
		file = sf_open_virtual(&io, SFM_READ, &info, &memory);
	}
	else
	{
		file = sf_open(static_cast<const char *>(data), SFM_READ, &info);
		// With no handle to ask, sf_error(nullptr) reports the last failed open. A system error is
		// mapped to a missing file, and other failures fall through to the format error below.
		if (file == nullptr && sf_error(nullptr) == SF_ERR_SYSTEM)
			return Fail(ERR_FILE_NOT_FOUND);
	}
	if (file == nullptr)
		return Fail(ERR_FILE_FORMAT);
	if (!IsUsableFormat(info))
	{
		sf_close(file);
		return Fail(ERR_FILE_BAD);
	}
	const int keep = std::min(info.channels, 2);
	std::vector<float> chunk(static_cast<size_t>(DECODE_CHUNK) * info.channels);
	std::vector<float> pcm;
	sf_count_t frames = 0;
	for (;;)
	{
		const sf_count_t got = sf_readf_float(file, chunk.data(), DECODE_CHUNK);
		if (got <= 0)
			break;
		// Checked on the frames really decoded and before they are appended, so the header's own
		// frame count is not relied on. The limit also keeps the later cast of the length to int
		// in range.
		if (frames + got > MAX_SAMPLE_FRAMES)
		{
			sf_close(file);
			return Fail(ERR_MEMORY);
		}
		AppendFrames(&pcm, chunk.data(), got, info.channels, keep);
		frames += got;
	}
	sf_close(file);
	if (frames == 0)
		return Fail(ERR_FILE_BAD);
	sample->data.swap(pcm);
	// One frame of padding past the end keeps interpolation reads in bounds.
	sample->data.resize(sample->data.size() + keep, 0.0f);
	sample->channels = keep;
	sample->length = static_cast<int>(frames);
	sample->frequency = info.samplerate;
	sample->loopStart = 0;
	// loopEnd is inclusive: 1000 frames loop over 0 to 999, and the padding frame stays outside
	// both the length and the loop.
	sample->loopEnd = sample->length - 1;
	return true;
}

SStream *OpenStreamFile(const char *path, uint32_t mode)
{
	SF_INFO info{};
	SNDFILE *file = sf_open(path, SFM_READ, &info);
	if (file == nullptr)
	{
		Fail(sf_error(nullptr) == SF_ERR_SYSTEM ? ERR_FILE_NOT_FOUND : ERR_FILE_FORMAT);
		return nullptr;
	}
	// Unlike a whole sample, a stream needs the header's frame count up front, because seeks and
	// start positions are clamped against it.
	if (!IsUsableFormat(info) || info.frames <= 0)
	{
		sf_close(file);
		Fail(ERR_FILE_BAD);
		return nullptr;
	}
	SStream *stream = new SStream;
	stream->file = file;
	stream->fileChannels = info.channels;
	stream->channels = std::min(info.channels, 2);
	stream->rate = info.samplerate;
	stream->length = info.frames;
	stream->mode = mode;
	uint32_t cueCount = 0;
	if (sf_command(file, SFC_GET_CUE_COUNT, &cueCount, sizeof(cueCount)) != 0 && cueCount > 0)
	{
		SF_CUES cues{};
		if (sf_command(file, SFC_GET_CUE, &cues, sizeof(cues)) != 0)
		{
			// SF_CUES holds at most 100 points, while the count comes from the file.
			const uint32_t count = std::min<uint32_t>(cues.cue_count, 100);
			for (uint32_t i = 0; i < count; ++i)
			{
				const SF_CUE_POINT &cue = cues.cue_points[i];
				// A point at or past the end would never fall inside a decoded chunk.
				if (cue.sample_offset >= info.frames)
					continue;
				SSyncPoint point;
				point.frame = cue.sample_offset;
				// The name may fill its array without a terminator, hence the bounded length.
				point.name.assign(cue.name, strnlen(cue.name, sizeof(cue.name)));
				stream->syncPoints.push_back(point);
			}
			// Points on the same frame keep their file order. Sorting must be done before decoding
			// starts, because pendingSyncs refers to the points by index.
			std::stable_sort(stream->syncPoints.begin(), stream->syncPoints.end(),
				[](const SSyncPoint &a, const SSyncPoint &b) { return a.frame < b.frame; });
		}
	}
	// Needs file and length to be set already, as it seeks in one and clamps by the other.
	ResetStreamWindow(*stream, 0);
	return stream;
}

// Frees the stream and its sample view, so voices, queued sync events and the state's sets must
// have let go of both beforehand.
void CloseStreamFile(SStream *stream)
{
	if (stream->file != nullptr)
		sf_close(stream->file);
	delete stream->sampleView;
	delete stream;
}

void ResetStreamWindow(SStream &stream, int64_t fileFrame)
{
	fileFrame = std::clamp<int64_t>(fileFrame, 0, std::max<int64_t>(stream.length - 1, 0));
	// If the seek fails the stream counts as ended, so FillStreamWindow won't decode from an
	// unknown place.
	stream.atEnd = sf_seek(stream.file, fileFrame, SEEK_SET) < 0;
	stream.window.clear();
	stream.windowStart = fileFrame;
	stream.decodedEnd = fileFrame;
	stream.decodeFileFrame = fileFrame;
	// Absolute frames equal file frames until the first loop, so the first pass has base 0 even
	// when it starts in mid-file.
	stream.passBase = 0;
	stream.pendingPasses.clear();
	stream.pendingSyncs.clear();
}

void FillStreamWindow(SStream &stream, int64_t needEnd)
{
	std::vector<float> chunk;
	// Whole chunks are decoded, so the window may run past needEnd: from frame 0 with needEnd
	// 5000, two full chunks bring decodedEnd to 8192.
	while (stream.decodedEnd < needEnd && !stream.atEnd)
	{
		chunk.resize(static_cast<size_t>(DECODE_CHUNK) * stream.fileChannels);
		const sf_count_t got = sf_readf_float(stream.file, chunk.data(), DECODE_CHUNK);
		if (got <= 0)
		{
			// A pass that decoded nothing ends the stream instead of spinning.
			const bool loop = (stream.mode & MODE_LOOP_NORMAL) != 0;
			if (!loop || stream.decodeFileFrame == 0 || sf_seek(stream.file, 0, SEEK_SET) < 0)
			{
				stream.atEnd = true;
				break;
			}
			stream.decodeFileFrame = 0;
			// The absolute frame at which file frame 0 is heard again. A 10000-frame file started
			// at 4000 decodes up to absolute 10000, so its second pass is recorded as starting
			// there.
			stream.pendingPasses.push_back(stream.decodedEnd);
			continue;
		}
		// Taken before the counters advance, so a sync point maps to the right absolute frame. In
		// a second pass that starts at absolute 10000, a point at file frame 500 is queued for
		// 10500.
		const int64_t first = stream.decodeFileFrame;
		for (size_t i = 0; i < stream.syncPoints.size(); ++i)
		{
			const int64_t frame = stream.syncPoints[i].frame;
			if (frame >= first && frame < first + got)
				stream.pendingSyncs.emplace_back(stream.decodedEnd + (frame - first), static_cast<int>(i));
		}
		AppendFrames(&stream.window, chunk.data(), got, stream.fileChannels, stream.channels);
		stream.decodedEnd += got;
		stream.decodeFileFrame += got;
	}
}

void TrimStreamWindow(SStream &stream, int64_t keepFrom)
{
	// Only in large steps: the erase moves the whole window.
	const int64_t drop = keepFrom - stream.windowStart;
	if (drop < 4 * DECODE_CHUNK)
		return;
	const int64_t available = stream.decodedEnd - stream.windowStart;
	// keepFrom may lie beyond what has been decoded; then the window is emptied and windowStart
	// stops at decodedEnd.
	const int64_t n = std::min(drop, available);
	stream.window.erase(stream.window.begin(), stream.window.begin() + static_cast<ptrdiff_t>(n * stream.channels));
	stream.windowStart += n;
}
} // namespace NMixer
