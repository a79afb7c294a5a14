#pragma once
// The window screen: the root window of every screen's tree. It turns the
// shell's mouse messages into presses, releases and moves on its tree (screen
// pixels to virtual units), runs the UI state sequences its windows start,
// keeps the named sequences and programmed reactions of its record and the
// screen's script, the radio groups of its buttons, the windows that want a
// step every frame, and the tooltip tracker.
#include <cstdint>

#include "misc/nstl/hash_map.h"
#include "misc/nstl/list.h"
#include "misc/nstl/pair.h"
#include "misc/nstl/string.h"
#include "misc/nstl/vector.h"
#include "script/script_host.h"
#include "ui/behaviour_interfaces.h"
#include "ui/effector_sequence.h"
#include "ui/tooltip_tracker.h"
#include "ui/widget_interfaces.h"
#include "ui/window.h"

namespace NUI
{
// What a screen record holds beyond a window's fields.
struct SScreenSetup
{
	struct SNamedReaction
	{
		nstl::string szName;
		const NDb::SMessageReactionBase *pReaction = nullptr;
	};
	struct SNamedStates
	{
		nstl::string szName;
		NDb::SUIStateSequence states; // its flag is the hold flag
	};
	nstl::vector<SNamedReaction> reactions;
	const NDb::SScript *pScript = nullptr;
	nstl::vector<SNamedStates> namedStates;
};

// Implemented by the screen record beside its window record.
class IScreenRecord
{
public:
	virtual ~IScreenRecord() = default;
	virtual void GetScreenSetup(SScreenSetup *setup) const = 0;
};

// The size in pixels of a 2D game view, and giving it back to the view; the
// 2D drawing installs them, as the views are its objects.
using TGameViewSizeGetter = bool (*)(CObjectBase *view, CVec2 *size);
using TGameViewSizeSetter = void (*)(CObjectBase *view, const CVec2 &size);
void SetGameViewSizeAccess(TGameViewSizeGetter getter, TGameViewSizeSetter setter);

// Ids of started sequences: released ids come back, the last released first;
// 0 is never given out.
class CSequenceIdPool
{
public:
	int32_t Allocate();
	void Release(int32_t id);
	bool IsUsed(int32_t id) const { return usedIds.find(id) != usedIds.end(); }
	int Serialize(IBinSaver &saver);

private:
	nstl::hash_map<int32_t, bool> usedIds{200};
	nstl::vector<int32_t> freeIds;
	int32_t nNextId = 1;
};

// A window as a hash-map key: by its address.
struct SWindowKey
{
	CObj<CWindow> pWindow;
	bool operator==(const SWindowKey &other) const { return pWindow.GetPtr() == other.pWindow.GetPtr(); }
	int Serialize(IBinSaver &saver)
	{
		saver.AddObj(1, &pWindow);
		return 0;
	}
};
// A number and a window: (sequence id, window) and (group, parent window).
struct SNumberWindowKey
{
	int32_t nNumber = 0;
	CPtr<CWindow> pWindow;
	bool operator==(const SNumberWindowKey &other) const
	{
		return nNumber == other.nNumber && pWindow.GetPtr() == other.pWindow.GetPtr();
	}
	int Serialize(IBinSaver &saver)
	{
		saver.Add(1, &nNumber);
		saver.AddPtr(2, &pWindow);
		return 0;
	}
};
struct SWindowKeyHash
{
	uint32_t operator()(const SWindowKey &key) const { return nstl::hash<CWindow *>()(key.pWindow.GetPtr()); }
	uint32_t operator()(const SNumberWindowKey &key) const { return static_cast<uint32_t>(key.nNumber); }
};

class CWindowScreen : public CWindow, public IScreen
{
	OBJECT_NOCOPY_METHODS(CWindowScreen);

public:
	static constexpr uint32_t CLASS_ID = 0x11075B80;
	static constexpr int32_t STOP_TIME = 100000000;

	CWindowScreen();

	// ---- IScreen ------------------------------------------------------------------
	void Activate(bool on) override;
	void SetViews(CObjectBase *view2D, CObjectBase *viewEntry, CObjectBase *gameView) override;
	CObjectBase *GetGameView() const override { return pGameView.GetPtr(); }
	void Init(const NDb::SWindow *screenRecord, CObjectBase *owner) override;
	void UpdateScreenSize() override;
	void SetTextViewValue(const nstl::string &name, const nstl::wstring &text) override;
	bool RunReactionRecord(const nstl::string &window, const NDb::SMessageReactionBase *record) override;
	bool RunProgrammedReaction(const nstl::string &window, const nstl::string &name) override;
	int32_t StartSequence(const NDb::SUIStateSequence &states, CWindow *window) override;
	void ReverseSequence(int32_t id) override;
	void RunNamedReaction(
		const nstl::string &name, CWindow *window, SWindowContext *context, bool forward, int32_t waitFor) override;
	void StopNamedSequence(const nstl::string &name) override;
	void SetNamedSequence(const nstl::string &name, const NDb::SUIStateSequence &states, bool hold) override;
	void CopyNamedSequence(const nstl::string &name, const NDb::SUIStateSequence &entry) override;
	void SetProgrammedReaction(const nstl::string &name, IMessageReactionK4 *reaction) override;
	void RegisterForSegment(IWindow *window, bool on) override;
	bool IsRegisteredForSegment(IWindow *window) const override;
	void Reposition(const CTRect<float> &parentRect) override { CWindow::Reposition(parentRect); }
	IWindow *CreateWindow(const NDb::SUIDesc *record) override;
	IWindow *FindWindow(const nstl::string &name, bool recursive) override { return GetChild(name, recursive); }
	IWindow *FindVisibleWindow(const nstl::string &name, bool recursive) override
	{
		return GetVisibleChild(name, recursive);
	}
	void ShowTooltip(int32_t context) override;
	bool ProcessUIMessage(const SUIMessage &message) override { return CWindow::ProcessUIMessage(message); }
	void RepositionWindow(CWindow *window) override { RepositionChildren(window); }
	IButtonGroup *GetButtonGroup(int32_t group, IWindow *button, IWindow *parent) override;

	// ---- Window --------------------------------------------------------------------
	bool OnButtonDown(const CVec2 &screenPoint, int32_t button) override;
	bool OnButtonUp(const CVec2 &screenPoint, int32_t button) override;
	bool OnDoubleClick(const CVec2 &screenPoint, int32_t button) override;
	bool OnMouseMove(const CVec2 &screenPoint, int32_t mask) override;
	void Segment(int32_t time) override;
	void Enable(bool enable) override;
	void InitByDesc(const NDb::SUIDesc *record) override;
	void AfterLoad() override;
	NDb::SWindow *GetInstanceDesc() const override { return pScreenRecord.GetPtr(); }

	int Serialize(IBinSaver &saver) override;

	// ---- Inspection --------------------------------------------------------------------
	int32_t GetPressedButtons() const { return nPressedButtons; }
	IScriptWrapper *GetScriptHost() const { return pScript.GetPtr(); }
	const STooltipTracker &GetTooltipTracker() const { return tooltipTracker; }
	// The sequence of that id among the running and the held ones, or null.
	CEffectorSequence *FindSequence(int32_t id) const;
	int32_t GetRunningCount() const { return static_cast<int32_t>(runningSequences.size()); }
	int32_t GetHeldCount() const { return static_cast<int32_t>(heldSequences.size()); }

private:
	using TSequenceList = nstl::list<CObj<CEffectorSequence>>;

	bool OnLeftDown(const SGameMessage &message);
	bool OnLeftUp(const SGameMessage &message);
	bool OnLeftDoubleClick(const SGameMessage &message);
	bool OnRightDown(const SGameMessage &message);
	bool OnRightUp(const SGameMessage &message);
	bool OnRightDoubleClick(const SGameMessage &message);
	bool OnMove(const SGameMessage &message);

	void StepSequences(int32_t time);
	void PressButtonGroups();
	void AddDebugWindow(IWindow *window);
	IProgrammedReactionsAndChecks *GetOwner() const { return pOwner.GetPtr(); }

	STooltipTracker tooltipTracker;
	TSequenceList runningSequences;
	TSequenceList heldSequences;
	CSequenceIdPool sequenceIds;
	nstl::hash_map<SNumberWindowKey, CObj<CEffectorSequence>, SWindowKeyHash> pendingReactions{10};
	nstl::hash_map<SWindowKey, bool, SWindowKeyHash> segmentWindows{10};
	nstl::hash_map<nstl::string, CObj<IMessageReactionK4>> programmedReactions{10};
	CObj<IScriptWrapper> pScript;
	CObj<IProgrammedReactionsAndChecks> pOwner;
	CObj<NDb::SWindow> pScreenRecord;
	int32_t nPressedButtons = 0;
	nstl::hash_map<SNumberWindowKey, CObj<IButtonGroup>, SWindowKeyHash> buttonGroups{10};
	nstl::hash_map<nstl::string, NDb::SUIStateSequence> namedSequences{10};
	CPtr<CObjectBase> pGameView;
};
} // namespace NUI
