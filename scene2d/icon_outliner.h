#pragma once
// The icon outliner: a texture node whose texture is composed in system
// memory from a list of items (pictures, texts and outline filters) by the
// software compositor, for icons with outlines or highlights and for cells
// that mix pictures and text. Composed lazily: the first read of the node
// after the items changed makes a new texture.
//
// Texts are laid out by the mark-up text of the interface, which plugs its
// maker in here (SetOutlinerTextMaker); the outliner records their quads
// through SRLBuilder into the compositor.
#include <cstdint>

#include "fileio/resource_db.h"
#include "fileio/value_nodes.h"
#include "gfx/texture.h"
#include "misc/nstl/string.h"
#include "misc/nstl/vector.h"
#include "misc/vectors.h"
#include "scene2d/layout_view.h"
#include "scene2d/sw_2d_scene.h"

namespace NGScene
{
// A laid-out text as the outliner needs it.
class IOutlinerText : public CObjectBase
{
public:
	// Lays the text out for a width in pixels.
	virtual void Layout(int32_t width) = 0;
	// The laid-out size in whole pixels.
	virtual CVec2 GetSize() const = 0;
	// Hands its quads to the view with the top-left corner at pos.
	virtual void Draw(ILayoutFakeView *view, const CVec2 &pos, const SClipRect &clip) = 0;
};
// Makes the laid-out text of a mark-up text (a new object, no reference taken).
using TOutlinerTextMaker = IOutlinerText *(*)(const nstl::wstring &text);
// Installs the maker; returns the previous one. Without one, text items are left out.
TOutlinerTextMaker SetOutlinerTextMaker(TOutlinerTextMaker maker);

struct SIconOutlinerItem
{
	// Bits of flags.
	static constexpr int32_t CENTRE_X = 1;
	static constexpr int32_t CENTRE_Y = 2;

	nstl::wstring text;              // mark-up of a text item
	CVec2 position;                  // top-left corner in texture pixels
	CVec2 size;                      // width and height in texture pixels
	uint32_t color = 0;              // ARGB of a picture item
	CPtr<NDb::CResource> picture;    // texture record of a picture item
	int32_t filter = 0;              // texture record number of an outline filter
	int32_t flags = 0;
	int32_t anchor = -1;             // item whose right edge gives this item's x

	bool IsFilter() const { return filter != 0; }
	bool IsPicture() const { return !IsFilter() && picture.GetPtr() != nullptr; }
	bool IsText() const { return !IsFilter() && !IsPicture(); }

	friend bool operator==(const SIconOutlinerItem &a, const SIconOutlinerItem &b);
	// Chunks 2 text, 3 position, 4 size, 5 colour, 6 picture, 7 filter, 8 flags, 9 anchor.
	int Serialize(IBinSaver &saver);
};

// Small builders of item lists.
namespace SIconOutlinerItems
{
void AddText(nstl::vector<SIconOutlinerItem> *items, const nstl::wstring &text);
void AddPicture(nstl::vector<SIconOutlinerItem> *items, NDb::CResource *picture, uint32_t color);
// A default item with the filter record number.
void AddIndexed(nstl::vector<SIconOutlinerItem> *items, int32_t filter);
// A picture at a position; a size of (0, 0) keeps the picture's natural size.
void AddImage(nstl::vector<SIconOutlinerItem> *items, NDb::CResource *picture, const CVec2 &position, const CVec2 &size, uint32_t color);
// A text at a position with its flags.
void AddText(nstl::vector<SIconOutlinerItem> *items, const nstl::wstring &text, const CVec2 &position, int32_t flags);
} // namespace SIconOutlinerItems

class CIconOutliner : public CPtrFuncBase<NGfx::CTexture>
{
	OBJECT_BASIC_METHODS(CIconOutliner);

public:
	// The outline filter texture record 1200, texture kind 2, no fixed size.
	CIconOutliner();
	CIconOutliner(int32_t filter, int32_t textureKind, int32_t fixedWidth, int32_t fixedHeight);

	// Replaces the items and lays them out; an equal list changes nothing.
	void SetItems(const nstl::vector<SIconOutlinerItem> &items);
	// The items become the one text at the origin.
	void SetText(const nstl::wstring &text);
	// The items become the one picture at its natural size, in white.
	void SetImage(NDb::CResource *picture, const CVec2 &position);
	int32_t GetTextureWidth() const { return nTextureWidth; }
	int32_t GetTextureHeight() const { return nTextureHeight; }
	const nstl::vector<SIconOutlinerItem> &GetLaidOutItems() const { return laidOut; }
	// The laid-out text of an item; null for other items.
	IOutlinerText *GetTextLayout(int32_t item) const
	{
		return item >= 0 && static_cast<size_t>(item) < parsers.size() ? parsers[static_cast<size_t>(item)].GetPtr() : nullptr;
	}

	// Whether the items changed since the last composition (and clears it).
	bool NeedUpdate() override;
	// Composes a new texture (a loaded outliner without its text layouts lays
	// its texts out again first).
	void Recalc() override;

	int Serialize(IBinSaver &saver) override;

private:
	void Layout();

	nstl::vector<SIconOutlinerItem> items;
	nstl::vector<SIconOutlinerItem> laidOut;
	// The texts' layouts, one slot per item, saved with the outliner; a
	// loaded outliner without them makes them again before it composes.
	nstl::vector<CObj<IOutlinerText>> parsers;
	bool bTextsLaidOut = true;
	bool bDirty = true;
	int32_t nTextureKind = 2;
	int32_t nFilter = 1200;
	int32_t nFixedWidth = 0;
	int32_t nFixedHeight = 0;
	int32_t nTextureWidth = 1;
	int32_t nTextureHeight = 1;
};

// Records the quads of a layout into a software 2D scene: each quad offset,
// clipped, and added as a rectangle list of the texture record's software texture.
class SRLBuilder : public ILayoutFakeView
{
public:
	explicit SRLBuilder(ISW2DScene *scene) : pScene(scene) {}

	// The texture record of the node (the one the texture source gave out for it); nothing when none.
	void DrawRects(CTextureNode *texture, const SRectList &rects, const CVec2 &offset, const SClipRect &clip) override;
	void DrawRecordQuad(NDb::CResource *, const CVec2 *, const uint32_t *, const SClipRect &) override {}
	void DrawRecordRects(NDb::CResource *texture, const SRectList &rects, const CVec2 &offset, const SClipRect &clip) override;
	// The same by texture record number.
	void DrawRecordNumberRects(int32_t record, const SRectList &rects, const CVec2 &offset, const SClipRect &clip);

private:
	ISW2DScene *pScene;
};
} // namespace NGScene
