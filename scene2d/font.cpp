/*
 * Reads, checks, caches and writes fonts, and turns text into pen positions and textured quads. A
 * loader from the cache reads its file through the same check as ReadFontImage, so a font that
 * fails to parse, has no glyphs or has out-of-range metrics never replaces the loader's value.
 * PlaceGlyphs is the one walk over the characters; measuring and drawing both use it, so the
 * measured width and the drawn positions agree.
 */
#include "scene2d/font.h"

#include <cstring>

#include "fileio/bin_saver.h"
#include "fileio/data_stream.h"
#include "fileio/file_requests.h"
#include "fileio/structure_saver.h"
#include "misc/class_registry.h"

REGISTER_CLASS(0x02321170, NGScene::CFontFormatInfo)
REGISTER_CLASS(0x02321160, NGScene::CFileFont)

namespace NGScene
{
namespace
{
const char FONTS_FOLDER[] = "Fonts";

// Every cache is global so that it is on the list of saved shares before any save.
CResourceShare<int32_t, CFileFont> fontShare(FONT_SHARE_CHUNK);

// Reads chunk 1 of a structure saver over the stream as a font.
// Font texels: no glyph, advance, kerning or line of a real font comes near
// this, while values near 2^31 make a text measure wider than any screen.
constexpr int32_t MAX_FONT_METRIC = 1 << 14;

bool IsPlausibleMetric(int32_t value) { return value >= -MAX_FONT_METRIC && value <= MAX_FONT_METRIC; }

// One value out of range rejects the whole font; the bounds are inclusive, so 16384 passes and
// 16385 does not.
bool HasPlausibleMetrics(const CFontFormatInfo &font)
{
	for (int32_t value : {font.GetHeight(), font.GetLineGap(), font.GetCharWidth()})
		if (!IsPlausibleMetric(value))
			return false;
	for (auto it = font.GetGlyphs().begin(); it != font.GetGlyphs().end(); ++it)
	{
		const SFontGlyph &glyph = it->second;
		for (int32_t value : {glyph.left, glyph.top, glyph.right, glyph.bottom, glyph.advanceBefore, glyph.advanceAfter, glyph.fullAdvance})
			if (!IsPlausibleMetric(value))
				return false;
	}
	for (auto it = font.GetKerningPairs().begin(); it != font.GetKerningPairs().end(); ++it)
		if (!IsPlausibleMetric(it->second))
			return false;
	return true;
}

CObj<CFontFormatInfo> ReadFontFromStream(CMemoryStream *stream, nstl::string *reason)
{
	CObj<CFontFormatInfo> font;
	try
	{
		stream->Seek(0);
		CObj<IBinSaver> saver = CreateStructureSaver(stream, SAVER_READ);
		if (!saver)
		{
			*reason = "no stream";
			return nullptr;
		}
		// An SFileIOError thrown while reading becomes the reason and a null result, so callers
		// need no handler for it. A chunk that yields no object is caught by the test after the
		// block.
		saver->AddObj(1, &font);
	}
	catch (const SFileIOError &error)
	{
		*reason = error.what();
		return nullptr;
	}
	if (!IsValid(font))
	{
		*reason = "no font object in chunk 1";
		return nullptr;
	}
	// A font without glyphs has nothing to fall back on.
	if (font->GetGlyphs().empty())
	{
		*reason = "font without glyphs";
		return nullptr;
	}
	if (!HasPlausibleMetrics(*font))
	{
		*reason = "font metrics out of range";
		return nullptr;
	}
	return font;
}
} // namespace

CFontFormatInfo::CFontFormatInfo() : glyphs(10), kerning(10) {}

// The returned pointer leads into the glyph map, so the font must outlive it and the map must not
// be changed meanwhile.
const SFontGlyph *CFontFormatInfo::GetGlyph(char16_t ch) const
{
	auto found = glyphs.find(static_cast<uint16_t>(ch));
	if (found != glyphs.end())
		return &found->second;
	found = glyphs.find(static_cast<uint16_t>(wDefaultChar));
	if (found != glyphs.end())
		return &found->second;
	if (glyphs.begin() != glyphs.end())
		return &glyphs.begin()->second;
	return nullptr;
}

bool CFontFormatInfo::HasGlyph(char16_t ch) const { return glyphs.find(static_cast<uint16_t>(ch)) != glyphs.end(); }

int32_t CFontFormatInfo::GetKerning(char16_t current, char16_t previous) const
{
	// The order of the two characters matters: previous 'A' (0x41) with current 'V' (0x56) is
	// looked up as 0x00410056.
	const auto found = kerning.find(FontKerningKey(current, previous));
	return found == kerning.end() ? 0 : found->second;
}

float CFontFormatInfo::GetScale(float pixelSize) const
{
	// The sum is made in floats so that large integers cannot overflow. With height 28 and line
	// gap 4, pixel size 16 gives a scale of 0.5; a line height of 0 or less gives 0 instead of a
	// division by zero.
	const float lineHeight = static_cast<float>(nHeight) + static_cast<float>(nLineGap);
	return lineHeight > 0 ? pixelSize / lineHeight : 0.0f;
}

void CFontFormatInfo::SetMetrics(int32_t height, int32_t lineGap, int32_t charWidth, int32_t fourthMetric, uint8_t flags, char16_t defaultChar)
{
	nHeight = height;
	nLineGap = lineGap;
	nCharWidth = charWidth;
	nFourthMetric = fourthMetric;
	nFlags = flags;
	wDefaultChar = defaultChar;
}

int CFontFormatInfo::Serialize(IBinSaver &saver)
{
	saver.Add(10, &nHeight);
	saver.Add(11, &nLineGap);
	saver.Add(12, &nCharWidth);
	saver.Add(13, &nFourthMetric);
	saver.Add(14, &nFlags);
	// The same code saves and loads: the copy carries the current value out when writing and the
	// stored one back in when reading.
	uint16_t defaultChar = static_cast<uint16_t>(wDefaultChar);
	saver.Add(15, &defaultChar);
	wDefaultChar = static_cast<char16_t>(defaultChar);
	saver.Add(1, &glyphs);
	saver.Add(2, &kerning);
	return 0;
}

nstl::string GetFontFileName(int32_t record) { return MakeDataFileName(FONTS_FOLDER, record); }

CObj<CFontFormatInfo> ReadFontImage(const uint8_t *data, int size, nstl::string *reason)
{
	CMemoryStream stream;
	stream.SetSize(size);
	if (size > 0)
		memcpy(stream.GetBuffer(), data, static_cast<size_t>(size));
	return ReadFontFromStream(&stream, reason);
}

void WriteFontImage(CFontFormatInfo *font, nstl::vector<uint8_t> *image)
{
	CMemoryStream stream;
	{
		// The inner scope releases the saver before the stream's size and bytes are taken.
		CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_WRITE);
		CObj<CFontFormatInfo> held = font;
		saver->AddObj(1, &held);
	}
	image->resize(static_cast<size_t>(stream.GetSize()));
	if (stream.GetSize() > 0)
		memcpy(image->data(), stream.GetBuffer(), image->size());
}

void CFileFont::Recalc()
{
	// Each failure leaves pValue untouched, so a failed reload keeps the font loaded before. The
	// reason text is dropped here.
	CFileRequest request(FONTS_FOLDER, key);
	request.Load();
	if (!request.IsLoaded())
		return;
	nstl::string reason;
	CObj<CFontFormatInfo> font = ReadFontFromStream(&request.GetStream(), &reason);
	if (IsValid(font))
		pValue = font;
}

CFileFont *GetFontLoader(int32_t record) { return fontShare.Get(record); }

void PlaceGlyphs(const CFontFormatInfo &font, const char16_t *text, int length, float pixelSize, float penX, char16_t previous,
	nstl::vector<SGlyphPlacement> *placements)
{
	const float scale = font.GetScale(pixelSize);
	placements->clear();
	placements->reserve(static_cast<size_t>(length > 0 ? length : 0));
	// With scale 0.5, pen 10, kerning -2, advance before 4 and advance after 20, the glyph is
	// placed at 11 and the pen ends at 21. Kerning uses the text's own characters even where the
	// default glyph stands in.
	for (int i = 0; i < length; ++i)
	{
		const char16_t ch = text[i];
		SGlyphPlacement placement;
		placement.glyph = font.GetGlyph(ch);
		if (placement.glyph != nullptr)
		{
			// In floats: the values come from a file and may be anything.
			penX += (static_cast<float>(font.GetKerning(ch, previous)) + static_cast<float>(placement.glyph->advanceBefore)) * scale;
			placement.penBefore = penX;
			penX += static_cast<float>(placement.glyph->advanceAfter) * scale;
		}
		else
			placement.penBefore = penX;
		placement.penAfter = penX;
		placements->push_back(placement);
		previous = ch;
	}
}

float MeasureText(const CFontFormatInfo &font, const char16_t *text, int length, float pixelSize, char16_t previous)
{
	nstl::vector<SGlyphPlacement> placements;
	PlaceGlyphs(font, text, length, pixelSize, 0.0f, previous, &placements);
	// The walk starts at pen 0, so the last pen position is the width.
	return placements.empty() ? 0.0f : placements.back().penAfter;
}

float GetLineHeight(const CFontFormatInfo &font, float pixelSize)
{
	// Equals the pixel size, unless the font's line height is 0 or less, when the result is 0.
	return (static_cast<float>(font.GetHeight()) + static_cast<float>(font.GetLineGap())) * font.GetScale(pixelSize);
}

float AddGlyphQuads(const CFontFormatInfo &font, const char16_t *text, int length, float pixelSize, float x, float y, uint32_t color,
	SRectList *quads, char16_t previous)
{
	const float scale = font.GetScale(pixelSize);
	nstl::vector<SGlyphPlacement> placements;
	PlaceGlyphs(font, text, length, pixelSize, x, previous, &placements);
	for (const SGlyphPlacement &placement : placements)
	{
		const SFontGlyph *glyph = placement.glyph;
		// A cell without area, as a space may have, adds no quad, but the pen positions already
		// include its advance.
		if (glyph == nullptr || glyph->right <= glyph->left || glyph->bottom <= glyph->top)
			continue;
		const float width = static_cast<float>(glyph->right) - static_cast<float>(glyph->left);
		const float height = static_cast<float>(glyph->bottom) - static_cast<float>(glyph->top);
		quads->Add(placement.penBefore, y, width * scale, height * scale,
			static_cast<float>(glyph->left), static_cast<float>(glyph->top), static_cast<float>(glyph->right), static_cast<float>(glyph->bottom), color);
	}
	return placements.empty() ? x : placements.back().penAfter;
}
} // namespace NGScene
