#pragma once
// The console buffer: every diagnostic and console line of the game goes to
// one of its numbered channels, each a queue of coloured lines that writers
// append to and readers (the console window, tests, tools) take from. Lines
// written with the log mark are also kept for the log file named by the
// "logfile" option, and every line is dumped to "console.txt" while the
// console variable "game_writelog" is 1.
//
// The buffer is the singleton with id 0, so it is saved with the other
// singletons. Channel 2 is the general output read by the console window,
// channel 1 the script output; the buffer itself gives no channel a meaning.
#include <cstdint>

#include "misc/nstl/hash_map.h"
#include "misc/nstl/list.h"
#include "misc/nstl/string.h"
#include "misc/object_base.h"

// Colours of console lines, 0xAARRGGBB.
constexpr uint32_t CONSOLE_WHITE = 0xFFFFFFFFu;
constexpr uint32_t CONSOLE_RED = 0xFFFF0000u;
constexpr uint32_t CONSOLE_GREEN = 0xFF00FF00u;
constexpr uint32_t CONSOLE_YELLOW = 0xFFFFFF00u;

// Channels with a fixed use.
constexpr int CONSOLE_CHANNEL_SCRIPT = 1;
constexpr int CONSOLE_CHANNEL_GENERAL = 2;
constexpr int CONSOLE_CHANNEL_INTERFACE = 3;

constexpr uint32_t CONSOLE_BUFFER_CLASS_ID = 0x300C8D40u;

// A queue keeps at most this many lines: a channel nobody reads drops its
// oldest lines instead of growing without limit in memory and saved games.
// A full log list is written to the log file (or discarded without one).
constexpr size_t MAX_CHANNEL_LINES = 1024;

struct SConsoleLine
{
	nstl::wstring text;
	uint32_t colour = CONSOLE_WHITE;

	// Chunk 1 the text, data chunk 2 the colour.
	int Serialize(IBinSaver &saver);
};

class IConsoleBuffer : public CObjectBase
{
public:
	// Options separated by ";":
	//   "dublicate;C;D1;D2..." lines written to channel C also go to D1, D2...
	//   "name;C;text"          names channel C;
	//   "logfile;path"         log-marked lines are appended to that file.
	// False for fewer than two words and for "dublicate" or "name" with fewer
	// than three (nothing changes); an unknown option changes nothing and
	// gives true.
	virtual bool Configure(const char *options) = 0;
	// Appends the line to the channel (and to the channels duplicating it,
	// without the log mark). The log mark also keeps the line for the log file.
	virtual void WriteW(int channel, const nstl::wstring &text, uint32_t colour, bool log) = 0;
	// The same for narrow text, widened byte by byte; a null text does nothing.
	virtual void WriteA(int channel, const char *text, uint32_t colour, bool log) = 0;
	// Takes the channel's oldest line: its text (valid until the next read)
	// and, when asked, its colour. Null when the channel has no line.
	virtual const char16_t *ReadW(int channel, uint32_t *colour = nullptr) = 0;
	// The same with the text narrowed by keeping the low byte of each character.
	virtual const char *ReadA(int channel, uint32_t *colour = nullptr) = 0;
	// Appends the channel's pending log lines to the log file and drops them;
	// -1 does every channel in ascending order. True when any line was pending.
	virtual bool WriteLog(int channel) = 0;
};

class CConsoleBuffer : public IConsoleBuffer
{
	OBJECT_NOCOPY_METHODS(CConsoleBuffer);

public:
	using TLines = nstl::list<SConsoleLine>;

	CConsoleBuffer();
	// Writes the pending log lines first; a reset does the same.
	~CConsoleBuffer() override;

	bool Configure(const char *options) override;
	void WriteW(int channel, const nstl::wstring &text, uint32_t colour, bool log) override;
	void WriteA(int channel, const char *text, uint32_t colour, bool log) override;
	const char16_t *ReadW(int channel, uint32_t *colour = nullptr) override;
	const char *ReadA(int channel, uint32_t *colour = nullptr) override;
	bool WriteLog(int channel) override;
	int Serialize(IBinSaver &saver) override;

	// The name the "name" option gave the channel; empty when none.
	nstl::string GetChannelName(int channel) const;
	const nstl::string &GetLogFilePath() const { return logFilePath; }

private:
	void AddLine(int channel, const nstl::wstring &text, uint32_t colour, bool log);
	// Trims every queue to MAX_CHANNEL_LINES, keeping the newest lines.
	void TrimQueues();

	nstl::hash_map<int, TLines> readQueues;
	nstl::hash_map<int, nstl::string> channelNames;
	nstl::hash_map<int, TLines> logLists;
	nstl::hash_map<int, nstl::list<int>> duplicates;
	nstl::wstring lastReadWide;
	nstl::string lastReadNarrow;
	nstl::string logFilePath;
};

// The running console buffer (singleton 0); null only after the singletons
// were released at shutdown.
IConsoleBuffer *GetConsoleBuffer();
