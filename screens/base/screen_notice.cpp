#include "screens/base/screen_notice.h"

#include "main/saved_games.h"
#include "main/screen_stack.h"
#include "screens/base/base_screen.h"
#include "screens/boxes/message_box.h"

namespace NUI
{
bool ShowNotice(IWindow *window, const nstl::wstring &text)
{
	return window != nullptr && ShowMessageBox(window, text, SCREEN_NOTICE_BOX_ID, 0, CWindowMessageBox::BUTTON_OK) != nullptr;
}

bool ShowScreenNotice(const nstl::wstring &text)
{
	CBaseScreen *screen = dynamic_cast<CBaseScreen *>(GetTopScreen());
	return screen != nullptr && ShowNotice(screen->GetScreenWindow(), text);
}

bool ShowScreenNoticeText(const nstl::wstring &text)
{
	CBaseScreen *screen = dynamic_cast<CBaseScreen *>(GetTopScreen());
	if (screen == nullptr)
		return false;
	screen->ShowNoticeText(text);
	return true;
}

void InstallSavedGameNotices()
{
	// A box over the map holds the game until it is answered: only a save or
	// a load that failed is worth that; a success floats by.
	SetSavedGameNotice([](const nstl::wstring &text, bool failed) {
		if (failed)
			ShowScreenNotice(text);
		else
			ShowScreenNoticeText(text);
	});
}
} // namespace NUI
