// Another player of a network game has left: whatever screen is on top says
// so in a message box, since the console that also says it is mostly closed.
#include "screens/base/base_screen.h"
#include "screens/base/tests/plain_screen_test_support.h"
#include "screens/boxes/message_box.h"
#include "screens/boxes/tests/boxes_screen_fixture.h"
#include "world/state/transceiver_interface.h"

LINK_REGISTRATION_UNIT(TextRecords)
LINK_REGISTRATION_UNIT(UIWindowRecords)
LINK_REGISTRATION_UNIT(UIPartRecords)
LINK_REGISTRATION_UNIT(UIWidgetRecords)
LINK_REGISTRATION_UNIT(UIScreen)
LINK_REGISTRATION_UNIT(UIText)
LINK_REGISTRATION_UNIT(Widgets)
LINK_REGISTRATION_UNIT(ScreenBoxes)

namespace NPlayerLeftBoxTest
{
namespace
{
using NPlainScreenTest::CPlainScreen;
using NBoxesTest::BoxesScreenTest;

TEST_F(BoxesScreenTest, APlayerWhoLeftIsNamedInABoxOnTheScreenOnTop)
{
	CObj<CPlainScreen> plain = new CPlainScreen();
	plain->SetWindow(screen);
	// As the lock-step transceiver posts it: player 2, client 1.
	NInput::PostEvent(NWorld::PLAYER_LEFT_MESSAGE, 2, 1);
	SGameMessage message;
	ASSERT_TRUE(NInput::GetMessage(&message));
	EXPECT_TRUE(plain->ProcessMessage(message));
	auto *box = dynamic_cast<NUI::CWindowMessageBox *>(screen->FindWindow("MessageBox", false));
	ASSERT_NE(box, nullptr);
	EXPECT_EQ(box->GetTextWindow(0)->GetTextRef(),
		nstl::wstring(u"<center>Player 2 has left the game.<br>The game goes on without that player."));
	EXPECT_TRUE(box->GetOkButton()->IsVisible());
	EXPECT_FALSE(box->GetCancelButton()->IsVisible());
}
} // namespace
} // namespace NPlayerLeftBoxTest
