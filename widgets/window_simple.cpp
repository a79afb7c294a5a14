/*
 * Draws a plain window and its children inside a clip rectangle that is pushed before the base
 * drawing and popped after it.
 */
#include "widgets/window_simple.h"

#include "ui/virtual_screen.h"

namespace NWidgets
{
void DrawClipped(NUI::CWindow *window, NUI::IUIVisitor *visitor)
{
	visitor->PushClipRect(NUI::VirtualToScreenRect(window->GetAbsoluteRect()));
	// The qualified call skips virtual dispatch; a plain Draw would come back to
	// CWindowSimple::Draw and recurse without end.
	window->NUI::CWindow::Draw(visitor);
	visitor->PopClipRect();
}

void CWindowSimple::InitByDesc(const NDb::SUIDesc *record)
{
	const NDb::SWindowSimple *desc = dynamic_cast<const NDb::SWindowSimple *>(record);
	pRecordCopy = desc ? dynamic_cast<NDb::SWindowSimple *>(desc->Clone()) : nullptr;
	InitWindowByDesc(desc);
}

void CWindowSimple::Draw(NUI::IUIVisitor *visitor) { DrawClipped(this, visitor); }

int CWindowSimple::Serialize(IBinSaver &saver)
{
	saver.AddBase<NUI::CWindow>(this);
	saver.AddObj(2, &pRecordCopy);
	return 0;
}
} // namespace NWidgets
