#pragma once
// The system clipboard's text, as the edit lines exchange it. The window
// backend installs the clipboard it serves (SDL's under X11); without one
// every operation fails, as an unavailable clipboard would.
#include <string>

namespace NPlatform
{
class IClipboard
{
public:
	virtual ~IClipboard() = default;
	virtual bool HasText() const = 0;
	// False when the clipboard cannot be read or holds no text.
	virtual bool GetText(std::u16string *text) const = 0;
	virtual bool SetText(const std::u16string &text) = 0;
};

// Not owned; null removes the clipboard.
void SetClipboard(IClipboard *clipboard);
IClipboard *GetClipboard();
} // namespace NPlatform
