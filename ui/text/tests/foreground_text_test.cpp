// The foreground text part of the demo records: made by the UI factory from
// its record, the shared prefix put before the record's text, laid out for
// the part's width and drawn where the shared placement puts the measured
// text; and a placed text drawn where its placement puts it.
#include <gtest/gtest.h>

#include "fileio/data_storage.h"
#include "fileio/data_stream.h"
#include "fileio/structure_saver.h"
#include "fileio/resource_db.h"
#include "misc/class_registry.h"
#include "ui/text/foreground_text.h"
#include "ui/text/placed_text.h"
#include "ui/ui_factory.h"
#include "ui/virtual_screen.h"

LINK_REGISTRATION_UNIT(TextRecords)
LINK_REGISTRATION_UNIT(UIPartRecords)
LINK_REGISTRATION_UNIT(UIText)

namespace
{
using namespace NUIText;

// Stands in for the drawing side: counts the calls and keeps the arguments of the last one. The
// parser is a plain pointer, meant for identity checks while the part still holds it.
class CRecordingVisitor : public NUI::IUIVisitor
{
public:
	void DrawText(NUI::IML *parser, const CVec2 &position, const CTRect<float> &clip) override
	{
		++nCalls;
		pParser = parser;
		at = position;
		rect = clip;
	}
	int nCalls = 0;
	NUI::IML *pParser = nullptr;
	CVec2 at;
	CTRect<float> rect;
};

class ForegroundTextTest : public ::testing::Test
{
protected:
	// The cache is emptied before mounting so that records come from this storage, and a failed
	// mount ends the setup there.
	void SetUp() override
	{
		NDb::ClearCache();
		ASSERT_TRUE(NDataStorage::Mount(ENGINE_BINARY_DIR "/data"));
		NDb::PostLoadAll();
		// Half the virtual screen: virtual units are two pixels.
		NUI::SetScreenSizeGlobal(512, 384);
		// With the origin at zero, a virtual coordinate maps to exactly half its value in pixels,
		// which the expected numbers below rely on.
		NUI::SetScreenOriginGlobal(0, 0);
	}
	// Writes the object to memory and reads it back as a new one. Each saver has its own scope, so
	// the writer is destroyed before the stream is rewound and read.
	template <class T> static CObj<T> SaveAndLoad(CObj<T> object)
	{
		CMemoryStream stream;
		{
			CStructureSaver saver(&stream, SAVER_WRITE, TExternalObjects());
			saver.AddObj(1, &object);
		}
		stream.Seek(0);
		CObj<T> loaded;
		{
			CStructureSaver saver(&stream, SAVER_READ, TExternalObjects());
			saver.AddObj(1, &loaded);
		}
		return loaded;
	}
	void TearDown() override
	{
		NDataStorage::Shutdown();
		NDb::ClearCache();
		// Screen size is global state, so it is put back to one pixel per virtual unit for later
		// tests.
		NUI::SetScreenSizeGlobal(1024, 768);
	}
};

// Follows a record from the factory through layout to the visitor, then replaces its text.
TEST_F(ForegroundTextTest, TheRecordsTextIsCentredAtTheTopOfThePart)
{
	const NDb::SForegroundTextString *record = NDb::Get<NDb::SForegroundTextString>(1);
	ASSERT_NE(record, nullptr);
	CObj<NUI::IWindowPart> made = NUI::CreateWindowPart(record);
	CForegroundTextString *part = dynamic_cast<CForegroundTextString *>(made.GetPtr());
	ASSERT_NE(part, nullptr);
	EXPECT_EQ(part->GetDisplayedText(), part->GetPrefix() + record->text->wszText);
	ASSERT_NE(part->GetPlacement(), nullptr);
	// The part spans 100..500 by 200..500 units, which is 50..250 by 100..250 pixels.
	part->SetRect(CVec2(100, 200), CVec2(400, 300));
	NUI::IML *parser = part->GetParser();
	ASSERT_NE(parser, nullptr);
	const CTPoint<int32_t> size = parser->GetSize();
	ASSERT_GT(size.x, 0);
	ASSERT_LT(size.x, 200); // narrower than the part (200 pixels)

	CRecordingVisitor visitor;
	part->Draw(&visitor);
	ASSERT_EQ(visitor.nCalls, 1);
	EXPECT_EQ(visitor.pParser, parser);
	// Centred across the part's 50..250 pixels, at its top (100 pixels).
	EXPECT_NEAR((visitor.rect.left + visitor.rect.right) / 2, 150.0f, 1.0f);
	// Placing goes from pixels to virtual units and back, so the measured size is compared with a
	// tolerance of one pixel.
	EXPECT_NEAR(visitor.rect.GetSizeX(), static_cast<float>(size.x), 1.0f);
	EXPECT_NEAR(visitor.rect.top, 100.0f, 0.5f);
	EXPECT_NEAR(visitor.rect.GetSizeY(), static_cast<float>(size.y), 1.0f);
	EXPECT_EQ(visitor.at.x, visitor.rect.left);
	EXPECT_EQ(visitor.at.y, visitor.rect.top);

	// SetText drops the prefix. Refresh creates the new parser while the part still holds the old
	// one, so the two addresses must differ.
	part->SetText(u"Other");
	EXPECT_EQ(part->GetDisplayedText(), nstl::wstring(u"Other"));
	EXPECT_NE(part->GetParser(), parser);
}

// Checks the opposite corner to the centred case, then the path that draws nothing.
TEST_F(ForegroundTextTest, APlacedTextIsDrawnWhereItsPlacementPutsIt)
{
	CObj<CPlacedText> text = new CPlacedText;
	NDb::SUIPlacement placement;
	placement.horizontal.value = 2; // right
	placement.horizontal.bSet = 1;
	placement.vertical.value = 2; // bottom
	placement.vertical.bSet = 1;
	text->SetPlacement(placement);
	text->SetText(u"Gold");
	// In pixels this is 50..150 by 50..100, so right and bottom alignment must end the text at 150
	// and 100.
	text->SetRect(CTRect<float>(100, 100, 300, 200));
	ASSERT_NE(text->GetParser(), nullptr);
	const CTPoint<int32_t> size = text->GetParser()->GetSize();
	CRecordingVisitor visitor;
	text->Draw(&visitor);
	ASSERT_EQ(visitor.nCalls, 1);
	EXPECT_NEAR(visitor.rect.right, 150.0f, 1.0f);
	EXPECT_NEAR(visitor.rect.bottom, 100.0f, 1.0f);
	EXPECT_NEAR(visitor.rect.GetSizeX(), static_cast<float>(size.x), 1.0f);

	// Without a parser nothing is drawn.
	text->SetText(nstl::wstring());
	// The empty text dropped the parser, so Draw returns before reaching the visitor and the count
	// stays at the 1 from the first draw.
	text->Draw(&visitor);
	EXPECT_EQ(visitor.nCalls, 1);
}
// A loaded part must draw without another Refresh, which shows that the saved parser carries its
// layout.
TEST_F(ForegroundTextTest, TextPartsAreSavedAndLoadedWithTheirLayout)
{
	CObj<NUI::IWindowPart> made = NUI::CreateWindowPart(NDb::Get<NDb::SForegroundTextString>(1));
	CObj<CForegroundTextString> part = dynamic_cast<CForegroundTextString *>(made.GetPtr());
	ASSERT_TRUE(part);
	part->SetRect(CVec2(100, 200), CVec2(400, 300));
	CRecordingVisitor before;
	part->Draw(&before);
	CObj<CForegroundTextString> loadedPart = SaveAndLoad(part);
	ASSERT_TRUE(loadedPart);
	EXPECT_EQ(loadedPart->GetDisplayedText(), part->GetDisplayedText());
	// The placement is reached through the record, so a non-null result shows that the record and
	// its shared part came back too.
	ASSERT_NE(loadedPart->GetPlacement(), nullptr);
	CRecordingVisitor after;
	loadedPart->Draw(&after);
	ASSERT_EQ(after.nCalls, 1);
	// Exact equality is expected because the same rectangle, text size and placement go through
	// the same arithmetic.
	EXPECT_EQ(after.rect, before.rect);

	CObj<CPlacedText> text = new CPlacedText;
	text->SetText(u"Gold");
	text->SetRect(CTRect<float>(100, 100, 300, 200));
	CObj<CPlacedText> loadedText = SaveAndLoad(text);
	ASSERT_TRUE(loadedText);
	EXPECT_EQ(loadedText->GetText(), nstl::wstring(u"Gold"));
	ASSERT_NE(loadedText->GetParser(), nullptr);
	// The loaded parser is a separate object, so the measured widths are compared rather than the
	// pointers.
	EXPECT_EQ(loadedText->GetParser()->GetSize().x, text->GetParser()->GetSize().x);
	// The rectangle came back: a move that keeps the width keeps the layout.
	NUI::IML *parser = loadedText->GetParser();
	// Both rectangles are 200 units wide; had the saved one been lost, the width would count as
	// changed and a new parser would replace this one.
	loadedText->SetRect(CTRect<float>(0, 0, 200, 50));
	EXPECT_EQ(loadedText->GetParser(), parser);
}
} // namespace
