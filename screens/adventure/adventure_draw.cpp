// The adventure screen's drawing: the map at the transceiver's display
// time (no shading spent under the opaque interface panel), then the
// floating texts, the window tree, the resource bar and the calendar.
#include "screens/adventure/adventure_screen.h"

#include "gfx/frame.h"
#include "platform/clock.h"
#include "screens/base/ui_visitor.h"
#include "screens/cameras/mission_camera.h"

namespace NUI
{
namespace
{
// The panel's frame may let the map through along its edges; only what lies
// this far inside them is taken as covered.
constexpr float PANEL_EDGE = 2.0f;
// The interface panel's window in the screen's records.
const char INTERFACE_PANEL_NAME[] = "Panel";
} // namespace

void CAdventureScreen::AddCoveredByPanel(NGScene::SDrawRequest *request) const
{
	if (!interfaceVisible || !screenWindow)
		return;
	IWindow *panel = screenWindow->GetVisibleChild(INTERFACE_PANEL_NAME, true);
	for (IWindow *window = panel; window != nullptr; window = window->GetParent())
		if (!window->IsVisible())
			return;
	if (panel == nullptr)
		return;
	const CTRect<float> rect = panel->GetAbsoluteRect();
	// An edge on the screen's border has no map beyond it to let through.
	const CVec2 &screen = request->screen;
	const CTRect<float> inside(rect.left <= 0 ? rect.left : rect.left + PANEL_EDGE, rect.top <= 0 ? rect.top : rect.top + PANEL_EDGE,
		rect.right >= screen.x ? rect.right : rect.right - PANEL_EDGE, rect.bottom >= screen.y ? rect.bottom : rect.bottom - PANEL_EDGE);
	if (inside.left < inside.right && inside.top < inside.bottom)
		request->covered.push_back(inside);
}

void CAdventureScreen::Draw(bool active)
{
	if (!active || !NGfx::IsDeviceReady())
		return;
	ticker.Advance(1.0f, NPlatform::GetTickCountMs());
	const uint32_t displayTime = IsValid(transceiver) ? transceiver->GetDisplayTime() : 0;
	NGScene::SDrawRequest request;
	const NCamera::SMissionCamera &mission = NCamera::GetMissionCamera();
	UpdateCamera(&request, CVec2(mission.projCenterX, mission.projCenterY));
	AddCoveredByPanel(&request);
	DrawView(request, displayTime);
	DrawInterface(request, displayTime);
}

void CAdventureScreen::DrawInterface(const NGScene::SDrawRequest &request, uint32_t displayTime)
{
	BeginView2D();
	if (interfaceVisible && view2D)
	{
		CUIVisitor visitor(view2D, view2D->GetScreenSize());
		if (IsValid(dialogPanel))
		{
			if (screenWindow)
				screenWindow->Draw(&visitor);
		}
		else
		{
			floatingIcons.Draw(displayTime, &visitor, request);
			if (screenWindow)
				screenWindow->Draw(&visitor);
			if (IsValid(player))
				DrawResourceBar(&resourceBar, player->GetResources(), &visitor);
			DrawCalendar(&visitor);
		}
	}
	if (view2D)
		view2D->Flush();
	CBaseScreen::Draw(true);
}
} // namespace NUI
