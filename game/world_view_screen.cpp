/*
 * Serves a console command that shows a map in a plain 3D screen. The handler parses the map
 * number and pushes an interface command, whose Exec creates the screen, runs Init and passes the
 * result on with the push. Init fills the scenario setup that the camera later reads for the map's
 * size. Each active Draw renders the 3D view first and then lays the 2D interface over it.
 */
#include "game/world_view_screen.h"

#include <algorithm>
#include <cwchar>

#include "console/console_registry.h"
#include "console/console_stream.h"
#include "gfx/frame.h"
#include "main/interface_commands.h"
#include "misc/matrix.h"
#include "render/render_world.h"
#include "screens/base/ui_visitor.h"
#include "world/game/world.h"

namespace NGame
{
namespace
{
// Floor 0 of the world, seen from the south and above.
constexpr float VIEW_FOV = 70;
constexpr float VIEW_NEAR = 1;
constexpr float VIEW_FAR = 400;
constexpr float TILE_SIZE = 2;
// The eye stands back and up by this share of the map's larger side.
constexpr float EYE_DISTANCE_SHARE = 0.72f;

class CCreateWorldView : public IInterfaceCommand
{
	OBJECT_NOCOPY_METHODS(CCreateWorldView);

public:
	CCreateWorldView() = default;
	explicit CCreateWorldView(int32_t map) : nMap(map) {}
	void Exec() override
	{
		CObj<CWorldViewScreen> screen = new CWorldViewScreen();
		// Init runs before the push, as one of its arguments, so a failed setup arrives there as
		// false.
		NUI::PushInitialisedScreen(screen, screen->Init(nMap), "worldview");
	}

private:
	int32_t nMap = CWorldViewScreen::DEFAULT_MAP;
};

// The first argument as a whole number; the default for none or for text that is no number.
int32_t ParseMap(const nstl::vector<nstl::wstring> &args)
{
	// Nine digits at most keep the value within 999999999, so the sum below cannot overflow an
	// int32_t. A sign or a letter gives the default map.
	if (args.empty() || args[0].empty() || args[0].size() > 9)
		return CWorldViewScreen::DEFAULT_MAP;
	int32_t value = 0;
	for (char16_t digit : args[0])
	{
		if (digit < u'0' || digit > u'9')
			return CWorldViewScreen::DEFAULT_MAP;
		value = value * 10 + (digit - u'0');
	}
	return value;
}

void WorldViewCommand(const nstl::string &, const nstl::vector<nstl::wstring> &args, void *)
{
	PushInterfaceCommand(new CCreateWorldView(ParseMap(args)));
}
} // namespace

bool CWorldViewScreen::Init(int32_t map)
{
	// The order matters: the world pointer is tested before floor 0 is asked of it.
	if (!NWorld::SetupScenario(map, 2, &setup, true) || !setup.pWorld || setup.pWorld->GetFloor(0) == nullptr)
		return false;
	nstl::vector<CSyncSrc<NVisit::IVisObj> *> sources;
	sources.push_back(setup.pWorld->GetFloor(0)->GetSyncSource());
	if (!CreateScreenWindow(SCREEN_RECORD, sources))
		return false;
	GetCameraView(0)->gameView->SetAmbient(CVec3(0.3f, 0.3f, 0.35f), CVec3(0.9f, 0.85f, 0.75f), CVec3(0.4f, 0.5f, -0.75f));
	// The map's own wind bends its trees and decorations.
	if (setup.pMap)
		NRender::SetWindRecord(GetCameraView(0)->renderWorld, setup.pMap->wind ? setup.pMap->wind->GetRecordNumber() : 0);
	return true;
}

NGScene::SDrawRequest CWorldViewScreen::MakeView()
{
	NGScene::SDrawRequest request;
	UpdateCamera(&request, CVec2(0, 0));
	if (GetCamera() == nullptr && setup.pMap)
	{
		const float width = static_cast<float>(setup.pMap->sizeX) * TILE_SIZE;
		const float height = static_cast<float>(setup.pMap->sizeY) * TILE_SIZE;
		// For 100 x 80 tiles the sides are 200 and 160, so back is 144 and the eye stands at (100,
		// -64, 144). The gaze falls 0.88 per unit north and meets height 0 near y 100, a little
		// beyond the middle.
		const float back = std::max(width, height) * EYE_DISTANCE_SHARE;
		CVec3 direction(0.0f, 0.75f, -0.66f);
		Normalize(&direction);
		MakeMatrixLookDir(&request.camera, CVec3(width * 0.5f, height * 0.5f - back, back), direction);
		request.fovDegrees = VIEW_FOV;
		request.nearZ = VIEW_NEAR;
		request.farZ = VIEW_FAR;
	}
	return request;
}

void CWorldViewScreen::Draw(bool active)
{
	// Leaving here skips the base class's Draw too.
	if (!active || !NGfx::IsDeviceReady() || !view2D)
		return;
	DrawView(MakeView(), 0);
	NUI::CUIVisitor visitor(view2D, view2D->GetScreenSize());
	BeginView2D();
	if (interfaceVisible && screenWindow)
		screenWindow->Draw(&visitor);
	view2D->Flush();
	NUI::CBaseScreen::Draw(active);
}

void RegisterWorldViewCommand()
{
	NGlobal::RegisterCommand("worldview", &WorldViewCommand, nullptr);
}
} // namespace NGame
