/*
 * Shows an artifact as a 3-D model between flat layers of a list cell. SetEntry creates the model
 * in the screen's game view, at the centre the cell has at that moment, while Draw paints the
 * background, selection frame and depth mask. The window must therefore be in place before
 * SetEntry, since moving it later does not move the model.
 */
#include "widgets/object_lists/artifact_item.h"

#include <cmath>
#include <numbers>

#include "widgets/window_3d_object.h"
#include "world/kingdom/artifact.h"

namespace NWidgets
{
SFBTransform MakeArtifactPlacement(float cx, float cy)
{
	// Quaternions take half the angle, so -45 degrees here turns the model by -90 degrees about
	// the x axis.
	const float half = -std::numbers::pi_v<float> / 4;
	CQuat rotation;
	rotation.Multiply(CQuat(std::sin(half), 0, 0, std::cos(half)), CQuat());
	// Measures from the centre of the 1024 by 768 virtual screen, with y flipped to point up. The
	// point (512, 354) lands on (0, 0), and cx = 768 lies a quarter of the plane's width to the
	// right.
	const CVec3 position((cx - 512) * GetWin3DPlaneWidth() * (1.0f / 1024), (384 - cy - 30) * GetWin3DPlaneHeight() * (1.0f / 768), 92.0f);
	SFBTransform placement;
	MakeFBTransformQuat(&placement, CVec3(1.5f, 1.5f, 1.5f), position, rotation);
	return placement;
}

CWindowArtifact::CWindowArtifact() : selectionFrame(GetItemTexture(SELECTION_FRAME)), background(GetItemTexture(BACKGROUND)) {}

void CWindowArtifact::Clear()
{
	// The tooltip stays that of the last entry.
	entry.object = nullptr;
	entry.picture = nullptr;
	entry.text.clear();
	bSelected = false;
	pModel = nullptr;
	pModelTransform = nullptr;
}

// Taking the mark away does not bring the model back. SetEntry creates one whatever the mark is,
// so for a selected item mark it after setting the entry.
void CWindowArtifact::SetSelected(bool mark)
{
	bSelected = mark;
	if (mark)
	{
		pModel = nullptr;
		pModelTransform = nullptr;
	}
}

void CWindowArtifact::SetEntry(const SArtifactListEntry &value)
{
	entry = value;
	NWorld::CArtifact *artifact = dynamic_cast<NWorld::CArtifact *>(entry.object.GetPtr());
	if (!IsValidObject(artifact))
	{
		Clear();
		return;
	}
	const NDb::SArtifact *record = artifact->GetRecord();
	// A missing record is reported, but the item keeps its entry and passes a null model on.
	if (record == nullptr)
		ReportMissingRecordOnce("artifact", 0);
	const CTRect<float> S = GetScreenRect();
	const float cx = (S.left + S.right) * 0.5f;
	const float cy = (S.top + S.bottom) * 0.5f;
	pModel = CreateWin3DObjTransform(GetGameView(), &pModelTransform, record ? record->model.GetPtr() : nullptr,
		static_cast<int32_t>(cx), static_cast<int32_t>(cy), 0);
	SetTooltipText(entry.text);
	if (pModelTransform)
	{
		pModelTransform->SetValue(MakeArtifactPlacement(cx, cy));
		pModelTransform->IncrementVersion();
	}
}

void CWindowArtifact::Draw(NUI::IUIVisitor *visitor)
{
	NUI::CWindow::Draw(visitor);
	if (!IsVisible())
		return;
	const CTRect<float> r = GetItemRect();
	const float w = r.right - r.left;
	const float h = r.bottom - r.top;
	if (background)
		visitor->DrawElement(background.GetPtr(), 3, MakeTextureRect(background.GetPtr(), r.left, r.top, w, h));
	// The frame is inset by 6 units on each side: 88 by 88 in a cell of 100.
	if (bSelected && selectionFrame)
		visitor->DrawElement(selectionFrame.GetPtr(), 3, MakeTextureRect(selectionFrame.GetPtr(), r.left + 6, r.top + 6, w - 12, h - 12));
	// The mask covers the screen rectangle that SetEntry centres the model on, and is drawn for an
	// empty item too.
	const CTRect<float> S = GetScreenRect();
	DrawItemDepthMask(visitor, S.left, S.top, S.right - S.left, S.bottom - S.top);
}

int CWindowArtifact::Serialize(IBinSaver &saver)
{
	saver.AddBase<NUI::CWindow>(this);
	saver.AddObj(2, &pInstance);
	saver.AddRecordRef(3, &selectionFrame);
	saver.AddRecordRef(4, &background);
	saver.AddStruct(5, &entry);
	saver.Add(6, &bSelected);
	saver.AddObj(7, &pModel);
	saver.AddObj(8, &pModelTransform);
	return 0;
}
} // namespace NWidgets
