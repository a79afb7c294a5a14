#include "ui/text/ml_font_table.h"

#include <cstdint>

namespace NUIText
{
bool CMLFontAdapter::GetGlyph(char16_t ch, NUI::SMLGlyph *glyph) const
{
	if (!pFont->HasGlyph(ch))
		return false;
	const NGScene::SFontGlyph *source = pFont->GetGlyph(ch);
	if (source == nullptr)
		return false;
	glyph->left = static_cast<float>(source->left);
	glyph->top = static_cast<float>(source->top);
	glyph->right = static_cast<float>(source->right);
	glyph->bottom = static_cast<float>(source->bottom);
	glyph->advanceBefore = static_cast<float>(source->advanceBefore);
	// The 2D fonts keep the cell's width out of the advance after (their pen
	// steps over the cell); the mark-up pen moves on from the cell's left
	// edge, so its advance after takes the width in.
	glyph->advanceAfter = static_cast<float>(static_cast<int64_t>(source->right) - source->left + source->advanceAfter);
	return true;
}

bool CMLFontTable::GetFont(int32_t pixels, const nstl::string &face, NUI::SMLFontEntry *entry)
{
	NGScene::CTextLocaleInfo *locale = pLocale != nullptr ? pLocale : GetTextLocaleInfo();
	if (locale == nullptr)
		return false;
	NGScene::CFontInfo *info = locale->GetFont(NGScene::SFontKey{pixels, face});
	if (info == nullptr)
		return false;
	NGScene::CFontFormatInfo *font = info->GetFont();
	if (!IsValidObject(font))
		return false;
	std::unique_ptr<CMLFontAdapter> &adapter = adapters[font];
	if (!adapter)
		adapter = std::make_unique<CMLFontAdapter>(font);
	entry->pFont = adapter.get();
	entry->pTextureNode = info;
	return true;
}
} // namespace NUIText
