#pragma once
// The look of the floating texts: the map's messages and gains, and the
// screens' notices (a save written, a game loaded).
#include <cstdint>

#include "misc/nstl/string.h"

namespace NUI
{
// The outline frame record behind a floating text.
constexpr int32_t MESSAGE_FRAME_RECORD = 1819;
// A floating text's life, in milliseconds of display time.
constexpr int32_t MESSAGE_DURATION = 1650;
// The rise of a floating text over its life, in fractions of the screen.
inline constexpr float MESSAGE_DRIFT_X = 0;
inline constexpr float MESSAGE_DRIFT_Y = -0.1f;

// A floating text's text with its font tags.
inline nstl::wstring FormatMessageText(const nstl::wstring &text)
{
	nstl::wstring formatted(u"<left><font face=TahomaBold size=24>");
	formatted += text;
	return formatted;
}
} // namespace NUI
