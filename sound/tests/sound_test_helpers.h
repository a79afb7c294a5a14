#pragma once
// Shared by the sound tests: the layer running over the offline mixer, a data
// folder with sound files, sound records, nodes the tests drive by hand, and
// the debugger output and console lines the layer writes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "console/console_buffer.h"
#include "fileio/data_storage.h"
#include "fileio/resource_db.h"
#include "fileio/value_nodes.h"
#include "misc/class_registry.h"
#include "platform/debug_output.h"
#include "platform/sound/sound_mixer.h"
#include "platform/sound/tests/mixer_test_helpers.h"
#include "sound/fm_channel.h"
#include "sound/fm_layer.h"
#include "sound/sound_records.h"

LINK_REGISTRATION_UNIT(SoundRecords)

namespace NSoundTest
{
using NMixerTest::MakeSoundFile;
using NMixerTest::Ramp;

constexpr int RATE = 44100;
// Frame i of a ramp holds i * RAMP_SCALE: the frame that sounds is read off the output.
constexpr float RAMP_SCALE = 1.0e-6f;

inline int FrameHeard(float value) { return static_cast<int>(std::lround(value / RAMP_SCALE)); }

// The frame that sounds next, read from one rendered frame's left side.
inline int NextFrameHeard()
{
	float out[2] = {};
	NMixer::Render(out, 1);
	return FrameHeard(out[0]);
}

// Collects the debugger output for one scope.
class CDebugCapture
{
	NPlatform::TDebugSink previous;

public:
	std::string text;
	CDebugCapture()
	{
		previous = NPlatform::SetDebugSink([this](const char *t) { text += t; });
	}
	~CDebugCapture() { NPlatform::SetDebugSink(previous); }
	bool Has(const std::string &part) const { return text.find(part) != std::string::npos; }
};

// The lines queued on the general console channel, narrowed byte by byte.
inline std::vector<std::string> DrainConsole()
{
	std::vector<std::string> lines;
	IConsoleBuffer *buffer = GetConsoleBuffer();
	while (const char *line = buffer->ReadA(2))
		lines.push_back(line);
	return lines;
}

// The layer started on the offline mixer for one test, stopped after it.
class CLayerTest : public testing::Test
{
protected:
	void SetUp() override
	{
		NMixer::SetOutput(NMixer::OUTPUT_OFFLINE);
		ASSERT_TRUE(NFMSound::Start(NFMSound::SStartParams()));
		DrainConsole();
	}
	void TearDown() override
	{
		NFMSound::Close();
		NMixer::SetOutput(NMixer::OUTPUT_AUTO);
		NMixer::SetReportedVersion(0);
		ClearFrameRing();
	}
};

// A node that yields whatever sample the test gives it.
class CSampleNode : public NFMSound::TSampleNode
{
	OBJECT_NOCOPY_METHODS(CSampleNode);

public:
	int recalcs = 0;
	void Set(NFMSound::CSample *sample) { pValue = sample; }
	void Recalc() override { ++recalcs; }
};

// A world position the test moves by hand.
class CTestPosition : public CFuncBase<CVec3>
{
	OBJECT_NOCOPY_METHODS(CTestPosition);

public:
	CTestPosition() = default;
	explicit CTestPosition(const CVec3 &position) { value = position; }
	void MoveTo(const CVec3 &position)
	{
		value = position;
		IncrementVersion();
	}
	int Serialize(IBinSaver &saver) override
	{
		saver.Add(1, &value);
		return 0;
	}
};
REGISTER_CLASS(0x7E570501, CTestPosition)

// A clock the test sets: every Tick is one update of its owner.
struct SClock
{
	CObj<CCTime> node = new CCTime(0);
	void Tick(uint32_t time)
	{
		node->SetValue(time);
		node->IncrementVersion();
	}
};

// One frame of the game: a new frame stamp, then the layer's step.
inline void LayerFrame()
{
	AdvanceFrameRing();
	NFMSound::Update();
}

// A data folder with sound files "bin\Sounds\<n>", mounted for one scope.
class CSoundData
{
	std::filesystem::path folder;

public:
	CSoundData()
	{
		folder = std::filesystem::temp_directory_path() / ("sound_data_" + std::to_string(getpid()));
		std::filesystem::remove_all(folder);
		std::filesystem::create_directories(folder / "bin" / "Sounds");
	}
	~CSoundData()
	{
		NDataStorage::Shutdown();
		std::filesystem::remove_all(folder);
	}
	CSoundData(const CSoundData &) = delete;
	CSoundData &operator=(const CSoundData &) = delete;

	void AddFile(const std::string &relative, const std::vector<uint8_t> &bytes)
	{
		const std::filesystem::path path = folder / relative;
		std::filesystem::create_directories(path.parent_path());
		std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
	}
	void AddSound(int32_t record, const std::vector<uint8_t> &bytes) { AddFile("bin/Sounds/" + std::to_string(record), bytes); }
	bool Mount() { return NDataStorage::Mount((folder.string() + "/").c_str()); }
	std::string Path() const { return folder.string(); }
};

// The database record of a sound (created, or found again, in the record cache).
inline NDb::SSound *SoundRecord(int32_t number)
{
	NDb::SRecordSlot *slot = NDb::GetOrCreateRecord(NDb::SSound::typeID, number);
	return slot ? dynamic_cast<NDb::SSound *>(slot->pRecord.GetPtr()) : nullptr;
}

inline NDb::SMusic *MusicRecord(int32_t number, const char *fileName)
{
	NDb::SRecordSlot *slot = NDb::GetOrCreateRecord(NDb::SMusic::typeID, number);
	NDb::SMusic *record = slot ? dynamic_cast<NDb::SMusic *>(slot->pRecord.GetPtr()) : nullptr;
	if (record != nullptr)
		record->FileName = fileName;
	return record;
}
} // namespace NSoundTest
