#pragma once
// The slider: a track with a lever (a multi-state button) standing for a
// float position within a range. The lever's length shows the page against
// the whole range. The player drags the lever, presses the track to page
// toward the pointer (repeating while paging lasts) or turns the mouse wheel
// while the wheel is given to the slider. Every placement of the lever is
// told to one listener.
#include <cstdint>

#include "main/game_messages.h"
#include "ui/container_records.h"
#include "ui/window.h"
#include "widgets/interface_ref.h"
#include "widgets/ms_button.h"
#include "widgets/slider_interfaces.h"

namespace NWidgets
{
class CWindowSlider : public NUI::CWindow, public ISlider
{
	OBJECT_BASIC_METHODS(CWindowSlider);

public:
	static constexpr uint32_t CLASS_ID = 0x11075B8A;
	// A page step repeats after this long a press, then at the shorter period.
	static constexpr int32_t FIRST_REPEAT_MS = 100;
	static constexpr int32_t REPEAT_MS = 10;

	CWindowSlider();

	// ---- ISlider -------------------------------------------------------------------
	bool IsLeverVisible() const override;
	void SetRange(float first, float second, float page) override;
	void GetRange(float *first, float *second) const override;
	void SetPosition(float position) override;
	float GetPosition() const override { return fPosition; }
	void SetNotify(ISliderNotify *listener) override { notify.Set(listener); }
	bool IsHorizontal() const override;
	void SetWheelScroll(bool on) override;

	// ---- The window ------------------------------------------------------------------
	bool ProcessMessage(const SGameMessage &message) override;
	bool OnButtonDown(const CVec2 &point, int32_t button) override;
	bool OnButtonUp(const CVec2 &point, int32_t button) override;
	bool OnMouseMove(const CVec2 &point, int32_t mask) override;
	void Segment(int32_t time) override;
	void InitByDesc(const NDb::SUIDesc *record) override;
	void Reposition(const CTRect<float> &parentRect) override;
	NDb::SWindow *GetInstanceDesc() const override { return pRecordCopy.GetPtr(); }

	float GetPage() const { return fPage; }
	bool IsPaging() const { return bTrackPressed && bPaging; }
	CWindowMSButton *GetLever() const { return pLever.GetPtr(); }

	int Serialize(IBinSaver &saver) override;

private:
	float Along(const CVec2 &point) const { return IsHorizontal() ? point.x : point.y; }
	float TrackLength() const;
	int32_t LeverOffset() const;
	int32_t LeverLength() const;
	float ValueAt(const CVec2 &point, float grab) const;
	float Clamp(float value) const;
	void PlaceLever();
	// One page toward the press point; false once the lever has passed it.
	bool PageStep();
	bool IsLeverAt(const CVec2 &point);
	void StopPaging();
	void UpdateRegistration();

	NDb::CRecordRef<NDb::SWindowSliderShared> pShared;
	CObj<NDb::SWindowSlider> pRecordCopy;
	float fMinimum = 0;
	float fMaximum = 0;
	float fPage = 100;
	float fPosition = 0;
	float fGrab = 0;
	bool bDragging = false;
	bool bTrackPressed = false;
	bool bFirstRepeat = false;
	int32_t nRepeatTime = 0;
	CTPoint<int32_t> pressPoint;
	bool bIncreasing = false;
	bool bPaging = false;
	// Whether the left button that started the paging is still down.
	bool bTrackHeld = false;
	CObj<CWindowMSButton> pLever;
	CInterfaceRef<ISliderNotify> notify;
	NInput::CGMOBinding wheelBinding;
	bool bWheel = false;
};
} // namespace NWidgets
