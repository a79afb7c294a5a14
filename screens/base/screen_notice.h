#pragma once
// Short notices to the player over the screen on top (a save written or
// refused, a game loaded, a button that does nothing here): a message box
// with an OK button, as the game shows its other messages, or a passing
// notice where a box would only hold the game up.
#include <cstdint>

#include "misc/nstl/string.h"

namespace NUI
{
// The id of the notices' boxes, which no screen answers.
constexpr int32_t SCREEN_NOTICE_BOX_ID = 0x2D150A00;

class IWindow;

// Shows the text over the window; false without one.
bool ShowNotice(IWindow *window, const nstl::wstring &text);
// Shows the text over the top screen; false when no screen can show it.
bool ShowScreenNotice(const nstl::wstring &text);
// Shows the text as the top screen's passing notice, which holds nothing up;
// false when no screen can show it.
bool ShowScreenNoticeText(const nstl::wstring &text);
// The saves and loads of the shell tell a failure through ShowScreenNotice,
// a success through ShowScreenNoticeText.
void InstallSavedGameNotices();
} // namespace NUI
