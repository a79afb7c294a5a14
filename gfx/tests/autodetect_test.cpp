// Quality presets and the hardware autodetection on simulated adapters.
#include "gfx/tests/gfx_test_support.h"

#include "gfx/quality_presets.h"

namespace NGfxTest
{
namespace
{
class GfxAutodetectTest : public CBareDeviceTest
{
protected:
	void TearDown() override
	{
		// The override is global to NGfx, so a test that set it would otherwise change the
		// processor speed seen by the next one.
		NGfx::SetTickFrequencyOverride(0);
		CBareDeviceTest::TearDown();
	}

	// An adapter whose rating row decides alone: at least 128 MB of measured
	// video memory and no more than 160 MB with the texture memory left.
	static SRecordingProfile RatedAdapter(uint32_t vendor, uint32_t device, uint32_t shaderVersion)
	{
		// 136 MB minus the 3.5 MB test device leaves 132 whole megabytes; plus 2 that is a
		// measured 134, inside the wanted range.
		SRecordingProfile profile = SRecordingProfile::Adapter(vendor, device, shaderVersion, shaderVersion, 136);
		profile.extraTextureMemoryBytes = 0;
		return profile;
	}

	std::vector<std::string> RunAutodetect()
	{
		// Drops what the start-up printed, so the returned lines come from the detection alone.
		TakeConsoleLines();
		NGfx::Autodetect();
		return TakeConsoleLines();
	}
};

// Runs each row on a fresh device and checks the class, the printed text and the settings that
// DetectPreset works out from the console variables.
TEST_F(GfxAutodetectTest, EveryCardRowIsRatedAndItsPresetsApplied)
{
	struct SCase
	{
		uint32_t vendor;
		uint32_t device;
		uint32_t shaderVersion;
		int32_t cardClass;
		const char *name;
		int32_t smoothness;
		int32_t speed;
		int32_t texture;
	};
	const SCase cases[] = {
		{0x10DE, 0x0101, 0, 1, "GeForce 1", 0, 3, 1},
		{0x10DE, 0x0152, 0, 2, "GeForce 2", 0, 3, 1},
		{0x10DE, 0x0201, 0x101, 4, "GeForce 3", 0, 2, 1},
		{0x10DE, 0x0253, 0x101, 5, "GeForce 4", 0, 2, 2},
		{0x10DE, 0x0281, 0x101, 5, "GeForce 4", 0, 2, 2},
		{0x10DE, 0x0301, 0x200, 7, "GeForce FX", 3, 0, 2},
		{0x10DE, 0x0110, 0, 3, "GeForce 2MX", 0, 3, 0},
		{0x10DE, 0x01A0, 0, 3, "GeForce 2MX", 0, 3, 0},
		{0x10DE, 0x0172, 0x101, 6, "GeForce 4MX", 0, 2, 1},
		{0x1002, 0x5159, 0, 8, "Radeon 7X00", 0, 3, 1},
		{0x1002, 0x5144, 0, 8, "Radeon 7X00", 0, 3, 1},
		{0x1002, 0x4966, 0x104, 9, "Radeon 9000", 0, 3, 1},
		{0x1002, 0x514C, 0x104, 10, "Radeon 9100", 0, 3, 2},
		{0x1002, 0x4144, 0x200, 11, "Radeon 9500", 3, 1, 2},
		{0x1002, 0x4E44, 0x200, 12, "Radeon 9700", 3, 0, 2},
		// Unknown cards are rated by their shader level alone.
		{0x0DEF, 0x0001, 0x200, 0, "Unknown card, Radeon3 class hardware", 3, 1, 2},
		{0x0DEF, 0x0001, 0x104, 0, "Unknown card, Radeon2 class hardware", 0, 2, 2},
		{0x0DEF, 0x0001, 0x101, 0, "Unknown card, GeForce3 class hardware", 0, 2, 2},
		{0x0DEF, 0x0001, 0, 0, "Unknown card, TnL class hardware", 0, 3, 1},
		// An ATI id outside the table is unknown too.
		{0x1002, 0x5960, 0x101, 0, "Unknown card, GeForce3 class hardware", 0, 2, 2},
	};
	for (const SCase &c : cases)
	{
		SCOPED_TRACE(c.name);
		// Presets from the preceding row would otherwise still be in the variables.
		ResetVars();
		UseProfile(RatedAdapter(c.vendor, c.device, c.shaderVersion));
		ASSERT_TRUE(Start());
		EXPECT_EQ(NGfx::GetCardClass(), c.cardClass);
		const std::vector<std::string> lines = RunAutodetect();
		// An assertion rather than an expectation, because the next lines index both entries.
		ASSERT_EQ(lines.size(), 2u);
		EXPECT_EQ(lines[0], std::string("<color=green>AUTODETECTED: ") + c.name);
		EXPECT_EQ(lines[1], "<color=green>AUTODETECTED: Smoothness: " + std::to_string(c.smoothness) + " Speed: " + std::to_string(c.speed) + " Texture: " + std::to_string(c.texture));
		EXPECT_EQ(NGfx::DetectPreset(NGfx::PRESET_SMOOTHNESS), c.smoothness);
		EXPECT_EQ(NGfx::DetectPreset(NGfx::PRESET_SPEED), c.speed);
		EXPECT_EQ(NGfx::DetectPreset(NGfx::PRESET_TEXTURE), c.texture);
		EXPECT_EQ(VarText("gfx_resolution"), "1024x768");
		EXPECT_EQ(Var("gfx_low_ram"), 0.0f);
		// Needed inside the loop: the next row installs another profile and starts again.
		NGfx::Shutdown();
	}
}

TEST_F(GfxAutodetectTest, MeasuredMemoryCorrectsTheTextureRating)
{
	struct SCase
	{
		uint32_t videoMegabytes;
		uint32_t extraMegabytes;
		int32_t speed;
		int32_t texture;
		const char *resolution;
	};
	// An unknown shader-2.0 card: rated speed 1, texture 2. The measured video
	// memory is the megabytes left after the 3.5 MB test device, plus 2.
	const SCase cases[] = {
		{200, 0, 1, 3, "1024x768"},  // v = 198: more than 160 with t
		{136, 0, 1, 2, "1024x768"},  // v = 134, t = 0: the rating stays
		{100, 64, 1, 2, "1024x768"}, // v = 98
		{50, 64, 1, 1, "1024x768"},  // v = 48
		{28, 64, 3, 1, "1024x768"},  // v = 26
		{16, 64, 3, 1, "800x600"},   // v = 14
	};
	// In the first row, 200 - 3.5 leaves 196 whole megabytes, and 2 more make 198. In the third,
	// 98 + 64 = 162 also passes 160 but texture stays 2, so the sum alone does not earn level 3.
	// Going down the rows, texture falls to 1 at 48, speed changes to 3 at 26 and the resolution
	// drops at 14.
	for (const SCase &c : cases)
	{
		SCOPED_TRACE(c.videoMegabytes);
		ResetVars();
		SRecordingProfile profile = SRecordingProfile::Adapter(0x0DEF, 1, 0x200, 0x200, c.videoMegabytes);
		// Widened before the shift so that counts of 4096 megabytes and more would not overflow 32
		// bits.
		profile.extraTextureMemoryBytes = uint64_t(c.extraMegabytes) << 20;
		UseProfile(profile);
		ASSERT_TRUE(Start());
		RunAutodetect();
		EXPECT_EQ(NGfx::DetectPreset(NGfx::PRESET_SPEED), c.speed);
		EXPECT_EQ(NGfx::DetectPreset(NGfx::PRESET_TEXTURE), c.texture);
		EXPECT_EQ(VarText("gfx_resolution"), c.resolution);
		NGfx::Shutdown();
	}
}

// The same card gets speed 0 and texture 2 in the table above; 256 MB of system memory turns these
// into 3 and 1, which pins the limit as inclusive.
TEST_F(GfxAutodetectTest, ExactlyTwoHundredFiftySixMegabytesIsLowMemory)
{
	SRecordingProfile profile = RatedAdapter(0x10DE, 0x0301, 0x200);
	profile.totalPhysicalMemory = 256ull << 20;
	UseProfile(profile);
	ASSERT_TRUE(Start());
	RunAutodetect();
	EXPECT_EQ(NGfx::DetectPreset(NGfx::PRESET_SPEED), 3);
	EXPECT_EQ(NGfx::DetectPreset(NGfx::PRESET_TEXTURE), 1);
	EXPECT_EQ(Var("gfx_low_ram"), 1.0f);
	EXPECT_EQ(Var("gfx_hsr"), 0.0f);
}

TEST_F(GfxAutodetectTest, SmallDesktopsAndShaderTwoAdaptersAdjustTheirVariables)
{
	// Device 0x0253 is listed with shader version 0x101 in the table; 0x200 here lifts it to
	// shader level 3 while its rating stays that of a GeForce 4.
	SRecordingProfile profile = RatedAdapter(0x10DE, 0x0253, 0x200);
	profile.desktop.width = 800;
	profile.desktop.height = 600;
	UseProfile(profile);
	ASSERT_TRUE(Start());
	ASSERT_EQ(NGfx::GetShaderLevel(), 3);
	RunAutodetect();
	EXPECT_EQ(VarText("gfx_resolution"), "800x600");
	// The rating gives smoothness 0; the shader level still raises the filter.
	EXPECT_EQ(NGfx::DetectPreset(NGfx::PRESET_SMOOTHNESS), 0);
	EXPECT_EQ(Var("gfx_anisotropic_filter"), 2.0f);
}

TEST_F(GfxAutodetectTest, SixteenBitIndexCardsGetTheFastestSpeedPreset)
{
	SRecordingProfile profile = RatedAdapter(0x10DE, 0x0301, 0x200);
	// The highest index that fits 16 bits. Speed moves from the card's 0 to 3, while smoothness
	// keeps its 3.
	profile.caps.maxVertexIndex = 0xFFFF;
	UseProfile(profile);
	ASSERT_TRUE(Start());
	RunAutodetect();
	EXPECT_EQ(NGfx::DetectPreset(NGfx::PRESET_SPEED), 3);
	EXPECT_EQ(NGfx::DetectPreset(NGfx::PRESET_SMOOTHNESS), 3);
}

TEST_F(GfxAutodetectTest, HiddenSurfaceRemovalFollowsMemoryAndProcessorSpeed)
{
	UseProfile(RatedAdapter(0x0DEF, 1, 0x200));
	ASSERT_TRUE(Start());
	// The presets are applied directly, so the card's rating plays no part. At 2.0e9 ticks a
	// second preset 0 gives level 2, while 1.2e9 further down goes with level 1 at preset 1.
	NGfx::SetTickFrequencyOverride(2.0e9);
	NGfx::ApplySpeedPreset(0);
	EXPECT_EQ(Var("gfx_hsr"), 2.0f);
	EXPECT_EQ(Var("gfx_fog"), 2.0f);
	NGfx::ApplySpeedPreset(3);
	EXPECT_EQ(Var("gfx_hsr"), 1.0f);
	EXPECT_EQ(Var("gfx_tnl_mode"), 1.0f);
	NGfx::SetTickFrequencyOverride(1.2e9);
	NGfx::ApplySpeedPreset(1);
	EXPECT_EQ(Var("gfx_hsr"), 1.0f);
}

TEST_F(GfxAutodetectTest, PresetLevelsOutsideTheGroupChangeNothing)
{
	// No device is started here: this group's presets are console variables, so applying and
	// detecting them works without one.
	NGfx::ApplyPreset(NGfx::PRESET_ANTIALIASING, 2);
	EXPECT_EQ(Var("gfx_fsaa"), 2.0f);
	EXPECT_EQ(Var("gfx_register_resolution"), 2.0f);
	EXPECT_EQ(NGfx::DetectPreset(NGfx::PRESET_ANTIALIASING), 2);
	// Levels above and below the range; the variables must keep the values that level 2 gave them.
	for (int32_t level : {4, 5, 1000, -1, -7})
	{
		NGfx::ApplyPreset(NGfx::PRESET_ANTIALIASING, level);
		EXPECT_EQ(Var("gfx_fsaa"), 2.0f) << level;
		EXPECT_EQ(Var("gfx_register_resolution"), 2.0f) << level;
	}
	// A group number with no presets is ignored when applied and reads back as custom.
	NGfx::ApplyPreset(7, 0);
	EXPECT_EQ(NGfx::DetectPreset(7), NGfx::PRESET_CUSTOM);
	// A value no level has is custom.
	Set("gfx_fsaa", NGlobal::CValue(3));
	EXPECT_EQ(NGfx::DetectPreset(NGfx::PRESET_ANTIALIASING), NGfx::PRESET_CUSTOM);
}

TEST_F(GfxAutodetectTest, TheConsoleCommandRunsTheDetection)
{
	UseProfile(RatedAdapter(0x10DE, 0x0301, 0x200));
	ASSERT_TRUE(Start());
	TakeConsoleLines();
	NGlobal::ProcessCommandLine(u"gfx_autodetect");
	const std::vector<std::string> lines = TakeConsoleLines();
	ASSERT_FALSE(lines.empty());
	// Checking the first line is enough to show that the command reached the detection; the table
	// test covers the rest.
	EXPECT_EQ(lines[0], "<color=green>AUTODETECTED: GeForce FX");
}
} // namespace
} // namespace NGfxTest
