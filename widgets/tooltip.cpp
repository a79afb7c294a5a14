/*
 * Lays out a tooltip's text in a child view, sizes the window round it, places it and publishes
 * the result as global variables. InitByDesc supplies the shared record whose text offset and far
 * margins Show adds to the text size; without that record both count as a default CVec2. Showing
 * does the layout and placement in one call, while StartShow and StartHide only record the wanted
 * state and run the screen's sequence, with bPending set until OnSequenceFinished clears it.
 */
#include "widgets/tooltip.h"

#include <cmath>

#include "console/console_registry.h"
#include "widgets/text_view_interface.h"

namespace NWidgets
{
namespace
{
const char *const TEXT_CHILD = "TooltipText";
const char *const SHOW_SEQUENCE = "show_tooltip";
constexpr int STORE_LEVEL = -1;

// Drops the fraction, so 5.9 gives 5 and -5.9 gives -5. The negated test also catches NaN, which
// fails both comparisons; NaN and values outside the range give 0, because casting them to int32_t
// would be undefined.
int32_t Truncate(float value)
{
	if (!(value > -2147483648.0f && value < 2147483648.0f))
		return 0;
	return static_cast<int32_t>(value);
}
} // namespace

void CWindowTooltip::InitByDesc(const NDb::SUIDesc *record)
{
	const NDb::SWindowTooltip *desc = dynamic_cast<const NDb::SWindowTooltip *>(record);
	pInstance = desc ? dynamic_cast<NDb::SWindowTooltip *>(desc->Clone()) : nullptr;
	pShared = pInstance ? dynamic_cast<NDb::SWindowTooltipShared *>(pInstance->shared.GetPtr()) : nullptr;
	InitWindowByDesc(desc);
}

void CWindowTooltip::Show(const CVec2 &cursor, const CTRect<float> &anchor, const nstl::wstring &text,
	NUI::IScreen *screen, int32_t maxWidth, float ratio)
{
	const nstl::wstring shown = GetCaptionPrefix() + text;
	NUI::CWindow *child = dynamic_cast<NUI::CWindow *>(GetChild(TEXT_CHILD, false));
	ITextView *view = dynamic_cast<ITextView *>(child);
	NUI::CWindow *host = dynamic_cast<NUI::CWindow *>(screen);
	// A null screen ends up here too, since the cast of null is null. Removing the variable keeps
	// an earlier tooltip from still being announced as enabled.
	if (view == nullptr || host == nullptr)
	{
		NGlobal::RemoveVar("TOOLTIP_ENABLED");
		return;
	}
	child->SetPlacement(0, 0, static_cast<float>(maxWidth), 0, 4);
	view->SetText(shown.c_str());
	// The wanted width was set before the text, so the measured width is that of the text laid out
	// within maxWidth; the view then shrinks to it.
	view->SetWidth(view->GetTextSize().x);
	int32_t w = 0, h = 0;
	child->GetPlacement(nullptr, nullptr, &w, &h);
	const CVec2 offset = pShared ? pShared->textOffset : CVec2();
	const CVec2 far = pShared ? pShared->farMargins : CVec2();
	if (view->GetTextSize().y > RESHAPE_HEIGHT && ratio > 0)
	{
		// Keeps the area and changes the shape: 300 x 48 with ratio 4 gives sqrt(14400 / 4) * 4 =
		// 240, for an ideal height of 60. The real height depends on how the lines break, so it is
		// read back after the text is set again.
		const float width = std::sqrt(static_cast<float>(w) * static_cast<float>(h) / ratio) * ratio;
		child->SetPlacement(offset.x, offset.y, width, 0, 7);
		view->SetText(shown.c_str());
		child->GetPlacement(nullptr, nullptr, &w, &h);
	}
	NUI::CWindow::Show(true);
	host->AddChild(this, true);
	const int32_t tipW = Truncate(far.x + offset.x + static_cast<float>(w));
	const int32_t tipH = Truncate(far.y + offset.y + static_cast<float>(h));
	int32_t screenW = 0, screenH = 0;
	host->GetPlacement(nullptr, nullptr, &screenW, &screenH);
	int32_t x = Truncate(cursor.x);
	// Keeps 3 units free at the right: on a screen 1024 wide, a tip of 250 stands at 771 at most.
	// The clamp to 0 comes second, so a tip wider than the screen keeps its left edge visible.
	if (screenW - tipW - 3 < x)
		x = screenW - tipW - 3;
	if (x < 0)
		x = 0;
	// With anchor.top 100 and a height of 66 the tip stands at 31; with anchor.top 50 the result
	// is -19, so it goes 32 units below the cursor instead.
	int32_t y = Truncate(anchor.top - static_cast<float>(tipH) - 3.0f);
	if (y < 0)
		y = Truncate(cursor.y + 32.0f);
	SetPlacement(static_cast<float>(x), static_cast<float>(y), static_cast<float>(tipW), static_cast<float>(tipH), 0xFFFF);
	NGlobal::SetVar("TOOLTIP_X", NGlobal::CValue(x), STORE_LEVEL);
	NGlobal::SetVar("TOOLTIP_Y", NGlobal::CValue(y), STORE_LEVEL);
	NGlobal::SetVar("TOOLTIP_ENABLED", NGlobal::CValue(1), STORE_LEVEL);
}

void CWindowTooltip::Start(NUI::IScreen *screen, bool show)
{
	// This is the wanted state, not the end of the animation. Both flags are set before the
	// sequence is run, so that a finish reported during the call is not overwritten.
	bShown = show;
	bPending = true;
	if (screen != nullptr)
		screen->RunNamedReaction(SHOW_SEQUENCE, this, GetContext(), show, 0);
}

void CWindowTooltip::StartShow(NUI::IScreen *screen) { Start(screen, true); }

void CWindowTooltip::StartHide(NUI::IScreen *screen) { Start(screen, false); }

int CWindowTooltip::Serialize(IBinSaver &saver)
{
	saver.AddBase<NUI::CWindow>(this);
	saver.AddRecordRef(2, &pShared);
	// The flags travel as bytes, and the same code saves and loads: copying them back below
	// matters when loading and changes nothing when saving.
	uint8_t pending = bPending ? 1 : 0;
	uint8_t shown = bShown ? 1 : 0;
	saver.Add(3, &pending);
	saver.Add(4, &shown);
	saver.AddObj(5, &pInstance);
	bPending = pending != 0;
	bShown = shown != 0;
	return 0;
}
} // namespace NWidgets
