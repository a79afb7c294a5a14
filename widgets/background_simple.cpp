/*
 * Draws one texture in a widget's rectangle, either stretched over it or at its own size.
 * InitByDesc takes the record and its texture, and Draw needs both that record and an area before
 * it sends one rectangle to the visitor. In the second class ApplyState may add an outliner, which
 * Draw then shows in place of the plain texture.
 */
#include "widgets/background_simple.h"

#include <algorithm>



namespace NWidgets
{
void CBackgroundSimpleScallingTexture::InitByDesc(const NDb::SUIDesc *record)
{
	CBackground::InitByDesc(record);
	// A record of another type casts to null, and Draw then shows nothing.
	pRecord = dynamic_cast<NDb::SBackgroundSimpleScallingTexture *>(const_cast<NDb::SUIDesc *>(record));
	pTexture = pRecord ? pRecord->texture : NDb::CTextureRef();
}

void CBackgroundSimpleScallingTexture::Draw(NUI::IUIVisitor *visitor)
{
	if (!HasArea() || !pRecord)
		return;
	const CVec2 picture = pTexture ? GetTextureSize(pTexture.GetPtr()) : CVec2(0, 0);
	SRectList list;
	list.Add(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, 0, 0, picture.x, picture.y, pRecord->colour);
	VirtualToScreenRects(&list);
	visitor->DrawElement(pTexture.GetPtr(), 3, list);
}

int CBackgroundSimpleScallingTexture::Serialize(IBinSaver &saver)
{
	if (saver.StartChunk(1, 1))
	{
		SerializeRect(saver);
		saver.FinishChunk();
	}
	saver.AddRecordRef(2, &pRecord);
	saver.AddRecordRef(3, &pTexture);
	return 0;
}

void CBackgroundSimpleTexture::InitByDesc(const NDb::SUIDesc *record)
{
	CBackground::InitByDesc(record);
	pRecord = dynamic_cast<NDb::SBackgroundSimpleTexture *>(const_cast<NDb::SUIDesc *>(record));
	pTexture = pRecord ? pRecord->texture : NDb::CTextureRef();
	// The outliner holds the picture it was made from, so one made for an earlier record must go.
	pOutliner = nullptr;
}

void CBackgroundSimpleTexture::ApplyState(int32_t state)
{
	if (!pTexture || pOutliner)
		return;
	pOutliner = new NGScene::CIconOutliner(state, 2, 0, 0);
	nstl::vector<NGScene::SIconOutlinerItem> items;
	NGScene::SIconOutlinerItems::AddPicture(&items, pTexture.GetPtr(), 0xFFFFFFFFu);
	pOutliner->SetItems(items);
}

void CBackgroundSimpleTexture::Draw(NUI::IUIVisitor *visitor)
{
	if (!HasArea() || !pRecord)
		return;
	// An outliner whose texture was taken away has no size to grow by.
	if (pOutliner && !pTexture)
		return;
	const CVec2 texture = pTexture ? GetTextureSize(pTexture.GetPtr()) : CVec2(0, 0);
	CVec2 picture = texture;
	const CTRect<float> saved = rect;
	if (pOutliner)
	{
		picture = CVec2(static_cast<float>(pOutliner->GetTextureWidth()), static_cast<float>(pOutliner->GetTextureHeight()));
		// Half the growth, in whole units, goes to each side: a 32-wide texture outlined to 37
		// gives 5 / 2 = 2, so the rectangle widens by 4 and the picture keeps its centre.
		const float dx = static_cast<float>(static_cast<int32_t>(picture.x - texture.x) / 2);
		const float dy = static_cast<float>(static_cast<int32_t>(picture.y - texture.y) / 2);
		rect = CTRect<float>(rect.left - dx, rect.top - dy, rect.right + dx, rect.bottom + dy);
	}
	const float windowWidth = rect.right - rect.left;
	const float windowHeight = rect.bottom - rect.top;
	SRectList list;
	if (pTexture)
	{
		float sx0 = 0, sx1 = 0, sy0 = 0, sy1 = 0;
		AlignTextureSpan(pRecord->nHorizontalMode, windowWidth, picture.x, &sx0, &sx1);
		AlignTextureSpan(pRecord->nVerticalMode, windowHeight, picture.y, &sy0, &sy1);
		// The picture is cut, not stretched: a 64-wide one is drawn 64 wide in a 100-wide window
		// and 40 wide in a 40-wide window.
		list.Add(rect.left, rect.top, std::min(windowWidth, picture.x), std::min(windowHeight, picture.y), sx0, sy0, sx1, sy1,
			pRecord->colour);
	}
	else
		list.Add(rect.left, rect.top, windowWidth, windowHeight, 0, 0, 0, 0, pRecord->colour);
	VirtualToScreenRects(&list);
	if (pOutliner)
	{
		visitor->DrawTexture(pOutliner.GetPtr(), 3, list);
		// The growth is for this draw only; left in place it would add up with every draw.
		rect = saved;
	}
	else
		visitor->DrawElement(pTexture.GetPtr(), 3, list);
}

int CBackgroundSimpleTexture::Serialize(IBinSaver &saver)
{
	if (saver.StartChunk(1, 1))
	{
		SerializeRect(saver);
		saver.FinishChunk();
	}
	saver.AddRecordRef(4, &pRecord);
	saver.AddRecordRef(5, &pTexture);
	saver.Add(6, &pOutliner);
	return 0;
}
} // namespace NWidgets
