/*
 * Builds the displayed string from a text record, lays it out as mark-up and hands the result to a
 * visitor. A new record, string or rectangle goes through Refresh, which replaces the parser. Draw
 * lays nothing out itself; it places the parser's last layout and returns early while there is
 * none.
 */
#include "ui/text/foreground_text.h"

#include "ui/text/placed_text.h"
#include "ui/virtual_screen.h"

namespace NUIText
{
namespace
{
nstl::wstring TextOf(const NDb::SText *text) { return text != nullptr ? text->wszText : nstl::wstring(); }
} // namespace

const NDb::SForegroundTextStringShared *CForegroundTextString::GetShared() const
{
	return pRecord ? pRecord->shared.GetPtr() : nullptr;
}

void CForegroundTextString::InitByDesc(const NDb::SUIDesc *record)
{
	// The part keeps its own clone. A null record, or one of another type, leaves pRecord null, so
	// prefix and text both come out empty.
	pRecord = record != nullptr ? dynamic_cast<NDb::SForegroundTextString *>(record->Clone()) : nullptr;
	wszText = GetPrefix() + GetText();
	Refresh();
}

void CForegroundTextString::SetRect(const CVec2 &position, const CVec2 &size)
{
	rect = CTRect<float>(position.x, position.y, position.x + size.x, position.y + size.y);
	Refresh();
}

void CForegroundTextString::SetText(const nstl::wstring &value)
{
	wszText = value;
	Refresh();
}

nstl::wstring CForegroundTextString::GetText() const
{
	// A text resource set on the record wins even when its string is empty; the shared default
	// serves only when the reference is null.
	if (pRecord && pRecord->text)
		return TextOf(pRecord->text.GetPtr());
	const NDb::SForegroundTextStringShared *shared = GetShared();
	return shared != nullptr ? TextOf(shared->text.GetPtr()) : nstl::wstring();
}

nstl::wstring CForegroundTextString::GetPrefix() const
{
	const NDb::SForegroundTextStringShared *shared = GetShared();
	return shared != nullptr ? TextOf(shared->prefix.GetPtr()) : nstl::wstring();
}

const NDb::SUIPlacement *CForegroundTextString::GetPlacement() const
{
	const NDb::SForegroundTextStringShared *shared = GetShared();
	return shared != nullptr ? &shared->placement : nullptr;
}

void CForegroundTextString::Refresh()
{
	pParser = NUI::CreateCML();
	pParser->SetText(wszText);
	// Subtracting the mapped zero turns a position into a length, so a screen offset cancels out:
	// 400 units on a screen 512 pixels wide give 200 pixels.
	pParser->Parse(NUI::VirtualToScreenX(rect.GetSizeX()) - NUI::VirtualToScreenX(0));
}

void CForegroundTextString::Draw(NUI::IUIVisitor *visitor)
{
	if (visitor == nullptr || !pParser)
		return;
	const CTRect<float> screen = PlaceLaidOutText(pParser, rect, GetPlacement());
	visitor->DrawText(pParser, CVec2(screen.left, screen.top), screen);
}

int CForegroundTextString::Serialize(IBinSaver &saver)
{
	saver.Add(1, &wszText);
	saver.Add(3, &rect);
	saver.AddObj(4, &pRecord);
	saver.AddObj(5, &pParser);
	return 0;
}
} // namespace NUIText
