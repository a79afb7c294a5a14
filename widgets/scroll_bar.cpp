/*
 * Joins two step buttons and a slider into one scroll bar. The position lives in the slider, and
 * the range, position and listener calls are passed on to it. Pressing a button steps once and
 * registers the bar with the screen for Segment calls, which repeat the step until the button is
 * released or the mouse leaves it. The child pointers may be missing, so they are tested before
 * use and looked up again by name in Reposition.
 */
#include "widgets/scroll_bar.h"

#include "ui/ui_factory.h"

namespace NWidgets
{
namespace
{
const char LOWER_NAME[] = "ButtonLower";
const char GREATER_NAME[] = "ButtonGreater";
const char SLIDER_NAME[] = "Slider";

bool IsLiving(const NUI::CWindow *window) { return IsValidObject(window); }
} // namespace

void CWindowScrollBar::InitByDesc(const NDb::SUIDesc *record)
{
	const NDb::SWindowScrollBar *desc = dynamic_cast<const NDb::SWindowScrollBar *>(record);
	pRecordCopy = desc ? dynamic_cast<NDb::SWindowScrollBar *>(desc->Clone()) : nullptr;
	InitWindowByDesc(desc);
	pShared = desc ? dynamic_cast<NDb::SWindowScrollBarShared *>(desc->shared.GetPtr()) : nullptr;
	if (!pShared)
		return;
	// Lower is made from stepButton8 and greater from stepButton7. OnPress tells the direction by
	// comparing with pGreaterButton, so swapping the two would reverse the stepping.
	pLowerButton = dynamic_cast<CWindowMSButton *>(NUI::CreateWindowByDesc(pShared->stepButton8.GetPtr()));
	pGreaterButton = dynamic_cast<CWindowMSButton *>(NUI::CreateWindowByDesc(pShared->stepButton7.GetPtr()));
	pSlider = dynamic_cast<CWindowSlider *>(NUI::CreateWindowByDesc(pShared->slider.GetPtr()));
	for (NUI::CWindow *child : {static_cast<NUI::CWindow *>(pLowerButton.GetPtr()),
			 static_cast<NUI::CWindow *>(pGreaterButton.GetPtr()), static_cast<NUI::CWindow *>(pSlider.GetPtr())})
		if (child)
			AddChild(child, false);
	// The bar listens to its own slider, which brings moves to OnSliderMoved.
	if (pSlider)
		pSlider->SetNotify(this);
}

void CWindowScrollBar::Reposition(const CTRect<float> &parentRect)
{
	// The lookup comes before BindButtons and EnableButtons, which skip buttons that have not been
	// found.
	if (!pSlider)
		pSlider = dynamic_cast<CWindowSlider *>(GetChild(SLIDER_NAME, false));
	if (!IsLiving(pGreaterButton.GetPtr()))
		pGreaterButton = dynamic_cast<CWindowMSButton *>(GetChild(GREATER_NAME, false));
	if (!IsLiving(pLowerButton.GetPtr()))
		pLowerButton = dynamic_cast<CWindowMSButton *>(GetChild(LOWER_NAME, false));
	NUI::CWindow::Reposition(parentRect);
	BindButtons();
	EnableButtons();
}

void CWindowScrollBar::BindButtons()
{
	for (CWindowMSButton *button : {pLowerButton.GetPtr(), pGreaterButton.GetPtr()})
		if (IsLiving(button))
			button->SetNotify(this);
}

// Stepping means something only while the slider has a range to move in.
void CWindowScrollBar::EnableButtons()
{
	const bool on = IsLeverVisible();
	for (CWindowMSButton *button : {pLowerButton.GetPtr(), pGreaterButton.GetPtr()})
		if (IsLiving(button))
			button->Enable(on);
}

// ---- ISlider ---------------------------------------------------------------------------------

void CWindowScrollBar::SetRange(float first, float second, float page)
{
	if (pSlider)
		pSlider->SetRange(first, second, page);
	// A new range can change whether there is anything to scroll, so the buttons follow it at
	// once.
	EnableButtons();
}

void CWindowScrollBar::GetRange(float *first, float *second) const
{
	// Without a slider the caller's variables are left untouched.
	if (pSlider)
		pSlider->GetRange(first, second);
}

void CWindowScrollBar::SetPosition(float position)
{
	if (pSlider)
		pSlider->SetPosition(position);
}

void CWindowScrollBar::SetNotify(ISliderNotify *listener)
{
	if (pSlider)
		pSlider->SetNotify(listener);
}

void CWindowScrollBar::SetWheelScroll(bool on)
{
	if (pSlider)
		pSlider->SetWheelScroll(on);
}

// ---- Stepping ------------------------------------------------------------------------------------

void CWindowScrollBar::Step(float delta)
{
	// The delta is a distance; bIncreasing gives it its sign.
	if (pSlider)
		pSlider->SetPosition(pSlider->GetPosition() + (bIncreasing ? delta : -delta));
}

void CWindowScrollBar::Register(bool on)
{
	if (NUI::IScreen *screen = GetScreen())
		screen->RegisterForSegment(this, on);
}

bool CWindowScrollBar::IsRegistered()
{
	NUI::IScreen *screen = GetScreen();
	return screen && screen->IsRegisteredForSegment(this);
}

void CWindowScrollBar::OnPress(NUI::IWindow *button)
{
	bFirstRepeat = true;
	nRepeatTime = 0;
	Register(true);
	// The direction must be set before Step uses it. The null test keeps a null button from
	// matching a missing greater button.
	bIncreasing = button != nullptr && button == static_cast<NUI::IWindow *>(pGreaterButton.GetPtr());
	Step(1.0f);
}

void CWindowScrollBar::OnMouseEnter(NUI::IWindow *button)
{
	const IButton *pressed = dynamic_cast<const IButton *>(button);
	// Coming back onto a button that is still held resumes the stepping that OnMouseLeave stopped,
	// in the direction of the last press.
	if (!IsRegistered() && pressed && pressed->IsPressedState())
	{
		Register(true);
		Step(1.0f);
	}
}

void CWindowScrollBar::OnRelease(NUI::IWindow *) { Register(false); }

void CWindowScrollBar::OnMouseLeave(NUI::IWindow *) { Register(false); }

void CWindowScrollBar::Segment(int32_t time)
{
	nRepeatTime += time;
	// The first repeat after a press waits for its own delay, the later ones for REPEAT_MS.
	if (nRepeatTime > (bFirstRepeat ? CWindowSlider::FIRST_REPEAT_MS : CWindowSlider::REPEAT_MS))
	{
		bFirstRepeat = false;
		// The step grows with the time gathered, so slow frames do not slow the scrolling: 200 ms
		// at an fSpeed of 10 moves by 2. Without a shared record the speed is 0.
		Step(static_cast<float>(nRepeatTime) * (pShared ? pShared->fSpeed : 0) * 0.001f);
		nRepeatTime = 0;
	}
}

void CWindowScrollBar::OnSliderMoved(float, NUI::IWindow *)
{
	if (pRecordCopy)
		StartUIStates(pRecordCopy->states, nstl::string(), false, false);
}

// ---- Reset and saving ---------------------------------------------------------------------------

void CWindowScrollBar::ResetState()
{
	// Ends a repeat still running, so the bar does not go on stepping after the reset.
	Register(false);
	NUI::CWindow::ResetState();
	// The reset enables the buttons as their records say; they step only
	// while there is something to scroll.
	EnableButtons();
}

void CWindowScrollBar::AfterLoad()
{
	NUI::CWindow::AfterLoad();
	// Makes the bar the listener of its loaded buttons again.
	BindButtons();
}

int CWindowScrollBar::Serialize(IBinSaver &saver)
{
	saver.AddBase<NUI::CWindow>(this);
	saver.AddObj(2, &pLowerButton);
	saver.AddObj(3, &pGreaterButton);
	saver.AddObj(4, &pSlider);
	// The flags are saved as bytes and turned back into bools when reading.
	uint8_t increasing = bIncreasing, first = bFirstRepeat;
	saver.Add(5, &increasing);
	saver.Add(6, &nRepeatTime);
	saver.Add(7, &first);
	saver.AddRecordRef(8, &pShared);
	saver.AddObj(9, &pRecordCopy);
	if (saver.IsReading())
	{
		bIncreasing = increasing != 0;
		bFirstRepeat = first != 0;
	}
	return 0;
}
} // namespace NWidgets
