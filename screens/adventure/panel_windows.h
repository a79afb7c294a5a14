#pragma once
// Small lookups of the adventure panel over a screen: its named windows, and
// whether an object of the map has a scene node in the shown floor's view.
#include "screens/base/base_screen.h"

namespace NUI
{
// The window of that name anywhere in the screen's tree, or null.
IWindow *FindPanelWindow(const CBaseScreen &screen, const char *name);
// Enables or disables the named window when it exists.
void EnablePanelWindow(const CBaseScreen &screen, const char *name, bool enable);
// The object is alive and the current camera view's render world shows it.
bool HasSceneNode(CBaseScreen &screen, CObjectBase *object);
} // namespace NUI
