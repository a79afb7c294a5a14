#pragma once
// Console lines of refusals are not kept from one input to the next (nor
// the log-marked ones; no log file is set). The buffer keeps the text of the
// last line read, so every input ends with one line of the same text read
// last: each input frees what it allocates.
#include "console/console_buffer.h"

namespace NFuzzConsole
{
inline void DrainConsoleLines()
{
	IConsoleBuffer *console = GetConsoleBuffer();
	console->WriteA(CONSOLE_CHANNEL_GENERAL, "-", CONSOLE_WHITE, false);
	while (console->ReadA(CONSOLE_CHANNEL_GENERAL) != nullptr)
	{
	}
	console->WriteLog(CONSOLE_CHANNEL_GENERAL);
}
} // namespace NFuzzConsole
