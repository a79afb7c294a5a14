/*
 * Keeps at most one notice, built as an outlined icon from text and a frame record. Timing, fading
 * and drawing are borrowed from the floating icons by wrapping the notice in a temporary
 * SFloatingIcon. Passing notices run on the caller's clock, while held ones are frozen at their
 * start.
 */
#include "screens/base/notice_text.h"

#include "screens/base/base_screen.h"
#include "screens/base/ui_visitor.h"

namespace NUI
{
namespace
{
SFloatingIcon AsFloatingIcon(NGScene::CIconOutliner *icon, uint32_t startTime)
{
	SFloatingIcon floating;
	floating.startTime = startTime;
	floating.duration = MESSAGE_DURATION;
	floating.drift = CVec2(MESSAGE_DRIFT_X, MESSAGE_DRIFT_Y);
	floating.icon = icon;
	return floating;
}
} // namespace

void CNoticeText::Show(const nstl::wstring &shown, uint32_t now)
{
	text = shown;
	bHeld = false;
	nstl::vector<NGScene::SIconOutlinerItem> items;
	NGScene::SIconOutlinerItems::AddText(&items, FormatMessageText(shown), CVec2(0, 0), 0);
	NGScene::SIconOutlinerItems::AddIndexed(&items, MESSAGE_FRAME_RECORD);
	icon = new NGScene::CIconOutliner(0, 2, 0, 0);
	icon->SetItems(items);
	startTime = now;
}

void CNoticeText::Hold(const nstl::wstring &held)
{
	if (IsHeld() && text == held)
		return;
	// Show clears bHeld, so the flag is set after it. The start time of 0 is harmless, as Draw
	// passes a held notice its own start as the current time.
	Show(held, 0);
	bHeld = true;
}

void CNoticeText::Drop()
{
	icon = nullptr;
	text.clear();
	bHeld = false;
}

bool CNoticeText::IsShown(uint32_t now) const
{
	if (bHeld)
		return icon.GetPtr() != nullptr;
	// Only the returned bool matters here, and it depends on time alone, so zero vectors will do.
	SFloatingIconFrame frame;
	return icon && ComputeFloatingIconFrame(AsFloatingIcon(icon, startTime), now, CVec2(0, 0), CVec2(0, 0), &frame);
}

void CNoticeText::Draw(uint32_t now, CUIVisitor *visitor)
{
	if (!icon)
		return;
	const CVec2 screen = visitor->GetScreenSize();
	const CVec2 point((screen.x - static_cast<float>(icon->GetTextureWidth())) * 0.5f, screen.y * NOTICE_TOP);
	SFloatingIconFrame frame;
	// A held notice is drawn as a passing one at its start.
	if (!ComputeFloatingIconFrame(AsFloatingIcon(icon, startTime), bHeld ? startTime : now, point, screen, &frame))
	{
		Drop();
		return;
	}
	DrawFloatingIconFrame(visitor, icon, frame);
}
} // namespace NUI
