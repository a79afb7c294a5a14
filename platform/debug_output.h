#pragma once
// The debugger output channel: diagnostic text that a developer reads while
// the program runs. It goes to standard error, or to a sink a test installs.
#include <functional>

namespace NPlatform
{
void OutputDebugText(const char *text);

using TDebugSink = std::function<void(const char *text)>;
// Replaces where debugger text goes; an empty sink restores standard error.
// Returns the previous sink.
TDebugSink SetDebugSink(TDebugSink sink);
} // namespace NPlatform
