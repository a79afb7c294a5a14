/*
 * Draws two kinds of bar from window parts created out of the shared records. The plain bar sizes
 * its filled and empty parts in SetPosition, which also runs after a move and after loading, and
 * Draw shows those with a width. The multi-texture bar keeps no sizes: each draw picks a part for
 * every value through FindPart and places it just before drawing, so one part can serve several
 * cells.
 */
#include "widgets/progress_bar.h"

#include <algorithm>

#include "ui/ui_factory.h"

namespace NWidgets
{
namespace
{
// A part of no width shows nothing: an empty bar draws nothing at all.
void PlaceAndDraw(NUI::IWindowPart *part, const CVec2 &position, const CVec2 &size, NUI::IUIVisitor *visitor)
{
	// The negated tests turn away NaN sizes along with zero and negative ones.
	if (part == nullptr || !(size.x > 0) || !(size.y > 0))
		return;
	part->SetRect(position, size);
	part->Draw(visitor);
}
} // namespace

// ---- The plain bar -----------------------------------------------------------------

void CWindowProgressBar::InitByDesc(const NDb::SUIDesc *record)
{
	const NDb::SWindowProgressBar *desc = dynamic_cast<const NDb::SWindowProgressBar *>(record);
	pInstance = desc ? dynamic_cast<NDb::SWindowProgressBar *>(desc->Clone()) : nullptr;
	InitWindowByDesc(desc);
	pShared = desc ? dynamic_cast<NDb::SWindowProgressBarShared *>(desc->shared.GetPtr()) : nullptr;
	// A missing shared record or background leaves the part null; the widths are still computed
	// and that stretch is not drawn.
	pFilled = pShared && pShared->filled ? NUI::CreateWindowPart(pShared->filled.GetPtr()) : nullptr;
	pEmpty = pShared && pShared->empty ? NUI::CreateWindowPart(pShared->empty.GetPtr()) : nullptr;
}

void CWindowProgressBar::SetPosition(float position)
{
	// NaN goes to 0 with the rest of what lies below the range.
	const float p = position >= 0 ? std::min(position, 1.0f) : 0.0f;
	if (pInstance)
		pInstance->fPosition = p;
	// The two parts share the rectangle: at width 200 and position 0.25 the filled part takes 50
	// from the left and the empty one the 150 after it.
	const CTRect<float> r = GetAbsoluteRect();
	const float w = r.right - r.left;
	const float h = r.bottom - r.top;
	fFilledWidth = w * p;
	fEmptyWidth = (1 - p) * w;
	if (pFilled)
		pFilled->SetRect(CVec2(r.left, r.top), CVec2(fFilledWidth, h));
	if (pEmpty)
		pEmpty->SetRect(CVec2(r.left + fFilledWidth, r.top), CVec2(fEmptyWidth, h));
}

void CWindowProgressBar::Reposition(const CTRect<float> &parentRect)
{
	NUI::CWindow::Reposition(parentRect);
	// The parts hold absolute rectangles, so they must be laid out again once the base has moved
	// the window.
	SetPosition(GetPosition());
}

void CWindowProgressBar::Draw(NUI::IUIVisitor *visitor)
{
	if (!IsVisible())
		return;
	NUI::CWindow::Draw(visitor);
	if (pFilled && fFilledWidth > 0)
		pFilled->Draw(visitor);
	if (pEmpty && fEmptyWidth > 0)
		pEmpty->Draw(visitor);
}

int CWindowProgressBar::Serialize(IBinSaver &saver)
{
	saver.AddBase<NUI::CWindow>(this);
	saver.AddObj(2, &pFilled);
	saver.AddObj(3, &pEmpty);
	saver.AddObj(4, &pInstance);
	saver.AddRecordRef(5, &pShared);
	// The two widths are not saved; they are worked out again from the loaded position.
	if (saver.IsReading())
		SetPosition(GetPosition());
	return 0;
}

// ---- The multi-texture bar -------------------------------------------------------------

void CWindowMultiTextureProgressBar::InitByDesc(const NDb::SUIDesc *record)
{
	const NDb::SWindowMultiTextureProgressBar *desc = dynamic_cast<const NDb::SWindowMultiTextureProgressBar *>(record);
	pInstance = desc ? dynamic_cast<NDb::SWindowMultiTextureProgressBar *>(desc->Clone()) : nullptr;
	InitWindowByDesc(desc);
	pShared = desc ? dynamic_cast<NDb::SWindowMultiTextureProgressBarShared *>(desc->shared.GetPtr()) : nullptr;
	// One part per entry, so that the entry index is the part index.
	parts.clear();
	// The old parts are already gone here, so FindPart gives -1 and nothing is drawn.
	if (!pShared)
		return;
	parts.reserve(pShared->textures.size());
	for (const NDb::SProgressBarTexture &entry : pShared->textures)
		parts.push_back(entry.background ? NUI::CreateWindowPart(entry.background.GetPtr()) : nullptr);
}

void CWindowMultiTextureProgressBar::GetValues(nstl::vector<float> *values) const
{
	if (values)
		*values = pInstance ? pInstance->values : nstl::vector<float>();
}

void CWindowMultiTextureProgressBar::SetValues(const nstl::vector<float> &values, bool singleValue)
{
	if (!pInstance)
		return;
	pInstance->values = values;
	pInstance->bSingleValue = singleValue ? 1 : 0;
}

// The search stops at the first threshold not below the value, so the entries need rising
// thresholds. With 0.3, 0.6 and 1.0, a value of 0.6 gives index 1, and 2.0 runs past the end and
// is held to index 2.
int32_t CWindowMultiTextureProgressBar::FindPart(float value) const
{
	if (parts.empty() || !pShared)
		return -1;
	int32_t i = 0;
	for (const NDb::SProgressBarTexture &entry : pShared->textures)
	{
		if (!(entry.fThreshold < value))
			break;
		++i;
	}
	return std::min(i, GetPartCount() - 1);
}

NUI::IWindowPart *CWindowMultiTextureProgressBar::GetPart(int32_t index) const
{
	return index >= 0 && index < GetPartCount() ? parts[static_cast<size_t>(index)].GetPtr() : nullptr;
}

void CWindowMultiTextureProgressBar::Draw(NUI::IUIVisitor *visitor)
{
	if (!IsVisible())
		return;
	NUI::CWindow::Draw(visitor);
	if (!pInstance || pInstance->values.empty())
		return;
	const CTRect<float> r = GetAbsoluteRect();
	const float h = r.bottom - r.top;
	if (IsSingleValue())
	{
		// The one value picks the part and also scales its width: 0.5 on a bar of 200 draws 100.
		const float v = pInstance->values[0];
		PlaceAndDraw(GetPart(FindPart(v)), CVec2(r.left, r.top), CVec2((r.right - r.left) * v, h), visitor);
		return;
	}
	// Cells are placed by index, so a value whose part is missing leaves a gap and the later ones
	// keep their places. At a cell width of 10 the third value starts 20 from the left.
	const float cell = pInstance->fCellWidth;
	for (size_t i = 0; i < pInstance->values.size(); ++i)
		PlaceAndDraw(GetPart(FindPart(pInstance->values[i])), CVec2(r.left + static_cast<float>(i) * cell, r.top),
			CVec2(cell, h), visitor);
}

int CWindowMultiTextureProgressBar::Serialize(IBinSaver &saver)
{
	saver.AddBase<NUI::CWindow>(this);
	saver.Add(2, &parts);
	saver.AddObj(4, &pInstance);
	saver.AddRecordRef(5, &pShared);
	return 0;
}
} // namespace NWidgets
