#pragma once
// The window part that shows the text of a foreground text record: the
// shared record's prefix followed by the record's own text, laid out for the
// part's width and placed inside its rectangle by the shared placement.
#include <cstdint>

#include "misc/object_base.h"
#include "ui/ml_parser.h"
#include "ui/ui_part_records.h"
#include "ui/window_interfaces.h"

namespace NUIText
{
class CForegroundTextString : public NUI::IWindowPart
{
	OBJECT_BASIC_METHODS(CForegroundTextString);

public:
	static constexpr uint32_t CLASS_ID = 0x11075B43;

	CForegroundTextString() = default;

	void Draw(NUI::IUIVisitor *visitor) override;
	void SetRect(const CVec2 &position, const CVec2 &size) override;
	void InitByDesc(const NDb::SUIDesc *record) override;
	void SetTexture(NDb::CResource *) override {}
	void ApplyState(int32_t) override {}
	void Refresh() override;

	// Replaces the whole displayed text (no prefix) and lays it out again.
	void SetText(const nstl::wstring &value);
	const nstl::wstring &GetDisplayedText() const { return wszText; }
	// The record's own text, else the shared record's default text, else empty.
	nstl::wstring GetText() const;
	nstl::wstring GetPrefix() const;
	// Null without a shared record.
	const NDb::SUIPlacement *GetPlacement() const;
	NUI::IML *GetParser() const { return pParser.GetPtr(); }

	// Chunks 1 text, 3 rectangle, 4 record, 5 parser.
	int Serialize(IBinSaver &saver) override;

private:
	const NDb::SForegroundTextStringShared *GetShared() const;

	nstl::wstring wszText;
	CTRect<float> rect;
	CObj<NDb::SForegroundTextString> pRecord;
	CObj<NUI::IML> pParser;
};
} // namespace NUIText
