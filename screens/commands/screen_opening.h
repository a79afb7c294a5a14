#pragma once
// The seam through which a screen that is built later installs itself into
// the command that opens it. Each command class keeps one builder: it makes
// the screen from the command's references and initialises it, answering
// whether the initialisation succeeded. Without a builder the command writes
// one console line and pushes nothing; a screen whose initialisation failed
// is not pushed either.
#include "main/interface_commands.h"
#include "main/screen_stack.h"
#include "misc/object_base.h"

namespace NUI
{
template <class TCommand> class CScreenOpening
{
public:
	// *screen receives the new screen; the answer is its initialisation's.
	using TBuilder = bool (*)(const TCommand &command, CObj<IInterfaceBase> *screen);

	// Returns the previous builder; null removes it.
	static TBuilder SetBuilder(TBuilder newBuilder)
	{
		TBuilder previous = builder;
		builder = newBuilder;
		return previous;
	}
	static TBuilder GetBuilder() { return builder; }

private:
	static inline TBuilder builder = nullptr;
};

// Runs the builder (none: a console line "<name>: no screen is installed")
// and pushes what it made when it was initialised. Answers whether a screen
// was pushed.
bool OpenScreenWith(bool hasBuilder, bool initialised, IInterfaceBase *screen, const char *screenName);

template <class TCommand> bool OpenScreen(const TCommand &command, const char *screenName)
{
	const typename CScreenOpening<TCommand>::TBuilder builder = CScreenOpening<TCommand>::GetBuilder();
	CObj<IInterfaceBase> screen;
	const bool initialised = builder != nullptr && builder(command, &screen);
	return OpenScreenWith(builder != nullptr, initialised, screen, screenName);
}
} // namespace NUI
