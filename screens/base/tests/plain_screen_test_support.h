#pragma once
// A screen on the base alone, over a window tree the test built, with its
// clock set by hand: for the boxes and notices a screen shows on top.
#include "screens/base/base_screen.h"

namespace NPlainScreenTest
{
class CPlainScreen : public NUI::CBaseScreen
{
	OBJECT_NOCOPY_METHODS(CPlainScreen);

public:
	void SetWindow(NUI::IWindow *window) { screenWindow = window; }
	void SetTime(uint32_t time) { screenTime = time; }
};
} // namespace NPlainScreenTest
