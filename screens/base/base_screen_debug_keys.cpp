// The screen base's debug keys: overlays, console, AI geometry, wireframe,
// render mode, fog, interface, memory statistics and screenshots.
#include "ai/mem_object_info.h"
#include "memorylib/memory.h"
#include "screens/base/base_screen.h"
#include "screens/base/screenshot.h"
#include "world/view/mem_mesh.h"

namespace NUI
{
namespace
{
// The ambient light of the view that shows the AI geometry alone.
constexpr int32_t AI_GEOMETRY_AMBIENT = 11;
const CVec4 AI_GEOMETRY_OVERLAY_COLOUR(1.0f, 0.0f, 0.0f, 0.5f);
const CVec4 AI_GEOMETRY_ALONE_COLOUR(0.5f, 0.5f, 1.0f, 1.0f);

bool IsLiveView(NGScene::CGameView *view)
{
	return view != nullptr && IsValid(view);
}
} // namespace

bool CBaseScreen::ToggleCameraReadout(const SGameMessage &)
{
	showCamera = !showCamera;
	return true;
}

bool CBaseScreen::ToggleFps(const SGameMessage &)
{
	showFps = !showFps;
	return true;
}

// The console key may reach this twice in one message (first through the
// console binding, then as the container's last offer); the first offer
// handles it, so the second never comes.
bool CBaseScreen::ToggleConsole(const SGameMessage &)
{
	IScreen *screen = GetScreen();
	CWindow *console = dynamic_cast<CWindow *>(consoleWindow.GetPtr());
	if (screen == nullptr || console == nullptr)
		return false;
	screen->RunNamedReaction("ShowConsole", console, nullptr, !console->IsVisible(), 0);
	return true;
}

bool CBaseScreen::ToggleAIGeometry(const SGameMessage &)
{
	SCameraView *view = GetCurrentView();
	if (view == nullptr || !view->renderWorld)
		return true;
	aiGeometryObjects.clear();
	aiGeometryView = nullptr;
	aiGeometryMode = (aiGeometryMode + 1) % 3;
	if (aiGeometryMode == 0)
		return true;
	NGScene::CGameView *target = view->gameView.GetPtr();
	if (aiGeometryMode == 2)
	{
		aiGeometryView = new NGScene::CGameView();
		aiGeometryView->SetAmbientLight(NDb::Get<NDb::SAmbientLight>(AI_GEOMETRY_AMBIENT), nullptr);
		target = aiGeometryView.GetPtr();
	}
	if (!IsLiveView(target) || !view->aiMap)
		return true;
	NGScene::IMaterial *material =
		target->GetColorMaterial(aiGeometryMode == 1 ? AI_GEOMETRY_OVERLAY_COLOUR : AI_GEOMETRY_ALONE_COLOUR);
	view->aiSync.Sync();
	view->aiMap->Update(true);
	nstl::vector<NAI::SHullGeometry> hulls;
	view->aiMap->CollectGeometry(&hulls, -1, nstl::vector<int32_t>());
	for (const NAI::SHullGeometry &hull : hulls)
	{
		nstl::vector<NWorld::SMeshTriangle> triangles;
		for (const STriangle &triangle : hull.triangles)
			triangles.push_back(NWorld::SMeshTriangle{triangle.i1, triangle.i2, triangle.i3});
		NWorld::CMemObject mesh;
		if (!mesh.BuildFlatMesh(hull.vertices, triangles))
			continue;
		CObj<NGScene::CMemObjectInfo> geometry = NGScene::CreateObjectInfo(&mesh);
		CObj<CObjectBase> part =
			target->GetScene()->CreateSimplePart(geometry, material, SFBTransform(), NGScene::SPartInfo());
		if (part)
			aiGeometryObjects.push_back(part);
	}
	return true;
}

// The clock tick belongs to the observers after this one and to the screens below.
bool CBaseScreen::PassTime(const SGameMessage &)
{
	return false;
}

bool CBaseScreen::TakeScreenshot(const SGameMessage &)
{
	MakeScreenshot();
	return true;
}

bool CBaseScreen::ToggleWireframe(const SGameMessage &)
{
	SetWireframe(!IsWireframe());
	return true;
}

bool CBaseScreen::CycleRenderMode(const SGameMessage &)
{
	SCameraView *view = GetCurrentView();
	if (view != nullptr && IsLiveView(view->gameView))
		NGScene::CycleViewRenderMode(view->gameView);
	return true;
}

bool CBaseScreen::ToggleInterface(const SGameMessage &)
{
	interfaceVisible = !interfaceVisible;
	Draw(true);
	return true;
}

bool CBaseScreen::ToggleFog(const SGameMessage &)
{
	SCameraView *view = GetCurrentView();
	if (view != nullptr && IsLiveView(view->gameView))
		NGScene::ToggleViewFlag(view->gameView);
	return true;
}

bool CBaseScreen::DumpMemory(const SGameMessage &)
{
	DumpMemoryUtilisation();
	return true;
}
} // namespace NUI
