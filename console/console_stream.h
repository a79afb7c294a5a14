#pragma once
// Console streams: small line builders bound to one console channel. Text
// collects in the stream's line until a line feed arrives; the line is then
// written to the console buffer in white, without the log mark.
//
//     GetConsoleStream(CONSOLE_CHANNEL_GENERAL) << EConsoleColor::Red << "Failed: " << code << CConsoleStream::EndLine;
//
// Text goes through a filter: a tab and printable characters stay, every
// other control character (the carriage return included) is dropped. Numbers
// and colour tags are appended as they are.
#include <cstdint>

#include "misc/nstl/string.h"

// Colour indices; each appends its mark-up tag ("<color=red>"...).
enum class EConsoleColor
{
	White = 0,
	Red = 1,
	Green = 2,
	Blue = 3,
	Pink = 4,
	Grey = 5,
	Cyan = 6,
	Yellow = 7,
	Brown = 8,
	Orange = 9,
};

class CConsoleStream
{
	nstl::wstring line;
	int channel;

	void AppendFiltered(const char16_t *text, size_t length);

public:
	using TManipulator = CConsoleStream &(*)(CConsoleStream &);

	// Narrow text that needs more wide characters than this is dropped whole.
	static constexpr size_t MAX_NARROW_TEXT = 1024;

	explicit CConsoleStream(int channelNumber) : channel(channelNumber) {}
	CConsoleStream(const CConsoleStream &) = delete;
	CConsoleStream &operator=(const CConsoleStream &) = delete;

	int GetChannel() const { return channel; }
	// The part of the line not sent yet.
	const nstl::wstring &GetPendingLine() const { return line; }

	CConsoleStream &operator<<(const nstl::wstring &text);
	CConsoleStream &operator<<(const char16_t *text);
	// Narrow text is converted from the program's code page.
	CConsoleStream &operator<<(const nstl::string &text);
	CConsoleStream &operator<<(const char *text);
	// "%d".
	CConsoleStream &operator<<(int value);
	// "%g".
	CConsoleStream &operator<<(float value);
	CConsoleStream &operator<<(double value);
	// The colour's tag; an index outside 0-9 appends nothing.
	CConsoleStream &operator<<(EConsoleColor colour);
	CConsoleStream &operator<<(TManipulator manipulator) { return manipulator(*this); }

	// Appends a line feed, which sends the line.
	static CConsoleStream &EndLine(CConsoleStream &stream);
};

// The mark-up tag of a colour index; null outside 0-9.
const char *GetColourTag(int index);

// The process-wide streams of channels 1 (script output), 2 (general
// output), 3 and 4; they exist before the program's entry. Any other
// channel number gives the general stream.
CConsoleStream &GetConsoleStream(int channel);
// The general stream (channel 2), which most code writes to.
inline CConsoleStream &GetConsoleOut()
{
	return GetConsoleStream(2);
}
