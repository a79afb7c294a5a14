// The outcome of a save or a load on the screen on top: a failure in a box
// that waits for an answer, a success as a passing notice that holds nothing
// up, leaves by itself and is not written into the screen's saved state.
#include <string>

#include "fileio/data_stream.h"
#include "fileio/structure_saver.h"
#include "main/saved_games.h"
#include "screens/base/base_screen.h"
#include "screens/base/screen_notice.h"
#include "screens/base/tests/plain_screen_test_support.h"
#include "screens/boxes/message_box.h"
#include "screens/boxes/tests/boxes_screen_fixture.h"

LINK_REGISTRATION_UNIT(TextRecords)
LINK_REGISTRATION_UNIT(UIWindowRecords)
LINK_REGISTRATION_UNIT(UIPartRecords)
LINK_REGISTRATION_UNIT(UIWidgetRecords)
LINK_REGISTRATION_UNIT(UIScreen)
LINK_REGISTRATION_UNIT(UIText)
LINK_REGISTRATION_UNIT(Widgets)
LINK_REGISTRATION_UNIT(ScreenBoxes)

namespace NSavedGameNoticeTest
{
namespace
{
using NPlainScreenTest::CPlainScreen;

// The base part as a save writes it.
std::string SavedBytes(CPlainScreen *screen)
{
	CMemoryStream stream;
	{
		CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_WRITE);
		screen->Serialize(*saver);
	}
	return std::string(stream.GetBuffer(), static_cast<size_t>(stream.GetSize()));
}

class SavedGameNoticeTest : public NBoxesTest::BoxesScreenTest
{
protected:
	void SetUp() override
	{
		NBoxesTest::BoxesScreenTest::SetUp();
		PopAllScreens();
		plain = new CPlainScreen();
		plain->SetWindow(screen);
		plain->SetTime(5000);
		PushScreen(plain);
		NUI::InstallSavedGameNotices();
		notice = SetSavedGameNotice(nullptr);
	}
	void TearDown() override
	{
		PopAllScreens();
		plain = nullptr;
		NBoxesTest::BoxesScreenTest::TearDown();
	}
	NUI::IWindow *Box() const { return screen->FindWindow("MessageBox", false); }

	CObj<CPlainScreen> plain;
	TSavedGameNotice notice = nullptr;
};

TEST_F(SavedGameNoticeTest, ASuccessFloatsByWithoutABoxAndIsNotSaved)
{
	ASSERT_NE(notice, nullptr);
	const std::string before = SavedBytes(plain);
	notice(u"Game saved: quick", false);
	EXPECT_EQ(Box(), nullptr) << "nothing waits for an answer";
	EXPECT_TRUE(plain->GetNoticeText().IsShown(5000));
	EXPECT_EQ(plain->GetNoticeText().GetText(), nstl::wstring(u"Game saved: quick"));
	EXPECT_EQ(SavedBytes(plain), before) << "the next save does not carry the notice";
	EXPECT_TRUE(plain->GetNoticeText().IsShown(5000 + NUI::MESSAGE_DURATION - 1));
	EXPECT_FALSE(plain->GetNoticeText().IsShown(5000 + NUI::MESSAGE_DURATION)) << "it leaves by itself";
	// A later success takes the place of the one shown.
	plain->SetTime(6000);
	notice(u"Game loaded: quick", false);
	EXPECT_EQ(plain->GetNoticeText().GetText(), nstl::wstring(u"Game loaded: quick"));
	EXPECT_TRUE(plain->GetNoticeText().IsShown(6000 + NUI::MESSAGE_DURATION - 1));
}

TEST_F(SavedGameNoticeTest, AFailureIsABoxOverTheScreen)
{
	notice(u"Can't write saved game Saves/slot.sav", true);
	auto *box = dynamic_cast<NUI::CWindowMessageBox *>(Box());
	ASSERT_NE(box, nullptr);
	EXPECT_EQ(box->GetTextWindow(0)->GetTextRef(), nstl::wstring(u"Can't write saved game Saves/slot.sav"));
	EXPECT_FALSE(plain->GetNoticeText().IsShown(5000));
}
} // namespace
} // namespace NSavedGameNoticeTest
