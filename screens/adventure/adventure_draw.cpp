// The adventure screen's drawing: the map at the transceiver's display
// time, then the floating texts, the window tree, the resource bar and the
// calendar.
#include "screens/adventure/adventure_screen.h"

#include "gfx/frame.h"
#include "platform/clock.h"
#include "screens/base/ui_visitor.h"
#include "screens/cameras/mission_camera.h"

namespace NUI
{
void CAdventureScreen::Draw(bool active)
{
	if (!active || !NGfx::IsDeviceReady())
		return;
	ticker.Advance(1.0f, NPlatform::GetTickCountMs());
	const uint32_t displayTime = IsValid(transceiver) ? transceiver->GetDisplayTime() : 0;
	NGScene::SDrawRequest request;
	const NCamera::SMissionCamera &mission = NCamera::GetMissionCamera();
	UpdateCamera(&request, CVec2(mission.projCenterX, mission.projCenterY));
	DrawView(request, displayTime);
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
	CBaseScreen::Draw(active);
}
} // namespace NUI
