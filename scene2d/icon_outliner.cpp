/*
 * Composes a list of text, picture and filter items into one texture in software. SetItems stores
 * a changed list and runs Layout, which works on a copy: it measures the items, applies anchors
 * and centring and sets the texture size. Recalc then draws that copy in list order through a
 * software 2D scene, with SRLBuilder passing the texts' rectangles on to it. The texts' layouts
 * share their index with the items, and after loading a save that lacks some of them, Recalc runs
 * Layout first.
 */
#include "scene2d/icon_outliner.h"

#include <algorithm>
#include <cmath>

#include "console/console_stream.h"
#include "fileio/bin_saver.h"
#include "gfx/gfx_device.h"
#include "gfx/texture.h"
#include "gfx/texture_format_kind.h"
#include "misc/class_registry.h"
#include "scene2d/scene_2d.h"
#include "scene2d/texture_source.h"

REGISTER_CLASS(0x20147BC0, NGScene::CIconOutliner)

namespace NGScene
{
namespace
{
constexpr int32_t DEFAULT_FILTER = 1200;
constexpr int32_t DEFAULT_TEXTURE_KIND = 2;
constexpr int32_t MIN_FILTER_EXTENT = 16;
// Texts of an outliner without a fixed size are laid out this wide.
constexpr int32_t FREE_TEXT_WIDTH = 448;

TOutlinerTextMaker textMaker = nullptr;

// The size of a texture record's picture: its software texture's level 0.
CVec2 GetPictureSize(int32_t record)
{
	CSWTexture *loader = record != 0 ? GetSWTexture(record) : nullptr;
	if (loader == nullptr)
		return CVec2(0, 0);
	// Refresh comes before GetValue so that the size is taken from up-to-date pixels; a record
	// without pixels counts as 0 x 0.
	loader->Refresh();
	const CSWTextureData *data = loader->GetValue();
	if (!IsValidObject(data) || !data->HasPixels())
		return CVec2(0, 0);
	return CVec2(static_cast<float>(data->levels[0].GetSizeX()), static_cast<float>(data->levels[0].GetSizeY()));
}

int32_t RecordOf(const SIconOutlinerItem &item) { return item.picture.GetPtr() != nullptr ? item.picture->GetRecordNumber() : 0; }
} // namespace

TOutlinerTextMaker SetOutlinerTextMaker(TOutlinerTextMaker maker)
{
	const TOutlinerTextMaker previous = textMaker;
	textMaker = maker;
	return previous;
}

bool operator==(const SIconOutlinerItem &a, const SIconOutlinerItem &b)
{
	// SetItems relies on this to skip work, so a new field that affects the drawing must be
	// compared here too. Pictures compare by pointer.
	return a.text == b.text && a.position == b.position && a.size == b.size && a.color == b.color && a.picture.GetPtr() == b.picture.GetPtr() &&
		a.filter == b.filter && a.flags == b.flags && a.anchor == b.anchor;
}

int SIconOutlinerItem::Serialize(IBinSaver &saver)
{
	saver.Add(2, &text);
	saver.Add(3, &position);
	saver.Add(4, &size);
	saver.Add(5, &color);
	// The picture goes through a temporary record reference: writing saves it from there, and
	// reading brings the loaded pointer back.
	NDb::CRecordRef<NDb::CResource> reference(picture.GetPtr());
	saver.AddRecordRef(6, &reference);
	picture = reference.GetPtr();
	saver.Add(7, &filter);
	saver.Add(8, &flags);
	saver.Add(9, &anchor);
	return 0;
}

namespace SIconOutlinerItems
{
void AddText(nstl::vector<SIconOutlinerItem> *items, const nstl::wstring &text)
{
	items->push_back(SIconOutlinerItem());
	items->back().text = text;
}

void AddPicture(nstl::vector<SIconOutlinerItem> *items, NDb::CResource *picture, uint32_t color)
{
	items->push_back(SIconOutlinerItem());
	items->back().picture = picture;
	items->back().color = color;
}

void AddIndexed(nstl::vector<SIconOutlinerItem> *items, int32_t filter)
{
	items->push_back(SIconOutlinerItem());
	items->back().filter = filter;
}

void AddImage(nstl::vector<SIconOutlinerItem> *items, NDb::CResource *picture, const CVec2 &position, const CVec2 &size, uint32_t color)
{
	items->push_back(SIconOutlinerItem());
	items->back().picture = picture;
	items->back().position = position;
	items->back().size = size;
	items->back().color = color;
}

void AddText(nstl::vector<SIconOutlinerItem> *items, const nstl::wstring &text, const CVec2 &position, int32_t flags)
{
	items->push_back(SIconOutlinerItem());
	items->back().text = text;
	items->back().position = position;
	items->back().flags = flags;
}
} // namespace SIconOutlinerItems

CIconOutliner::CIconOutliner() : CIconOutliner(DEFAULT_FILTER, DEFAULT_TEXTURE_KIND, 0, 0) {}

CIconOutliner::CIconOutliner(int32_t filter, int32_t textureKind, int32_t fixedWidth, int32_t fixedHeight)
	: nTextureKind(textureKind), nFilter(filter), nFixedWidth(fixedWidth), nFixedHeight(fixedHeight)
{
}

void CIconOutliner::SetText(const nstl::wstring &text)
{
	nstl::vector<SIconOutlinerItem> list;
	SIconOutlinerItems::AddText(&list, text, CVec2(0, 0), 0);
	SetItems(list);
}

void CIconOutliner::SetImage(NDb::CResource *picture, const CVec2 &position)
{
	nstl::vector<SIconOutlinerItem> list;
	SIconOutlinerItems::AddImage(&list, picture, position, CVec2(0, 0), 0xFFFFFFFFu);
	SetItems(list);
}

void CIconOutliner::SetItems(const nstl::vector<SIconOutlinerItem> &list)
{
	if (list.size() == items.size() && std::equal(list.begin(), list.end(), items.begin()))
		return;
	items = list;
	Layout();
}

void CIconOutliner::Layout()
{
	// Old texts are cleared first, since an item that gets no parser below would otherwise keep
	// one that belongs to an earlier list.
	parsers.resize(items.size());
	for (CObj<IOutlinerText> &parser : parsers)
		parser = nullptr;
	// The filter is appended to the copy, never to items, so repeated layouts do not pile up
	// filters and index i still means the same item in items, laidOut and parsers.
	laidOut = items;
	if (nFilter != 0)
		SIconOutlinerItems::AddIndexed(&laidOut, nFilter);
	// Both sides must be given for a fixed size; a single one only serves as a starting minimum
	// for the growing size.
	const bool fixed = nFixedWidth != 0 && nFixedHeight != 0;
	int32_t W = nFixedWidth, H = nFixedHeight;
	int32_t FW = MIN_FILTER_EXTENT, FH = MIN_FILTER_EXTENT;
	const int32_t count = static_cast<int32_t>(laidOut.size());
	for (int32_t i = 0; i < count; ++i)
	{
		SIconOutlinerItem &item = laidOut[static_cast<size_t>(i)];
		// An anchor names another item of the list; any other index is ignored.
		if (item.anchor >= 0 && item.anchor < count && item.anchor != i)
		{
			// Takes the anchor's right edge as it is at this moment: x 10 and width 30 give 40. An
			// anchor later in the list is not yet measured, and centring runs after this loop, so
			// neither is reflected here.
			const SIconOutlinerItem &anchor = laidOut[static_cast<size_t>(item.anchor)];
			item.position.x = anchor.position.x + anchor.size.x;
		}
		if (item.IsFilter())
		{
			const CVec2 filterSize = GetPictureSize(item.filter);
			FW = std::max(FW, static_cast<int32_t>(filterSize.x));
			FH = std::max(FH, static_cast<int32_t>(filterSize.y));
		}
		else if (item.IsPicture())
		{
			if (item.size.x == 0 && item.size.y == 0)
				item.size = GetPictureSize(RecordOf(item));
			if (!fixed)
			{
				// A negative extent puts the start beyond the end, so the larger of the two edges
				// counts.
				W = std::max(W, static_cast<int32_t>(std::max(item.position.x, item.position.x + item.size.x)));
				H = std::max(H, static_cast<int32_t>(std::max(item.position.y, item.position.y + item.size.y)));
			}
		}
		else if (textMaker != nullptr && i < static_cast<int32_t>(parsers.size()))
		{
			CObj<IOutlinerText> parser = textMaker(item.text);
			if (!IsValid(parser))
				continue;
			parsers[static_cast<size_t>(i)] = parser;
			// With a fixed width a text gets what is left to the right of its x: 200 wide at x 30
			// leaves 170.
			parser->Layout(fixed ? static_cast<int32_t>(static_cast<float>(W) - item.position.x) : FREE_TEXT_WIDTH);
			item.size = parser->GetSize();
			if (!fixed)
			{
				W = std::max(W, static_cast<int32_t>(std::nearbyint(item.position.x + item.size.x)));
				H = std::max(H, static_cast<int32_t>(std::nearbyint(item.position.y + item.size.y)));
			}
		}
	}
	// Centring needs the final W and H and thus a second pass. W 101 halves to 50, so an item 40
	// wide starts at 30.
	for (SIconOutlinerItem &item : laidOut)
	{
		if (item.flags & SIconOutlinerItem::CENTRE_X)
			item.position.x = static_cast<float>(W / 2) - 0.5f * item.size.x;
		if (item.flags & SIconOutlinerItem::CENTRE_Y)
			item.position.y = static_cast<float>(H / 2) - 0.5f * item.size.y;
	}
	if (fixed)
	{
		nTextureWidth = W;
		nTextureHeight = H;
	}
	else
	{
		for (SIconOutlinerItem &item : laidOut)
		{
			// Content moves in by half the filter extent while the texture grows by all of it,
			// which leaves a margin on each side: 100 x 20 with a 16 x 16 filter becomes 116 x 36,
			// with the content at 8, 8.
			item.position.x += static_cast<float>(FW / 2);
			item.position.y += static_cast<float>(FH / 2);
		}
		nTextureWidth = W + FW;
		nTextureHeight = H + FH;
	}
	bTextsLaidOut = true;
	bDirty = true;
}

bool CIconOutliner::NeedUpdate()
{
	// Reading the flag clears it, so one layout is reported once.
	const bool dirty = bDirty;
	bDirty = false;
	return dirty;
}

void CIconOutliner::Recalc()
{
	if (!bTextsLaidOut)
	{
		// The same items give the same layout; only the texts are new.
		Layout();
		// This call draws the new layout itself, so no further update is due.
		bDirty = false;
	}
	const int32_t format = NGfx::IsTexture16BitAllowed() ? NGfx::TFK_A4R4G4B4 : NGfx::TFK_A8R8G8B8;
	pValue = NGfx::MakeTexture(nTextureWidth, nTextureHeight, 1, format, nTextureKind, 1);
	if (!IsValid(pValue))
	{
		GetConsoleOut() << "error texture in CIconOutliner::Recalc, size:" << static_cast<int>(nTextureWidth) << ", "
						<< static_cast<int>(nTextureHeight) << CConsoleStream::EndLine;
		return;
	}
	CObj<ISW2DScene> scene = CreateSW2DScene();
	SRLBuilder builder(scene);
	const SClipRect clip{0, 0, static_cast<float>(nTextureWidth), static_cast<float>(nTextureHeight)};
	for (size_t i = 0; i < laidOut.size(); ++i)
	{
		const SIconOutlinerItem &item = laidOut[i];
		if (item.IsFilter())
		{
			const CVec2 size = GetPictureSize(item.filter);
			scene->AddPostFilter(GetSWTexture(item.filter), static_cast<int32_t>(size.x) / 2, static_cast<int32_t>(size.y) / 2);
		}
		else if (item.IsPicture())
		{
			const CVec2 size = GetPictureSize(RecordOf(item));
			SRectList list;
			// item.size is the drawn size and size the source area in texels, so a differing pair
			// stretches the picture.
			list.Add(item.position.x, item.position.y, item.size.x, item.size.y, 0, 0, size.x, size.y, item.color);
			scene->AddRects(GetSWTexture(RecordOf(item)), list);
		}
		else if (i < parsers.size() && IsValid(parsers[i]))
			parsers[i]->Draw(&builder, item.position, clip);
	}
	scene->Render(pValue, nTextureWidth, nTextureHeight, true);
}

int CIconOutliner::Serialize(IBinSaver &saver)
{
	saver.AddVector(2, &items);
	saver.AddVector(3, &laidOut);
	saver.AddObjVector(4, &parsers);
	// A save without a layout for each of its texts lays them out again.
	if (saver.IsReading())
	{
		// Slot i belongs to item i, so a different count makes the saved texts unusable, as does
		// one text without a valid parser.
		bTextsLaidOut = parsers.size() == items.size();
		for (size_t i = 0; bTextsLaidOut && i < items.size(); ++i)
			if (items[i].IsText() && !IsValid(parsers[i]))
				bTextsLaidOut = false;
		if (!bTextsLaidOut)
			parsers.clear();
	}
	saver.Add(5, &bDirty);
	saver.Add(6, &nTextureKind);
	saver.Add(7, &nFilter);
	int32_t fixed[2] = {nFixedWidth, nFixedHeight};
	saver.DataChunk(8, fixed, 8, 1);
	nFixedWidth = fixed[0];
	nFixedHeight = fixed[1];
	int32_t size[2] = {nTextureWidth, nTextureHeight};
	saver.DataChunk(9, size, 8, 1);
	nTextureWidth = size[0];
	nTextureHeight = size[1];
	return 0;
}

void SRLBuilder::DrawRects(CTextureNode *texture, const SRectList &rects, const CVec2 &offset, const SClipRect &clip)
{
	// The software scene draws by record number, so a texture for which none is found (0) draws
	// nothing.
	const int32_t record = FindTextureRecord(texture);
	if (record != 0)
		DrawRecordNumberRects(record, rects, offset, clip);
}

void SRLBuilder::DrawRecordRects(NDb::CResource *texture, const SRectList &rects, const CVec2 &offset, const SClipRect &clip)
{
	DrawRecordNumberRects(texture != nullptr ? texture->GetRecordNumber() : 0, rects, offset, clip);
}

void SRLBuilder::DrawRecordNumberRects(int32_t record, const SRectList &rects, const CVec2 &offset, const SClipRect &clip)
{
	if (record == 0 || pScene == nullptr)
		return;
	SRectList list;
	for (const SRectList::SRect &rect : rects.rects)
	{
		CTRect<float> screen, texels;
		// Each rectangle is cut to the clip area together with its texel area; one that ClipRect
		// rejects is left out.
		if (ClipRect(rect, offset, clip, &screen, &texels))
			list.Add(screen.left, screen.top, screen.right - screen.left, screen.bottom - screen.top, texels.left, texels.top, texels.right,
				texels.bottom, rect.color);
	}
	pScene->AddRects(GetSWTexture(record), list);
}
} // namespace NGScene
