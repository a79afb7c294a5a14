// The gamma ramp while active and the desktop's ramp while not, and copies
// of the screen.
#include <cmath>
#include <cstring>

#include "gfx/tests/gfx_test_support.h"

#include "gfx/frame.h"

namespace NGfxTest
{
namespace
{
// Checks the gamma ramp sent to the device, the desktop ramp put back afterwards, and the pixels
// returned by screen captures. UpdateGamma(true) replaces the device's ramp with the game's and
// UpdateGamma(false) restores the desktop's, so a test must read or set the desktop ramp before
// the first activation. The capture tests fill the back buffer with one colour and compare single
// pixels of the copy, with the gamma table applied where asked.
class GfxGammaTest : public CGfxDeviceTest
{
protected:
	SGammaRamp DeviceRamp()
	{
		SGammaRamp ramp;
		Device()->GetGammaRamp(0, &ramp);
		return ramp;
	}

	// Stands in for the desktop's own ramp, so it is called while the game's ramp is not active.
	// The parameter is a plain function pointer, which a lambda converts to if it captures
	// nothing.
	void SetDeviceRamp(uint16_t (*value)(int))
	{
		SGammaRamp ramp;
		for (int i = 0; i < 256; ++i)
			ramp.red[i] = ramp.green[i] = ramp.blue[i] = value(i);
		Device()->SetGammaRamp(0, SGR_NO_CALIBRATION, &ramp);
	}
};

// The game ramp's value by the formula, computed independently.
uint16_t Expected(int i, double gamma)
{
	// Dividing by 256 rather than 255 keeps the last entry below full scale: with gamma 1, entry
	// 255 gives 65,279, and entry 128 gives 32,767.5, rounded to 32,768.
	return uint16_t(std::lround(65535.0 * std::pow(i / 256.0, 1.0 / gamma)));
}

TEST_F(GfxGammaTest, GammaOneGivesTheLinearRampBelowFullScale)
{
	UseProfile(SRecordingProfile::Default());
	ASSERT_TRUE(Start());
	NGfx::UpdateGamma(true);
	const SGammaRamp ramp = DeviceRamp();
	EXPECT_EQ(ramp.red[0], 0);
	EXPECT_EQ(ramp.red[255], 65279);
	EXPECT_EQ(ramp.blue[128], 32768);
	EXPECT_EQ(NGfx::GetGammaByteTable()[255], 0xFE);
	// Nothing changed: nothing is sent again.
	const int sets = Device()->GetGammaSetCount();
	NGfx::UpdateGamma(true);
	EXPECT_EQ(Device()->GetGammaSetCount(), sets);
}

TEST_F(GfxGammaTest, GammaChangeAppliesANewRampAndTheDesktopGetsItsOwnBack)
{
	UseProfile(SRecordingProfile::Default());
	ASSERT_TRUE(Start());
	const SGammaRamp desktop = DeviceRamp();
	NGfx::UpdateGamma(true);
	Set("gfx_gamma", NGlobal::CValue(2.0f));
	NGfx::UpdateGamma(true);
	const SGammaRamp game = DeviceRamp();
	for (int i : {1, 64, 128, 200, 255})
		EXPECT_EQ(game.green[i], Expected(i, 2.0)) << i;
	// The byte table holds the high byte of the ramp: entry 128 at gamma 2 is 46,340, which gives
	// 181.
	EXPECT_EQ(NGfx::GetGammaByteTable()[128], Expected(128, 2.0) >> 8);
	// Inactive: the desktop's ramp as it was before the game touched it.
	NGfx::UpdateGamma(false);
	const SGammaRamp restored = DeviceRamp();
	EXPECT_EQ(std::memcmp(&restored, &desktop, sizeof(desktop)), 0);
}

TEST_F(GfxGammaTest, DesktopRampIsRepairedWhenRestored)
{
	UseProfile(SRecordingProfile::Default());
	ASSERT_TRUE(Start());
	// An 8-bit ramp comes back shifted up by 8.
	SetDeviceRamp([](int i) { return uint16_t(i); });
	NGfx::UpdateGamma(true);
	NGfx::UpdateGamma(false);
	EXPECT_EQ(DeviceRamp().red[255], 255 << 8);
	EXPECT_EQ(DeviceRamp().blue[3], 3 << 8);
	// One whose largest value is 100 is replaced by the identity.
	SetDeviceRamp([](int i) { return uint16_t(i * 100 / 255); });
	NGfx::UpdateGamma(true);
	NGfx::UpdateGamma(false);
	EXPECT_EQ(DeviceRamp().red[255], 255 * 256);
	// Entry 7 tells the identity from a shifted ramp: the ramp set above holds 7 * 100 / 255 = 2
	// there, and shifting would give 512 instead of 1,792.
	EXPECT_EQ(DeviceRamp().green[7], 7 * 256);
	// Inactive again and nothing changed: nothing sent.
	const int sets = Device()->GetGammaSetCount();
	NGfx::UpdateGamma(false);
	EXPECT_EQ(Device()->GetGammaSetCount(), sets);
}

class GfxCaptureTest : public CGfxDeviceTest
{
protected:
	// EndFrame is needed to bring the cleared back buffer to the front buffer, which
	// CaptureFrontBuffer reads.
	void ShowColour(uint32_t colour)
	{
		Device()->Clear(0, nullptr, CLEAR_TARGET, colour, 1.0f, 0);
		NGfx::EndFrame();
	}
};

TEST_F(GfxCaptureTest, FrontBufferComesBackUnchangedOrThroughTheGammaTable)
{
	UseProfile(SRecordingProfile::Default());
	Set("gfx_fullscreen", NGlobal::CValue(0));
	ASSERT_TRUE(Start());
	ShowColour(0xFF336699u);
	CArray2D<uint32_t> image;
	NGfx::CaptureFrontBuffer(&image, false);
	ASSERT_EQ(image.GetSizeX(), 1024);
	ASSERT_EQ(image.GetSizeY(), 768);
	EXPECT_EQ(image[0][0], 0xFF336699u);
	// Images are indexed row first, so this is the bottom right pixel.
	EXPECT_EQ(image[767][1023], 0xFF336699u);

	Set("gfx_gamma", NGlobal::CValue(2.0f));
	NGfx::UpdateGamma(true);
	NGfx::CaptureFrontBuffer(&image, true);
	// Each channel goes through the table on its own and alpha stays 0xFF. At gamma 2, 0x33, 0x66
	// and 0x99 become 0x72, 0xA1 and 0xC5.
	const uint32_t expected = 0xFF000000u | uint32_t(Expected(0x33, 2.0) >> 8) << 16 | uint32_t(Expected(0x66, 2.0) >> 8) << 8 | (Expected(0x99, 2.0) >> 8);
	EXPECT_EQ(image[400][500], expected);
}

TEST_F(GfxCaptureTest, BackBufferLargerThanTheDisplayIsCopiedOnlyWhereTheDisplayIs)
{
	UseProfile(SRecordingProfile::Default());
	Set("gfx_fullscreen", NGlobal::CValue(0));
	Set("gfx_resolution", NGlobal::CValue("1600x1200"));
	ASSERT_TRUE(Start());
	ShowColour(0xFF102030u);
	CArray2D<uint32_t> image;
	NGfx::CaptureFrontBuffer(&image, false);
	// The image takes the size of the back buffer, not of the display.
	ASSERT_EQ(image.GetSizeX(), 1600);
	ASSERT_EQ(image.GetSizeY(), 1200);
	EXPECT_EQ(image[1023][1279], 0xFF102030u);
	// Beyond the 1280x1024 display the image is black.
	EXPECT_EQ(image[0][1280], 0xFF000000u);
	EXPECT_EQ(image[1024][0], 0xFF000000u);
	EXPECT_EQ(image[1199][1599], 0xFF000000u);
}

TEST_F(GfxCaptureTest, WithoutABackBufferTheImageIsOnePixel)
{
	// No device was started here. The 5x5 size shows that the call resizes the image rather than
	// leaving it as it was.
	CArray2D<uint32_t> image;
	image.SetSizes(5, 5);
	NGfx::CaptureFrontBuffer(&image, true);
	EXPECT_EQ(image.GetSizeX(), 1);
	EXPECT_EQ(image.GetSizeY(), 1);
}

TEST_F(GfxCaptureTest, AtiAdaptersReadTheBackBufferOf16BitModesToo)
{
	SRecordingProfile profile = SRecordingProfile::Adapter(0x1002, 0x4E44, 0x200, 0x200, 128);
	UseProfile(profile);
	Set("gfx_16bit_mode", NGlobal::CValue(1));
	ASSERT_TRUE(Start());
	ASSERT_TRUE(NGfx::GetCapabilities().atiAdapter);
	ASSERT_EQ(Device()->GetPresentParameters().backBufferFormat, uint32_t(FMT_R5G6B5));
	// Not presented: only the back buffer has it.
	Device()->Clear(0, nullptr, CLEAR_TARGET, 0xFFFF0000u, 1.0f, 0);
	CArray2D<uint32_t> image;
	NGfx::CaptureScreen(&image, false);
	ASSERT_EQ(image.GetSizeX(), 1024);
	EXPECT_EQ(image[10][10], 0xFFFF0000u);
	EXPECT_EQ(image[767][1023], 0xFFFF0000u);
}
} // namespace
} // namespace NGfxTest
