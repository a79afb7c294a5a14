/*
 * Answers lookups on a screen for the adventure panel. A dead or absent root window, view or
 * render world counts as nothing found.
 */
#include "screens/adventure/panel_windows.h"

#include "render/render_world.h"

namespace NUI
{
IWindow *FindPanelWindow(const CBaseScreen &screen, const char *name)
{
	IWindow *root = screen.GetScreenWindow();
	// The flag true makes the search go below the root's direct children.
	return IsValidObject(dynamic_cast<CObjectBase *>(root)) ? root->GetChild(name, true) : nullptr;
}

void EnablePanelWindow(const CBaseScreen &screen, const char *name, bool enable)
{
	if (IWindow *window = FindPanelWindow(screen, name))
		window->Enable(enable);
}

bool HasSceneNode(CBaseScreen &screen, CObjectBase *object)
{
	const int32_t view = screen.GetCurrentCameraView();
	// With one view, index 1 stops here before GetCameraView is asked for it.
	if (!IsValidObject(object) || view < 0 || view >= screen.GetCameraViewCount())
		return false;
	NRender::IRenderWorld *render = screen.GetCameraView(view)->renderWorld.GetPtr();
	return IsValidObject(dynamic_cast<CObjectBase *>(render)) && render->FindObjectValue(object) != nullptr;
}
} // namespace NUI
