#include "ui/message_checks.h"

#include <cmath>

#include "script/script_api.h"
#include "script/script_value.h"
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
// Scripts run on the host's scheduler, so the check's text runs inside a
// function whose first result lands in a global, and the host is stepped
// once. The global keeps -1 when the run fails before it returns.
int32_t RunCheckScript(IScriptWrapper *host, const nstl::string &text)
{
	NScript::CScriptWrapper *wrapper = dynamic_cast<NScript::CScriptWrapper *>(host);
	if (!wrapper)
		return host->RunString(text.c_str(), false);
	const char *const RESULT = "UICheckResult";
	nstl::string chunk = RESULT;
	chunk += " = -1\nlocal check = function()\n";
	chunk += text;
	chunk += "\nend\n";
	chunk += RESULT;
	chunk += " = check()\n";
	if (!wrapper->RunBuffer(chunk.c_str()))
		return -1;
	wrapper->Step();
	NScript::lua_State *L = wrapper->GetState();
	const int32_t top = NScript::lua_gettop(L);
	NScript::lua_getglobal(L, RESULT);
	int32_t result = 0;
	if (NScript::lua_type(L, -1) == NScript::LUA_TNUMBER)
	{
		const double value = std::trunc(NScript::lua_tonumber(L, -1));
		result = value > -2147483648.0 && value < 2147483648.0 ? static_cast<int32_t>(value) : 0;
	}
	NScript::lua_settop(L, top);
	return result;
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
	return RunCheckScript(script, pRecord->szScript);
}

int32_t CCheckPreprogrammed::Check(IScreen *, IScriptWrapper *, IProgrammedReactionsAndChecks *owner)
{
	if (!pRecord || !owner)
		return 0;
	return owner->RunProgrammedCheck(pRecord->szName);
}
} // namespace NUI
