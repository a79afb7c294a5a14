#pragma once
// The shell's screen stack. The top screen is stepped every frame and sees
// input first; pushing and popping tell the screens concerned whether they
// are the top one. The stack holds owning references, so popping the last
// reference to a screen destroys it.
#include "main/game_message.h"
#include "misc/nstl/list.h"
#include "misc/object_base.h"

// A screen on the stack. The object base is virtual so that a screen may
// implement several interfaces over one object; references to a screen are
// taken through it.
class IInterfaceBase : public virtual CObjectBase
{
public:
	// false when the screen stops being the top one, true when it becomes it.
	virtual void Activate(bool becomesTop) = 0;
	// The top screen's work of one frame, drawing included.
	virtual void Step(bool active) = 0;
	// true when the screen handled the message.
	virtual bool ProcessMessage(const SGameMessage &message) = 0;
	virtual void RebindViews() {}
	// Called after a saved game was loaded, bottom screen first.
	virtual void AfterLoad() {}
	// Whether what a saved game gave the screen can be used, asked before the
	// load touches the running game: a damaged save can build shapes the game
	// never makes (a window that is its own ancestor).
	virtual bool IsSoundAfterLoad() { return true; }
	// A modal screen stops mouse and device messages from reaching the screens below.
	virtual bool IsModal() { return true; }
};

using TScreenList = nstl::list<CObj<IInterfaceBase>>;

// Deactivates the old top, puts the screen on top and activates it.
void PushScreen(IInterfaceBase *screen);
// Deactivates and removes the top screen, then activates the one below. Does
// nothing on an empty stack.
void PopScreen();
// Deactivates and removes every screen, top first; none is activated on the way.
void PopAllScreens();
// The screen directly below screen; null for the bottom one or a screen not
// on the stack. Given null, the top screen.
IInterfaceBase *GetScreenBelow(IInterfaceBase *screen);
IInterfaceBase *GetTopScreen();
bool IsScreenStackEmpty();
// Offers the message to the screens from the top down. Stops at the first
// screen that handles it, or, for anything but key and character messages,
// at the first modal one. Returns whether it was stopped.
bool DispatchToScreens(const SGameMessage &message);
// After a saved game was read: AfterLoad on every screen bottom first, then
// Activate(true) on the top one.
void RunAfterLoad();
// The stack itself, bottom first, for saving and loading it with the game.
TScreenList &GetScreenList();
