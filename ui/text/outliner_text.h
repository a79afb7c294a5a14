#pragma once
// The mark-up text of an icon outliner's text item: laid out by the mark-up
// parser, its quads handed to the outliner's recorder.
#include "misc/object_base.h"
#include "scene2d/icon_outliner.h"
#include "ui/ml_parser.h"

namespace NUIText
{
class COutlinerText : public NGScene::IOutlinerText
{
	OBJECT_NOCOPY_METHODS(COutlinerText);

public:
	static constexpr uint32_t CLASS_ID = 0x1715A342;

	COutlinerText() = default;
	explicit COutlinerText(const nstl::wstring &text);

	void Layout(int32_t width) override;
	CVec2 GetSize() const override;
	void Draw(NGScene::ILayoutFakeView *view, const CVec2 &pos, const NGScene::SClipRect &clip) override;

	// Chunk 1 the laid-out mark-up.
	int Serialize(IBinSaver &saver) override;

private:
	CObj<NUI::IML> pParser;
};

NGScene::IOutlinerText *MakeOutlinerText(const nstl::wstring &text);
} // namespace NUIText
