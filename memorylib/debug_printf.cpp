/*
 * Formats with vsnprintf, which terminates even a truncated result, and passes the buffer to
 * NPlatform::OutputDebugText.
 */
#include "memorylib/debug_printf.h"

#include <cstdarg>
#include <cstdio>

#include "platform/debug_output.h"

void DebugPrintf(const char *format, ...)
{
	static char buffer[4096];
	va_list args;
	va_start(args, format);
	std::vsnprintf(buffer, sizeof(buffer), format, args);
	va_end(args);
	NPlatform::OutputDebugText(buffer);
}
