#include "screens/lobby/join_screen.h"

#include <string>

#include "console/console_registry.h"
#include "gfx/frame.h"
#include "main/screen_stack.h"
#include "misc/string_utils.h"
#include "screens/base/cursor_interface.h"
#include "screens/base/screen_notice.h"
#include "screens/base/ui_visitor.h"
#include "ui/ml_parser.h"

namespace NUI
{
namespace
{
// A notice or a box line: long enough for an address and a reason.
constexpr size_t JOIN_TEXT_LENGTH = 240;

// Said to the player as it stands: without mark-up, as one sentence.
nstl::wstring Sentence(std::string text)
{
	if (!text.empty() && text[0] >= 'a' && text[0] <= 'z')
		text[0] = static_cast<char>(text[0] - 'a' + 'A');
	if (!text.empty() && text.back() != '.')
		text += '.';
	return MakeSafeMarkupText(NStr::ToWideString(nstl::string(text.c_str())), JOIN_TEXT_LENGTH);
}

void QueueJoinScreen(NWorld::CClientJoin *join) { PushInterfaceCommand(new CCreateJoinScreen(join)); }
} // namespace

CJoinScreen::CJoinScreen() { AddMemFunObserver<CJoinScreen>("close_window", &CJoinScreen::OnGiveUp); }

bool CJoinScreen::Init() { return CreateScreenWindow(SCREEN_RECORD, {}); }

void CJoinScreen::SetJoin(NWorld::CClientJoin *join) { pJoin = join; }

nstl::wstring CJoinScreen::MakeNotice() const
{
	if (!pJoin || bClosing)
		return nstl::wstring();
	const std::string address(pJoin->GetAddress().c_str());
	const std::string waited = std::to_string(pJoin->GetWaitedMs() / 1000) + " s";
	// Two lines: one line would run past the screen's width.
	if (pJoin->GetStage() == NWorld::CClientJoin::JOIN_WAITING)
		return Sentence("Joined the game at " + address) + u"<br>" +
			Sentence("Waiting for the host to start it: " + waited + ". Press Esc to leave");
	return Sentence("Joining the game at " + address) + u"<br>" + Sentence("Asking the host: " + waited + ". Press Esc to give up");
}

void CJoinScreen::Close(const nstl::wstring &text)
{
	if (bClosing)
		return;
	bClosing = true;
	// Released now: the connection tells the host at once that this machine goes.
	pJoin = nullptr;
	DropNoticeText();
	PushInterfaceCommand(NewCICCloseInterface());
	// The program ends with its last screen: a wait begun without one comes
	// back to the menu.
	if (GetScreenBelow(this) == nullptr)
		NGlobal::ProcessCommandLine(u"mainmenu");
	PushInterfaceCommand(new CShowJoinEnd(text));
}

bool CJoinScreen::OnGiveUp(const SGameMessage &)
{
	if (!pJoin || bClosing)
		return true;
	const std::string address(pJoin->GetAddress().c_str());
	const bool joined = pJoin->GetStage() == NWorld::CClientJoin::JOIN_WAITING;
	Close(Sentence(joined ? "You left the game at " + address + " before it started"
						  : "You gave up joining the game at " + address));
	return true;
}

void CJoinScreen::Step(bool active)
{
	if (!bClosing)
	{
		if (!pJoin)
			Close(Sentence("The join was not kept: give \"connect\" again"));
		else
		{
			// Served also while the program is in the background: the host
			// starts the game whether or not this window is the active one.
			NWorld::SNetworkGame game;
			switch (pJoin->Pass(&game))
			{
			case NWorld::CClientJoin::JOIN_STARTED:
				// The adventure screen's command pops this screen with every other.
				bClosing = true;
				pJoin = nullptr;
				DropNoticeText();
				NWorld::QueueNetworkAdventureScreen(game);
				break;
			case NWorld::CClientJoin::JOIN_FAILED:
				Close(Sentence(std::string(pJoin->GetFailure().c_str())));
				break;
			default:
				HoldNoticeText(MakeNotice());
				break;
			}
		}
	}
	if (active && NGfx::IsDeviceReady())
		CBaseScreen::Step(active);
}

void CJoinScreen::UpdateInterface()
{
	if (ICursor *cursor = GetCursor())
		cursor->SetKind(CURSOR_KIND);
}

void CJoinScreen::Draw(bool active)
{
	if (!active || !NGfx::IsDeviceReady())
		return;
	// The screen the join began from goes on showing under the notice.
	if (CBaseScreen *below = dynamic_cast<CBaseScreen *>(GetScreenBelow(this)))
		below->Draw(active);
	if (view2D)
		BeginView2D();
	CBaseScreen::Draw(active);
}

void CCreateJoinScreen::Exec()
{
	CObj<CJoinScreen> screen = new CJoinScreen();
	screen->Init();
	screen->SetJoin(pJoin);
	PushScreen(screen);
}

void CShowJoinEnd::Exec() { ShowScreenNotice(nstl::wstring(u"<center>") + text); }

int CShowJoinEnd::Serialize(IBinSaver &saver)
{
	saver.Add(2, &text);
	return 0;
}

void InstallJoinScreen() { NWorld::SetConnectWait(&QueueJoinScreen); }
} // namespace NUI
