// The font compiler: renders a TrueType face at one pixel size into a glyph
// atlas and writes the game's font file and the atlas texture.
//
//     fontc FACE SIZE FONT_RECORD TEXTURE_RECORD DATA_FOLDER [--font-dir DIR]
//
// FACE is one of the face names the game data uses; each is drawn with a
// face of the DejaVu family. The font goes to DATA_FOLDER/bin/Fonts/<font
// record> and the atlas (an uncompressed 32-bit DDS, white with the glyph
// coverage as alpha) to DATA_FOLDER/bin/Textures/<texture record>. Each file
// is replaced whole or left as it was.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "misc/class_registry.h"
#include "platform/file_replace.h"
#include "scene2d/dds_image.h"
#include "scene2d/font.h"

namespace
{
constexpr int EXIT_ERRORS = 1;
constexpr int EXIT_USAGE = 2;
constexpr int MIN_SIZE = 4;
constexpr int MAX_SIZE = 128;
constexpr char16_t DEFAULT_CHAR = u'?';

int Usage(FILE *to = stderr, int status = EXIT_USAGE)
{
	fprintf(to, "usage: fontc FACE SIZE FONT_RECORD TEXTURE_RECORD DATA_FOLDER [--font-dir DIR]\n"
				"faces: Impact, TahomaBold, Courier, Arial, System, Times New Roman\n");
	return status;
}

struct SFaceFile
{
	const char *face;
	const char *file;
};
// The game's face names and the DejaVu faces that draw them.
const SFaceFile FACE_FILES[] = {
	{"Impact", "DejaVuSansCondensed-Bold.ttf"},
	{"TahomaBold", "DejaVuSans-Bold.ttf"},
	{"Courier", "DejaVuSansMono.ttf"},
	{"Arial", "DejaVuSans.ttf"},
	{"System", "DejaVuSans.ttf"},
	{"Times New Roman", "DejaVuSerif.ttf"},
};

// Printable ASCII, Latin-1, Cyrillic and the typographic marks of the texts.
std::vector<char16_t> MakeCharacterSet()
{
	std::vector<char16_t> chars;
	for (char16_t c = 0x20; c <= 0x7E; ++c)
		chars.push_back(c);
	for (char16_t c = 0xA0; c <= 0xFF; ++c)
		chars.push_back(c);
	for (char16_t c = 0x410; c <= 0x44F; ++c)
		chars.push_back(c);
	for (char16_t c : {u'\u0401', u'\u0451', u'\u2013', u'\u2014', u'\u2018', u'\u2019', u'\u201C', u'\u201D', u'\u2026', u'\u20AC'})
		chars.push_back(c);
	return chars;
}

// Nearest integer, ties to even, of a 26.6 fixed-point value.
int32_t RoundFixed(FT_Pos value) { return static_cast<int32_t>(std::nearbyint(static_cast<double>(value) / 64.0)); }

struct SRendered
{
	char16_t ch = 0;
	int32_t width = 0;
	int32_t rows = 0;
	int32_t left = 0;    // bitmap left bearing
	int32_t top = 0;     // bitmap top above the baseline
	int32_t advance = 0; // rounded
	std::vector<uint8_t> coverage;
	int32_t atlasX = 0;
	int32_t atlasY = 0;
};

bool ParseInt(const char *text, int64_t low, int64_t high, int32_t *value)
{
	char *end = nullptr;
	errno = 0;
	const long long parsed = strtoll(text, &end, 10);
	if (errno != 0 || end == text || *end != 0 || parsed < low || parsed > high)
		return false;
	*value = static_cast<int32_t>(parsed);
	return true;
}

bool WriteWhole(const std::filesystem::path &path, const std::vector<uint8_t> &bytes, std::string *why)
{
	std::error_code error;
	std::filesystem::create_directories(path.parent_path(), error);
	if (error)
	{
		*why = "cannot make the folder " + path.parent_path().string() + ": " + error.message();
		return false;
	}
	if (!NPlatform::ReplaceSystemFileContents(path.string().c_str(), bytes.data(), bytes.size()))
	{
		*why = "cannot write " + path.string();
		return false;
	}
	return true;
}

int32_t NextPowerOfTwo(int32_t value)
{
	int32_t result = 1;
	while (result < value)
		result *= 2;
	return result;
}
} // namespace

int main(int argc, char **argv)
{
	if (argc == 2 && strcmp(argv[1], "--help") == 0)
		return Usage(stdout, 0);
	std::string fontDir = "/usr/share/fonts/truetype/dejavu";
	std::vector<const char *> args;
	for (int i = 1; i < argc; ++i)
	{
		if (strcmp(argv[i], "--font-dir") == 0 && i + 1 < argc)
			fontDir = argv[++i];
		else
			args.push_back(argv[i]);
	}
	if (args.size() != 5)
		return Usage();
	const std::string face = args[0];
	int32_t size = 0, fontRecord = 0, textureRecord = 0;
	if (!ParseInt(args[1], MIN_SIZE, MAX_SIZE, &size) || !ParseInt(args[2], 1, INT32_MAX, &fontRecord) ||
		!ParseInt(args[3], 1, INT32_MAX, &textureRecord))
	{
		fprintf(stderr, "fontc: the size must be %d to %d and the record numbers positive\n", MIN_SIZE, MAX_SIZE);
		return Usage();
	}
	const char *faceFile = nullptr;
	for (const SFaceFile &entry : FACE_FILES)
		if (face == entry.face)
			faceFile = entry.file;
	if (faceFile == nullptr)
	{
		fprintf(stderr, "fontc: unknown face '%s'\n", face.c_str());
		return Usage();
	}
	const std::filesystem::path facePath = std::filesystem::path(fontDir) / faceFile;

	FT_Library library = nullptr;
	FT_Face ftFace = nullptr;
	if (FT_Init_FreeType(&library) != 0)
	{
		fprintf(stderr, "fontc: cannot start FreeType\n");
		return EXIT_ERRORS;
	}
	if (FT_New_Face(library, facePath.c_str(), 0, &ftFace) != 0 || FT_Set_Pixel_Sizes(ftFace, 0, static_cast<FT_UInt>(size)) != 0)
	{
		fprintf(stderr, "fontc: cannot read the face %s\n", facePath.c_str());
		FT_Done_FreeType(library);
		return EXIT_ERRORS;
	}

	// The line: the nominal size plus the gap that makes FreeType's line spacing.
	const int32_t lineHeight = RoundFixed(ftFace->size->metrics.height);
	const int32_t baseline = RoundFixed(ftFace->size->metrics.ascender);
	const int32_t lineGap = lineHeight > size ? lineHeight - size : 0;
	const int32_t cellHeight = size + lineGap;

	std::vector<SRendered> glyphs;
	for (char16_t ch : MakeCharacterSet())
	{
		const FT_UInt index = FT_Get_Char_Index(ftFace, ch);
		if (index == 0 || FT_Load_Glyph(ftFace, index, FT_LOAD_RENDER) != 0)
			continue;
		const FT_GlyphSlot slot = ftFace->glyph;
		SRendered glyph;
		glyph.ch = ch;
		glyph.width = static_cast<int32_t>(slot->bitmap.width);
		glyph.rows = static_cast<int32_t>(slot->bitmap.rows);
		glyph.left = slot->bitmap_left;
		glyph.top = slot->bitmap_top;
		glyph.advance = RoundFixed(slot->advance.x);
		glyph.coverage.resize(static_cast<size_t>(glyph.width) * static_cast<size_t>(glyph.rows));
		for (int32_t y = 0; y < glyph.rows; ++y)
			for (int32_t x = 0; x < glyph.width; ++x)
				glyph.coverage[static_cast<size_t>(y * glyph.width + x)] =
					slot->bitmap.pixel_mode == FT_PIXEL_MODE_GRAY ? slot->bitmap.buffer[y * slot->bitmap.pitch + x] : 0;
		glyphs.push_back(std::move(glyph));
	}

	// Cells in rows of the atlas, one texel apart so that filtering does not mix them.
	const int32_t atlasWidth = size > 32 ? 1024 : 512;
	int32_t x = 1, y = 1;
	for (SRendered &glyph : glyphs)
	{
		if (x + glyph.width + 1 > atlasWidth)
		{
			x = 1;
			y += cellHeight + 1;
		}
		glyph.atlasX = x;
		glyph.atlasY = y;
		x += glyph.width + 1;
	}
	const int32_t atlasHeight = NextPowerOfTwo(y + cellHeight + 1);
	std::vector<uint32_t> atlas(static_cast<size_t>(atlasWidth) * static_cast<size_t>(atlasHeight), 0x00FFFFFFu);

	CObj<NGScene::CFontFormatInfo> font = new NGScene::CFontFormatInfo;
	for (const SRendered &glyph : glyphs)
	{
		// The cell spans the whole line, so the glyph's quad has its top at the line's top.
		const int32_t top = baseline - glyph.top;
		for (int32_t row = 0; row < glyph.rows; ++row)
		{
			const int32_t cellRow = top + row;
			if (cellRow < 0 || cellRow >= cellHeight)
				continue;
			for (int32_t column = 0; column < glyph.width; ++column)
			{
				const uint32_t alpha = glyph.coverage[static_cast<size_t>(row * glyph.width + column)];
				atlas[static_cast<size_t>(glyph.atlasY + cellRow) * static_cast<size_t>(atlasWidth) + static_cast<size_t>(glyph.atlasX + column)] =
					(alpha << 24) | 0x00FFFFFFu;
			}
		}
		NGScene::SFontGlyph cell;
		cell.left = glyph.atlasX;
		cell.top = glyph.atlasY;
		cell.right = glyph.atlasX + glyph.width;
		cell.bottom = glyph.atlasY + cellHeight;
		cell.advanceBefore = glyph.left;
		cell.advanceAfter = glyph.advance - glyph.left;
		cell.fullAdvance = glyph.advance;
		font->SetGlyph(glyph.ch, cell);
	}
	if (FT_HAS_KERNING(ftFace))
		for (const SRendered &previous : glyphs)
			for (const SRendered &current : glyphs)
			{
				FT_Vector kerning{};
				if (FT_Get_Kerning(ftFace, FT_Get_Char_Index(ftFace, previous.ch), FT_Get_Char_Index(ftFace, current.ch), FT_KERNING_UNFITTED, &kerning) != 0)
					continue;
				const int32_t value = RoundFixed(kerning.x);
				if (value != 0)
					font->SetKerning(current.ch, previous.ch, value);
			}
	const FT_UInt zero = FT_Get_Char_Index(ftFace, '0');
	int32_t charWidth = size / 2;
	if (zero != 0 && FT_Load_Glyph(ftFace, zero, FT_LOAD_DEFAULT) == 0)
		charWidth = RoundFixed(ftFace->glyph->advance.x);
	const uint8_t flags = FT_IS_FIXED_WIDTH(ftFace) ? 1 : 0;
	font->SetMetrics(size, lineGap, charWidth, baseline, flags, DEFAULT_CHAR);
	FT_Done_Face(ftFace);
	FT_Done_FreeType(library);

	if (font->GetGlyphs().empty() || !font->HasGlyph(DEFAULT_CHAR))
	{
		fprintf(stderr, "fontc: the face %s has no glyphs to draw\n", facePath.c_str());
		return EXIT_ERRORS;
	}

	nstl::vector<uint8_t> fontImage;
	NGScene::WriteFontImage(font.GetPtr(), &fontImage);
	nstl::vector<nstl::vector<uint32_t>> levels(1);
	for (uint32_t pixel : atlas)
		levels[0].push_back(pixel);
	nstl::vector<uint8_t> ddsImage;
	NGScene::WriteDDSARGB(atlasWidth, atlasHeight, levels, &ddsImage);

	const std::filesystem::path root = args[4];
	std::string why;
	const std::vector<uint8_t> fontBytes(fontImage.begin(), fontImage.end());
	const std::vector<uint8_t> ddsBytes(ddsImage.begin(), ddsImage.end());
	if (!WriteWhole(root / "bin" / "Fonts" / std::to_string(fontRecord), fontBytes, &why) ||
		!WriteWhole(root / "bin" / "Textures" / std::to_string(textureRecord), ddsBytes, &why))
	{
		fprintf(stderr, "fontc: %s\n", why.c_str());
		return EXIT_ERRORS;
	}
	return 0;
}
