#pragma once
// printf-style text to the debugger output.

// Formats into one static buffer (so it is not for concurrent use) and passes
// the text on; text beyond the buffer's 4096 bytes is cut off.
void DebugPrintf(const char *format, ...) __attribute__((format(printf, 1, 2)));
