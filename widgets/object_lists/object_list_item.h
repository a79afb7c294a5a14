#pragma once
// What every item window of an object list has in common: its own copy of a
// plain-window record, the look of the shared plain-window record 27, and a
// size of its own that it keeps when the list places it. Each item class
// adds its entry, a selected mark and the four operations the list calls:
// clear, set entry, set the mark, and whether it holds an object.
#include <cstdint>

#include "scene/records/surface_records.h"
#include "scene2d/rect_list.h"
#include "ui/ui_records.h"
#include "ui/window.h"

namespace NGScene
{
class CGameView;
}

namespace NWidgets
{
class CObjectListItem : public NUI::CWindow
{
public:
	static constexpr int32_t SHARED_RECORD = 27;

	// A fresh record with the window defaults and the shared record 27.
	CObjectListItem();
	CObjectListItem(const CObjectListItem &src) = default;

	NDb::SWindow *GetInstanceDesc() const override { return pInstance.GetPtr(); }
	// Keeps a clone of the record when it is a plain-window record (else none).
	void InitByDesc(const NDb::SUIDesc *record) override;

protected:
	// Sets the item's size, keeping its position, and places it in the parent.
	void RepositionAtSize(const CTRect<float> &parentRect, int32_t width, int32_t height);
	// Left, top, right and bottom from the item's placement moved by the
	// position of its parent's placement (virtual units).
	CTRect<float> GetItemRect() const;
	// The 3-D game view of the item's screen, null without one.
	NGScene::CGameView *GetGameView();

	CObj<NDb::SWindowSimple> pInstance;
};

// The full texel rectangle of a texture record as one rectangle drawn at
// (x, y, w, h) in virtual units, converted to screen pixels.
SRectList MakeTextureRect(NDb::CResource *texture, float x, float y, float w, float h);
// One rectangle of the colour 0xFFFFFFFF over (x, y, w, h) in virtual units
// with the texels (u1, v1, u2, v2), converted to screen pixels.
SRectList MakeRect(float x, float y, float w, float h, float u1, float v1, float u2, float v2);
// The depth-mask rectangle (x, y, w, h) in virtual units with the offset
// (0, 0) and the clip of the whole virtual screen, all converted, at depth 1.
void DrawItemDepthMask(NUI::IUIVisitor *visitor, float x, float y, float w, float h);
// Writes one line to the console about a record that an item needs and the
// data lacks, the first time that record is missed; true when it wrote.
bool ReportMissingRecordOnce(const char *what, int32_t number);
// The texture record of that number, reported once when the data lacks it.
NDb::STexture *GetItemTexture(int32_t number);
} // namespace NWidgets
