// Device start-up and the display mode: the capability check on simulated
// adapters, the mode set and its fall-back chain, and the console line of a
// failed device call.
#include "gfx/tests/gfx_test_support.h"

#include "gfx/device_objects.h"

namespace NGfxTest
{
namespace
{
// Looks for a substring, so a check can leave out the parts of a message it does not mean to fix.
bool HasLineContaining(const std::vector<std::string> &lines, const std::string &text)
{
	for (const std::string &line : lines)
	{
		if (line.find(text) != std::string::npos)
			return true;
	}
	return false;
}

TEST(GfxModeRules, ResolutionTextGivesWidthAndHeight)
{
	struct SCase
	{
		const char *text;
		int32_t width;
		int32_t height;
	};
	// A lone number is looked up as a width, so 1280 gives 1280x960 and the unlisted 1000 gives
	// the default; a pair such as 1024x600 is taken as written, without asking whether an adapter
	// offers it.
	const SCase cases[] = {
		{"1280", 1280, 960},
		{"320", 320, 200},
		{"1600", 1600, 1200},
		{"1000", 1024, 768},
		{"1024x600", 1024, 600},
		{"1400x1050", 1400, 1050},
		{"garbage", 1024, 768},
		// A damaged configuration never asks for an empty or negative window.
		{"0x0", 1024, 768},
		{"-640x480", 1024, 768},
	};
	for (const SCase &c : cases)
	{
		// Start at zero so that a parser that writes nothing fails the check.
		int32_t width = 0;
		int32_t height = 0;
		NGfx::ParseResolution(NGlobal::CValue(c.text).GetString(), &width, &height);
		EXPECT_EQ(width, c.width) << c.text;
		EXPECT_EQ(height, c.height) << c.text;
	}
}

TEST(GfxModeRules, DepthTextureSizeIsAClampedPowerOfTwo)
{
	// Rounds up to a power of two and holds the result within 32 to 8192: 513 becomes 1024, 512
	// stays, 20000 stops at 8192 and -3 at 32.
	const std::pair<float, int32_t> cases[] = {{600, 1024}, {10, 32}, {20000, 8192}, {512, 512}, {513, 1024}, {-3, 32}};
	for (const auto &c : cases)
		EXPECT_EQ(NGfx::ComputeDepthTextureSize(c.first), c.second) << c.first;
}

TEST(GfxModeRules, FsaaIsLoweredStepByStep)
{
	// The expected values are whole quotients by four, so 8 goes to 2 and then to 0, while 3 goes
	// straight to 0.
	const std::pair<int32_t, int32_t> cases[] = {{8, 2}, {4, 1}, {3, 0}, {2, 0}, {1, 0}, {16, 4}};
	for (const auto &c : cases)
		EXPECT_EQ(NGfx::LowerFsaa(c.first), c.second) << c.first;
}

// Uses the bare fixture because the tests pick the adapter and the variables before they call
// Start, and some need Init alone.
class GfxDisplayModeTest : public CBareDeviceTest
{
};

TEST_F(GfxDisplayModeTest, DefaultAdapterRunsTheConfiguredMode)
{
	UseProfile(SRecordingProfile::Default());
	ASSERT_TRUE(Start());
	CRecordingDevice *device = Device();
	ASSERT_NE(device, nullptr);
	const SPresentParameters &present = device->GetPresentParameters();
	EXPECT_EQ(present.backBufferWidth, 1024u);
	EXPECT_EQ(present.backBufferHeight, 768u);
	EXPECT_EQ(present.windowed, 0);
	EXPECT_EQ(present.backBufferFormat, uint32_t(FMT_X8R8G8B8));
	EXPECT_EQ(present.autoDepthStencilFormat, uint32_t(FMT_D24S8));
	// 1024x768 at the desktop's 60 Hz: its height fits the 1280x1024 desktop.
	EXPECT_EQ(present.fullScreenRefreshRate, 60u);
	EXPECT_EQ(present.presentationInterval, uint32_t(PRESENT_INTERVAL_IMMEDIATE));
	EXPECT_EQ(device->GetBehaviorFlags(), uint32_t(CREATE_HARDWARE_VERTEXPROCESSING | CREATE_PUREDEVICE));
	EXPECT_EQ(NGfx::GetShaderLevel(), 3);
	EXPECT_TRUE(NGfx::IsDeviceCreated());
	EXPECT_TRUE(device->IsInScene());
	EXPECT_EQ(NGfx::GetVertexCacheSize(), 24);
	// Shaders ask for the particle light and the depth map, both 512 and A8R8G8B8.
	EXPECT_EQ(NGfx::GetTargetSet().targets.size(), 1u);
	EXPECT_NE(NGfx::GetTargetDepthSurface(512), nullptr);
	// The window is brought to the back buffer's size.
	EXPECT_EQ(system->GetLastWindowPlacement().width, 1024);
	EXPECT_EQ(system->GetLastWindowPlacement().flags, uint32_t(WINDOWPOS_SHOWWINDOW));

	// The mode list: unique by size and format; refresh rates only where the desktop's is known to work.
	int entries1600 = 0;
	for (const NGfx::SModeListEntry &entry : NGfx::GetModeList())
	{
		// 1600x1200 is taller than the 1280x1024 desktop, so its entry must carry rate 0, against
		// the 60 Hz of the 1024x768 mode above.
		if (entry.display.width == 1600 && entry.display.format == FMT_X8R8G8B8)
		{
			++entries1600;
			EXPECT_EQ(entry.display.refreshRate, 0u);
			EXPECT_EQ(entry.mode.bpp, 32);
		}
	}
	EXPECT_EQ(entries1600, 1);
	EXPECT_EQ(NGfx::GetModeList().size(), 14u);
}

TEST_F(GfxDisplayModeTest, MultisamplingFallsBackFromEightToTwo)
{
	// One 1024x768 plane of four bytes a texel is 3 MB: eight samples of colour and depth need 48
	// MB, four need 24, and the adapter gets 40.
	SRecordingProfile profile = SRecordingProfile::Default();
	// Enough for four samples at 1024x768 but not for eight.
	profile.videoMemoryBytes = 40ull << 20;
	UseProfile(profile);
	Set("gfx_fsaa", NGlobal::CValue(8));
	ASSERT_TRUE(Start());
	// 8 lowered once gives 2; the mode set writes the setting that worked back into the variable.
	EXPECT_EQ(Var("gfx_fsaa"), 2.0f);
	const SPresentParameters &present = Device()->GetPresentParameters();
	EXPECT_EQ(present.multiSampleType, uint32_t(MULTISAMPLE_NONMASKABLE));
	EXPECT_EQ(present.multiSampleQuality, 1u);
	// Kept in a variable because taking the lines empties the list. The failed mode set prints its
	// own error, and the two CreateDevice attempts, with flags 80 and 32, print theirs.
	const std::vector<std::string> lines = TakeConsoleLines();
	EXPECT_TRUE(HasLineContaining(lines, "ERROR: NGfx::SetMode failed with X: 1024 Y: 768 BPP: 32 FULLSCREEN: 1 (REG 0, F-REG 0 TGTS 1). CODE: GFXERR_FAIL."));
	// Both device creations were tried and reported.
	EXPECT_TRUE(HasLineContaining(lines, "ERROR: CreateDevice DEVICE_TYPE: 1 VERTEXPROCESSING: 80. CODE: GFXERR_OUTOFVIDEOMEMORY. DESCRIPTION: There is not enough video memory for the operation."));
	EXPECT_TRUE(HasLineContaining(lines, "ERROR: CreateDevice DEVICE_TYPE: 1 VERTEXPROCESSING: 32. CODE: GFXERR_OUTOFVIDEOMEMORY."));
}

TEST_F(GfxDisplayModeTest, ResolutionMissingFromTheModeListFallsBackTo1024x768)
{
	UseProfile(SRecordingProfile::Default());
	// ParseResolution accepts this text, so it is the mode list that turns it down.
	Set("gfx_resolution", NGlobal::CValue("1400x1050"));
	ASSERT_TRUE(Start());
	EXPECT_EQ(VarText("gfx_resolution"), "1024x768");
	EXPECT_EQ(Device()->GetPresentParameters().backBufferWidth, 1024u);
	// The settings before it in the chain were left alone.
	EXPECT_EQ(Var("gfx_tnl_mode"), 0.0f);
}

TEST_F(GfxDisplayModeTest, DepthTextureTooBigForVideoMemoryIsHalved)
{
	SRecordingProfile profile = SRecordingProfile::Default();
	// At four bytes a texel a 2048 depth surface takes 16 MB and one of 1024 takes 4; the larger
	// does not fit beside the 1024x768 buffers.
	profile.videoMemoryBytes = 24ull << 20;
	UseProfile(profile);
	Set("gfx_depth_tex_resolution", NGlobal::CValue(2048));
	ASSERT_TRUE(Start());
	EXPECT_EQ(Var("gfx_depth_tex_resolution"), 1024.0f);
	// The variable, the computed size and the surface kept under 1024 must agree, and no entry may
	// remain for the failed 2048.
	EXPECT_EQ(NGfx::GetDepthTextureSize(), 1024);
	EXPECT_NE(NGfx::GetTargetDepthSurface(1024), nullptr);
	EXPECT_EQ(NGfx::GetTargetDepthSurface(2048), nullptr);
	EXPECT_TRUE(HasLineContaining(TakeConsoleLines(), "ERROR: CreateDepthStencilSurface failed with SIZE: 2048. CODE: GFXERR_OUTOFVIDEOMEMORY."));
}

TEST_F(GfxDisplayModeTest, WindowOnA16BitDesktopWalksTheChainToFullScreen)
{
	SRecordingProfile profile = SRecordingProfile::Default();
	// The window and the 16-bit desktop together are what fails. The chain changes full screen
	// last, so the settings before it are lowered too and stay lowered.
	profile.desktop.format = FMT_R5G6B5;
	UseProfile(profile);
	Set("gfx_fullscreen", NGlobal::CValue(0));
	ASSERT_TRUE(Start());
	// Every step before the last lowered one more setting.
	EXPECT_EQ(Var("gfx_tnl_mode"), 1.0f);
	EXPECT_EQ(VarText("gfx_resolution"), "800x600");
	EXPECT_EQ(Var("gfx_swvertexprocess"), 1.0f);
	EXPECT_EQ(Var("gfx_fullscreen"), 1.0f);
	const SPresentParameters &present = Device()->GetPresentParameters();
	EXPECT_EQ(present.windowed, 0);
	EXPECT_EQ(present.backBufferWidth, 800u);
	// Full screen is not tied to the desktop's format, so 32 bits are possible again.
	EXPECT_EQ(present.backBufferFormat, uint32_t(FMT_X8R8G8B8));
	EXPECT_EQ(Device()->GetBehaviorFlags(), uint32_t(CREATE_SOFTWARE_VERTEXPROCESSING));
	EXPECT_TRUE(NGfx::IsFixedFunctionOnly());
}

TEST_F(GfxDisplayModeTest, AdapterWithout32BitFullScreenRunsEverythingAt16Bits)
{
	SRecordingProfile profile = SRecordingProfile::Default();
	// R5G6B5 as the sole full-screen format rules out 32 bits. The default adapter otherwise
	// reaches shader level 3, so the zeros below come from the 16-bit mode.
	profile.fullScreenFormats = {FMT_R5G6B5};
	UseProfile(profile);
	ASSERT_TRUE(Start());
	EXPECT_TRUE(NGfx::GetCapabilities().no32BitFullScreen);
	EXPECT_TRUE(NGfx::GetCapabilities().mode16Bit);
	EXPECT_EQ(NGfx::GetShaderLevel(), 0);
	EXPECT_EQ(NGfx::GetCaps().pixelShaderVersion, 0u);
	const SPresentParameters &present = Device()->GetPresentParameters();
	EXPECT_EQ(present.backBufferFormat, uint32_t(FMT_R5G6B5));
	EXPECT_EQ(present.autoDepthStencilFormat, uint32_t(FMT_D16));
	// Without shaders no render targets are asked for.
	EXPECT_EQ(NGfx::GetTargetSet().targets.size(), 0u);
}

TEST_F(GfxDisplayModeTest, LittleTextureMemoryMeansSoftwareVertexProcessing)
{
	SRecordingProfile profile = SRecordingProfile::Default();
	profile.videoMemoryBytes = 32ull << 20;
	// Leaves 32 MB of video memory and nothing beside it. The low figure overrides the hardware's
	// ability and limits the index range as well.
	profile.extraTextureMemoryBytes = 0;
	UseProfile(profile);
	ASSERT_TRUE(Start());
	EXPECT_TRUE(NGfx::IsFixedFunctionOnly());
	EXPECT_FALSE(NGfx::GetCapabilities().hardwareVertexProcessing);
	EXPECT_TRUE(NGfx::GetCapabilities().smallIndexRange);
	EXPECT_EQ(Device()->GetBehaviorFlags(), uint32_t(CREATE_SOFTWARE_VERTEXPROCESSING));
}

TEST_F(GfxDisplayModeTest, CapabilityCheckMeasuresTheAdapter)
{
	SRecordingProfile profile = SRecordingProfile::Default();
	profile.videoMemoryBytes = 64ull << 20;
	profile.extraTextureMemoryBytes = 16ull << 20;
	profile.staticNoOverwriteLockFails = true;
	profile.caps.textureCaps &= ~PTEXTURECAPS_MIPCUBEMAP;
	// DXT1 is the one DXT format in the list, which is not enough for dxtTextures.
	profile.textureFormats = {FMT_A8R8G8B8, FMT_R5G6B5, FMT_A1R5G5B5, FMT_A4R4G4B4, FMT_DXT1};
	UseProfile(profile);
	Set("gfx_texture_usedxt", NGlobal::CValue(1));
	// Init alone runs the capability check, before the real device exists.
	ASSERT_TRUE(NGfx::Init(TestWindow()));
	// The test device (640x480 windowed: 3.5 MB) leaves room for 60 targets of 1 MB.
	EXPECT_EQ(NGfx::GetAdapterInfo().videoMemoryMB, 60.0f + 3 - 1);
	EXPECT_EQ(NGfx::GetAdapterInfo().textureMemoryMB, 16.0f);
	EXPECT_EQ(NGfx::GetAdapterInfo().desktopWidth, 1280);
	const NGfx::SCapabilityFlags &flags = NGfx::GetCapabilities();
	EXPECT_TRUE(flags.noOverwriteLockFails);
	EXPECT_FALSE(NGfx::CanLockStaticNoOverwrite());
	EXPECT_TRUE(flags.noMipCubeMaps);
	EXPECT_FALSE(flags.dxtTextures);
	EXPECT_TRUE(flags.a8r8g8b8Textures);
	EXPECT_EQ(flags.multisampleLevels, 4);
	// The test objects are gone again.
	EXPECT_EQ(NGfx::GetDevice(), nullptr);
	// The mode set turns off the DXT request made above, because the check found formats missing.
	ASSERT_TRUE(NGfx::SetMode(false, NGfx::SDisplayMode()));
	EXPECT_EQ(Var("gfx_texture_usedxt"), 0.0f);
}

TEST_F(GfxDisplayModeTest, NvidiaQuirksLowerTheShaderVersions)
{
	struct SCase
	{
		uint32_t deviceId;
		bool quirkKept;
		bool fixedFunction;
	};
	// 0x1xx: no vertex shaders; 0x2xx keeps the non-power-of-two quirk.
	const SCase cases[] = {{0x0110, false, true}, {0x0201, true, false}, {0x0301, false, false}};
	// Init is enough here, since the quirks are found by the capability check. Device 0x0301 has
	// neither, so it guards against a rule that matches the vendor alone.
	for (const SCase &c : cases)
	{
		UseProfile(SRecordingProfile::Adapter(0x10DE, c.deviceId, 0x101, 0x101, 128));
		Set("gfx_fix_nv_np2_hack", NGlobal::CValue(1));
		ASSERT_TRUE(NGfx::Init(TestWindow()));
		EXPECT_EQ(NGfx::GetCapabilities().nvNonPow2Quirk, c.quirkKept) << c.deviceId;
		EXPECT_EQ(NGfx::IsFixedFunctionOnly(), c.fixedFunction) << c.deviceId;
		EXPECT_FALSE(NGfx::GetCapabilities().atiAdapter);
		NGfx::Shutdown();
	}
}

TEST_F(GfxDisplayModeTest, ModeSetWithoutAUsableAdapterFailsCleanly)
{
	SRecordingProfile profile = SRecordingProfile::Default();
	// Makes the capability check reject the adapter, so Init itself fails.
	profile.caps.maxTextureWidth = 512;
	UseProfile(profile);
	EXPECT_FALSE(NGfx::Init(TestWindow()));
	// A recreating mode set whose Init fails reports failure instead of going on.
	EXPECT_FALSE(NGfx::SetMode(true, NGfx::SDisplayMode()));
	EXPECT_EQ(NGfx::GetDevice(), nullptr);
	// So does the console's update after a shutdown.
	NGfx::Shutdown();
	EXPECT_FALSE(NGfx::SetMode(false, NGfx::SDisplayMode()));
}

TEST_F(GfxDisplayModeTest, LightmapTargetsNeedShaderLevelThree)
{
	UseProfile(SRecordingProfile::Default());
	ASSERT_TRUE(Start());
	EXPECT_TRUE(NGfx::EnableLightmapCalc());
	// Enabling the calculation must add both kinds of target: key (1024, 11) with the value 2 in
	// one map and key (512, 6) with 1 in the cube map.
	const NGfx::STargetSet &set = NGfx::GetTargetSet();
	EXPECT_EQ(set.targets.find(NGfx::STargetSet::TKey(1024, 11))->second, 2);
	EXPECT_EQ(set.cubeTargets.find(NGfx::STargetSet::TKey(512, 6))->second, 1);
	NGfx::Shutdown();

	// A second adapter, with versions 0x101 and 0x104, stays below level 3; the refusal must also
	// leave the variable at 0.
	UseProfile(SRecordingProfile::Adapter(0x0DEF, 1, 0x101, 0x104, 128));
	Set("gfx_lm_calc", NGlobal::CValue(0));
	ASSERT_TRUE(Start());
	EXPECT_FALSE(NGfx::EnableLightmapCalc());
	EXPECT_EQ(Var("gfx_lm_calc"), 0.0f);
}

TEST_F(GfxDisplayModeTest, ConsoleCommandsSetTheModeAgain)
{
	UseProfile(SRecordingProfile::Default());
	ASSERT_TRUE(Start());
	// Baselines, because the start-up has already created devices and may have reset one.
	const int devices = system->GetCreatedDeviceCount();
	const int resets = Device()->GetResetCount();
	Set("gfx_resolution", NGlobal::CValue("800x600"));
	NGlobal::ProcessCommandLine(u"gfx_update");
	EXPECT_EQ(Device()->GetResetCount(), resets + 1);
	EXPECT_EQ(Device()->GetPresentParameters().backBufferWidth, 800u);
	// A new resolution is met by a reset; the same device stays in use.
	EXPECT_EQ(system->GetCreatedDeviceCount(), devices);
	NGlobal::ProcessCommandLine(u"gfx_recreate");
	// A test device for the capability check, then the real one.
	EXPECT_EQ(system->GetCreatedDeviceCount(), devices + 2);
}

TEST_F(GfxDisplayModeTest, FailedCallsArePrintedOnTheConsole)
{
	// A success must stay silent, so callers can pass every result through without a test of their
	// own.
	NGfx::ReportResult(GFX_OK, "Nothing to say");
	EXPECT_TRUE(TakeConsoleLines().empty());
	NGfx::ReportResult(GFXERR_DEVICELOST, "Present failed %d", 3);
	const std::vector<std::string> lines = TakeConsoleLines();
	ASSERT_EQ(lines.size(), 1u);
	EXPECT_EQ(lines[0], "ERROR: Present failed 3. CODE: GFXERR_DEVICELOST. DESCRIPTION: The device has been lost and cannot be reset yet.");
	// The message is cut at 255 characters.
	NGfx::ReportResult(GFXERR_FAIL, "%s", std::string(400, 'x').c_str());
	const std::vector<std::string> longLines = TakeConsoleLines();
	ASSERT_EQ(longLines.size(), 1u);
	// The prefix takes 7 characters and the cut message 255, so the code text must begin at
	// position 262.
	EXPECT_EQ(longLines[0].find(". CODE:"), std::string("ERROR: ").size() + 255);
	// A code this layer never returns still prints.
	NGfx::ReportResult(int32_t(0x80001234u), "Odd");
	EXPECT_EQ(TakeConsoleLines().at(0), "ERROR: Odd. CODE: UNKNOWN. DESCRIPTION: The result code is not known to the device layer.");
}
} // namespace
} // namespace NGfxTest
