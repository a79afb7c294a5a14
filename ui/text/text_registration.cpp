// Joins the mark-up text to the 2D fonts when this unit is linked: the
// mark-up measures with the process-wide locale font table, windows get
// placed texts, foreground text records make text parts, and icon outliners
// lay their texts out as mark-up.
#include "misc/class_registry.h"
#include "ui/text/foreground_text.h"
#include "ui/text/ml_font_table.h"
#include "ui/text/outliner_text.h"
#include "scene2d/scene_2d.h"
#include "ui/text/placed_text.h"
#include "ui/window_screen.h"

// The locale font table finds the fonts through their records, and their
// atlases through the texture cache.
LINK_REGISTRATION_UNIT(SurfaceRecords)
LINK_REGISTRATION_UNIT(TextureRecordSource2D)

namespace
{
NUI::IPlacedText *MakePlacedText() { return new NUIText::CPlacedText(); }

// The window screen asks its 2D game view for the display size.
bool GetViewSize(CObjectBase *view, CVec2 *size)
{
	NGScene::I2DGameView *view2D = dynamic_cast<NGScene::I2DGameView *>(view);
	if (!view2D)
		return false;
	*size = view2D->GetScreenSize();
	return true;
}
void SetViewSize(CObjectBase *view, const CVec2 &size)
{
	if (NGScene::I2DGameView *view2D = dynamic_cast<NGScene::I2DGameView *>(view))
		view2D->SetScreenSize(size);
}

struct SInstallText
{
	SInstallText()
	{
		static NUIText::CMLFontTable table;
		NUI::SetMLFontTable(&table);
		NUI::SetPlacedTextFactory(&MakePlacedText);
		NGScene::SetOutlinerTextMaker(&NUIText::MakeOutlinerText);
		NUI::SetGameViewSizeAccess(&GetViewSize, &SetViewSize);
	}
};
const SInstallText installText;
} // namespace

REGISTER_CLASS(NUIText::CPlacedText::CLASS_ID, NUIText::CPlacedText)
REGISTER_CLASS(NUIText::CForegroundTextString::CLASS_ID, NUIText::CForegroundTextString)
REGISTER_CLASS(NUIText::COutlinerText::CLASS_ID, NUIText::COutlinerText)

DEFINE_REGISTRATION_UNIT(UIText)
