/*
 * Draws one name entry as mark-up text over the item's screen rectangle, and saves the entry
 * together with its selected mark.
 */
#include "widgets/object_lists/text_string_item.h"

#include "ui/ml_parser.h"
#include "ui/virtual_screen.h"

namespace NWidgets
{
void CWindowTextString::Draw(NUI::IUIVisitor *visitor)
{
	NUI::CWindow::Draw(visitor);
	if (!IsVisible())
		return;
	const CTRect<float> P = NUI::VirtualToScreenRect(GetScreenRect());
	CObj<NUI::CML> parser = NUI::CreateCML();
	parser->SetText(entry.text);
	// The width is already in screen pixels and is cut to a whole number: 300.7 gives 300.
	parser->Parse(static_cast<int32_t>(P.right - P.left));
	visitor->DrawText(parser, CVec2(P.left, P.top), CTRect<float>(0, 0, 1024, 768));
}

int CWindowTextString::Serialize(IBinSaver &saver)
{
	saver.AddBase<NUI::CWindow>(this);
	saver.AddObj(2, &pInstance);
	saver.AddStruct(3, &entry);
	saver.Add(4, &bSelected);
	return 0;
}
} // namespace NWidgets
