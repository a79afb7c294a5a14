/*
 * Sends debug text to a replaceable sink, or to standard error while the sink is empty; null text
 * is ignored.
 */
#include "platform/debug_output.h"

#include <cstdio>
#include <utility>

namespace NPlatform
{
namespace
{
TDebugSink &Sink()
{
	// Built on first use, so callers running during static initialisation find it ready.
	static TDebugSink sink;
	return sink;
}
} // namespace

void OutputDebugText(const char *text)
{
	if (!text)
		return;
	if (Sink())
		Sink()(text);
	else
		std::fputs(text, stderr);
}

TDebugSink SetDebugSink(TDebugSink sink)
{
	return std::exchange(Sink(), std::move(sink));
}
} // namespace NPlatform
