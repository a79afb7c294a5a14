#pragma once
// The locale font table: every font of the resource database by face name
// and size, and the search that turns a request (face, pixel size) into the
// loaded font that fits best. The 2D game view owns one; the mark-up layout
// asks the process-wide one.
#include <cstdint>

#include "misc/nstl/string.h"
#include "misc/nstl/vector.h"
#include "misc/object_base.h"
#include "misc/vectors.h"
#include "scene2d/font.h"
#include "scene2d/layout_view.h"

namespace NGScene
{
struct SFontKey
{
	int32_t size = 0;
	nstl::string face;
};

// One entry of the table.
class CFontInfo : public CObjectBase
{
	OBJECT_BASIC_METHODS(CFontInfo);

public:
	CFontInfo() = default;
	CFontInfo(const SFontKey &key, CTextureNode *texture, CFileFont *font);

	const SFontKey &GetKey() const { return key; }
	// The node of the font texture (null when the font record names none).
	CTextureNode *GetTextureNode() const { return pTexture.GetPtr(); }
	CFileFont *GetFontNode() const { return pFont.GetPtr(); }
	// The loaded font (recalculated when missing); null when it cannot be had.
	CFontFormatInfo *GetFont() const;
	// Whether the font texture can be had. A font without its texture draws
	// nothing: the first time that happens the console gets one line naming it.
	bool CheckTexture();

	// Chunk 2 the key (2 size, 3 face), 3 the texture node, 4 the font node.
	int Serialize(IBinSaver &saver) override;

private:
	SFontKey key;
	CObj<CTextureNode> pTexture;
	CObj<CFileFont> pFont;
	bool bMissingTextureLogged = false; // not saved: a loaded game may log again
};

// Draws one run of text in the entry's font through the view: the top-left
// corner of the line at pos, at the pixel size, in colour (ARGB), cut to the
// clip rectangle. Nothing when the font or its texture is missing. Returns
// the pen x after the run.
float DrawTextRun(ILayoutFakeView *view, CFontInfo *font, const char16_t *text, int length, float pixelSize, const CVec2 &pos,
	uint32_t color, const SClipRect &clip);

class CTextLocaleInfo : public CObjectBase
{
	OBJECT_BASIC_METHODS(CTextLocaleInfo);

public:
	// Loads every font record of the database (in its order).
	CTextLocaleInfo();

	// The best entry for the key, else the best for ("System", 16), else null.
	virtual CFontInfo *GetFont(const SFontKey &key);
	// The search without the fallback: the entry of the same face (exact,
	// case-sensitive) whose size is nearest; the earlier on a tie.
	CFontInfo *Find(const SFontKey &key) const;

	// Stores the size when it differs from the stored one.
	void Update(const CVec2 &screenSize);
	const CVec2 &GetScreenSize() const { return screenSize; }
	const nstl::vector<CObj<CFontInfo>> &GetEntries() const { return entries; }
	// Tests build tables of their own.
	void AddEntry(CFontInfo *entry) { entries.push_back(entry); }

	// Chunk 2 the screen size, 3 the entries, 4 the second list.
	int Serialize(IBinSaver &saver) override;

private:
	CVec2 screenSize;
	nstl::vector<CObj<CFontInfo>> entries;
	nstl::vector<CPtr<CFontInfo>> spare; // saved, cloned and released, nothing else
};
} // namespace NGScene

// The process-wide table: made and registered as a singleton on first use,
// the same object afterwards. No reference is taken for the caller.
NGScene::CTextLocaleInfo *GetTextLocaleInfo();
