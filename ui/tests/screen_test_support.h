/*
 * Builds an in-memory screen for the UI tests and the probe controls that stand in it.
 * MakeScreenRecords fills the record tables first. After the post-load pass, UseProbeClasses
 * points each window record at a probe class, so that windows made from those records are probes.
 * While a test runs, the probes and CTestOwner append lines to the one list behind Log(), and the
 * reaction records set global variables such as "ui_branch" that name the path taken. STestScreen
 * carries the reactions, script and sequences that the window screen looks up by name.
 */
#pragma once
// A small screen built from records made in code: a panel with a button, a
// tab control, an edit line and a text view with a tooltip, a window the
// sequences slide, a hidden window, reactions, checks, state records, a
// tooltip context and the screen's script. The controls are probes that
// implement the interfaces the framework calls and log what they are told.
#include <string>
#include <utility>
#include <vector>

#include "fileio/bin_saver.h"
#include "fileio/resource_db.h"
#include "misc/class_registry.h"
#include "ui/ui_factory.h"
#include "ui/ui_message.h"
#include "ui/widget_interfaces.h"
#include "ui/window_screen.h"

namespace NScreenTest
{
inline std::vector<std::string> &Log()
{
	// A static inside an inline function is one object for the whole program, so the probes and
	// every test source that includes this header share the list. It keeps its lines until
	// somebody empties it.
	static std::vector<std::string> log;
	return log;
}

// Every probe keeps a clone of its record and counts sequence ends.
class CProbeWindow : public NUI::CWindow
{
	OBJECT_BASIC_METHODS(CProbeWindow);

public:
	// UseProbeClasses writes this id into a record's nClassTypeID, so each probe class needs an id
	// of its own.
	static constexpr uint32_t CLASS_ID = 0x7E5A0101;

	NDb::SWindow *GetInstanceDesc() const override { return pCopy.GetPtr(); }
	void InitByDesc(const NDb::SUIDesc *record) override
	{
		// A record that is no window record gives null here. The copy is then empty and
		// InitWindowByDesc receives null too.
		const NDb::SWindow *window = dynamic_cast<const NDb::SWindow *>(record);
		// The window works on a clone, so what it changes in its own description does not reach
		// the record that other tests or windows read.
		pCopy = window ? dynamic_cast<NDb::SWindow *>(window->Clone()) : nullptr;
		InitWindowByDesc(window);
	}
	bool OnButtonDown(const CVec2 &point, int32_t button) override
	{
		char text[96];
		snprintf(text, sizeof(text), "%s down %g,%g %d", GetName().c_str(), point.x, point.y, button);
		Log().push_back(text);
		// The line is logged before the base class decides, so a refused press shows up as well.
		// An enabled probe without children takes any press that reaches it, while one with
		// children, such as the panel, takes it only if the base class does.
		return NUI::CWindow::OnButtonDown(point, button) || (IsEnabled() && GetChildCount() == 0);
	}
	void OnSequenceFinished() override { ++nSequenceEnds; }
	int Serialize(IBinSaver &saver) override
	{
		saver.AddBase<NUI::CWindow>(this);
		saver.AddObj(2, &pCopy);
		saver.Add(3, &nSequenceEnds);
		return 0;
	}

	// Counts ends in both directions: "flash" played forward and then back gives 2. Running a name
	// that has no entry raises it as well, because the window is told at once.
	int32_t nSequenceEnds = 0;

private:
	CObj<NDb::SWindow> pCopy;
};

class CProbeButton : public CProbeWindow, public NUI::IButton
{
	OBJECT_BASIC_METHODS(CProbeButton);

public:
	static constexpr uint32_t CLASS_ID = 0x7E5A0102;
	void ForceLook(int32_t look, bool on) override
	{
		Log().push_back("look " + std::to_string(look) + (on ? " on" : " off"));
	}
};

class CProbeTabs : public CProbeWindow, public NUI::ITabControl
{
	OBJECT_BASIC_METHODS(CProbeTabs);

public:
	static constexpr uint32_t CLASS_ID = 0x7E5A0103;
	void SetActiveTab(int32_t index) override { nActive = index; }
	int32_t GetActiveTab() const override { return nActive; }
	// Starts at 0, so the check for tab 2 on "Tabs" does not hold until the reaction that switches
	// to tab 2 has run.
	int32_t nActive = 0;
};

class CProbeEditLine : public CProbeWindow, public NUI::IEditLine
{
	OBJECT_BASIC_METHODS(CProbeEditLine);

public:
	static constexpr uint32_t CLASS_ID = 0x7E5A0104;
	void SetText(const nstl::wstring &text) override { wszLine = text; }
	const nstl::wstring &GetText() const override { return wszLine; }
	int Serialize(IBinSaver &saver) override
	{
		saver.AddBase<CProbeWindow>(this);
		// The line has to survive a save, because a sequence resumed after loading may still have
		// to hand it to the console.
		saver.Add(2, &wszLine);
		return 0;
	}
	nstl::wstring wszLine;
};

class CProbeTextView : public CProbeWindow, public NUI::ITextView
{
	OBJECT_BASIC_METHODS(CProbeTextView);

public:
	static constexpr uint32_t CLASS_ID = 0x7E5A0105;
	using NUI::CWindow::SetText;
	// Declaring this overload hides the SetText overloads of CWindow, which is why the using
	// declaration above brings them back.
	bool SetText(const char16_t *text) override
	{
		wszShown = text;
		return true;
	}
	nstl::wstring wszShown;
};

// Shows itself where the tracker says and plays "show_tooltip" both ways.
class CProbeTooltip : public CProbeWindow, public NUI::ITooltip
{
	OBJECT_BASIC_METHODS(CProbeTooltip);

public:
	static constexpr uint32_t CLASS_ID = 0x7E5A0106;
	using NUI::CWindow::Show;
	// Logs the exact position before placing itself: GetPlacement later gives whole numbers, so y
	// 240.64 in the log reads 240 there. The using declaration above keeps CWindow's own Show
	// visible, and the last argument is ignored.
	void Show(const CVec2 &point, const CTRect<float> &anchor, const nstl::wstring &text, NUI::IScreen *screen,
		int32_t maxWidth, float) override
	{
		char line[128];
		snprintf(line, sizeof(line), "tooltip at %g,%g over %g width %d: ", point.x, point.y, anchor.top, maxWidth);
		// Copies the wide text one character at a time into a narrow string, so only plain ASCII
		// text such as "Details" stays readable in the log.
		Log().push_back(line + std::string(text.begin(), text.end()));
		NUI::CWindow::Show(true);
		// The tooltip belongs to no window's child list, so it attaches itself here and can be
		// found by name only from then on. A screen that is null or no window leaves it
		// unattached.
		if (NUI::CWindow *host = dynamic_cast<NUI::CWindow *>(screen))
			host->AddChild(this, true);
		SetPlacement(point.x, point.y, 0, 0, 3);
	}
	void StartShow(NUI::IScreen *screen) override { Play(screen, true); }
	void StartHide(NUI::IScreen *screen) override { Play(screen, false); }
	bool IsShown() const override { return bShown; }
	bool IsPending() const override { return bPending; }
	void OnSequenceFinished() override
	{
		CProbeWindow::OnSequenceFinished();
		// Cleared at the end of the show sequence and of the hide sequence alike; bShown tells
		// which of the two it was.
		bPending = false;
	}
	int Serialize(IBinSaver &saver) override
	{
		saver.AddBase<CProbeWindow>(this);
		saver.Add(2, &bPending);
		saver.Add(3, &bShown);
		return 0;
	}

	bool bPending = false;
	// Turns false as soon as hiding starts, while the tooltip is still sliding away. Only when
	// bPending is false as well is it really gone.
	bool bShown = false;

private:
	void Play(NUI::IScreen *screen, bool show)
	{
		// Both flags must be set before the reaction runs. If the screen has no "show_tooltip"
		// sequence, it reports the end within the call, and setting bPending afterwards would
		// leave the tooltip waiting for good.
		bShown = show;
		bPending = true;
		screen->RunNamedReaction("show_tooltip", this, GetContext(), show, 0);
	}
};

// The screen record of the tests: a window record with the screen's named
// reactions, script and named sequences.
struct STestScreen : public NDb::SWindow, public NUI::IScreenRecord
{
	UI_RECORD_METHODS(STestScreen, 0x7E5A0001, NUI::CWindowScreen::CLASS_ID);

public:
	struct SReaction
	{
		nstl::string szName;
		NDb::CRecordRef<NDb::SMessageReactionBase> reaction;
		int Serialize(IBinSaver &saver)
		{
			saver.Add(1, &szName);
			saver.AddRecordRef(2, &reaction);
			return 0;
		}
	};
	struct SStates
	{
		nstl::string szName;
		NDb::SUIStateSequence states;
		int Serialize(IBinSaver &saver)
		{
			saver.Add(1, &szName);
			saver.Add(2, &states);
			return 0;
		}
	};
	nstl::vector<SReaction> reactions;
	NDb::CRecordRef<NDb::SScript> script;
	nstl::vector<SStates> namedStates;

	void GetScreenSetup(NUI::SScreenSetup *setup) const override
	{
		// Entries are appended in record order and nothing is cleared first, so the caller should
		// pass an empty setup.
		for (const SReaction &entry : reactions)
			setup->reactions.push_back(NUI::SScreenSetup::SNamedReaction{entry.szName, entry.reaction.GetPtr()});
		setup->pScript = script.GetPtr();
		for (const SStates &entry : namedStates)
			setup->namedStates.push_back(NUI::SScreenSetup::SNamedStates{entry.szName, entry.states});
	}
	int Serialize(IBinSaver &saver) override
	{
		saver.AddBase<NDb::SWindow>(this);
		saver.Add(2, &reactions);
		saver.AddRecordRef(3, &script);
		saver.Add(4, &namedStates);
		return 0;
	}
};

// Answers the check "owner_check" with 2 and handles the reaction "owned".
class CTestOwner : public NUI::IProgrammedReactionsAndChecks
{
	OBJECT_BASIC_METHODS(CTestOwner);

public:
	static constexpr uint32_t CLASS_ID = 0x7E5A0107;
	bool RunProgrammedReaction(const nstl::string &window, const nstl::string &reaction) override
	{
		Log().push_back(std::string("owner ") + window.c_str() + " " + reaction.c_str());
		// Returning false passes the name on: for "named_set" the owner logs the request and the
		// screen then runs its own reaction of that name.
		return reaction == "owned";
	}
	int32_t RunProgrammedCheck(const nstl::string &check) override { return check == "owner_check" ? 2 : 0; }
};

// ---- Making the records ----------------------------------------------------------------

inline NDb::SUIPlacement Place(float x, float y, float w, float h)
{
	// All four fields are set explicitly, so none counts as unset. A child's position is relative
	// to its parent: "Info" at y 120 in a panel at y 100 stands at 220 on the screen.
	NDb::SUIPlacement placement;
	placement.position.Set(CVec2(x, y));
	placement.size.Set(CVec2(w, h));
	placement.horizontal.Set(0);
	placement.vertical.Set(0);
	return placement;
}

template <class T> NDb::CRecordRef<T> Ref(T *record) { return NDb::CRecordRef<T>(record); }

// A window record of the probe class, with its look's children.
inline NDb::SWindowSimple *MakeWindow(int32_t number, const char *name, const NDb::SUIPlacement &placement,
	std::initializer_list<NDb::SWindow *> children = {})
{
	NDb::SWindowSimple *window = NDb::GetOrCreate<NDb::SWindowSimple>(number);
	window->szName = name;
	window->placement = placement;
	// The window and its look use the same number, which works because every record type is
	// numbered separately. The children are appended, so making the same number twice would list
	// them twice.
	NDb::SWindowSimpleShared *shared = NDb::GetOrCreate<NDb::SWindowSimpleShared>(number);
	for (NDb::SWindow *child : children)
		shared->children.push_back(NDb::CRecordRef<NDb::SUIDesc>(child));
	window->shared = shared;
	return window;
}

inline NDb::SUIStateSequence States(std::initializer_list<NDb::SUIStateBase *> states, bool hold = false)
{
	NDb::SUIStateSequence sequence;
	for (NDb::SUIStateBase *state : states)
		sequence.states.push_back(NDb::CRecordRef<NDb::SUIStateBase>(state));
	// A held sequence waits at its end until it is reversed; one that is not held is removed
	// there.
	sequence.bFlag = hold ? 1 : 0;
	return sequence;
}

inline NDb::SARSetGlobalVar *SetVarRecord(int32_t number, const char *variable, const char *value)
{
	// A number already in use returns the existing record and overwrites it, so different settings
	// need different numbers. Here 1, 10 to 13, 20, 21, 30 and 40 to 42 are taken.
	NDb::SARSetGlobalVar *record = NDb::GetOrCreate<NDb::SARSetGlobalVar>(number);
	record->szVariable = variable;
	record->szValue = value;
	return record;
}

inline NDb::SMessageReactionList List(std::initializer_list<NDb::SMessageReactionBase *> reactions)
{
	NDb::SMessageReactionList list;
	for (NDb::SMessageReactionBase *reaction : reactions)
		list.reactions.push_back(NDb::CRecordRef<NDb::SMessageReactionBase>(reaction));
	return list;
}

// A screen message carrying a position in screen pixels.
inline SGameMessage MouseMessage(const char *name, int32_t x, int32_t y)
{
	// Pixels are not the units of the records: the tooltip test moves the cursor to 168,188 and
	// the tooltip is told 215.04,240.64, a factor of 1.28.
	return NInput::MakeMessage(name, NInput::PackMousePosition(x, y), 0, GMK_MOUSE_WINDOW_EVENT);
}
// ---- The screen's records -------------------------------------------------------------------

enum EWindowRecord
{
	// SCREEN numbers an STestScreen; the others number SWindowSimple records and, through
	// MakeWindow, their looks.
	SCREEN = 1,
	PANEL = 2,
	BUTTON = 3,
	TABS = 4,
	ENTRY = 5,
	INFO = 6,
	SLIDER = 7,
	HIDDEN = 8,
	TOOLTIP = 9,
};

// Records must be made before the post-load pass, the probes chosen after it.
inline void MakeScreenRecords()
{
	using namespace NDb;
	// GetOrCreate returns a record that already exists, so running this function again without
	// clearing the records would append children, handlers and branches a second time.
	NDb::SText *tooltipText = GetOrCreate<NDb::SText>(1);
	tooltipText->wszText = u"Details";
	SWindowSimple *info = MakeWindow(INFO, "Info", Place(10, 120, 200, 40));
	info->tooltip = tooltipText;
	SWindowSimple *panel = MakeWindow(PANEL, "Panel", Place(100, 100, 300, 200),
		{MakeWindow(BUTTON, "Button", Place(10, 10, 80, 30)), MakeWindow(TABS, "Tabs", Place(100, 10, 80, 30)),
			MakeWindow(ENTRY, "Entry", Place(10, 60, 200, 30)), info});
	SWindowSimple *slider = MakeWindow(SLIDER, "Slider", Place(500, 400, 50, 50));
	SWindowSimple *hidden = MakeWindow(HIDDEN, "Hidden", Place(600, 100, 50, 50));
	hidden->bVisible = 0;
	// Left out of the screen's children on purpose: only the tooltip context refers to it, and the
	// probe joins the screen when it is shown.
	MakeWindow(TOOLTIP, "Tooltip", Place(0, 0, 120, 24));

	// States.
	auto move = [](int32_t number, CVec2 offset, float duration, const char *window) {
		// Move 1 takes the slider from 500 to 600 in 1000 ms, so frames of 250 ms give 525, 550,
		// 575 and 600. Move 2 has no offset and move 3 no existing window, which makes both steps
		// without work that a sequence passes over in the same frame.
		SUISMoveTo *state = GetOrCreate<SUISMoveTo>(number);
		state->offset.Set(offset);
		state->duration.Set(duration);
		state->window.Set(window);
		return state;
	};
	move(1, CVec2(100, 0), 1000, "Slider");
	move(2, CVec2(0, 0), 500, "Slider");
	move(3, CVec2(10, 0), 300, "NoSuchWindow");
	move(4, CVec2(0, 10), 100, "Tooltip");
	SUISDirectRunReaction *direct = GetOrCreate<SUISDirectRunReaction>(1);
	direct->forward = SetVarRecord(20, "ui_seq", "forward");
	direct->backward = SetVarRecord(21, "ui_seq", "backward");
	GetOrCreate<SUIConsoleCommand>(1)->szEditLine = "Entry";
	SUISButtonSubstate *look = GetOrCreate<SUISButtonSubstate>(1);
	look->nSubstate = 3;
	// Shorter than a 250 ms frame, so the look is forced when the sequence starts and cleared in
	// the next frame.
	look->fDuration = 200;
	look->button.Set("Button");
	// Only the forward name is set, so playing this step backward runs nothing.
	GetOrCreate<SUISRunReaction>(1)->forward.Set("named_set");
	SUISSendUIMessage *message = GetOrCreate<SUISSendUIMessage>(1);
	message->message.Set("UI_ENABLE_WINDOW");
	message->window.Set("Button");
	// Forward sends 0 and disables the button; backward sends 1 and enables it again.
	message->forwardValue.Set(0);
	message->backwardValue.Set(1);

	// The slider starts its move on "ui_test_go" and the named sequence
	// "after_move" once the move has ended.
	SWindowMessageHandler handler;
	handler.szMessage = "ui_test_go";
	handler.szReaction = "after_move";
	handler.states = States({GetOrCreate<SUISMoveTo>(1)});
	// Without this flag "after_move" would not wait for the slider. With 250 ms frames the move
	// arrives in the fourth, its reaction runs in the sixth and the console line in the seventh.
	handler.bWaitForStates = 1;
	handler.bNewRun = 1;
	slider->messageHandlers.push_back(handler);

	// Reactions.
	SetVarRecord(1, "ui_test_speed", "1.5");
	GetOrCreate<SARRemoveGlobalVar>(1)->szVariable = "ui_test_speed";
	SARSendGameMessage *ping = GetOrCreate<SARSendGameMessage>(1);
	ping->szMessage = "ui_test_ping";
	ping->nValue = 7;
	SARSendUIMessage *show = GetOrCreate<SARSendUIMessage>(1);
	show->szMessage = "UI_SHOW_WINDOW";
	show->szWindow = "Hidden";
	show->nValue = 1;
	GetOrCreate<SARSendUIMessage>(2)->szMessage = "UI_NOBODY";
	SARSwitchTab *tab = GetOrCreate<SARSwitchTab>(1);
	tab->szTabControl = "Tabs";
	tab->nTab = 2;
	// "Panel" becomes a plain probe without the tab interface, so this switch cannot succeed.
	// Complex reaction 7 uses it as its failing step.
	SARSwitchTab *notTabs = GetOrCreate<SARSwitchTab>(2);
	notTabs->szTabControl = "Panel";
	notTabs->nTab = 1;

	// Checks, and a complex reaction over each that names its branch.
	SCheckIsWindowEnabled *enabled = GetOrCreate<SCheckIsWindowEnabled>(1);
	enabled->szWindow = "Button";
	enabled->szParent = "Panel";
	GetOrCreate<SCheckIsWindowVisible>(1)->szWindow = "Hidden";
	SCheckIsTabActive *active = GetOrCreate<SCheckIsTabActive>(1);
	active->szTabControl = "Tabs";
	active->nTab = 2;
	// Calls the function defined in the screen's script, so the value is 2 and the branch "two"
	// fits.
	GetOrCreate<SCheckRunScript>(1)->szScript = "return Two()";
	// Breaks off after the plus sign and cannot compile, which gives the tests a script check that
	// fails.
	GetOrCreate<SCheckRunScript>(2)->szScript = "return +";
	GetOrCreate<SCheckPreprogrammed>(1)->szName = "owner_check";
	// The order fixes the record numbers: the check at index i goes into complex reaction i + 1,
	// so the owner's check at index 5 is number 6. The loop bound below has to match the length of
	// this array.
	SMessageCheckBase *checks[] = {enabled, GetOrCreate<SCheckIsWindowVisible>(1), active,
		GetOrCreate<SCheckRunScript>(1), GetOrCreate<SCheckRunScript>(2), GetOrCreate<SCheckPreprogrammed>(1)};
	const std::pair<int32_t, const char *> branchNames[] = {{0, "zero"}, {1, "one"}, {2, "two"}, {-1, "error"}};
	for (int i = 0; i < 6; ++i)
	{
		SMessageReactionComplex *complex = GetOrCreate<SMessageReactionComplex>(i + 1);
		complex->check = checks[i];
		// Restarts at 10 for each check, so all six reactions share records 10 to 13, which set
		// "ui_branch" to "zero", "one", "two" and "error". Sharing is harmless because the same
		// values are written each time.
		int32_t number = 10;
		for (const auto &[value, name] : branchNames)
		{
			SMessageReactionBranch branch;
			branch.nValue = value;
			branch.reactions = List({SetVarRecord(number++, "ui_branch", name)});
			complex->branches.push_back(branch);
		}
	}
	// Before (whose second reaction fails), the branch of the hidden
	// window's visibility, after.
	SMessageReactionComplex *stages = GetOrCreate<SMessageReactionComplex>(7);
	// "ui_c" comes after the failing switch, so whether it is set tells if the list went on past
	// the failure.
	stages->before = List({SetVarRecord(40, "ui_a", "1"), notTabs, SetVarRecord(41, "ui_c", "1")});
	stages->check = GetOrCreate<SCheckIsWindowVisible>(1);
	SMessageReactionBranch hiddenBranch;
	hiddenBranch.nValue = 0;
	// Record 10 was filled by the loop above and sets "ui_branch" to "zero".
	hiddenBranch.reactions = List({GetOrCreate<SARSetGlobalVar>(10)});
	stages->branches.push_back(hiddenBranch);
	stages->after = List({SetVarRecord(42, "ui_after", "1")});
	// A check without branches and nothing around it.
	GetOrCreate<SMessageReactionComplex>(8)->check = active;

	// The screen.
	STestScreen *screen = GetOrCreate<STestScreen>(SCREEN);
	screen->szName = "Screen";
	screen->placement = Place(0, 0, 1024, 768);
	// Number 100 keeps clear of the looks that MakeWindow stores under the window numbers.
	SWindowSimpleShared *look2 = GetOrCreate<SWindowSimpleShared>(100);
	for (SWindow *child : {static_cast<SWindow *>(panel), static_cast<SWindow *>(slider), static_cast<SWindow *>(hidden)})
		look2->children.push_back(CRecordRef<SUIDesc>(child));
	screen->shared = look2;
	screen->reactions.push_back(STestScreen::SReaction{"named_set", SetVarRecord(30, "ui_named", "ran")});
	NDb::SScript *script = GetOrCreate<NDb::SScript>(1);
	script->szText = "function Two() return 2 end";
	screen->script = script;
	screen->namedStates.push_back(STestScreen::SStates{
		"after_move", States({GetOrCreate<SUISDirectRunReaction>(1), GetOrCreate<SUIConsoleCommand>(1)})});
	screen->namedStates.push_back(STestScreen::SStates{"flash", States({GetOrCreate<SUISDirectRunReaction>(1)}, true)});

	// The tooltip context: the tooltip slides 10 down as it appears.
	STooltipContext *context = GetOrCreate<STooltipContext>(1);
	context->tooltipWindow = GetOrCreate<SWindowSimple>(TOOLTIP);
	context->states.push_back(CRecordRef<SUIStateBase>(GetOrCreate<SUISMoveTo>(4)));
	context->nRadius = 4;
	// With steps of 200 ms the cursor has rested 400 ms after two and 600 ms after three, so the
	// tooltip appears at the third.
	context->nDelay = 500;
	context->nMaxWidth = 200;
	context->fRatio = 4;
	GetOrCreate<SUIGameConsts>(1)->tooltipContexts.push_back(CRecordRef<STooltipContext>(context));
}

// Post-load stamps nClassTypeID from the record's type and would overwrite these ids, and windows
// made before this call would not be probes. The screen is not listed because its record type
// already names the window screen's class.
inline void UseProbeClasses()
{
	const std::pair<int32_t, uint32_t> probes[] = {{PANEL, CProbeWindow::CLASS_ID}, {BUTTON, CProbeButton::CLASS_ID},
		{TABS, CProbeTabs::CLASS_ID}, {ENTRY, CProbeEditLine::CLASS_ID}, {INFO, CProbeTextView::CLASS_ID},
		{SLIDER, CProbeWindow::CLASS_ID}, {HIDDEN, CProbeWindow::CLASS_ID}, {TOOLTIP, CProbeTooltip::CLASS_ID}};
	for (const auto &[record, classId] : probes)
		NDb::Get<NDb::SWindowSimple>(record)->nClassTypeID = static_cast<int32_t>(classId);
}
} // namespace NScreenTest
