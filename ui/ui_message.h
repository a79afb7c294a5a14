#pragma once
// UI messages: named commands with a target window name and an integer,
// delivered down a window tree. A process-wide table maps names to handlers;
// "UI_SHOW_WINDOW", "UI_SET_FOCUS" and "UI_ENABLE_WINDOW" are built in.
#include <cstdint>

#include "misc/nstl/string.h"

namespace NUI
{
class CWindow;

struct SUIMessage
{
	nstl::string szMessage;
	nstl::string szWindow;
	int32_t nParameter = 0;
};

// Returns true when it handled the message for the processing window.
using TUIMessageHandler = bool (*)(const SUIMessage &message, CWindow *window);

void SetUIMessageHandler(const nstl::string &name, TUIMessageHandler handler);
// Null when the name has no handler.
TUIMessageHandler FindUIMessageHandler(const nstl::string &name);
// Enters the built-in handlers, replacing entries of the same names.
void RegisterUIMessageHandlers();
} // namespace NUI
