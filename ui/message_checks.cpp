#include "ui/message_checks.h"

#include "script/script_host.h"
#include "ui/widget_interfaces.h"
#include "ui/window.h"

namespace NUI
{
namespace
{
// Inside the named parent when there is one and it has the window, else
// anywhere among the screen's visible windows.
IWindow *FindCheckedWindow(IScreen *screen, const nstl::string &window, const nstl::string &parentName)
{
	if (!screen)
		return nullptr;
	if (!parentName.empty())
		if (IWindow *parent = screen->FindVisibleWindow(parentName, true))
			if (IWindow *found = parent->GetVisibleChild(window, true))
				return found;
	return screen->FindVisibleWindow(window, true);
}
} // namespace

int32_t CCheckIsWindowEnabled::Check(IScreen *screen, IScriptWrapper *, IProgrammedReactionsAndChecks *)
{
	if (!pRecord)
		return 0;
	IWindow *window = FindCheckedWindow(screen, pRecord->szWindow, pRecord->szParent);
	return window && window->IsEnabled() && window->IsVisible() ? 1 : 0;
}

int32_t CCheckIsWindowVisible::Check(IScreen *screen, IScriptWrapper *, IProgrammedReactionsAndChecks *)
{
	if (!pRecord)
		return 0;
	IWindow *window = FindCheckedWindow(screen, pRecord->szWindow, pRecord->szParent);
	return window && window->IsVisible() ? 1 : 0;
}

int32_t CCheckIsTabActive::Check(IScreen *screen, IScriptWrapper *, IProgrammedReactionsAndChecks *)
{
	if (!pRecord || !screen)
		return 0;
	IWindow *visible = screen->FindVisibleWindow(pRecord->szTabControl, true);
	if (!visible || !visible->IsVisible())
		return 0;
	const ITabControl *tabs = dynamic_cast<ITabControl *>(screen->FindWindow(pRecord->szTabControl, true));
	return tabs && tabs->GetActiveTab() == pRecord->nTab ? 1 : 0;
}

int32_t CCheckRunScript::Check(IScreen *, IScriptWrapper *script, IProgrammedReactionsAndChecks *)
{
	if (!pRecord || !script)
		return 0;
	return script->RunString(pRecord->szScript.c_str(), false);
}

int32_t CCheckPreprogrammed::Check(IScreen *, IScriptWrapper *, IProgrammedReactionsAndChecks *owner)
{
	if (!pRecord || !owner)
		return 0;
	return owner->RunProgrammedCheck(pRecord->szName);
}
} // namespace NUI
