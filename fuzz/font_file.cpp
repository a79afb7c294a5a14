// Feeds the bytes as a font file ("bin\Fonts\<n>") to the font reader the
// font loader uses, and a font it accepts to the glyph lookups, the
// measuring and the glyph quads of a short text with a character it lacks.
// Seed: the demo font Courier 16 as the font compiler writes it.
#include <cstdint>

#include "scene2d/font.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	if (size > FUZZ_MAX_LEN)
		return 0;
	nstl::string reason;
	CObj<NGScene::CFontFormatInfo> font = NGScene::ReadFontImage(data, static_cast<int>(size), &reason);
	if (!IsValid(font))
		return 0;
	const char16_t text[] = u"AV\u4E00 ?x";
	SRectList quads;
	NGScene::AddGlyphQuads(*font, text, 6, 16.0f, 0, 0, 0xFFFFFFFFu, &quads);
	NGScene::MeasureText(*font, text, 6, 12.0f);
	font->GetKerning(u'V', u'A');
	return 0;
}
