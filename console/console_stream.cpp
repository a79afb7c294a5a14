/*
 * Builds console lines piece by piece and hands each finished one to the console buffer. Text
 * operators convert to wide characters where needed and go through AppendFiltered, the one place
 * that sends a line; numbers and colour tags are appended to the pending line directly. An
 * unfinished line stays in its stream, which is shared by the whole process, so the next writer to
 * that channel continues it.
 */
#include "console/console_stream.h"

#include "console/console_buffer.h"
#include "misc/string_utils.h"
#include "platform/code_page.h"

#include <cstdio>

namespace
{
// Controls (C0, DEL and C1) are not printable; everything else is, so text
// in any script survives, surrogate pairs included.
bool IsPrintable(char16_t c)
{
	return c >= 0x20 && !(c >= 0x7F && c < 0xA0);
}

void AppendAscii(nstl::wstring &line, const char *text)
{
	for (; *text != 0; ++text)
		line.push_back(static_cast<char16_t>(static_cast<unsigned char>(*text)));
}
} // namespace

const char *GetColourTag(int index)
{
	// The order must follow the values of EConsoleColor, which are used as indices.
	static const char *const tags[] = {"<color=white>", "<color=red>", "<color=green>", "<color=blue>",
		"<color=pink>", "<color=grey>", "<color=cyan>", "<color=yellow>", "<color=brown>", "<color=orange>"};
	if (index < 0 || index >= static_cast<int>(sizeof(tags) / sizeof(tags[0])))
		return nullptr;
	return tags[index];
}

void CConsoleStream::AppendFiltered(const char16_t *text, size_t length)
{
	for (size_t i = 0; i < length; ++i)
	{
		const char16_t c = text[i];
		if (c == u'\n')
		{
			if (IConsoleBuffer *buffer = GetConsoleBuffer())
				buffer->WriteW(channel, line, CONSOLE_WHITE, false);
			// Cleared even when there is no console buffer; the line is then lost and not kept for
			// later.
			line.clear();
		}
		else if (c == u'\t' || IsPrintable(c))
			line.push_back(c);
	}
}

CConsoleStream &CConsoleStream::operator<<(const nstl::wstring &text)
{
	AppendFiltered(text.data(), text.size());
	return *this;
}

CConsoleStream &CConsoleStream::operator<<(const char16_t *text)
{
	if (text != nullptr)
		*this << nstl::wstring(text);
	return *this;
}

CConsoleStream &CConsoleStream::operator<<(const nstl::string &text)
{
	const int32_t codePage = NStr::GetCodePage();
	// The first call has no output and only yields the length needed. Because longer text is
	// turned away here, the second call always fits the array on the stack.
	const size_t need = NPlatform::NarrowToWide(codePage, text.data(), text.size(), nullptr, 0);
	if (need == 0 || need > MAX_NARROW_TEXT)
		return *this;
	char16_t wide[MAX_NARROW_TEXT];
	const size_t length = NPlatform::NarrowToWide(codePage, text.data(), text.size(), wide, MAX_NARROW_TEXT);
	AppendFiltered(wide, length);
	return *this;
}

CConsoleStream &CConsoleStream::operator<<(const char *text)
{
	if (text != nullptr)
		*this << nstl::string(text);
	return *this;
}

CConsoleStream &CConsoleStream::operator<<(int value)
{
	// The longest 32-bit value, -2147483648, takes 11 characters and the terminator.
	char buffer[16];
	std::snprintf(buffer, sizeof(buffer), "%d", value);
	AppendAscii(line, buffer);
	return *this;
}

CConsoleStream &CConsoleStream::operator<<(float value)
{
	// Widening to double is exact, so "%g" prints the same digits: 1.5f gives "1.5".
	return *this << static_cast<double>(value);
}

CConsoleStream &CConsoleStream::operator<<(double value)
{
	char buffer[64];
	std::snprintf(buffer, sizeof(buffer), "%g", value);
	AppendAscii(line, buffer);
	return *this;
}

CConsoleStream &CConsoleStream::operator<<(EConsoleColor colour)
{
	if (const char *tag = GetColourTag(static_cast<int>(colour)))
		AppendAscii(line, tag);
	return *this;
}

CConsoleStream &CConsoleStream::EndLine(CConsoleStream &stream)
{
	// Goes through the filter like any other line feed, so "x\n" and "x" followed by EndLine send
	// the same line.
	static const char16_t lineFeed = u'\n';
	stream.AppendFiltered(&lineFeed, 1);
	return stream;
}

CConsoleStream &GetConsoleStream(int channel)
{
	// Built on first use, so static initialisers of any file can print, and
	// never destroyed, so static destructors can print too.
	static CConsoleStream &scriptOut = *new CConsoleStream(1);
	static CConsoleStream &generalOut = *new CConsoleStream(2);
	static CConsoleStream &channel3 = *new CConsoleStream(3);
	static CConsoleStream &channel4 = *new CConsoleStream(4);
	switch (channel)
	{
	case 1: return scriptOut;
	case 3: return channel3;
	case 4: return channel4;
	default: return generalOut;
	}
}
