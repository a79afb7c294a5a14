/*
 * Keeps one list of screens, bottom first, and moves the active state along with its last element.
 * Pushing and popping call Activate on the screens that lose or gain the top place.
 * DispatchToScreens walks the same list from the back until a screen handles the message or blocks
 * it. RunAfterLoad works on whatever the list then holds, so it must be refilled through
 * GetScreenList first.
 */
#include "main/screen_stack.h"

namespace
{
TScreenList &Screens()
{
	// Built on first use and never destroyed: screens popped by exit-time
	// code must still find it.
	static TScreenList *screens = new TScreenList;
	return *screens;
}
} // namespace

TScreenList &GetScreenList()
{
	return Screens();
}

void PushScreen(IInterfaceBase *screen)
{
	TScreenList &screens = Screens();
	if (!screens.empty())
		screens.back()->Activate(false);
	screens.push_back(screen);
	screen->Activate(true);
}

void PopScreen()
{
	TScreenList &screens = Screens();
	if (screens.empty())
		return;
	// Deactivation comes before pop_back because the list may hold the last reference, and removal
	// would then destroy the screen.
	screens.back()->Activate(false);
	screens.pop_back();
	if (!screens.empty())
		screens.back()->Activate(true);
}

void PopAllScreens()
{
	TScreenList &screens = Screens();
	while (!screens.empty())
	{
		screens.back()->Activate(false);
		screens.pop_back();
	}
}

IInterfaceBase *GetScreenBelow(IInterfaceBase *screen)
{
	TScreenList &screens = Screens();
	if (!screen)
		return GetTopScreen();
	for (auto it = screens.begin(); it != screens.end(); ++it)
	{
		if (it->GetPtr() != screen)
			continue;
		if (it == screens.begin())
			return nullptr;
		--it;
		return it->GetPtr();
	}
	return nullptr;
}

IInterfaceBase *GetTopScreen()
{
	TScreenList &screens = Screens();
	return screens.empty() ? nullptr : screens.back().GetPtr();
}

bool IsScreenStackEmpty()
{
	return Screens().empty();
}

bool DispatchToScreens(const SGameMessage &message)
{
	TScreenList &screens = Screens();
	if (screens.empty())
		return false;
	auto it = screens.end();
	do
	{
		--it;
		IInterfaceBase *screen = it->GetPtr();
		if (screen->ProcessMessage(message))
			return true;
		// A mouse message declined by a modal top screen ends here and returns true, though nobody
		// handled it.
		if (message.kind != GMK_KEY_WINDOW_EVENT && screen->IsModal())
			return true;
	} while (it != screens.begin());
	return false;
}

void RunAfterLoad()
{
	TScreenList &screens = Screens();
	for (CObj<IInterfaceBase> &screen : screens)
		screen->AfterLoad();
	if (!screens.empty())
		screens.back()->Activate(true);
}
