/*
 * Works out how wide and high a text with inline tags gets when it is wrapped to a limit.
 * NeedUpdate polls the text, limit and screen size nodes, and Recalc clears the result and runs
 * Measure, which walks the characters and gathers neighbours of one class into runs. CloseRun adds
 * a finished run to the current line, BreakLine adds the line to the totals, and ApplyTag changes
 * the state for what follows. They share the line, style and font fields, so a run has to be
 * closed before a tag changes its style.
 */
#include "scene2d/text_formater.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "fileio/bin_saver.h"
#include "misc/class_registry.h"

REGISTER_CLASS(NGScene::CTextFormater::CLASS_ID, NGScene::CTextFormater)

namespace NGScene
{
namespace
{
// Classes of the characters of a text.
enum ECharClass : int32_t
{
	// CloseRun stores these numbers in STextItem::nKind, where AddBracket writes STextItem::WORD
	// and from where they are saved, so they have to agree with that type and cannot be renumbered
	// alone.
	CLASS_TAG = 0,
	CLASS_TAB = 1,
	CLASS_WORD = 2,
	CLASS_SPACE = 3,
	CLASS_END = 4,
	CLASS_PUNCTUATION = 5, // tag words only
};

constexpr int32_t DEFAULT_SIZE_WORD = 0x20000016;
constexpr uint32_t DEFAULT_COLOUR = 0xFFFFFFFF;
constexpr int32_t TAB_STOP = 32;

// The character tests of the tag language, the same in every locale:
// ASCII by its classes, other characters as letters (spaces excepted).
bool IsWideSpace(char16_t c)
{
	return c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200B) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
		c == 0x3000 || c == 0xFEFF;
}
bool IsGraph(char16_t c)
{
	if (c < 0x80)
		return c > 0x20 && c != 0x7F;
	return c >= 0xA0 && !IsWideSpace(c);
}
bool IsPunctuation(char16_t c)
{
	return (c >= 0x21 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60) || (c >= 0x7B && c <= 0x7E);
}
bool IsAlphanumeric(char16_t c)
{
	if (c < 0x80)
		return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
	return c >= 0xA0 && !IsWideSpace(c);
}

bool StartsWith(const nstl::wstring &text, const char16_t *prefix)
{
	size_t i = 0;
	for (; prefix[i] != 0; ++i)
		if (i >= text.size() || text[i] != prefix[i])
			return false;
	return true;
}

nstl::string ToNarrowAscii(const nstl::wstring &text)
{
	nstl::string narrow;
	for (char16_t c : text)
		narrow.push_back(c < 0x100 ? char(c) : '?');
	return narrow;
}

struct SNamedValue
{
	const char16_t *name;
	uint32_t value;
};
const SNamedValue SIZE_NAMES[] = {{u"small", 0x20000010}, {u"normal", 0x20000016}, {u"large", 0x20000020}, {u"xlarge", 0x20000030},
	{u"xxlarge", 0x20000040}};
const SNamedValue COLOUR_NAMES[] = {{u"white", 0xFFFFFFFF}, {u"red", 0xFFFF0000}, {u"green", 0xFF00FF00}, {u"blue", 0xFF0000FF},
	{u"yellow", 0xFFFFFF00}, {u"cyan", 0xFF00FFFF}, {u"orange", 0xFFFF8040}, {u"pink", 0xFFFF80FF}, {u"brown", 0xFF6E6E38},
	{u"grey", 0xFFB4B4B4}, {u"black", 0xFF000000}, {u"darkyellow", 0xFFF2C011}, {u"beige", 0xFFD1B7A7}, {u"lightblue", 0xFF0065D5}};

// Names match exactly, case included, and value is left untouched when nothing matches.
template <size_t N> bool FindNamed(const SNamedValue (&table)[N], const nstl::wstring &word, uint32_t *value)
{
	for (const SNamedValue &entry : table)
		if (word == nstl::wstring(entry.name))
		{
			*value = entry.value;
			return true;
		}
	return false;
}
} // namespace

// Cuts a tag into words and runs of punctuation, ending one where the class changes as well as at
// a space: font size=20px gives font, size, = and 20px.
nstl::vector<STagWord> SplitTagWords(const nstl::wstring &tag)
{
	nstl::vector<STagWord> words;
	STagWord current;
	bool open = false; // a word is being gathered
	bool inQuotes = false;
	auto finish = [&]() {
		if (open && (current.nClass == CLASS_WORD || current.nClass == CLASS_PUNCTUATION))
			words.push_back(current);
		current = STagWord();
		open = false;
	};
	auto start = [&](int32_t wordClass, char16_t c) {
		finish();
		current.nClass = wordClass;
		current.wszText.push_back(c);
		open = true;
	};
	for (size_t i = 0; i <= tag.size(); ++i)
	{
		const char16_t c = i < tag.size() ? tag[i] : 0;
		if (c == 0 || c == 10 || (c == u' ' && !inQuotes))
			finish();
		else if (c == u'"')
		{
			inQuotes = !inQuotes;
			current.wszText.push_back(c);
			open = true;
		}
		else if (IsAlphanumeric(c) || c == u' ')
		{
			if (open && current.nClass == CLASS_WORD)
				current.wszText.push_back(c);
			else
				start(CLASS_WORD, c);
		}
		else if (IsPunctuation(c))
		{
			if (open && current.nClass == CLASS_PUNCTUATION)
				current.wszText.push_back(c);
			else
				start(CLASS_PUNCTUATION, c);
		}
		else
		{
			current.wszText.push_back(c);
			open = true;
		}
	}
	return words;
}

int STextStyle::Serialize(IBinSaver &saver)
{
	if (saver.StartChunk(2, 1))
	{
		saver.Add(2, &nSizeWord);
		saver.Add(3, &szFace);
		saver.FinishChunk();
	}
	saver.Add(3, &nColour);
	return 0;
}

int STextFontState::Serialize(IBinSaver &saver)
{
	float scales[2] = {fScaleX, fScaleY};
	saver.DataChunk(2, scales, sizeof(scales), 1);
	fScaleX = scales[0];
	fScaleY = scales[1];
	saver.AddPtr(3, &pEntry);
	saver.AddPtr(4, &pFont);
	return 0;
}

int STextItem::Serialize(IBinSaver &saver)
{
	saver.Add(2, &nStart);
	saver.Add(3, &nCountOrWidth);
	saver.Add(4, &style);
	saver.Add(5, &wszText);
	saver.Add(6, &nKind);
	return 0;
}

CTextFormater::CTextFormater(CTextLocaleInfo *locale, TScreenSizeNode *screenSize, TWideTextNode *text, TLimitNode *limit, bool tagsEnabled)
	: bTagsEnabled(tagsEnabled ? 1 : 0), pLocale(locale), pScreenSize(screenSize), pText(text), pLimit(limit)
{
}

CObj<CTextFormater> CreateTextFormater(CTextLocaleInfo *locale, TScreenSizeNode *screenSize, TWideTextNode *text, TLimitNode *limit,
	bool tagsEnabled)
{
	return CObj<CTextFormater>(new CTextFormater(locale, screenSize, text, limit, tagsEnabled));
}

// Goes through the three nodes without stopping at the first change, so the seen versions are
// brought up to date together. A second call with nothing new answers false, so the caller has to
// act on true with Recalc.
bool CTextFormater::NeedUpdate()
{
	bool changed = false;
	auto check = [&changed](CVersioningBase *node, int32_t *seen) {
		if (!node)
			return;
		node->Refresh();
		if (node->GetVersion() != *seen)
			changed = true;
		*seen = node->GetVersion();
	};
	check(pText, &nTextVersion);
	check(pLimit, &nLimitVersion);
	check(pScreenSize, &nScreenSizeVersion);
	return changed;
}

void CTextFormater::Recalc()
{
	value = SText();
	Measure();
}

// Turns a size word and face into a font entry and scale. A virtual size is meant for a screen
// 1024 wide: 22 becomes 44 at a width of 2048 and 27 at 1280, cut down from 27.5. Without a screen
// size node the width is 0, and so is a virtual size.
void CTextFormater::ChooseFont(const STextStyle &textStyle, STextFontState *state)
{
	float screenWidth = 0;
	if (pScreenSize)
	{
		pScreenSize->Refresh();
		nScreenSizeVersion = pScreenSize->GetVersion();
		screenWidth = pScreenSize->GetValue().x;
	}
	int32_t size = textStyle.nSizeWord & TEXT_SIZE_MASK;
	if (textStyle.nSizeWord & TEXT_SIZE_VIRTUAL)
		size = int32_t(float(size) * screenWidth * (1.0f / 1024.0f));
	*state = STextFontState();
	CFontInfo *entry = pLocale ? pLocale->GetFont(SFontKey{size, textStyle.szFace}) : nullptr;
	// Without an entry (a table lacking even the fallback font) the text measures as empty.
	if (!entry)
		return;
	CFileFont *node = entry->GetFontNode();
	if (node)
		node->Refresh();
	CFontFormatInfo *font = entry->GetFont();
	state->pEntry = entry;
	state->pFont = font;
	if (font)
		state->fScaleX = state->fScaleY = font->GetScale(float(size));
}

STextRun *CTextFormater::FindRun(const STextStyle &textStyle)
{
	for (STextRun &run : value.runs)
		if (run.nSizeWord == textStyle.nSizeWord && run.pFont.GetPtr() == fontState.pEntry.GetPtr())
			return &run;
	STextRun run;
	run.nSizeWord = textStyle.nSizeWord;
	run.szFace = textStyle.szFace;
	run.pFont = fontState.pEntry;
	value.runs.push_back(run);
	return &value.runs.back();
}

const SFontGlyph *CTextFormater::Glyph(char16_t ch) const { return fontState.pFont ? fontState.pFont->GetGlyph(ch) : nullptr; }

float CTextFormater::LineHeightOfFont() const
{
	const CFontFormatInfo *font = fontState.pFont.GetPtr();
	return font ? (float(font->GetHeight()) + float(font->GetLineGap())) * fontState.fScaleY : 0.0f;
}

void CTextFormater::BreakLine()
{
	if (fLineHeight == 0)
		fLineHeight = fPrevLineHeight;
	fTextWidth = std::max(fTextWidth, fLineWidth);
	fPrevLineHeight = fLineHeight;
	fTextHeight += fLineHeight;
	fLineWidth = 0;
	fLineHeight = 0;
	items.clear();
}

// Moves a measured run into the current line; tag and end runs carry no width and are ignored. The
// item copies style as it is now, so the call has to come before a tag changes it.
void CTextFormater::CloseRun(int32_t runClass, const nstl::wstring &text, int32_t start, int32_t end, float runWidth, float runHeight)
{
	if (runClass != CLASS_WORD && runClass != CLASS_SPACE && runClass != CLASS_TAB)
		return;
	// Leading spaces of a line are dropped and do not count.
	if (runClass == CLASS_SPACE && items.size() == 0)
		return;
	fLineWidth += runWidth;
	fLineHeight = std::max(fLineHeight, runHeight);
	STextItem item;
	item.nStart = start;
	item.style = style;
	item.nKind = runClass;
	item.nCountOrWidth = runClass == CLASS_TAB ? int32_t(runWidth) : end - start;
	for (int32_t i = start; i < end && i < int32_t(text.size()); ++i)
		item.wszText.push_back(text[size_t(i)]);
	items.push_back(item);
}

// Lets a text show an angle bracket while tags are on. The limit is not checked here but when
// Measure reaches the next character.
void CTextFormater::AddBracket(char16_t bracket)
{
	const SFontGlyph *glyph = Glyph(bracket);
	fLineWidth += (glyph ? float(glyph->fullAdvance) : 0.0f) * fontState.fScaleX;
	fLineHeight = std::max(fLineHeight, LineHeightOfFont());
	STextItem item;
	item.style = style;
	item.nKind = STextItem::WORD;
	item.nCountOrWidth = 1;
	item.wszText.push_back(bracket);
	items.push_back(item);
}

// Attributes that are not named keep the current style. A value counts when it is a word directly
// after the = sign; for font size=20px face=Arial the loop steps over font and then takes three
// words at a time.
void CTextFormater::ApplyFontTag(const nstl::wstring &tag)
{
	const nstl::vector<STagWord> words = SplitTagWords(tag);
	int32_t sizeWord = style.nSizeWord;
	nstl::string face = style.szFace;
	for (size_t i = 0; i < words.size();)
	{
		const bool assignment = i + 2 < words.size() && words[i + 1].wszText == nstl::wstring(u"=") && words[i + 2].nClass == CLASS_WORD;
		if (assignment && words[i].wszText == nstl::wstring(u"size"))
		{
			const nstl::wstring &text = words[i + 2].wszText;
			uint32_t named = 0;
			if (FindNamed(SIZE_NAMES, text, &named))
				sizeWord = int32_t(named);
			else
			{
				const nstl::string narrow = ToNarrowAscii(text);
				int number = 0;
				char unit[3] = {0, 0, 0};
				const int read = sscanf(narrow.c_str(), "%d%2s", &number, unit);
				// 20px gives a size in pixels, 20pt and a bare 20 a virtual one; another unit such
				// as em sets neither flag. Text with no leading number leaves the size as it was.
				if (read == 2)
					sizeWord = (number & TEXT_SIZE_MASK) |
						(strcmp(unit, "px") == 0 ? TEXT_SIZE_PIXELS : strcmp(unit, "pt") == 0 ? TEXT_SIZE_VIRTUAL : 0);
				else if (read == 1)
					sizeWord = (number & TEXT_SIZE_MASK) | TEXT_SIZE_VIRTUAL;
			}
			i += 3;
		}
		else if (assignment && words[i].wszText == nstl::wstring(u"face"))
		{
			face = ToNarrowAscii(words[i + 2].wszText);
			i += 3;
		}
		else
			++i;
	}
	style.nSizeWord = sizeWord;
	style.szFace = face;
	ChooseFont(style, &fontState);
}

void CTextFormater::ApplyColourTag(const nstl::wstring &tag)
{
	const nstl::vector<STagWord> words = SplitTagWords(tag);
	if (words.size() < 3 || words[1].wszText != nstl::wstring(u"=") || words[2].nClass != CLASS_WORD)
		return;
	uint32_t colour = 0;
	// Names come first because %x would read beige as the number be. Hex digits are taken as they
	// stand, so FFFF8040 is the same as orange.
	if (FindNamed(COLOUR_NAMES, words[2].wszText, &colour))
		style.nColour = colour;
	else
	{
		unsigned int hex = 0;
		if (sscanf(ToNarrowAscii(words[2].wszText).c_str(), "%x", &hex) == 1)
			style.nColour = hex;
	}
}

// Names are matched whole, except font and color, which are matched by prefix since attributes
// follow. A tag that matches nothing has no effect. Alignment and nowrap share a field, so left
// after nowrap turns wrapping on again.
void CTextFormater::ApplyTag(const nstl::wstring &tag)
{
	struct SAlignmentTag
	{
		const char16_t *name;
		int32_t alignment;
	};
	static const SAlignmentTag ALIGNMENTS[] = {{u"left", ALIGN_LEFT}, {u"right", ALIGN_RIGHT}, {u"center", ALIGN_CENTER},
		{u"justify", ALIGN_JUSTIFY}, {u"nowrap", ALIGN_NO_WRAP}};
	if (tag == nstl::wstring(u"br"))
	{
		BreakLine();
		return;
	}
	if (tag == nstl::wstring(u"lb") || tag == nstl::wstring(u"rb"))
	{
		AddBracket(tag[0] == u'l' ? u'<' : u'>');
		return;
	}
	for (const SAlignmentTag &entry : ALIGNMENTS)
		if (tag == nstl::wstring(entry.name))
		{
			nAlignment = entry.alignment;
			return;
		}
	if (StartsWith(tag, u"font"))
		ApplyFontTag(tag);
	else if (StartsWith(tag, u"color"))
		ApplyColourTag(tag);
}

void CTextFormater::Measure()
{
	bUnlimited = 0;
	style = STextStyle{DEFAULT_SIZE_WORD, "System", DEFAULT_COLOUR};
	fLineWidth = fLineHeight = fPrevLineHeight = 0;
	nAlignment = ALIGN_LEFT;
	items.clear();
	ChooseFont(style, &fontState);

	nstl::wstring text;
	if (pText)
	{
		pText->Refresh();
		nTextVersion = pText->GetVersion();
		text = pText->GetValue();
	}
	nLimit = 0;
	nLimitY = 0;
	if (pLimit)
	{
		pLimit->Refresh();
		nLimitVersion = pLimit->GetVersion();
		nLimit = pLimit->GetValue().x;
		nLimitY = pLimit->GetValue().y;
	}
	// Only -1 means unlimited; with no limit node the limit stays 0.
	if (nLimit == -1)
	{
		bUnlimited = 1;
		nLimit = 0x7FFFFFFF;
	}
	const float limit = float(nLimit);
	fTextWidth = fTextHeight = 0;

	int32_t runClass = CLASS_END;
	int32_t runStart = 0;
	float runWidth = 0;
	float runHeight = 0;
	char16_t previous = 0;
	int32_t lastClass = CLASS_END;
	const int32_t length = int32_t(text.size());
	// The round at length reads as 0, an end character, which closes the last run and adds the
	// last line; without it that line would not count.
	for (int32_t i = 0; i <= length; ++i)
	{
		const char16_t c = i < length ? text[size_t(i)] : 0;
		// A character that matches none of the tests keeps the class before it, so a carriage
		// return after a word is measured with the word.
		int32_t charClass = lastClass;
		if (c == 9)
			charClass = CLASS_TAB;
		else if (c == 32)
			charClass = CLASS_SPACE;
		else if (c == u'<' && bTagsEnabled)
			charClass = CLASS_TAG;
		else if (c == 0 || c == 10)
			charClass = CLASS_END;
		else if (IsGraph(c))
			charClass = CLASS_WORD;
		lastClass = charClass;

		// A run ends at a change of class, or once it alone is wider than the limit, which splits
		// an overlong word.
		if (charClass != runClass || runWidth > limit)
		{
			CloseRun(runClass, text, runStart, i, runWidth, runHeight);
			runClass = charClass;
			runStart = i;
			runWidth = runHeight = 0;
		}
		if (charClass == CLASS_WORD || charClass == CLASS_SPACE)
		{
			const SFontGlyph *glyph = Glyph(c);
			// The pair is looked up even across a tag, so a colour change inside a word does not
			// alter its width.
			const int32_t kerning = fontState.pFont ? fontState.pFont->GetKerning(c, previous) : 0;
			if (glyph)
				runWidth += float(glyph->advanceBefore + glyph->advanceAfter + kerning) * fontState.fScaleX;
			runHeight = LineHeightOfFont();
		}
		else if (charClass == CLASS_TAB)
		{
			// At a line width of 70 the remainder is 6, so the tab is 26 wide and ends at 96; at
			// exactly 64 it is a full 32.
			runWidth += float(TAB_STOP - int32_t(fLineWidth) % TAB_STOP);
			runHeight = LineHeightOfFont();
		}
		// The open run is not in fLineWidth yet, so it moves to the next line whole: with a limit
		// of 100 and 70 on the line, a word that grows to 40 ends the line at 70 and goes on from
		// 0.
		if (charClass == CLASS_END || (nAlignment != ALIGN_NO_WRAP && fLineWidth + runWidth > limit))
			BreakLine();
		if (charClass == CLASS_TAG)
		{
			int32_t close = i + 1;
			while (close < length && text[size_t(close)] != u'>')
				++close;
			// Without a closing bracket the opening one is skipped and what follows is measured as
			// text.
			if (close < length)
			{
				nstl::wstring tag;
				for (int32_t k = i + 1; k < close; ++k)
					tag.push_back(text[size_t(k)]);
				ApplyTag(tag);
				i = close;
				// Text after the tag then differs in class and opens a new run, which starts
				// behind the tag and is measured in the new style.
				runClass = CLASS_TAG;
			}
			continue; // the previous character stays
		}
		previous = c;
	}
	value.nWidth = int32_t(fTextWidth);
	value.nHeight = int32_t(fTextHeight);
}

// Saves the state of the line being built along with the limits, totals and input nodes. The seen
// versions and value are not written here.
int CTextFormater::Serialize(IBinSaver &saver)
{
	saver.Add(2, &bUnlimited);
	saver.Add(3, &fLineWidth);
	saver.Add(4, &fLineHeight);
	saver.Add(5, &fPrevLineHeight);
	saver.Add(6, &style);
	saver.Add(7, &fontState);
	saver.Add(8, &nAlignment);
	saver.Add(9, &items);
	int32_t limits[2] = {nLimit, nLimitY};
	saver.DataChunk(10, limits, sizeof(limits), 1);
	nLimit = limits[0];
	nLimitY = limits[1];
	float sizes[2] = {fTextWidth, fTextHeight};
	saver.DataChunk(11, sizes, sizeof(sizes), 1);
	fTextWidth = sizes[0];
	fTextHeight = sizes[1];
	saver.Add(12, &bTagsEnabled);
	saver.AddPtr(13, &pLocale);
	saver.AddObj(14, &pScreenSize);
	saver.AddObj(15, &pText);
	saver.AddObj(16, &pLimit);
	return 0;
}
} // namespace NGScene
