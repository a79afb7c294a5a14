// The texture factory's kinds and formats, holders, binding, standalone
// textures and the recent-bytes statistic, on the recording device.
#include "gfx/tests/texture_test_support.h"

#include "gfx/texture_lock.h"
#include "gfx/texture_pages.h"

namespace NGfxTest
{
namespace
{
using namespace NGfx;

// Leaves the start of the device to each test, because some must change the profile or a console
// variable first.
class TextureTest : public CTextureTest
{
protected:
	// Both variables change what a bind hands to the device and live outside the fixture. Left on,
	// they would make later tests see placeholder or level-colour textures.
	void TearDown() override
	{
		Set("gfx_notexture", NGlobal::CValue(0));
		Set("gfx_draw_mip", NGlobal::CValue(0));
		CTextureTest::TearDown();
	}
};

// These are pure conversions, so the test needs neither fixture nor device.
TEST(TextureFormats, KindsMapToDeviceFormatsAndBack)
{
	struct SCase
	{
		int32_t kind;
		uint32_t format;
		int32_t bits;
	};
	// Each row holds the kind, the device format and the bits per texel. Block-compressed formats
	// count as 4 or 8 bits, and -1 means that no size is known for the format.
	const SCase cases[] = {{1, FMT_DXT1, 4}, {2, FMT_DXT2, 8}, {3, FMT_DXT3, 8}, {4, FMT_DXT4, 8}, {5, FMT_DXT5, 8}, {6, FMT_A8R8G8B8, 32},
		{7, FMT_A4R4G4B4, 16}, {8, FMT_R5G6B5, 16}, {9, FMT_A1R5G5B5, 16}, {10, FMT_R32F, 32}, {11, FMT_A32B32G32R32F, -1}};
	for (const SCase &c : cases)
	{
		EXPECT_EQ(ToD3DFormat(c.kind), c.format) << c.kind;
		EXPECT_EQ(GetFormatKind(c.format), c.kind) << c.kind;
		EXPECT_EQ(GetFormatBits(c.format), c.bits) << c.kind;
	}
	// Unknown kinds are A8R8G8B8; X formats fold onto their kind; others have none.
	EXPECT_EQ(ToD3DFormat(0), uint32_t(FMT_A8R8G8B8));
	EXPECT_EQ(ToD3DFormat(99), uint32_t(FMT_A8R8G8B8));
	EXPECT_EQ(GetFormatKind(FMT_X8R8G8B8), 6);
	EXPECT_EQ(GetFormatKind(FMT_X1R5G5B5), 9);
	EXPECT_EQ(GetFormatKind(FMT_X4R4G4B4), 7);
	EXPECT_EQ(GetFormatKind(FMT_L8), -1);
	EXPECT_EQ(GetFormatBits(FMT_L8), -1);
	// Zero is no error here but gives the same 0 as one. Other values round down: 1023 is at least
	// 512 and below 1024, hence 9.
	EXPECT_EQ(Log2Floor(0), 0);
	EXPECT_EQ(Log2Floor(1), 0);
	EXPECT_EQ(Log2Floor(1023), 9);
	EXPECT_EQ(Log2Floor(1024), 10);
}

TEST_F(TextureTest, ManagedAndDynamicKindsMakeHoldersOfTheirOwnInTheirLists)
{
	UseProfile(SRecordingProfile::Default());
	ASSERT_TRUE(StartWith());
	// A level count of 0 asks for the full chain. The longer side decides its length: 64, 32, 16,
	// 8, 4, 2, 1 make 7 levels.
	CObj<CTexture> managed = MakeTexture(64, 32, 0, TFK_A8R8G8B8, TEXTURE_MANAGED, 1);
	ASSERT_TRUE(IsValid(managed));
	EXPECT_EQ(managed->GetWidth(), 64);
	EXPECT_EQ(managed->GetHeight(), 32);
	EXPECT_EQ(managed->GetLevels(), 7); // a full chain down to 1 x 1
	EXPECT_EQ(managed->GetClamp(), 1);
	EXPECT_EQ(Recorded(managed)->GetPool(), uint32_t(POOL_MANAGED));
	EXPECT_TRUE(IsInList(GetManagedTextureList(), managed.GetPtr()));

	CObj<CTexture> dynamic = MakeTexture(128, 128, 1, TFK_R5G6B5, TEXTURE_DYNAMIC, 0);
	EXPECT_EQ(Recorded(dynamic)->GetPool(), uint32_t(POOL_DEFAULT));
	EXPECT_EQ(Recorded(dynamic)->GetUsage(), uint32_t(USAGE_DYNAMIC));
	EXPECT_TRUE(dynamic->GetHolder()->IsDynamic());
	EXPECT_EQ(dynamic->GetFormat(), TFK_R5G6B5);
	EXPECT_TRUE(IsInList(GetDynamicTextureList(), dynamic.GetPtr()));
	// The two lists exclude each other, so a texture is found only in the list of the kind it was
	// made as.
	EXPECT_FALSE(IsInList(GetManagedTextureList(), dynamic.GetPtr()));

	// A render-target texture of its own is in no list.
	CObj<CTexture> target = MakeRenderTargetTexture(256, 128, TFK_A8R8G8B8);
	EXPECT_EQ(Recorded(target)->GetUsage(), uint32_t(USAGE_RENDERTARGET));
	EXPECT_EQ(target->GetLevels(), 1);
	EXPECT_FALSE(IsInList(GetManagedTextureList(), target.GetPtr()));
	EXPECT_FALSE(IsInList(GetDynamicTextureList(), target.GetPtr()));
}

TEST_F(TextureTest, DynamicKindWithoutDynamicTexturesIsManaged)
{
	SRecordingProfile profile = SRecordingProfile::Default();
	// The capability must be gone before the device starts. The dynamic request then falls back to
	// a managed texture, and the pool, the holder's flag and the list must all agree on that.
	profile.caps.caps2 &= ~uint32_t(CAPS2_DYNAMICTEXTURES);
	UseProfile(profile);
	ASSERT_TRUE(StartWith());
	CObj<CTexture> texture = MakeTexture(32, 32, 1, TFK_A8R8G8B8, TEXTURE_DYNAMIC, 0);
	EXPECT_EQ(Recorded(texture)->GetPool(), uint32_t(POOL_MANAGED));
	EXPECT_FALSE(texture->GetHolder()->IsDynamic());
	EXPECT_TRUE(IsInList(GetManagedTextureList(), texture.GetPtr()));
	EXPECT_FALSE(IsInList(GetDynamicTextureList(), texture.GetPtr()));
}

TEST_F(TextureTest, EveryFormatKindMakesItsDeviceFormatIncludingBlockCompression)
{
	UseProfile(SRecordingProfile::Default());
	ASSERT_TRUE(StartWith());
	// The loop relies on the kinds being consecutive numbers from TFK_DXT1 to TFK_A32B32G32R32F.
	for (int32_t kind = TFK_DXT1; kind <= TFK_A32B32G32R32F; ++kind)
	{
		CObj<CTexture> texture = MakeTexture(64, 64, 1, kind, TEXTURE_MANAGED, 0);
		ASSERT_NE(texture->GetHolder()->GetTexture(), nullptr) << kind;
		EXPECT_EQ(Recorded(texture)->GetFormat(), ToD3DFormat(kind)) << kind;
		EXPECT_EQ(texture->GetFormat(), kind);
	}
	EXPECT_TRUE(IsResourceCreationSucceeding());
	// Holder sizes: the level sum of width * height * bits >> 2l, in bytes.
	EXPECT_EQ(MakeTexture(64, 64, 1, TFK_DXT1, TEXTURE_MANAGED, 0)->GetHolder()->GetMemorySize(), 2048);
	// 64 * 64 texels at 8 bits are 4096 bytes, twice the DXT1 size above.
	EXPECT_EQ(MakeTexture(64, 64, 1, TFK_DXT5, TEXTURE_MANAGED, 0)->GetHolder()->GetMemorySize(), 4096);
	// Level 0 takes 256 * 256 * 4 = 262144 bytes and each level a quarter of the one before, down
	// to 4 bytes for the ninth. The sum is 349524.
	EXPECT_EQ(MakeTexture(256, 256, 9, TFK_A8R8G8B8, TEXTURE_MANAGED, 0)->GetHolder()->GetMemorySize(), 349524);
}

TEST_F(TextureTest, PageKindsTakeRectanglesOfTheTwoPagesAndTellTheAllocCallbacks)
{
	UseProfile(SRecordingProfile::Default());
	ASSERT_TRUE(StartWith());
	struct SCounter : INew2DTexAllocCallback
	{
		int calls = 0;
		void OnAlloc() override { ++calls; }
	} counter;
	AddNew2DTexAllocCallback(&counter);

	// The format and level count of the request do not matter for a page rectangle. It asks for
	// DXT1 with 5 levels and gets the page's own A8R8G8B8 with 1.
	CObj<CTexture> flat = MakeTexture(100, 30, 5, TFK_DXT1, TEXTURE_2D_PAGE, 0);
	ASSERT_TRUE(IsValid(flat));
	EXPECT_EQ(counter.calls, 1);
	EXPECT_EQ(flat->GetHolder(), Get2DPageSet().GetPage());
	EXPECT_EQ(flat->GetWidth(), 100);
	EXPECT_EQ(flat->GetHeight(), 30);
	EXPECT_EQ(flat->GetLevels(), 1);
	EXPECT_EQ(flat->GetFormat(), TFK_A8R8G8B8);
	EXPECT_EQ(flat->GetClamp(), 0);
	EXPECT_TRUE(flat->IsPlaced());

	CObj<CTexture> transparent = MakeTexture(16, 16, 1, TFK_A8R8G8B8, TEXTURE_TRANSP_PAGE, 1);
	// The callback is for the 2D page alone; a rectangle of the transparent page leaves the count
	// at 1.
	EXPECT_EQ(counter.calls, 1);
	EXPECT_EQ(transparent->GetHolder(), GetTranspPageSet().GetPage());
	EXPECT_EQ(transparent->GetLevels(), 4);
	EXPECT_TRUE(IsSamePage(flat, Get2DPageTexture()));
	EXPECT_FALSE(IsSamePage(flat, transparent));

	// The counter is a local object, so it must be taken out of the list before the test returns,
	// or the list would keep a pointer to a dead object.
	RemoveNew2DTexAllocCallback(&counter);
	MakeTexture(8, 8, 1, 0, TEXTURE_2D_PAGE, 0);
	EXPECT_EQ(counter.calls, 1);
	// The page is 1024 wide, so a width of 2048 can have no place and the factory returns null.
	EXPECT_FALSE(MakeTexture(2048, 8, 1, 0, TEXTURE_2D_PAGE, 0));
}

TEST_F(TextureTest, SixteenBitTexturesMakeSixteenBitPages)
{
	UseProfile(SRecordingProfile::Default());
	// The pages are made while the device starts, so the variable has to be set before StartWith.
	Set("gfx_16bit_textures", NGlobal::CValue(1));
	ASSERT_TRUE(StartWith());
	EXPECT_EQ(Get2DPageSet().GetPage()->GetD3DFormat(), uint32_t(FMT_A4R4G4B4));
	EXPECT_EQ(GetTranspPageSet().GetPage()->GetD3DFormat(), uint32_t(FMT_A4R4G4B4));
}

TEST_F(TextureTest, FailedCreationIsReportedAndStillGivesATextureThatBindsNothing)
{
	CRecordingSystem *system = UseProfile(SRecordingProfile::Default());
	ASSERT_TRUE(StartWith());
	// Drops the lines of the start, so that exactly one line, the report of the failure, is left
	// to check.
	TakeConsoleLines();
	system->FailCall("CreateTexture", GFXERR_OUTOFVIDEOMEMORY, 1);
	CObj<CTexture> texture = MakeTexture(64, 32, 2, TFK_R5G6B5, TEXTURE_MANAGED, 0);
	// The texture object and its holder exist even though the device texture does not. Callers
	// therefore get a usable object and have to ask IsResourceCreationSucceeding to learn of the
	// failure.
	ASSERT_TRUE(IsValid(texture));
	EXPECT_EQ(texture->GetHolder()->GetTexture(), nullptr);
	EXPECT_FALSE(IsResourceCreationSucceeding());
	const std::vector<std::string> lines = TakeConsoleLines();
	ASSERT_EQ(lines.size(), 1u);
	// rfind with position 0 equals 0 only if the line begins with this text; the code printed
	// after it is not compared.
	EXPECT_EQ(lines[0].rfind("ERROR: CreateTexture failed with X: 64 Y: 32 Levels: 2 Usage: 0 Format: 23 Pool: 1. CODE: ", 0), 0u) << lines[0];
	BindTexture(3, texture);
	EXPECT_EQ(Device()->GetBoundTexture(3), nullptr);
	// Locking it gives writable memory that goes nowhere.
	CTextureLock lock(texture, 0, LOCK_WRITE);
	ASSERT_NE(lock[31], nullptr);
	// The last texel of the 64 by 32 level, addressed as 16 bits because the format is R5G6B5. The
	// substitute memory must follow the size and format that were asked for.
	lock.GetRow<uint16_t>(31)[63] = 0xFFFF;
}

TEST_F(TextureTest, BindingTouchesAndBindsTheHolderNullForNullOrDestroyed)
{
	UseProfile(SRecordingProfile::Default());
	ASSERT_TRUE(StartWith());
	CObj<CTexture> texture = MakeTexture(32, 32, 1, TFK_A8R8G8B8, TEXTURE_MANAGED, 0);
	// Moves the frame on from the texture's creation, so the last use can equal the current frame
	// only if the bind touched the texture.
	Frame(3);
	BindTexture(0, texture);
	EXPECT_EQ(Device()->GetBoundTexture(0), texture->GetHolder()->GetTexture());
	EXPECT_EQ(texture->GetLastUse(), GetResourceFrame());
	BindTexture(0, nullptr);
	EXPECT_EQ(Device()->GetBoundTexture(0), nullptr);
	// Binds the live texture first, so the null found after the destruction is a change made by
	// the second bind and not the stage's initial state.
	BindTexture(1, texture);
	// Destroys the contents while the reference is still held: the object can be passed to
	// BindTexture but is no longer valid.
	texture->ForceDestroyContents();
	BindTexture(1, texture);
	EXPECT_EQ(Device()->GetBoundTexture(1), nullptr);
}

TEST_F(TextureTest, NoTextureBindsTheOneTexelPlaceholderEvenForNull)
{
	UseProfile(SRecordingProfile::Default());
	ASSERT_TRUE(StartWith());
	Set("gfx_notexture", NGlobal::CValue(1));
	BindTexture(2, nullptr);
	CRecordingTexture *bound = dynamic_cast<CRecordingTexture *>(Device()->GetBoundTexture(2));
	ASSERT_NE(bound, nullptr);
	EXPECT_EQ(bound->GetFormat(), uint32_t(FMT_A4R4G4B4));
	EXPECT_EQ(bound->Level(0).GetWidth(), 1u);
	EXPECT_EQ(bound->GetPool(), uint32_t(POOL_MANAGED));
	CObj<CTexture> texture = MakeTexture(32, 32, 1, TFK_A8R8G8B8, TEXTURE_MANAGED, 0);
	BindTexture(2, texture);
	// The placeholder takes the place of a valid texture too, and it is the same object as for
	// null, not one made for each bind.
	EXPECT_EQ(Device()->GetBoundTexture(2), bound);

	// Cubes get the cube placeholder.
	BindCubeTexture(4, nullptr);
	CRecordingCubeTexture *cube = dynamic_cast<CRecordingCubeTexture *>(Device()->GetBoundTexture(4));
	ASSERT_NE(cube, nullptr);
	EXPECT_EQ(cube->GetLevelCount(), 1u);
}

TEST_F(TextureTest, DrawMipBindsATextureWhoseLevelsShowTheirNumber)
{
	UseProfile(SRecordingProfile::Default());
	ASSERT_TRUE(StartWith());
	Set("gfx_draw_mip", NGlobal::CValue(1));
	// A DXT1 texture on purpose: the substitute copies its size and level count but is A8R8G8B8
	// whatever the original format.
	CObj<CTexture> texture = MakeTexture(256, 256, 9, TFK_DXT1, TEXTURE_MANAGED, 0);
	BindTexture(0, texture);
	CRecordingTexture *bound = dynamic_cast<CRecordingTexture *>(Device()->GetBoundTexture(0));
	ASSERT_NE(bound, nullptr);
	ASSERT_NE(bound, Recorded(texture));
	ASSERT_EQ(bound->GetLevelCount(), 9u);
	EXPECT_EQ(bound->GetFormat(), uint32_t(FMT_A8R8G8B8));
	// The first six levels have colours of their own: blue, green, red, yellow, magenta, cyan.
	// From level 6 on they are black.
	const uint32_t expected[9] = {0xFF0000FF, 0xFF00FF00, 0xFFFF0000, 0xFFFFFF00, 0xFFFF00FF, 0xFF00FFFF, 0xFF000000, 0xFF000000, 0xFF000000};
	for (uint32_t level = 0; level < 9; ++level)
	{
		const CRecordingImage &image = bound->Level(level);
		EXPECT_EQ(image.ReadPixel(0, 0), expected[level]) << level;
		// The opposite corner shows that the fill reaches the whole level. At level 8, which is 1
		// by 1, it is the same texel as above.
		EXPECT_EQ(image.ReadPixel(image.GetWidth() - 1, image.GetHeight() - 1), expected[level]) << level;
	}
	// The same texture serves every texture of that size and level count.
	CObj<CTexture> other = MakeTexture(256, 256, 9, TFK_A8R8G8B8, TEXTURE_MANAGED, 0);
	// The format differs from the first texture but size and level count are the same, so the
	// substitute already made is found again.
	BindTexture(1, other);
	EXPECT_EQ(Device()->GetBoundTexture(1), bound);
}

TEST_F(TextureTest, StandaloneTextureIsTheTextureOrOneWholePageTexture)
{
	UseProfile(SRecordingProfile::Default());
	ASSERT_TRUE(StartWith());
	SStandaloneInfo info;
	CObj<CTexture> own = MakeTexture(40, 20, 1, TFK_A8R8G8B8, TEXTURE_MANAGED, 0);
	// A texture with a holder of its own is returned as it is, with the info spanning all of it.
	EXPECT_EQ(GetStandaloneTexture(own, &info), own.GetPtr());
	EXPECT_EQ(info.x1, 40);
	EXPECT_EQ(info.holderHeight, 20);

	CObj<CTexture> rect = MakeTexture(100, 60, 1, 0, TEXTURE_2D_PAGE, 0);
	// A page rectangle yields a texture over the whole page instead, and the info tells where in
	// the page the rectangle lies, so callers can shift their coordinates.
	CTexture *whole = GetStandaloneTexture(rect, &info);
	ASSERT_NE(whole, nullptr);
	EXPECT_NE(whole, rect.GetPtr());
	EXPECT_TRUE(whole->CoversHolder());
	EXPECT_EQ(whole->GetHolder(), rect->GetHolder());
	EXPECT_EQ(info.x0, rect->GetX0());
	EXPECT_EQ(info.y1, rect->GetY0() + 60);
	EXPECT_EQ(info.holderWidth, 1024);
	CObj<CTexture> another = MakeTexture(10, 10, 1, 0, TEXTURE_2D_PAGE, 0);
	// All rectangles of one page share the same whole-page texture.
	EXPECT_EQ(GetStandaloneTexture(another, &info), whole);
	EXPECT_EQ(GetStandaloneTexture(nullptr, &info), nullptr);

	// The same object until a reset, which replaces the page.
	CObj<CTexture> held = whole;
	ASSERT_TRUE(LoseAndRestore());
	CObj<CTexture> later = MakeTexture(10, 10, 1, 0, TEXTURE_2D_PAGE, 0);
	CTexture *wholeLater = GetStandaloneTexture(later, &info);
	EXPECT_NE(wholeLater, held.GetPtr());
	EXPECT_EQ(wholeLater->GetHolder(), Get2DPageSet().GetPage());
}

TEST_F(TextureTest, RecentBytesCountManagedTexturesUsedInTheLastSixFrames)
{
	UseProfile(SRecordingProfile::Default());
	ASSERT_TRUE(StartWith());
	// The start may already have made managed textures that count, so the test looks at
	// differences only.
	const int32_t before = GetRecentTextureBytes();
	CObj<CTexture> old = MakeTexture(64, 64, 1, TFK_A8R8G8B8, TEXTURE_MANAGED, 0);
	CObj<CTexture> recent = MakeTexture(32, 32, 1, TFK_A8R8G8B8, TEXTURE_MANAGED, 0);
	old->Touch();
	Frame(1);
	recent->Touch();
	// If old was touched in frame N, recent was touched in N + 1 and the current frame is now N +
	// 6. An age of 5 still counts and an age of 6 does not, leaving 4096 bytes.
	Frame(5);
	// old was used 6 frames ago, recent 5.
	EXPECT_EQ(GetRecentTextureBytes() - before, 32 * 32 * 4);
	recent->Touch();
	old->Touch();
	// A touch brings a texture back into the window at once: 16384 + 4096 = 20480 bytes.
	EXPECT_EQ(GetRecentTextureBytes() - before, (64 * 64 + 32 * 32) * 4);
}

TEST_F(TextureTest, ReadRenderTargetCopiesLevelZero)
{
	UseProfile(SRecordingProfile::Default());
	ASSERT_TRUE(StartWith());
	CObj<CTexture> target = MakeRenderTargetTexture(16, 8, TFK_A8R8G8B8);
	TGfxPtr<IGfxSurface> surface = GetSurfaceLevel(target, 0);
	ASSERT_TRUE(surface);
	// The right and bottom edges are exclusive, so the rectangle covers columns 12 to 15 and rows
	// 4 to 7.
	SGfxRect corner{12, 4, 16, 8};
	Device()->ColorFill(surface.Get(), nullptr, 0xFF102030);
	// This fill must come second, since the fill of the whole surface would overwrite it.
	Device()->ColorFill(surface.Get(), &corner, 0x80FFFFFF);
	CArray2D<uint32_t> texels;
	ReadRenderTarget(&texels, target);
	ASSERT_EQ(texels.GetSizeX(), 16);
	ASSERT_EQ(texels.GetSizeY(), 8);
	EXPECT_EQ(texels[0][0], 0xFF102030u);
	EXPECT_EQ(texels[7][15], 0x80FFFFFFu);
	// The array is indexed by row, then column. This is the texel in row 3, just above the corner
	// rectangle, so it still has the first colour, and mixed-up rows or columns would show here.
	EXPECT_EQ(texels[3][15], 0xFF102030u);
}

TEST_F(TextureTest, ManagedCubesFollowTheMipCubeCapability)
{
	SRecordingProfile profile = SRecordingProfile::Default();
	// Without this capability a cube cannot have mip levels.
	profile.caps.textureCaps &= ~uint32_t(PTEXTURECAPS_MIPCUBEMAP);
	UseProfile(profile);
	ASSERT_TRUE(StartWith());
	// The level count of 0 would ask for a full chain; here it is cut down to the single level the
	// device can make.
	CObj<CCubeTexture> cube = MakeCubeTexture(64, 0, TFK_A8R8G8B8, false);
	ASSERT_TRUE(IsValid(cube));
	EXPECT_EQ(cube->GetLevels(), 1);
	EXPECT_EQ(cube->GetSize(), 64);
	EXPECT_EQ(cube->GetHolder()->GetTexture()->GetPool(), uint32_t(POOL_MANAGED));
	EXPECT_TRUE(IsInList(GetManagedTextureList(), cube.GetPtr()));
	Frame(2);
	BindCubeTexture(5, cube);
	EXPECT_EQ(Device()->GetBoundTexture(5), cube->GetHolder()->GetTexture());
	EXPECT_EQ(cube->GetLastUse(), GetResourceFrame());
	// Faces +Y and -X are device faces 2 and 1.
	EXPECT_EQ(ToD3DCubeFace(1), uint32_t(CUBEFACE_POSITIVE_Y));
	EXPECT_EQ(ToD3DCubeFace(3), uint32_t(CUBEFACE_NEGATIVE_X));
	// The engine's face 1 goes through the mapping checked above, while the direct call names the
	// device face. Equal pointers show that both reach the same surface.
	TGfxPtr<IGfxSurface> face = GetCubeFaceSurface(cube, 1, 0);
	TGfxPtr<IGfxSurface> direct;
	cube->GetHolder()->GetTexture()->GetCubeMapSurface(CUBEFACE_POSITIVE_Y, 0, direct.GetAddressForWrite());
	EXPECT_EQ(face.Get(), direct.Get());
}
} // namespace
} // namespace NGfxTest
