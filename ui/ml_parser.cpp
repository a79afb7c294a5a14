/*
 * Splits mark-up into runs of characters of one class and feeds them to a layout. Outside tags the
 * runs become text, spaces and breaks; inside a tag they become words, and the closing bracket
 * runs the handler registered under the first word. Format handlers copy the layout's format,
 * change it and set it back, so a tag acts on what is appended after it until another tag changes
 * it. Parse starts a new layout and stream and ends by laying out at the given width; GetSize,
 * Draw and AddRects use that result.
 */
#include "ui/ml_parser.h"

#include <cmath>
#include <cwctype>

#include "misc/class_registry.h"
#include "misc/string_utils.h"

namespace NUI
{
namespace
{
// ---- Character classes ------------------------------------------------------

enum ECharClass
{
	CLASS_NONE = 0,
	CLASS_SPACE = 1,
	CLASS_WORD = 2,
	CLASS_PUNCT = 3,
	CLASS_BREAK = 4,
	CLASS_RETURN = 5,
	CLASS_CLOSE = 6,
	CLASS_OPEN = 7,
};

// ---- Number reading as the run-time library does it ---------------------------------

bool IsBlank(char16_t c) { return c == ' ' || (c >= 9 && c <= 13); }

// Leading blanks, a sign and decimal digits; *digits tells whether any came.
int64_t ReadDecimal(const nstl::wstring &text, size_t *at, bool *digits)
{
	size_t i = 0;
	while (i < text.size() && IsBlank(text[i]))
		++i;
	bool negative = false;
	if (i < text.size() && (text[i] == '+' || text[i] == '-'))
		negative = text[i++] == '-';
	int64_t value = 0;
	*digits = false;
	while (i < text.size() && text[i] >= '0' && text[i] <= '9')
	{
		*digits = true;
		// Growth stops past 2^40, beyond the 32-bit range but far from overflowing 64 bits, while
		// the remaining digits are still consumed.
		if (value < (int64_t(1) << 40))
			value = value * 10 + (text[i] - '0');
		++i;
	}
	*at = i;
	return negative ? -value : value;
}

int32_t ClampToInt32(int64_t value)
{
	if (value > INT32_MAX)
		return INT32_MAX;
	if (value < INT32_MIN)
		return INT32_MIN;
	return static_cast<int32_t>(value);
}

// The wide text-to-long conversion: leading digits, 0 when none.
int32_t ReadLong(const nstl::wstring &text)
{
	size_t at = 0;
	bool digits = false;
	const int64_t value = ReadDecimal(text, &at, &digits);
	return digits ? ClampToInt32(value) : 0;
}

const nstl::wstring &EQUALS()
{
	static const nstl::wstring equals(u"=");
	return equals;
}

// The name, "=", value triples from the second word on.
template <class TApply> void ForEachAttribute(const nstl::vector<nstl::wstring> &words, TApply apply)
{
	// For size=20 face=Arial the triples start at words 1 and 4. An incomplete last triple is
	// ignored; a triple without the equals sign stops the walk, but those before it have already
	// been applied.
	for (size_t i = 1; i + 2 < words.size(); i += 3)
	{
		if (!(words[i + 1] == EQUALS()))
			return;
		apply(words[i], words[i + 2]);
	}
}

// ---- Handlers ---------------------------------------------------------------------------

class CBRHandler : public IMLHandler
{
	OBJECT_BASIC_METHODS(CBRHandler);

public:
	void Process(CML *, CMLLayout *layout, const nstl::vector<nstl::wstring> &) override
	{
		layout->AddSpecial(ML_ENTRY_BREAK, nullptr);
	}
};

// The tags that set one field of the format to a fixed value.
template <int32_t FLOW, int32_t VERTICAL> class CFormatHandler : public IMLHandler
{
	OBJECT_BASIC_METHODS(CFormatHandler);

public:
	void Process(CML *, CMLLayout *layout, const nstl::vector<nstl::wstring> &) override
	{
		// Works on a copy so that the other fields carry over; a negative template argument leaves
		// its field alone.
		SMLFormat format = layout->GetFormat();
		if (FLOW >= 0)
			format.nFlow = FLOW;
		if (VERTICAL >= 0)
			format.nVertical = VERTICAL;
		layout->SetFormat(format);
	}
};
using CLEFTHandler = CFormatHandler<ML_FLOW_LEFT, -1>;
using CRIGHTHandler = CFormatHandler<ML_FLOW_RIGHT, -1>;
using CCENTERHandler = CFormatHandler<ML_FLOW_CENTER, -1>;
using CNOWRAPHandler = CFormatHandler<ML_FLOW_NOWRAP, -1>;
using CJUSTIFYHandler = CFormatHandler<ML_FLOW_JUSTIFY, -1>;
using CWRAPLEFTHandler = CFormatHandler<ML_FLOW_WRAP_LEFT, -1>;
using CWRAPRIGHTHandler = CFormatHandler<ML_FLOW_WRAP_RIGHT, -1>;
using CTOPHandler = CFormatHandler<-1, ML_VERTICAL_TOP>;
using CBOTTOMHandler = CFormatHandler<-1, ML_VERTICAL_BOTTOM>;
using CMIDDLEHandler = CFormatHandler<-1, ML_VERTICAL_MIDDLE>;

class CTABHandler : public IMLHandler
{
	OBJECT_BASIC_METHODS(CTABHandler);

public:
	void Process(CML *, CMLLayout *layout, const nstl::vector<nstl::wstring> &) override
	{
		layout->AddObject(new CMLTabObject());
	}
};

class CFONTHandler : public IMLHandler
{
	OBJECT_BASIC_METHODS(CFONTHandler);

public:
	void Process(CML *, CMLLayout *layout, const nstl::vector<nstl::wstring> &words) override
	{
		if (words.size() <= 1)
			return;
		SMLFormat format = layout->GetFormat();
		// A font tag with attributes starts from no outline, so a tag that wants one must name it
		// again, while size and face carry over unless given. The outline colour starts as the
		// text colour of this moment, so a later colour tag doesn't change it.
		format.nOutlineSize = 0;
		format.nOutlineColour = format.nColour;
		ForEachAttribute(words, [&format](const nstl::wstring &name, const nstl::wstring &value) {
			if (name == u"size")
				ReadSize(value, &format.font.nSize);
			else if (name == u"face")
				NStr::ToUtf8(format.font.szFace, value);
			else if (name == u"outlinesize")
				format.nOutlineSize = ReadLong(value);
			else if (name == u"outlinecolor")
				ParseMLColour(value, &format.nOutlineColour);
			else if (name == u"forcefontsize")
				format.bForce = 1;
		});
		layout->SetFormat(format);
	}

private:
	// "%d%2s": a number, then a suffix of up to two characters.
	static void ReadSize(const nstl::wstring &value, int32_t *sizeWord)
	{
		// The number replaces the whole word, old flags included, before the suffix adds a new
		// flag: 16 and 16pt become virtual units, 16px screen pixels. Another suffix adds no flag,
		// which also means pixels.
		size_t at = 0;
		bool digits = false;
		const int64_t number = ReadDecimal(value, &at, &digits);
		// Without a number the old size stays and gains the virtual flag.
		if (!digits)
		{
			*sizeWord |= ML_SIZE_VIRTUAL;
			return;
		}
		*sizeWord = ClampToInt32(number);
		while (at < value.size() && IsBlank(value[at]))
			++at;
		nstl::wstring suffix;
		while (at < value.size() && !IsBlank(value[at]) && suffix.size() < 2)
			suffix += value[at++];
		if (suffix.empty())
			*sizeWord |= ML_SIZE_VIRTUAL;
		else if (suffix == u"px")
			*sizeWord |= ML_SIZE_PIXELS;
		else if (suffix == u"pt")
			*sizeWord |= ML_SIZE_VIRTUAL;
	}
};

class CCOLORHandler : public IMLHandler
{
	OBJECT_BASIC_METHODS(CCOLORHandler);

public:
	void Process(CML *, CMLLayout *layout, const nstl::vector<nstl::wstring> &words) override
	{
		// The words are the tag name, the equals sign and the value; with another count, or an
		// unreadable colour, the format stays as it was.
		if (words.size() != 3)
			return;
		SMLFormat format = layout->GetFormat();
		if (ParseMLColour(words[2], &format.nColour))
			layout->SetFormat(format);
	}
};

// Nothing names a picture, so the tag reads its attributes and adds nothing.
class CIMAGEHandler : public IMLHandler
{
	OBJECT_BASIC_METHODS(CIMAGEHandler);

public:
	void Process(CML *, CMLLayout *, const nstl::vector<nstl::wstring> &words) override
	{
		int32_t wrapSide = 0, width = -1, height = -1, border = 0;
		ForEachAttribute(words, [&](const nstl::wstring &name, const nstl::wstring &value) {
			if (name == u"align")
				wrapSide = value == u"left" ? ML_FLOW_WRAP_LEFT : (value == u"right" ? ML_FLOW_WRAP_RIGHT : 0);
			else if (name == u"width")
				width = ReadLong(value);
			else if (name == u"height")
				height = ReadLong(value);
			else if (name == u"border")
				border = ReadLong(value);
		});
		(void)wrapSide;
		(void)width;
		(void)height;
		(void)border;
	}
};

class CMINFONTSIZEHandler : public IMLHandler
{
	OBJECT_BASIC_METHODS(CMINFONTSIZEHandler);

public:
	void Process(CML *, CMLLayout *layout, const nstl::vector<nstl::wstring> &words) override
	{
		if (words.size() <= 1)
			return;
		SMLFormat format = layout->GetFormat();
		// Clears the outline just as the font tag does, so this tag has to come before a font tag
		// that sets one.
		format.nOutlineSize = 0;
		format.nOutlineColour = format.nColour;
		ForEachAttribute(words, [&format](const nstl::wstring &name, const nstl::wstring &value) {
			if (name == u"size")
				format.nMinSize = ReadLong(value);
		});
		layout->SetFormat(format);
	}
};

struct SNamedColour
{
	const char16_t *name;
	uint32_t argb;
};
// Names are compared exactly, in lower case, and before any hexadecimal reading; otherwise black
// would be read as the single digit b.
constexpr SNamedColour NAMED_COLOURS[] = {
	{u"white", 0xFFFFFFFF},
	{u"red", 0xFFFF0000},
	{u"green", 0xFF00FF00},
	{u"blue", 0xFF0000FF},
	{u"yellow", 0xFFFFFF00},
	{u"cyan", 0xFF00FFFF},
	{u"orange", 0xFFFF8040},
	{u"pink", 0xFFFF80FF},
	{u"brown", 0xFF6E6E38},
	{u"grey", 0xFFB4B4B4},
	{u"black", 0xFF000000},
	{u"darkyellow", 0xFFF2C011},
	{u"beige", 0xFFD1B7A7},
	{u"lightblue", 0xFF0065D5},
};

int HexDigit(char16_t c)
{
	if (c >= '0' && c <= '9')
		return c - '0';
	if (c >= 'a' && c <= 'f')
		return c - 'a' + 10;
	if (c >= 'A' && c <= 'F')
		return c - 'A' + 10;
	return -1;
}

int ClassifyCharacter(char16_t c, bool inTag)
{
	if (c == '>')
		return CLASS_CLOSE;
	if (c == '<')
		return CLASS_OPEN;
	if (c == 0 || c == '\n')
		return CLASS_BREAK;
	if (c == '\r')
		return CLASS_RETURN;
	if (c == ' ')
		return CLASS_SPACE;
	if (std::iswalnum(static_cast<wint_t>(c)))
		return CLASS_WORD;
	// In a tag punctuation is a class of its own, so size=20 falls into three words. In text it
	// joins its word, so a full stop can't be wrapped onto the next line alone.
	if (std::iswpunct(static_cast<wint_t>(c)))
		return inTag ? CLASS_PUNCT : CLASS_WORD;
	// A tab character lands here and stays inside a text run, where Measure gives it its width.
	return CLASS_WORD;
}
} // namespace

bool ParseMLColour(const nstl::wstring &value, uint32_t *colour)
{
	for (const SNamedColour &named : NAMED_COLOURS)
		if (value == named.name)
		{
			*colour = named.argb;
			return true;
		}
	// "%x": blanks, an optional sign and "0x", then hexadecimal digits.
	size_t i = 0;
	while (i < value.size() && IsBlank(value[i]))
		++i;
	bool negative = false;
	if (i < value.size() && (value[i] == '+' || value[i] == '-'))
		negative = value[i++] == '-';
	// The prefix is skipped when a hexadecimal digit follows it; 0x alone is read as the digit 0.
	if (i + 2 < value.size() && value[i] == '0' && (value[i + 1] == 'x' || value[i + 1] == 'X') && HexDigit(value[i + 2]) >= 0)
		i += 2;
	uint32_t result = 0;
	bool any = false;
	for (; i < value.size() && HexDigit(value[i]) >= 0; ++i)
	{
		// Digits beyond the eighth push the earliest ones out, so the last eight count. Six digits
		// leave the top byte, the alpha, at 0.
		result = (result << 4) | static_cast<uint32_t>(HexDigit(value[i]));
		any = true;
	}
	// The colour is untouched on failure; the font tag ignores the result and relies on this to
	// keep its default.
	if (!any)
		return false;
	*colour = negative ? 0u - result : result;
	return true;
}

nstl::wstring MakeSafeMarkupText(const nstl::wstring &text, size_t maxLength)
{
	nstl::wstring safe;
	for (char16_t c : text)
	{
		// Counts the characters kept, so dropped ones use up no length: hi in double quotes with a
		// limit of 2 keeps both letters.
		if (safe.size() >= maxLength)
			break;
		if (c == '<' || c == '>' || c == '"')
			continue;
		safe += c;
	}
	return safe;
}

CML *CreateCML() { return new CML(); }

CML::CML() : pLayout(new CMLLayout()), pStream(new CMLStream()), handlers(10)
{
	AddHandler(u"br", new CBRHandler());
	AddHandler(u"left", new CLEFTHandler());
	AddHandler(u"right", new CRIGHTHandler());
	AddHandler(u"center", new CCENTERHandler());
	AddHandler(u"nowrap", new CNOWRAPHandler());
	AddHandler(u"justify", new CJUSTIFYHandler());
	AddHandler(u"wrapleft", new CWRAPLEFTHandler());
	AddHandler(u"wrapright", new CWRAPRIGHTHandler());
	AddHandler(u"top", new CTOPHandler());
	AddHandler(u"bottom", new CBOTTOMHandler());
	AddHandler(u"middle", new CMIDDLEHandler());
	AddHandler(u"tab", new CTABHandler());
	AddHandler(u"font", new CFONTHandler());
	AddHandler(u"color", new CCOLORHandler());
	AddHandler(u"image", new CIMAGEHandler());
	AddHandler(u"minfontsize", new CMINFONTSIZEHandler());
}

void CML::AddHandler(const nstl::wstring &name, IMLHandler *handler) { handlers[name] = handler; }

CTPoint<int32_t> CML::GetSize()
{
	const CVec2 layoutSize = pLayout ? pLayout->GetSize() : CVec2();
	auto convert = [](float value) -> int32_t {
		const float rounded = std::nearbyint(value + 0.5f);
		// Converting an out-of-range float to an integer is undefined in C++, so such values give
		// INT32_MIN; the negated test sends NaN the same way.
		if (!(rounded > -2147483648.0f && rounded < 2147483648.0f))
			return INT32_MIN;
		return static_cast<int32_t>(rounded);
	};
	size = CTPoint<int32_t>(convert(layoutSize.x), convert(layoutSize.y));
	return size;
}

void CML::Parse(int32_t width)
{
	pLayout = new CMLLayout();
	pStream = new CMLStream();
	pStream->SetPosition(0);
	pStream->Insert(wszText);
	const int32_t length = pStream->GetSize();

	int previous = CLASS_NONE;
	int32_t runStart = 0;
	int32_t position = 0;
	bool inTag = false;
	bool quoting = false;
	nstl::vector<nstl::wstring> words;
	words.reserve(8);
	for (;;)
	{
		// One extra pass runs past the end with a zero character, which counts as a break and so
		// flushes the last run.
		const bool lastPass = position >= length;
		const char16_t c = lastPass ? 0 : pStream->At(position);
		int current;
		// Quotes matter in tags alone. Between them a space takes the class of the character
		// before it, so a font name of two words stays one word.
		if (c == '"' && inTag)
		{
			current = CLASS_WORD;
			quoting = !quoting;
		}
		else if (c == ' ' && quoting)
			current = previous;
		else
			current = ClassifyCharacter(c, inTag);

		// A run is handed over when the class changes, going by the class it had. Equal neighbours
		// extend it, so two line feeds in a row make one break.
		if (current != previous)
		{
			const int32_t runLength = position - runStart;
			if (!inTag && (previous == CLASS_WORD || previous == CLASS_PUNCT))
				pLayout->AddObject(new CMLTextObject(pStream, runStart, runLength));
			else if (!inTag && previous == CLASS_SPACE)
				pLayout->AddSpecial(ML_ENTRY_SPACE, new CMLTextObject(pStream, runStart, runLength));
			else if (!inTag && previous == CLASS_BREAK)
				pLayout->AddSpecial(ML_ENTRY_BREAK, nullptr);
			else if (inTag && (previous == CLASS_WORD || previous == CLASS_PUNCT))
			{
				nstl::wstring word;
				pStream->Extract(runStart, runLength, &word);
				words.push_back(word);
			}
			else if (current == CLASS_RETURN)
				++position; // a line feed right after a carriage return that follows a tag is swallowed
			runStart = position;
		}
		++position;
		previous = current;
		// inTag was still true during the flush above, so the last word before the bracket is
		// already in the list.
		if (current == CLASS_CLOSE)
		{
			// Only a '>' that closes a tag runs it: a stray one is dropped.
			if (inTag && !words.empty())
			{
				// A name without a handler has no effect. Closing tags go this way: the slash is a
				// word of its own, and no handler is registered under it.
				auto handler = handlers.find(words[0]);
				if (handler != handlers.end() && handler->second)
					handler->second->Process(this, pLayout, words);
			}
			inTag = false;
		}
		else if (current == CLASS_OPEN)
		{
			// An opening bracket inside an unfinished tag starts over, and the words gathered so
			// far are discarded.
			inTag = true;
			words.clear();
			words.reserve(8);
		}
		if (lastPass)
			break;
	}
	// This last break makes the layout place the final line and any waiting floats; without it
	// they would get no position.
	pLayout->AddSpecial(ML_ENTRY_BREAK, nullptr);
	pLayout->Layout(static_cast<float>(width));
}

void CML::Draw(IMLView *view, const CVec2 &origin, const CTRect<float> &clip)
{
	if (pLayout)
		pLayout->Draw(view, origin, clip);
}

void CML::AddRects(nstl::vector<CTRect<float>> *rects, const CVec2 &origin, const CTRect<float> &clip)
{
	if (pLayout)
		pLayout->AddRects(rects, origin, clip);
}

int CML::Serialize(IBinSaver &saver)
{
	saver.Add(1, &size);
	saver.Add(2, &wszText);
	saver.AddObj(3, &pLayout);
	saver.AddObj(4, &pStream);
	saver.Add(5, &handlers);
	if (saver.IsReading())
	{
		if (!pLayout)
			pLayout = new CMLLayout();
		if (!pStream)
			pStream = new CMLStream();
	}
	return 0;
}
} // namespace NUI

// CML saves its handler map, so each handler class, including each instance of the format
// template, is registered under an id of its own; existing saves depend on these ids staying the
// same.
REGISTER_CLASS(NUI::CML::CLASS_ID, NUI::CML)
REGISTER_CLASS(0xB1003239, NUI::CBRHandler)
REGISTER_CLASS(0xB1003230, NUI::CLEFTHandler)
REGISTER_CLASS(0xB1003231, NUI::CRIGHTHandler)
REGISTER_CLASS(0xB1003232, NUI::CCENTERHandler)
REGISTER_CLASS(0x52353000, NUI::CNOWRAPHandler)
REGISTER_CLASS(0xB1003233, NUI::CJUSTIFYHandler)
REGISTER_CLASS(0xB1003234, NUI::CWRAPLEFTHandler)
REGISTER_CLASS(0xB1003235, NUI::CWRAPRIGHTHandler)
REGISTER_CLASS(0xB1003236, NUI::CTOPHandler)
REGISTER_CLASS(0xB1003238, NUI::CBOTTOMHandler)
REGISTER_CLASS(0xB1003237, NUI::CMIDDLEHandler)
REGISTER_CLASS(0xB3716161, NUI::CTABHandler)
REGISTER_CLASS(0xB100323B, NUI::CFONTHandler)
REGISTER_CLASS(0xB100323A, NUI::CCOLORHandler)
REGISTER_CLASS(0xB100323C, NUI::CIMAGEHandler)
REGISTER_CLASS(0xB3714190, NUI::CMINFONTSIZEHandler)
