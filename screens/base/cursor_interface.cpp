/*
 * Keeps the installed cursor in one file-local pointer, which SetCursor swaps and GetCursor reads.
 */
#include "screens/base/cursor_interface.h"

namespace NUI
{
namespace
{
ICursor *installedCursor = nullptr;
}

ICursor *GetCursor()
{
	return installedCursor;
}

ICursor *SetCursor(ICursor *cursor)
{
	ICursor *previous = installedCursor;
	installedCursor = cursor;
	return previous;
}
} // namespace NUI
