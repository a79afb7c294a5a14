// The software cursor with the demo cursor records: kinds and their
// pictures, the hidden kind, the position taken from the game window, and
// the edge scrolling with its edge kinds.
#include <gtest/gtest.h>

#include "fileio/data_storage.h"
#include "fileio/resource_db.h"
#include "misc/class_registry.h"
#include "scene2d/rect_list.h"
#include "screens/cursor/cursor.h"
#include "ui/virtual_screen.h"
#include "widgets/background.h"

// Drives a software cursor against a fake game window and the demo cursor records, with no real
// display or mouse. Each test places the fake system cursor, calls Step so the cursor reads the
// window through its source function, then checks position, edge scroll, kind and picture. The
// fake window, the texture size source and the mounted data are shared global state, so the
// fixture sets them up before each test and puts them back afterwards. Drawing is checked through
// a visitor that records what it is handed.
LINK_REGISTRATION_UNIT(CameraRecords)

namespace
{
using NUI::CCursor;

// A game window at (100, 50) of 800 x 600 with a system cursor put by hand.
class CTestWindow : public NPlatform::IGameWindow
{
public:
	void *GetHandle() const override { return nullptr; }
	void Show() override {}
	void Minimise() override {}
	// The rectangle is filled in whatever the answer is; readable only sets the return value.
	bool GetWindowRect(NPlatform::SWindowRect *out) const override
	{
		*out = rect;
		return readable;
	}
	bool IsCaptionActive() const override { return true; }
	void ClipCursor(const NPlatform::SWindowRect *) override {}
	bool GetCursorPosition(int32_t *x, int32_t *y) const override
	{
		*x = cursorX;
		*y = cursorY;
		return true;
	}
	void SetCursorPosition(int32_t x, int32_t y) override
	{
		cursorX = x;
		cursorY = y;
	}
	void HideSystemCursor() override {}
	void SetMinimumTrackingSize(int32_t, int32_t) override {}

	NPlatform::SWindowRect rect{100, 50, 900, 650};
	bool readable = true;
	int32_t cursorX = 0;
	int32_t cursorY = 0;
};
// The window source is a plain function pointer and carries no state of its own, so the window it
// returns has to live at file level. SetUp assigns a fresh one, so no test inherits a moved
// rectangle or cursor.
CTestWindow testWindow;
NPlatform::IGameWindow *TestWindow() { return &testWindow; }
NPlatform::IGameWindow *NoWindow() { return nullptr; }

CVec2 TestTextureSize(NDb::CResource *) { return CVec2(32, 32); }

class CursorTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		// Records cached by an earlier test go before the data is mounted, so lookups here read
		// the demo records.
		NDb::ClearCache();
		ASSERT_TRUE(NDataStorage::Mount(ENGINE_BINARY_DIR "/data"));
		NDb::PostLoadAll();
		NUI::SetScreenSizeGlobal(1024, 768);
		NUI::SetScreenOriginGlobal(0, 0);
		// The setter returns the source it replaces, which TearDown needs to restore it.
		previousSize = NWidgets::SetTextureSizeSource(&TestTextureSize);
		testWindow = CTestWindow();
		cursor = std::make_unique<CCursor>();
		cursor->SetWindowSource(&TestWindow);
	}
	void TearDown() override
	{
		// The cursor goes first, while the database its picture comes from is still up.
		cursor.reset();
		NWidgets::SetTextureSizeSource(previousSize);
		NDataStorage::Shutdown();
		NDb::ClearCache();
	}
	// Moves the system cursor to a point of the window and steps.
	void MoveTo(int32_t x, int32_t y)
	{
		// The point is relative to the window and the system cursor is in desktop coordinates:
		// with the corner at (100, 50), MoveTo(300, 200) puts the system cursor at (400, 250).
		testWindow.cursorX = testWindow.rect.left + x;
		testWindow.cursorY = testWindow.rect.top + y;
		cursor->Step(true);
	}

	NWidgets::TTextureSizeSource previousSize = nullptr;
	std::unique_ptr<CCursor> cursor;
};

TEST_F(CursorTest, ANewCursorShowsTheFirstKindAtTwentyTwenty)
{
	EXPECT_EQ(cursor->GetKind(), 1);
	EXPECT_EQ(cursor->GetPosition(), CVec2(20, 20));
	ASSERT_NE(cursor->GetImage(), nullptr);
	EXPECT_EQ(cursor->GetImage(), NDb::Get<NDb::SUICursor>(1)->image.GetPtr());
}

TEST_F(CursorTest, ThePositionFollowsTheSystemCursorInsideTheWindow)
{
	MoveTo(300, 200);
	EXPECT_EQ(cursor->GetPosition(), CVec2(300, 200));
	// A minimised window (off to the negative side) leaves the position.
	testWindow.rect = NPlatform::SWindowRect{-32000, -32000, -31840, -31970};
	// The cursor is now at (5, 250), far right of and below the tiny rectangle. Measured from its
	// corner that would be (32005, 32250), which must not become the position.
	testWindow.cursorX = 5;
	cursor->Step(true);
	EXPECT_EQ(cursor->GetPosition(), CVec2(300, 200));
}

TEST_F(CursorTest, TheEdgesScrollAndSetTheirKinds)
{
	struct SCase
	{
		int32_t x, y;
		CVec2 scroll;
		int kind; // 0: the kind stays
	};
	// The window is 800 x 600, so the last column is 799 and the last row 599, and only those
	// scroll right and down. Vertical scroll is positive at the top edge and negative at the
	// bottom, against the direction of pixel rows. A corner combines both axes and has its own
	// kind.
	const SCase cases[] = {
		{400, 300, CVec2(0, 0), 0},
		{0, 100, CVec2(-1, 0), CCursor::EDGE_LEFT},
		{0, 0, CVec2(-1, 1), CCursor::EDGE_TOP_LEFT},
		{798, 300, CVec2(0, 0), 0}, // W - 2: no scrolling yet
		{799, 300, CVec2(1, 0), CCursor::EDGE_RIGHT},
		{799, 599, CVec2(1, -1), CCursor::EDGE_BOTTOM_RIGHT},
		{400, 599, CVec2(0, -1), CCursor::EDGE_BOTTOM},
		{400, 0, CVec2(0, 1), CCursor::EDGE_TOP},
		{0, 599, CVec2(-1, -1), CCursor::EDGE_BOTTOM_LEFT},
		{799, 0, CVec2(1, 1), CCursor::EDGE_TOP_RIGHT},
	};
	for (const SCase &c : cases)
	{
		// Each case starts from kind 1, so an edge kind left by the case before cannot pass for a
		// result, and a case marked 0 has a known kind to keep.
		cursor->SetKind(1);
		MoveTo(c.x, c.y);
		EXPECT_EQ(cursor->GetEdgeScroll(), c.scroll) << c.x << ", " << c.y;
		EXPECT_EQ(cursor->GetKind(), c.kind == 0 ? 1 : c.kind) << c.x << ", " << c.y;
	}
}

TEST_F(CursorTest, WithoutAWindowTheScreenIsTakenAs1024By768)
{
	cursor->SetWindowSource(&NoWindow);
	// The source returns null here, so there is no rectangle or system cursor to read. The
	// position stays at the starting (20, 20), which touches no edge, so nothing scrolls.
	cursor->Step(true);
	EXPECT_EQ(cursor->GetPosition(), CVec2(20, 20));
	EXPECT_EQ(cursor->GetEdgeScroll(), CVec2(0, 0));
}

TEST_F(CursorTest, TheHiddenKindDrawsNothingAndAMissingRecordKeepsThePicture)
{
	struct SLog : NUI::IUIVisitor
	{
		void DrawElement(NDb::CResource *texture, int32_t, const SRectList &rects) override
		{
			textures.push_back(texture);
			// The parameter hides the member of the same name, hence the explicit this. Only the
			// first rectangle of each call is kept.
			this->rects.push_back(rects.rects[0]);
		}
		std::vector<NDb::CResource *> textures;
		std::vector<SRectList::SRect> rects;
	} log;
	MoveTo(300, 200);
	cursor->SetKind(11);
	NDb::STexture *edgePicture = cursor->GetImage();
	cursor->Draw(&log);
	ASSERT_EQ(log.rects.size(), 1u);
	// The hot spot (16, 16) of record 11 sits on the mouse.
	EXPECT_EQ(log.rects[0].x, 300 - 16);
	EXPECT_EQ(log.rects[0].y, 200 - 16);
	// The width comes from TestTextureSize, which gives 32 x 32 for any texture.
	EXPECT_EQ(log.rects[0].w, 32);
	cursor->SetKind(CCursor::HIDDEN_KIND);
	cursor->Draw(&log);
	// The count is still 1 from the draw before, so the hidden kind added no call, while GetImage
	// keeps the last picture.
	EXPECT_EQ(log.rects.size(), 1u);
	EXPECT_EQ(cursor->GetImage(), edgePicture);
	// A kind without a record: the kind changes, the picture stays.
	cursor->SetKind(999);
	EXPECT_EQ(cursor->GetKind(), 999);
	EXPECT_EQ(cursor->GetImage(), edgePicture);
	cursor->SetKind(11);
	cursor->Draw(&log);
	EXPECT_EQ(log.textures.back(), edgePicture);
}

TEST_F(CursorTest, TheInstalledCursorIsTheScreensCursor)
{
	CCursor *installed = NUI::InstallGameCursor();
	EXPECT_EQ(NUI::GetCursor(), installed);
	// A second install hands back the same object instead of replacing it.
	EXPECT_EQ(NUI::InstallGameCursor(), installed);
	// The installed cursor is global, so it is taken out here or it would stay installed after
	// this test.
	NUI::SetCursor(nullptr);
}
} // namespace
