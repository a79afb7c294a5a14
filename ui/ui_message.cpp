/*
 * Maps message names to handler functions in one process-wide table and supplies three handlers
 * that act on a named child of the processing window. They return false when that child is not
 * found, which lets a sender try elsewhere. The built-in names can be found only after
 * RegisterUIMessageHandlers has run.
 */
#include "ui/ui_message.h"

#include "misc/nstl/hash_map.h"
#include "ui/window.h"

namespace NUI
{
namespace
{
// Names hash as h = h * 5 + c over their characters taken as signed values.
struct SNameHash
{
	size_t operator()(const nstl::string &name) const
	{
		// Unsigned arithmetic wraps on long names. "AB" gives 65 * 5 + 66 = 391, while a byte of
		// 0xFF counts as -1.
		uint32_t h = 0;
		for (char c : name)
			h = h * 5 + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(c)));
		return h;
	}
};
using THandlerTable = nstl::hash_map<nstl::string, TUIMessageHandler, SNameHash>;

THandlerTable &Table()
{
	static THandlerTable table(10);
	return table;
}

CWindow *FindTarget(const SUIMessage &message, CWindow *window)
{
	return dynamic_cast<CWindow *>(window->GetChild(message.szWindow, false));
}

bool ShowWindow(const SUIMessage &message, CWindow *window)
{
	CWindow *child = FindTarget(message, window);
	if (child)
		child->Show(message.nParameter != 0);
	return child != nullptr;
}

bool SetFocus(const SUIMessage &message, CWindow *window)
{
	CWindow *child = FindTarget(message, window);
	if (!child)
		return false;
	// Zero takes the focus from the processing window itself, not from the child, yet the child
	// must exist.
	if (message.nParameter != 0)
		child->SetFocus(true);
	else
		window->SetFocus(false);
	return true;
}

bool EnableWindow(const SUIMessage &message, CWindow *window)
{
	CWindow *child = FindTarget(message, window);
	if (child)
		child->Enable(message.nParameter != 0);
	return child != nullptr;
}
} // namespace

void SetUIMessageHandler(const nstl::string &name, TUIMessageHandler handler) { Table()[name] = handler; }

TUIMessageHandler FindUIMessageHandler(const nstl::string &name)
{
	THandlerTable &table = Table();
	// find is used because operator[] would add an empty entry for an unknown name.
	auto it = table.find(name);
	return it != table.end() ? it->second : nullptr;
}

void RegisterUIMessageHandlers()
{
	SetUIMessageHandler("UI_SHOW_WINDOW", &ShowWindow);
	SetUIMessageHandler("UI_SET_FOCUS", &SetFocus);
	SetUIMessageHandler("UI_ENABLE_WINDOW", &EnableWindow);
}
} // namespace NUI
