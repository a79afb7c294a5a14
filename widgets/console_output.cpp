#include "widgets/console_output.h"

#include <cstdio>

#include "fileio/bin_saver.h"
#include "ui/virtual_screen.h"
#include "ui/window_interfaces.h"

namespace NWidgets
{
int SConsoleOutputLine::Serialize(IBinSaver &saver)
{
	saver.AddWString(1, &text);
	saver.Add(2, &colour);
	saver.AddObj(3, &pText);
	return 0;
}

namespace NConsoleView
{
nstl::wstring ColourTag(int32_t colour)
{
	char text[24];
	snprintf(text, sizeof(text), "<color=%.8X>", static_cast<uint32_t>(colour));
	nstl::wstring tag;
	for (const char *c = text; *c; ++c)
		tag.push_back(char16_t(*c));
	return tag;
}

NUI::IML *MakeSeparator()
{
	NUI::IML *separator = NUI::CreateCML();
	separator->SetText(nstl::wstring(static_cast<size_t>(SEPARATOR_LENGTH), u'^'));
	return separator;
}

int32_t PageBack(int32_t scroll, int32_t count)
{
	if (scroll + KEEP_BELOW < count)
		return scroll + PAGE_LINES;
	return scroll;
}

int32_t PageForward(int32_t scroll) { return scroll > KEEP_BELOW ? scroll - PAGE_LINES : 0; }
} // namespace NConsoleView

void CWindowConsoleOutput::InitByDesc(const NDb::SUIDesc *record)
{
	const NDb::SWindowConsoleOutput *desc = dynamic_cast<const NDb::SWindowConsoleOutput *>(record);
	pInstance = desc ? dynamic_cast<NDb::SWindowConsoleOutput *>(desc->Clone()) : nullptr;
	InitWindowByDesc(desc);
	pShared = desc ? dynamic_cast<NDb::SWindowConsoleOutputShared *>(desc->shared.GetPtr()) : nullptr;
	pSeparator = NConsoleView::MakeSeparator();
}

void CWindowConsoleOutput::ResetState()
{
	NUI::CWindow::ResetState();
	int32_t x = 0, y = 0, width = 0, height = 0;
	GetPlacement(&x, &y, &width, &height);
	if (pSeparator)
		pSeparator->Parse(NUI::VirtualToScreenX(float(width)));
	if (NUI::IScreen *screen = GetScreen())
		screen->RegisterForSegment(this, true);
}

void CWindowConsoleOutput::AddLine(const nstl::wstring &text, int32_t colour)
{
	int32_t x = 0, y = 0, width = 0, height = 0;
	GetPlacement(&x, &y, &width, &height);
	SConsoleOutputLine line;
	line.text = text;
	line.colour = colour;
	line.pText = NUI::CreateCML();
	line.pText->SetText(NConsoleView::ColourTag(colour) + text);
	line.pText->Parse(NUI::VirtualToScreenX(float(width)));
	lines.push_back(line);
}

void CWindowConsoleOutput::Scroll(bool back)
{
	nScroll = back ? NConsoleView::PageBack(nScroll, LineCount()) : NConsoleView::PageForward(nScroll);
}

void CWindowConsoleOutput::ScrollToTop()
{
	if (LineCount() > NConsoleView::KEEP_BELOW)
		nScroll = LineCount() - NConsoleView::PAGE_LINES;
}

void CWindowConsoleOutput::Clear()
{
	nScroll = 0;
	lines.clear();
}

void CWindowConsoleOutput::Segment(int32_t)
{
	int32_t x = 0, y = 0, width = 0, height = 0;
	GetPlacement(&x, &y, &width, &height);
	int32_t fit = height / static_cast<int32_t>(NConsoleView::ROW_HEIGHT) - 1;
	if (fit < 0)
		fit = 0;
	if (LineCount() <= fit)
		return;
	// Keep the newest lines, oldest first.
	lines.erase(lines.begin(), lines.begin() + (LineCount() - fit));
}

void CWindowConsoleOutput::Draw(NUI::IUIVisitor *visitor)
{
	NUI::CWindow::Draw(visitor);
	if (!IsVisible())
		return;
	const CTRect<float> rect = GetAbsoluteRect();
	const CTRect<float> clip = NUI::VirtualToScreenRect(rect);
	int32_t row = static_cast<int32_t>(rect.bottom - rect.top) - static_cast<int32_t>(NConsoleView::ROW_HEIGHT);
	auto at = [&](int32_t y) {
		const CVec2 point = NUI::VirtualToScreenPoint(CVec2(0, float(y)));
		return CVec2(point.x + clip.left, point.y + clip.top);
	};
	if (nScroll != 0 && pSeparator)
		visitor->DrawText(pSeparator, at(row), clip);
	if (nScroll >= LineCount())
		return;
	for (int32_t index = LineCount() - 1 - nScroll; index >= 0 && row >= 0; --index)
	{
		if (lines[index].pText)
			visitor->DrawText(lines[index].pText, at(row), clip);
		row -= static_cast<int32_t>(NConsoleView::ROW_HEIGHT);
	}
}

int CWindowConsoleOutput::Serialize(IBinSaver &saver)
{
	saver.AddBase<NUI::CWindow>(this);
	saver.AddRecordRef(2, &pShared);
	saver.AddObj(3, &pInstance);
	saver.AddObj(4, &pSeparator);
	saver.AddVector(5, &lines);
	saver.Add(6, &nScroll);
	// A damaged save must not turn the view's first line into one past the
	// end, nor make the paging overflow.
	if (saver.IsReading() && (nScroll < 0 || nScroll > NConsoleView::MAX_SCROLL))
		nScroll = 0;
	return 0;
}
} // namespace NWidgets
