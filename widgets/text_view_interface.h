#pragma once
// How the screens set and read the text of a text window (a static text or a
// text view) and ask for the size of its laid-out text. The framework's part
// (setting the text) is NUI::ITextView.
#include <cstdint>

#include "misc/nstl/string.h"
#include "misc/vectors.h"
#include "ui/widget_interfaces.h"

namespace NWidgets
{
class ITextView : public NUI::ITextView
{
public:
	// A copy of the view's text (a text view answers its record's caption);
	// named apart from the window's GetText, which returns a reference.
	virtual nstl::wstring GetViewText() const = 0;
	virtual const nstl::wstring &GetTextRef() const = 0;
	// Width in virtual units.
	virtual void SetWidth(int32_t width) = 0;
	// Width and height of the laid-out text.
	virtual CTPoint<int32_t> GetTextSize() const = 0;
};
} // namespace NWidgets
