#pragma once
// A font with fixed metrics for the mark-up tests: every cell is 16 pixels
// high (height 12, line gap 4), characters advance by 8 ('W' by 12), the
// pair "VA" kerns by -2, and characters past 0xFF have no glyph ('?' is the
// default character). Its table serves it for any size and face and
// remembers the last request.
#include "misc/nstl/string.h"
#include "ui/ml_font.h"

namespace NUITest
{
class CFixedFont : public NUI::IMLFont
{
public:
	float GetHeight() const override { return 12; }
	float GetLineGap() const override { return 4; }
	float GetCharWidth() const override { return 8; }
	char16_t GetDefaultChar() const override { return u'?'; }
	bool GetGlyph(char16_t ch, NUI::SMLGlyph *glyph) const override
	{
		if (ch > 0xFF)
			return false;
		glyph->left = static_cast<float>((ch % 16) * 12);
		glyph->top = static_cast<float>((ch / 16) * 16);
		glyph->right = glyph->left + (ch == u'W' ? 12 : 8);
		glyph->bottom = glyph->top + 16;
		glyph->advanceBefore = 0;
		glyph->advanceAfter = ch == u'W' ? 12 : 8;
		return true;
	}
	bool GetFirstGlyph(NUI::SMLGlyph *glyph) const override { return GetGlyph(0, glyph); }
	float GetKerning(char16_t ch, char16_t previous) const override
	{
		return (previous == u'V' && ch == u'A') ? -2.0f : 0.0f;
	}
};

class CFixedFontTable : public NUI::IMLFontTable
{
public:
	bool GetFont(int32_t pixels, const nstl::string &face, NUI::SMLFontEntry *entry) override
	{
		lastPixels = pixels;
		lastFace = face;
		entry->pFont = &font;
		return true;
	}

	CFixedFont font;
	int32_t lastPixels = 0;
	nstl::string lastFace;
};
} // namespace NUITest
