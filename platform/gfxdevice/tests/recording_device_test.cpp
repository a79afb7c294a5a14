// The device layer's shared facts (formats, results, the backend factory)
// and the recording device's simulation: resources, video memory, device
// loss, presentation parameters, queries and the front buffer.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/gfxdevice/gfx_device_layer.h"
#include "platform/gfxdevice/recording_device.h"
#include "platform/gfxdevice/recording_system.h"

namespace NGfxDevice
{
namespace
{
TEST(GfxFormats, SizesOfLevels)
{
	struct SCase
	{
		uint32_t format;
		uint32_t width;
		uint32_t height;
		uint32_t pitch;
		uint32_t bytes;
	};
	// FMT_R5G6B5 at width 7 has a pitch of 14, so rows are not padded to four bytes. FMT_DXT1 at
	// 10x10 takes 3 blocks of 8 bytes per row, 24, and 3 block rows, 72. FMT_DXT5 at 1x1 still
	// takes one full block of 16.
	const SCase cases[] = {
		{FMT_A8R8G8B8, 10, 3, 40, 120},
		{FMT_R5G6B5, 7, 2, 14, 28},
		{FMT_A32B32G32R32F, 2, 2, 32, 64},
		// Compressed formats count whole 4x4 blocks, even for levels below a block.
		{FMT_DXT1, 10, 10, 24, 72},
		{FMT_DXT5, 1, 1, 16, 16},
		{FMT_DXT3, 8, 4, 32, 32},
	};
	for (const SCase &c : cases)
	{
		EXPECT_EQ(GetRowPitch(c.format, c.width), c.pitch) << GetFormatName(c.format);
		EXPECT_EQ(GetLevelBytes(c.format, c.width, c.height), c.bytes) << GetFormatName(c.format);
	}
	// Block formats count as an average: 8 bytes over 16 texels are 4 bits, and 16 bytes are 8.
	EXPECT_EQ(GetFormatBitsPerTexel(FMT_DXT1), 4u);
	EXPECT_EQ(GetFormatBitsPerTexel(FMT_DXT4), 8u);
	EXPECT_EQ(GetDepthBits(FMT_D24S8), 24u);
	EXPECT_EQ(GetStencilBits(FMT_D24S8), 8u);
	EXPECT_EQ(GetStencilBits(FMT_D16), 0u);
	// The longer side sets the count: 256 halves eight times to reach 1, which makes 9 levels.
	EXPECT_EQ(GetFullLevelCount(256, 64), 9u);
	EXPECT_EQ(GetFullLevelCount(1, 1), 1u);
	EXPECT_STREQ(GetFormatName(FMT_DXT2), "DXT2");
	EXPECT_STREQ(GetFormatName(12345), "UNKNOWN");
}

TEST(RecordingImage, FillConvertsTheColourAndLeavesTheRestAlone)
{
	// The four channels differ, so an exchange of two of them in the conversion would show.
	const uint32_t colour = 0x80C06010u;
	const uint32_t formats[] = {FMT_A8R8G8B8, FMT_X8R8G8B8, FMT_R5G6B5, FMT_A1R5G5B5, FMT_A4R4G4B4, FMT_L8};
	for (const uint32_t format : formats)
	{
		// What writing the colour texel by texel gives, and what was there.
		CRecordingImage expected(format, 9, 7);
		// Gives texels a value that depends on their position. The largest terms, 160 for x and
		// 180 for y, fit in a byte, so neither spills into the next channel.
		for (uint32_t y = 0; y < 7; ++y)
			for (uint32_t x = 0; x < 9; ++x)
				expected.WritePixel(x, y, 0xFF000000u | (x * 20) << 8 | y * 30);
		CRecordingImage image(format, 9, 7);
		// Both images start from the same bytes, which lets the final comparison also catch a
		// write outside the rectangle.
		std::memcpy(image.GetBits(), expected.GetBits(), size_t(expected.GetByteSize()));
		// A rectangle reaching past the right and bottom edges is clamped.
		const SGfxRect rect{2, 3, 12, 20};
		image.Fill(&rect, colour);
		// The clamped rectangle covers x 2 to 8 and y 3 to 6, 28 texels. WritePixel serves as the
		// reference for the conversion.
		for (uint32_t y = 3; y < 7; ++y)
			for (uint32_t x = 2; x < 9; ++x)
				expected.WritePixel(x, y, colour);
		// Comparing raw bytes requires Fill to round each channel exactly as WritePixel does.
		EXPECT_EQ(std::memcmp(image.GetBits(), expected.GetBits(), size_t(expected.GetByteSize())), 0) << format;
	}
}

TEST(GfxResults, NamesAndDescriptions)
{
	EXPECT_STREQ(GetResultName(GFXERR_DEVICELOST), "GFXERR_DEVICELOST");
	// The numbers are pinned as well as the names, so renumbering a result fails here.
	EXPECT_EQ(uint32_t(GFXERR_DEVICELOST), 0x88760868u);
	EXPECT_EQ(uint32_t(GFXERR_NOTAVAILABLE), 0x8876086Au);
	EXPECT_STREQ(GetResultName(GFXERR_NOTAVAILABLE), "GFXERR_NOTAVAILABLE");
	// An unknown code gives a printable name and not null, so it can go straight into a message.
	EXPECT_STREQ(GetResultName(12345), "UNKNOWN");
	EXPECT_NE(std::strlen(GetResultDescription(GFXERR_INVALIDCALL)), 0u);
}

TEST(GfxBackendFactory, AutoFallsBackToTheRecordingDevice)
{
	// The rest depends on no OpenGL factory being registered in this test program; otherwise AUTO
	// could pick another backend.
	ASSERT_FALSE(HasBackendFactory(GFX_BACKEND_OPENGL));
	TGfxPtr<IGfxSystem> system;
	system.Attach(CreateGfxSystem(GFX_BACKEND_AUTO));
	EXPECT_NE(AsRecordingSystem(system.Get()), nullptr);
	EXPECT_EQ(GetCreatedBackend(), GFX_BACKEND_RECORDING);
	// A backend asked for by name gives null when it has no factory; only AUTO falls back.
	EXPECT_EQ(CreateGfxSystem(GFX_BACKEND_OPENGL), nullptr);
	// A backend that cannot start here is passed over by AUTO.
	SetBackendFactory(GFX_BACKEND_OPENGL, []() -> IGfxSystem * { return nullptr; });
	system.Attach(CreateGfxSystem(GFX_BACKEND_AUTO));
	EXPECT_NE(AsRecordingSystem(system.Get()), nullptr);
	// The registration outlives the test, so it is removed to keep later tests, and the assertion
	// at the top on a repeated run, valid.
	SetBackendFactory(GFX_BACKEND_OPENGL, nullptr);
}

// Starts each test with a windowed 640x480 device on the default profile. Tests that need another
// adapter call Make again, which replaces both the system and the device.
class RecordingDeviceTest : public testing::Test
{
protected:
	void SetUp() override { Make(SRecordingProfile::Default()); }

	void Make(const SRecordingProfile &profile, bool windowed = true)
	{
		// The old device goes first because it was constructed with a pointer to the system that
		// the next step replaces.
		device.Reset();
		system.Attach(CreateRecordingSystem(profile));
		// Starts from fresh values, since creating a device writes into the structure and an
		// earlier test step may have changed it.
		parameters = SPresentParameters();
		parameters.windowed = windowed ? 1 : 0;
		parameters.backBufferWidth = 640;
		parameters.backBufferHeight = 480;
		// Windowed creation leaves the format open for the device to fill in; full screen has to
		// name one.
		parameters.backBufferFormat = windowed ? FMT_UNKNOWN : uint32_t(FMT_X8R8G8B8);
		parameters.backBufferCount = 1;
		parameters.swapEffect = SWAPEFFECT_DISCARD;
		parameters.enableAutoDepthStencil = 1;
		parameters.autoDepthStencilFormat = FMT_D24S8;
		// A failed assertion leaves Make, not the test that called it. When it happens in SetUp,
		// the test framework skips the test body.
		ASSERT_EQ(system->CreateDevice(0, DEVTYPE_HAL, &window, CREATE_HARDWARE_VERTEXPROCESSING, &parameters, device.GetAddressForWrite()), GFX_OK);
	}

	// Looked up on each use because Make can replace the device in the middle of a test.
	CRecordingDevice *Recording() { return AsRecordingDevice(device.Get()); }

	// Its address serves as a distinct window handle; the value is not read.
	int window = 0;
	// Declared before the device, so that destruction in reverse order releases the device first.
	TGfxPtr<CRecordingSystem> system;
	TGfxPtr<IGfxDevice> device;
	SPresentParameters parameters;
};

TEST_F(RecordingDeviceTest, WindowedDeviceTakesTheDesktopFormat)
{
	// Make passed FMT_UNKNOWN, so this value was written back by CreateDevice.
	EXPECT_EQ(parameters.backBufferFormat, uint32_t(FMT_X8R8G8B8));
	SDisplayModeDesc mode;
	ASSERT_EQ(device->GetDisplayMode(0, &mode), GFX_OK);
	// The display mode is that of the 1280x1024 desktop, not the 640x480 back buffer.
	EXPECT_EQ(mode.width, 1280u);
	TGfxPtr<IGfxSurface> backBuffer;
	ASSERT_EQ(device->GetBackBuffer(0, 0, backBuffer.GetAddressForWrite()), GFX_OK);
	SSurfaceDesc desc;
	backBuffer->GetDesc(&desc);
	EXPECT_EQ(desc.width, 640u);
	EXPECT_EQ(desc.usage, uint32_t(USAGE_RENDERTARGET));
}

TEST_F(RecordingDeviceTest, CompressedTextureLocksWholeBlocksAndRecordsDirtyRegions)
{
	TGfxPtr<IGfxTexture> texture;
	ASSERT_EQ(device->CreateTexture(64, 64, 0, 0, FMT_DXT1, POOL_MANAGED, texture.GetAddressForWrite()), GFX_OK);
	// Asking for 0 levels creates the full chain, 64 down to 1, which is 7 levels.
	EXPECT_EQ(texture->GetLevelCount(), 7u);
	SLockedRect whole;
	// This lock supplies the base address for the offset check below. It also leaves the first
	// dirty rectangle.
	ASSERT_EQ(texture->LockRect(0, &whole, nullptr, 0), GFX_OK);
	ASSERT_EQ(texture->UnlockRect(0), GFX_OK);
	const SGfxRect block{8, 4, 16, 12};
	SLockedRect part;
	ASSERT_EQ(texture->LockRect(0, &part, &block, 0), GFX_OK);
	// The pitch stays that of the whole level even for a partial lock: 16 blocks of 8 bytes, 128.
	EXPECT_EQ(part.pitch, 16 * 8);
	// Top 4 is block row 1 and left 8 is block column 2, so the offset is 128 + 16 = 144 bytes.
	EXPECT_EQ(static_cast<uint8_t *>(part.bits) - static_cast<uint8_t *>(whole.bits), 1 * 128 + 2 * 8);
	EXPECT_EQ(texture->LockRect(0, &part, &block, 0), GFXERR_INVALIDCALL); // already locked
	texture->UnlockRect(0);
	// The left edge at 2 falls inside a block, and a compressed level can only be locked from
	// block boundaries.
	const SGfxRect unaligned{2, 0, 8, 4};
	EXPECT_EQ(texture->LockRect(0, &part, &unaligned, 0), GFXERR_INVALIDCALL);
	// A lock without LOCK_NO_DIRTY_UPDATE marks what it locked.
	const auto &dirty = static_cast<CRecordingTexture *>(texture.Get())->GetDirtyRects();
	// One entry for the whole-level lock and one for the block; the two refused locks added
	// nothing.
	ASSERT_EQ(dirty.size(), 2u);
	EXPECT_EQ(dirty[1].left, 8);
	EXPECT_EQ(dirty[1].bottom, 12);
	ASSERT_EQ(texture->LockRect(0, &part, &block, LOCK_NO_DIRTY_UPDATE), GFX_OK);
	texture->UnlockRect(0);
	// The list is held by reference, so this reads its current state after the last lock.
	EXPECT_EQ(dirty.size(), 2u);
}

TEST_F(RecordingDeviceTest, LevelSurfacesShareTheTexturesLife)
{
	TGfxPtr<IGfxTexture> texture;
	ASSERT_EQ(device->CreateTexture(32, 32, 1, USAGE_RENDERTARGET, FMT_A8R8G8B8, POOL_DEFAULT, texture.GetAddressForWrite()), GFX_OK);
	// The device's own back and depth buffers are not part of this count, or it would be higher
	// than 1.
	EXPECT_EQ(Recording()->GetDefaultPoolResourceCount(), 1);
	TGfxPtr<IGfxSurface> first;
	TGfxPtr<IGfxSurface> second;
	texture->GetSurfaceLevel(0, first.GetAddressForWrite());
	texture->GetSurfaceLevel(0, second.GetAddressForWrite());
	// Asking twice for a level gives the same object, not a new wrapper.
	EXPECT_EQ(first.Get(), second.Get());
	// Render targets of the default pool are not lockable.
	SLockedRect locked;
	EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), GFXERR_INVALIDCALL);
	// Only the first pointer to the level surface is left after these two releases.
	texture.Reset();
	second.Reset();
	// The surface keeps its texture.
	EXPECT_EQ(Recording()->GetDefaultPoolResourceCount(), 1);
	// Binding has to come before the release below, so that the device's reference is the one that
	// keeps the texture.
	ASSERT_EQ(device->SetRenderTarget(0, first.Get()), GFX_OK);
	first.Reset();
	// So does the device while the surface is bound.
	EXPECT_EQ(Recording()->GetDefaultPoolResourceCount(), 1);
	TGfxPtr<IGfxSurface> backBuffer;
	device->GetBackBuffer(0, 0, backBuffer.GetAddressForWrite());
	// Binding the back buffer drops the last reference to the old target, and the texture goes
	// with it.
	device->SetRenderTarget(0, backBuffer.Get());
	EXPECT_EQ(Recording()->GetDefaultPoolResourceCount(), 0);
}

TEST_F(RecordingDeviceTest, VideoMemoryRunsOut)
{
	SRecordingProfile profile = SRecordingProfile::Default();
	profile.videoMemoryBytes = 16ull << 20;
	// With no extra amount, GetAvailableTextureMem reports just the free video memory.
	profile.extraTextureMemoryBytes = 0;
	Make(profile);
	const uint32_t before = device->GetAvailableTextureMem();
	std::vector<TGfxPtr<IGfxTexture>> targets;
	for (;;)
	{
		TGfxPtr<IGfxTexture> target;
		// Each target takes 512 x 512 x 4 bytes, exactly 1 MB.
		const TGfxResult result = device->CreateTexture(512, 512, 1, USAGE_RENDERTARGET, FMT_A8R8G8B8, POOL_DEFAULT, target.GetAddressForWrite());
		if (result != GFX_OK)
		{
			EXPECT_EQ(result, GFXERR_OUTOFVIDEOMEMORY);
			break;
		}
		// Holding the targets keeps their memory in use. Without this each one would be freed at
		// the end of its pass and the loop would not end.
		targets.push_back(target);
	}
	// 16 MB less the 640x480 back, front and depth buffers (3.5 MB).
	EXPECT_EQ(targets.size(), 12u);
	// Three buffers of 640 x 480 x 4 bytes take about 3.5 MB, which leaves room for 12 whole
	// targets of 1 MB and a remainder below 1 MB.
	EXPECT_LT(device->GetAvailableTextureMem(), before);
	// Managed resources do not count against it.
	TGfxPtr<IGfxTexture> managed;
	// This needs 4 MB while less than 1 MB of video memory is left, so success shows that the
	// managed pool is not charged.
	EXPECT_EQ(device->CreateTexture(1024, 1024, 1, 0, FMT_A8R8G8B8, POOL_MANAGED, managed.GetAddressForWrite()), GFX_OK);
}

TEST_F(RecordingDeviceTest, LossResetAndWhatBlocksTheReset)
{
	TGfxPtr<IGfxQuery> query;
	// Created before the loss to show that an existing query reports it too.
	ASSERT_EQ(device->CreateQuery(QUERYTYPE_EVENT, query.GetAddressForWrite()), GFX_OK);
	query->Issue(ISSUE_END);
	Recording()->LoseDevice();
	EXPECT_EQ(device->TestCooperativeLevel(), GFXERR_DEVICELOST);
	EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), GFXERR_DEVICELOST);
	EXPECT_EQ(query->GetData(nullptr, 0, GETDATA_FLUSH), GFXERR_DEVICELOST);
	// A lost device cannot be reset yet; it first has to reach the state that MakeResettable sets.
	EXPECT_EQ(device->Reset(&parameters), GFXERR_DEVICELOST);
	Recording()->MakeResettable();
	EXPECT_EQ(device->TestCooperativeLevel(), GFXERR_DEVICENOTRESET);

	// A default-pool resource or a reference to the back buffer blocks it.
	TGfxPtr<IGfxIndexBuffer> indices;
	// Creation still works in the not-reset state, which is what lets the test add a blocking
	// resource here.
	ASSERT_EQ(device->CreateIndexBuffer(64, USAGE_WRITEONLY, FMT_INDEX16, POOL_DEFAULT, indices.GetAddressForWrite()), GFX_OK);
	EXPECT_EQ(device->Reset(&parameters), GFXERR_INVALIDCALL);
	indices.Reset();
	TGfxPtr<IGfxSurface> backBuffer;
	device->GetBackBuffer(0, 0, backBuffer.GetAddressForWrite());
	EXPECT_EQ(device->Reset(&parameters), GFXERR_INVALIDCALL);
	backBuffer.Reset();
	// Managed and system-memory resources do not.
	TGfxPtr<IGfxTexture> managed;
	device->CreateTexture(16, 16, 1, 0, FMT_A8R8G8B8, POOL_MANAGED, managed.GetAddressForWrite());
	// The event query is still held at this point, so queries do not block a reset either.
	ASSERT_EQ(device->Reset(&parameters), GFX_OK);
	EXPECT_EQ(device->TestCooperativeLevel(), GFX_OK);
	// The three refused attempts above are not counted.
	EXPECT_EQ(Recording()->GetResetCount(), 1);
}

TEST_F(RecordingDeviceTest, PresentParametersAreCheckedAgainstTheAdapter)
{
	// Works on a copy because Reset may write into the structure, and the later cases start again
	// from the original values.
	SPresentParameters candidate = parameters;
	candidate.windowed = 0;
	candidate.backBufferFormat = FMT_X8R8G8B8;
	candidate.backBufferWidth = 1400;
	candidate.backBufferHeight = 1050;
	EXPECT_EQ(device->Reset(&candidate), GFXERR_INVALIDCALL); // not a listed mode
	candidate.backBufferWidth = 1024;
	candidate.backBufferHeight = 768;
	// 85 Hz is one of the three rates listed for this size; 100 Hz below is not, although the size
	// is the same.
	candidate.fullScreenRefreshRate = 85;
	EXPECT_EQ(device->Reset(&candidate), GFX_OK);
	candidate.fullScreenRefreshRate = 100;
	EXPECT_EQ(device->Reset(&candidate), GFXERR_INVALIDCALL);
	candidate = parameters;
	candidate.backBufferFormat = FMT_R5G6B5;
	// A wrong windowed format gives a different code from an unlisted mode or a quality out of
	// range.
	EXPECT_EQ(device->Reset(&candidate), GFXERR_NOTAVAILABLE); // not the desktop's format
	candidate = parameters;
	candidate.multiSampleType = MULTISAMPLE_NONMASKABLE;
	candidate.multiSampleQuality = 4;
	EXPECT_EQ(device->Reset(&candidate), GFXERR_INVALIDCALL); // qualities 0..3 only
	candidate.multiSampleQuality = 3;
	EXPECT_EQ(device->Reset(&candidate), GFX_OK);

	uint32_t levels = 0;
	EXPECT_EQ(system->CheckDeviceMultiSampleType(0, DEVTYPE_HAL, FMT_X8R8G8B8, false, MULTISAMPLE_NONMASKABLE, &levels), GFX_OK);
	EXPECT_EQ(levels, 4u);
	// FMT_A4R4G4B4 is a texture format of the default profile but has no multisample entry.
	EXPECT_EQ(system->CheckDeviceMultiSampleType(0, DEVTYPE_HAL, FMT_A4R4G4B4, false, MULTISAMPLE_NONMASKABLE, &levels), GFXERR_NOTAVAILABLE);
	EXPECT_EQ(system->CheckDeviceType(0, DEVTYPE_HAL, FMT_R5G6B5, FMT_R5G6B5, false), GFX_OK);
	// The same pair passes full screen one line above; in a window the display format has to be
	// the desktop's 32-bit one.
	EXPECT_EQ(system->CheckDeviceType(0, DEVTYPE_HAL, FMT_R5G6B5, FMT_R5G6B5, true), GFXERR_NOTAVAILABLE);
	EXPECT_EQ(system->CheckDeviceFormat(0, DEVTYPE_HAL, FMT_X8R8G8B8, USAGE_DEPTHSTENCIL, RTYPE_SURFACE, FMT_D24S8), GFX_OK);
	// FMT_D32 is missing from the profile's depth formats, which are FMT_D16, FMT_D24X8 and
	// FMT_D24S8.
	EXPECT_EQ(system->CheckDeviceFormat(0, DEVTYPE_HAL, FMT_X8R8G8B8, USAGE_DEPTHSTENCIL, RTYPE_SURFACE, FMT_D32), GFXERR_NOTAVAILABLE);
	EXPECT_EQ(system->CheckDeviceFormat(0, DEVTYPE_HAL, FMT_X8R8G8B8, 0, RTYPE_TEXTURE, FMT_DXT5), GFX_OK);
}

TEST_F(RecordingDeviceTest, CreationFollowsTheVertexProcessingCaps)
{
	SRecordingProfile profile = SRecordingProfile::Default();
	// Hardware transform stays set, so the refusal below can only come from the pure-device
	// capability.
	profile.caps.devCaps &= ~DEVCAPS_PUREDEVICE;
	system.Attach(CreateRecordingSystem(profile));
	TGfxPtr<IGfxDevice> made;
	SPresentParameters candidate = parameters;
	EXPECT_EQ(system->CreateDevice(0, DEVTYPE_HAL, &window, CREATE_HARDWARE_VERTEXPROCESSING | CREATE_PUREDEVICE, &candidate, made.GetAddressForWrite()), GFXERR_INVALIDCALL);
	EXPECT_EQ(system->CreateDevice(0, DEVTYPE_HAL, &window, CREATE_SOFTWARE_VERTEXPROCESSING, &candidate, made.GetAddressForWrite()), GFX_OK);
	// Software vertex processing runs vertex programs the adapter lacks.
	TGfxPtr<IGfxVertexShader> shader;
	EXPECT_EQ(made->CreateVertexShader(5, VertexShaderVersion(3, 0), shader.GetAddressForWrite()), GFX_OK);
	TGfxPtr<IGfxPixelShader> pixel;
	EXPECT_EQ(made->CreatePixelShader(30, PixelShaderVersion(2, 0), pixel.GetAddressForWrite()), GFX_OK);
	// Pixel shaders have no software path: version 3.0 exceeds the adapter's 2.0 and is refused
	// even on this device.
	EXPECT_EQ(made->CreatePixelShader(35, PixelShaderVersion(3, 0), pixel.GetAddressForWrite()), GFXERR_INVALIDCALL);
	// A count of 1 makes just the next creation fail; the same call after it succeeds because the
	// entry has been used up.
	system->FailCall("CreateDevice", GFXERR_NOTAVAILABLE, 1);
	EXPECT_EQ(system->CreateDevice(0, DEVTYPE_HAL, &window, CREATE_SOFTWARE_VERTEXPROCESSING, &candidate, made.GetAddressForWrite()), GFXERR_NOTAVAILABLE);
	EXPECT_EQ(system->CreateDevice(0, DEVTYPE_HAL, &window, CREATE_SOFTWARE_VERTEXPROCESSING, &candidate, made.GetAddressForWrite()), GFX_OK);
}

TEST_F(RecordingDeviceTest, QueriesAnswerAfterTheirPolls)
{
	TGfxPtr<IGfxQuery> cache;
	ASSERT_EQ(device->CreateQuery(QUERYTYPE_VCACHE, cache.GetAddressForWrite()), GFX_OK);
	cache->Issue(ISSUE_END);
	SVertexCacheInfo info;
	// The profile asks for two polls before the vertex-cache answer, so two calls say not ready
	// and the third delivers it.
	EXPECT_EQ(cache->GetData(&info, sizeof(info), GETDATA_FLUSH), GFX_FALSE);
	EXPECT_EQ(cache->GetData(&info, sizeof(info), GETDATA_FLUSH), GFX_FALSE);
	ASSERT_EQ(cache->GetData(&info, sizeof(info), GETDATA_FLUSH), GFX_OK);
	EXPECT_EQ(info.pattern, VERTEX_CACHE_PATTERN);
	EXPECT_EQ(info.cacheSize, 24u);

	// Occlusion: the vertices drawn while the query was open.
	TGfxPtr<IGfxQuery> occlusion;
	ASSERT_EQ(device->CreateQuery(QUERYTYPE_OCCLUSION, occlusion.GetAddressForWrite()), GFX_OK);
	// Three vertices of four floats, which matches the stride of 16 bytes passed to the draws.
	const float vertices[3 * 4] = {};
	device->BeginScene();
	occlusion->Issue(ISSUE_BEGIN);
	ASSERT_EQ(device->DrawPrimitiveUP(PT_TRIANGLELIST, 1, vertices, 16), GFX_OK);
	occlusion->Issue(ISSUE_END);
	// Drawn after the query has ended, so it must not count: the result stays 3 and does not
	// become 6.
	device->DrawPrimitiveUP(PT_TRIANGLELIST, 1, vertices, 16);
	device->EndScene();
	uint32_t samples = 0;
	// Any answer but GFX_FALSE ends the loop, so an error leaves samples at 0 and the check below
	// fails instead of hanging.
	while (occlusion->GetData(&samples, 4, GETDATA_FLUSH) == GFX_FALSE)
	{
	}
	EXPECT_EQ(samples, 3u);

	SRecordingProfile profile = SRecordingProfile::Default();
	profile.eventQueries = false;
	Make(profile);
	TGfxPtr<IGfxQuery> event;
	EXPECT_EQ(device->CreateQuery(QUERYTYPE_EVENT, event.GetAddressForWrite()), GFXERR_NOTAVAILABLE);
	// A refused creation must leave the pointer empty.
	EXPECT_FALSE(event);
}

TEST_F(RecordingDeviceTest, FrontBufferHoldsThePresentedImage)
{
	ASSERT_EQ(device->BeginScene(), GFX_OK);
	const SGfxRect area{0, 0, 10, 10};
	device->Clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER | CLEAR_STENCIL, 0xFF00FF00u, 1.0f, 0);
	// The second clear covers just the 10x10 corner, so the front buffer can show both the full
	// clear and the rectangle.
	device->Clear(1, &area, CLEAR_TARGET, 0xFFFF0000u, 1.0f, 0);
	ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), GFXERR_INVALIDCALL); // inside the scene
	device->EndScene();
	ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), GFX_OK);
	TGfxPtr<IGfxSurface> small;
	device->CreateOffscreenPlainSurface(640, 480, FMT_A8R8G8B8, POOL_SCRATCH, small.GetAddressForWrite());
	// The destination has to match the display's size, not the back buffer's, even for a windowed
	// device.
	EXPECT_EQ(device->GetFrontBufferData(0, small.Get()), GFXERR_INVALIDCALL); // the display is 1280x1024
	TGfxPtr<IGfxSurface> screen;
	ASSERT_EQ(device->CreateOffscreenPlainSurface(1280, 1024, FMT_A8R8G8B8, POOL_SCRATCH, screen.GetAddressForWrite()), GFX_OK);
	ASSERT_EQ(device->GetFrontBufferData(0, screen.Get()), GFX_OK);
	SLockedRect locked;
	ASSERT_EQ(screen->LockRect(&locked, nullptr, LOCK_READONLY), GFX_OK);
	// Steps rows by the pitch of the lock and copies the four bytes out, which avoids reading
	// through a cast pointer.
	auto pixel = [&](int x, int y) {
		uint32_t value;
		std::memcpy(&value, static_cast<uint8_t *>(locked.bits) + y * locked.pitch + x * 4, 4);
		return value;
	};
	// The right and bottom edges of the rectangle are exclusive: 9,9 is the last red pixel and
	// 10,10 is already green.
	EXPECT_EQ(pixel(9, 9), 0xFFFF0000u);
	EXPECT_EQ(pixel(10, 10), 0xFF00FF00u);
	// The window's image lies at the top left of the screen, so 639,479 is its last pixel and x
	// 640 is outside it.
	EXPECT_EQ(pixel(639, 479), 0xFF00FF00u);
	EXPECT_EQ(pixel(640, 0), 0xFF000000u); // outside the window
	screen->UnlockRect();
	// Clearing a stencil the depth surface lacks is refused.
	Make(SRecordingProfile::Default());
	parameters.autoDepthStencilFormat = FMT_D16;
	// Has to succeed first, because it swaps the FMT_D24S8 buffer made by Make for one without
	// stencil bits.
	ASSERT_EQ(device->Reset(&parameters), GFX_OK);
	EXPECT_EQ(device->Clear(0, nullptr, CLEAR_STENCIL, 0, 1.0f, 0), GFXERR_INVALIDCALL);
}
} // namespace
} // namespace NGfxDevice
