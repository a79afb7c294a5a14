/*
 * Runs a UI tree from its root. Mouse messages arrive as packed screen pixels, are tested and
 * converted to virtual units, and go down the tree through CWindow, while a mask of pressed
 * buttons is kept here. State sequences live in a running list and a held list; they are started,
 * reversed and stopped by id or name, and sequences that wait for another are kept by id and
 * window. Segment drives a frame: sequences first, then registered windows, then the tooltip. Init
 * builds the tree from a record, and AfterLoad restores what Serialize does not keep.
 */
#include "ui/window_screen.h"

#include <cmath>

#include "misc/class_registry.h"
#include "misc/singletons.h"
#include "ui/ui_factory.h"
#include "ui/ui_message.h"
#include "ui/ui_script_functions.h"
#include "ui/virtual_screen.h"

namespace NUI
{
namespace
{
// Null until SetGameViewSizeAccess is called; UpdateScreenSize tests both before use.
TGameViewSizeGetter gameViewSizeGetter = nullptr;
TGameViewSizeSetter gameViewSizeSetter = nullptr;

// x in bits 0-14, y in bits 15-29 of the message's value.
CVec2 UnpackMousePosition(const SGameMessage &message)
{
	return CVec2(static_cast<float>(NInput::GetPackedMouseX(message.value)),
		static_cast<float>(NInput::GetPackedMouseY(message.value)));
}

// Copies the list with its references, so a loop may add to or remove from the live list, directly
// or through a callback from Run, without losing its place or its sequence.
template <class TList> nstl::vector<CObj<CEffectorSequence>> Snapshot(const TList &list)
{
	nstl::vector<CObj<CEffectorSequence>> copy;
	for (const CObj<CEffectorSequence> &sequence : list)
		copy.push_back(sequence);
	return copy;
}
} // namespace

void SetGameViewSizeAccess(TGameViewSizeGetter getter, TGameViewSizeSetter setter)
{
	gameViewSizeGetter = getter;
	gameViewSizeSetter = setter;
}

// ---- Sequence ids ---------------------------------------------------------------------

int32_t CSequenceIdPool::Allocate()
{
	// From a fresh pool three calls give 1, 2, 3; after Release(1) and Release(2) the next calls
	// give 2, 1, then 4.
	int32_t id = 0;
	if (!freeIds.empty())
	{
		id = freeIds.back();
		freeIds.pop_back();
	}
	else
		id = nNextId++;
	usedIds[id] = true;
	return id;
}

void CSequenceIdPool::Release(int32_t id)
{
	// An id that is not in use, or is released twice, is ignored; otherwise freeIds would hold it
	// twice and two sequences could share it.
	if (usedIds.erase(id) != 0)
		freeIds.push_back(id);
}

int CSequenceIdPool::Serialize(IBinSaver &saver)
{
	saver.Add(1, &usedIds);
	saver.Add(2, &freeIds);
	saver.Add(3, &nNextId);
	if (saver.IsReading())
	{
		// A damaged save must not make the pool hand out 0 or an id in use.
		if (nNextId < 1)
			nNextId = 1;
		// The next id must lie above every used one: with 7 in use and a stored next id of 3, it
		// becomes 8.
		for (auto it = usedIds.begin(); it != usedIds.end(); ++it)
			if (it->first >= nNextId)
				nNextId = it->first + 1;
		// With next id 8 and 7 in use, a free list of 0, 5, 7, 9 shrinks to 5.
		nstl::vector<int32_t> sound;
		for (int32_t id : freeIds)
			if (id > 0 && id < nNextId && usedIds.find(id) == usedIds.end())
				sound.push_back(id);
		freeIds.swap(sound);
	}
	return 0;
}

// ---- Construction and building ---------------------------------------------------------------

CWindowScreen::CWindowScreen()
{
	NInput::CGMORegContainer &observers = GetPriorityObservers();
	observers.AddMemFunObserver<CWindowScreen>("win_left_button_down", &CWindowScreen::OnLeftDown);
	observers.AddMemFunObserver<CWindowScreen>("win_left_button_up", &CWindowScreen::OnLeftUp);
	observers.AddMemFunObserver<CWindowScreen>("win_left_button_dblclk", &CWindowScreen::OnLeftDoubleClick);
	observers.AddMemFunObserver<CWindowScreen>("win_right_button_down", &CWindowScreen::OnRightDown);
	observers.AddMemFunObserver<CWindowScreen>("win_right_button_up", &CWindowScreen::OnRightUp);
	observers.AddMemFunObserver<CWindowScreen>("win_right_button_dblclk", &CWindowScreen::OnRightDoubleClick);
	observers.AddMemFunObserver<CWindowScreen>("win_mouse_move", &CWindowScreen::OnMove);
}

void CWindowScreen::InitByDesc(const NDb::SUIDesc *record)
{
	// A record that is not a window record gives null here, and pScreenRecord is then null too.
	// The clone gives the screen its own copy, which GetInstanceDesc hands out.
	const NDb::SWindow *window = dynamic_cast<const NDb::SWindow *>(record);
	pScreenRecord = window ? dynamic_cast<NDb::SWindow *>(window->Clone()) : nullptr;
	InitWindowByDesc(window);

	// Stays empty when the record does not implement IScreenRecord, so the loops below add nothing
	// and no script host is made.
	SScreenSetup setup;
	if (const IScreenRecord *screenRecord = dynamic_cast<const IScreenRecord *>(record))
		screenRecord->GetScreenSetup(&setup);
	for (const SScreenSetup::SNamedReaction &entry : setup.reactions)
		programmedReactions[entry.szName] = CreateActionByDesc(entry.pReaction);
	// UI data is trusted code; the host it runs on has no file or system access.
	pScript = nullptr;
	if (setup.pScript && !setup.pScript->szText.empty())
	{
		CObj<IScriptWrapper> host = new NScript::CScriptWrapper();
		host->Reset();
		host->RegisterFunctions(GetUIScriptFunctions());
		// Loading queues the text on a script thread; one pass of the
		// scheduler runs it, so its functions exist once the screen is built.
		if (host->RunBuffer(setup.pScript->szText.c_str()))
		{
			host->Step();
			// Kept only when the text was accepted; otherwise pScript stays null, and reactions
			// are executed with a null script host.
			pScript = host;
		}
	}
	RegisterUIMessageHandlers();
	for (const SScreenSetup::SNamedStates &entry : setup.namedStates)
		namedSequences[entry.szName] = entry.states;
}

void CWindowScreen::Init(const NDb::SWindow *screenRecord, CObjectBase *owner)
{
	// The screen published before is put back at the end, so a screen initialised while another is
	// being built does not take its place for good. This one must be published before InitByDesc
	// builds the tree.
	IScreen *published = GetScreenBeingInitialised();
	SetScreenBeingInitialised(this);
	// An owner without this interface becomes null, and programmed reactions then come from the
	// screen's own table alone.
	pOwner = dynamic_cast<IProgrammedReactionsAndChecks *>(owner);
	RegisterUIMessageHandlers();
	InitByDesc(screenRecord);
	// The tree's own message lists answer once the tree is built.
	SubscribeMessages();
	Reposition(CTRect<float>(0, 0, VIRTUAL_WIDTH, VIRTUAL_HEIGHT));
	ResetState();
	PressButtonGroups();
	ShowTooltip(0);
	SetScreenBeingInitialised(published);
}

void CWindowScreen::PressButtonGroups()
{
	// Works on a copy, because a press may reach code that changes buttonGroups. The copy holds
	// the groups, while each parent window is checked again just before its children are laid out.
	nstl::vector<nstl::pair<CObj<IButtonGroup>, CPtr<CWindow>>> groups;
	for (auto it = buttonGroups.begin(); it != buttonGroups.end(); ++it)
		groups.push_back(nstl::pair<CObj<IButtonGroup>, CPtr<CWindow>>(it->second, it->first.pWindow));
	for (auto &group : groups)
	{
		if (group.first)
			group.first->Press();
		if (IsValidObject(group.second.GetPtr()))
			group.second->RepositionChildren(nullptr);
	}
}

void CWindowScreen::AddDebugWindow(IWindow *window)
{
	if (!window)
		return;
	// Only direct children are searched, by name, so activating the screen again does not add the
	// window twice. Its state is reset either way.
	if (!GetChild(window->GetName(), false))
		AddChild(window, true);
	window->ResetState();
}

void CWindowScreen::Activate(bool on)
{
	if (!on)
		return;
	IDebugWindows *debug = dynamic_cast<IDebugWindows *>(GetSingleton(IDebugWindows::SINGLETON_ID));
	if (!debug)
		return;
	AddDebugWindow(debug->GetConsoleWindow());
	AddDebugWindow(debug->GetDebugContainer());
	AddDebugWindow(debug->GetStatsWindow());
}

void CWindowScreen::SetViews(CObjectBase *view2D, CObjectBase *, CObjectBase *gameView)
{
	// The view must be current before UpdateScreenSize, which asks for the current view rather
	// than taking one.
	SetCurrentGameView(view2D);
	pGameView = gameView;
	UpdateScreenSize();
}

void CWindowScreen::UpdateScreenSize()
{
	CObjectBase *view = GetCurrentGameView();
	CVec2 size;
	// Without a view, a getter or a known size, the global screen size stays as it was.
	if (!view || !gameViewSizeGetter || !gameViewSizeGetter(view, &size))
		return;
	if (gameViewSizeSetter)
		gameViewSizeSetter(view, size);
	// The view gets its size back unrounded, but the global size drops the fraction: 1023.7
	// becomes 1023.
	SetScreenSizeGlobal(std::trunc(size.x), std::trunc(size.y));
}

void CWindowScreen::SetTextViewValue(const nstl::string &name, const nstl::wstring &text)
{
	if (ITextView *view = dynamic_cast<ITextView *>(FindDescendant(name)))
		view->SetText(text.c_str());
}

IWindow *CWindowScreen::CreateWindow(const NDb::SUIDesc *record)
{
	return record ? CreateWindowByDesc(record) : nullptr;
}

void CWindowScreen::ShowTooltip(int32_t context) { tooltipTracker.SelectContext(context, this); }

IButtonGroup *CWindowScreen::GetButtonGroup(int32_t group, IWindow *, IWindow *parent)
{
	// A group belongs to a number and a parent, so group 1 under two parents is two groups. The
	// hash uses the number alone; equality tells the parents apart.
	SNumberWindowKey key;
	key.nNumber = group;
	key.pWindow = dynamic_cast<CWindow *>(parent);
	auto found = buttonGroups.find(key);
	if (found != buttonGroups.end())
		return found->second.GetPtr();
	// Made on first request. If creation fails, null is returned and nothing is stored, so the
	// next request tries again.
	CObj<CObjectBase> made = NClassRegistry::CreateObjectById(IButtonGroup::CLASS_ID);
	IButtonGroup *created = dynamic_cast<IButtonGroup *>(made.GetPtr());
	if (created)
		buttonGroups[key] = created;
	return created;
}

// ---- Reactions ------------------------------------------------------------------------------

bool CWindowScreen::RunReactionRecord(const nstl::string &, const NDb::SMessageReactionBase *record)
{
	CObj<IMessageReactionK4> reaction = CreateActionByDesc(record);
	return reaction && reaction->Execute(this, pScript.GetPtr(), GetOwner());
}

bool CWindowScreen::RunProgrammedReaction(const nstl::string &window, const nstl::string &name)
{
	// The owner is asked first; the screen's own reaction runs only when the owner returns false.
	if (pOwner && pOwner->RunProgrammedReaction(window, name))
		return true;
	auto found = programmedReactions.find(name);
	if (found == programmedReactions.end() || !found->second)
		return false;
	// The local reference keeps the reaction alive if executing it replaces its entry in the
	// table.
	CObj<IMessageReactionK4> reaction = found->second;
	return reaction->Execute(this, pScript.GetPtr(), GetOwner());
}

void CWindowScreen::SetProgrammedReaction(const nstl::string &name, IMessageReactionK4 *reaction)
{
	// Storing null turns the name off: RunProgrammedReaction then returns false for it unless the
	// owner handles it.
	programmedReactions[name] = reaction;
}

// ---- Sequences ----------------------------------------------------------------------------------

int32_t CWindowScreen::StartSequence(const NDb::SUIStateSequence &states, CWindow *window)
{
	// Nothing to play gives 0, which FindSequence and ReverseSequence take as no sequence.
	if (states.states.empty())
		return 0;
	const int32_t id = sequenceIds.Allocate();
	CObj<CEffectorSequence> sequence = new CEffectorSequence(states, nstl::string(), states.bFlag != 0);
	sequence->SetId(id);
	sequence->SetTargetWindow(window);
	// Listed before its first step, so code called from Run can already find it by id.
	runningSequences.push_front(sequence);
	sequence->Run(1, this, 0);
	return id;
}

CEffectorSequence *CWindowScreen::FindSequence(int32_t id) const
{
	if (id == 0)
		return nullptr;
	for (const CObj<CEffectorSequence> &sequence : heldSequences)
		if (sequence->GetId() == id)
			return sequence.GetPtr();
	for (const CObj<CEffectorSequence> &sequence : runningSequences)
		if (sequence->GetId() == id)
			return sequence.GetPtr();
	return nullptr;
}

void CWindowScreen::ReverseSequence(int32_t id)
{
	if (id == 0)
		return;
	for (auto it = heldSequences.begin(); it != heldSequences.end(); ++it)
		if ((*it)->GetId() == id)
		{
			// Taken before the erase, which drops the list's own reference. The sequence moves to
			// the running list because StepSequences steps only that one, and the loop must end
			// here as its iterator is gone.
			CObj<CEffectorSequence> sequence = *it;
			heldSequences.erase(it);
			sequence->Reverse();
			runningSequences.push_back(sequence);
			return;
		}
	for (const CObj<CEffectorSequence> &sequence : runningSequences)
		if (sequence->GetId() == id)
		{
			sequence->Reverse();
			return;
		}
}

void CWindowScreen::RunNamedReaction(
	const nstl::string &name, CWindow *window, SWindowContext *context, bool forward, int32_t waitFor)
{
	if (!window)
		return;
	// With waitFor set, nothing plays yet: the sequence is stored under that id and this window,
	// and StepSequences starts it once the sequence with the same id and target window reaches its
	// end. A second request for the same pair replaces the first.
	if (waitFor != 0)
	{
		auto entry = namedSequences.find(name);
		if (entry == namedSequences.end())
			return;
		SNumberWindowKey key;
		key.nNumber = waitFor;
		key.pWindow = window;
		CObj<CEffectorSequence> sequence = new CEffectorSequence(entry->second, name, entry->second.bFlag != 0);
		sequence->SetTargetWindow(window);
		pendingReactions[key] = sequence;
		return;
	}
	if (name.empty())
		return;
	if (forward)
	{
		// A name already running is not started again; copies that run backward are turned forward
		// instead. Held sequences are not looked at here.
		bool running = false;
		for (const CObj<CEffectorSequence> &sequence : Snapshot(runningSequences))
			if (sequence->GetName() == name)
			{
				running = true;
				if (!sequence->IsForward())
					sequence->Reverse();
			}
		if (running)
			return;
		auto entry = namedSequences.find(name);
		if (entry == namedSequences.end())
		{
			// Nothing to play: the window hears at once that its states ended,
			// so a window that waits for the end (the tooltip) is not left waiting.
			window->OnSequenceFinished();
			return;
		}
		CObj<CEffectorSequence> sequence = new CEffectorSequence(entry->second, name, entry->second.bFlag != 0);
		// Read before the first step: a sequence that is at its end from the start has the window
		// notified at once.
		const bool empty = sequence->IsAtEnd();
		sequence->SetNotifyWindow(window);
		sequence->SetContext(context);
		sequence->SetTargetWindow(window);
		runningSequences.push_front(sequence);
		if (empty)
			window->OnSequenceFinished();
		sequence->Run(1, this, 0);
		return;
	}
	// Backward play reverses the running sequences of this name, then the held ones. The running
	// list is copied before held ones join it, so none is reversed twice.
	bool reversed = false;
	for (const CObj<CEffectorSequence> &sequence : Snapshot(runningSequences))
		if (sequence->GetName() == name)
		{
			reversed = true;
			sequence->Reverse();
			sequence->SetContext(context);
			sequence->Run(1, this, 0);
		}
	for (const CObj<CEffectorSequence> &sequence : Snapshot(heldSequences))
		if (sequence->GetName() == name)
		{
			reversed = true;
			sequence->Reverse();
			sequence->SetContext(context);
			sequence->Run(1, this, 0);
			heldSequences.remove(sequence);
			runningSequences.push_back(sequence);
		}
	// Nothing was there to reverse, so the window is told at once instead of waiting for an end
	// that would not come.
	if (!reversed)
		window->OnSequenceFinished();
}

void CWindowScreen::StopNamedSequence(const nstl::string &name)
{
	// Takes the first match, running ones before held ones; a name found in neither list does
	// nothing.
	CObj<CEffectorSequence> found;
	for (const CObj<CEffectorSequence> &sequence : runningSequences)
		if (sequence->GetName() == name)
		{
			found = sequence;
			break;
		}
	if (!found)
		for (const CObj<CEffectorSequence> &sequence : heldSequences)
			if (sequence->GetName() == name)
			{
				found = sequence;
				break;
			}
	if (!found)
		return;
	found->Reverse();
	found->SetContext(GetContext());
	// One step of STOP_TIME plays the reversal out in a single call instead of over later frames.
	// The local reference keeps the sequence alive while both lists let go of it.
	found->Run(STOP_TIME, this, 1);
	runningSequences.remove(found);
	heldSequences.remove(found);
}

void CWindowScreen::SetNamedSequence(const nstl::string &name, const NDb::SUIStateSequence &states, bool hold)
{
	NDb::SUIStateSequence entry = states;
	// The hold argument overrides the flag in the given states; CopyNamedSequence keeps the flag
	// as it comes.
	entry.bFlag = hold ? 1 : 0;
	namedSequences[name] = entry;
}

void CWindowScreen::CopyNamedSequence(const nstl::string &name, const NDb::SUIStateSequence &entry)
{
	namedSequences[name] = entry;
}

void CWindowScreen::StepSequences(int32_t time)
{
	// Ended sequences leave first, then those waiting for them start, then everything running is
	// stepped. A sequence that ends in the last loop is therefore retired by the next call, and
	// its follower gets its first step in that same call.
	nstl::vector<SNumberWindowKey> due;
	for (const CObj<CEffectorSequence> &sequence : Snapshot(runningSequences))
	{
		if (!sequence->IsAtEnd())
			continue;
		SNumberWindowKey key;
		key.nNumber = sequence->GetId();
		key.pWindow = sequence->GetTargetWindow();
		if (key.nNumber != 0 && pendingReactions.find(key) != pendingReactions.end())
			due.push_back(key);
		runningSequences.remove(sequence);
		// At its end but not finished means held: it is no longer stepped, but can still be found
		// and reversed.
		if (!sequence->IsFinished())
			heldSequences.push_back(sequence);
	}
	// A waiting sequence starts once: its entry goes as it starts.
	for (const SNumberWindowKey &key : due)
	{
		auto entry = pendingReactions.find(key);
		if (entry == pendingReactions.end())
			continue;
		CObj<CEffectorSequence> sequence = entry->second;
		pendingReactions.erase(key);
		sequenceIds.Release(key.nNumber);
		if (sequence)
			runningSequences.push_back(sequence);
	}
	// A fresh copy, so that sequences started just above are stepped in this call too.
	for (const CObj<CEffectorSequence> &sequence : Snapshot(runningSequences))
		if (!sequence->IsAtEnd())
			sequence->Run(time, this, 0);
}

void CWindowScreen::RegisterForSegment(IWindow *window, bool on)
{
	SWindowKey key;
	// Anything that is not a CWindow is ignored, and registering twice still leaves one entry.
	key.pWindow = dynamic_cast<CWindow *>(window);
	if (!key.pWindow)
		return;
	if (on)
		segmentWindows[key] = true;
	else
		segmentWindows.erase(key);
}

bool CWindowScreen::IsRegisteredForSegment(IWindow *window) const
{
	SWindowKey key;
	key.pWindow = dynamic_cast<CWindow *>(window);
	return key.pWindow && segmentWindows.find(key) != segmentWindows.end();
}

void CWindowScreen::Segment(int32_t time)
{
	// Keeps the screen alive to the end of the step, even if a reaction drops the last other
	// reference to it.
	CObj<CWindowScreen> hold = this;
	StepSequences(time);
	// Windows may register or unregister while being stepped, so the map is copied first. One that
	// unregisters during the pass still gets this frame's step if it is valid.
	nstl::vector<CObj<CWindow>> stepped;
	for (auto it = segmentWindows.begin(); it != segmentWindows.end(); ++it)
		stepped.push_back(it->first.pWindow);
	for (const CObj<CWindow> &window : stepped)
		if (IsValidObject(window.GetPtr()))
			window->Segment(time);
	tooltipTracker.Update(time, this, this);
}

// ---- Mouse ----------------------------------------------------------------------------------------

bool CWindowScreen::OnButtonDown(const CVec2 &screenPoint, int32_t button)
{
	// One bit per button, 1 left and 2 right: left then right pressed gives 3, and releasing left
	// leaves 2.
	nPressedButtons |= button;
	return CWindow::OnButtonDown(ScreenToVirtualPoint(screenPoint), button);
}

bool CWindowScreen::OnButtonUp(const CVec2 &screenPoint, int32_t button)
{
	nPressedButtons &= ~button;
	return CWindow::OnButtonUp(ScreenToVirtualPoint(screenPoint), button);
}

bool CWindowScreen::OnDoubleClick(const CVec2 &screenPoint, int32_t button)
{
	return CWindow::OnDoubleClick(ScreenToVirtualPoint(screenPoint), button);
}

bool CWindowScreen::OnMouseMove(const CVec2 &screenPoint, int32_t)
{
	// The mask passed in is ignored; the tree gets the one kept here. The tooltip tracker gets the
	// point in screen pixels, not virtual units.
	const bool handled = CWindow::OnMouseMove(ScreenToVirtualPoint(screenPoint), nPressedButtons);
	tooltipTracker.OnMouseMove(screenPoint);
	return handled;
}

void CWindowScreen::Enable(bool enable)
{
	// Cleared on enabling and disabling alike, so a button whose release never arrived does not
	// stay in the mask.
	nPressedButtons = 0;
	CWindow::Enable(enable);
}

bool CWindowScreen::OnLeftDown(const SGameMessage &message)
{
	const CVec2 point = UnpackMousePosition(message);
	// A press outside the screen stops here, before OnButtonDown can set its bit.
	return IsInside(ScreenToVirtualPoint(point)) && OnButtonDown(point, 1);
}

// Releases are not tested for position: a button pressed inside and let go outside must still
// clear its bit.
bool CWindowScreen::OnLeftUp(const SGameMessage &message) { return OnButtonUp(UnpackMousePosition(message), 1); }

bool CWindowScreen::OnLeftDoubleClick(const SGameMessage &message)
{
	const CVec2 point = UnpackMousePosition(message);
	return IsInside(ScreenToVirtualPoint(point)) && OnDoubleClick(point, 1);
}

bool CWindowScreen::OnRightDown(const SGameMessage &message)
{
	const CVec2 point = UnpackMousePosition(message);
	return IsInside(ScreenToVirtualPoint(point)) && OnButtonDown(point, 2);
}

bool CWindowScreen::OnRightUp(const SGameMessage &message) { return OnButtonUp(UnpackMousePosition(message), 2); }

bool CWindowScreen::OnRightDoubleClick(const SGameMessage &message)
{
	const CVec2 point = UnpackMousePosition(message);
	if (!IsInside(ScreenToVirtualPoint(point)))
		return false;
	// Inside the screen a right double click counts as handled whatever the tree answers, unlike
	// the left one, which returns the tree's answer.
	OnDoubleClick(point, 2);
	return true;
}

bool CWindowScreen::OnMove(const SGameMessage &message)
{
	const CVec2 point = UnpackMousePosition(message);
	if (IsInside(ScreenToVirtualPoint(point)))
		return OnMouseMove(point, 0);
	// Leaving the screen is reported to the tooltip tracker only; the tree gets no move for it.
	tooltipTracker.OnMouseLeave();
	return false;
}

// ---- Saving ----------------------------------------------------------------------------------------

void CWindowScreen::AfterLoad()
{
	// The mask is not saved, so a loaded screen starts with no button pressed. As in Init, the
	// tree's message lists are subscribed last.
	nPressedButtons = 0;
	Activate(true);
	RegisterUIMessageHandlers();
	PressButtonGroups();
	CWindow::AfterLoad();
	SubscribeMessages();
}

int CWindowScreen::Serialize(IBinSaver &saver)
{
	// The chunk numbers are the save format, shared by reading and writing; changing or reusing
	// one breaks existing saves.
	saver.AddBase<CWindow>(this);
	saver.Add(2, &runningSequences);
	if (saver.StartChunk(3, 1))
	{
		saver.Add(1, &programmedReactions);
		saver.AddObj(2, &pScript);
		saver.FinishChunk();
	}
	saver.AddObj(4, &pOwner);
	saver.Add(6, &namedSequences);
	saver.AddStruct(7, &tooltipTracker);
	saver.Add(8, &buttonGroups);
	saver.AddObj(9, &pScreenRecord);
	saver.Add(10, &pendingReactions);
	saver.AddStruct(11, &sequenceIds);
	saver.Add(15, &segmentWindows);
	// The 2D view is given again after loading; no address is kept.
	int32_t unused = 0;
	saver.Add(16, &unused);
	saver.Add(17, &heldSequences);
	saver.AddPtr(18, &pGameView);
	// The loops over both lists call their entries without a null test, so empty ones must go
	// before the first step.
	if (saver.IsReading())
	{
		// Entries a damaged save left empty are dropped.
		runningSequences.remove(CObj<CEffectorSequence>());
		heldSequences.remove(CObj<CEffectorSequence>());
	}
	return 0;
}
} // namespace NUI
