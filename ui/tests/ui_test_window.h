/*
 * Combines a window and a screen in one object, so a tree built from records can run without a
 * real screen. Window calls go on to NUI::CWindow, while mouse calls, state sequences and named
 * reactions also leave a line of text in one log shared by every window. That log outlives a
 * single test, so a test must empty it before comparing. The record copy exists once InitByDesc
 * has run.
 */
#pragma once
// A plain window for the window-tree tests, registered under the plain
// window's class id so that the demo records build it. It logs every mouse
// call it gets, accepts presses when it has no children, and as the root of
// a tree it is the screen: it logs the states and reactions it is asked to run.
#include <string>
#include <vector>

#include "fileio/bin_saver.h"
#include "ui/window.h"

namespace NUITest
{
// A screen that does nothing: the tests override what they watch.
class CIdleScreen : public NUI::IScreen
{
public:
	void Activate(bool) override {}
	void SetViews(CObjectBase *, CObjectBase *, CObjectBase *) override {}
	CObjectBase *GetGameView() const override { return nullptr; }
	void UpdateScreenSize() override {}
	void SetTextViewValue(const nstl::string &, const nstl::wstring &) override {}
	bool RunReactionRecord(const nstl::string &, const NDb::SMessageReactionBase *) override { return false; }
	bool RunProgrammedReaction(const nstl::string &, const nstl::string &) override { return false; }
	void ReverseSequence(int32_t) override {}
	void StopNamedSequence(const nstl::string &) override {}
	void SetNamedSequence(const nstl::string &, const NDb::SUIStateSequence &, bool) override {}
	void CopyNamedSequence(const nstl::string &, const NDb::SUIStateSequence &) override {}
	void SetProgrammedReaction(const nstl::string &, NUI::IMessageReactionK4 *) override {}
	void RegisterForSegment(NUI::IWindow *, bool) override {}
	bool IsRegisteredForSegment(NUI::IWindow *) const override { return false; }
	NUI::IWindow *CreateWindow(const NDb::SUIDesc *) override { return nullptr; }
	NUI::IWindow *FindWindow(const nstl::string &, bool) override { return nullptr; }
	NUI::IWindow *FindVisibleWindow(const nstl::string &, bool) override { return nullptr; }
	void ShowTooltip(int32_t) override {}
	void RepositionWindow(NUI::CWindow *) override {}
	NUI::IButtonGroup *GetButtonGroup(int32_t, NUI::IWindow *, NUI::IWindow *) override { return nullptr; }
};

// The static inside an inline function gives the whole program one vector, built on the first
// call. It is returned by reference, so a test can clear it or swap it out.
inline std::vector<std::string> &Log()
{
	static std::vector<std::string> log;
	return log;
}

class CTestWindow : public NUI::CWindow, public CIdleScreen
{
	OBJECT_BASIC_METHODS(CTestWindow);

public:
	NDb::SWindow *GetInstanceDesc() const override { return pCopy.GetPtr(); }
	void InitByDesc(const NDb::SUIDesc *record) override
	{
		const NDb::SWindowSimple *simple = dynamic_cast<const NDb::SWindowSimple *>(record);
		// The clone keeps edits made through GetInstanceDesc out of the record that other windows
		// are built from. A null record, or one of another kind, leaves both simple and pCopy
		// null.
		pCopy = simple ? dynamic_cast<NDb::SWindowSimple *>(simple->Clone()) : nullptr;
		InitWindowByDesc(simple);
	}

	bool OnButtonDown(const CVec2 &point, int32_t button) override
	{
		Write("down", point, button);
		// Logging comes before the base call, so a parent's line precedes its children's. The base
		// answer counts first; an enabled window without children accepts the press even if the
		// base refuses it.
		return NUI::CWindow::OnButtonDown(point, button) || (IsEnabled() && GetChildCount() == 0);
	}
	bool OnButtonUp(const CVec2 &point, int32_t button) override
	{
		Write("up", point, button);
		return NUI::CWindow::OnButtonUp(point, button) || (IsEnabled() && GetChildCount() == 0);
	}
	bool OnMouseMove(const CVec2 &point, int32_t mask) override
	{
		Write("move", point, mask);
		return NUI::CWindow::OnMouseMove(point, mask);
	}

	void Init(const NDb::SWindow *, CObjectBase *) override {}
	void Reposition(const CTRect<float> &rect) override { NUI::CWindow::Reposition(rect); }
	bool ProcessUIMessage(const NUI::SUIMessage &message) override { return NUI::CWindow::ProcessUIMessage(message); }
	int32_t StartSequence(const NDb::SUIStateSequence &states, NUI::CWindow *window) override
	{
		Log().push_back("states " + std::to_string(states.states.size()) + " on " + window->GetName().c_str());
		// A fixed nonzero number that a test can recognise when it returns as waitFor, logged as
		// "after 7".
		return 7;
	}
	void RunNamedReaction(
		const nstl::string &name, NUI::CWindow *window, NUI::SWindowContext *, bool forward, int32_t waitFor) override
	{
		Log().push_back(std::string("reaction ") + name.c_str() + " for " + window->GetName().c_str() + " forward " +
			std::to_string(forward) + " after " + std::to_string(waitFor));
	}

	int Serialize(IBinSaver &saver) override
	{
		saver.AddBase<NUI::CWindow>(this);
		// The same calls save and load, so the id 2 must stay the same in both directions.
		saver.AddObj(2, &pCopy);
		return 0;
	}

private:
	void Write(const char *what, const CVec2 &point, int32_t value)
	{
		char text[96];
		// %g drops trailing zeros, so a press at (382, 494) with button 1 logs "OkButton down
		// 382,494 1". Text beyond 95 characters is cut off.
		snprintf(text, sizeof(text), "%s %s %g,%g %d", GetName().c_str(), what, point.x, point.y, value);
		Log().push_back(text);
	}

	CObj<NDb::SWindowSimple> pCopy;
};
} // namespace NUITest
