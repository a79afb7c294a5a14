// The enemy-turn box from its record: placed, named and hidden when made,
// its caption for the player whose turn it is, and its bar cut (not
// stretched) at the progress with the marker at the bar's end.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "scene2d/rect_list.h"
#include "screens/minimap/enemy_turn_box.h"
#include "screens/minimap/tests/minimap_test_world.h"
#include "widgets/background.h"
#include "widgets/text_view_interface.h"
#include "world/kingdom/player.h"

LINK_REGISTRATION_UNIT(UIWindowRecords)
LINK_REGISTRATION_UNIT(UIPartRecords)
LINK_REGISTRATION_UNIT(UIWidgetRecords)
LINK_REGISTRATION_UNIT(UIContainerRecords)
LINK_REGISTRATION_UNIT(UIScreen)
LINK_REGISTRATION_UNIT(Widgets)

namespace
{
constexpr float BAR_WIDTH = 512, BAR_HEIGHT = 48, MARKER_WIDTH = 16, MARKER_HEIGHT = 48;

CVec2 PictureSizes(NDb::CResource *texture)
{
	const int32_t record = texture != nullptr ? texture->GetRecordNumber() : 0;
	if (record == NUI::CEnemyTurnBox::BAR_PICTURE)
		return CVec2(BAR_WIDTH, BAR_HEIGHT);
	if (record == NUI::CEnemyTurnBox::MARKER_PICTURE)
		return CVec2(MARKER_WIDTH, MARKER_HEIGHT);
	return CVec2(64, 64);
}

// Notes the rectangles drawn from the bar and marker pictures.
class CPictureVisitor : public NUI::IUIVisitor
{
public:
	void DrawElement(NDb::CResource *texture, int32_t, const SRectList &rects) override
	{
		const int32_t record = texture != nullptr ? texture->GetRecordNumber() : 0;
		if (record == NUI::CEnemyTurnBox::BAR_PICTURE)
			bars.insert(bars.end(), rects.rects.begin(), rects.rects.end());
		else if (record == NUI::CEnemyTurnBox::MARKER_PICTURE)
			markers.insert(markers.end(), rects.rects.begin(), rects.rects.end());
	}
	std::vector<SRectList::SRect> bars, markers;
};


class EnemyTurnBox : public NMinimapTest::CMinimapWorldTest
{
protected:
	void SetUp() override
	{
		NMinimapTest::CMinimapWorldTest::SetUp();
		if (IsSkipped() || HasFatalFailure())
			return;
		previousSizes = NWidgets::SetTextureSizeSource(&PictureSizes);
		box = NUI::CreateEnemyTurnBox(screen);
		ASSERT_TRUE(box);
		box->Show(true);
	}
	void TearDown() override
	{
		box = nullptr;
		NWidgets::SetTextureSizeSource(previousSizes);
		NMinimapTest::CMinimapWorldTest::TearDown();
	}
	nstl::wstring Caption() const
	{
		auto *text = dynamic_cast<NWidgets::ITextView *>(box->GetChild("Text", false));
		return text != nullptr ? text->GetViewText() : nstl::wstring(u"(no text)");
	}

	NWidgets::TTextureSizeSource previousSizes = nullptr;
	CObj<NUI::CEnemyTurnBox> box;
};

TEST_F(EnemyTurnBox, MadeHiddenAtItsPlaceWithThePlaceholderCaption)
{
	CObj<NUI::CEnemyTurnBox> made = NUI::CreateEnemyTurnBox(screen);
	EXPECT_FALSE(made->IsVisible());
	EXPECT_EQ(made->GetName(), "EnemyTurn");
	EXPECT_EQ(made->GetParent(), screen.GetPtr());
	const CTRect<int32_t> place = made->GetPlacementRect();
	EXPECT_EQ(place.left, 256);
	EXPECT_EQ(place.top, 621);
	EXPECT_EQ(place.right - place.left, 512);
	EXPECT_EQ(place.bottom - place.top, 64);
	EXPECT_EQ(made->GetProgress(), 0.0f);
	EXPECT_EQ(Caption(), nstl::wstring(u"<center>Some Player"));
}

TEST_F(EnemyTurnBox, TheCaptionNamesThePlayerWhoseTurnItIs)
{
	box->SetTurn(setup.players[1], nullptr);
	EXPECT_EQ(Caption(), nstl::wstring(u"<font face=TahomaBold size=24><color=FFFFFE19><center> Player 2 turn"));
	// Without a live progress source the progress stays.
	box->SetProgress(0.25f);
	box->SetTurn(setup.players[0], nullptr);
	EXPECT_EQ(box->GetProgress(), 0.25f);
	EXPECT_EQ(Caption(), NUI::MakeEnemyTurnText(1));
}

// Progress 0 (or outside (0, 1], or not a number) draws no bar; 1 the full
// bar without a marker; between, the bar's left part up to the progress
// from the same part of the picture, and the marker centred on its end.
TEST_F(EnemyTurnBox, TheBarIsCutAtTheProgress)
{
	const struct
	{
		float progress;
		bool bar;
		bool marker;
	} cases[] = {{0, false, false}, {-0.5f, false, false}, {1.5f, false, false}, {NAN, false, false}, {1, true, false},
		{0.25f, true, true}, {0.5f, true, true}};
	const CTRect<float> rect = box->GetScreenRect();
	const float width = rect.right - rect.left;
	for (const auto &test : cases)
	{
		box->SetProgress(test.progress);
		CPictureVisitor visitor;
		box->Draw(&visitor);
		ASSERT_EQ(visitor.bars.size(), test.bar ? 1u : 0u) << test.progress;
		ASSERT_EQ(visitor.markers.size(), test.marker ? 1u : 0u) << test.progress;
		if (test.bar)
		{
			const SRectList::SRect &bar = visitor.bars[0];
			EXPECT_FLOAT_EQ(bar.x, rect.left);
			EXPECT_FLOAT_EQ(bar.y, rect.top);
			EXPECT_FLOAT_EQ(bar.w, width * test.progress);
			EXPECT_FLOAT_EQ(bar.h, rect.bottom - rect.top);
			EXPECT_FLOAT_EQ(bar.srcLeft, 0);
			EXPECT_FLOAT_EQ(bar.srcRight, BAR_WIDTH * test.progress);
			EXPECT_FLOAT_EQ(bar.srcBottom, BAR_HEIGHT);
		}
		if (test.marker)
		{
			const SRectList::SRect &marker = visitor.markers[0];
			EXPECT_FLOAT_EQ(marker.x, rect.left + width * test.progress - MARKER_WIDTH / 2);
			EXPECT_FLOAT_EQ(marker.y, rect.top);
			EXPECT_FLOAT_EQ(marker.w, MARKER_WIDTH);
			EXPECT_FLOAT_EQ(marker.h, MARKER_HEIGHT);
			EXPECT_FLOAT_EQ(marker.srcRight, MARKER_WIDTH);
		}
	}
	// A hidden box draws nothing.
	box->SetProgress(0.5f);
	box->Show(false);
	CPictureVisitor hidden;
	box->Draw(&hidden);
	EXPECT_TRUE(hidden.bars.empty());
}
} // namespace
