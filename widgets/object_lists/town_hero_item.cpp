/*
 * Shows a hero as a 3-D figure with a selection frame. SetEntry builds the model from the item's
 * rectangle at that time; Draw adds the frame, when selected, and a depth mask over the whole
 * item.
 */
#include "widgets/object_lists/town_hero_item.h"

#include "widgets/background.h"
#include "widgets/window_3d_object.h"
#include "world/kingdom/hero.h"

namespace NWidgets
{
CWindowTownHero::CWindowTownHero() : selectionFrame(GetItemTexture(SELECTION_FRAME)) {}

void CWindowTownHero::Clear()
{
	entry.object = nullptr;
	pModel = nullptr;
	bSelected = false;
}

void CWindowTownHero::SetEntry(const STownHeroEntry &value)
{
	entry.object = value.object;
	// Dropped before the checks, so an entry without a valid hero or figure leaves no model of the
	// former one.
	pModel = nullptr;
	NWorld::CHero *hero = dynamic_cast<NWorld::CHero *>(entry.object.GetPtr());
	if (!IsValidObject(hero))
		return;
	// The hero's figure is the model of its first character.
	const NDb::SCharacter *figure = hero->GetInfo().pFirstCharacter.GetPtr();
	if (!figure || !figure->model)
		return;
	// An item 71 wide at (100, 200) puts the figure at x = 135, cut from 135.5, and y = 250.
	const CTRect<float> S = GetScreenRect();
	pModel = CreateWin3DObj(GetGameView(), figure->model.GetPtr(), static_cast<int32_t>(S.left + (S.right - S.left) * 0.5f),
		static_cast<int32_t>(S.top + 50.0f), 0);
}

void CWindowTownHero::Draw(NUI::IUIVisitor *visitor)
{
	NUI::CWindow::Draw(visitor);
	if (!IsVisible())
		return;
	const CTRect<float> S = GetScreenRect();
	if (bSelected && selectionFrame)
	{
		const CVec2 size = GetTextureSize(selectionFrame.GetPtr());
		visitor->DrawElement(selectionFrame.GetPtr(), 3, MakeRect(S.left, S.top, size.x, size.y, 0, 0, size.x, size.y));
	}
	DrawItemDepthMask(visitor, S.left, S.top, S.right - S.left, S.bottom - S.top);
}

int CWindowTownHero::Serialize(IBinSaver &saver)
{
	saver.AddBase<NUI::CWindow>(this);
	saver.AddRecordRef(2, &selectionFrame);
	saver.AddObj(3, &pInstance);
	saver.AddStruct(4, &entry);
	saver.Add(5, &bSelected);
	saver.AddObj(6, &pModel);
	return 0;
}
} // namespace NWidgets
