/*
 * Turns presses, drags and wheel turns into a position within a range and shows it as a lever on a
 * track. Changes of range and position pass through PlaceLever, which clamps the position, sets
 * the lever and tells the listener. LeverOffset turns a position into a place on the track and
 * ValueAt turns a pointer back into a position, so the two have to stay inverse. fMaximum holds
 * the largest position, one page short of the range's end. Paging and the wheel advance in
 * Segment, which UpdateRegistration asks the screen for.
 */
#include "widgets/slider.h"

#include <algorithm>
#include <cmath>

#include "ui/ui_factory.h"

namespace NWidgets
{
namespace
{
const char LEVER_NAME[] = "Lever";
const char WHEEL_COMMAND[] = "mouse_wheel_scroll";
} // namespace

CWindowSlider::CWindowSlider() : wheelBinding(WHEEL_COMMAND) {}

// ---- Creation and placement ----------------------------------------------------------

void CWindowSlider::InitByDesc(const NDb::SUIDesc *record)
{
	const NDb::SWindowSlider *desc = dynamic_cast<const NDb::SWindowSlider *>(record);
	pRecordCopy = desc ? dynamic_cast<NDb::SWindowSlider *>(desc->Clone()) : nullptr;
	InitWindowByDesc(desc);
	pShared = desc ? dynamic_cast<NDb::SWindowSliderShared *>(desc->shared.GetPtr()) : nullptr;
	// A lever the look's own children made stands for the real one only in
	// the editor.
	if (NUI::IWindow *placeholder = GetChild(LEVER_NAME, false))
		placeholder->Show(false);
	// Made after the search above, so that the search cannot find and hide the real lever.
	pLever = pShared ? dynamic_cast<CWindowMSButton *>(NUI::CreateWindowByDesc(pShared->lever.GetPtr())) : nullptr;
	if (pLever)
		AddChild(pLever, false);
}

bool CWindowSlider::IsHorizontal() const { return pShared && pShared->bHorizontal != 0; }

float CWindowSlider::TrackLength() const
{
	int32_t w = 0, h = 0;
	GetPlacement(nullptr, nullptr, &w, &h);
	return static_cast<float>(IsHorizontal() ? w : h);
}

void CWindowSlider::Reposition(const CTRect<float> &parentRect)
{
	if (!pLever)
		pLever = dynamic_cast<CWindowMSButton *>(GetChild(LEVER_NAME, false));
	if (pLever)
	{
		int32_t w = 0, h = 0;
		GetPlacement(nullptr, nullptr, &w, &h);
		if (IsHorizontal())
			pLever->SetPlacement(0, 0, 0, static_cast<float>(h), 8);
		else
			pLever->SetPlacement(0, 0, static_cast<float>(w), 0, 4);
	}
	NUI::CWindow::Reposition(parentRect);
	// fMaximum is stored less the page, so the page is added back: 300 with a page of 200 goes in
	// as 500 and is stored as 300 again.
	SetRange(fMinimum, fMaximum + fPage, fPage);
	SetPosition(fPosition);
}

// ---- Range and position ------------------------------------------------------------------

bool CWindowSlider::IsLeverVisible() const { return pLever && pLever->IsVisible(); }

void CWindowSlider::SetRange(float first, float second, float page)
{
	fMinimum = std::min(first, second);
	float largest = std::max(first, second);
	fPage = page > 0 ? page : largest - fMinimum;
	// An empty range becomes 0 to 100 with a page of 100, which hides the lever and leaves
	// LeverLength a range above zero to divide by.
	if (fMinimum == largest)
	{
		fMinimum = 0;
		largest = 100;
		fPage = 100;
		fPosition = 0;
	}
	// A range of 0 to 500 with a page of 200 scrolls, up to position 300. A page of 600 shrinks to
	// 500, leaves 0 as the only position and hides the lever.
	const bool scrolls = largest - fMinimum > fPage;
	if (!scrolls)
		fPage = largest - fMinimum;
	if (pLever)
		pLever->Show(scrolls);
	fMaximum = largest - fPage;
	UpdateRegistration();
	PlaceLever();
}

void CWindowSlider::GetRange(float *first, float *second) const
{
	if (first)
		*first = fMaximum;
	if (second)
		*second = fMinimum;
}

void CWindowSlider::SetPosition(float position)
{
	fPosition = position;
	PlaceLever();
}

float CWindowSlider::Clamp(float value) const { return std::max(fMinimum, std::min(value, fMaximum)); }

int32_t CWindowSlider::LeverLength() const
{
	const float track = TrackLength();
	// Adding the page back gives the full range. A track of 100, positions 0 to 300 and a page of
	// 200 give 100 * 200 / 500 = 40, unless the record's least length is longer.
	const float whole = fMaximum - fMinimum + fPage;
	const float shown = whole > 0 ? track * fPage / whole : track;
	const float least = pShared ? pShared->fMinLeverLength : 0;
	return static_cast<int32_t>(std::trunc(std::max(shown, least)));
}

// Positions are measured from the minimum, so that a range that does not
// start at 0 still puts the lever at the track's start for the minimum.
int32_t CWindowSlider::LeverOffset() const
{
	const float span = fMaximum - fMinimum;
	// Keeps a zero or tiny span out of the division; the lever then rests at the start. Otherwise,
	// with 60 of the track free, position 150 of 0 to 300 lies at 30.
	if (span < 1.0f)
		return 0;
	const float free = TrackLength() - static_cast<float>(LeverLength());
	return static_cast<int32_t>(std::trunc(free * (fPosition - fMinimum) / span));
}

void CWindowSlider::PlaceLever()
{
	fPosition = Clamp(fPosition);
	if (pLever)
	{
		const float offset = static_cast<float>(LeverOffset());
		const float length = static_cast<float>(LeverLength());
		if (IsHorizontal())
			pLever->SetPlacement(offset, 0, length, 0, 5);
		else
			pLever->SetPlacement(0, offset, 0, length, 10);
	}
	// Told last, with the clamped position, and even when nothing changed or there is no lever.
	if (ISliderNotify *listener = notify.Get())
		listener->OnSliderMoved(fPosition, this);
}

// A track the lever fills (nothing to move the lever along) maps every point
// to the minimum rather than dividing by zero.
float CWindowSlider::ValueAt(const CVec2 &point, float grab) const
{
	const CTRect<float> rect = GetAbsoluteRect();
	const float start = IsHorizontal() ? rect.left : rect.top;
	const float length = IsHorizontal() ? rect.right - rect.left : rect.bottom - rect.top;
	const float free = length - static_cast<float>(LeverLength());
	if (free <= 0)
		return fMinimum;
	// With positions 0 to 300, a track from 100 to 200, a lever of 40 and a grab of 12, point 142
	// gives 30 * 300 / 60 = 150. The result can lie outside the range until it is clamped.
	return fMinimum + (Along(point) - grab - start) * (fMaximum - fMinimum) / free;
}

// ---- Time steps and the wheel ----------------------------------------------------------------

// Registered while the wheel scrolls a range or a paging runs.
void CWindowSlider::UpdateRegistration()
{
	NUI::IScreen *screen = GetScreen();
	if (!screen)
		return;
	screen->RegisterForSegment(this, (bWheel && fMaximum > fMinimum) || (bTrackPressed && bPaging));
}

void CWindowSlider::SetWheelScroll(bool on)
{
	if (on == bWheel)
		return;
	bWheel = on;
	UpdateRegistration();
}

bool CWindowSlider::ProcessMessage(const SGameMessage &message)
{
	if (bWheel && fMaximum > fMinimum && wheelBinding.Matches(message))
		return true;
	return NUI::CWindow::ProcessMessage(message);
}

void CWindowSlider::Segment(int32_t time)
{
	// Taken before the paging test, so the wheel works without a press. A value of 0.5 moves half
	// a page.
	const float wheel = wheelBinding.TakeValue();
	if (wheel != 0)
	{
		fPosition += wheel * fPage;
		PlaceLever();
	}
	if (!bTrackPressed || !bPaging)
		return;
	const CVec2 point(static_cast<float>(pressPoint.x), static_cast<float>(pressPoint.y));
	nRepeatTime += time;
	if (IsLeverAt(point))
	{
		// While the button is held, paging only waits here and can go on once the lever no longer
		// covers the point.
		nRepeatTime = 0;
		if (!bTrackHeld)
			StopPaging();
		return;
	}
	// One call makes at most one paging step, however long it was. With calls of 50 ms the first
	// repeat comes on the third, at 150.
	if (nRepeatTime > (bFirstRepeat ? FIRST_REPEAT_MS : REPEAT_MS))
	{
		const bool moved = PageStep();
		bFirstRepeat = false;
		nRepeatTime = 0;
		if (!moved && !bTrackHeld)
			StopPaging();
	}
}

// ---- Paging ----------------------------------------------------------------------------------------

bool CWindowSlider::IsLeverAt(const CVec2 &point)
{
	return pLever && FindChildAt(point, true) == static_cast<NUI::IWindow *>(pLever.GetPtr());
}

bool CWindowSlider::PageStep()
{
	const CVec2 point(static_cast<float>(pressPoint.x), static_cast<float>(pressPoint.y));
	const float target = Clamp(ValueAt(point, 0));
	// With a page of 200, a target of 250 and positions up to 300, the lever goes from 0 to 200,
	// then to 300; the target now lies behind it and the next step is refused.
	if ((target > fPosition) != bIncreasing)
		return false;
	fPosition += bIncreasing ? fPage : -fPage;
	PlaceLever();
	return true;
}

// Once the button is up and the lever has reached the press point, paging
// has nothing left to do; the slider stops asking for time steps.
void CWindowSlider::StopPaging()
{
	bTrackPressed = false;
	bPaging = false;
	UpdateRegistration();
}

// ---- The mouse ---------------------------------------------------------------------------------------

bool CWindowSlider::OnButtonDown(const CVec2 &point, int32_t button)
{
	NUI::CWindow::OnButtonDown(point, button);
	if (!IsEnabled())
		return false;
	if (button == 1 && pLever && GetCapturedChild(1) != nullptr && GetCapturedChild(1)->GetName() == pLever->GetName())
	{
		bDragging = true;
		const CTRect<float> rect = GetAbsoluteRect();
		// The distance from the lever's start to the pointer; ValueAt subtracts it so that the
		// lever does not jump when a drag begins.
		fGrab = Along(point) - (IsHorizontal() ? rect.left : rect.top) - static_cast<float>(LeverOffset());
		return true;
	}
	if (button != 1 || !IsInside(point))
		return false;
	bDragging = false;
	bFirstRepeat = true;
	bTrackPressed = true;
	bTrackHeld = true;
	nRepeatTime = 0;
	pressPoint = CTPoint<int32_t>(static_cast<int32_t>(point.x), static_cast<int32_t>(point.y));
	// Set before PageStep, which compares against it to tell when the lever has passed the point.
	bIncreasing = Clamp(ValueAt(point, 0)) > fPosition;
	bPaging = true;
	PageStep();
	UpdateRegistration();
	return true;
}

bool CWindowSlider::OnMouseMove(const CVec2 &point, int32_t mask)
{
	NUI::CWindow::OnMouseMove(point, mask);
	if (!(mask & 1))
		return false;
	CWindow *captured = GetCapturedChild(1);
	if (bDragging)
		SetPosition(ValueAt(point, fGrab));
	else if (pLever && captured != nullptr && captured->GetName() == pLever->GetName())
		SetPosition(ValueAt(point, 0));
	else if (IsLeverAt(point))
		bPaging = false;
	else if (IsInside(point) && bTrackPressed)
	{
		// Paging aims at the new point but keeps the direction of the press.
		pressPoint = CTPoint<int32_t>(static_cast<int32_t>(point.x), static_cast<int32_t>(point.y));
		bPaging = true;
		UpdateRegistration();
	}
	return false;
}

bool CWindowSlider::OnButtonUp(const CVec2 &point, int32_t button)
{
	const bool handled = NUI::CWindow::OnButtonUp(point, button);
	// bTrackPressed stays set, so paging can go on in Segment until the lever reaches or passes
	// the point.
	if (button == 1)
		bTrackHeld = false;
	bDragging = false;
	UpdateRegistration();
	return handled;
}

// ---- Saving ---------------------------------------------------------------------------------------------

int CWindowSlider::Serialize(IBinSaver &saver)
{
	saver.AddBase<NUI::CWindow>(this);
	saver.AddRecordRef(2, &pShared);
	saver.Add(3, &fMinimum);
	saver.Add(4, &fMaximum);
	saver.Add(5, &fPage);
	saver.Add(6, &fPosition);
	saver.Add(7, &fGrab);
	// The flags pass through bytes and are copied back only on reading.
	uint8_t dragging = bDragging, track = bTrackPressed, first = bFirstRepeat, increasing = bIncreasing,
			paging = bPaging, wheel = bWheel;
	saver.Add(8, &dragging);
	saver.Add(9, &track);
	saver.Add(10, &first);
	saver.Add(11, &nRepeatTime);
	saver.DataChunk(12, &pressPoint, sizeof(pressPoint), 1);
	saver.Add(13, &increasing);
	saver.Add(14, &paging);
	saver.AddObj(15, &pLever);
	saver.AddRecordRef(16, &pShared);
	saver.AddObj(17, &pRecordCopy);
	notify.Serialize(saver, 18);
	saver.Add(19, &wheel);
	if (saver.IsReading())
	{
		bDragging = dragging != 0;
		bTrackPressed = track != 0;
		bFirstRepeat = first != 0;
		bIncreasing = increasing != 0;
		bPaging = paging != 0;
		bWheel = wheel != 0;
		// The buttons are up after a load.
		bTrackHeld = false;
		bDragging = false;
	}
	return 0;
}
} // namespace NWidgets
