#pragma once
// Tagged text measurement: a value node that breaks a wide text written in a
// small tag language into lines for a width limit, with fonts from a locale
// font table, and yields the width and height of the laid-out text. It
// depends on three nodes (the text, the width limit, the screen size) and
// measures again when one of them changes.
//
// Tags: "br" breaks the line; "lb" and "rb" stand for "<" and ">"; "left",
// "right", "center", "justify" and "nowrap" set the alignment (only "nowrap"
// changes the measurement); "font ..." sets the size (size=small ... xxlarge,
// or a number with "px", "pt" or nothing) and the face; "color=..." a colour
// by name or in hexadecimal. Other tags are ignored.
#include <cstdint>

#include "fileio/value_nodes.h"
#include "misc/nstl/list.h"
#include "misc/nstl/string.h"
#include "misc/nstl/vector.h"
#include "misc/vectors.h"
#include "scene2d/rect_list.h"
#include "scene2d/text_locale_info.h"

namespace NGScene
{
// A glyph run of the value: the quads of one font.
struct STextRun
{
	SRectList rects;
	int32_t nSizeWord = 0;
	nstl::string szFace;
	CPtr<CFontInfo> pFont;
};

// The node's value: the measured size in whole pixels (truncated) and the
// glyph runs, which the measurement leaves empty.
struct SText
{
	int32_t nWidth = 0;
	int32_t nHeight = 0;
	nstl::vector<STextRun> runs;
};

// Bits of a size word: the size in the low 24 bits, in pixels or in units
// of a 1024-wide virtual screen.
constexpr int32_t TEXT_SIZE_MASK = 0xFFFFFF;
constexpr int32_t TEXT_SIZE_PIXELS = 1 << 28;
constexpr int32_t TEXT_SIZE_VIRTUAL = 1 << 29;

struct STextStyle
{
	int32_t nSizeWord = 0;
	nstl::string szFace;
	uint32_t nColour = 0;

	// Chunk 2 the font key (2 size word, 3 face), 3 the colour.
	int Serialize(IBinSaver &saver);
};

struct STextFontState
{
	float fScaleX = 0;
	float fScaleY = 0;
	CPtr<CFontInfo> pEntry;
	CPtr<CFontFormatInfo> pFont;

	// Chunk 2 the two scales, 3 the entry, 4 the font.
	int Serialize(IBinSaver &saver);
};

// A piece of the current line.
struct STextItem
{
	enum EKind : int32_t
	{
		TAB = 1,
		WORD = 2,
		SPACES = 3,
	};
	int32_t nStart = 0;
	int32_t nCountOrWidth = 0; // characters of a word or spaces; the width of a tab
	STextStyle style;
	nstl::wstring wszText;
	int32_t nKind = WORD;

	int Serialize(IBinSaver &saver);
};

using TWideTextNode = CFuncBase<nstl::wstring>;
using TLimitNode = CFuncBase<CTPoint<int32_t>>;
using TScreenSizeNode = CFuncBase<CVec2>;

class CTextFormater : public CFuncBase<SText>
{
	OBJECT_BASIC_METHODS(CTextFormater);

public:
	static constexpr uint32_t CLASS_ID = 0x02931161;
	enum EAlignment : int32_t
	{
		ALIGN_LEFT = 0,
		ALIGN_RIGHT = 1,
		ALIGN_CENTER = 2,
		ALIGN_JUSTIFY = 3,
		ALIGN_NO_WRAP = 4,
	};

	CTextFormater() = default;
	CTextFormater(CTextLocaleInfo *locale, TScreenSizeNode *screenSize, TWideTextNode *text, TLimitNode *limit, bool tagsEnabled);

	// Whether the text, the limit or the screen size changed since last seen.
	bool NeedUpdate() override;
	// Empties the value and measures.
	void Recalc() override;

	// Resolves the font of a style from the locale table.
	void ChooseFont(const STextStyle &style, STextFontState *state);
	// The run of the style's font in the value, appended empty when none has it.
	STextRun *FindRun(const STextStyle &style);

	const STextStyle &GetStyle() const { return style; }
	int32_t GetAlignment() const { return nAlignment; }

	int Serialize(IBinSaver &saver) override;

private:
	void Measure();
	void BreakLine();
	void CloseRun(int32_t runClass, const nstl::wstring &text, int32_t start, int32_t end, float runWidth, float runHeight);
	void ApplyTag(const nstl::wstring &tag);
	void ApplyFontTag(const nstl::wstring &tag);
	void ApplyColourTag(const nstl::wstring &tag);
	// The glyph of a character in the current font (null without one).
	const SFontGlyph *Glyph(char16_t ch) const;
	float LineHeightOfFont() const;
	void AddBracket(char16_t bracket);

	uint8_t bUnlimited = 0;
	float fLineWidth = 0;
	float fLineHeight = 0;
	float fPrevLineHeight = 0;
	STextStyle style;
	STextFontState fontState;
	int32_t nAlignment = ALIGN_LEFT;
	nstl::list<STextItem> items;
	int32_t nLimit = 0;
	int32_t nLimitY = 0;
	float fTextWidth = 0;
	float fTextHeight = 0;
	uint8_t bTagsEnabled = 1;
	CPtr<CTextLocaleInfo> pLocale;
	CObj<TScreenSizeNode> pScreenSize;
	int32_t nScreenSizeVersion = 0;
	CObj<TWideTextNode> pText;
	int32_t nTextVersion = 0;
	CObj<TLimitNode> pLimit;
	int32_t nLimitVersion = 0;
};

CObj<CTextFormater> CreateTextFormater(CTextLocaleInfo *locale, TScreenSizeNode *screenSize, TWideTextNode *text, TLimitNode *limit,
	bool tagsEnabled);

// The words of a tag as the attribute tags read them: plain words (letters,
// digits, spaces inside quotes) and punctuation words, with the quotes kept.
struct STagWord
{
	nstl::wstring wszText;
	int32_t nClass = 0; // 2 plain, 5 punctuation
};
nstl::vector<STagWord> SplitTagWords(const nstl::wstring &tag);
} // namespace NGScene
