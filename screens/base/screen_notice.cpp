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

void InstallSavedGameNotices()
{
	SetSavedGameNotice([](const nstl::wstring &text, bool) { ShowScreenNotice(text); });
}
} // namespace NUI
