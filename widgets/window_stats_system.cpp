/*
 * Builds coloured text lines by name and paints them over the window. SetStat finds or creates the
 * line, writes its mark-up and has the parser lay it out in pixels. Draw only places the finished
 * lines, so a changed window width reaches a line with its next SetStat.
 */
#include "widgets/window_stats_system.h"

#include <cstdio>

#include "fileio/bin_saver.h"
#include "ui/virtual_screen.h"

namespace NWidgets
{
namespace
{
nstl::wstring ColourTag(uint32_t colour)
{
	// Seven characters, eight hex digits, the closing bracket and the terminator take 17 bytes.
	// The colour 0xFF00FF00 is written as FF00FF00, leading zeros kept.
	char text[24];
	snprintf(text, sizeof(text), "<color=%.8X>", colour);
	nstl::wstring tag;
	for (const char *c = text; *c; ++c)
		tag.push_back(char16_t(*c));
	return tag;
}
} // namespace

void CWindowStatsSystem::InitByDesc(const NDb::SUIDesc *record)
{
	const NDb::SWindowStatsSystem *desc = dynamic_cast<const NDb::SWindowStatsSystem *>(record);
	pInstance = desc ? dynamic_cast<NDb::SWindowStatsSystem *>(desc->Clone()) : nullptr;
	InitWindowByDesc(desc);
	pShared = desc ? dynamic_cast<NDb::SWindowStatsSystemShared *>(desc->shared.GetPtr()) : nullptr;
}

void CWindowStatsSystem::SetStat(const nstl::wstring &name, const nstl::wstring &value, uint32_t colour)
{
	auto found = lines.find(name);
	nstl::wstring text = name;
	text += u": ";
	text += value;
	const CTRect<float> rect = GetAbsoluteRect();
	const int32_t width = int32_t(rect.right - rect.left);
	if (found == lines.end())
		found = lines.insert(name, SLine()).first;
	SLine &line = found->second;
	if (!line.pParser)
		line.pParser = NUI::CreateCML();
	line.wszMarkup = ColourTag(colour) + text;
	line.nWidth = NUI::VirtualToScreenX(float(width));
	line.pParser->SetText(line.wszMarkup);
	line.pParser->Parse(line.nWidth);
}

void CWindowStatsSystem::Draw(NUI::IUIVisitor *visitor)
{
	CWindow::Draw(visitor);
	if (!IsVisible())
		return;
	const CTRect<float> rect = GetAbsoluteRect();
	const CTRect<float> screen = NUI::VirtualToScreenRect(rect);
	int32_t index = 0;
	for (auto it = lines.begin(); it != lines.end(); ++it, ++index)
	{
		// The third line has index 2 and starts 2 * 20 = 40 virtual units down, converted to
		// pixels before the window's corner is added.
		const CVec2 offset = NUI::VirtualToScreenPoint(CVec2(0, LINE_SPACING * float(index)));
		if (it->second.pParser)
			visitor->DrawText(it->second.pParser, CVec2(offset.x + screen.left, offset.y + screen.top), screen);
	}
}

int CWindowStatsSystem::Serialize(IBinSaver &saver)
{
	saver.AddBase<NUI::CWindow>(this);
	saver.AddRecordRef(2, &pShared);
	saver.AddObj(3, &pInstance);
	return 0;
}
} // namespace NWidgets
