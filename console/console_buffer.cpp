/*
 * Routes console lines into per-channel queues and drains them by two independent paths. WriteA
 * widens its text and hands it to WriteW, which calls AddLine for the channel and then for each of
 * its duplicates. AddLine fills the read queue and, for marked lines, a separate log list, so
 * reading a line never removes it from the log. The read functions empty the former, while
 * WriteLog empties the latter on request, when a list fills up and at destruction. Serialize
 * stores both along with the channel settings.
 */
#include "console/console_buffer.h"

#include "console/console_dump.h"
#include "fileio/bin_saver.h"
#include "fileio/text_file_writer.h"
#include "misc/class_registry.h"
#include "misc/singletons.h"
#include "misc/string_utils.h"

#include <algorithm>
#include <cstdlib>

REGISTER_CLASS(CONSOLE_BUFFER_CLASS_ID, CConsoleBuffer)

namespace
{
// Channel numbers of the options are decimal.
int ParseChannel(const nstl::string &word)
{
	return static_cast<int>(std::strtol(word.c_str(), nullptr, 10));
}

// Keeps the low byte only, so U+00E9 becomes 0xE9 but U+0416 becomes 0x16. This exactly undoes the
// widening in WriteA.
nstl::string NarrowLowBytes(const nstl::wstring &text)
{
	nstl::string result;
	result.reserve(text.size());
	for (char16_t c : text)
		result.push_back(static_cast<char>(c & 0xFF));
	return result;
}

// A live append exceeds the limit by at most one line, but a loaded queue may exceed it by many,
// hence the loop.
void TrimLines(CConsoleBuffer::TLines &lines)
{
	while (lines.size() > MAX_CHANNEL_LINES)
		lines.pop_front();
}

// The buffer exists as singleton 0 before the program's entry.
bool CreateConsoleBuffer()
{
	SetSingleton(new CConsoleBuffer(), SINGLETON_ID_CONSOLE_BUFFER);
	return true;
}
// Initializing this constant is what runs the creation during static initialization.
const bool consoleBufferCreated = CreateConsoleBuffer();
} // namespace

int SConsoleLine::Serialize(IBinSaver &saver)
{
	saver.Add(1, &text);
	saver.Add(2, &colour);
	return 0;
}

IConsoleBuffer *GetConsoleBuffer()
{
	(void)consoleBufferCreated;
	return GetSingleton<IConsoleBuffer>(SINGLETON_ID_CONSOLE_BUFFER);
}

CConsoleBuffer::CConsoleBuffer() = default;

CConsoleBuffer::~CConsoleBuffer()
{
	// The members are still alive in the destructor's body, and the virtual call resolves to this
	// class's own WriteLog.
	WriteLog(-1);
}

// For example, "dublicate;2;5;7" adds 5 and 7 to the targets of channel 2. Repeating that option
// extends the list, whereas repeating "name" replaces the name. A channel word that does not start
// with a number counts as channel 0.
bool CConsoleBuffer::Configure(const char *options)
{
	if (options == nullptr)
		return false;
	nstl::vector<nstl::string> words;
	NStr::SplitString(nstl::string(options), words, ';');
	if (words.size() < 2)
		return false;
	const nstl::string &option = words[0];
	if (option == "dublicate" || option == "name")
	{
		if (words.size() < 3)
			return false;
		const int channel = ParseChannel(words[1]);
		if (option == "name")
			channelNames[channel] = words[2];
		else
		{
			nstl::list<int> &targets = duplicates[channel];
			for (size_t i = 2; i < words.size(); ++i)
				targets.push_back(ParseChannel(words[i]));
		}
		return true;
	}
	// Only the path is stored here; WriteLog opens the file, so lines already pending go to the
	// new path.
	if (option == "logfile")
		logFilePath = words[1];
	return true;
}

void CConsoleBuffer::AddLine(int channel, const nstl::wstring &text, uint32_t colour, bool log)
{
	const SConsoleLine line{text, colour};
	TLines &queue = readQueues[channel];
	queue.push_back(line);
	TrimLines(queue);
	if (log)
	{
		TLines &logList = logLists[channel];
		logList.push_back(line);
		// A full log list goes to the log file now rather than losing lines.
		if (logList.size() >= MAX_CHANNEL_LINES)
			WriteLog(channel);
	}
	NConsole::DumpConsoleLine(text);
}

void CConsoleBuffer::WriteW(int channel, const nstl::wstring &text, uint32_t colour, bool log)
{
	AddLine(channel, text, colour, log);
	auto it = duplicates.find(channel);
	if (it == duplicates.end())
		return;
	// Copied: a duplicate target seen for the first time adds a map entry.
	const nstl::list<int> targets = it->second;
	// Calling AddLine instead of WriteW keeps duplication one level deep, so channels that
	// duplicate each other cannot loop. Passing false keeps the line from reaching the log file
	// twice.
	for (int target : targets)
		AddLine(target, text, colour, false);
}

void CConsoleBuffer::WriteA(int channel, const char *text, uint32_t colour, bool log)
{
	if (text == nullptr)
		return;
	nstl::wstring wide;
	// Going through unsigned char stops sign extension: byte 0xE9 becomes U+00E9, not U+FFE9.
	for (const char *c = text; *c != 0; ++c)
		wide.push_back(static_cast<char16_t>(static_cast<unsigned char>(*c)));
	WriteW(channel, wide, colour, log);
}

const char16_t *CConsoleBuffer::ReadW(int channel, uint32_t *colour)
{
	auto it = readQueues.find(channel);
	if (it == readQueues.end() || it->second.empty())
		return nullptr;
	const SConsoleLine &line = it->second.front();
	// The text is copied out because pop_front destroys the line that the reference points to; the
	// returned pointer refers to this member.
	lastReadWide = line.text;
	if (colour != nullptr)
		*colour = line.colour;
	it->second.pop_front();
	return lastReadWide.c_str();
}

const char *CConsoleBuffer::ReadA(int channel, uint32_t *colour)
{
	auto it = readQueues.find(channel);
	if (it == readQueues.end() || it->second.empty())
		return nullptr;
	const SConsoleLine &line = it->second.front();
	lastReadNarrow = NarrowLowBytes(line.text);
	if (colour != nullptr)
		*colour = line.colour;
	it->second.pop_front();
	return lastReadNarrow.c_str();
}

bool CConsoleBuffer::WriteLog(int channel)
{
	if (channel == -1)
	{
		// Channel -1 is left out because WriteLog(-1) would call itself without end.
		nstl::vector<int> channels;
		for (auto it = logLists.begin(); it != logLists.end(); ++it)
			if (it->first != -1)
				channels.push_back(it->first);
		// Hash map order is unspecified, so sorting gives the ascending order.
		std::sort(channels.begin(), channels.end());
		bool any = false;
		// The call stands before "|| any" so that short-circuiting cannot skip the remaining
		// channels once one had lines.
		for (int each : channels)
			any = WriteLog(each) || any;
		return any;
	}
	auto it = logLists.find(channel);
	if (it == logLists.end() || it->second.empty())
		return false;
	TLines &lines = it->second;
	if (!logFilePath.empty())
	{
		CTextFileWriter writer;
		if (writer.Open(logFilePath, true))
		{
			for (const SConsoleLine &line : lines)
				writer.WriteLine(NarrowLowBytes(line.text));
		}
	}
	// Emptied even when no log file is set, so the list starts over instead of growing.
	lines.clear();
	return true;
}

nstl::string CConsoleBuffer::GetChannelName(int channel) const
{
	auto it = channelNames.find(channel);
	return it == channelNames.end() ? nstl::string() : it->second;
}

void CConsoleBuffer::TrimQueues()
{
	for (auto it = readQueues.begin(); it != readQueues.end(); ++it)
		TrimLines(it->second);
	for (auto it = logLists.begin(); it != logLists.end(); ++it)
		TrimLines(it->second);
}

int CConsoleBuffer::Serialize(IBinSaver &saver)
{
	saver.Add(1, &readQueues);
	saver.Add(2, &channelNames);
	saver.Add(3, &logLists);
	saver.Add(4, &duplicates);
	saver.Add(5, &lastReadWide);
	saver.Add(6, &lastReadNarrow);
	// The log file name is the running program's own setting: a saved game
	// (outside input) keeps it but never sets it, so a crafted file cannot make
	// the log go to any file it names.
	nstl::string savedLogFilePath = logFilePath;
	saver.Add(7, &savedLogFilePath);
	// A save can hold more lines than the limit, so the bound is restored after loading, dropping
	// the oldest.
	if (saver.IsReading())
		TrimQueues();
	return 0;
}
