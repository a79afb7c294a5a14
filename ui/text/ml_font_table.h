#pragma once
// The 2D fonts as mark-up text sees them: each loaded bitmap font behind the
// mark-up font interface, and the locale font table behind the mark-up font
// table. A glyph's advance after, for the mark-up, runs from the cell's left
// edge (the 2D fonts count it from the cell's right edge). The texture object handed to the layout is the locale entry itself,
// so that the view can refuse (and report once) a font without its texture.
#include <cstdint>
#include <map>
#include <memory>

#include "misc/object_base.h"
#include "scene2d/font.h"
#include "scene2d/text_locale_info.h"
#include "ui/ml_font.h"

namespace NUIText
{
class CMLFontAdapter : public NUI::IMLFont
{
public:
	explicit CMLFontAdapter(NGScene::CFontFormatInfo *font) : pFont(font) {}

	float GetHeight() const override { return static_cast<float>(pFont->GetHeight()); }
	float GetLineGap() const override { return static_cast<float>(pFont->GetLineGap()); }
	float GetCharWidth() const override { return static_cast<float>(pFont->GetCharWidth()); }
	char16_t GetDefaultChar() const override { return pFont->GetDefaultChar(); }
	bool GetGlyph(char16_t ch, NUI::SMLGlyph *glyph) const override;
	bool GetFirstGlyph(NUI::SMLGlyph *glyph) const override;
	float GetKerning(char16_t ch, char16_t previous) const override
	{
		return static_cast<float>(pFont->GetKerning(ch, previous));
	}

private:
	CObj<NGScene::CFontFormatInfo> pFont;
};

class CMLFontTable : public NUI::IMLFontTable
{
public:
	// Over the given locale table; null: the process-wide one, taken when
	// first asked (the resource database is loaded by then).
	explicit CMLFontTable(NGScene::CTextLocaleInfo *locale = nullptr) : pLocale(locale) {}

	bool GetFont(int32_t pixels, const nstl::string &face, NUI::SMLFontEntry *entry) override;

private:
	NGScene::CTextLocaleInfo *pLocale;
	// One adapter per loaded font; the adapter keeps its font alive, so the
	// key stays unique while the entry exists.
	std::map<const NGScene::CFontFormatInfo *, std::unique_ptr<CMLFontAdapter>> adapters;
};
} // namespace NUIText
