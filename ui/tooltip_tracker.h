#pragma once
// The tooltip tracker of a window screen: it notices that the cursor rests on
// a window that has a tooltip text and, after the active tooltip context's
// delay, shows the context's tooltip window there; it takes the tooltip down
// again (through the window's hide sequence) when the cursor leaves.
#include <cstdint>

#include "misc/nstl/string.h"
#include "misc/vectors.h"
#include "ui/ui_records.h"

namespace NUI
{
class CWindow;
class IScreen;

struct STooltipTracker
{
	CObj<CWindow> pShown;     // the tooltip on display
	CObj<CWindow> pCandidate; // made for the active context
	CObj<CWindow> pHovered;   // whose tooltip is shown
	int32_t nContext = -1;    // -1: none
	CVec2 lastPoint = CVec2(-1, -1); // screen pixels
	int32_t nRestTime = 0;           // ms
	bool bHiding = false;
	NDb::CRecordRef<NDb::SText> pTextRecord;
	nstl::wstring wszText;

	// screenWindow is the screen seen as its root window.
	void SelectContext(int32_t index, IScreen *screen);
	void OnMouseMove(const CVec2 &screenPoint);
	// The cursor left the screen: a tooltip waiting for the cursor to rest is
	// dropped, and one on display goes at the next update.
	void OnMouseLeave();
	void Update(int32_t time, IScreen *screen, CWindow *screenWindow);

	int Serialize(IBinSaver &saver);

private:
	const NDb::STooltipContext *GetContext() const;
	bool IsCursorOnScreen() const;
	void Show(const CVec2 &virtualPoint, IScreen *screen);
	void Hide(IScreen *screen);
};
} // namespace NUI
