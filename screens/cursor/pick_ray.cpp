/*
 * Fills a pick query from a screen's current camera view. The AI map is synced with the world and
 * updated before it goes into the query; an early return leaves the map null, which PickInScene
 * takes as nothing to pick.
 */
#include "screens/cursor/pick_ray.h"

#include "gfx/gfx_device.h"
#include "screens/base/base_screen.h"
#include "screens/cameras/camera.h"

namespace NUI
{
SPickQuery MakePickRay(CBaseScreen *screen, ICamera *camera, const CVec2 &point, float planeZ)
{
	SPickQuery query;
	query.point = point;
	query.planeZ = planeZ;
	if (screen == nullptr || camera == nullptr)
		return query;
	const int index = screen->GetCurrentCameraView();
	if (index < 0 || index >= screen->GetCameraViewCount())
		return query;
	SCameraView *view = screen->GetCameraView(index);
	if (!view->aiMap)
		return query;
	// The map follows the world's latest changes before it is asked.
	view->aiSync.Sync();
	view->aiMap->Update(true);
	query.aiMap = view->aiMap;
	if (NGScene::C2DGameView *view2D = screen->GetView2D())
		query.screenSize = view2D->GetScreenSize();
	else
		NGfx::GetScreenSize(&query.screenSize.x, &query.screenSize.y);
	// The projection depends on the screen size, so that must be settled first.
	camera->SetupProjection(&query.transform, query.screenSize);
	return query;
}
} // namespace NUI
