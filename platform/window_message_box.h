#pragma once
// Error message boxes. A box that waits for a click would block a run that
// nobody watches (tests, CI, a game started from a script), so the box is
// written to standard error as "caption: text" and returns at once. Tests
// install a sink to see the boxes instead.
#include <functional>

namespace NPlatform
{
void ShowMessageBox(const char *text, const char *caption);

using TMessageBoxSink = std::function<void(const char *text, const char *caption)>;
// Replaces where boxes go; an empty sink restores standard error. Returns the
// previous sink.
TMessageBoxSink SetMessageBoxSink(TMessageBoxSink sink);
} // namespace NPlatform
