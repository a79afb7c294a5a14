/*
 * Implements the window tree of the UI: windows are built from records, placed, drawn, given input
 * and saved. InitWindowByDesc creates children and parts, and Reposition later turns the record
 * placement into absolute positions, parent before child. Live settings such as priority,
 * visibility, enabling and placement sit in the record returned by GetInstanceDesc. Children are
 * kept in ascending priority, so drawing runs forwards and input runs backwards, asking the window
 * on top first; childIndex mirrors that list and must change with it. Parent links and
 * focused-child links let focus and messages travel both ways.
 */
#include "ui/window.h"

#include "misc/nstl/hash.h"
#include "ui/placement.h"
#include "ui/ui_factory.h"
#include "ui/ui_message.h"
#include "ui/virtual_screen.h"

namespace NUI
{
namespace
{
// Null until SetPlacedTextFactory is called; windows initialised before that get no text part.
TPlacedTextFactory placedTextFactory = nullptr;
// While this is set, GetScreen returns it for any window, so it has to be set back to null once
// the screen is ready.
IScreen *screenBeingInitialised = nullptr;

// Gives GetText something that outlives the call to refer to when a window has no text part.
// EmptyNarrow does the same for GetName.
const nstl::wstring &EmptyWide()
{
	static const nstl::wstring empty;
	return empty;
}
const nstl::string &EmptyNarrow()
{
	static const nstl::string empty;
	return empty;
}

// A window can still be referenced after its contents were destroyed, so a non-null pointer alone
// is not enough before calling into it.
bool IsAlive(const CWindow *window) { return window != nullptr && !window->IsContentsDestroyed(); }

// Walks up through parents and down through focused children stop after this
// many steps: a damaged save could link windows into a loop.
constexpr int MAX_TREE_DEPTH = 1024;

// Priorities of the children are read from their record clones.
size_t LowerBound(const nstl::vector<CObj<CWindow>> &children, int32_t priority)
{
	// Binary search for the first child whose priority is not below the given one. With priorities
	// 0, 5, 5, 9 and a search for 5, index 2 is not below, index 1 is not below, index 0 is, and
	// the result is 1. An empty list gives 0.
	size_t first = 0;
	size_t count = children.size();
	while (count > 0)
	{
		const size_t half = count / 2;
		const CWindow *middle = children[first + half].GetPtr();
		// A null entry counts as not below, so the search goes on to its left.
		if (middle != nullptr && middle->GetPriority() < priority)
		{
			first += half + 1;
			count -= half + 1;
		}
		else
			count = half;
	}
	return first;
}

// The direction test of point q against the edge p0 -> p1.
enum EEdgeSide
{
	LEFT = 1,
	RIGHT = 2,
	BEYOND = 3,
	BEHIND = 4,
	BETWEEN = 5,
	ORIGIN = 6,
	DESTINATION = 7,
};

// The sign of the cross product gives the side. For the edge (0,0) to (4,0), the point (2,1) gives
// 1*4 - 2*0 = 4, which is LEFT. Points on the line give 0 and are sorted by the tests below:
// (-1,0) is BEHIND, (6,0) is BEYOND and (2,0) is BETWEEN.
EEdgeSide ClassifyAgainstEdge(const CVec2 &p0, const CVec2 &p1, const CVec2 &q)
{
	const CVec2 a = p1 - p0;
	const CVec2 b = q - p0;
	const float cross = b.y * a.x - b.x * a.y;
	if (cross > 0)
		return LEFT;
	if (cross < 0)
		return RIGHT;
	if (a.x * b.x < 0 || a.y * b.y < 0)
		return BEHIND;
	// For an edge of zero length this catches every point except the vertex itself, which falls
	// through to ORIGIN.
	if (Dot(a, a) < Dot(b, b))
		return BEYOND;
	if (q == p0)
		return ORIGIN;
	if (q == p1)
		return DESTINATION;
	return BETWEEN;
}
} // namespace

void SetPlacedTextFactory(TPlacedTextFactory factory) { placedTextFactory = factory; }
IPlacedText *CreatePlacedText() { return placedTextFactory ? placedTextFactory() : nullptr; }
void SetScreenBeingInitialised(IScreen *screen) { screenBeingInitialised = screen; }
IScreen *GetScreenBeingInitialised() { return screenBeingInitialised; }

// Returns 0 for outside and non-zero for inside or on the border. The shape must be convex, in
// either winding: the first edge that has the point clearly to one side sets that side, and a
// later edge with the point on the other side rules it out. In the square (0,0), (4,0), (4,4),
// (0,4), the point (2,1) is LEFT of all four edges, while (5,1) is LEFT of the first and RIGHT of
// the second, so it is outside.
int32_t ClassifyPointInPolygon(const nstl::vector<CVec2> &polygon, const CVec2 &point)
{
	constexpr int32_t OUTSIDE = 0, INSIDE = 1, ON_EDGE = 2, ON_VERTEX = 3;
	const size_t count = polygon.size();
	if (count == 0)
		return OUTSIDE;
	if (count == 1)
		return polygon[0] == point ? ON_VERTEX : OUTSIDE;
	size_t edge = 0;
	EEdgeSide side = BETWEEN;
	bool decided = false;
	// BEHIND and BEYOND settle nothing, since the point only lies on the line through that edge,
	// so the next edge is asked.
	for (; edge < count; ++edge)
	{
		const EEdgeSide answer = ClassifyAgainstEdge(polygon[edge], polygon[(edge + 1) % count], point);
		if (answer == BETWEEN)
			return ON_EDGE;
		if (answer == ORIGIN || answer == DESTINATION)
			return ON_VERTEX;
		if (answer == LEFT || answer == RIGHT)
		{
			side = answer;
			decided = true;
			break;
		}
	}
	// Reached when the point is in line with every edge but touches none, as (6,0) is for the
	// two-point shape (0,0), (4,0).
	if (!decided)
		return OUTSIDE;
	const EEdgeSide opposite = side == LEFT ? RIGHT : LEFT;
	for (++edge; edge < count; ++edge)
		if (ClassifyAgainstEdge(polygon[edge], polygon[(edge + 1) % count], point) == opposite)
			return OUTSIDE;
	return INSIDE;
}

// Parts, children, context and records are shared with the source.
CWindow::CWindow(const CWindow &src)
	: IWindow(src), NInput::CGMORegContainer(src), bModal(src.bModal), pInstanceRecord(src.pInstanceRecord),
	  pTooltipRecord(src.pTooltipRecord), wszTooltipText(src.wszTooltipText), pParent(src.pParent),
	  pFocusedChild(src.pFocusedChild), bHasFocus(src.bHasFocus), nState(src.nState), pHoveredChild(src.pHoveredChild),
	  capturedWindows(src.capturedWindows), absolutePosition(src.absolutePosition), pClickListener(src.pClickListener),
	  pTextPart(src.pTextPart), pBackground(src.pBackground), pTopPart(src.pTopPart), children(src.children),
	  priorityObservers(src.priorityObservers), pContext(src.pContext), childIndex(src.childIndex),
	  pSharedRecord(src.pSharedRecord)
{
}

// ---- Captions --------------------------------------------------------------

nstl::wstring CWindow::GetCaptionPrefix() const
{
	// Each link of the chain may be missing, and then the prefix is simply empty. The prefix comes
	// from the shared part of the text record, the caption proper from its own text, so either can
	// exist without the other.
	const NDb::SWindow *desc = GetInstanceDesc();
	if (!desc || !desc->text || !desc->text->shared || !desc->text->shared->prefix)
		return nstl::wstring();
	return desc->text->shared->prefix->wszText;
}

nstl::wstring CWindow::GetCaptionText() const
{
	const NDb::SWindow *desc = GetInstanceDesc();
	if (!desc || !desc->text || !desc->text->text)
		return nstl::wstring();
	return desc->text->text->wszText;
}

nstl::wstring CWindow::GetCaption() const { return GetCaptionPrefix() + GetCaptionText(); }

// The pointer leads into the shared text record and is valid only as long as that record is; null
// means the text part keeps its own placement.
const NDb::SUIPlacement *CWindow::GetCaptionPlacement() const
{
	const NDb::SWindow *desc = GetInstanceDesc();
	if (!desc || !desc->text || !desc->text->shared)
		return nullptr;
	return &desc->text->shared->placement;
}

// IsVisible includes the ancestors, so a window under a hidden parent takes no mouse input either.
bool CWindow::AcceptsMouse() const { return IsVisible() && !(pSharedRecord && pSharedRecord->bIgnoresMouse); }

// ---- Creation ------------------------------------------------------------------

void CWindow::InitByDesc(const NDb::SUIDesc *record) { InitWindowByDesc(dynamic_cast<const NDb::SWindow *>(record)); }

// The records are stored first because the caption and placement steps below read them. A shared
// record that is missing or of another type leaves the window without children, background, top
// part and default placement, but it still gets a text part.
void CWindow::InitWindowByDesc(const NDb::SWindow *record)
{
	pInstanceRecord = const_cast<NDb::SWindow *>(record);
	pSharedRecord = record ? dynamic_cast<NDb::SWindowShared *>(record->shared.GetPtr()) : nullptr;
	if (pSharedRecord)
	{
		for (const NDb::CRecordRef<NDb::SUIDesc> &childRecord : pSharedRecord->children)
		{
			// A child that cannot be created is left out and the rest are still built. Children
			// are not repositioned here, as this window's own absolute position is not known until
			// Reposition.
			CObj<CWindow> child = CreateWindowByDesc(childRecord.GetPtr());
			if (child)
				AddChild(child, false);
		}
		if (pSharedRecord->background)
			pBackground = CreateWindowPart(pSharedRecord->background.GetPtr());
	}
	pTextPart = CreatePlacedText();
	if (pTextPart)
	{
		pTextPart->SetText(GetCaption());
		if (const NDb::SUIPlacement *placement = GetCaptionPlacement())
			pTextPart->SetPlacement(*placement);
	}
	if (pSharedRecord && pSharedRecord->topPart)
		pTopPart = CreateWindowPart(pSharedRecord->topPart.GetPtr());
	// Unset members of the copy's placement come from the shared record's
	// default placement, whatever that member's own flag says.
	NDb::SWindow *copy = GetInstanceDesc();
	if (copy && pSharedRecord)
	{
		NDb::SUIPlacement &own = copy->placement;
		const NDb::SUIPlacement &defaults = pSharedRecord->defaultPlacement;
		// Each member is judged on its own, so a record that sets only its size keeps that size
		// and takes its position, alignment and margins from the defaults.
		auto merge = [](auto &member, const auto &fallback) {
			if (!member.IsSet())
				member.Set(fallback.value);
		};
		merge(own.position, defaults.position);
		merge(own.vertical, defaults.vertical);
		merge(own.horizontal, defaults.horizontal);
		merge(own.size, defaults.size);
		merge(own.nearMargins, defaults.nearMargins);
		merge(own.farMargins, defaults.farMargins);
	}
}

// ---- Placement -----------------------------------------------------------------

void CWindow::Reposition(const CTRect<float> &parentRect)
{
	// Solves the horizontal and the vertical axis separately. The size is passed by pointer along
	// with the absolute position, so the alignment step can change the stored size too.
	NDb::SWindow *copy = GetInstanceDesc();
	if (!copy)
		return;
	NDb::SUIPlacement &placement = copy->placement;
	const float pw = parentRect.right - parentRect.left;
	const float ph = parentRect.bottom - parentRect.top;
	PlaceByAlignment(placement.horizontal.value, TruncateToInt(parentRect.left), TruncateToInt(pw),
		TruncateToInt(placement.position.value.x), TruncateToInt(placement.nearMargins.value.x),
		TruncateToInt(placement.farMargins.value.x), &placement.size.value.x, &absolutePosition.x);
	PlaceByAlignment(placement.vertical.value, TruncateToInt(parentRect.top), TruncateToInt(ph),
		TruncateToInt(placement.position.value.y), TruncateToInt(placement.nearMargins.value.y),
		TruncateToInt(placement.farMargins.value.y), &placement.size.value.y, &absolutePosition.y);
	// Parts and children read the position and size just worked out, so both calls have to follow
	// the two placements.
	FitParts();
	RepositionChildren(nullptr);
}

// Has to run after any change of position, size or part, because the parts hold rectangles of
// their own. The background and top part get the position and size, the text part gets the screen
// rectangle.
void CWindow::FitParts()
{
	const NDb::SWindow *copy = GetInstanceDesc();
	const CVec2 size = copy ? copy->placement.size.value : CVec2();
	if (pBackground)
		pBackground->SetRect(absolutePosition, size);
	if (pTopPart)
		pTopPart->SetRect(absolutePosition, size);
	if (pTextPart)
		pTextPart->SetRect(GetScreenRect());
}

// Null repositions every child. A window that is not in childIndex is ignored.
void CWindow::RepositionChildren(CWindow *child)
{
	const CTRect<float> rect = GetScreenRect();
	if (child)
	{
		if (childIndex.find(child) != childIndex.end())
			child->Reposition(rect);
		return;
	}
	for (size_t i = 0; i < children.size(); ++i)
		if (children[i])
			children[i]->Reposition(rect);
}

// This is the placement as stored in the record, not the absolute rectangle; GetAbsoluteRect gives
// that one.
CTRect<int32_t> CWindow::GetPlacementRect() const
{
	int32_t x = 0, y = 0, w = 0, h = 0;
	GetPlacement(&x, &y, &w, &h);
	return CTRect<int32_t>(x, y, x + w, y + h);
}

// Any of the four pointers may be null when the caller does not need that value. Without a record
// the values of a default placement are returned.
void CWindow::GetPlacement(int32_t *x, int32_t *y, int32_t *w, int32_t *h) const
{
	const NDb::SWindow *copy = GetInstanceDesc();
	const NDb::SUIPlacement placement = copy ? copy->placement : NDb::SUIPlacement();
	if (x)
		*x = TruncateToInt(placement.position.value.x);
	if (y)
		*y = TruncateToInt(placement.position.value.y);
	if (w)
		*w = TruncateToInt(placement.size.value.x);
	if (h)
		*h = TruncateToInt(placement.size.value.y);
}

// Turns edges into a size: left 10, top 20, right 110, bottom 70 becomes x 10, y 20, width 100,
// height 50.
void CWindow::SetPlacementRect(const CTRect<int32_t> &rect, int32_t mask)
{
	SetPlacement(static_cast<float>(rect.left), static_cast<float>(rect.top), static_cast<float>(rect.right - rect.left),
		static_cast<float>(rect.bottom - rect.top), mask);
}

// The mask picks what changes: 1 for x, 2 for y, 4 for width, 8 for height. So 3 only moves the
// window, 12 only resizes it and 15 does both.
void CWindow::SetPlacement(float x, float y, float w, float h, int32_t mask)
{
	NDb::SWindow *copy = GetInstanceDesc();
	if (!copy)
		return;
	NDb::SUIPlacement &placement = copy->placement;
	if (mask & 1)
	{
		// The absolute position moves by the difference, without running the alignment again. With
		// a stored x of 10 and an absolute x of 110, a new x of 25 gives 125. The old value must
		// be read before it is overwritten.
		absolutePosition.x += x - placement.position.value.x;
		placement.position.value.x = x;
	}
	if (mask & 2)
	{
		absolutePosition.y += y - placement.position.value.y;
		placement.position.value.y = y;
	}
	if (mask & 4)
		placement.size.value.x = w;
	if (mask & 8)
		placement.size.value.y = h;
	FitParts();
	RepositionChildren(nullptr);
}

CTRect<float> CWindow::GetAbsoluteRect() const
{
	const NDb::SWindow *copy = GetInstanceDesc();
	const CVec2 size = copy ? copy->placement.size.value : CVec2();
	return CTRect<float>(absolutePosition.x, absolutePosition.y, absolutePosition.x + size.x, absolutePosition.y + size.y);
}

bool CWindow::IsInside(const CVec2 &point) const
{
	const CTRect<float> rect = GetAbsoluteRect();
	// Left and top edges belong to the window, right and bottom do not, so two windows side by
	// side never both claim a point on their common border. At x 10 with width 20 it covers 10 up
	// to, but not including, 30.
	if (!(point.x >= rect.left && point.y >= rect.top && rect.right > point.x && rect.bottom > point.y))
		return false;
	if (!pSharedRecord || pSharedRecord->hitShape.empty())
		return true;
	// The shape's points are relative to the window's top left corner, so the point is shifted
	// before the test.
	return ClassifyPointInPolygon(pSharedRecord->hitShape, point - absolutePosition) != 0;
}

// ---- Record copy fields -----------------------------------------------------------

int32_t CWindow::GetPriority() const
{
	const NDb::SWindow *copy = GetInstanceDesc();
	return copy ? copy->nPriority : 0;
}

// The parent's list is not sorted again here. Adding the child to the same parent once more moves
// it to the place of its new priority.
void CWindow::SetPriority(int32_t priority)
{
	if (NDb::SWindow *copy = GetInstanceDesc())
		copy->nPriority = priority;
}

// Looks at this window's own flag and not at its ancestors, unlike IsVisible. A window without a
// record counts as disabled.
bool CWindow::IsEnabled() const
{
	const NDb::SWindow *copy = GetInstanceDesc();
	return copy && copy->bEnabled != 0;
}

void CWindow::Show(bool show)
{
	if (NDb::SWindow *copy = GetInstanceDesc())
		copy->bVisible = show ? 1 : 0;
}

// A window is visible only if it and each living ancestor have their flag set, so hiding a parent
// hides the whole branch without touching the children's flags.
bool CWindow::IsVisible() const
{
	const CWindow *window = this;
	for (int depth = 0; IsAlive(window) && depth < MAX_TREE_DEPTH; ++depth, window = window->pParent.GetPtr())
	{
		const NDb::SWindow *copy = window->GetInstanceDesc();
		if (!copy || !copy->bVisible)
			return false;
	}
	return true;
}

const nstl::string &CWindow::GetName() const
{
	const NDb::SWindow *copy = GetInstanceDesc();
	return copy ? copy->szName : EmptyNarrow();
}

void CWindow::SetName(const nstl::string &name)
{
	if (NDb::SWindow *copy = GetInstanceDesc())
		copy->szName = name;
}

// A tooltip record set on the window itself wins over the one from its record.
NDb::SText *CWindow::GetTooltipRecord() const
{
	if (pTooltipRecord)
		return pTooltipRecord.GetPtr();
	const NDb::SWindow *copy = GetInstanceDesc();
	return copy ? copy->tooltip.GetPtr() : nullptr;
}

// Plain text comes first, then the window's tooltip record, then the one from its record. Null
// means no tooltip. The plain text has no record, so GetTooltipRecord does not report it.
const nstl::wstring *CWindow::GetTooltipText() const
{
	if (!wszTooltipText.empty())
		return &wszTooltipText;
	if (pTooltipRecord)
		return &pTooltipRecord->wszText;
	const NDb::SWindow *copy = GetInstanceDesc();
	if (copy && copy->tooltip)
		return &copy->tooltip->wszText;
	return nullptr;
}

// ---- Enabling, state, text, parts ---------------------------------------------------

void CWindow::Enable(bool enable)
{
	// Buttons still held are released first, at (-1,-1), so that no child stays pressed after the
	// change. This happens on enabling as well as disabling. The local reference keeps the child
	// alive during its handler.
	for (size_t code = 0; code < capturedWindows.size(); ++code)
		if (CObj<CWindow> captured = capturedWindows[code])
			captured->OnButtonUp(CVec2(-1, -1), static_cast<int32_t>(code));
	capturedWindows.clear();
	if (NDb::SWindow *copy = GetInstanceDesc())
		copy->bEnabled = enable ? 1 : 0;
}

void CWindow::ResetState()
{
	if (pTopPart)
		pTopPart->Refresh();
	if (pBackground)
		pBackground->Refresh();
	for (size_t i = 0; i < children.size(); ++i)
		if (children[i])
			children[i]->ResetState();
	// Goes through Enable rather than setting the flag, so held buttons are released too. A window
	// without a record ends up disabled.
	Enable(pInstanceRecord && pInstanceRecord->bEnabled != 0);
}

void CWindow::SetText(const nstl::wstring &text)
{
	// An unchanged text is not passed on, so callers may set the same caption repeatedly without
	// disturbing the part.
	if (pTextPart && !(pTextPart->GetText() == text))
		pTextPart->SetText(text);
}

const nstl::wstring &CWindow::GetText() const { return pTextPart ? pTextPart->GetText() : EmptyWide(); }

void CWindow::SetTextPlacement(const NDb::SUIPlacement &placement)
{
	if (pTextPart)
		pTextPart->SetPlacement(placement);
}

float CWindow::GetTextWidth() const
{
	if (!pTextPart)
		return 0;
	// A width is a distance, so the converted origin is taken off to cancel any offset. If 0 maps
	// to -50 and the width's end maps to 50, the result is 100.
	return static_cast<float>(ScreenToVirtualX(pTextPart->GetWidth()) - ScreenToVirtualX(0));
}

// Created on first use. Until then StartUIStates hands a null context to the reactions it runs.
SWindowContext *CWindow::GetContext()
{
	if (!pContext)
		pContext = new SWindowContext();
	return pContext.GetPtr();
}

void CWindow::CopyBackground(IWindow *window)
{
	CWindow *other = dynamic_cast<CWindow *>(window);
	if (!other)
		return;
	// The part is shared, not cloned, so a texture set through either window shows in both.
	pBackground = other->pBackground;
	FitParts();
}

void CWindow::SetBackgroundTexture(NDb::CResource *texture)
{
	if (pBackground)
		pBackground->SetTexture(texture);
}

void CWindow::SetBackground(IWindowPart *part)
{
	// The new part does not know this window's rectangle yet, hence the refit. Null removes the
	// background.
	pBackground = part;
	FitParts();
}

void CWindow::SetTopPart(IWindowPart *part)
{
	pTopPart = part;
	FitParts();
}

// ---- Drawing -------------------------------------------------------------------------

void CWindow::Draw(IUIVisitor *visitor)
{
	// Draws from back to front: background, text, children in ascending priority, then the top
	// part, which therefore covers the children.
	if (!IsVisible())
		return;
	if (pBackground)
	{
		// State 0 leaves the background as it is.
		if (nState != 0)
			pBackground->ApplyState(nState);
		pBackground->Draw(visitor);
	}
	if (pTextPart)
		pTextPart->Draw(visitor);
	for (size_t i = 0; i < children.size(); ++i)
		if (IsAlive(children[i].GetPtr()) && children[i]->IsVisible())
			children[i]->Draw(visitor);
	if (pTopPart)
		pTopPart->Draw(visitor);
}

// ---- Children -------------------------------------------------------------------------

void CWindow::InsertChild(CWindow *child)
{
	// Grow by 10 while small, then by doubling.
	if (children.size() == children.capacity())
		children.reserve(children.size() < 10 ? children.size() + 10 : children.size() * 2);
	// The lower bound puts a child in front of those with the same priority: adding a 5 to 0, 5, 9
	// gives index 1. The newcomer is drawn before its equals and asked after them for input.
	const size_t at = LowerBound(children, child->GetPriority());
	children.insert(children.begin() + static_cast<ptrdiff_t>(at), CObj<CWindow>(child));
}

void CWindow::AddChild(IWindow *window, bool reposition)
{
	CWindow *child = dynamic_cast<CWindow *>(window);
	if (!child)
		return;
	// The list entry dropped by RemoveChild may be the last reference, so the child is held until
	// it is inserted again.
	CObj<CWindow> hold = child;
	// A child added again keeps one entry, at its current priority.
	if (child->pParent.GetPtr() == this)
		RemoveChild(child);
	InsertChild(child);
	// SetParent removes the child from a former parent. It runs after InsertChild, so this
	// window's list already holds the child by then.
	child->SetParent(this);
	childIndex[child] = true;
	if (reposition)
		RepositionChildren(child);
}

// Takes the window out of its old parent's list but does not enter it in the new one; AddChild
// does that part.
void CWindow::SetParent(CWindow *window)
{
	CWindow *old = pParent.GetPtr();
	if (IsAlive(old) && old != window)
		old->RemoveChild(this);
	pParent = window;
}

// A child whose priority changed after it was added is still found: the
// search starts at the lower bound of its current priority and, when the
// entry is not there, falls back to the whole vector.
void CWindow::RemoveChild(IWindow *window)
{
	CWindow *child = dynamic_cast<CWindow *>(window);
	if (!child)
		return;
	// The index answers quickly whether this is a child at all; for a stranger nothing is changed.
	// The child's own parent link is left as it is, for SetParent to replace.
	auto indexed = childIndex.find(child);
	if (indexed == childIndex.end())
		return;
	childIndex.erase(indexed);
	size_t at = LowerBound(children, child->GetPriority());
	while (at < children.size() && children[at].GetPtr() != child)
		++at;
	if (at == children.size())
		for (at = 0; at < children.size() && children[at].GetPtr() != child; ++at)
		{
		}
	if (at < children.size())
		children.erase(children.begin() + static_cast<ptrdiff_t>(at));
	// Messages no longer reach a window that left the tree.
	if (pFocusedChild.GetPtr() == child)
		pFocusedChild = nullptr;
	if (pHoveredChild.GetPtr() == child)
		pHoveredChild = nullptr;
	// Slots are emptied, not erased, because the position in this vector is the button number.
	for (CObj<CWindow> &captured : capturedWindows)
		if (captured.GetPtr() == child)
			captured = nullptr;
}

// Checks the direct children before going deeper, so a near match wins over one further down.
// Class id and record number must both match.
IWindow *CWindow::GetChildByDesc(uint32_t classId, int32_t record, bool recursive)
{
	for (size_t i = 0; i < children.size(); ++i)
	{
		const NDb::SWindow *desc = children[i] ? children[i]->GetDesc() : nullptr;
		if (desc && desc->GetTypeID() == classId && desc->GetRecordNumber() == record)
			return children[i].GetPtr();
	}
	if (recursive)
		for (size_t i = 0; i < children.size(); ++i)
			if (children[i])
				if (IWindow *found = children[i]->GetChildByDesc(classId, record, true))
					return found;
	return nullptr;
}

IWindow *CWindow::GetChild(const nstl::string &name, bool recursive)
{
	// A single space stands for no name here, as it stands for no reaction in RunMessageHandler.
	// Without this test an empty name would match the first unnamed child.
	if (name.empty() || name == " ")
		return nullptr;
	for (size_t i = 0; i < children.size(); ++i)
		if (children[i] && children[i]->GetName() == name)
			return children[i].GetPtr();
	if (recursive)
		for (size_t i = 0; i < children.size(); ++i)
			if (children[i])
				if (IWindow *found = children[i]->GetChild(name, true))
					return found;
	return nullptr;
}

IWindow *CWindow::GetVisibleChild(const nstl::string &name, bool recursive)
{
	if (name.empty())
		return nullptr;
	// Hidden children are passed over, so of several windows with one name the visible one is
	// found.
	for (size_t i = 0; i < children.size(); ++i)
		if (children[i] && children[i]->IsVisible() && children[i]->GetName() == name)
			return children[i].GetPtr();
	if (recursive)
		for (size_t i = 0; i < children.size(); ++i)
			if (children[i])
				if (IWindow *found = children[i]->GetVisibleChild(name, true))
					return found;
	return nullptr;
}

CWindow *CWindow::FindDescendant(const nstl::string &name)
{
	if (CWindow *direct = dynamic_cast<CWindow *>(GetChild(name, false)))
		return direct;
	// Branches are searched from the last child to the first, the reverse of GetChild, so the two
	// can return different windows when a name occurs twice below the direct children.
	for (size_t i = children.size(); i-- > 0;)
		if (children[i])
			if (CWindow *found = children[i]->FindDescendant(name))
				return found;
	return nullptr;
}

// The index follows the priority order and can shift whenever a child is added or removed.
IWindow *CWindow::GetChildByIndex(int32_t index)
{
	if (index < 0 || static_cast<size_t>(index) >= children.size())
		return nullptr;
	return children[static_cast<size_t>(index)].GetPtr();
}

// A window without a living parent is its own root, so the result is never null.
CWindow *CWindow::GetRoot()
{
	CWindow *window = this;
	for (int depth = 0; IsAlive(window->pParent.GetPtr()) && depth < MAX_TREE_DEPTH; ++depth)
		window = window->pParent.GetPtr();
	return window;
}

// The parent's list may hold the last reference, so a caller that still needs the window has to
// keep its own.
void CWindow::DetachFromParent()
{
	if (IsAlive(pParent.GetPtr()))
		pParent->RemoveChild(this);
}

// Looks at direct children only. An unknown name yields null, which RemoveChild ignores.
void CWindow::RemoveChildByName(const nstl::string &name) { RemoveChild(GetChild(name, false)); }

// ---- Screen, states and message lists ---------------------------------------------------

IScreen *CWindow::GetScreen()
{
	// During initialisation the branch may not be linked up to its screen yet, so the walk to the
	// root would not find it.
	if (IScreen *initialising = GetScreenBeingInitialised())
		return initialising;
	return dynamic_cast<IScreen *>(GetRoot());
}

int32_t CWindow::StartUIStates(const NDb::SUIStateSequence &states, const nstl::string &reaction, bool wait, bool forward)
{
	IScreen *screen = GetScreen();
	if (!screen)
		return 0;
	// The sequence is started first because its id is what the reaction may wait for. Without
	// states the id is 0, and the reaction then gets 0 whether or not waiting was asked for.
	const int32_t id = states.states.empty() ? 0 : screen->StartSequence(states, this);
	if (!reaction.empty())
		screen->RunNamedReaction(reaction, this, pContext.GetPtr(), forward, wait ? id : 0);
	return id;
}

void CWindow::SubscribeMessages()
{
	for (size_t i = 0; i < children.size(); ++i)
		if (children[i])
			children[i]->SubscribeMessages();
	if (!pInstanceRecord)
		return;
	const nstl::vector<NDb::SWindowMessageHandler> &handlers = pInstanceRecord->messageHandlers;
	// The handler's position in the record is registered with it, so one method serves all
	// messages and finds its entry again by that number.
	for (size_t i = 0; i < handlers.size(); ++i)
		AddMemFunObserver<CWindow>(handlers[i].szMessage, &CWindow::RunMessageHandler, static_cast<int>(i));
}

void CWindow::RunMessageHandler(const SGameMessage &, int index)
{
	// The index was stored at subscription, so it is checked against the record as it is now.
	if (!pInstanceRecord || index < 0 || static_cast<size_t>(index) >= pInstanceRecord->messageHandlers.size())
		return;
	const NDb::SWindowMessageHandler &handler = pInstanceRecord->messageHandlers[static_cast<size_t>(index)];
	const nstl::string reaction = handler.szReaction == " " ? nstl::string() : handler.szReaction;
	StartUIStates(handler.states, reaction, handler.bWaitForStates != 0, handler.bNewRun != 0);
}

// ---- Messages -------------------------------------------------------------------------------

bool CWindow::ProcessMessage(const SGameMessage &message)
{
	// Order of asking: the focused child, the priority observers, the other children from the top
	// down, then this window's own observers. The first to return true ends the search. The local
	// reference keeps the focused child alive if a handler changes the focus.
	CObj<CWindow> focused = pFocusedChild;
	if (IsAlive(focused.GetPtr()) && focused->IsVisible() && focused->ProcessMessage(message))
		return true;
	if (priorityObservers.ProcessEvent(message, this))
		return true;
	const bool keyMessage = message.kind == GMK_KEY_WINDOW_EVENT;
	// Handlers may add or remove children, so the loop runs over a copy, which also keeps each
	// child alive until it is finished.
	const nstl::vector<CObj<CWindow>> snapshot = children;
	for (size_t i = snapshot.size(); i-- > 0;)
	{
		CWindow *child = snapshot[i].GetPtr();
		if (!IsAlive(child) || child == focused.GetPtr())
			continue;
		// Key window events reach hidden and disabled children as well; other messages do not.
		if (!keyMessage && (!child->IsVisible() || !child->IsEnabled()))
			continue;
		if (child->ProcessMessage(message))
			return true;
	}
	if (ProcessEvent(message, this))
		return true;
	// A modal window reports other messages as handled, which keeps them from the windows below
	// it. Key window events still pass.
	return bModal && !keyMessage;
}

// Here the window's own handler goes before its children, the reverse of ProcessMessage, and
// hidden or disabled children are asked too.
bool CWindow::ProcessUIMessage(const SUIMessage &message)
{
	if (TUIMessageHandler handler = FindUIMessageHandler(message.szMessage))
		if (handler(message, this))
			return true;
	const nstl::vector<CObj<CWindow>> snapshot = children;
	for (size_t i = snapshot.size(); i-- > 0;)
		if (IsAlive(snapshot[i].GetPtr()) && snapshot[i]->ProcessUIMessage(message))
			return true;
	return false;
}

// ---- Mouse ----------------------------------------------------------------------------------------

IWindow *CWindow::FindChildAt(const CVec2 &point, bool recursive)
{
	if (!AcceptsMouse())
		return nullptr;
	// Runs backwards so that the child drawn last, which lies on top, is found first.
	for (size_t i = children.size(); i-- > 0;)
	{
		CWindow *child = children[i].GetPtr();
		if (!IsAlive(child))
			continue;
		// A modal child takes any point, inside its rectangle or not, so the siblings under it
		// cannot be reached.
		if (child->IsModal())
			return child;
		if (!child->AcceptsMouse())
			continue;
		if (child->IsInside(point))
		{
			if (!recursive)
				return child;
			if (IWindow *deeper = child->FindChildAt(point, true))
				return deeper;
			return child;
		}
	}
	return nullptr;
}

IWindow *CWindow::PickWindow(const CVec2 &screenPoint, bool recursive)
{
	// The mouse methods work in virtual coordinates; this one takes a screen point and converts it
	// first.
	return FindChildAt(ScreenToVirtualPoint(screenPoint), recursive);
}

// Tests the direct children only and, unlike FindChildAt, also counts those that ignore the mouse.
bool CWindow::IsPointOverChild(const CVec2 &point)
{
	for (size_t i = children.size(); i-- > 0;)
		if (IsAlive(children[i].GetPtr()) && children[i]->IsVisible() && children[i]->IsInside(point))
			return true;
	return false;
}

bool CWindow::OnButtonDown(const CVec2 &point, int32_t button)
{
	if (!IsEnabled() || button < 0)
		return false;
	const size_t code = static_cast<size_t>(button);
	// One slot per button number, grown on demand: button 2 needs three slots.
	if (capturedWindows.size() < code + 1)
		capturedWindows.resize(code + 1);
	CObj<CWindow> old = capturedWindows[code];
	CObj<CWindow> entry = dynamic_cast<CWindow *>(FindChildAt(point, false));
	// The capture is stored before the child is told, so it is already in place while the child's
	// handler runs.
	capturedWindows[code] = entry;
	// Focus is dropped when the press hits no child or the child does not take it, unless the
	// focus holder is this window or one of its ancestors.
	if (!entry || !entry->OnButtonDown(point, button))
		DropFocusIfOutside(this);
	// A capture left from an earlier press of this button is told that the pointer has left, which
	// (-1,-1) stands for.
	if (old && old != entry)
		old->OnMouseMove(CVec2(-1, -1), 0);
	if (pClickListener && IsInside(point))
		pClickListener->OnClick(this, button);
	// Tells whether a child was hit, not whether it made use of the press.
	return entry != nullptr;
}

CWindow *CWindow::GetCapturedChild(int32_t button) const
{
	if (button < 0 || static_cast<size_t>(button) >= capturedWindows.size())
		return nullptr;
	CWindow *captured = capturedWindows[static_cast<size_t>(button)].GetPtr();
	return IsAlive(captured) ? captured : nullptr;
}

bool CWindow::OnButtonUp(const CVec2 &point, int32_t button)
{
	if (!IsEnabled() || button < 0)
		return false;
	const size_t code = static_cast<size_t>(button);
	if (capturedWindows.size() < code + 1)
		capturedWindows.resize(code + 1);
	// The release goes to the child that got the press, wherever the pointer is now. The slot is
	// emptied before the call, so a handler that leads back here cannot deliver the release twice.
	CObj<CWindow> entry = capturedWindows[code];
	capturedWindows[code] = nullptr;
	if (entry)
		entry->OnButtonUp(point, button);
	return entry != nullptr;
}

bool CWindow::OnMouseMove(const CVec2 &point, int32_t mask)
{
	// A mask of 0 means a move without buttons and only updates the hovered child. A negative
	// coordinate means the pointer has left, and that news is passed down the hover chain.
	if (mask == 0)
	{
		if (point.x < 0 || point.y < 0)
		{
			if (CObj<CWindow> hovered = pHoveredChild)
			{
				// Cleared before the call, so the window no longer counts as hovered while its
				// handler runs.
				pHoveredChild = nullptr;
				hovered->OnMouseMove(point, 0);
			}
			return false;
		}
		CObj<CWindow> under = dynamic_cast<CWindow *>(FindChildAt(point, false));
		// The old child hears that the pointer left before the new one hears that it arrived.
		if (pHoveredChild && pHoveredChild != under)
			pHoveredChild->OnMouseMove(CVec2(-1, -1), 0);
		pHoveredChild = under;
		if (under)
			under->OnMouseMove(point, 0);
		return false;
	}
	// With bit 1 set, children are asked from the top down until one takes the move, without a
	// test of the point, so a drag can continue outside the window that started it. Other non-zero
	// masks are not passed on.
	if (mask & 1)
	{
		const nstl::vector<CObj<CWindow>> snapshot = children;
		for (size_t i = snapshot.size(); i-- > 0;)
		{
			CWindow *child = snapshot[i].GetPtr();
			if (!IsAlive(child) || (child->pSharedRecord && child->pSharedRecord->bIgnoresMouse))
				continue;
			if (child->OnMouseMove(point, mask))
				return true;
		}
	}
	return false;
}

bool CWindow::OnDoubleClick(const CVec2 &point, int32_t button)
{
	if (!IsEnabled())
		return false;
	// The release is sent only if the press reported success.
	if (pSharedRecord && pSharedRecord->bDoubleClickAsClick)
		return OnButtonDown(point, button) && OnButtonUp(point, button);
	if (!IsInside(point))
		return false;
	const nstl::vector<CObj<CWindow>> snapshot = children;
	for (size_t i = snapshot.size(); i-- > 0;)
	{
		CWindow *child = snapshot[i].GetPtr();
		if (!IsAlive(child) || (child->pSharedRecord && child->pSharedRecord->bIgnoresMouse))
			continue;
		if (child->OnDoubleClick(point, button))
			return true;
	}
	return false;
}

// ---- Focus --------------------------------------------------------------------------------------------

CWindow *CWindow::FindFocusHolder()
{
	// Checks this window and its ancestors first. From the root it then follows the focused-child
	// links down, since the holder may be in another branch. If the end of that chain lacks the
	// flag, nobody holds the focus.
	int depth = 0;
	for (CWindow *window = this; IsAlive(window) && depth < MAX_TREE_DEPTH; window = window->pParent.GetPtr(), ++depth)
	{
		if (window->bHasFocus)
			return window;
		if (!IsAlive(window->pParent.GetPtr()))
		{
			CWindow *last = window;
			for (int down = 0; IsAlive(last->pFocusedChild.GetPtr()) && down < MAX_TREE_DEPTH; ++down)
				last = last->pFocusedChild.GetPtr();
			return last->bHasFocus ? last : nullptr;
		}
	}
	return nullptr;
}

void CWindow::SetFocus(bool focus)
{
	// The old holder must let go before the new links are set: its SetFocus(false) clears
	// pFocusedChild on all its ancestors, and some of those may be shared with this window.
	if (focus && !bHasFocus)
		if (CWindow *holder = FindFocusHolder(); holder && holder != this)
			holder->SetFocus(false);
	CWindow *child = this;
	int depth = 0;
	// Each ancestor is made to point at the child on the path to this window, which is the route
	// ProcessMessage and FindFocusHolder follow down.
	for (CWindow *parent = pParent.GetPtr(); IsAlive(parent) && depth < MAX_TREE_DEPTH;
		 child = parent, parent = parent->pParent.GetPtr(), ++depth)
		parent->pFocusedChild = focus ? child : nullptr;
	bHasFocus = focus;
}

void CWindow::DropFocusIfOutside(CWindow *clicked)
{
	if (!clicked)
		return;
	CWindow *holder = FindFocusHolder();
	if (!holder)
		return;
	// Walks up from the clicked window. Meeting the holder on the way means the click was in the
	// holder or inside it, and the focus stays.
	int depth = 0;
	for (CWindow *line = clicked; IsAlive(line) && depth < MAX_TREE_DEPTH; line = line->pParent.GetPtr(), ++depth)
		if (line == holder)
			return;
	holder->SetFocus(false);
}

// ---- Saving ------------------------------------------------------------------------------------------

int CWindow::Serialize(IBinSaver &saver)
{
	// A damaged save can list a window's contents twice and make it its own
	// child: what the window held is released only when the load is done, so
	// that a release that ends the window does not pull its containers away
	// while they are being refilled.
	nstl::vector<CObj<CWindow>> heldCaptures, heldChildren;
	if (saver.IsReading())
	{
		heldCaptures.swap(capturedWindows);
		heldChildren.swap(children);
	}
	saver.AddObj(3, &pBackground);
	// The parent is a back link and goes through AddPtr, unlike the parts and the context, which
	// go through AddObj.
	saver.AddPtr(4, &pParent);
	saver.AddObj(5, &pFocusedChild);
	saver.AddObj(6, &pHoveredChild);
	saver.Add(7, &capturedWindows);
	saver.Add(8, &absolutePosition);
	if (saver.StartChunk(9, 1))
	{
		saver.Add(1, &children);
		saver.FinishChunk();
	}
	else if (saver.IsReading())
		children.clear();
	// The child index: keys as object pointers, flags as bytes.
	if (saver.StartChunk(10, 1))
	{
		if (saver.IsReading())
		{
			childIndex.clear();
			// Each entry takes two chunks, one for the key and one for the flag, hence twice the
			// minimum size when the count is read.
			const int count = saver.ReadElementCount(3, 2 * NBinSaver::ELEMENT_CHUNK_MIN_BYTES);
			int32_t buckets = 0;
			// The bucket count is read for versions above 3 but not used; the map sizes itself.
			if (saver.GetVersion() > 3)
				saver.DataChunk(4, &buckets, 4, 1);
			nstl::vector<CWindow *> keys;
			for (int i = 1; i <= count; ++i)
			{
				CWindow *key = nullptr;
				if (saver.StartChunk(1, i))
				{
					key = dynamic_cast<CWindow *>(saver.LoadObject());
					saver.FinishChunk();
				}
				// A key that could not be loaded is kept as null, so that the flags, which are
				// matched by number, stay in step with their keys. Such entries are skipped below.
				keys.push_back(key);
			}
			for (int i = 1; i <= count; ++i)
			{
				uint8_t flag = 0;
				saver.DataChunk(2, &flag, 1, i);
				if (keys[static_cast<size_t>(i - 1)])
					childIndex[keys[static_cast<size_t>(i - 1)]] = flag != 0;
			}
		}
		else
		{
			int32_t count = static_cast<int32_t>(childIndex.size());
			saver.DataChunk(3, &count, 4, 1);
			int32_t buckets = static_cast<int32_t>(childIndex.bucket_count());
			saver.DataChunk(4, &buckets, 4, 1);
			// Keys and flags are gathered in one pass, so entry n of both belongs to the same
			// window. Chunk numbers start at 1, as in the reading branch.
			nstl::vector<CWindow *> keys;
			nstl::vector<uint8_t> flags;
			for (auto it = childIndex.begin(); it != childIndex.end(); ++it)
			{
				keys.push_back(it->first);
				flags.push_back(it->second ? 1 : 0);
			}
			for (size_t i = 0; i < keys.size(); ++i)
				if (saver.StartChunk(1, static_cast<int>(i + 1)))
				{
					saver.StoreObject(keys[i]);
					saver.FinishChunk();
				}
			for (size_t i = 0; i < flags.size(); ++i)
				saver.DataChunk(2, &flags[i], 1, static_cast<int>(i + 1));
		}
		saver.FinishChunk();
	}
	saver.AddObj(12, &pTopPart);
	saver.AddObj(14, &pContext);
	saver.AddRecordRef(15, &pSharedRecord);
	saver.AddRecordRef(16, &pInstanceRecord);
	saver.AddRecordRef(17, &pTooltipRecord);
	// Flags travel as bytes; any non-zero byte reads as set.
	uint8_t modal = bModal ? 1 : 0, focus = bHasFocus ? 1 : 0;
	saver.Add(18, &modal);
	saver.Add(19, &focus);
	// This also runs while saving, where it just puts back the same values.
	bModal = modal != 0;
	bHasFocus = focus != 0;
	saver.AddObj(20, &pTextPart);
	saver.Add(21, &nState);
	saver.Add(22, &wszTooltipText);
	return 0;
}

// Every child must name its parent as well: the walks up the tree (to the
// root, to the screen) then meet the windows the walks down met.
bool IsSoundWindowTree(CWindow *root)
{
	if (!root)
		return true;
	nstl::hash_map<CWindow *, bool> seen;
	struct SStep
	{
		CWindow *window;
		int depth;
	};
	// An explicit stack replaces recursion, so a very deep tree does not use up the call stack.
	nstl::vector<SStep> pending;
	pending.push_back(SStep{root, 0});
	while (!pending.empty())
	{
		const SStep step = pending.back();
		pending.pop_back();
		// Meeting a window twice means a loop or a child with two places in the tree. Depth starts
		// at 0 for the root and 1024 is refused, so the bounded walks can cover any accepted tree.
		if (seen.find(step.window) != seen.end() || step.depth >= MAX_TREE_DEPTH)
			return false;
		seen[step.window] = true;
		for (int i = 0; i < step.window->GetChildCount(); ++i)
			if (CWindow *child = dynamic_cast<CWindow *>(step.window->GetChildByIndex(i)))
			{
				if (child->GetParent() != step.window)
					return false;
				pending.push_back(SStep{child, step.depth + 1});
			}
	}
	return true;
}

// Recurses without a depth limit, so it relies on the tree having no loops, which
// IsSoundWindowTree can establish beforehand.
void CWindow::AfterLoad()
{
	for (size_t i = 0; i < children.size(); ++i)
		if (children[i])
			children[i]->AfterLoad();
}
} // namespace NUI
