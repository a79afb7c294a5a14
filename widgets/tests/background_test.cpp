// Window backgrounds and bitmaps: the rectangles each kind hands to the
// drawing visitor (stretched, aligned, through the outliner, tiled), tile
// sizes below one unit, pixel arrays and bitmaps with writes outside them,
// and the kinds saved and loaded.
#include <gtest/gtest.h>

#include <vector>

#include "fileio/data_stream.h"
#include "fileio/structure_saver.h"
#include "misc/class_registry.h"
#include "scene/records/surface_records.h"
#include "ui/virtual_screen.h"
#include "widgets/background_mutable.h"
#include "widgets/background_simple.h"
#include "widgets/background_tiled.h"
#include "widgets/bitmap.h"

LINK_REGISTRATION_UNIT(UIPartRecords)
LINK_REGISTRATION_UNIT(Widgets)

namespace
{
using namespace NWidgets;

// One recorded visitor call. bTextureNode tells which of the two draw methods was used, and only
// that method's pointer is filled; pTexture may still be null there, for an untextured rectangle.
// The pointers own nothing, so they are compared while the drawn object is alive.
struct SDrawCall
{
	bool bTextureNode = false;
	NDb::CResource *pTexture = nullptr;
	CObjectBase *pNode = nullptr;
	int32_t nMode = 0;
	SRectList rects;
};

// Copies what each draw call receives instead of drawing it. The calls pile up over several draws,
// so a test clears the list before it draws again with the same visitor.
class CRecordingVisitor : public NUI::IUIVisitor
{
public:
	void DrawElement(NDb::CResource *texture, int32_t mode, const SRectList &rects) override
	{
		calls.push_back(SDrawCall{false, texture, nullptr, mode, rects});
	}
	void DrawTexture(CPtrFuncBase<NGfx::CTexture> *texture, int32_t mode, const SRectList &rects) override
	{
		calls.push_back(SDrawCall{true, nullptr, texture, mode, rects});
	}
	std::vector<SDrawCall> calls;
};

// Texture records 1 to 3 stand for pictures of these sizes.
CVec2 TestTextureSize(NDb::CResource *texture)
{
	// A null texture counts as number 0 and gets the empty size, as does any number without a
	// case.
	switch (texture != nullptr ? texture->GetRecordNumber() : 0)
	{
	case 1:
		return CVec2(256, 64);
	case 2:
		return CVec2(64, 32);
	case 3:
		return CVec2(32, 32);
	default:
		return CVec2(0, 0);
	}
}

class BackgroundTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		NDb::ClearCache();
		// The size source is shared by all backgrounds, so the one in force is kept here and put
		// back in TearDown.
		previous = SetTextureSizeSource(&TestTextureSize);
		// At 1024 x 768 one virtual unit is one pixel, so the expected rectangles can be written
		// in the same numbers as SetRect. Setting it for each test also undoes the smaller screen
		// that one test leaves behind.
		NUI::SetScreenSizeGlobal(1024, 768);
		NUI::SetScreenOriginGlobal(0, 0);
	}
	void TearDown() override
	{
		SetTextureSizeSource(previous);
		NDb::ClearCache();
	}
	// Asking twice for one number gives the same record, which lets the tests compare textures by
	// pointer.
	static NDb::CResource *Texture(int32_t number) { return NDb::GetOrCreate<NDb::STexture>(number); }
	// The destination is given as position and size but the source as four edges, so an expected
	// list reads x, y, w, h, left, top, right, bottom.
	static std::vector<float> Rect(const SRectList::SRect &r)
	{
		return {r.x, r.y, r.w, r.h, r.srcLeft, r.srcTop, r.srcRight, r.srcBottom};
	}

	TTextureSizeSource previous = nullptr;
};

// Writes the object to memory and reads it back as a new one. The result can be null when reading
// fails, so callers check it before use.
template <class T> CObj<T> SaveAndLoad(T *object)
{
	CObj<T> held = object;
	CMemoryStream stream;
	{
		// The inner block ends the writing saver before the stream is rewound, so that nothing is
		// left unwritten when the reading saver starts.
		CStructureSaver saver(&stream, SAVER_WRITE, TExternalObjects());
		saver.Add(1, &held);
	}
	stream.Seek(0);
	CObj<T> loaded;
	CStructureSaver saver(&stream, SAVER_READ, TExternalObjects());
	saver.Add(1, &loaded);
	return loaded;
}

TEST_F(BackgroundTest, TheScaledKindStretchesTheWholeTexture)
{
	NDb::SBackgroundSimpleScallingTexture *record = NDb::GetOrCreate<NDb::SBackgroundSimpleScallingTexture>(1);
	record->texture.SetRecord(Texture(1));
	record->colour = 0xFF102030;
	CObj<CBackgroundSimpleScallingTexture> background = new CBackgroundSimpleScallingTexture;
	background->InitByDesc(record);
	background->SetRect(CVec2(10, 20), CVec2(100, 40));
	CRecordingVisitor visitor;
	background->Draw(&visitor);
	ASSERT_EQ(visitor.calls.size(), 1u);
	EXPECT_EQ(visitor.calls[0].pTexture, Texture(1));
	EXPECT_EQ(visitor.calls[0].nMode, 3);
	ASSERT_EQ(visitor.calls[0].rects.rects.size(), 1u);
	EXPECT_EQ(Rect(visitor.calls[0].rects.rects[0]), (std::vector<float>{10, 20, 100, 40, 0, 0, 256, 64}));
	EXPECT_EQ(visitor.calls[0].rects.rects[0].color, 0xFF102030u);

	// At 512 x 384 pixels the rectangle is halved; the texels stay.
	NUI::SetScreenSizeGlobal(512, 384);
	visitor.calls.clear();
	background->Draw(&visitor);
	// 512 / 1024 is one half, so x 10 becomes 5 and width 100 becomes 50, while the source still
	// spans the full 256 x 64 picture.
	EXPECT_EQ(Rect(visitor.calls[0].rects.rects[0]), (std::vector<float>{5, 10, 50, 20, 0, 0, 256, 64}));

	// No texture: an untextured rectangle; an empty rectangle: nothing.
	background->SetTexture(nullptr);
	visitor.calls.clear();
	background->Draw(&visitor);
	ASSERT_EQ(visitor.calls.size(), 1u);
	EXPECT_EQ(visitor.calls[0].pTexture, nullptr);
	EXPECT_EQ(Rect(visitor.calls[0].rects.rects[0]), (std::vector<float>{5, 10, 50, 20, 0, 0, 0, 0}));
	// One zero side is enough to make the rectangle empty; the height is still 40.
	background->SetRect(CVec2(10, 20), CVec2(0, 40));
	visitor.calls.clear();
	background->Draw(&visitor);
	EXPECT_TRUE(visitor.calls.empty());
}

// The picture is 64 x 32. A window 50 wide shows 50 of its 64 columns: mode 0 starts at column 0,
// mode 2 at 64 - 50 = 14, and mode 1 at half of that, 7. Vertically, mode 2 in a window 20 high
// starts at row 32 - 20 = 12. A window larger than the picture draws it at its own size,
// unstretched.
TEST_F(BackgroundTest, TheSimpleKindCutsTheTextureToTheWindowByItsAlignments)
{
	struct SCase
	{
		int32_t horizontal, vertical;
		CVec2 size;
		std::vector<float> expected;
	};
	const SCase cases[] = {
		{0, 0, CVec2(50, 50), {0, 0, 50, 32, 0, 0, 50, 32}},
		{2, 0, CVec2(50, 50), {0, 0, 50, 32, 14, 0, 64, 32}},
		{1, 0, CVec2(50, 50), {0, 0, 50, 32, 7, 0, 57, 32}},
		{0, 2, CVec2(100, 20), {0, 0, 64, 20, 0, 12, 64, 32}},
		{2, 2, CVec2(100, 40), {0, 0, 64, 32, 0, 0, 64, 32}}, // larger window: the near edge
		{7, 0, CVec2(50, 50), {0, 0, 50, 32, 0, 0, 50, 32}},  // any value above 3 acts as 0
	};
	for (const SCase &test : cases)
	{
		// Each case rewrites the same cached record, so the background is made anew and
		// initialised only after the modes are set.
		NDb::SBackgroundSimpleTexture *record = NDb::GetOrCreate<NDb::SBackgroundSimpleTexture>(1);
		record->texture.SetRecord(Texture(2));
		record->nHorizontalMode = test.horizontal;
		record->nVerticalMode = test.vertical;
		CObj<CBackgroundSimpleTexture> background = new CBackgroundSimpleTexture;
		background->InitByDesc(record);
		background->SetRect(CVec2(0, 0), test.size);
		CRecordingVisitor visitor;
		background->Draw(&visitor);
		ASSERT_EQ(visitor.calls.size(), 1u);
		EXPECT_EQ(Rect(visitor.calls[0].rects.rects[0]), test.expected) << test.horizontal << " " << test.vertical;
	}
}

// The outliner's picture is larger than the texture, so the drawn rectangle has to grow around the
// window's rectangle while the stored one stays as set.
TEST_F(BackgroundTest, AStateMakesTheOutlinerOnceAndTheGrownRectangleIsNotKept)
{
	NDb::SBackgroundSimpleTexture *record = NDb::GetOrCreate<NDb::SBackgroundSimpleTexture>(1);
	record->texture.SetRecord(Texture(2));
	CObj<CBackgroundSimpleTexture> background = new CBackgroundSimpleTexture;
	background->InitByDesc(record);
	background->SetRect(CVec2(100, 100), CVec2(200, 200));
	background->ApplyState(3);
	NGScene::CIconOutliner *outliner = background->GetOutliner();
	ASSERT_NE(outliner, nullptr);
	background->ApplyState(4);
	// The same pointer shows that a second state reuses the outliner rather than making another.
	EXPECT_EQ(background->GetOutliner(), outliner);

	CRecordingVisitor visitor;
	background->Draw(&visitor);
	ASSERT_EQ(visitor.calls.size(), 1u);
	EXPECT_TRUE(visitor.calls[0].bTextureNode);
	EXPECT_EQ(visitor.calls[0].pNode, outliner);
	const float w = static_cast<float>(outliner->GetTextureWidth());
	const float h = static_cast<float>(outliner->GetTextureHeight());
	// Half the surplus width goes on each side, cut to whole units. Were the outliner 128 wide, dx
	// would be (128 - 64) / 2 = 32 and the drawing would start at 68.
	const float dx = static_cast<float>(static_cast<int32_t>(w - 64) / 2);
	const float dy = static_cast<float>(static_cast<int32_t>(h - 32) / 2);
	const SRectList::SRect &drawn = visitor.calls[0].rects.rects[0];
	EXPECT_EQ(drawn.x, 100 - dx);
	EXPECT_EQ(drawn.y, 100 - dy);
	// The grown width is capped at the outliner's own width: with 128 again, min(200 + 64, 128)
	// gives 128.
	EXPECT_EQ(drawn.w, std::min(200 + 2 * dx, w));
	EXPECT_EQ(background->GetRect(), CTRect<float>(100, 100, 300, 300));

	// A new record drops the outliner; a texture taken away after it was
	// made leaves nothing to draw.
	background->InitByDesc(record);
	EXPECT_EQ(background->GetOutliner(), nullptr);
	background->SetRect(CVec2(100, 100), CVec2(200, 200));
	background->ApplyState(1);
	background->SetTexture(nullptr);
	visitor.calls.clear();
	background->Draw(&visitor);
	EXPECT_TRUE(visitor.calls.empty());
}

// Gives a piece its size on the screen and, separately, its source area, which starts at the
// texture's corner. The two may differ: 10 x 10 units can show 8 x 8 texels.
NDb::SBackgroundTile Tile(float w, float h, float sx1, float sy1)
{
	NDb::SBackgroundTile tile;
	tile.tileSize = CVec2(w, h);
	tile.textureRect = CTRect<float>(0, 0, sx1, sy1);
	return tile;
}

// Corners of 10 leave 80 of the 100 units between them. An edge fills that with eight tiles of 10;
// the centre needs 80 / 32 = 2.5 tiles, hence three each way with the last one cut to 16.
TEST_F(BackgroundTest, TheTiledKindRepeatsTheEdgesAndTheCentreAndCutsTheLastTile)
{
	NDb::SBackgroundTiledTexture *record = NDb::GetOrCreate<NDb::SBackgroundTiledTexture>(1);
	record->texture.SetRecord(Texture(3));
	record->topLeft = record->topRight = record->bottomLeft = record->bottomRight = Tile(10, 10, 8, 8);
	record->top = record->left = record->right = record->bottom = Tile(10, 10, 8, 8);
	record->centre = Tile(32, 32, 32, 32);
	CObj<CBackgroundTiledTexture> background = new CBackgroundTiledTexture;
	background->InitByDesc(record);
	background->SetRect(CVec2(0, 0), CVec2(100, 100));

	// Corners 4, edges 4 x 8, centre 3 x 3, in the order of the pieces.
	const SRectList &tiles = background->GetTiles();
	ASSERT_EQ(tiles.rects.size(), 4u + 32u + 9u);
	EXPECT_EQ(Rect(tiles.rects[0]), (std::vector<float>{0, 0, 10, 10, 0, 0, 8, 8}));
	// Index of the first centre tile, 18; it holds only while the pieces are laid out in this
	// order.
	const size_t centre = 1 + 8 + 1 + 8; // top-left, top, top-right, left
	const float expected[3] = {10, 42, 74};
	for (int row = 0; row < 3; ++row)
		for (int column = 0; column < 3; ++column)
		{
			const SRectList::SRect &tile = tiles.rects[centre + row * 3 + column];
			EXPECT_EQ(tile.x, expected[column]);
			EXPECT_EQ(tile.y, expected[row]);
			EXPECT_EQ(tile.w, column == 2 ? 16 : 32);
			// The source is cut together with the tile, 16 texels for 16 units, so the last tile
			// is cropped and not squeezed.
			EXPECT_EQ(tile.srcRight, column == 2 ? 16 : 32);
			EXPECT_EQ(tile.srcBottom, row == 2 ? 16 : 32);
		}
	CRecordingVisitor visitor;
	background->Draw(&visitor);
	ASSERT_EQ(visitor.calls.size(), 1u);
	EXPECT_EQ(visitor.calls[0].pTexture, Texture(3));
	EXPECT_EQ(visitor.calls[0].rects.rects.size(), tiles.rects.size());

	// The shared record is not touched: the destinations live in the copy.
	EXPECT_EQ(record->centre.screenRect, CTRect<float>());

	// Too narrow for the edges: only the four corners draw.
	background->SetRect(CVec2(0, 0), CVec2(15, 15));
	// Two corners of 10 already exceed 15, which leaves no room for edges or centre.
	EXPECT_EQ(background->GetTiles().rects.size(), 4u);

	// A piece of width 0 adds nothing; one below a unit steps by a unit.
	record->centre = Tile(0, 32, 32, 32);
	// A width of 0.25 would need 320 tiles over 80 units; stepping by one unit gives 80. The other
	// three edges add 8 each, and the centre of width 0 adds none.
	record->top = Tile(0.25f, 10, 8, 8);
	// The background works on its own copy, so the changed record has to be handed over again.
	background->InitByDesc(record);
	background->SetRect(CVec2(0, 0), CVec2(100, 100));
	EXPECT_EQ(background->GetTiles().rects.size(), 4u + 24u + 80u);
	const CObj<CBackgroundTiledTexture> loaded = SaveAndLoad(background.GetPtr());
	ASSERT_TRUE(loaded);
	EXPECT_EQ(loaded->GetTiles().rects.size(), background->GetTiles().rects.size());
	EXPECT_EQ(loaded->GetRect(), background->GetRect());
}

TEST_F(BackgroundTest, TheMutableKindShowsItsPixelsAndKeepsThemThroughASave)
{
	CObj<CBackgroundMutableTexture> background = new CBackgroundMutableTexture;
	background->SetRect(CVec2(4, 8), CVec2(30, 50));
	CRecordingVisitor visitor;
	background->Draw(&visitor);
	EXPECT_TRUE(visitor.calls.empty()); // no pixels yet

	CArray2D<uint32_t> pixels;
	pixels.SetSizes(3, 5);
	pixels.FillEvery(0x00112233);
	// The last cell of the 3 x 5 array gets its own value, so a swap of the axes or a lost row in
	// the save would show.
	pixels.Get(2, 4) = 0x80FF0000;
	background->SetPixels(pixels);
	EXPECT_TRUE(background->GetPixelNode()->IsChanged());
	background->Draw(&visitor);
	ASSERT_EQ(visitor.calls.size(), 1u);
	EXPECT_TRUE(visitor.calls[0].bTextureNode);
	EXPECT_EQ(visitor.calls[0].nMode, 0);
	// The source spans the 3 x 5 pixels that were set, not sizes rounded up to powers of two,
	// which would be 4 x 8.
	EXPECT_EQ(Rect(visitor.calls[0].rects.rects[0]), (std::vector<float>{4, 8, 30, 50, 0, 0, 3, 5}));

	const CObj<CBackgroundMutableTexture> loaded = SaveAndLoad(background.GetPtr());
	ASSERT_TRUE(loaded);
	ASSERT_NE(loaded->GetPixelNode(), nullptr);
	const CArray2D<uint32_t> &kept = loaded->GetPixelNode()->GetPixels();
	ASSERT_EQ(kept.GetSizeX(), 3);
	ASSERT_EQ(kept.GetSizeY(), 5);
	EXPECT_EQ(kept.Get(2, 4), 0x80FF0000u);
	// The rectangle is compared by its edges: 4 + 30 = 34 and 8 + 50 = 58.
	EXPECT_EQ(loaded->GetRect(), CTRect<float>(4, 8, 34, 58));

	background->Clear();
	visitor.calls.clear();
	background->Draw(&visitor);
	EXPECT_TRUE(visitor.calls.empty());
	EXPECT_EQ(NextPowerOfTwo(3), 4);
	EXPECT_EQ(NextPowerOfTwo(5), 8);
	// A power of two stays as it is, and 0 gives 1 rather than 0.
	EXPECT_EQ(NextPowerOfTwo(64), 64);
	EXPECT_EQ(NextPowerOfTwo(0), 1);
}

TEST_F(BackgroundTest, BitmapsIgnoreWritesOutsideAndAnswerZeroThere)
{
	CObj<CBitmapWindow> window = new CBitmapWindow;
	// The fractions are dropped for the pixel array, giving 4 x 3, though the window keeps 4.5 x
	// 3.25 for drawing.
	window->Create(CVec2(4.5f, 3.25f));
	CBitmap *bitmap = window->GetBitmap();
	ASSERT_NE(bitmap, nullptr);
	EXPECT_EQ(bitmap->GetWidth(), 4);
	EXPECT_EQ(bitmap->GetHeight(), 3);
	window->Create(CVec2(100, 100)); // only the first call makes the bitmap
	EXPECT_EQ(window->GetBitmap(), bitmap);

	// Coordinates are cut to whole cells too, so (3.7, 2.9) lands in (3, 2), the last cell.
	window->SetPixel(CVec2(3.7f, 2.9f), 0xFF00FF00);
	EXPECT_EQ(bitmap->GetPixel(3, 2), 0xFF00FF00u);
	// Columns run 0 to 3 and rows 0 to 2, so 4 and 3 are the first values past the end; the
	// negative and the huge points test the far sides.
	const CVec2 outside[] = {CVec2(-1, 0), CVec2(4, 0), CVec2(0, 3), CVec2(0, -1), CVec2(1e9f, 1e9f)};
	for (const CVec2 &point : outside)
	{
		window->SetPixel(point, 0xFFFFFFFF);
		EXPECT_EQ(window->GetPixel(point), 0u) << point.x << " " << point.y;
	}
	// The earlier pixel still holds its value, so none of the outside writes was moved to the
	// nearest cell.
	EXPECT_EQ(bitmap->GetPixel(3, 2), 0xFF00FF00u);

	window->Fill(0xFF0000FF);
	EXPECT_EQ(bitmap->GetPixel(0, 0), 0xFF0000FFu);
	window->SetPosition(CVec2(20, 30));
	CRecordingVisitor visitor;
	window->Draw(&visitor);
	ASSERT_EQ(visitor.calls.size(), 1u);
	EXPECT_EQ(visitor.calls[0].pNode, bitmap);
	EXPECT_EQ(Rect(visitor.calls[0].rects.rects[0]), (std::vector<float>{20, 30, 4.5f, 3.25f, 0, 0, 4.5f, 3.25f}));

	const CObj<CBitmapWindow> loaded = SaveAndLoad(window.GetPtr());
	ASSERT_TRUE(loaded);
	ASSERT_NE(loaded->GetBitmap(), nullptr);
	EXPECT_EQ(loaded->GetPixel(CVec2(2, 1)), 0xFF0000FFu);
	// A loaded bitmap has to report a change, or a reader of the node could not tell that its
	// pixels are new.
	EXPECT_TRUE(loaded->GetBitmap()->IsChanged());
}
} // namespace
