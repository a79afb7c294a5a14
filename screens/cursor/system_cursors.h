#pragma once
// The system's own mouse cursors, made from cursor images: the program
// installs the window system's (SDL), and without one a stand-in keeps the
// images in memory, so headless runs and tests load cursors the same way.
#include "screens/cursor/cursor_file.h"

namespace NUI
{
using THWCursorHandle = void *;

class ISystemCursors
{
public:
	virtual ~ISystemCursors() = default;
	// A system cursor showing the image with its hot spot; null when the
	// system cannot make one.
	virtual THWCursorHandle Create(const SCursorImage &image) = 0;
	virtual void Destroy(THWCursorHandle handle) = 0;
	// Shows the cursor in place of the system's arrow; null hides the
	// system cursor (the software cursor is drawn instead).
	virtual void Show(THWCursorHandle handle) = 0;
};

// The installed system cursors, else the in-memory stand-in.
ISystemCursors *GetSystemCursors();
// Installs the system cursors (null brings the stand-in back); returns the
// previous ones. Handles keep the cursors that made them.
ISystemCursors *SetSystemCursors(ISystemCursors *cursors);

// The in-memory stand-in: the image a live handle of it holds (null for
// any other handle), the number of its live handles and the one shown.
const SCursorImage *GetMemoryCursorImage(THWCursorHandle handle);
int GetMemoryCursorCount();
THWCursorHandle GetMemoryCursorShown();
} // namespace NUI
