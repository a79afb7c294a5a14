// The OpenGL backend headless on EGL (Mesa's llvmpipe where there is no
// card): the adapter's description, a device with a mode, clears, the
// gamma ramp in the shown image, read-backs, textures (DXT included) drawn
// through the fixed-function pipeline, buffers and queries. Every test
// skips with a message where no EGL context can be made.
#include <gtest/gtest.h>

#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gfxdevice/gfx_formats.h"
#include "platform/gfxdevice/gl/gl_backend.h"
#include "platform/gfxdevice/gl/gl_device.h"
#include "platform/gfxdevice/gl/tests/png_file.h"

using namespace NGfxDevice;

namespace
{
// The tests index read-backs as y * WIDTH + x, and ReadBackBuffer copies just this size, so a
// device of another size cannot use that helper. Both numbers divide by 8, so sample points such
// as WIDTH * 5 / 8 (column 40) and HEIGHT * 3 / 4 (row 36) are exact.
constexpr uint32_t WIDTH = 64;
constexpr uint32_t HEIGHT = 48;

// The field order and sizes must match SCREEN_FVF: four floats of position, then the colour, then
// one pair of texture coordinates, 28 bytes with no padding. The draw calls pass
// sizeof(SScreenVertex) as the stride.
struct SScreenVertex
{
	float x, y, z, rhw;
	uint32_t color;
	float u, v;
};
constexpr uint32_t SCREEN_FVF = FVF_XYZRHW | FVF_DIFFUSE | FVF_TEX1;

// Matches WORLD_FVF: the colour follows the position at byte 12, 16 bytes in all. Tests that leave
// the transforms alone give x and y directly in clip space, -1 to 1.
struct SWorldVertex
{
	float x, y, z;
	uint32_t color;
};
constexpr uint32_t WORLD_FVF = FVF_XYZ | FVF_DIFFUSE;

// Returns a signed int so that Near can subtract two channels and get a negative difference. In
// the A8R8G8B8 layout shift 24 is alpha, 16 red, 8 green and 0 blue.
int Channel(uint32_t pixel, int shift)
{
	return int((pixel >> shift) & 0xff);
}

// Compares channel by channel, because a packed difference says little: 0xff800000 and 0xff7f0000
// are one red level apart but differ by 0x10000 as numbers. Alpha counts too, so callers that do
// not care about it mask both sides with 0xffffff.
bool Near(uint32_t a, uint32_t b, int tolerance)
{
	for (int shift = 0; shift < 32; shift += 8)
	{
		if (std::abs(Channel(a, shift) - Channel(b, shift)) > tolerance)
			return false;
	}
	return true;
}

// Colours are compared as eight-digit strings so that a failed EXPECT_EQ prints them in
// hexadecimal, not decimal. Eight digits and the terminator fit in the 16 bytes.
std::string Hex(uint32_t value)
{
	char text[16];
	std::snprintf(text, sizeof(text), "%08X", value);
	return text;
}

// Returns what the shell command writes to its standard output; error output is included only if
// the command redirects it itself. The exit status is not reported, and a pipe that cannot be
// opened gives an empty string.
std::string RunCommand(const std::string &command)
{
	std::string output;
	std::FILE *pipe = popen(command.c_str(), "r");
	if (pipe == nullptr)
		return output;
	char buffer[256];
	// fgets takes at most 255 characters at a time, so a longer line arrives in pieces that are
	// joined here. Line ends are kept in the result.
	while (std::fgets(buffer, sizeof(buffer), pipe) != nullptr)
		output += buffer;
	pclose(pipe);
	return output;
}

// Googletest builds a new fixture for each test, so render states, textures and ramps that one
// test sets do not reach the next. Tests may drop or replace the device; the drawing and read-back
// helpers use whichever one the member holds at the time.
class GlDeviceTest : public testing::Test
{
protected:
	// The thread count is set before CreateGlSystem, which already makes a context. The last
	// argument 0 keeps a value that the environment has set.
	void SetUp() override
	{
		// llvmpipe's worker threads: two are plenty for these small pictures.
		setenv("LP_NUM_THREADS", "2", 0);
		system.Attach(CreateGlSystem());
		// A skip or a failed ASSERT in SetUp keeps the test body from running, so the tests use
		// system and device without checking them for null.
		if (!system)
			GTEST_SKIP() << "No OpenGL context can be made here (EGL without a surface is missing)";
		parameters.backBufferWidth = WIDTH;
		parameters.backBufferHeight = HEIGHT;
		// The format has no alpha, and read-backs are compared with 0xff in the top byte whatever
		// alpha was drawn. In the blend test a quad of 0x8000ff00 that replaces the target reads
		// back as 0xff00ff00.
		parameters.backBufferFormat = FMT_X8R8G8B8;
		parameters.backBufferCount = 1;
		parameters.swapEffect = SWAPEFFECT_DISCARD;
		parameters.windowed = 1;
		// The device makes its own depth-stencil surface. The tests' clears name the depth buffer,
		// and one of them the stencil as well, so a format with both parts is needed.
		parameters.enableAutoDepthStencil = 1;
		parameters.autoDepthStencilFormat = FMT_D24S8;
		parameters.presentationInterval = PRESENT_INTERVAL_IMMEDIATE;
		ASSERT_EQ(GFX_OK, system->CreateDevice(0, DEVTYPE_HAL, nullptr, CREATE_HARDWARE_VERTEXPROCESSING, &parameters, device.GetAddressForWrite()));
		// Checked once here because the buffer lock test casts this pointer to the backend's own
		// CGlDevice with static_cast, which checks nothing itself.
		ASSERT_TRUE(IsGlDevice(device.Get()));
		// The pipeline as the graphics code sets it up: no lighting, no culling.
		device->SetRenderState(RS_LIGHTING, 0);
		device->SetRenderState(RS_CULLMODE, CULL_NONE);
	}

	// The back buffer's pixels through a system-memory copy.
	std::vector<uint32_t> ReadBackBuffer()
	{
		// The pixels go from the back buffer to a system-memory surface of the same size and
		// format, which can then be locked. Row 0 of the result is the top of the picture. The
		// checks are EXPECT because googletest's ASSERT macros can only be used in functions that
		// return void.
		TGfxPtr<IGfxSurface> back;
		TGfxPtr<IGfxSurface> copy;
		EXPECT_EQ(GFX_OK, device->GetBackBuffer(0, 0, back.GetAddressForWrite()));
		EXPECT_EQ(GFX_OK, device->CreateOffscreenPlainSurface(WIDTH, HEIGHT, FMT_X8R8G8B8, POOL_SYSTEMMEM, copy.GetAddressForWrite()));
		EXPECT_EQ(GFX_OK, device->GetRenderTargetData(back.Get(), copy.Get()));
		SLockedRect locked;
		EXPECT_EQ(GFX_OK, copy->LockRect(&locked, nullptr, LOCK_READONLY));
		std::vector<uint32_t> pixels(WIDTH * HEIGHT);
		// Copied row by row: the surface's pitch may be larger than the 256 bytes of 64 pixels,
		// while the result has no gaps between rows.
		for (uint32_t y = 0; y < HEIGHT; ++y)
			std::memcpy(&pixels[y * WIDTH], static_cast<uint8_t *>(locked.bits) + y * locked.pitch, WIDTH * 4);
		copy->UnlockRect();
		return pixels;
	}

	// A screen-space quad over the given pixels, texture coordinates 0..1.
	void DrawScreenQuad(float left, float top, float right, float bottom, uint32_t color)
	{
		// Pixel edges lie half a pixel before the centres.
		const SScreenVertex quad[4] = {{left - 0.5f, top - 0.5f, 0.5f, 1.0f, color, 0, 0}, {right - 0.5f, top - 0.5f, 0.5f, 1.0f, color, 1, 0},
			{left - 0.5f, bottom - 0.5f, 0.5f, 1.0f, color, 0, 1}, {right - 0.5f, bottom - 0.5f, 0.5f, 1.0f, color, 1, 1}};
		// With left 10 and right 20 the corners lie at 9.5 and 19.5, so the pixel centres 10 to 19
		// are covered: ten columns, as the occlusion query test expects. The depth is always 0.5,
		// which the depth tests rely on. A failed ASSERT here leaves this helper only, not the
		// calling test.
		ASSERT_EQ(GFX_OK, device->SetFVF(SCREEN_FVF));
		// The corners are in strip order: top left, top right, bottom left, bottom right. The two
		// triangles share the diagonal from top right to bottom left.
		ASSERT_EQ(GFX_OK, device->DrawPrimitiveUP(PT_TRIANGLESTRIP, 2, quad, sizeof(SScreenVertex)));
	}

	// Makes a square texture with a single level. The bytes must hold the rows without gaps,
	// GetRowCount times GetRowPitch in all; for the DXT formats a row is a row of 4 x 4 blocks, so
	// a 4 x 4 DXT1 texture is one row of 8 bytes.
	TGfxPtr<IGfxTexture> MakeTexture(uint32_t format, uint32_t size, const std::vector<uint8_t> &bytes)
	{
		TGfxPtr<IGfxTexture> texture;
		EXPECT_EQ(GFX_OK, device->CreateTexture(size, size, 1, 0, format, POOL_MANAGED, texture.GetAddressForWrite()));
		SLockedRect locked;
		EXPECT_EQ(GFX_OK, texture->LockRect(0, &locked, nullptr, 0));
		const uint32_t rowBytes = GetRowPitch(format, size);
		// The source advances by the packed row size and the destination by the locked pitch,
		// which need not be equal.
		for (uint32_t row = 0; row < GetRowCount(format, size); ++row)
			std::memcpy(static_cast<uint8_t *>(locked.bits) + row * locked.pitch, bytes.data() + row * rowBytes, rowBytes);
		EXPECT_EQ(GFX_OK, texture->UnlockRect(0));
		return texture;
	}

	// Kept after SetUp so that tests can copy it and change only the fields they are about, such
	// as the size, windowed or the multisample type.
	SPresentParameters parameters;
	// Members are destroyed in reverse order, so the device pointer is released before the system
	// that made it.
	TGfxPtr<IGfxSystem> system;
	TGfxPtr<IGfxDevice> device;
};
} // namespace

TEST_F(GlDeviceTest, AdapterOffersTheFormatsModesAndMultisamplingTheGameAsksFor)
{
	SAdapterIdentifier identifier;
	ASSERT_EQ(GFX_OK, system->GetAdapterIdentifier(0, 0, &identifier));
	EXPECT_NE(std::string(), identifier.description);
	SGfxCaps caps;
	ASSERT_EQ(GFX_OK, system->GetDeviceCaps(0, DEVTYPE_HAL, &caps));
	EXPECT_GE(caps.maxTextureWidth, 1024u);
	EXPECT_GE(caps.maxVertexIndex, 1000000u);
	// The numbered programs: vertex programs 1.1, pixel programs up to 2.0.
	EXPECT_EQ(VertexShaderVersion(1, 1), caps.vertexShaderVersion);
	EXPECT_EQ(PixelShaderVersion(2, 0), caps.pixelShaderVersion);
	EXPECT_NE(0u, caps.caps2 & CAPS2_DYNAMICTEXTURES);

	// Each row asks about a format in one role, as the answer depends on the usage: DXT1 can be
	// sampled but not rendered to, and D24S8 is offered as a depth-stencil surface but not as a
	// plain texture.
	const struct
	{
		uint32_t format;
		uint32_t usage;
		uint32_t type;
		TGfxResult expected;
	} formats[] = {
		{FMT_A8R8G8B8, 0, RTYPE_TEXTURE, GFX_OK},
		{FMT_R5G6B5, 0, RTYPE_TEXTURE, GFX_OK},
		{FMT_A1R5G5B5, 0, RTYPE_TEXTURE, GFX_OK},
		{FMT_A4R4G4B4, 0, RTYPE_TEXTURE, GFX_OK},
		{FMT_DXT1, 0, RTYPE_TEXTURE, GFX_OK},
		{FMT_DXT3, 0, RTYPE_TEXTURE, GFX_OK},
		{FMT_DXT5, 0, RTYPE_TEXTURE, GFX_OK},
		{FMT_A32B32G32R32F, USAGE_RENDERTARGET, RTYPE_TEXTURE, GFX_OK},
		{FMT_D24S8, USAGE_DEPTHSTENCIL, RTYPE_SURFACE, GFX_OK},
		{FMT_DXT1, USAGE_RENDERTARGET, RTYPE_TEXTURE, GFXERR_NOTAVAILABLE},
		{FMT_P8, 0, RTYPE_TEXTURE, GFXERR_NOTAVAILABLE},
		{FMT_D24S8, 0, RTYPE_TEXTURE, GFXERR_NOTAVAILABLE},
	};
	for (const auto &c : formats)
		EXPECT_EQ(c.expected, system->CheckDeviceFormat(0, DEVTYPE_HAL, FMT_X8R8G8B8, c.usage, c.type, c.format)) << GetFormatName(c.format);

	EXPECT_EQ(GFX_OK, system->CheckDeviceType(0, DEVTYPE_HAL, FMT_X8R8G8B8, FMT_X8R8G8B8, false));
	// Only the display format makes the difference from the call above: a format with alpha is no
	// display format.
	EXPECT_EQ(GFXERR_NOTAVAILABLE, system->CheckDeviceType(0, DEVTYPE_HAL, FMT_A8R8G8B8, FMT_A8R8G8B8, false));
	// Starts at 0 so that the check for at least one level fails if the call leaves the value
	// unwritten.
	uint32_t qualities = 0;
	ASSERT_EQ(GFX_OK, system->CheckDeviceMultiSampleType(0, DEVTYPE_HAL, FMT_X8R8G8B8, false, MULTISAMPLE_NONMASKABLE, &qualities));
	EXPECT_GE(qualities, 1u);
	// The count may be left out by passing null. The depth format is asked about as well because a
	// depth buffer has to be multisampled like the target it is used with.
	EXPECT_EQ(GFX_OK, system->CheckDeviceMultiSampleType(0, DEVTYPE_HAL, FMT_D24S8, false, MULTISAMPLE_NONMASKABLE, nullptr));

	// Both display formats list the same sizes; 800x600 is among them.
	const uint32_t modes = system->GetAdapterModeCount(0, FMT_X8R8G8B8);
	ASSERT_GT(modes, 0u);
	EXPECT_EQ(modes, system->GetAdapterModeCount(0, FMT_R5G6B5));
	EXPECT_EQ(0u, system->GetAdapterModeCount(0, FMT_A8R8G8B8));
	// The loop does not stop at 800 x 600, so every mode is checked for reporting the format that
	// was asked for, here R5G6B5.
	bool found = false;
	for (uint32_t i = 0; i < modes; ++i)
	{
		SDisplayModeDesc mode;
		ASSERT_EQ(GFX_OK, system->EnumAdapterModes(0, FMT_R5G6B5, i, &mode));
		EXPECT_EQ(uint32_t(FMT_R5G6B5), mode.format);
		found = found || (mode.width == 800 && mode.height == 600);
	}
	EXPECT_TRUE(found);
}

// A rasteriser on the processor offers no anisotropic filtering: its cost per
// pixel grows without bound as a textured surface turns edge-on, and one
// steep wall of a model held a frame for a minute.
TEST_F(GlDeviceTest, ARasteriserOnTheProcessorOffersNoAnisotropicFiltering)
{
	SAdapterIdentifier identifier;
	ASSERT_EQ(GFX_OK, system->GetAdapterIdentifier(0, 0, &identifier));
	const std::string description = identifier.description;
	// Mesa's two software rasterisers are recognised by name in the description. On a graphics
	// card anisotropic filtering may well be offered, so the limits below would not apply.
	if (description.find("llvmpipe") == std::string::npos && description.find("softpipe") == std::string::npos)
		GTEST_SKIP() << "The adapter is not a rasteriser on the processor: " << description;
	// The null entry stands for asking the system, the other for asking the device: both must
	// report the same limits, since callers may take them from either. The cast gives both list
	// entries one type, without which the loop's list could not be deduced.
	for (IGfxDevice *from : {static_cast<IGfxDevice *>(nullptr), device.Get()})
	{
		SGfxCaps caps;
		ASSERT_EQ(GFX_OK, from != nullptr ? from->GetDeviceCaps(&caps) : system->GetDeviceCaps(0, DEVTYPE_HAL, &caps));
		// Values of 0 and 1 both mean no anisotropy.
		EXPECT_LE(caps.maxAnisotropy, 1u);
		EXPECT_EQ(0u, caps.textureFilterCaps & (PTFILTERCAPS_MINFANISOTROPIC | PTFILTERCAPS_MAGFANISOTROPIC));
		EXPECT_EQ(0u, caps.cubeTextureFilterCaps & (PTFILTERCAPS_MINFANISOTROPIC | PTFILTERCAPS_MAGFANISOTROPIC));
		EXPECT_EQ(0u, caps.rasterCaps & 0x20000u) << "anisotropy in the raster caps";
	}
}

TEST_F(GlDeviceTest, FullScreenDevicesNeedAListedMode)
{
	// Starts from the fixture's windowed parameters. The fixture's own device stays alive
	// meanwhile, so the system must be able to hold two devices at once.
	SPresentParameters full = parameters;
	full.windowed = 0;
	full.backBufferWidth = 800;
	full.backBufferHeight = 600;
	TGfxPtr<IGfxDevice> second;
	EXPECT_EQ(GFX_OK, system->CreateDevice(0, DEVTYPE_HAL, nullptr, CREATE_HARDWARE_VERTEXPROCESSING, &full, second.GetAddressForWrite()));
	// In full screen the display mode is the one the back buffer asked for, 800 wide, and not the
	// desktop's.
	SDisplayModeDesc mode;
	ASSERT_EQ(GFX_OK, second->GetDisplayMode(0, &mode));
	EXPECT_EQ(800u, mode.width);
	// Releases the full-screen device so that the pointer is null before the next call; the last
	// check can then show that the refused call created nothing.
	second.Reset();
	full.backBufferWidth = 1000;
	full.backBufferHeight = 700;
	EXPECT_EQ(GFXERR_INVALIDCALL, system->CreateDevice(0, DEVTYPE_HAL, nullptr, CREATE_HARDWARE_VERTEXPROCESSING, &full, second.GetAddressForWrite()));
	EXPECT_FALSE(second);
}

TEST_F(GlDeviceTest, ClearedFrameIsPresentedAndTheShownImageCarriesTheGammaRamp)
{
	const uint32_t color = 0xff336699;
	ASSERT_EQ(GFX_OK, device->BeginScene());
	ASSERT_EQ(GFX_OK, device->Clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER | CLEAR_STENCIL, color, 1.0f, 0));
	ASSERT_EQ(GFX_OK, device->EndScene());
	// A dark ramp (gamma 2.2 the other way) so that every channel moves.
	SGammaRamp ramp;
	for (int i = 0; i < 256; ++i)
	{
		const uint16_t value = uint16_t(std::lround(65535.0 * std::pow(i / 255.0, 2.2)));
		ramp.red[i] = ramp.green[i] = value;
		// Blue runs the other way, from 65535 at level 0 down to 65535 - 65280 = 255 at level 255,
		// so no entry wraps below zero. A ramp applied with red and blue exchanged would give a
		// visibly different colour.
		ramp.blue[i] = uint16_t(65535 - i * 256);
	}
	// Set before Present, because the ramp is applied when the picture is shown and not when it is
	// drawn.
	device->SetGammaRamp(0, SGR_NO_CALIBRATION, &ramp);
	ASSERT_EQ(GFX_OK, device->Present(nullptr, nullptr, nullptr, nullptr));

	// The front image is the picture itself: the ramp acts on the display only.
	SDisplayModeDesc display;
	// The front image has the size of the display, not of the 64 x 48 back buffer, so the surface
	// that receives it is made in the display's size. The picture sits in its top left corner and
	// the rest is opaque black.
	ASSERT_EQ(GFX_OK, device->GetDisplayMode(0, &display));
	TGfxPtr<IGfxSurface> front;
	ASSERT_EQ(GFX_OK, device->CreateOffscreenPlainSurface(display.width, display.height, FMT_A8R8G8B8, POOL_SCRATCH, front.GetAddressForWrite()));
	ASSERT_EQ(GFX_OK, device->GetFrontBufferData(0, front.Get()));
	SLockedRect locked;
	ASSERT_EQ(GFX_OK, front->LockRect(&locked, nullptr, LOCK_READONLY));
	const uint32_t *frontRow0 = static_cast<const uint32_t *>(locked.bits);
	// Steps by the surface's own pitch, since its rows are as long as the display is wide.
	const uint32_t *frontRowLast = reinterpret_cast<const uint32_t *>(static_cast<uint8_t *>(locked.bits) + (HEIGHT - 1) * locked.pitch);
	EXPECT_EQ(Hex(color), Hex(frontRow0[0]));
	EXPECT_EQ(Hex(color), Hex(frontRowLast[WIDTH - 1]));
	EXPECT_EQ(Hex(0xff000000u), Hex(frontRow0[WIDTH])); // beyond the picture
	front->UnlockRect();

	// The shown image went through the ramp: each channel is the high byte of its entry.
	std::vector<uint32_t> shown;
	uint32_t width = 0;
	uint32_t height = 0;
	ASSERT_TRUE(ReadPresentedImage(device.Get(), &shown, &width, &height));
	ASSERT_EQ(WIDTH, width);
	ASSERT_EQ(HEIGHT, height);
	// For the colour 0x336699: red 0x33 is 0.2 of full, and 0.2 to the power 2.2 gives about 1900,
	// high byte 0x07; green 0x66 gives about 8730, high byte 0x22; blue 0x99 gives 65535 - 39168 =
	// 26367, high byte 0x66. The expected pixel is therefore 0xff072266.
	const uint32_t expected = 0xff000000u | uint32_t(ramp.red[0x33] >> 8) << 16 | uint32_t(ramp.green[0x66] >> 8) << 8 | uint32_t(ramp.blue[0x99] >> 8);
	// The first pixel, one in the middle (row 24, column 7) and the last one. One level of
	// difference is allowed for rounding in the pass that applies the ramp.
	for (uint32_t pixel : {shown[0], shown[WIDTH * HEIGHT / 2 + 7], shown.back()})
		EXPECT_TRUE(Near(expected, pixel, 1)) << Hex(expected) << " shown " << Hex(pixel);

	// ImageMagick reads the PNG of the shown image as the colour expected.
	const std::string dir = testing::TempDir();
	const std::string png = dir + "gl_device_gamma.png";
	ASSERT_TRUE(NGfxTest::WritePng(png, shown, width, height));
	if (std::system("compare -version > /dev/null 2>&1") != 0)
		GTEST_SKIP() << "ImageMagick's compare is not installed";
	char reference[64];
	// xc: is ImageMagick's canvas of a single colour. The alpha is masked off because %06X sets
	// only a minimum width and would print eight digits with it.
	std::snprintf(reference, sizeof(reference), "xc:#%06X", expected & 0xffffff);
	// The AE metric counts the pixels that differ by more than the fuzz, so a match is exactly 0.
	// The count goes to the error output, hence 2>&1, and null: throws the difference picture
	// away. The size has to come before the canvas it applies to.
	const std::string command = "compare -metric AE -fuzz 1% " + png + " -size " + std::to_string(width) + "x" + std::to_string(height) + " " + reference +
		" null: 2>&1";
	EXPECT_EQ("0", RunCommand(command));
	std::remove(png.c_str());

	// Back on the ramp that maps every level to itself, the next frame is shown as drawn.
	for (int i = 0; i < 256; ++i)
		ramp.red[i] = ramp.green[i] = ramp.blue[i] = uint16_t(i * 257);
	// Multiplying by 257 repeats a level in both bytes: 0x33 becomes 0x3333 and 255 becomes 65535.
	// The high byte is thus the level itself, and the checks below can be exact.
	device->SetGammaRamp(0, SGR_NO_CALIBRATION, &ramp);
	const uint32_t second = 0xff10c0f0;
	ASSERT_EQ(GFX_OK, device->Clear(0, nullptr, CLEAR_TARGET, second, 1.0f, 0));
	ASSERT_EQ(GFX_OK, device->Present(nullptr, nullptr, nullptr, nullptr));
	ASSERT_TRUE(ReadPresentedImage(device.Get(), &shown, &width, &height));
	EXPECT_EQ(Hex(second), Hex(shown[0]));
	EXPECT_EQ(Hex(second), Hex(shown.back()));
}

TEST_F(GlDeviceTest, TexturesOfEachKindAreDrawnWithTheirTexels)
{
	// A8R8G8B8: four texels, one per quarter of the screen.
	const uint32_t quads[4] = {0xffff0000u, 0xff00ff00u, 0xff0000ffu, 0xffffffffu};
	std::vector<uint8_t> argb(16);
	std::memcpy(argb.data(), quads, sizeof(quads));
	// R5G6B5 and A4R4G4B4 words of the same four colours.
	const uint16_t rgb565[4] = {0xf800, 0x07e0, 0x001f, 0xffff};
	// Four bits a channel with alpha first: 0xf0f0 is alpha 15, red 0, green 15 and blue 0, so
	// opaque green. The texels follow the order of the array above: red, green in the top row,
	// blue, white in the bottom row.
	const uint16_t argb4[4] = {0xff00, 0xf0f0, 0xf00f, 0xffff};
	std::vector<uint8_t> words565(8);
	std::vector<uint8_t> words4444(8);
	std::memcpy(words565.data(), rgb565, 8);
	std::memcpy(words4444.data(), argb4, 8);
	// DXT1 4x4: colour 0 red, colour 1 blue; the top two rows pick colour 0, the bottom two colour 1.
	const std::vector<uint8_t> dxt1 = {0x00, 0xf8, 0x1f, 0x00, 0x00, 0x00, 0x55, 0x55};
	// DXT5 4x4: alpha 255 throughout, colour green.
	const std::vector<uint8_t> dxt5 = {0xff, 0xff, 0, 0, 0, 0, 0, 0, 0xe0, 0x07, 0xe0, 0x07, 0, 0, 0, 0};

	// Only the top left and bottom right corners are compared. They differ in every case but DXT5,
	// so a texture shown upside down or as one flat colour is noticed.
	struct SCase
	{
		const char *name;
		uint32_t format;
		uint32_t size;
		std::vector<uint8_t> bytes;
		uint32_t topLeft;
		uint32_t bottomRight;
	};
	// In a DXT1 block each of the last four bytes is one row of four 2-bit picks: 0x00 picks
	// colour 0 four times, 0x55 colour 1 four times, so red lies above blue. The colour words are
	// stored low byte first, so 0x00, 0xf8 is 0xf800, red.
	const SCase cases[] = {
		{"A8R8G8B8", FMT_A8R8G8B8, 2, argb, 0xffff0000u, 0xffffffffu},
		{"R5G6B5", FMT_R5G6B5, 2, words565, 0xffff0000u, 0xffffffffu},
		{"A4R4G4B4", FMT_A4R4G4B4, 2, words4444, 0xffff0000u, 0xffffffffu},
		{"DXT1", FMT_DXT1, 4, dxt1, 0xffff0000u, 0xff0000ffu},
		{"DXT5", FMT_DXT5, 4, dxt5, 0xff00ff00u, 0xff00ff00u},
	};
	for (const SCase &c : cases)
	{
		TGfxPtr<IGfxTexture> texture = MakeTexture(c.format, c.size, c.bytes);
		ASSERT_TRUE(texture) << c.name;
		ASSERT_EQ(GFX_OK, device->Clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, 0xff000000u, 1.0f, 0));
		ASSERT_EQ(GFX_OK, device->SetTexture(0, texture.Get()));
		// A white vertex colour leaves the texel unchanged where the stage multiplies the two.
		DrawScreenQuad(0, 0, float(WIDTH), float(HEIGHT), 0xffffffffu);
		// The samples lie two pixels in from opposite corners. A texel of a 2 x 2 texture covers
		// 32 x 24 pixels here, so both points are well inside their corner texels.
		const std::vector<uint32_t> pixels = ReadBackBuffer();
		// DXT colours are rebuilt from 5-6-5 words; allow their rounding.
		EXPECT_TRUE(Near(c.topLeft, pixels[2 * WIDTH + 2], 8)) << c.name << " " << Hex(pixels[2 * WIDTH + 2]);
		EXPECT_TRUE(Near(c.bottomRight, pixels[(HEIGHT - 3) * WIDTH + WIDTH - 3], 8)) << c.name << " " << Hex(pixels.back());
	}
	device->SetTexture(0, nullptr);
}

TEST_F(GlDeviceTest, CubeTexturesAreSampledByDirection)
{
	TGfxPtr<IGfxCubeTexture> cube;
	ASSERT_EQ(GFX_OK, device->CreateCubeTexture(1, 1, 0, FMT_A8R8G8B8, POOL_MANAGED, cube.GetAddressForWrite()));
	// One texel per face and six different colours, so a read-back tells which face was sampled.
	// The array is indexed by the face numbers that LockRect and the cases use.
	const uint32_t faceColors[6] = {0xffff0000u, 0xff00ffffu, 0xff00ff00u, 0xffff00ffu, 0xff0000ffu, 0xffffff00u};
	for (uint32_t face = 0; face < 6; ++face)
	{
		SLockedRect locked;
		ASSERT_EQ(GFX_OK, cube->LockRect(face, 0, &locked, nullptr, 0));
		*static_cast<uint32_t *>(locked.bits) = faceColors[face];
		ASSERT_EQ(GFX_OK, cube->UnlockRect(face, 0));
	}
	// Three texture coordinates form the direction into the cube. The extra FVF bit set below
	// declares the third one; without it the layout would have two coordinates and no longer match
	// this 28-byte vertex.
	struct SVertex
	{
		float x, y, z, rhw;
		float u, v, w;
	};
	const struct
	{
		float direction[3];
		uint32_t face;
	} cases[] = {{{1, 0, 0}, CUBEFACE_POSITIVE_X}, {{0, -1, 0}, CUBEFACE_NEGATIVE_Y}, {{0, 0, 1}, CUBEFACE_POSITIVE_Z}};
	ASSERT_EQ(GFX_OK, device->SetTexture(0, cube.Get()));
	ASSERT_EQ(GFX_OK, device->SetFVF(FVF_XYZRHW | FVF_TEX1 | (1u << 16)));
	for (const auto &c : cases)
	{
		// All four corners carry the same direction, so the whole quad samples a single face and
		// any pixel will do for the check.
		const float *d = c.direction;
		const SVertex quad[4] = {{-0.5f, -0.5f, 0.5f, 1, d[0], d[1], d[2]}, {WIDTH - 0.5f, -0.5f, 0.5f, 1, d[0], d[1], d[2]},
			{-0.5f, HEIGHT - 0.5f, 0.5f, 1, d[0], d[1], d[2]}, {WIDTH - 0.5f, HEIGHT - 0.5f, 0.5f, 1, d[0], d[1], d[2]}};
		ASSERT_EQ(GFX_OK, device->Clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, 0xff000000u, 1.0f, 0));
		ASSERT_EQ(GFX_OK, device->DrawPrimitiveUP(PT_TRIANGLESTRIP, 2, quad, sizeof(SVertex)));
		EXPECT_EQ(Hex(faceColors[c.face]), Hex(ReadBackBuffer()[WIDTH * 10 + 10])) << "face " << c.face;
	}
	device->SetTexture(0, nullptr);
}

TEST_F(GlDeviceTest, IndexedTrianglesFromBuffersKeepTheirScreenSideAndWinding)
{
	// Clip space with y up: the upper half of the screen gets a red triangle
	// (clockwise on screen, drawn), the lower half a blue one (counter-clockwise, culled).
	const SWorldVertex vertices[6] = {{-1, 1, 0.5f, 0xffff0000u}, {1, 1, 0.5f, 0xffff0000u}, {-1, 0, 0.5f, 0xffff0000u},
		{-1, 0, 0.5f, 0xff0000ffu}, {-1, -1, 0.5f, 0xff0000ffu}, {1, -1, 0.5f, 0xff0000ffu}};
	// 16-bit values, to match the FMT_INDEX16 buffer. The first three indices are the red
	// triangle, the last three the blue one.
	const uint16_t triangleIndices[6] = {0, 1, 2, 3, 4, 5};
	TGfxPtr<IGfxVertexBuffer> vb;
	TGfxPtr<IGfxIndexBuffer> ib;
	ASSERT_EQ(GFX_OK, device->CreateVertexBuffer(sizeof(vertices), USAGE_WRITEONLY, 0, POOL_MANAGED, vb.GetAddressForWrite()));
	ASSERT_EQ(GFX_OK, device->CreateIndexBuffer(sizeof(triangleIndices), USAGE_WRITEONLY, FMT_INDEX16, POOL_MANAGED, ib.GetAddressForWrite()));
	void *data = nullptr;
	ASSERT_EQ(GFX_OK, vb->Lock(0, 0, &data, 0));
	std::memcpy(data, vertices, sizeof(vertices));
	ASSERT_EQ(GFX_OK, vb->Unlock());
	ASSERT_EQ(GFX_OK, ib->Lock(0, 0, &data, 0));
	std::memcpy(data, triangleIndices, sizeof(triangleIndices));
	ASSERT_EQ(GFX_OK, ib->Unlock());

	// SetUp turned culling off, so it is turned on here. CULL_CCW drops the triangles that run
	// counter-clockwise on the screen, which is the blue one; a backend that flips the picture
	// without flipping the winding would drop the red one.
	device->SetRenderState(RS_CULLMODE, CULL_CCW);
	ASSERT_EQ(GFX_OK, device->Clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, 0xff000000u, 1.0f, 0));
	ASSERT_EQ(GFX_OK, device->SetFVF(WORLD_FVF));
	ASSERT_EQ(GFX_OK, device->SetStreamSource(0, vb.Get(), 0, sizeof(SWorldVertex)));
	ASSERT_EQ(GFX_OK, device->SetIndices(ib.Get()));
	// Stage 0 passes the vertex colour.
	device->SetTextureStageState(0, TSS_COLOROP, TOP_SELECTARG1);
	device->SetTextureStageState(0, TSS_COLORARG1, TA_DIFFUSE);
	ASSERT_EQ(GFX_OK, device->DrawIndexedPrimitive(PT_TRIANGLELIST, 0, 0, 6, 0, 2));
	std::vector<uint32_t> pixels = ReadBackBuffer();
	EXPECT_EQ(Hex(0xffff0000u), Hex(pixels[2 * WIDTH + 2])) << "top left";
	EXPECT_EQ(Hex(0xff000000u), Hex(pixels[(HEIGHT - 3) * WIDTH + 2])) << "bottom left, culled";

	// Without culling both halves show.
	device->SetRenderState(RS_CULLMODE, CULL_NONE);
	// Drawn over the first result without a clear: the blue triangle's pixels still hold the
	// cleared depth of 1, so its depth of 0.5 passes.
	ASSERT_EQ(GFX_OK, device->DrawIndexedPrimitive(PT_TRIANGLELIST, 0, 0, 6, 0, 2));
	pixels = ReadBackBuffer();
	EXPECT_EQ(Hex(0xff0000ffu), Hex(pixels[(HEIGHT - 3) * WIDTH + 2])) << "bottom left";
	device->SetStreamSource(0, nullptr, 0, 0);
	device->SetIndices(nullptr);
}

// The game locks whole buffers, after draws have read them, with each kind
// of lock: the next draw reads what the lock wrote, what it left alone stays
// (unless the lock discarded it), and the contents outlive the device.
TEST_F(GlDeviceTest, BufferLocksAfterDrawsGiveTheNextDrawWhatWasWritten)
{
	TGfxPtr<IGfxVertexBuffer> vb;
	// Dynamic and in the default pool, unlike the other tests' managed buffers, because the
	// no-overwrite and discard locks are meant for dynamic buffers.
	ASSERT_EQ(GFX_OK, device->CreateVertexBuffer(6 * sizeof(SWorldVertex), USAGE_WRITEONLY | USAGE_DYNAMIC, 0, POOL_DEFAULT, vb.GetAddressForWrite()));
	// Where the driver has buffer storage (llvmpipe has), locks write into the mapped storage.
	NGl::CGlBufferStore *store = static_cast<NGl::CGlVertexBuffer *>(vb.Get())->GetStore();
	// Checks both ways: the store is mapped where the driver has buffer storage and not mapped
	// where it lacks it, so the test runs on either path.
	EXPECT_EQ(static_cast<NGl::CGlDevice *>(device.Get())->GetFeatures().bufferStorage, store->IsMapped());
	// Triangle 0 covers the upper left corner of the screen, triangle 1 the lower right one.
	const float corners[2][3][2] = {{{-1, 1}, {0, 1}, {-1, 0}}, {{1, -1}, {0, -1}, {1, 0}}};
	struct SCase
	{
		const char *lock;
		uint32_t flags;
		uint32_t upperLeft; // 0: left as it was
		uint32_t lowerRight;
	};
	// The order matters, as each case starts from what the one before left. The expected pairs are
	// red and green, then red and blue, then white and blue, then yellow and cyan. The discard
	// case must write both triangles, since a discarded buffer promises nothing of its old
	// contents.
	const SCase cases[] = {
		{"first", 0, 0xffff0000u, 0xff00ff00u},
		{"no overwrite", LOCK_NOOVERWRITE, 0, 0xff0000ffu},
		{"waiting", 0, 0xffffffffu, 0},
		{"discard", LOCK_DISCARD, 0xffffff00u, 0xff00ffffu},
	};
	device->SetTextureStageState(0, TSS_COLOROP, TOP_SELECTARG1);
	device->SetTextureStageState(0, TSS_COLORARG1, TA_DIFFUSE);
	ASSERT_EQ(GFX_OK, device->SetFVF(WORLD_FVF));
	// Lives outside the loop so that a triangle which a case leaves alone is still expected in its
	// earlier colour.
	uint32_t expected[2] = {};
	for (const SCase &c : cases)
	{
		void *data = nullptr;
		ASSERT_EQ(GFX_OK, vb->Lock(0, 0, &data, c.flags)) << c.lock;
		auto *vertices = static_cast<SWorldVertex *>(data);
		const uint32_t colors[2] = {c.upperLeft, c.lowerRight};
		for (int triangle = 0; triangle < 2; ++triangle)
		{
			// Skipped vertices are not touched at all, so what the draw shows for them is what the
			// lock preserved.
			if (colors[triangle] == 0)
				continue;
			expected[triangle] = colors[triangle];
			for (int corner = 0; corner < 3; ++corner)
				vertices[triangle * 3 + corner] = {corners[triangle][corner][0], corners[triangle][corner][1], 0.5f, colors[triangle]};
		}
		ASSERT_EQ(GFX_OK, vb->Unlock());
		ASSERT_EQ(GFX_OK, device->Clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, 0xff000000u, 1.0f, 0));
		ASSERT_EQ(GFX_OK, device->SetStreamSource(0, vb.Get(), 0, sizeof(SWorldVertex)));
		ASSERT_EQ(GFX_OK, device->DrawPrimitive(PT_TRIANGLELIST, 0, 2));
		const std::vector<uint32_t> pixels = ReadBackBuffer();
		EXPECT_EQ(Hex(expected[0]), Hex(pixels[2 * WIDTH + 2])) << "upper left after the " << c.lock << " lock";
		EXPECT_EQ(Hex(expected[1]), Hex(pixels[(HEIGHT - 3) * WIDTH + WIDTH - 3])) << "lower right after the " << c.lock << " lock";
	}
	device->SetStreamSource(0, nullptr, 0, 0);
	// A read-only lock reads what was written; so does a lock after the device has gone.
	for (const char *when : {"with the device", "after the device"})
	{
		// The device is released at the end of the first pass, so the second pass reads the
		// contents from the buffer alone. Vertex 5 is the last corner of triangle 1, at (1, 0), in
		// the colour of the discard case, cyan.
		void *data = nullptr;
		ASSERT_EQ(GFX_OK, vb->Lock(0, 0, &data, LOCK_READONLY)) << when;
		EXPECT_EQ(Hex(expected[1]), Hex(static_cast<SWorldVertex *>(data)[5].color)) << when;
		EXPECT_EQ(1.0f, static_cast<SWorldVertex *>(data)[5].x) << when;
		ASSERT_EQ(GFX_OK, vb->Unlock()) << when;
		device.Reset();
	}
}

// A blend that keeps the target (zero of the source, all of the target) is
// sent as colour writes off: the colour stays, the depth is still written,
// and the draw counts as not blended. Other blends still blend.
TEST_F(GlDeviceTest, ABlendThatKeepsTheTargetOnlyWritesDepth)
{
	// With factors zero and one, adding gives 0 * source + 1 * target, and the reversed
	// subtraction 1 * target - 0 * source: the target either way. In the third case the separate
	// alpha factors do blend, so the draw counts as blended even though the colour stays red. The
	// last case replaces the target and counts as blended too.
	const struct
	{
		const char *name;
		uint32_t source;
		uint32_t target;
		uint32_t op;
		uint32_t separateAlpha;
		uint32_t expected;
		uint64_t blendedDraws;
	} cases[] = {
		{"zero and one, added", BLEND_ZERO, BLEND_ONE, BLENDOP_ADD, 0, 0xffff0000u, 0},
		{"zero and one, target less source", BLEND_ZERO, BLEND_ONE, BLENDOP_REVSUBTRACT, 0, 0xffff0000u, 0},
		{"zero and one with an alpha that blends", BLEND_ZERO, BLEND_ONE, BLENDOP_ADD, 1, 0xffff0000u, 1},
		{"one and zero replaces", BLEND_ONE, BLEND_ZERO, BLENDOP_ADD, 0, 0xff00ff00u, 1},
	};
	device->SetTextureStageState(0, TSS_COLOROP, TOP_SELECTARG1);
	device->SetTextureStageState(0, TSS_COLORARG1, TA_DIFFUSE);
	for (const auto &c : cases)
	{
		ASSERT_EQ(GFX_OK, device->Clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, 0xffff0000u, 1.0f, 0));
		device->SetRenderState(RS_ZENABLE, ZB_TRUE);
		device->SetRenderState(RS_ZWRITEENABLE, 1);
		// CMP_LESS makes the second quad a probe of the depth buffer. The first quad, at 0.5,
		// passes against the cleared 1.0; the second, also at 0.5, passes only if the first wrote
		// no depth, and would then turn the pixel blue.
		device->SetRenderState(RS_ZFUNC, CMP_LESS);
		device->SetRenderState(RS_ALPHABLENDENABLE, 1);
		device->SetRenderState(RS_SRCBLEND, c.source);
		device->SetRenderState(RS_DESTBLEND, c.target);
		device->SetRenderState(RS_BLENDOP, c.op);
		device->SetRenderState(RS_SEPARATEALPHABLENDENABLE, c.separateAlpha);
		device->SetRenderState(RS_SRCBLENDALPHA, BLEND_SRCALPHA);
		device->SetRenderState(RS_DESTBLENDALPHA, BLEND_INVSRCALPHA);
		device->SetRenderState(RS_BLENDOPALPHA, BLENDOP_ADD);
		// The counters are cleared and counting is on around this one draw only, so the read-backs
		// and the second quad do not add to them.
		ResetGlDrawCounts();
		SetGlDrawCounting(true);
		DrawScreenQuad(0, 0, 8, 8, 0x8000ff00u);
		SetGlDrawCounting(false);
		EXPECT_EQ(1u, GetGlDrawCounts().draws) << c.name;
		EXPECT_EQ(c.blendedDraws, GetGlDrawCounts().blendedDraws) << c.name;
		// Pixels are shaded in 2 x 2 groups: the diagonal's groups count whole.
		EXPECT_GE(GetGlDrawCounts().pixels, 64u) << c.name;
		// The quad has 8 x 8 = 64 pixels. Its diagonal runs through four 2 x 2 groups, which both
		// triangles may shade, giving 64 + 16 = 80; 128 would be every pixel shaded twice.
		EXPECT_LE(GetGlDrawCounts().pixels, 128u) << c.name;
		EXPECT_EQ(Hex(c.expected), Hex(ReadBackBuffer()[4 * WIDTH + 4])) << c.name;
		// The quad's depth was written: the same depth is not less.
		device->SetRenderState(RS_ALPHABLENDENABLE, 0);
		DrawScreenQuad(0, 0, 8, 8, 0xff0000ffu);
		EXPECT_EQ(Hex(c.expected), Hex(ReadBackBuffer()[4 * WIDTH + 4])) << c.name;
	}
	device->SetRenderState(RS_SEPARATEALPHABLENDENABLE, 0);
	device->SetRenderState(RS_ZFUNC, CMP_LESSEQUAL);
}

TEST_F(GlDeviceTest, OcclusionQueriesCountThePixelsThatPassTheDepthTest)
{
	TGfxPtr<IGfxQuery> occlusion;
	TGfxPtr<IGfxQuery> event;
	ASSERT_EQ(GFX_OK, device->CreateQuery(QUERYTYPE_OCCLUSION, occlusion.GetAddressForWrite()));
	ASSERT_EQ(GFX_OK, device->CreateQuery(QUERYTYPE_EVENT, event.GetAddressForWrite()));
	ASSERT_EQ(GFX_OK, device->Clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, 0xff000000u, 1.0f, 0));
	device->SetTextureStageState(0, TSS_COLOROP, TOP_SELECTARG1);
	device->SetTextureStageState(0, TSS_COLORARG1, TA_DIFFUSE);

	// The first quad at depth 0.5 passes against the cleared 1.0 in all 100 pixels and writes its
	// depth. The second has the same depth, which is not greater than itself, so nothing passes.
	// The cases cannot change places.
	const struct
	{
		const char *name;
		uint32_t depthFunc;
		uint32_t expected;
	} cases[] = {{"10 x 10 pixels in front", CMP_LESSEQUAL, 100}, {"the same pixels behind", CMP_GREATER, 0}};
	for (const auto &c : cases)
	{
		device->SetRenderState(RS_ZFUNC, c.depthFunc);
		ASSERT_EQ(GFX_OK, occlusion->Issue(ISSUE_BEGIN));
		DrawScreenQuad(10, 10, 20, 20, 0xff00ff00u);
		ASSERT_EQ(GFX_OK, occlusion->Issue(ISSUE_END));
		// An odd starting value, so that the 0 expected in the second case has to come from the
		// query.
		uint32_t samples = 12345;
		TGfxResult result = GFX_FALSE;
		// GFX_FALSE means that the result is not ready yet. The flush flag sends the waiting
		// commands on, so that the query can finish; any other result, an error included, ends the
		// loop.
		while ((result = occlusion->GetData(&samples, sizeof(samples), GETDATA_FLUSH)) == GFX_FALSE)
		{
		}
		ASSERT_EQ(GFX_OK, result) << c.name;
		EXPECT_EQ(c.expected, samples) << c.name;
	}
	// An event query has no beginning: it only marks the point that the device has reached, and
	// reports 1 once everything before it is done.
	ASSERT_EQ(GFX_OK, event->Issue(ISSUE_END));
	int32_t done = 0;
	TGfxResult result = GFX_FALSE;
	while ((result = event->GetData(&done, sizeof(done), GETDATA_FLUSH)) == GFX_FALSE)
	{
	}
	EXPECT_EQ(GFX_OK, result);
	EXPECT_EQ(1, done);

	TGfxPtr<IGfxQuery> cache;
	ASSERT_EQ(GFX_OK, device->CreateQuery(QUERYTYPE_VCACHE, cache.GetAddressForWrite()));
	SVertexCacheInfo info;
	// The vertex cache query describes the hardware and not a draw, so it answers at once without
	// being issued.
	ASSERT_EQ(GFX_OK, cache->GetData(&info, sizeof(info), GETDATA_FLUSH));
	EXPECT_EQ(VERTEX_CACHE_PATTERN, info.pattern);
	EXPECT_GT(info.cacheSize, 0u);
}

TEST_F(GlDeviceTest, ResetWaitsForDefaultPoolResourcesAndMakesANewBackBuffer)
{
	TGfxPtr<IGfxTexture> target;
	ASSERT_EQ(GFX_OK, device->CreateTexture(32, 32, 1, USAGE_RENDERTARGET, FMT_A8R8G8B8, POOL_DEFAULT, target.GetAddressForWrite()));
	TGfxPtr<IGfxTexture> managed;
	// A level count of 0 asks for the full chain: 32, 16, 8, 4, 2 and 1 make the six levels
	// checked below.
	ASSERT_EQ(GFX_OK, device->CreateTexture(32, 32, 0, 0, FMT_DXT1, POOL_MANAGED, managed.GetAddressForWrite()));
	EXPECT_EQ(6u, managed->GetLevelCount());
	SPresentParameters bigger = parameters;
	bigger.backBufferWidth = 96;
	bigger.backBufferHeight = 80;
	// Refused while the render target in the default pool is still alive. The managed texture does
	// not stand in the way.
	EXPECT_EQ(GFXERR_INVALIDCALL, device->Reset(&bigger));
	// The dot releases the texture held by the pointer; the arrow in the next call resets the
	// device itself. With the last default-pool resource gone, the same parameters are accepted.
	target.Reset();
	ASSERT_EQ(GFX_OK, device->Reset(&bigger));
	TGfxPtr<IGfxSurface> back;
	ASSERT_EQ(GFX_OK, device->GetBackBuffer(0, 0, back.GetAddressForWrite()));
	SSurfaceDesc desc;
	ASSERT_EQ(GFX_OK, back->GetDesc(&desc));
	EXPECT_EQ(96u, desc.width);
	EXPECT_EQ(80u, desc.height);
	// The managed texture lived through it and still draws.
	EXPECT_EQ(GFX_OK, device->SetTexture(0, managed.Get()));
	EXPECT_EQ(GFX_OK, device->Clear(0, nullptr, CLEAR_TARGET, 0, 1.0f, 0));
}

TEST_F(GlDeviceTest, WhatTheBackendLacksIsRefusedCleanly)
{
	TGfxPtr<IGfxVertexShader> vertexShader;
	TGfxPtr<IGfxPixelShader> pixelShader;
	TGfxPtr<IGfxQuery> query;
	// Programs not written yet, versions above what the backend runs, a
	// program asked for below the version it is written for, and the wrong kind.
	EXPECT_EQ(GFXERR_NOTAVAILABLE, device->CreateVertexShader(13, VertexShaderVersion(1, 1), vertexShader.GetAddressForWrite()));
	EXPECT_EQ(GFXERR_NOTAVAILABLE, device->CreatePixelShader(35, PixelShaderVersion(1, 1), pixelShader.GetAddressForWrite()));
	EXPECT_EQ(GFXERR_INVALIDCALL, device->CreateVertexShader(5, VertexShaderVersion(2, 0), vertexShader.GetAddressForWrite()));
	EXPECT_EQ(GFXERR_INVALIDCALL, device->CreatePixelShader(24, PixelShaderVersion(3, 0), pixelShader.GetAddressForWrite()));
	// The two error codes mean different things: a program that cannot be had, or not at this low
	// a version, is NOTAVAILABLE, while a version above what the device offers, or a vertex
	// version for a pixel program, is an INVALIDCALL.
	EXPECT_EQ(GFXERR_NOTAVAILABLE, device->CreatePixelShader(32, PixelShaderVersion(1, 4), pixelShader.GetAddressForWrite()));
	EXPECT_EQ(GFXERR_INVALIDCALL, device->CreatePixelShader(24, VertexShaderVersion(1, 1), pixelShader.GetAddressForWrite()));
	EXPECT_EQ(GFXERR_NOTAVAILABLE, device->CreateQuery(QUERYTYPE_TIMESTAMP, query.GetAddressForWrite()));
	// A refused creation must leave the pointer null; one call after another uses the same
	// pointers, so a single stray object would show here.
	EXPECT_FALSE(vertexShader);
	EXPECT_FALSE(pixelShader);
	EXPECT_FALSE(query);
	TGfxPtr<IGfxTexture> texture;
	EXPECT_EQ(GFXERR_NOTAVAILABLE, device->CreateTexture(16, 16, 1, 0, FMT_P8, POOL_MANAGED, texture.GetAddressForWrite()));
	// The format is fine here, as the pool is what gets refused: render targets belong in the
	// default pool, as in the reset test.
	EXPECT_EQ(GFXERR_INVALIDCALL, device->CreateTexture(16, 16, 1, USAGE_RENDERTARGET, FMT_A8R8G8B8, POOL_MANAGED, texture.GetAddressForWrite()));
	// A draw with nothing to draw from fails instead of reading nowhere.
	device->SetFVF(WORLD_FVF);
	EXPECT_EQ(GFXERR_INVALIDCALL, device->DrawPrimitive(PT_TRIANGLELIST, 0, 1));
}

TEST_F(GlDeviceTest, MultisampledBackBuffersAreResolvedForReadingAndShowing)
{
	SPresentParameters multisampled = parameters;
	multisampled.multiSampleType = MULTISAMPLE_NONMASKABLE;
	multisampled.multiSampleQuality = 0;
	// Releases the fixture's device first and puts the multisampled one in its place, so
	// ReadBackBuffer reads from the new device.
	device.Reset();
	ASSERT_EQ(GFX_OK, system->CreateDevice(0, DEVTYPE_HAL, nullptr, CREATE_HARDWARE_VERTEXPROCESSING, &multisampled, device.GetAddressForWrite()));
	ASSERT_EQ(GFX_OK, device->Clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, 0xff204060u, 1.0f, 0));
	// Several samples make up each pixel, so they must be resolved before a copy to a plain
	// surface. After a clear all samples are equal, and the colour has to come through exactly.
	EXPECT_EQ(Hex(0xff204060u), Hex(ReadBackBuffer()[WIDTH + 1]));
	ASSERT_EQ(GFX_OK, device->Present(nullptr, nullptr, nullptr, nullptr));
	// The starting ramp is the identity.
	std::vector<uint32_t> shown;
	uint32_t width = 0;
	uint32_t height = 0;
	ASSERT_TRUE(ReadPresentedImage(device.Get(), &shown, &width, &height));
	EXPECT_EQ(Hex(0xff204060u), Hex(shown[WIDTH + 1]));
}

TEST_F(GlDeviceTest, ResourcesThatOutliveTheirDeviceFailCleanly)
{
	TGfxPtr<IGfxTexture> texture;
	TGfxPtr<IGfxVertexBuffer> buffer;
	TGfxPtr<IGfxQuery> query;
	ASSERT_EQ(GFX_OK, device->CreateTexture(8, 8, 1, 0, FMT_A8R8G8B8, POOL_MANAGED, texture.GetAddressForWrite()));
	ASSERT_EQ(GFX_OK, device->CreateVertexBuffer(64, 0, 0, POOL_DEFAULT, buffer.GetAddressForWrite()));
	ASSERT_EQ(GFX_OK, device->CreateQuery(QUERYTYPE_OCCLUSION, query.GetAddressForWrite()));
	// The device is dropped in an awkward state: a texture is still bound and a query has begun
	// but not ended. The vertex buffer is only held, so that its release after the device's is
	// covered as well.
	ASSERT_EQ(GFX_OK, device->SetTexture(0, texture.Get()));
	ASSERT_EQ(GFX_OK, query->Issue(ISSUE_BEGIN));
	device.Reset();
	TGfxPtr<IGfxDevice> owner;
	EXPECT_EQ(GFXERR_INVALIDCALL, texture->GetDevice(owner.GetAddressForWrite()));
	SLockedRect locked;
	// A managed texture can still be locked, although it no longer finds its device.
	EXPECT_EQ(GFX_OK, texture->LockRect(0, &locked, nullptr, 0));
	EXPECT_EQ(GFX_OK, texture->UnlockRect(0));
	uint32_t samples = 0;
	// An error and not GFX_FALSE, because callers repeat the call for as long as it returns
	// GFX_FALSE and would otherwise wait for ever.
	EXPECT_EQ(GFXERR_DEVICELOST, query->GetData(&samples, sizeof(samples), GETDATA_FLUSH));
	EXPECT_EQ(GFXERR_DEVICELOST, query->Issue(ISSUE_END));
}

// Fog blends each pixel towards the fog colour by its distance: 1 / rhw of a
// screen vertex (its depth when rhw is 1), in the three fog formulas.
TEST_F(GlDeviceTest, FogBlendsPixelsTowardsTheFogColourByDistance)
{
	// An rhw of 0.25 puts the quad at distance 4. Linear from 2 to 10 keeps (10 - 4) / (10 - 2) =
	// 0.75; exponential keeps exp(-0.25 * 4), about 0.37; squared exponential keeps exp(-(0.125 *
	// 4)^2), about 0.78. With rhw 1 the depth 0.5 is taken instead, so linear from 0 to 1 keeps
	// 0.5.
	const struct
	{
		const char *name;
		uint32_t enable, tableMode, vertexMode;
		float start, end, density, rhw;
		// The share of the pixel's own colour that is left; the rest is fog colour.
		double kept;
	} cases[] = {
		{"off", 0, FOG_LINEAR, FOG_NONE, 0, 1, 1, 1, 1.0},
		{"linear by depth 0.5", 1, FOG_LINEAR, FOG_NONE, 0, 1, 1, 1, 0.5},
		{"linear by distance 4", 1, FOG_LINEAR, FOG_NONE, 2, 10, 1, 0.25f, 0.75},
		{"exponential", 1, FOG_EXP, FOG_NONE, 0, 1, 0.25f, 0.25f, std::exp(-1.0)},
		{"squared exponential", 1, FOG_EXP2, FOG_NONE, 0, 1, 0.125f, 0.25f, std::exp(-0.25)},
		{"vertex mode alone", 1, FOG_NONE, FOG_EXP, 0, 1, 0.5f, 0.25f, std::exp(-2.0)},
	};
	device->SetTextureStageState(0, TSS_COLOROP, TOP_SELECTARG1);
	device->SetTextureStageState(0, TSS_COLORARG1, TA_DIFFUSE);
	// With the depth test off, clearing the colour alone is enough between the cases.
	device->SetRenderState(RS_ZENABLE, 0);
	device->SetRenderState(RS_FOGCOLOR, 0xff0000ffu);
	for (const auto &c : cases)
	{
		SCOPED_TRACE(c.name);
		// Render states are 32-bit integers, so a float is passed by its bit pattern and not
		// converted: 0.5 becomes 0x3f000000, where a plain conversion would give 0.
		auto bits = [](float f) {
			uint32_t u;
			std::memcpy(&u, &f, 4);
			return u;
		};
		device->SetRenderState(RS_FOGENABLE, c.enable);
		device->SetRenderState(RS_FOGTABLEMODE, c.tableMode);
		device->SetRenderState(RS_FOGVERTEXMODE, c.vertexMode);
		device->SetRenderState(RS_FOGSTART, bits(c.start));
		device->SetRenderState(RS_FOGEND, bits(c.end));
		device->SetRenderState(RS_FOGDENSITY, bits(c.density));
		ASSERT_EQ(GFX_OK, device->Clear(0, nullptr, CLEAR_TARGET, 0xff000000u, 1.0f, 0));
		ASSERT_EQ(GFX_OK, device->BeginScene());
		const uint32_t red = 0xffff0000u;
		const SScreenVertex quad[4] = {{-0.5f, -0.5f, 0.5f, c.rhw, red, 0, 0}, {15.5f, -0.5f, 0.5f, c.rhw, red, 1, 0},
			{-0.5f, 15.5f, 0.5f, c.rhw, red, 0, 1}, {15.5f, 15.5f, 0.5f, c.rhw, red, 1, 1}};
		ASSERT_EQ(GFX_OK, device->SetFVF(SCREEN_FVF));
		ASSERT_EQ(GFX_OK, device->DrawPrimitiveUP(PT_TRIANGLESTRIP, 2, quad, sizeof(SScreenVertex)));
		ASSERT_EQ(GFX_OK, device->EndScene());
		const uint32_t pixel = ReadBackBuffer()[8 * WIDTH + 8];
		// The quad is pure red and the fog pure blue, so the two channels show the two shares
		// directly. For 0.75 red is 191 and blue 64.
		const uint32_t r = uint32_t(std::lround(255 * c.kept));
		const uint32_t b = 255 - r;
		EXPECT_TRUE(Near(pixel & 0xffffff, (r << 16) | b, 2)) << std::hex << pixel << " expected red " << std::dec << r;
	}
	device->SetRenderState(RS_FOGENABLE, 0);
}

// User clip planes cut the fixed-function stage's geometry by world-space
// planes (moved through the view and projection) and only where enabled.
TEST_F(GlDeviceTest, UserClipPlanesCutGeometryByWorldSpacePlanes)
{
	SGfxMatrix projection;
	// Only the diagonal is written here; the test needs the other elements to start at zero.
	for (int i = 0; i < 4; ++i)
		projection.m[i][i] = 1.0f;
	projection.m[0][0] = 2.0f; // clip x = 2 world x
	device->SetTransform(TS_PROJECTION, &projection);
	device->SetTextureStageState(0, TSS_COLOROP, TOP_SELECTARG1);
	device->SetTextureStageState(0, TSS_COLORARG1, TA_DIFFUSE);
	device->SetRenderState(RS_ZENABLE, 0);
	// Keep world x >= 0.25 (clip x >= 0.5: the right quarter of the frame) and y <= 0.
	const float keepRight[4] = {1, 0, 0, -0.25f};
	const float keepLower[4] = {0, -1, 0, 0};
	ASSERT_EQ(GFX_OK, device->SetClipPlane(0, keepRight));
	ASSERT_EQ(GFX_OK, device->SetClipPlane(3, keepLower));
	// Six planes exist, numbered 0 to 5, so 6 is the first one refused.
	EXPECT_EQ(GFXERR_INVALIDCALL, device->SetClipPlane(6, keepRight));
	const uint32_t red = 0xffff0000u;
	// World x from -0.5 to 0.5 becomes clip x from -1 to 1 through the projection's factor of 2,
	// so without clipping the quad fills the frame.
	const SWorldVertex quad[4] = {{-0.5f, 1, 0.5f, red}, {0.5f, 1, 0.5f, red}, {-0.5f, -1, 0.5f, red}, {0.5f, -1, 0.5f, red}};
	// The enable mask has one bit per plane: plane 0 is 1 and plane 3 is 8. The last case turns on
	// plane 3 alone, which shows that a plane set earlier but not enabled cuts nothing.
	const struct
	{
		uint32_t enable;
		bool leftKept, upperKept;
	} cases[] = {{0, true, true}, {1, false, true}, {1 | 8, false, false}, {8, true, false}};
	for (const auto &c : cases)
	{
		SCOPED_TRACE(c.enable);
		device->SetRenderState(RS_CLIPPLANEENABLE, c.enable);
		ASSERT_EQ(GFX_OK, device->Clear(0, nullptr, CLEAR_TARGET, 0xff000000u, 1.0f, 0));
		ASSERT_EQ(GFX_OK, device->BeginScene());
		ASSERT_EQ(GFX_OK, device->SetFVF(WORLD_FVF));
		ASSERT_EQ(GFX_OK, device->DrawPrimitiveUP(PT_TRIANGLESTRIP, 2, quad, sizeof(SWorldVertex)));
		ASSERT_EQ(GFX_OK, device->EndScene());
		const std::vector<uint32_t> pixels = ReadBackBuffer();
		auto at = [&](uint32_t x, uint32_t y) { return pixels[y * WIDTH + x] & 0xffffff; };
		// Rows count from the top: y > 0 in clip space is the upper half.
		EXPECT_EQ(at(WIDTH * 7 / 8, HEIGHT * 3 / 4), 0xff0000u);
		// At 5/8 of the width clip x is about 0.25 and world x about 0.125, which is less than
		// 0.25, so plane 0 cuts it. At 7/8 world x is about 0.375 and stays.
		EXPECT_EQ(at(WIDTH * 5 / 8, HEIGHT * 3 / 4), c.leftKept ? 0xff0000u : 0u);
		EXPECT_EQ(at(WIDTH * 7 / 8, HEIGHT / 4), c.upperKept ? 0xff0000u : 0u);
		EXPECT_EQ(at(WIDTH / 8, HEIGHT * 3 / 4), c.leftKept ? 0xff0000u : 0u);
	}
	device->SetRenderState(RS_CLIPPLANEENABLE, 0);
}

// A bump-map stage moves the next stage's texture coordinates by its signed
// offsets through the stage's 2 x 2 matrix; the luminance form also scales
// the next texture's colour.
TEST_F(GlDeviceTest, BumpMapStagesOffsetTheNextStagesCoordinates)
{
	// Offsets (du, dv) = (64/127, 0) everywhere; the next texture red on the left half, blue on the right.
	std::vector<uint8_t> offsets;
	// Two signed bytes per texel of the 4 x 4 map, du first and then dv.
	for (int i = 0; i < 16; ++i)
		offsets.insert(offsets.end(), {64, 0});
	std::vector<uint8_t> colours;
	// The bytes of A8R8G8B8 lie in memory as blue, green, red, alpha, so {0, 0, 255, 255} is
	// opaque red and {255, 0, 0, 255} opaque blue.
	for (int y = 0; y < 4; ++y)
		for (int x = 0; x < 4; ++x)
			colours.insert(colours.end(), x < 2 ? std::initializer_list<uint8_t>{0, 0, 255, 255} : std::initializer_list<uint8_t>{255, 0, 0, 255});
	TGfxPtr<IGfxTexture> bumpTexture = MakeTexture(FMT_V8U8, 4, offsets);
	TGfxPtr<IGfxTexture> colourTexture = MakeTexture(FMT_A8R8G8B8, 4, colours);
	ASSERT_TRUE(bumpTexture && colourTexture);
	uint32_t passes = 0;
	auto bits = [](float f) {
		uint32_t u;
		std::memcpy(&u, &f, 4);
		return u;
	};
	// With m00 at 1, u grows by 64/127, about 0.5. The left sample at u 0.1 then reads 0.6, blue;
	// the right one at 0.7 reads 1.2, which wraps to 0.2, red. In the last case the luminance
	// factor is just the offset 0.5, as the scale is 0, so 255 becomes about 0x80.
	const struct
	{
		const char *name;
		uint32_t op;
		float m00, lscale, loffset;
		uint32_t left, right;
	} cases[] = {
		{"no offset", TOP_BUMPENVMAP, 0, 0, 0, 0xff0000u, 0x0000ffu},
		{"half a texture to the right", TOP_BUMPENVMAP, 1, 0, 0, 0x0000ffu, 0xff0000u},
		{"with half luminance", TOP_BUMPENVMAPLUMINANCE, 1, 0, 0.5f, 0x000080u, 0x800000u},
	};
	device->SetRenderState(RS_ZENABLE, 0);
	device->SetTexture(0, bumpTexture.Get());
	device->SetTexture(1, colourTexture.Get());
	device->SetTextureStageState(0, TSS_COLORARG1, TA_TEXTURE);
	device->SetTextureStageState(1, TSS_COLOROP, TOP_SELECTARG1);
	device->SetTextureStageState(1, TSS_COLORARG1, TA_TEXTURE);
	device->SetTextureStageState(1, TSS_ALPHAOP, TOP_SELECTARG1);
	device->SetTextureStageState(1, TSS_ALPHAARG1, TA_TEXTURE);
	// The quad has one set of texture coordinates, so stage 1 must be pointed at set 0, the set
	// that stage 0 then moves.
	device->SetTextureStageState(1, TSS_TEXCOORDINDEX, 0);
	device->SetTextureStageState(2, TSS_COLOROP, TOP_DISABLE);
	for (const auto &c : cases)
	{
		SCOPED_TRACE(c.name);
		device->SetTextureStageState(0, TSS_COLOROP, c.op);
		// The matrix elements and the luminance terms are floats passed by their bits, like the
		// fog settings.
		device->SetTextureStageState(0, TSS_BUMPENVMAT00, bits(c.m00));
		device->SetTextureStageState(0, TSS_BUMPENVMAT01, 0);
		device->SetTextureStageState(0, TSS_BUMPENVMAT10, 0);
		device->SetTextureStageState(0, TSS_BUMPENVMAT11, bits(1.0f));
		device->SetTextureStageState(0, TSS_BUMPENVLSCALE, bits(c.lscale));
		device->SetTextureStageState(0, TSS_BUMPENVLOFFSET, bits(c.loffset));
		// Asked once the stages are set up, so it judges the very combination that the next draw
		// uses.
		EXPECT_EQ(GFX_OK, device->ValidateDevice(&passes));
		ASSERT_EQ(GFX_OK, device->Clear(0, nullptr, CLEAR_TARGET, 0xff000000u, 1.0f, 0));
		ASSERT_EQ(GFX_OK, device->BeginScene());
		DrawScreenQuad(0, 0, float(WIDTH), float(HEIGHT), 0xffffffffu);
		ASSERT_EQ(GFX_OK, device->EndScene());
		const std::vector<uint32_t> pixels = ReadBackBuffer();
		EXPECT_TRUE(Near(pixels[HEIGHT / 2 * WIDTH + WIDTH / 10] & 0xffffff, c.left, 2)) << std::hex << pixels[HEIGHT / 2 * WIDTH + WIDTH / 10];
		EXPECT_TRUE(Near(pixels[HEIGHT / 2 * WIDTH + WIDTH * 7 / 10] & 0xffffff, c.right, 2)) << std::hex << pixels[HEIGHT / 2 * WIDTH + WIDTH * 7 / 10];
	}
	device->SetTexture(0, nullptr);
	device->SetTexture(1, nullptr);
	device->SetTextureStageState(1, TSS_COLOROP, TOP_DISABLE);
}

// Vertex blending: each vertex's weight takes the first world matrix, what
// is left of 1 the next one; off, the first world matrix alone.
TEST_F(GlDeviceTest, VertexBlendingMixesWorldMatricesByTheVertexWeights)
{
	// The declaration below names these offsets by hand: position at 0, weight at 12, colour at
	// 16, 20 bytes in all. Changing a field here means changing them too.
	struct SBlendVertex
	{
		float x, y, z, weight;
		uint32_t color;
	};
	const SVertexElement elements[] = {{0, 0, DECLTYPE_FLOAT3, DECLMETHOD_DEFAULT, DECLUSAGE_POSITION, 0},
		{0, 12, DECLTYPE_FLOAT1, DECLMETHOD_DEFAULT, DECLUSAGE_BLENDWEIGHT, 0}, {0, 16, DECLTYPE_D3DCOLOR, DECLMETHOD_DEFAULT, DECLUSAGE_COLOR, 0},
		DeclEnd()};
	TGfxPtr<IGfxVertexDeclaration> declaration;
	ASSERT_EQ(GFX_OK, device->CreateVertexDeclaration(elements, declaration.GetAddressForWrite()));
	SGfxMatrix identity;
	for (int i = 0; i < 4; ++i)
		identity.m[i][i] = 1.0f;
	SGfxMatrix moved = identity;
	// With row vectors the translation is in the last row. Set after the copy, so only the second
	// matrix moves.
	moved.m[3][0] = 1.0f; // one to the right (row vectors)
	device->SetTransform(TS_WORLD, &identity);
	device->SetTransform(TS_WORLD + 1, &moved);
	device->SetTransform(TS_VIEW, &identity);
	device->SetTransform(TS_PROJECTION, &identity);
	device->SetTextureStageState(0, TSS_COLOROP, TOP_SELECTARG1);
	device->SetTextureStageState(0, TSS_COLORARG1, TA_DIFFUSE);
	device->SetRenderState(RS_ZENABLE, 0);
	// The quad covers x from -1 to 0, the left half. Weight 1 leaves it there, weight 0 moves it
	// fully to the right half, and 0.5 moves it by a half, to -0.5 to 0.5, the two middle columns.
	// With blending off the weight of 0 is ignored and the quad stays on the left.
	const struct
	{
		uint32_t blend;
		float weight;
		bool covered[4]; // columns at 1/8, 3/8, 5/8 and 7/8 of the width
	} cases[] = {{1, 1.0f, {true, true, false, false}}, {1, 0.0f, {false, false, true, true}}, {1, 0.5f, {false, true, true, false}},
		{0, 0.0f, {true, true, false, false}}};
	for (const auto &c : cases)
	{
		SCOPED_TRACE(std::to_string(c.blend) + " " + std::to_string(c.weight));
		const uint32_t red = 0xffff0000u;
		const SBlendVertex quad[4] = {
			{-1, 1, 0.5f, c.weight, red}, {0, 1, 0.5f, c.weight, red}, {-1, -1, 0.5f, c.weight, red}, {0, -1, 0.5f, c.weight, red}};
		device->SetRenderState(RS_VERTEXBLEND, c.blend);
		ASSERT_EQ(GFX_OK, device->Clear(0, nullptr, CLEAR_TARGET, 0xff000000u, 1.0f, 0));
		ASSERT_EQ(GFX_OK, device->BeginScene());
		ASSERT_EQ(GFX_OK, device->SetVertexDeclaration(declaration.Get()));
		ASSERT_EQ(GFX_OK, device->DrawPrimitiveUP(PT_TRIANGLESTRIP, 2, quad, sizeof(SBlendVertex)));
		ASSERT_EQ(GFX_OK, device->EndScene());
		const std::vector<uint32_t> pixels = ReadBackBuffer();
		for (int i = 0; i < 4; ++i)
			EXPECT_EQ(pixels[HEIGHT / 2 * WIDTH + WIDTH * (2 * i + 1) / 8] & 0xffffff, c.covered[i] ? 0xff0000u : 0u) << i;
	}
	device->SetRenderState(RS_VERTEXBLEND, 0);
	device->SetVertexDeclaration(nullptr);
}

// A terrain layer (programs 8 and 19) whose mipmapped texture is magnified
// on every pixel is sampled without its mipmaps, which shows its base
// level as the mipmapped sampling does; minified, it keeps them. Level 0
// of the texture is green, the smaller levels blue.
TEST_F(GlDeviceTest, ATerrainLayerMagnifiedEverywhereIsSampledWithoutItsMipmaps)
{
	// 32 bytes, matching the declaration below: position at 0, normal at 12, texture coordinates
	// at 16 and the two light colours at 24 and 28.
	struct SLayerVertex
	{
		float x, y, z;
		uint32_t normal; // the weight in its alpha
		float u, v;
		uint32_t lit, shadowed;
	};
	const SVertexElement elements[] = {{0, 0, DECLTYPE_FLOAT3, DECLMETHOD_DEFAULT, DECLUSAGE_POSITION, 0},
		{0, 12, DECLTYPE_D3DCOLOR, DECLMETHOD_DEFAULT, DECLUSAGE_NORMAL, 0}, {0, 16, DECLTYPE_FLOAT2, DECLMETHOD_DEFAULT, DECLUSAGE_TEXCOORD, 0},
		{0, 24, DECLTYPE_D3DCOLOR, DECLMETHOD_DEFAULT, DECLUSAGE_TANGENT, 0}, {0, 28, DECLTYPE_D3DCOLOR, DECLMETHOD_DEFAULT, DECLUSAGE_TANGENT, 1},
		DeclEnd()};
	TGfxPtr<IGfxVertexDeclaration> declaration;
	ASSERT_EQ(GFX_OK, device->CreateVertexDeclaration(elements, declaration.GetAddressForWrite()));
	TGfxPtr<IGfxVertexShader> vertexShader;
	TGfxPtr<IGfxPixelShader> pixelShader;
	ASSERT_EQ(GFX_OK, device->CreateVertexShader(19, VertexShaderVersion(1, 1), vertexShader.GetAddressForWrite()));
	ASSERT_EQ(GFX_OK, device->CreatePixelShader(8, PixelShaderVersion(1, 1), pixelShader.GetAddressForWrite()));
	constexpr uint32_t SIZE = 64;
	TGfxPtr<IGfxTexture> texture;
	ASSERT_EQ(GFX_OK, device->CreateTexture(SIZE, SIZE, 3, 0, FMT_A8R8G8B8, POOL_MANAGED, texture.GetAddressForWrite()));
	// Fills the three levels of 64, 32 and 16 texels a side. The colour read back then tells
	// whether the base level or a smaller one was sampled.
	for (uint32_t level = 0; level < 3; ++level)
	{
		SLockedRect locked;
		ASSERT_EQ(GFX_OK, texture->LockRect(level, &locked, nullptr, 0));
		for (uint32_t y = 0; y < SIZE >> level; ++y)
			for (uint32_t x = 0; x < SIZE >> level; ++x)
				reinterpret_cast<uint32_t *>(static_cast<uint8_t *>(locked.bits) + y * locked.pitch)[x] = level == 0 ? 0xff00ff00u : 0xff0000ffu;
		ASSERT_EQ(GFX_OK, texture->UnlockRect(level));
	}
	// Clip space straight from the position (c10-c13); white light from
	// both vertex colours; the fog of war off; the weight's offset in c3.w.
	const float transform[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0.5f, 0, 0, 0, 1};
	const float one[4] = {1, 0, 0, 0};
	const float white[4] = {1, 1, 1, 1};
	const float shade[4] = {0, 1, 0, 0};
	const float offset[4] = {0, 0, 0, -0.375f};
	const float bias[4] = {0, 0, 0, 0.484375f};
	// The arguments are the first register, the values and the number of four-float registers, so
	// the 16 floats fill c10 to c13.
	device->SetVertexShaderConstantF(10, transform, 4);
	device->SetVertexShaderConstantF(1, one, 1);
	device->SetVertexShaderConstantF(29, white, 1);
	device->SetVertexShaderConstantF(30, shade, 1);
	device->SetPixelShaderConstantF(3, offset, 1);
	device->SetPixelShaderConstantF(4, bias, 1);
	device->SetRenderState(RS_ZENABLE, 0);
	// Blending is off so that the read-back is the layer's own colour, not mixed with the black of
	// the clear.
	device->SetRenderState(RS_ALPHABLENDENABLE, 0);
	device->SetTexture(0, texture.Get());
	device->SetSamplerState(0, SAMP_MINFILTER, TEXF_LINEAR);
	device->SetSamplerState(0, SAMP_MAGFILTER, TEXF_LINEAR);
	// The mip filter has to be on: without it no draw would use the smaller levels, and the count
	// of draws sampled without mipmaps would show no decision by the backend.
	device->SetSamplerState(0, SAMP_MIPFILTER, TEXF_LINEAR);
	device->SetSamplerState(0, SAMP_ADDRESSU, TADDRESS_WRAP);
	device->SetSamplerState(0, SAMP_ADDRESSV, TADDRESS_WRAP);
	TGfxPtr<IGfxVertexBuffer> vb;
	ASSERT_EQ(GFX_OK, device->CreateVertexBuffer(6 * sizeof(SLayerVertex), USAGE_WRITEONLY, 0, POOL_MANAGED, vb.GetAddressForWrite()));
	// Below one texel a pixel the base level is the right one, so leaving out the mipmaps changes
	// nothing: green, also close to the limit at 0.9. Four texels a pixel call for level log2(4) =
	// 2, the last one, which is blue; the draw must then keep its mipmaps and is not counted.
	const struct
	{
		const char *name;
		float texelsPerPixel; // across the frame, at c6.x 1
		uint64_t unmipped;
		uint32_t shown;
	} cases[] = {{"half a texel a pixel", 0.5f, 1, 0x00ff00u}, {"nine tenths", 0.9f, 1, 0x00ff00u}, {"four texels a pixel", 4.0f, 0, 0x0000ffu}};
	for (const auto &c : cases)
	{
		SCOPED_TRACE(c.name);
		// The frame's width in texture repeats.
		const float u = c.texelsPerPixel * WIDTH / SIZE, v = c.texelsPerPixel * HEIGHT / SIZE;
		const uint32_t full = 0xffffffffu;
		// A list of six vertices with the diagonal's corners repeated, in the frame's full size.
		// For half a texel a pixel u runs to 0.5 * 64 / 64 = 0.5 and v to 0.5 * 48 / 64 = 0.375.
		const SLayerVertex quad[6] = {{-1, 1, 0.5f, full, 0, 0, full, full}, {1, 1, 0.5f, full, u, 0, full, full}, {-1, -1, 0.5f, full, 0, v, full, full},
			{1, 1, 0.5f, full, u, 0, full, full}, {1, -1, 0.5f, full, u, v, full, full}, {-1, -1, 0.5f, full, 0, v, full, full}};
		void *data = nullptr;
		// The same buffer is refilled for each case with only the coordinates changed. A choice
		// about mipmaps kept from the earlier contents would therefore fail in the last case,
		// which follows two magnified ones.
		ASSERT_EQ(GFX_OK, vb->Lock(0, 0, &data, 0));
		std::memcpy(data, quad, sizeof(quad));
		ASSERT_EQ(GFX_OK, vb->Unlock());
		const float scale[4] = {1, 0, 0, 0};
		device->SetVertexShaderConstantF(6, scale, 1);
		ASSERT_EQ(GFX_OK, device->Clear(0, nullptr, CLEAR_TARGET, 0xff000000u, 1.0f, 0));
		ASSERT_EQ(GFX_OK, device->BeginScene());
		ASSERT_EQ(GFX_OK, device->SetVertexDeclaration(declaration.Get()));
		ASSERT_EQ(GFX_OK, device->SetVertexShader(vertexShader.Get()));
		ASSERT_EQ(GFX_OK, device->SetPixelShader(pixelShader.Get()));
		ASSERT_EQ(GFX_OK, device->SetStreamSource(0, vb.Get(), 0, sizeof(SLayerVertex)));
		// Counts this draw alone, so unmippedDraws is 1 or 0 and says directly how it was sampled.
		ResetGlDrawCounts();
		SetGlDrawCounting(true);
		ASSERT_EQ(GFX_OK, device->DrawPrimitive(PT_TRIANGLELIST, 0, 2));
		SetGlDrawCounting(false);
		ASSERT_EQ(GFX_OK, device->EndScene());
		EXPECT_EQ(1u, GetGlDrawCounts().draws);
		EXPECT_EQ(c.unmipped, GetGlDrawCounts().unmippedDraws);
		const std::vector<uint32_t> pixels = ReadBackBuffer();
		// The first pixel, the middle one and the last one, to catch a level change across the
		// frame. Alpha is forced to 0xff on both sides, so only the colour is compared.
		for (uint32_t at : {0u, HEIGHT / 2 * WIDTH + WIDTH / 2, WIDTH * HEIGHT - 1})
			EXPECT_EQ(Hex(0xff000000u | c.shown), Hex(pixels[at] | 0xff000000u)) << at;
	}
	device->SetStreamSource(0, nullptr, 0, 0);
	device->SetVertexShader(nullptr);
	device->SetPixelShader(nullptr);
	device->SetVertexDeclaration(nullptr);
	device->SetTexture(0, nullptr);
}
