/*
 * Takes a tooltip from waiting through display to removal, driven by Update. Mouse events merely
 * record the last point and clear the rest time; Update adds that time up, picks the window under
 * the cursor and shows the candidate that SelectContext made beforehand. While a tooltip is up,
 * Update checks instead whether the cursor is still with the hovered window, and otherwise hides
 * the tooltip, over several updates if need be. Without an active context, moves and updates do
 * nothing.
 */
#include "ui/tooltip_tracker.h"

#include "ui/ui_factory.h"
#include "ui/virtual_screen.h"
#include "ui/widget_interfaces.h"
#include "ui/window.h"

namespace NUI
{
namespace
{
const char *const SHOW_SEQUENCE = "show_tooltip";
}

const NDb::STooltipContext *STooltipTracker::GetContext() const
{
	const NDb::SUIGameConsts *consts = GetGameConsts();
	if (!consts || nContext < 0 || static_cast<size_t>(nContext) >= consts->tooltipContexts.size())
		return nullptr;
	return consts->tooltipContexts[static_cast<size_t>(nContext)].GetPtr();
}

void STooltipTracker::SelectContext(int32_t index, IScreen *screen)
{
	if (!GetGameConsts())
		return;
	nContext = index;
	const NDb::STooltipContext *context = GetContext();
	if (!context || !context->tooltipWindow || !screen)
		return;
	NDb::SUIStateSequence states;
	states.states = context->states;
	screen->SetNamedSequence(SHOW_SEQUENCE, states, true);
	CObj<CWindow> made = CreateWindowByDesc(context->tooltipWindow.GetPtr());
	// A made window that is no ITooltip is dropped, and Show then has nothing to display.
	pCandidate = dynamic_cast<ITooltip *>(made.GetPtr()) ? made : nullptr;
	if (pCandidate)
		pCandidate->ResetState();
}

void STooltipTracker::OnMouseMove(const CVec2 &screenPoint)
{
	const NDb::STooltipContext *context = GetContext();
	if (!context)
		return;
	const CVec2 step = screenPoint - lastPoint;
	// Squared lengths are compared: with radius 3 a step of (2, 2) gives 8 against 9 and keeps the
	// rest time, while (3, 1) gives 10 and clears it.
	if (Dot(step, step) > static_cast<float>(context->nRadius) * static_cast<float>(context->nRadius))
		nRestTime = 0;
	lastPoint = screenPoint;
}

void STooltipTracker::OnMouseLeave()
{
	nRestTime = 0;
	lastPoint = CVec2(-1, -1);
}

bool STooltipTracker::IsCursorOnScreen() const { return lastPoint.x >= 0 && lastPoint.y >= 0; }

void STooltipTracker::Update(int32_t time, IScreen *screen, CWindow *screenWindow)
{
	const NDb::STooltipContext *context = GetContext();
	if (!context || !screenWindow)
		return;
	if (pShown)
	{
		if (bHiding)
		{
			Hide(screen);
			return;
		}
		const bool stays = IsValidObject(pHovered.GetPtr()) &&
			(pHovered->IsInside(ScreenToVirtualPoint(lastPoint)) ||
				screenWindow->PickWindow(lastPoint, true) == pHovered.GetPtr());
		if (!stays)
			Hide(screen);
		return;
	}
	if (!IsCursorOnScreen())
		return;
	nRestTime += time;
	// With a delay of 500 and updates of 100, the sixth update gets here. The time is cleared
	// below even when no text is found, so the next pick waits a full delay again.
	if (nRestTime > context->nDelay)
	{
		pHovered = dynamic_cast<CWindow *>(screenWindow->PickWindow(lastPoint, true));
		const nstl::wstring *text = pHovered ? pHovered->GetTooltipText() : nullptr;
		if (text)
		{
			wszText = *text;
			if (!wszText.empty())
				Show(ScreenToVirtualPoint(lastPoint), screen);
		}
		nRestTime = 0;
	}
}

void STooltipTracker::Show(const CVec2 &virtualPoint, IScreen *screen)
{
	// pHovered must be set before the call, as its rectangle is read below.
	pShown = pCandidate;
	ITooltip *tooltip = dynamic_cast<ITooltip *>(pShown.GetPtr());
	const NDb::STooltipContext *context = GetContext();
	if (!tooltip || !context)
		return;
	tooltip->Show(virtualPoint, pHovered->GetAbsoluteRect(), wszText, screen, context->nMaxWidth, context->fRatio);
	tooltip->StartShow(screen);
}

// Entered again at every update until the hide sequence has reported its end.
void STooltipTracker::Hide(IScreen *screen)
{
	bHiding = true;
	ITooltip *tooltip = dynamic_cast<ITooltip *>(pShown.GetPtr());
	// A shown tooltip is told to start hiding, a pending one is waited for, and one that is
	// neither is taken down in this call.
	if (tooltip && tooltip->IsShown())
	{
		tooltip->StartHide(screen);
		return;
	}
	if (tooltip && tooltip->IsPending())
		return;
	bHiding = false;
	// The window goes out of the screen's tree with it, so that showing the
	// candidate again does not add it a second time.
	if (pShown)
		pShown->DetachFromParent();
	pHovered = nullptr;
	pShown = nullptr;
	wszText.clear();
}

int STooltipTracker::Serialize(IBinSaver &saver)
{
	saver.AddObj(3, &pShown);
	saver.AddObj(4, &pHovered);
	saver.Add(5, &lastPoint);
	saver.Add(6, &nRestTime);
	saver.Add(7, &nContext);
	// The byte carries the flag both ways: saving writes it, loading overwrites it before it is
	// copied back.
	uint8_t hiding = bHiding ? 1 : 0;
	saver.Add(8, &hiding);
	bHiding = hiding != 0;
	saver.AddRecordRef(9, &pTextRecord);
	saver.AddObj(10, &pCandidate);
	saver.AddWString(11, &wszText);
	return 0;
}
} // namespace NUI
