/*
 * Shows one creature stack as a 3-D model, a count and an icon. SetEntry drops what was built for
 * the former entry and makes the model at once, from the item's rectangle at that time, while the
 * icon box waits for a Draw that finds an icon. Draw then layers background, selection frame,
 * depth mask, count and icon in that order.
 */
#include "widgets/object_lists/town_creature_item.h"

#include "misc/string_utils.h"
#include "ui/ml_parser.h"
#include "ui/virtual_screen.h"
#include "widgets/window_3d_object.h"
#include "world/kingdom/creature.h"
#include "world/records/db_creature.h"

namespace NWidgets
{
namespace
{
// Null for an empty entry, for an object of another class and for one that IsValidObject refuses,
// so callers need to test just the result.
NWorld::CCreature *GetStack(const SCreatureListEntry &entry)
{
	NWorld::CCreature *stack = dynamic_cast<NWorld::CCreature *>(entry.object.GetPtr());
	return IsValidObject(stack) ? stack : nullptr;
}
} // namespace

CWindowTownCreature::CWindowTownCreature() : selectionFrame(GetItemTexture(SELECTION_FRAME)), background(GetItemTexture(BACKGROUND)) {}

void CWindowTownCreature::Clear()
{
	entry.object = nullptr;
	pModel = nullptr;
	pIconBox = nullptr;
	bSelected = false;
}

void CWindowTownCreature::SetEntry(const SCreatureListEntry &value)
{
	entry = value;
	pModel = nullptr;
	pIconBox = nullptr;
	SetTooltipText(entry.text);
	NWorld::CCreature *stack = GetStack(entry);
	const NDb::SCreature *creature = stack ? stack->GetCreature() : nullptr;
	if (stack && !creature)
		ReportMissingRecordOnce("creature", stack->GetCreatureID());
	if (!creature || !creature->character || !creature->character->model)
		return;
	const CTRect<float> S = GetScreenRect();
	// The middle of the item: 70 units from 100 to 170 give 135.
	const int32_t x = static_cast<int32_t>((S.left + S.right) * 0.5f);
	const int32_t y = static_cast<int32_t>((S.top + S.bottom) * 0.5f);
	CObj<NGScene::CCFBTransform> placement;
	pModel = CreateWin3DObjTransform(GetGameView(), &placement, creature->character->model.GetPtr(), x, y, 0);
	// Replaces the placement with one turned by -90, and raises the version to mark the value as
	// changed.
	placement->SetValue(MakeWin3DObjRotation(x, y, -90, 0));
	placement->IncrementVersion();
}

void CWindowTownCreature::Draw(NUI::IUIVisitor *visitor)
{
	NUI::CWindow::Draw(visitor);
	if (!IsVisible())
		return;
	CTRect<float> r = GetItemRect();
	float w = r.right - r.left;
	float h = r.bottom - r.top;
	if (background)
		visitor->DrawElement(background.GetPtr(), 3, MakeTextureRect(background.GetPtr(), r.left - 8, r.top - 8, w + 16, h + 16));
	if (bSelected && selectionFrame)
		visitor->DrawElement(selectionFrame.GetPtr(), 3, MakeTextureRect(selectionFrame.GetPtr(), r.left, r.top, w, h));
	// Inset by 5 on each side, so 70 units from 100 become 60 from 105.
	DrawItemDepthMask(visitor, r.left + 5, r.top + 5, (r.right - 5) - (r.left + 5), (r.bottom - 5) - (r.top + 5));
	NWorld::CCreature *stack = GetStack(entry);
	if (!stack)
		return;
	const NDb::SCreature *creature = stack->GetCreature();
	// Made once and reused by later draws until Clear or SetEntry drops it.
	if (!pIconBox && creature && creature->icon)
	{
		pIconBox = new NGScene::CIconOutliner(ICON_FILTER, 2, 0, 0);
		pIconBox->SetImage(creature->icon.GetPtr(), CVec2(0, 0));
	}
	CObj<NUI::CML> parser = NUI::CreateCML();
	parser->SetText(NStr::ToWideString(NStr::FormatToStaticBuffer("<font face=Courier size=16><left>%d", stack->GetCount())));
	parser->Parse(1024);
	visitor->DrawText(parser, NUI::VirtualToScreenPoint(CVec2(r.left + 5, r.top + 5)), NUI::VirtualToScreenRect(CTRect<float>(0, 0, 1024, 768)));
	if (!pIconBox)
		return;
	// The placement read again: drawing the text may not move the item, but
	// the icon goes where the item is now.
	r = GetItemRect();
	w = r.right - r.left;
	h = r.bottom - r.top;
	const float bw = static_cast<float>(pIconBox->GetTextureWidth());
	const float bh = static_cast<float>(pIconBox->GetTextureHeight());
	// The whole icon texture is fitted to the item, whatever its own size.
	visitor->DrawTexture(pIconBox, 3, MakeRect(r.left, r.top, w, h, 0, 0, bw, bh));
}

int CWindowTownCreature::Serialize(IBinSaver &saver)
{
	saver.AddBase<NUI::CWindow>(this);
	saver.AddRecordRef(2, &selectionFrame);
	saver.AddRecordRef(3, &background);
	saver.AddObj(4, &pInstance);
	saver.AddStruct(5, &entry);
	saver.Add(6, &bSelected);
	saver.AddObj(7, &pModel);
	saver.AddObj(8, &pIconBox);
	return 0;
}
} // namespace NWidgets
