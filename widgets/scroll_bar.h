#pragma once
// The scroll bar: a slider between two step buttons. A press on a step button
// moves the position by one unit at once and, while the button stays
// pressed, on at the record's speed after a first pause.
#include <cstdint>

#include "ui/container_records.h"
#include "ui/window.h"
#include "widgets/button_interfaces.h"
#include "widgets/ms_button.h"
#include "widgets/slider.h"
#include "widgets/slider_interfaces.h"

namespace NWidgets
{
class CWindowScrollBar : public NUI::CWindow, public ISlider, public IButtonNotify, public ISliderNotify
{
	OBJECT_BASIC_METHODS(CWindowScrollBar);

public:
	static constexpr uint32_t CLASS_ID = 0x11075B89;

	// ---- ISlider: the slider's ---------------------------------------------------------
	bool IsLeverVisible() const override { return pSlider && pSlider->IsLeverVisible(); }
	void SetRange(float first, float second, float page) override;
	void GetRange(float *first, float *second) const override;
	void SetPosition(float position) override;
	float GetPosition() const override { return pSlider ? pSlider->GetPosition() : 0; }
	void SetNotify(ISliderNotify *listener) override;
	bool IsHorizontal() const override { return pSlider && pSlider->IsHorizontal(); }
	void SetWheelScroll(bool on) override;

	// ---- The step buttons ----------------------------------------------------------------
	void OnRelease(NUI::IWindow *button) override;
	void OnPress(NUI::IWindow *button) override;
	void OnMouseEnter(NUI::IWindow *button) override;
	void OnMouseLeave(NUI::IWindow *button) override;

	// ---- The slider, while the scroll bar is its listener ------------------------------------
	void OnSliderMoved(float position, NUI::IWindow *slider) override;

	// ---- The window -------------------------------------------------------------------------
	void Segment(int32_t time) override;
	void InitByDesc(const NDb::SUIDesc *record) override;
	void ResetState() override;
	void AfterLoad() override;
	void Reposition(const CTRect<float> &parentRect) override;
	NDb::SWindow *GetInstanceDesc() const override { return pRecordCopy.GetPtr(); }

	CWindowSlider *GetSlider() const { return pSlider.GetPtr(); }
	CWindowMSButton *GetLowerButton() const { return pLowerButton.GetPtr(); }
	CWindowMSButton *GetGreaterButton() const { return pGreaterButton.GetPtr(); }

	int Serialize(IBinSaver &saver) override;

private:
	void Step(float delta);
	void Register(bool on);
	bool IsRegistered();
	void BindButtons();
	void EnableButtons();

	CObj<CWindowMSButton> pLowerButton;
	CObj<CWindowMSButton> pGreaterButton;
	CObj<CWindowSlider> pSlider;
	bool bIncreasing = false;
	int32_t nRepeatTime = 0;
	bool bFirstRepeat = false;
	NDb::CRecordRef<NDb::SWindowScrollBarShared> pShared;
	CObj<NDb::SWindowScrollBar> pRecordCopy;
};
} // namespace NWidgets
