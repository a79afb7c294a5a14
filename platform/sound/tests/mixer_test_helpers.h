#pragma once
// Shared by the mixer's tests: sound files made with libsndfile in memory or
// in a scratch folder, and a mixer that renders offline for one test.
#include <sndfile.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/sound/sound_mixer.h"

namespace NMixerTest
{
// libsndfile's virtual file over a growing byte vector.
struct SByteFile
{
	std::vector<uint8_t> bytes;
	sf_count_t position = 0;
};

inline sf_count_t ByteLength(void *user) { return static_cast<sf_count_t>(static_cast<SByteFile *>(user)->bytes.size()); }
inline sf_count_t ByteSeek(sf_count_t offset, int whence, void *user)
{
	SByteFile &f = *static_cast<SByteFile *>(user);
	sf_count_t target = whence == SEEK_SET ? offset : whence == SEEK_CUR ? f.position + offset : static_cast<sf_count_t>(f.bytes.size()) + offset;
	if (target < 0)
		return -1;
	f.position = target;
	return target;
}
inline sf_count_t ByteRead(void *destination, sf_count_t count, void *user)
{
	SByteFile &f = *static_cast<SByteFile *>(user);
	const sf_count_t available = static_cast<sf_count_t>(f.bytes.size()) - f.position;
	const sf_count_t n = count < available ? count : (available > 0 ? available : 0);
	if (n > 0)
		std::memcpy(destination, f.bytes.data() + f.position, static_cast<size_t>(n));
	f.position += n;
	return n;
}
inline sf_count_t ByteWrite(const void *source, sf_count_t count, void *user)
{
	SByteFile &f = *static_cast<SByteFile *>(user);
	const size_t end = static_cast<size_t>(f.position + count);
	if (f.bytes.size() < end)
		f.bytes.resize(end);
	std::memcpy(f.bytes.data() + f.position, source, static_cast<size_t>(count));
	f.position += count;
	return count;
}
inline sf_count_t ByteTell(void *user) { return static_cast<SByteFile *>(user)->position; }

// A named point of a file that streams report through their sync callback.
struct SCue
{
	uint32_t frame = 0;
	std::string name;
};

// libsndfile writes cue points without their names: the names go in a
// "LIST" chunk of type "adtl" holding one "labl" chunk per cue, appended here.
inline void AppendCueLabels(std::vector<uint8_t> *wav, const std::vector<SCue> &cues)
{
	auto put32 = [](std::vector<uint8_t> *v, uint32_t x) {
		for (int i = 0; i < 4; ++i)
			v->push_back(static_cast<uint8_t>(x >> (8 * i)));
	};
	auto putText = [](std::vector<uint8_t> *v, const std::string &text) { v->insert(v->end(), text.begin(), text.end()); };
	std::vector<uint8_t> labels;
	for (size_t i = 0; i < cues.size(); ++i)
	{
		const uint32_t size = static_cast<uint32_t>(4 + cues[i].name.size() + 1);
		putText(&labels, "labl");
		put32(&labels, size);
		put32(&labels, static_cast<uint32_t>(i + 1));
		putText(&labels, cues[i].name);
		labels.push_back(0);
		if (size % 2 != 0)
			labels.push_back(0);
	}
	putText(wav, "LIST");
	put32(wav, static_cast<uint32_t>(4 + labels.size()));
	putText(wav, "adtl");
	wav->insert(wav->end(), labels.begin(), labels.end());
	const uint32_t riffSize = static_cast<uint32_t>(wav->size() - 8);
	for (int i = 0; i < 4; ++i)
		(*wav)[4 + i] = static_cast<uint8_t>(riffSize >> (8 * i));
}

// The bytes of a sound file holding the interleaved frames. Float WAV keeps
// the values exactly.
inline std::vector<uint8_t> MakeSoundFile(const std::vector<float> &frames, int channels, int rate,
	int format = SF_FORMAT_WAV | SF_FORMAT_FLOAT, const std::vector<SCue> &cues = {})
{
	SByteFile file;
	SF_VIRTUAL_IO io{ByteLength, ByteSeek, ByteRead, ByteWrite, ByteTell};
	SF_INFO info{};
	info.samplerate = rate;
	info.channels = channels;
	info.format = format;
	SNDFILE *sf = sf_open_virtual(&io, SFM_WRITE, &info, &file);
	if (sf == nullptr)
		return {};
	if (!cues.empty())
	{
		SF_CUES list{};
		list.cue_count = static_cast<uint32_t>(cues.size());
		for (size_t i = 0; i < cues.size(); ++i)
		{
			SF_CUE_POINT &point = list.cue_points[i];
			point.indx = static_cast<int32_t>(i + 1);
			point.position = cues[i].frame;
			point.fcc_chunk = 0x61746164; // "data"
			point.sample_offset = cues[i].frame;
			std::strncpy(point.name, cues[i].name.c_str(), sizeof(point.name) - 1);
		}
		sf_command(sf, SFC_SET_CUE, &list, sizeof(list));
	}
	sf_writef_float(sf, frames.data(), static_cast<sf_count_t>(frames.size() / channels));
	sf_close(sf);
	if (!cues.empty())
		AppendCueLabels(&file.bytes, cues);
	return file.bytes;
}

inline bool WriteBytes(const std::string &path, const std::vector<uint8_t> &bytes)
{
	FILE *f = std::fopen(path.c_str(), "wb");
	if (f == nullptr)
		return false;
	const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
	return std::fclose(f) == 0 && ok;
}

// Frame i holds i * scale: which frame sounds is read off the output.
inline std::vector<float> Ramp(int frames, float scale = 0.001f)
{
	std::vector<float> data(static_cast<size_t>(frames));
	for (int i = 0; i < frames; ++i)
		data[static_cast<size_t>(i)] = static_cast<float>(i) * scale;
	return data;
}

inline std::vector<float> Sine(int frames, int rate, float hz, float amplitude)
{
	std::vector<float> data(static_cast<size_t>(frames));
	for (int i = 0; i < frames; ++i)
		data[static_cast<size_t>(i)] = amplitude * static_cast<float>(std::sin(2.0 * M_PI * hz * i / rate));
	return data;
}

// Interleaved stereo frames holding left on one side and right on the other.
inline std::vector<float> Stereo(int frames, float left, float right)
{
	std::vector<float> out;
	for (int i = 0; i < frames; ++i)
	{
		out.push_back(left);
		out.push_back(right);
	}
	return out;
}

inline NMixer::TSampleHandle LoadBytes(const std::vector<uint8_t> &bytes, uint32_t mode)
{
	return NMixer::LoadSample(-2, bytes.data(), mode | NMixer::MODE_LOAD_MEMORY, static_cast<int>(bytes.size()));
}

// Interleaved stereo frames rendered offline.
inline std::vector<float> Render(int frames)
{
	std::vector<float> out(2 * static_cast<size_t>(frames), 99.0f);
	NMixer::Render(out.data(), frames);
	return out;
}

// The mixer running offline at 44.1 kHz with 32 channels for one scope.
class COfflineMixer
{
public:
	explicit COfflineMixer(int mixRate = 44100, int channels = 32)
	{
		NMixer::SetOutput(NMixer::OUTPUT_OFFLINE);
		ok = NMixer::Init(mixRate, channels, 0);
	}
	~COfflineMixer()
	{
		NMixer::Close();
		NMixer::SetOutput(NMixer::OUTPUT_AUTO);
		NMixer::SetSFXMasterVolume(255);
		NMixer::SetReportedVersion(0);
	}
	COfflineMixer(const COfflineMixer &) = delete;
	COfflineMixer &operator=(const COfflineMixer &) = delete;
	bool IsOk() const { return ok; }

private:
	bool ok = false;
};

// A fresh folder under the system temporary folder, removed with its contents.
class CScratchFolder
{
	std::string path;

public:
	CScratchFolder()
	{
		char pattern[] = "/tmp/sound_test_XXXXXX";
		const char *made = mkdtemp(pattern);
		path = made ? made : "";
	}
	~CScratchFolder()
	{
		if (!path.empty())
			std::system(("rm -rf '" + path + "'").c_str());
	}
	CScratchFolder(const CScratchFolder &) = delete;
	CScratchFolder &operator=(const CScratchFolder &) = delete;
	const std::string &Path() const { return path; }
	std::string operator/(const std::string &name) const { return path + "/" + name; }
};
} // namespace NMixerTest
