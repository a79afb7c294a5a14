#pragma once
// The interfaces a window talks through: its parts (background and top part),
// its text part, the click listener containers set on their children, the
// screen at the root of a tree, and the drawing visitor the screens pass down.
#include <cstdint>

#include "misc/nstl/string.h"
#include "misc/object_base.h"
#include "misc/vectors.h"
#include "ui/ui_records.h"

struct SRectList;
namespace NGfx
{
class CTexture;
}

namespace NUI
{
class CWindow;
class IButtonGroup;
class IMessageReactionK4;
class IML;
class IWindow;
struct SUIMessage;
struct SWindowContext;

// The screens' drawing visitor; windows only hand it to their parts and
// children, so its drawing operations belong to the screens.
class IUIVisitor
{
public:
	virtual ~IUIVisitor() = default;
	// A laid-out text with its top-left corner at position, cut to the clip
	// rectangle (screen pixels). A visitor that draws no text ignores it.
	virtual void DrawText(IML *, const CVec2 &, const CTRect<float> &) {}
	// Rectangles in screen pixels from the texture of a texture record (null:
	// plain colour) or from the texture a texture node yields. The mode is
	// passed along by the parts; visitors do not read it.
	virtual void DrawElement(NDb::CResource *, int32_t, const SRectList &) {}
	virtual void DrawTexture(CPtrFuncBase<NGfx::CTexture> *, int32_t, const SRectList &) {}
	// Writes the rectangles, moved by the offset and cut to the clip (screen
	// pixels), at the depth into the depth mask, so that 3-D objects of the
	// game view show through there. Visitors without a depth mask ignore it.
	virtual void DrawDepthMask(const SRectList &, const CVec2 &, const CTRect<float> &, float) {}
	// Everything drawn until the matching pop is cut to the rectangle (screen
	// pixels), within the rectangles pushed before it.
	virtual void PushClipRect(const CTRect<float> &) {}
	virtual void PopClipRect() {}
};

// A background or top part of a window.
class IWindowPart : public CObjectBase
{
public:
	virtual void Draw(IUIVisitor *visitor) = 0;
	// Position and size in virtual units.
	virtual void SetRect(const CVec2 &position, const CVec2 &size) = 0;
	virtual void InitByDesc(const NDb::SUIDesc *record) = 0;
	// Parts without a texture ignore it.
	virtual void SetTexture(NDb::CResource *texture) = 0;
	virtual void ApplyState(int32_t state) = 0;
	virtual void Refresh() = 0;
};

// The text of a window: a mark-up text placed inside the window's rectangle.
class IPlacedText : public CObjectBase
{
public:
	// Stores the text and lays it out again.
	virtual void SetText(const nstl::wstring &text) = 0;
	virtual const nstl::wstring &GetText() const = 0;
	virtual void SetPlacement(const NDb::SUIPlacement &placement) = 0;
	// The window's absolute rectangle in virtual units.
	virtual void SetRect(const CTRect<float> &rect) = 0;
	virtual void Draw(IUIVisitor *visitor) = 0;
	// Width of the laid-out text in screen pixels.
	virtual float GetWidth() const = 0;
};
// Text parts are made by the text system; a window without a maker has none.
using TPlacedTextFactory = IPlacedText *(*)();
void SetPlacedTextFactory(TPlacedTextFactory factory);
IPlacedText *CreatePlacedText();

// Told of every press inside the window it is set on. Windows implement it
// beside CWindow, so it has no object base of its own.
class IClickNotify
{
public:
	virtual ~IClickNotify() = default;
	virtual void OnClick(IWindow *window, int32_t button) = 0;
};

// The root of a tree: what the windows, reactions and effectors ask of their
// screen, and what the game screens call on it.
class IScreen
{
public:
	virtual ~IScreen() = default;
	// On true attaches the debug service's shared windows (once each).
	virtual void Activate(bool on) = 0;
	// The 2D game view becomes the current one; the game view is kept.
	virtual void SetViews(CObjectBase *view2D, CObjectBase *viewEntry, CObjectBase *gameView) = 0;
	virtual CObjectBase *GetGameView() const = 0;
	// Builds the screen's tree from its record; owner answers the screen's
	// programmed reactions and checks (null for none).
	virtual void Init(const NDb::SWindow *screenRecord, CObjectBase *owner) = 0;
	virtual void UpdateScreenSize() = 0;
	virtual void SetTextViewValue(const nstl::string &name, const nstl::wstring &text) = 0;
	// Makes a reaction from the record and runs it once.
	virtual bool RunReactionRecord(const nstl::string &window, const NDb::SMessageReactionBase *record) = 0;
	// The owner first, then the screen's reaction of that name; false when
	// neither knows it.
	virtual bool RunProgrammedReaction(const nstl::string &window, const nstl::string &name) = 0;
	// Starts the states on the window; the sequence's id, 0 for none.
	virtual int32_t StartSequence(const NDb::SUIStateSequence &states, CWindow *window) = 0;
	virtual void ReverseSequence(int32_t id) = 0;
	// Runs the named reaction for the window; waitFor is a sequence id to run
	// after, or 0.
	virtual void RunNamedReaction(
		const nstl::string &name, CWindow *window, SWindowContext *context, bool forward, int32_t waitFor) = 0;
	virtual void StopNamedSequence(const nstl::string &name) = 0;
	virtual void SetNamedSequence(const nstl::string &name, const NDb::SUIStateSequence &states, bool hold) = 0;
	// The entry's flag is its hold flag.
	virtual void CopyNamedSequence(const nstl::string &name, const NDb::SUIStateSequence &entry) = 0;
	virtual void SetProgrammedReaction(const nstl::string &name, IMessageReactionK4 *reaction) = 0;
	virtual void RegisterForSegment(IWindow *window, bool on) = 0;
	virtual bool IsRegisteredForSegment(IWindow *window) const = 0;
	virtual void Reposition(const CTRect<float> &parentRect) = 0;
	virtual IWindow *CreateWindow(const NDb::SUIDesc *record) = 0;
	virtual IWindow *FindWindow(const nstl::string &name, bool recursive) = 0;
	virtual IWindow *FindVisibleWindow(const nstl::string &name, bool recursive) = 0;
	virtual void ShowTooltip(int32_t context) = 0;
	virtual bool ProcessUIMessage(const SUIMessage &message) = 0;
	virtual void RepositionWindow(CWindow *window) = 0;
	// The group of that number under the parent, made on first request.
	virtual IButtonGroup *GetButtonGroup(int32_t group, IWindow *button, IWindow *parent) = 0;
};
// A screen publishes itself here while its Init runs, so that the windows
// being built find it before they are part of its tree.
void SetScreenBeingInitialised(IScreen *screen);
IScreen *GetScreenBeingInitialised();
} // namespace NUI
