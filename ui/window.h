#pragma once
// The window tree. Every piece of the interface is a window: a node whose
// children are kept sorted by priority (drawn first to last, hit-tested last
// to first). A window is built from its instance record, of which it keeps a
// clone that holds everything that changes at run time (visibility, enabled
// flag, priority, name, placement), and from the shared record that says how
// its kind of window looks. Points are in virtual-screen units; button codes
// are 1 (left) and 2 (right), and a mask is the or of the pressed codes.
#include <cstdint>

#include "main/game_message.h"
#include "main/game_messages.h"
#include "misc/nstl/hash_map.h"
#include "misc/nstl/string.h"
#include "misc/nstl/vector.h"
#include "misc/vectors.h"
#include "ui/ui_part_records.h"
#include "ui/ui_records.h"
#include "ui/window_context.h"
#include "ui/window_interfaces.h"

namespace NUI
{
struct SUIMessage;

class IWindow : public CObjectBase
{
public:
	virtual bool ProcessMessage(const SGameMessage &message) = 0;
	virtual bool ProcessUIMessage(const SUIMessage &message) = 0;
	virtual void SetModal(bool modal) = 0;
	virtual bool IsModal() const = 0;
	virtual bool OnButtonDown(const CVec2 &point, int32_t button) = 0;
	virtual bool OnButtonUp(const CVec2 &point, int32_t button) = 0;
	virtual bool OnDoubleClick(const CVec2 &point, int32_t button) = 0;
	virtual bool OnMouseMove(const CVec2 &point, int32_t mask) = 0;
	// The point in screen pixels.
	virtual IWindow *PickWindow(const CVec2 &screenPoint, bool recursive) = 0;
	virtual int32_t GetPriority() const = 0;
	virtual void SetPriority(int32_t priority) = 0;
	virtual bool IsPointOverChild(const CVec2 &point) = 0;
	virtual void Draw(IUIVisitor *visitor) = 0;
	virtual void Segment(int32_t) {}
	virtual void Enable(bool enable) = 0;
	virtual bool IsEnabled() const = 0;
	virtual void Show(bool show) = 0;
	virtual bool IsVisible() const = 0;
	virtual CTRect<int32_t> GetPlacementRect() const = 0;
	virtual void GetPlacement(int32_t *x, int32_t *y, int32_t *w, int32_t *h) const = 0;
	virtual void SetPlacementRect(const CTRect<int32_t> &rect, int32_t mask) = 0;
	virtual void SetPlacement(float x, float y, float w, float h, int32_t mask) = 0;
	virtual bool IsInside(const CVec2 &point) const = 0;
	virtual NDb::SText *GetTooltipRecord() const = 0;
	virtual void SetTooltipRecord(NDb::SText *text) = 0;
	virtual const nstl::wstring *GetTooltipText() const { return nullptr; }
	virtual void SetTooltipText(const nstl::wstring &) {}
	virtual void AddChild(IWindow *window, bool reposition) = 0;
	virtual int32_t GetChildCount() const = 0;
	virtual IWindow *GetChildByDesc(uint32_t classId, int32_t record, bool recursive) = 0;
	virtual IWindow *GetChild(const nstl::string &name, bool recursive) = 0;
	virtual IWindow *GetChildByIndex(int32_t index) = 0;
	virtual IWindow *GetVisibleChild(const nstl::string &name, bool recursive) = 0;
	virtual void CopyBackground(IWindow *window) = 0;
	virtual void SetBackgroundTexture(NDb::CResource *texture) = 0;
	virtual void InitByDesc(const NDb::SUIDesc *record) = 0;
	virtual void SubscribeMessages() = 0;
	virtual void SetState(int32_t state) = 0;
	virtual void SetText(const nstl::wstring &text) = 0;
	virtual const nstl::wstring &GetText() const = 0;
	virtual SWindowContext *GetContext() = 0;
	virtual void ResetState() = 0;
	virtual const NDb::SWindow *GetDesc() const = 0;
	virtual CTRect<float> GetAbsoluteRect() const = 0;
	virtual CTRect<float> GetScreenRect() const = 0;
	virtual IWindow *GetParent() const = 0;
	virtual const NDb::SWindowShared *GetSharedDesc() const = 0;
	virtual void RemoveChild(IWindow *window) = 0;
	virtual const nstl::string &GetName() const = 0;
	virtual void SetName(const nstl::string &name) = 0;
	virtual void AfterLoad() {}
};

class CWindow : public IWindow, public NInput::CGMORegContainer
{
public:
	CWindow() = default;
	CWindow(const CWindow &src);

	// ---- Own operations --------------------------------------------------
	virtual void SetFocus(bool focus);
	// False when the records could not make a usable window; the factory
	// then refuses the window.
	virtual bool IsBuilt() const { return true; }
	// The window's clone of its instance record.
	virtual NDb::SWindow *GetInstanceDesc() const = 0;
	virtual nstl::wstring GetCaptionPrefix() const;
	virtual nstl::wstring GetCaptionText() const;
	virtual nstl::wstring GetCaption() const;
	virtual const NDb::SUIPlacement *GetCaptionPlacement() const;
	virtual bool AcceptsMouse() const;
	virtual void Reposition(const CTRect<float> &parentRect);
	virtual void OnSequenceFinished() {}
	virtual void SetParent(CWindow *window);

	// ---- IWindow -----------------------------------------------------------
	bool ProcessMessage(const SGameMessage &message) override;
	bool ProcessUIMessage(const SUIMessage &message) override;
	void SetModal(bool on) override { bModal = on; }
	bool IsModal() const override { return bModal; }
	bool OnButtonDown(const CVec2 &point, int32_t button) override;
	bool OnButtonUp(const CVec2 &point, int32_t button) override;
	bool OnDoubleClick(const CVec2 &point, int32_t button) override;
	bool OnMouseMove(const CVec2 &point, int32_t mask) override;
	IWindow *PickWindow(const CVec2 &screenPoint, bool recursive) override;
	int32_t GetPriority() const override;
	void SetPriority(int32_t priority) override;
	bool IsPointOverChild(const CVec2 &point) override;
	void Draw(IUIVisitor *visitor) override;
	void Enable(bool enable) override;
	bool IsEnabled() const override;
	void Show(bool show) override;
	bool IsVisible() const override;
	CTRect<int32_t> GetPlacementRect() const override;
	void GetPlacement(int32_t *x, int32_t *y, int32_t *w, int32_t *h) const override;
	void SetPlacementRect(const CTRect<int32_t> &rect, int32_t mask) override;
	void SetPlacement(float x, float y, float w, float h, int32_t mask) override;
	bool IsInside(const CVec2 &point) const override;
	NDb::SText *GetTooltipRecord() const override;
	void SetTooltipRecord(NDb::SText *text) override { pTooltipRecord = text; }
	const nstl::wstring *GetTooltipText() const override;
	void SetTooltipText(const nstl::wstring &text) override { wszTooltipText = text; }
	void AddChild(IWindow *window, bool reposition) override;
	int32_t GetChildCount() const override { return static_cast<int32_t>(children.size()); }
	IWindow *GetChildByDesc(uint32_t classId, int32_t record, bool recursive) override;
	IWindow *GetChild(const nstl::string &name, bool recursive) override;
	IWindow *GetChildByIndex(int32_t index) override;
	IWindow *GetVisibleChild(const nstl::string &name, bool recursive) override;
	void CopyBackground(IWindow *window) override;
	void SetBackgroundTexture(NDb::CResource *texture) override;
	void InitByDesc(const NDb::SUIDesc *record) override;
	void SubscribeMessages() override;
	void SetState(int32_t value) override { nState = value; }
	void SetText(const nstl::wstring &text) override;
	const nstl::wstring &GetText() const override;
	SWindowContext *GetContext() override;
	void ResetState() override;
	const NDb::SWindow *GetDesc() const override { return pInstanceRecord.GetPtr(); }
	CTRect<float> GetAbsoluteRect() const override;
	CTRect<float> GetScreenRect() const override { return GetAbsoluteRect(); }
	IWindow *GetParent() const override { return pParent.GetPtr(); }
	const NDb::SWindowShared *GetSharedDesc() const override { return pSharedRecord.GetPtr(); }
	void RemoveChild(IWindow *window) override;
	const nstl::string &GetName() const override;
	void SetName(const nstl::string &name) override;
	void AfterLoad() override;

	int Serialize(IBinSaver &saver) override;

	// ---- Called by the widgets directly ---------------------------------------
	IScreen *GetScreen();
	int32_t StartUIStates(const NDb::SUIStateSequence &states, const nstl::string &reaction, bool wait, bool forward);
	void SetBackground(IWindowPart *part);
	void SetTopPart(IWindowPart *part);
	void SetTextPlacement(const NDb::SUIPlacement &placement);
	float GetTextWidth() const;
	CWindow *GetRoot();
	void DetachFromParent();
	void RemoveChildByName(const nstl::string &name);
	void RepositionChildren(CWindow *child);
	IWindow *FindChildAt(const CVec2 &point, bool recursive);
	CWindow *FindDescendant(const nstl::string &name);
	void DropFocusIfOutside(CWindow *clicked);
	void SetClickListener(IClickNotify *listener) { pClickListener = listener; }
	NInput::CGMORegContainer &GetPriorityObservers() { return priorityObservers; }
	IWindowPart *GetBackground() const { return pBackground.GetPtr(); }
	IWindowPart *GetTopPart() const { return pTopPart.GetPtr(); }
	// The child that took the last press of that button and has not had its
	// release yet, or null.
	CWindow *GetCapturedChild(int32_t button) const;
	CVec2 GetAbsolutePosition() const { return absolutePosition; }
	bool HasFocus() const { return bHasFocus; }

protected:
	// Derived classes call this after cloning the record into their own member.
	void InitWindowByDesc(const NDb::SWindow *record);
	// Windows that are made without a record still show the look of a shared record.
	void SetSharedDesc(NDb::SWindowShared *shared) { pSharedRecord = shared; }

private:
	CWindow *FindFocusHolder();
	void FitParts();
	void RunMessageHandler(const SGameMessage &message, int index);
	void InsertChild(CWindow *child);

	bool bModal = false;
	NDb::CRecordRef<NDb::SWindow> pInstanceRecord;
	NDb::CRecordRef<NDb::SText> pTooltipRecord;
	nstl::wstring wszTooltipText;
	CPtr<CWindow> pParent;
	CObj<CWindow> pFocusedChild;
	bool bHasFocus = false;
	int32_t nState = 0;
	CObj<CWindow> pHoveredChild;
	nstl::vector<CObj<CWindow>> capturedWindows;
	CVec2 absolutePosition;
	IClickNotify *pClickListener = nullptr;
	CObj<IPlacedText> pTextPart;
	CObj<IWindowPart> pBackground;
	CObj<IWindowPart> pTopPart;
	nstl::vector<CObj<CWindow>> children;
	NInput::CGMORegContainer priorityObservers;
	CObj<SWindowContext> pContext; // made on first request
	nstl::hash_map<CWindow *, bool> childIndex;
	NDb::CRecordRef<NDb::SWindowShared> pSharedRecord;
};

// Whether the windows below root form a tree: no window is reached twice and
// no path is deeper than the tree walks go. A loaded tree is checked before
// it is used, as a damaged save could link a window under itself.
bool IsSoundWindowTree(CWindow *root);

// A convex polygon test: 0 outside, 1 inside, 2 on an edge, 3 on a vertex.
int32_t ClassifyPointInPolygon(const nstl::vector<CVec2> &polygon, const CVec2 &point);
} // namespace NUI
