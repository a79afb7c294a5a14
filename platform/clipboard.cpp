/*
 * Keeps one process-wide clipboard pointer, null until a clipboard is installed.
 */
#include "platform/clipboard.h"

namespace NPlatform
{
namespace
{
IClipboard *installed = nullptr;
}

void SetClipboard(IClipboard *clipboard) { installed = clipboard; }

IClipboard *GetClipboard() { return installed; }
} // namespace NPlatform
