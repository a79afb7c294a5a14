// The sound console variables and "sound_update": their defaults and store
// levels, volumes passed to the layer, sound switched off and on again with
// the scene's sounds coming back (and its music not), and a failed start.
#include <gtest/gtest.h>

#include "console/console_registry.h"
#include "sound/sample_loaders.h"
#include "sound/sound_mode.h"
#include "sound/sound_scene.h"
#include "sound/tests/sound_test_helpers.h"

using namespace NSoundTest;

namespace
{
constexpr int32_t SOUND = 6001;

// The defaults test expects the original store levels although an earlier test's TearDown has
// already written these variables through here, so this write must leave a variable's level as it
// was.
void Set(const char *name, float value) { NGlobal::SetVar(name, NGlobal::CValue(value), NGlobal::STORE_KEEP); }

void Command(const char16_t *line) { NGlobal::ProcessCommandLine(nstl::wstring(line)); }

class CSoundModeTest : public testing::Test
{
protected:
	CSoundData data;

	void SetUp() override
	{
		NMixer::SetOutput(NMixer::OUTPUT_OFFLINE);
		// Two seconds of mono sound, so it is still running at scene time 1000, the last frame of
		// the off and on test.
		data.AddSound(SOUND, MakeSoundFile(Ramp(2 * RATE, RAMP_SCALE), 1, RATE));
		data.AddFile("theme.wav", MakeSoundFile(Ramp(2 * RATE, RAMP_SCALE), 1, RATE));
		ASSERT_TRUE(data.Mount());
		SoundRecord(SOUND)->Looped = 0;
	}
	// The console variables, the mixer's output and its reported version outlive a test. The
	// values put back here are the defaults that the first test expects, so a change of default
	// has to be made in both places.
	void TearDown() override
	{
		Set("sound_mode", 1);
		Set("sound_sfxvolume", 0.75f);
		Set("sound_musicvolume", 0.75f);
		NFMSound::Close();
		NMixer::SetOutput(NMixer::OUTPUT_AUTO);
		NMixer::SetReportedVersion(0);
		ClearFrameRing();
		NSound::GetSample2DShare().Clear();
	}
};

TEST_F(CSoundModeTest, VariablesHaveTheirDefaultsAndStoreLevels)
{
	struct SCase
	{
		const char *name;
		float value;
		int storeLevel;
	};
	const SCase cases[] = {
		{"sound_mode", 1.0f, NGlobal::STORE_NONE},
		{"sound_sfxvolume", 0.75f, NGlobal::STORE_USER},
		{"sound_musicvolume", 0.75f, NGlobal::STORE_USER},
	};
	CObj<NGlobal::CRecordsMap> records = NGlobal::GetRecordsMap();
	for (const SCase &c : cases)
	{
		SCOPED_TRACE(c.name);
		// The fallback of -1 matches none of the expected values, so a variable that was never
		// registered fails here.
		EXPECT_EQ(NGlobal::GetVar(c.name, NGlobal::CValue(-1)).GetFloat(), c.value);
		auto found = records->records.find(nstl::string(c.name));
		ASSERT_NE(found, records->records.end());
		EXPECT_EQ(found->second.storeLevel, c.storeLevel);
	}
	auto command = records->records.find(nstl::string("sound_update"));
	ASSERT_NE(command, records->records.end());
	EXPECT_FALSE(command->second.registrations.empty());
}

TEST_F(CSoundModeTest, StartingAppliesBothVolumes)
{
	ASSERT_TRUE(NSound::SetSoundMode());
	EXPECT_TRUE(NFMSound::IsRunning());
	// The volume is scaled to 255 and cut to a whole number: 0.75 gives 191.25, so 191, and 0.5
	// further down gives 127.5, so 127.
	EXPECT_EQ(NMixer::GetSFXMasterVolume(), 191);
	// Music has a lower ceiling than the effects: full volume is 153, and 0.75 of that is 114.75,
	// cut to 114.
	EXPECT_EQ(NFMSound::GetMusicVolume(), 114);
	// A changed volume reaches the running layer straight from the variable, without
	// "sound_update".
	Set("sound_sfxvolume", 0.5f);
	EXPECT_EQ(NMixer::GetSFXMasterVolume(), 127);

	SClock clock;
	CObj<NFMSound::CStream> stream = NFMSound::CreateStream((data.Path() + "/theme.wav").c_str(), true, 0, clock.node);
	clock.Tick(100);
	LayerFrame();
	Set("sound_musicvolume", 1.0f);
	EXPECT_EQ(NFMSound::GetMusicVolume(), 153);
	// The stream already has its channel, so the new volume must reach that channel as well as the
	// stored music volume.
	EXPECT_EQ(NMixer::GetVolume(stream->GetChannel()), 153);
}

TEST_F(CSoundModeTest, SoundOffAndOnAgainBringsBackHeldSoundsButNotDroppedMusic)
{
	ASSERT_TRUE(NSound::SetSoundMode());
	CObj<NSound::CSoundScene> scene = NSound::CreateSoundScene();
	auto frame = [&scene](uint32_t time) {
		AdvanceFrameRing();
		scene->Update(time, nullptr);
		NFMSound::Update();
	};
	CObj<NSound::CSoundHandle> handle = scene->GetSound2D(SoundRecord(SOUND), 0);
	CObj<NSound::CMusicHandle> music = scene->PlayMusic(MusicRecord(6002, "theme.wav"), 0);
	frame(100);
	frame(140);
	EXPECT_EQ(NMixer::GetChannelsPlaying(), 2);

	Set("sound_mode", 0);
	Command(u"sound_update");
	EXPECT_FALSE(NFMSound::IsRunning());
	EXPECT_TRUE(NSound::SetSoundMode()); // sound off is not a failure
	frame(200);
	EXPECT_EQ(handle->GetSound(), nullptr); // retried at every update
	EXPECT_EQ(scene->GetMusicCount(), 0);   // music goes at once
	// The handle survives because the test still owns it, and that is what lets its sound come
	// back later.
	EXPECT_EQ(scene->GetHandleCount(), 1);

	Set("sound_mode", 1);
	Command(u"sound_update");
	EXPECT_TRUE(NFMSound::IsRunning());
	frame(900);
	frame(1000); // the sample file is read again, then the sound starts
	EXPECT_EQ(NMixer::GetChannelsPlaying(), 1);
	ASSERT_TRUE(IsValid(handle->GetSound()));
	// The sound resumes where the scene's clock stands, not where it was cut off: 1000 ms at 44100
	// frames a second is frame 44100.
	EXPECT_EQ(NMixer::GetCurrentPosition(handle->GetSound()->GetChannel()), 44100u);
	EXPECT_EQ(music->GetStream(), nullptr);
}

TEST_F(CSoundModeTest, FailedStartAnswersFalseAndAppliesNoVolume)
{
	NMixer::SetReportedVersion(3.61f);
	const int before = NMixer::GetSFXMasterVolume();
	// Had this been applied, the master volume would be 25 (0.1 of 255, cut), so the comparison
	// below would show it.
	Set("sound_sfxvolume", 0.1f);
	EXPECT_FALSE(NSound::SetSoundMode());
	EXPECT_FALSE(NFMSound::IsRunning());
	EXPECT_EQ(NMixer::GetSFXMasterVolume(), before);
}
} // namespace
