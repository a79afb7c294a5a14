#pragma once
// The plain window: a window with no behaviour of its own that cuts the
// drawing of its children to its own rectangle.
#include <cstdint>

#include "ui/ui_records.h"
#include "ui/window.h"

namespace NWidgets
{
class CWindowSimple : public NUI::CWindow
{
	OBJECT_BASIC_METHODS(CWindowSimple);

public:
	static constexpr uint32_t CLASS_ID = 0x110772C1;

	void InitByDesc(const NDb::SUIDesc *record) override;
	void Draw(NUI::IUIVisitor *visitor) override;
	NDb::SWindow *GetInstanceDesc() const override { return pRecordCopy.GetPtr(); }

	int Serialize(IBinSaver &saver) override;

private:
	CObj<NDb::SWindowSimple> pRecordCopy;
};

// Draws the window cut to its own rectangle (the visitor works in pixels).
void DrawClipped(NUI::CWindow *window, NUI::IUIVisitor *visitor);
} // namespace NWidgets
