#pragma once
// Bitmap fonts: the glyph cells of a font texture with their metrics, as the
// font tool writes them into "Fonts/<record number>" and the font loader
// reads them back; and the glyph-run helpers with which the layouts measure
// and draw text in a font.
//
// A font drawn at pixel size p is scaled by p / (height + line gap), the same
// in x and y. For each character the pen moves by (kerning + advance before)
// x scale, the glyph's cell is drawn there ((right - left) x scale wide,
// (bottom - top) x scale high, its top at the line's top), and the pen moves
// on by advance after x scale.
#include <cstdint>

#include "misc/nstl/hash_map.h"
#include "misc/nstl/string.h"
#include "misc/object_base.h"
#include "misc/vectors.h"
#include "scene/resource_loaders.h"
#include "scene2d/rect_list.h"

namespace NGScene
{
// One glyph: 28 bytes, seven little-endian int32 in this order.
struct SFontGlyph
{
	// The glyph's cell in the font texture, in texels.
	int32_t left = 0;
	int32_t top = 0;
	int32_t right = 0;
	int32_t bottom = 0;
	// Added (with the kerning) to the pen before the glyph is placed.
	int32_t advanceBefore = 0;
	// Added to the pen after the glyph is placed: from the cell's left edge
	// to the next glyph's pen, the cell's width included.
	int32_t advanceAfter = 0;
	// The whole advance, used alone for the "<" and ">" of the tagged text.
	int32_t fullAdvance = 0;

	friend bool operator==(const SFontGlyph &, const SFontGlyph &) = default;
};
static_assert(sizeof(SFontGlyph) == 28);

// The key of a kerning pair: previous character in the upper 16 bits.
constexpr int32_t FontKerningKey(char16_t current, char16_t previous)
{
	return static_cast<int32_t>((static_cast<uint32_t>(previous) << 16) | (static_cast<uint32_t>(current) & 0xFFFFu));
}

// The loaded font.
class CFontFormatInfo : public CObjectBase
{
	OBJECT_BASIC_METHODS(CFontFormatInfo);

public:
	using TGlyphs = nstl::hash_map<uint16_t, SFontGlyph>;
	using TKerning = nstl::hash_map<int32_t, int32_t>;

	CFontFormatInfo();

	// The glyph of the character; else that of the default character; else
	// the first glyph of the map; null only for a font without glyphs.
	const SFontGlyph *GetGlyph(char16_t ch) const;
	// Whether the font has a glyph of its own for the character.
	bool HasGlyph(char16_t ch) const;
	// The value added to the advance of current after previous; 0 when none.
	int32_t GetKerning(char16_t current, char16_t previous) const;

	int32_t GetHeight() const { return nHeight; }
	int32_t GetLineGap() const { return nLineGap; }
	int32_t GetLineHeight() const { return static_cast<int32_t>(static_cast<int64_t>(nHeight) + nLineGap); }
	int32_t GetCharWidth() const { return nCharWidth; }
	char16_t GetDefaultChar() const { return wDefaultChar; }
	const TGlyphs &GetGlyphs() const { return glyphs; }
	const TKerning &GetKerningPairs() const { return kerning; }

	// The factor from font texels to pixels at the pixel size.
	float GetScale(float pixelSize) const;

	// Filling (the font tool and tests).
	void SetMetrics(int32_t height, int32_t lineGap, int32_t charWidth, int32_t fourthMetric, uint8_t flags, char16_t defaultChar);
	void SetGlyph(char16_t ch, const SFontGlyph &glyph) { glyphs[static_cast<uint16_t>(ch)] = glyph; }
	void SetKerning(char16_t current, char16_t previous, int32_t value) { kerning[FontKerningKey(current, previous)] = value; }

	// Chunks 10-15 the metrics, 1 the glyph map, 2 the kerning map.
	int Serialize(IBinSaver &saver) override;

private:
	TGlyphs glyphs;
	TKerning kerning;
	int32_t nHeight = 0;
	int32_t nLineGap = 0;
	int32_t nCharWidth = 0;
	int32_t nFourthMetric = 0; // stored, never read
	uint8_t nFlags = 0;        // stored, never read
	char16_t wDefaultChar = 0;
};

// The folder and file of a font: "Fonts/<record number>" of the data storage.
nstl::string GetFontFileName(int32_t record);
// Reads a font file image (an object pointer in chunk 1); null, with the
// reason, when the image is damaged or holds no glyph.
CObj<CFontFormatInfo> ReadFontImage(const uint8_t *data, int size, nstl::string *reason);
// Writes a font as a file image, the form ReadFontImage reads.
void WriteFontImage(CFontFormatInfo *font, nstl::vector<uint8_t> *image);

// The loader of the font of one font record (a record number).
class CFileFont : public CResourceLoader<int32_t, CFontFormatInfo>
{
	RESOURCE_LOADER_METHODS(CFileFont);

public:
	// Loads "Fonts/<record>"; a file that is missing or damaged leaves the
	// loader holding what it held before.
	void Recalc() override;
};

// The font cache (chunk 106): the loader of a font record number.
CFileFont *GetFontLoader(int32_t record);

// One pass of a glyph run: where each character goes and how far the pen
// moves, at a pixel size.
struct SGlyphPlacement
{
	const SFontGlyph *glyph = nullptr; // null: the font has no glyphs
	float penBefore = 0;               // pen at the glyph's left edge
	float penAfter = 0;                // pen after the glyph
};

// Walks the text's characters in the font at the pixel size from pen x,
// the kerning taken against the character before (previous, 0 for none).
// The result has one placement per character.
void PlaceGlyphs(const CFontFormatInfo &font, const char16_t *text, int length, float pixelSize, float penX, char16_t previous,
	nstl::vector<SGlyphPlacement> *placements);
// The pen advance of the whole text from pen 0 (the width the layouts measure).
float MeasureText(const CFontFormatInfo &font, const char16_t *text, int length, float pixelSize, char16_t previous = 0);
// The line height at the pixel size: (height + line gap) x scale = pixel size.
float GetLineHeight(const CFontFormatInfo &font, float pixelSize);
// Appends the glyph quads of the text to the list: top-left of the line at
// (x, y), each quad sourced from the glyph's cell, in colour (ARGB). Returns
// the pen x after the text. Draw the list with the font texture's node
// (ILayoutFakeView::DrawRects).
float AddGlyphQuads(const CFontFormatInfo &font, const char16_t *text, int length, float pixelSize, float x, float y, uint32_t color,
	SRectList *quads, char16_t previous = 0);
} // namespace NGScene
