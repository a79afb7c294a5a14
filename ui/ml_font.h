#pragma once
// What mark-up layout needs of fonts, as a small interface the font system
// implements: the metrics of a face at one size, its glyphs and kerning, and
// a table that finds the font for a pixel size and a face name.
#include <cstdint>

#include "misc/nstl/string.h"
#include "misc/object_base.h"

namespace NUI
{
struct SMLGlyph
{
	// The glyph's cell in the font texture, in texels.
	float left = 0, top = 0, right = 0, bottom = 0;
	float advanceBefore = 0;
	float advanceAfter = 0;
};

class IMLFont
{
public:
	virtual ~IMLFont() = default;
	virtual float GetHeight() const = 0;
	virtual float GetLineGap() const = 0;
	virtual float GetCharWidth() const = 0;
	virtual char16_t GetDefaultChar() const = 0;
	// False when the font has no glyph for the character.
	virtual bool GetGlyph(char16_t ch, SMLGlyph *glyph) const = 0;
	// The first glyph of the font's own map; false for a font without glyphs.
	virtual bool GetFirstGlyph(SMLGlyph *glyph) const = 0;
	virtual float GetKerning(char16_t ch, char16_t previous) const = 0;
};

struct SMLFontEntry
{
	const IMLFont *pFont = nullptr;
	CObj<CObjectBase> pTextureNode; // what the view draws the glyphs with
};

class IMLFontTable
{
public:
	virtual ~IMLFontTable() = default;
	// The font of that pixel size and face (a table may fall back to another
	// face); false when there is none.
	virtual bool GetFont(int32_t pixels, const nstl::string &face, SMLFontEntry *entry) = 0;
};

// The process-wide table mark-up text measures with (not owned).
void SetMLFontTable(IMLFontTable *table);
IMLFontTable *GetMLFontTable();

struct SMLResolvedFont
{
	float scale = 0; // the same for x and y
	SMLFontEntry entry;
	bool IsValid() const { return entry.pFont != nullptr; }
};

// The font of a size word and face, at no less than minimum pixels.
SMLResolvedFont ResolveMLFont(int32_t minimumSize, int32_t sizeWord, const nstl::string &face);
// The glyph of ch, else of the font's default character, else the first
// glyph of the font, else an empty one.
SMLGlyph GetMLGlyph(const IMLFont &font, char16_t ch);
} // namespace NUI
