/*
 * Decides whether the screen a command's builder made is pushed, and writes a console line when
 * there was no builder.
 */
#include "screens/commands/screen_opening.h"

#include "console/console_stream.h"
#include "screens/base/base_screen.h"

namespace NUI
{
bool OpenScreenWith(bool hasBuilder, bool initialised, IInterfaceBase *screen, const char *screenName)
{
	if (!hasBuilder)
	{
		GetConsoleOut() << screenName << ": no screen is installed" << CConsoleStream::EndLine;
		return false;
	}
	// A builder that answers success but leaves the screen null counts as not initialised.
	return PushInitialisedScreen(screen, initialised && screen != nullptr, screenName);
}
} // namespace NUI
