#pragma once
// The console dump: while the console variable "game_writelog" is 1, every
// line added to any console channel is also appended, without its mark-up
// tags, to "console.txt" in the working directory. The file is created (or
// truncated) by the first dumped line of the run; when it cannot be opened,
// nothing is dumped.
#include "misc/nstl/string.h"

namespace NConsole
{
// The text without its mark-up tags: every run from a "<" to the next ">"
// (both included) is left out; a "<" without a ">" after it cuts the rest.
nstl::wstring StripMarkupTags(const nstl::wstring &text);

// Whether "game_writelog" is 1 now.
bool IsConsoleDumpOn();
// Appends the line to "console.txt" when the dump is on.
void DumpConsoleLine(const nstl::wstring &text);
} // namespace NConsole
