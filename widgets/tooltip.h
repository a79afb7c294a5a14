#pragma once
// The tooltip window: a small framed window with a text view child named
// "TooltipText". The screen's tooltip tracker hands it the text and the
// place; the window lays the text out (reshaping a long text to the wanted
// width-to-height ratio), sizes itself round it, stands above the owner
// window (or below the cursor when there is no room) and publishes where it
// stands in the global variables "TOOLTIP_X", "TOOLTIP_Y" and
// "TOOLTIP_ENABLED". Its show and hide animations are the screen's
// "show_tooltip" states, run forward and backward.
#include <cstdint>

#include "ui/container_records.h"
#include "ui/widget_interfaces.h"
#include "ui/window.h"

namespace NWidgets
{
class CWindowTooltip : public NUI::CWindow, public NUI::ITooltip
{
	OBJECT_BASIC_METHODS(CWindowTooltip);

public:
	static constexpr uint32_t CLASS_ID = 0x11075B8D;
	// Texts higher than this (virtual units) are reshaped to the ratio.
	static constexpr int32_t RESHAPE_HEIGHT = 32;

	// ---- ITooltip ---------------------------------------------------------------
	// The window's own Show (shown or hidden) stays callable beside the tooltip's.
	using CWindow::Show;
	void Show(const CVec2 &cursor, const CTRect<float> &anchor, const nstl::wstring &text, NUI::IScreen *screen,
		int32_t maxWidth, float ratio) override;
	void StartShow(NUI::IScreen *screen) override;
	void StartHide(NUI::IScreen *screen) override;
	bool IsShown() const override { return bShown; }
	bool IsPending() const override { return bPending; }

	// ---- The window ----------------------------------------------------------------
	void InitByDesc(const NDb::SUIDesc *record) override;
	NDb::SWindow *GetInstanceDesc() const override { return pInstance.GetPtr(); }
	void OnSequenceFinished() override { bPending = false; }

	int Serialize(IBinSaver &saver) override;

private:
	void Start(NUI::IScreen *screen, bool show);

	NDb::CRecordRef<NDb::SWindowTooltipShared> pShared;
	CObj<NDb::SWindowTooltip> pInstance;
	bool bPending = false;
	bool bShown = false;
};
} // namespace NWidgets
