/*
 * Builds the main menu over a live 3D backdrop, turns the camera with screen time and answers the
 * messages of the buttons. The constructor only connects messages to handlers; Init creates the
 * scene, window, camera and music and has to succeed before the screen is used. After that Step
 * commits the scene's version and moves the ticker and camera, and Draw renders the scenery at the
 * ticker's time with the window over it. Quitting goes through a message box, whose answer comes
 * back as another message.
 */
#include "screens/menu/main_menu_screen.h"

#include "gfx/frame.h"
#include "main/game_messages.h"
#include "misc/geometry_random.h"
#include "screens/base/cursor_interface.h"
#include "screens/base/ui_visitor.h"
#include "screens/boxes/message_box.h"
#include "screens/cameras/camera_configurators.h"
#include "screens/cameras/camera_factory.h"
#include "screens/menu/camera_orbit.h"
#include "screens/menu/menu_music.h"
#include "transport/game_start.h"
#include "transport/transceiver_common.h"
#include "ui/virtual_screen.h"
#include "world/records/db_arena.h"
#include "world/view/ui_scene.h"

namespace NUI
{
namespace
{
const char16_t *const QUIT_QUESTION = u"Are you sure you want to quit the game?";
// The mouse messages carry the point packed: x in bits 0-14, y in bits 15-29.
CVec2 UnpackPoint(int32_t value)
{
	// For example 1638500 is 50 * 32768 + 100: the low 15 bits give x = 100 and the next 15 give y
	// = 50.
	return CVec2(static_cast<float>(value & 0x7FFF), static_cast<float>((value >> 15) & 0x7FFF));
}
} // namespace

CMainMenuScreen::CMainMenuScreen(bool skipCutscene) : bSkipCutscene(skipCutscene ? 1 : 0)
{
	ticker.Init();
	priorityObservers.AddMemFunObserver<CMainMenuScreen>("win_right_button_up", &CMainMenuScreen::OnRightButtonUp);
	priorityObservers.AddMemFunObserver<CMainMenuScreen>("win_right_button_down", &CMainMenuScreen::OnRightButtonDown);
	AddMemFunObserver<CMainMenuScreen>("single", &CMainMenuScreen::OnSingle);
	for (const char *idle : {"multi", "options", "high_score", "credits"})
		AddMemFunObserver<CMainMenuScreen>(idle, &CMainMenuScreen::OnNothing);
	AddMemFunObserver<CMainMenuScreen>("close_window", &CMainMenuScreen::OnCloseWindow);
	AddMemFunObserver<CMainMenuScreen>("MB_Yes", &CMainMenuScreen::OnYes);
}

bool CMainMenuScreen::Init()
{
	pTracker = NWorld::CreateVersionTracker();
	pScene = NWorld::CreateUIScene(pTracker, ARENA_RECORD);
	nstl::vector<CSyncSrc<NVisit::IVisObj> *> sources;
	// Without a scene the list still holds one entry, a null source.
	sources.push_back(pScene ? pScene->GetSyncSource() : nullptr);
	if (!CreateScreenWindow(SCREEN_RECORD, sources))
		return false;

	NDb::SArenaDesc *arena = NDb::Get<NDb::SArenaDesc>(ARENA_RECORD);
	SCameraView *view = GetCurrentView();
	if (arena != nullptr && view != nullptr && view->gameView && view->renderWorld)
	{
		CallWithRandomElement(arena->ambientLights, static_cast<CFuncBase<uint32_t> *>(view->renderWorld->GetTime()),
			view->gameView.GetPtr(), &NGScene::CGameView::SetAmbientLight);
		view->renderWorld->SetWind(arena->wind);
	}

	camera = CreateCamera(CAMERA_ORBIT, 1.0f);
	CObj<ICameraConfigurator> configurator = CTownCameraConfigurator::Create(arena);
	configurator->Configure(camera);
	// Half a turn: an eye at offset (10, 4) from the axis starts at (-10, -4), with its height
	// unchanged.
	OrbitCamera(camera, 3.1415927f);

	// The backdrop's objects exist before the first frame.
	NGScene::SDrawRequest request;
	UpdateCamera(&request, CVec2(0, 0));
	// Drawn at time 0, then again at time 1 once the tracker's version is committed.
	DrawView(request, 0);
	pTracker->CommitVersion();
	DrawView(request, 1);

	NDb::SArenaDesc *shown = pScene ? pScene->GetArenaDesc() : nullptr;
	// Music is optional: a missing arena or view leaves the handle null and Init still succeeds.
	if (shown != nullptr && view != nullptr && view->renderWorld)
		pMusic = PlayBackdropMusic(view->renderWorld->GetSoundScene(), shown->music);
	return true;
}

uint32_t CMainMenuScreen::GetBackdropTime() const
{
	return ticker.pTime ? ticker.pTime->GetValue() : 0;
}

void CMainMenuScreen::Step(bool active)
{
	if (active && NGfx::IsDeviceReady())
	{
		if (pTracker)
			pTracker->CommitVersion();
		ticker.Advance(1.0f, screenTime);
		// Unsigned, so that a clock that wrapped still gives the small step.
		const uint32_t elapsed = nLastTime != 0 ? screenTime - static_cast<uint32_t>(nLastTime) : 0;
		// Zero stands for "no step yet", so the first step only notes the time. Steps at 5000 and
		// 5250 turn the camera by nothing and then by 250 ms, about 0.0157 radians. Inactive steps
		// leave the value alone, so the next active one covers the whole gap.
		nLastTime = static_cast<int32_t>(screenTime);
		OrbitCamera(camera, static_cast<float>(elapsed) * MENU_ORBIT_RADIANS_PER_MS);
	}
	CBaseScreen::Step(active);
}

void CMainMenuScreen::UpdateInterface()
{
	ICursor *cursor = GetCursor();
	if (cursor == nullptr)
		return;
	// The cursor's position is in screen pixels and the windows are laid out in virtual
	// coordinates, so it is converted before the hit test.
	const CVec2 point = ScreenToVirtualPoint(cursor->GetPosition());
	const bool overWindow = screenWindow && screenWindow->IsPointOverChild(point);
	cursor->SetKind(overWindow ? CURSOR_OVER_WINDOW : CURSOR_ELSEWHERE);
}

void CMainMenuScreen::Draw(bool active)
{
	if (!active || !NGfx::IsDeviceReady() || !view2D)
		return;
	ticker.pTime->Refresh();
	NGScene::SDrawRequest request;
	UpdateCamera(&request, CVec2(0, 0));
	// The scenery is drawn before the window so that the menu lies over it. With interfaceVisible
	// off only the backdrop appears.
	DrawView(request, ticker.pTime->GetValue());
	CUIVisitor visitor(view2D, view2D->GetScreenSize());
	BeginView2D();
	if (interfaceVisible && screenWindow)
		screenWindow->Draw(&visitor);
	view2D->Flush();
	CBaseScreen::Draw(active);
}

bool CMainMenuScreen::OnRightButtonUp(const SGameMessage &)
{
	HideTooltip();
	return true;
}

bool CMainMenuScreen::OnRightButtonDown(const SGameMessage &message)
{
	return ShowTooltipAt(UnpackPoint(message.value));
}

bool CMainMenuScreen::OnSingle(const SGameMessage &)
{
	NWorld::StartAdventureGame(SINGLE_PLAYER_MAP, SINGLE_PLAYER_DIFFICULTY, bSkipCutscene != 0);
	return true;
}

bool CMainMenuScreen::OnNothing(const SGameMessage &)
{
	return true;
}

bool CMainMenuScreen::OnCloseWindow(const SGameMessage &)
{
	// Without a screen window no box is made and the message is still taken.
	ShowMessageBox(screenWindow, QUIT_QUESTION, QUIT_BOX_ID, 0, QUIT_BOX_BUTTONS);
	return true;
}

// The message name is shared by message boxes, so the box id in the value tells them apart. The
// null command queued for the quit box is what ends the main loop.
bool CMainMenuScreen::OnYes(const SGameMessage &message)
{
	// The answer of another box is taken and ignored.
	if (message.value == QUIT_BOX_ID)
		PushInterfaceCommand(nullptr);
	return true;
}

// Reading finds each field by its chunk number, so a new field needs an unused number and the
// present ones must stay.
int CMainMenuScreen::Serialize(IBinSaver &saver)
{
	saver.AddBase<CBaseScreen>(this);
	saver.Add(2, &nLastTime);
	NWorld::SerializeClock(saver, 3, &ticker);
	saver.AddObj(4, &pScene);
	saver.AddObj(5, &pTracker);
	saver.Add(6, &bSkipCutscene);
	saver.AddObj(7, &pMusic);
	return 0;
}
} // namespace NUI
