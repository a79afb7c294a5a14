// The resource bar over the demo boxes screen's placeholders: the windows
// found by name and hidden, the pictures and amounts centred in the
// placeholders' rectangles (grown by the outline), amounts in plain decimal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fileio/data_storage.h"
#include "fileio/resource_db.h"
#include "main/game_messages.h"
#include "misc/class_registry.h"
#include "scene2d/rect_list.h"
#include "screens/dialogs/resource_bar.h"
#include "ui/tests/ml_test_font.h"
#include "ui/ui_factory.h"
#include "ui/virtual_screen.h"
#include "ui/widget_records.h"
#include "ui/window_screen.h"

// Each test gets freshly mounted data and a screen built from record 2001; the fixture owns the
// factory, screen and bar, and the test body fills and draws the bar. InitResourceBar has to run
// first, since the checks read windows, pictures and rectangles from the entries it makes.
// DrawResourceBar then hands its textures to a visitor that logs them instead of painting, and the
// log is compared with those entries.
LINK_REGISTRATION_UNIT(TextRecords)
LINK_REGISTRATION_UNIT(UIWindowRecords)
LINK_REGISTRATION_UNIT(UIPartRecords)
LINK_REGISTRATION_UNIT(UIWidgetRecords)
LINK_REGISTRATION_UNIT(UIScreen)
LINK_REGISTRATION_UNIT(UIText)
LINK_REGISTRATION_UNIT(Widgets)

namespace
{
// Flattens every call into one record per rectangle, so a texture drawn with two rectangles would
// count twice. The 14 records the tests expect are one rectangle for each of 7 pictures and 7
// amounts.
class CTextureLog : public NUI::IUIVisitor
{
public:
	struct SDrawn
	{
		CPtrFuncBase<NGfx::CTexture> *texture;
		SRectList::SRect rect;
	};
	void DrawTexture(CPtrFuncBase<NGfx::CTexture> *texture, int32_t, const SRectList &rects) override
	{
		for (const SRectList::SRect &r : rects.rects)
			drawn.push_back(SDrawn{texture, r});
	}
	std::vector<SDrawn> drawn;
};

class ResourceBarTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		NDb::ClearCache();
		ASSERT_TRUE(NDataStorage::Mount(ENGINE_BINARY_DIR "/data"));
		NDb::PostLoadAll();
		NUI::SetScreenSizeGlobal(1024, 768);
		NUI::SetScreenOriginGlobal(0, 0);
		factory = new NUI::CUIFactory();
		CObj<NUI::IWindow> made = factory->CreateScreen(NDb::Get<NDb::SWindowScreen>(2001), nullptr, nullptr);
		screen = dynamic_cast<NUI::CWindowScreen *>(made.GetPtr());
		ASSERT_TRUE(screen);
		parent = screen->FindWindow("ResourceBar", false);
		ASSERT_NE(parent, nullptr);
	}
	void TearDown() override
	{
		// Everything built from the records is let go before the storage and the cache go away.
		// The screen size is global and one test doubles it, so it is put back for the next.
		bar.clear();
		screen = nullptr;
		factory = nullptr;
		NUI::SetScreenSizeGlobal(1024, 768);
		NDataStorage::Shutdown();
		NDb::ClearCache();
	}
	CObj<NUI::CUIFactory> factory;
	CObj<NUI::CWindowScreen> screen;
	NUI::IWindow *parent = nullptr;
	NUI::TResourceBar bar;
};

TEST_F(ResourceBarTest, ThePlaceholdersAreFoundByNameAndHidden)
{
	NUI::InitResourceBar(&bar, parent);
	ASSERT_EQ(bar.size(), 7u);
	for (int i = 0; i < 7; ++i)
	{
		const NUI::SResourceBarEntry &entry = bar[i];
		ASSERT_TRUE(entry.iconWindow) << i;
		ASSERT_TRUE(entry.amountWindow) << i;
		EXPECT_EQ(entry.iconWindow->GetName(), nstl::string(NUI::GetResourceIconWindowName(i)));
		EXPECT_FALSE(entry.iconWindow->IsVisible());
		EXPECT_FALSE(entry.amountWindow->IsVisible());
		// The picture's window, grown by the outline round the 32 x 32 picture
		// and moved by the bar's corner (0, 728).
		const int32_t border = entry.icon->GetTextureWidth() - 32;
		// With a texture 36 wide the border is 4, so entry 1 starts at 8 + 144 - 2 = 150 and its
		// top is 728 + 4 - 2 = 730.
		EXPECT_EQ(entry.iconRect.left, 8 + i * 144 - border / 2) << i;
		EXPECT_EQ(entry.iconRect.top, 728 + 4 - border / 2) << i;
	}
}

TEST_F(ResourceBarTest, PicturesAndAmountsAreCentredInTheirRectangles)
{
	NUI::InitResourceBar(&bar, parent);
	CTextureLog log;
	NWorld::SResources amounts(5, -5, 0, 12, 7, 3, 123456);
	NUI::DrawResourceBar(&bar, amounts, &log);
	ASSERT_EQ(log.drawn.size(), 14u);
	for (int i = 0; i < 7; ++i)
	{
		// An entry draws its picture and then its amount, so entry 3 is at records 6 and 7.
		const CTextureLog::SDrawn &icon = log.drawn[2 * i];
		const NUI::SResourceBarEntry &entry = bar[i];
		EXPECT_EQ(icon.texture, entry.icon.GetPtr());
		EXPECT_NEAR(icon.rect.x + icon.rect.w / 2, (entry.iconRect.left + entry.iconRect.right) / 2, 1) << i;
		EXPECT_NEAR(icon.rect.y + icon.rect.h / 2, (entry.iconRect.top + entry.iconRect.bottom) / 2, 1) << i;
		const CTextureLog::SDrawn &amount = log.drawn[2 * i + 1];
		EXPECT_EQ(amount.texture, entry.amount.GetPtr());
		EXPECT_NEAR(amount.rect.x + amount.rect.w / 2, (entry.amountRect.left + entry.amountRect.right) / 2, 1) << i;
	}
	// The amounts in plain decimal: no grouping, the sign kept.
	EXPECT_EQ(bar[1].amount->GetLaidOutItems()[0].text, nstl::wstring(u"-5"));
	EXPECT_EQ(bar[6].amount->GetLaidOutItems()[0].text, nstl::wstring(u"123456"));
}

TEST_F(ResourceBarTest, TheBarScalesWithTheDisplay)
{
	NUI::InitResourceBar(&bar, parent);
	NUI::SetScreenSizeGlobal(2048, 1536);
	CTextureLog log;
	NUI::DrawResourceBar(&bar, NWorld::SResources(1, 1, 1, 1, 1, 1, 1), &log);
	ASSERT_FALSE(log.drawn.empty());
	const NUI::SResourceBarEntry &wood = bar[0];
	// The log is in display pixels, the entry's rectangles in virtual units. At twice the size the
	// centre (left + right) / 2 becomes left + right: 8 and 40 give 24, drawn at 48.
	EXPECT_NEAR(log.drawn[0].rect.x + log.drawn[0].rect.w / 2, (wood.iconRect.left + wood.iconRect.right), 2);
	EXPECT_NEAR(log.drawn[0].rect.w, 2 * wood.icon->GetTextureWidth(), 0.01);
}

TEST_F(ResourceBarTest, MissingPlaceholdersLeaveTheirWindowsEmpty)
{
	// The screen is passed in place of "ResourceBar", so the placeholders are not found; pictures
	// and amounts must still be made and drawn without them.
	NUI::InitResourceBar(&bar, screen);
	EXPECT_FALSE(bar[0].iconWindow);
	EXPECT_FALSE(bar[0].amountWindow);
	CTextureLog log;
	NUI::DrawResourceBar(&bar, NWorld::SResources(), &log);
	EXPECT_EQ(log.drawn.size(), 14u);
}
} // namespace
