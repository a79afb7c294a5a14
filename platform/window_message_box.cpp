/*
 * Passes each message to the installed sink, or to standard error when there is none.
 */
#include "platform/window_message_box.h"

#include <cstdio>
#include <utility>

namespace NPlatform
{
namespace
{
TMessageBoxSink &GetSink()
{
	// Built on first use, so it is ready even for calls made during static initialisation.
	static TMessageBoxSink sink;
	return sink;
}
} // namespace

void ShowMessageBox(const char *text, const char *caption)
{
	const char *shownText = text != nullptr ? text : "";
	const char *shownCaption = caption != nullptr ? caption : "";
	if (GetSink())
	{
		GetSink()(shownText, shownCaption);
		return;
	}
	std::fprintf(stderr, "%s: %s\n", shownCaption, shownText);
	std::fflush(stderr);
}

TMessageBoxSink SetMessageBoxSink(TMessageBoxSink sink)
{
	return std::exchange(GetSink(), std::move(sink));
}
} // namespace NPlatform
