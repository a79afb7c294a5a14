/*
 * Resolves a size word and face to a font of the process-wide table plus a drawing scale; any
 * failure returns an entry without a font.
 */
#include "ui/ml_font.h"

#include "ui/ml_format.h"
#include "ui/virtual_screen.h"

namespace NUI
{
namespace
{
IMLFontTable *fontTable = nullptr;
}

void SetMLFontTable(IMLFontTable *table) { fontTable = table; }
IMLFontTable *GetMLFontTable() { return fontTable; }

SMLResolvedFont ResolveMLFont(int32_t minimumSize, int32_t sizeWord, const nstl::string &face)
{
	SMLResolvedFont resolved;
	const int64_t value = sizeWord & ML_SIZE_MASK;
	int64_t pixels = value;
	// If the virtual width spans 2048 pixels, a size of 12 becomes 12 * 2048 / 1024 = 24.
	if (sizeWord & ML_SIZE_VIRTUAL)
		pixels = value * (VirtualToScreenX(VIRTUAL_WIDTH) - VirtualToScreenX(0)) / 1024;
	if (pixels <= minimumSize)
		pixels = minimumSize;
	if (!fontTable || pixels > INT32_MAX)
		return resolved;
	SMLFontEntry entry;
	if (!fontTable->GetFont(static_cast<int32_t>(pixels), face, &entry) || !entry.pFont)
		return resolved;
	const float cell = entry.pFont->GetHeight() + entry.pFont->GetLineGap();
	// Written as a negation so that NaN is refused along with zero and negatives before the
	// division.
	if (!(cell > 0))
		return resolved;
	resolved.entry = entry;
	resolved.scale = static_cast<float>(pixels) / cell;
	return resolved;
}

SMLGlyph GetMLGlyph(const IMLFont &font, char16_t ch)
{
	SMLGlyph glyph;
	if (font.GetGlyph(ch, &glyph) || font.GetGlyph(font.GetDefaultChar(), &glyph) || font.GetFirstGlyph(&glyph))
		return glyph;
	return SMLGlyph();
}
} // namespace NUI
