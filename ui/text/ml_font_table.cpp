/*
 * Answers the mark-up parser's font requests from the locale's font table. GetFont finds the
 * loaded font for a pixel size and face, wraps it in an adapter and returns that with the locale
 * entry; glyph queries then go through the adapter to the font.
 */
#include "ui/text/ml_font_table.h"

#include <cstdint>

namespace NUIText
{
namespace
{
void CopyGlyph(const NGScene::SFontGlyph *source, NUI::SMLGlyph *glyph)
{
	glyph->left = static_cast<float>(source->left);
	glyph->top = static_cast<float>(source->top);
	glyph->right = static_cast<float>(source->right);
	glyph->bottom = static_cast<float>(source->bottom);
	glyph->advanceBefore = static_cast<float>(source->advanceBefore);
	glyph->advanceAfter = static_cast<float>(source->advanceAfter);
}
} // namespace

// On false the output glyph is left untouched.
bool CMLFontAdapter::GetGlyph(char16_t ch, NUI::SMLGlyph *glyph) const
{
	if (!pFont->HasGlyph(ch))
		return false;
	const NGScene::SFontGlyph *source = pFont->GetGlyph(ch);
	if (source == nullptr)
		return false;
	CopyGlyph(source, glyph);
	return true;
}

bool CMLFontAdapter::GetFirstGlyph(NUI::SMLGlyph *glyph) const
{
	const NGScene::CFontFormatInfo::TGlyphs &glyphs = pFont->GetGlyphs();
	if (glyphs.begin() == glyphs.end())
		return false;
	CopyGlyph(&glyphs.begin()->second, glyph);
	return true;
}

bool CMLFontTable::GetFont(int32_t pixels, const nstl::string &face, NUI::SMLFontEntry *entry)
{
	// The process-wide table is looked up on each call and not stored in pLocale.
	NGScene::CTextLocaleInfo *locale = pLocale != nullptr ? pLocale : GetTextLocaleInfo();
	if (locale == nullptr)
		return false;
	NGScene::CFontInfo *info = locale->GetFont(NGScene::SFontKey{pixels, face});
	if (info == nullptr)
		return false;
	NGScene::CFontFormatInfo *font = info->GetFont();
	if (!IsValidObject(font))
		return false;
	// Indexing inserts an empty slot for a new font, filled just below. The table owns the
	// adapter, so entry->pFont is valid only while the table lives.
	std::unique_ptr<CMLFontAdapter> &adapter = adapters[font];
	if (!adapter)
		adapter = std::make_unique<CMLFontAdapter>(font);
	entry->pFont = adapter.get();
	entry->pTextureNode = info;
	return true;
}
} // namespace NUIText
