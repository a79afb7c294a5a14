/*
 * Builds a screen's views and window tree, passes messages down a fixed chain and draws a frame
 * per active step. Idle messages set screenTime; Step then draws and gives the windows the time
 * since lastStepTime, so messages have to arrive before the step that uses them.
 * CreateScreenWindow has to succeed before windows can be shown, and Draw does nothing without the
 * 2D view. currentCameraView picks the camera view that BindViews hands to the window tree and
 * DrawView renders. The console window may be shared between screens, so the screen on top claims
 * it again on activation or in its step.
 */
#include "screens/base/base_screen.h"

#include <algorithm>
#include <string>

#include "console/console_stream.h"
#include "gfx/device_state.h"
#include "gfx/frame.h"
#include "misc/singletons.h"
#include "render/render_world.h"
#include "scene/records/light_records.h"
#include "scene/view/frame_statistics.h"
#include "screens/base/cursor_interface.h"
#include "screens/base/ui_visitor.h"
#include "screens/boxes/message_box.h"
#include "sound/fm_layer.h"
#include "ui/ml_parser.h"
#include "ui/ui_factory.h"
#include "ui/virtual_screen.h"
#include "ui/widget_interfaces.h"
#include "ui/widget_records.h"
#include "widgets/console_window.h"
#include "widgets/window_3d_object.h"

namespace NUI
{
namespace
{
// The window-objects view's ambient light.
constexpr int32_t WINDOW_OBJECTS_AMBIENT = 4;
// Used only when AttachSharedWindows leaves the screen without a console.
constexpr int32_t CONSOLE_WINDOW_RECORD = 1;
constexpr float OVERLAY_LAYOUT_WIDTH = 1024;

} // namespace

bool IsWireframe()
{
	return NGScene::GetWireframeMode();
}

// The scene's passes switch the fill mode; the interface stays solid.
void SetWireframe(bool on)
{
	NGScene::SetWireframeMode(on);
}

void SCameraView::Init(CSyncSrc<NVisit::IVisObj> *worldSource)
{
	source = worldSource;
	// The game view has to exist before the render world, which is built over it.
	gameView = new NGScene::CGameView();
	renderWorld = worldSource != nullptr ? new NRender::CSetRender(worldSource, gameView) : nullptr;
	aiMap = NAI::CreateAIMap();
	// Skinned collision shapes follow the skeletons the render world draws.
	aiMap->SetSkeletonSource(renderWorld);
	// Without a source aiSync stays unattached, matching the missing render world above.
	if (worldSource != nullptr)
		aiSync.Init(worldSource, aiMap);
}

int SCameraView::Serialize(IBinSaver &saver)
{
	// Reading and writing run through the same calls, so an id has to stay with its field for
	// saves to load.
	saver.AddObj(2, &renderWorld);
	saver.AddObj(3, &gameView);
	saver.AddObj(4, &aiMap);
	saver.AddPtr(6, &source);
	// The AI map's synchronisation is no saved object: attached again to the same source.
	if (saver.IsReading() && source && aiMap)
	{
		// Same order as in Init: the skeleton source is set before the synchronisation is
		// attached.
		aiMap->SetSkeletonSource(renderWorld);
		aiSync.Init(source, aiMap);
	}
	return 0;
}

CBaseScreen::CBaseScreen() : consoleKeyBinding("show_console")
{
	// Handlers are found by message name. One that answers true ends the message's way through
	// ProcessMessage; one that answers false, as PassTime does, lets it go on.
	AddMemFunObserver<CBaseScreen>("showcam", &CBaseScreen::ToggleCameraReadout);
	AddMemFunObserver<CBaseScreen>("showfps", &CBaseScreen::ToggleFps);
	AddMemFunObserver<CBaseScreen>("show_console", &CBaseScreen::ToggleConsole);
	AddMemFunObserver<CBaseScreen>("show_ai_geometry", &CBaseScreen::ToggleAIGeometry);
	AddMemFunObserver<CBaseScreen>("ct_time", &CBaseScreen::PassTime);
	AddMemFunObserver<CBaseScreen>("wireframe", &CBaseScreen::ToggleWireframe);
	AddMemFunObserver<CBaseScreen>("toggle_rp", &CBaseScreen::CycleRenderMode);
	AddMemFunObserver<CBaseScreen>("hide_interface", &CBaseScreen::ToggleInterface);
	AddMemFunObserver<CBaseScreen>("toggle_fog", &CBaseScreen::ToggleFog);
	AddMemFunObserver<CBaseScreen>("dump_memory", &CBaseScreen::DumpMemory);
	AddMemFunObserver<CBaseScreen>(NWorld::PLAYER_LEFT_MESSAGE, &CBaseScreen::ShowPlayerLeft);
	// Kept in the separate container that ProcessMessage asks before the window tree, so no window
	// can take the screenshot key first.
	priorityObservers.AddMemFunObserver<CBaseScreen>("screenshot", &CBaseScreen::TakeScreenshot);
}

// What the screen holds goes in a fixed order: the debug displays first, the
// windows before the views they draw into, the 2D view last but one.
CBaseScreen::~CBaseScreen()
{
	// Empty values are assigned by hand because members left to themselves would be destroyed in
	// reverse order of declaration, which is a different order from this one.
	priorityObservers = NInput::CGMORegContainer();
	floatingIcons = CFloatingIconList();
	tooltip = nullptr;
	aiGeometryView = nullptr;
	windowObjectsView = nullptr;
	aiGeometryObjects.clear();
	camera = nullptr;
	consoleWindow = nullptr;
	screenWindow = nullptr;
	for (SCameraView &view : cameraViews)
	{
		// The AI map goes before the render world that Init gave it as skeleton source.
		view.aiMap = nullptr;
		view.gameView = nullptr;
		view.renderWorld = nullptr;
	}
	cameraViews.clear();
	view2D = nullptr;
}

SCameraView *CBaseScreen::GetCurrentView()
{
	// Answers null for an index outside the list, so callers have to test the result. With one
	// view, index 0 is valid and 1 gives null.
	if (currentCameraView < 0 || currentCameraView >= static_cast<int32_t>(cameraViews.size()))
		return nullptr;
	// Points into the vector: adding or clearing views makes it dangle, so it is fetched anew for
	// each use and not kept.
	return &cameraViews[static_cast<size_t>(currentCameraView)];
}

void CBaseScreen::BindViews()
{
	// Does nothing until there is a screen window. An index without a view binds a null game view
	// and still binds the other two.
	IScreen *screen = GetScreen();
	if (screen == nullptr)
		return;
	SCameraView *view = GetCurrentView();
	screen->SetViews(view2D.GetPtr(), view != nullptr ? view->gameView.GetPtr() : nullptr, windowObjectsView.GetPtr());
}

bool CBaseScreen::CreateScreenWindow(int32_t screenRecord, const nstl::vector<CSyncSrc<NVisit::IVisObj> *> &sources)
{
	// The views come before the windows, because the factory builds the window tree while view2D
	// is the current game view.
	view2D = new NGScene::C2DGameView();
	windowObjectsView = new NGScene::CGameView();
	windowObjectsView->SetAmbientLight(NDb::Get<NDb::SAmbientLight>(WINDOW_OBJECTS_AMBIENT), nullptr);
	cameraViews.clear();
	// One view without a source is made even here, so that index 0 still finds a game view to bind
	// and draw.
	if (sources.empty())
	{
		cameraViews.push_back(SCameraView());
		cameraViews.back().Init(nullptr);
	}
	for (CSyncSrc<NVisit::IVisObj> *source : sources)
	{
		cameraViews.push_back(SCameraView());
		cameraViews.back().Init(source);
	}

	CUIFactory *factory = GetSingleton<CUIFactory>(SINGLETON_ID_UI_FACTORY);
	const NDb::SWindowScreen *record = NDb::Get<NDb::SWindowScreen>(screenRecord);
	// A failure from here on leaves screenWindow untouched, though the new views stay.
	if (factory == nullptr || record == nullptr)
		return false;
	SetCurrentGameView(view2D.GetPtr());
	CObj<IWindow> window = factory->CreateScreen(record, GetGameConsts(), nullptr);
	// The record may build a window that is no IScreen. It is refused before it is stored, since
	// GetScreen would answer null for it.
	if (!window || dynamic_cast<IScreen *>(window.GetPtr()) == nullptr)
		return false;
	screenWindow = window;
	// The views are bound first, because AttachSharedWindows activates the screen window.
	BindViews();
	AttachSharedWindows();

	// Without the shared console of the interface's constants the screen
	// makes one of its own.
	if (!consoleWindow)
	{
		if (const NDb::SWindowConsole *console = NDb::Get<NDb::SWindowConsole>(CONSOLE_WINDOW_RECORD))
		{
			consoleWindow = factory->CreateWindow(console);
			if (consoleWindow)
			{
				screenWindow->AddChild(consoleWindow, true);
				consoleWindow->ResetState();
				DrawConsoleLast();
			}
		}
	}
	tooltip = new CWindowTooltip(CWindowTooltip::SCREEN_RECORD);
	tooltip->SetPriority(CWindowTooltip::SCREEN_PRIORITY);
	screenWindow->AddChild(tooltip, true);
	// Starts hidden, as the tooltip methods take a visible tooltip for one already being shown.
	tooltip->Show(false);
	return true;
}

void CBaseScreen::Activate(bool becomesTop)
{
	// Nothing is done for a screen that is not becoming the top, or whose window tree is not built
	// yet.
	if (becomesTop && screenWindow && IsValid(screenWindow))
	{
		BindViews();
		AttachSharedWindows();
	}
}

// The console, debug and statistics windows are one set for every screen:
// the screen on top takes them into its tree, so the console's lines and
// history go with the player from screen to screen.
void CBaseScreen::AttachSharedWindows()
{
	IScreen *screen = GetScreen();
	if (screen == nullptr)
		return;
	screen->Activate(true);
	IDebugWindows *debug = dynamic_cast<IDebugWindows *>(GetSingleton(IDebugWindows::SINGLETON_ID));
	// With no shared console the present consoleWindow is kept, which lets CreateScreenWindow see
	// whether it has to make its own.
	if (IWindow *console = debug != nullptr ? debug->GetConsoleWindow() : nullptr)
	{
		consoleWindow = console;
		DrawConsoleLast();
	}
}

bool CBaseScreen::HoldsNoSharedConsole() const
{
	// True only if a shared console exists and hangs under another root than this screen's window.
	// Without any shared console the answer is false, so Step does not try to attach again every
	// frame.
	if (!screenWindow || !IsValid(screenWindow))
		return false;
	IDebugWindows *debug = dynamic_cast<IDebugWindows *>(GetSingleton(IDebugWindows::SINGLETON_ID));
	auto *console = dynamic_cast<CWindow *>(debug != nullptr ? debug->GetConsoleWindow() : nullptr);
	return console != nullptr && console->GetRoot() != dynamic_cast<CWindow *>(screenWindow.GetPtr());
}

void CBaseScreen::RebindViews()
{
	BindViews();
}

bool CBaseScreen::ProcessMessage(const SGameMessage &message)
{
	// The idle message carries the clock. It is not consumed here and goes on down the chain.
	if (message.kind == GMK_IDLE)
		screenTime = message.time;
	// Asked before everything else, so no window can take the console key. If ToggleConsole finds
	// no screen or console it answers false and the message continues.
	if (consoleKeyBinding.Matches(message) && ProcessEvent(message, this))
		return true;
	// The cursor's answer is dropped, so it follows the mouse even when a window handles the same
	// message.
	if (ICursor *cursor = GetCursor())
		cursor->ProcessMessage(message);
	if (priorityObservers.ProcessEvent(message, this))
		return true;
	if (screenWindow && screenWindow->ProcessMessage(message))
		return true;
	return ProcessEvent(message, this);
}

void CBaseScreen::Step(bool active)
{
	// Only the top screen steps. Most screens do nothing when they become the
	// top again, so the one coming back from a screen that took the shared
	// windows into its tree takes them back here.
	if (HoldsNoSharedConsole())
		AttachSharedWindows();
	// Leaving early keeps lastStepTime, so the time is not lost: with a last step at 1000, a
	// skipped one at 1040 and a drawn one at 1080, the windows get 80.
	if (!active || !NGfx::IsDeviceReady())
		return;
	if (ICursor *cursor = GetCursor())
		cursor->Step(active);
	// Both hooks are empty in the base. Derived screens bring their panels and cursor up to date
	// here, before the virtual Draw shows them.
	UpdateInterface();
	UpdateCursorMode();
	Draw(active);
	NGScene::EndFrame();
	NFMSound::Update();
	// Runs after the drawing, so what the windows change here shows in the next frame.
	if (screenWindow)
		screenWindow->Segment(static_cast<int32_t>(screenTime - lastStepTime));
	lastStepTime = screenTime;
}

void CBaseScreen::UpdateCamera(NGScene::SDrawRequest *request, const CVec2 &projectionCentre)
{
	// Without a 2D view the size falls back to a 4:3 shape.
	request->screen = view2D ? view2D->GetScreenSize() : CVec2(4, 3);
	if (!camera)
	{
		// A fixed perspective at the origin.
		request->camera = SHMatrix::Identity();
		request->fovDegrees = 90;
		request->nearZ = 0.1f;
		request->farZ = 100;
		return;
	}
	// The camera has to be moved to the screen's time and given its centre before its matrix is
	// read, or the request would hold the previous state.
	camera->Update(screenTime);
	camera->SetProjCenter(projectionCentre);
	request->camera = camera->GetViewMatrix();
	request->fovDegrees = camera->GetFOV();
	camera->GetNearFar(&request->nearZ, &request->farZ);
}

void CBaseScreen::DrawView(const NGScene::SDrawRequest &request, uint32_t time)
{
	SCameraView *view = GetCurrentView();
	if (view == nullptr)
		return;
	// Updated in every AI geometry mode, even when the game view itself is not the one drawn.
	if (view->renderWorld)
		view->renderWorld->Update(&request.camera, time);
	// Each view clears to its own background.
	NGScene::CGameView *drawn = aiGeometryMode == 2 && aiGeometryView ? aiGeometryView.GetPtr() : view->gameView.GetPtr();
	// Mode 2 draws the separate geometry view. In mode 1 ToggleAIGeometry puts the hulls into the
	// game view itself, so that one is drawn.
	if (drawn == nullptr)
		return;
	// A copy, because the clear colour differs per view and the caller's request is const.
	NGScene::SDrawRequest draw = request;
	const CVec3 &background = drawn->GetBackgroundColour();
	draw.clearColour = NGfx::PackColor(CVec4(background.x, background.y, background.z, 1.0f));
	drawn->Draw(draw);
}

void CBaseScreen::DrawOverlayText(CUIVisitor *visitor, const nstl::wstring &text, const CVec2 &position)
{
	CObj<CML> markup = CreateCML();
	markup->SetText(text);
	// The width sets where lines wrap; the text is cut to the virtual screen only when drawn.
	markup->Parse(static_cast<int32_t>(OVERLAY_LAYOUT_WIDTH));
	visitor->DrawText(markup, position, CTRect<float>(0, 0, VIRTUAL_WIDTH, VIRTUAL_HEIGHT));
}

SFrameStatistics CBaseScreen::GatherFrameStatistics() const
{
	NGScene::SFrameStats frame;
	NGScene::GetFrameStats(&frame);
	SFrameStatistics stats;
	stats.vertices = frame.vertices;
	stats.triangles = frame.triangles;
	stats.counters[0] = frame.drawCalls;
	stats.counters[1] = frame.particles;
	stats.counters[2] = frame.particleQuads;
	stats.frameTime = frame.frameTime;
	// The source fields are numbers: zero becomes false, anything else true.
	stats.staticGeometryTrashing = frame.staticGeometryTrashing != 0;
	stats.textureCacheTrashing = frame.textureCacheTrashing != 0;
	stats.transparentCacheTrashing = frame.transparentCacheTrashing != 0;
	stats.lightmapBufferTrashing = frame.lightmapBufferTrashing != 0;
	stats.dynamicGeometryTrashing = frame.dynamicGeometryTrashing != 0;
	stats.pointLights = frame.pointLights;
	return stats;
}

nstl::wstring CBaseScreen::GetStatisticsText() const
{
	return FormatStatisticsOverlay(GatherFrameStatistics(), static_cast<double>(NGScene::GetRecentTextureBytes()));
}

nstl::wstring CBaseScreen::GetCameraText() const
{
	const SCameraPlacement *placement = camera ? camera->GetPlacement() : nullptr;
	if (placement == nullptr)
		return nstl::wstring();
	// The formatter gets a bare array, so the order alone tells the values apart: the target point
	// starts at index 5.
	const float values[8] = {placement->distance, placement->pitch, placement->yaw, placement->roll, placement->fov,
		placement->target.x, placement->target.y, placement->target.z};
	return FormatCameraReadout(values);
}

void CBaseScreen::Draw(bool active)
{
	// Tested here as well as in Step, because ToggleInterface calls Draw directly.
	if (!active || !NGfx::IsDeviceReady() || !view2D)
		return;
	CUIVisitor visitor(view2D, view2D->GetScreenSize());
	if (showFps)
		DrawOverlayText(&visitor, GetStatisticsText(), CVec2(5, 35));
	if (showCamera && camera)
		DrawOverlayText(&visitor, GetCameraText(), CVec2(920, 35));
	// Sends out the 2D queued so far. Without this the windows would not yet be beneath the models
	// drawn next.
	view2D->Flush();
	// The models shown in windows, over the windows that hold them.
	DrawWindowObjects();
	notice.Draw(screenTime, &visitor);
	if (tooltip && tooltip->IsVisible())
		tooltip->Draw(&visitor);
	// The console over all of the screen, only the cursor over it.
	if (NWidgets::CWindowConsole *console = DrawConsoleLast())
		console->DrawLast(&visitor);
	if (ICursor *cursor = GetCursor())
		cursor->Draw(&visitor);
	// Sends out what was queued after the models: the notice, tooltip, console and cursor.
	view2D->Flush();
}

NWidgets::CWindowConsole *CBaseScreen::DrawConsoleLast() const
{
	// The cast gives null both for a missing console and for a window of another class. The flag
	// is set on every call, so a console that was just created, attached or loaded gets it too.
	auto *console = dynamic_cast<NWidgets::CWindowConsole *>(consoleWindow.GetPtr());
	if (console != nullptr)
		console->SetDrawnLast(true);
	return console;
}

bool CBaseScreen::ShowPlayerLeft(const SGameMessage &message)
{
	nstl::wstring text(u"<center>Player ");
	// The decimal digits are plain ASCII, so widening them one by one is enough: 12 becomes the
	// two characters 1 and 2.
	for (char digit : std::to_string(message.value))
		text.push_back(static_cast<char16_t>(digit));
	text += u" has left the game.<br>The game goes on without that player.";
	ShowMessageBox(screenWindow, text, 0, 0, CWindowMessageBox::BUTTON_OK);
	return true;
}

void CBaseScreen::RunSegmentsToScreenTime(NWorld::ITransceiver *transceiver) const
{
	if (!IsValid(transceiver))
		return;
	// The clock is moved first, since it decides how many segments may run. The loop then catches
	// up with all of them before the network is served.
	transceiver->AdvanceClock(true, screenTime);
	// The call needs somewhere to write; the value is not used here.
	uint32_t end = 0;
	while (transceiver->CanRunSegment(&end))
		transceiver->RunSegment();
	transceiver->ProcessNetwork();
}

void CBaseScreen::DrawWindowObjects()
{
	if (view2D)
		NWidgets::DrawWin3DObjects(windowObjectsView, view2D->GetScreenSize());
}

void CBaseScreen::BeginView2D()
{
	// Mode 0 blends by the pictures' alpha: the glyphs and window pictures are
	// not premultiplied (mode 1 would draw them as solid cells).
	if (view2D)
		view2D->BeginScreen(0);
}

void CBaseScreen::DrawRectangle(float left, float top, float right, float bottom)
{
	if (!view2D)
		return;
	CUIVisitor visitor(view2D, view2D->GetScreenSize());
	SRectList rects;
	// Takes a corner and a size, not two corners: 10, 20, 110, 70 becomes a rectangle at 10, 20
	// that is 100 wide and 50 high.
	rects.Add(left, top, right - left, bottom - top, 0, 0, 256, 256, 0xFFFFFFFFu);
	visitor.DrawShape(rects, CVec2(0, 0), CTRect<float>(0, 0, VIRTUAL_WIDTH, VIRTUAL_HEIGHT), 1.0f);
}

bool CBaseScreen::IsCursorOverWindow()
{
	ICursor *cursor = GetCursor();
	if (cursor == nullptr || !screenWindow)
		return false;
	// The cursor reports pixels, while the windows are laid out in virtual units.
	return screenWindow->IsPointOverChild(ScreenToVirtualPoint(cursor->GetPosition()));
}

bool CBaseScreen::ShowTooltipAt(const CVec2 &point)
{
	return ShowWindowTooltipAt(screenWindow, point);
}

bool CBaseScreen::ShowWindowTooltipAt(IWindow *window, const CVec2 &point)
{
	if (!tooltip)
		return false;
	// A tooltip that is up is neither moved nor given new content; it has to be hidden before
	// another can show.
	if (tooltip->IsVisible())
		return true;
	return window != nullptr && ShowWindowTooltip(tooltip, window, ScreenToVirtualPoint(point));
}

bool CBaseScreen::ShowObjectTooltipAt(
	CObjectBase *object, const CVec2 &point, NWorld::IAdvMapHero *selected, NWorld::IPlayer *player)
{
	if (!tooltip)
		return false;
	if (tooltip->IsVisible())
		return true;
	return ShowObjectTooltip(tooltip, object, ScreenToVirtualPoint(point), selected, player);
}

void CBaseScreen::ShowTooltipText(const nstl::wstring &text, const CVec2 &point)
{
	if (tooltip)
		tooltip->ShowText(text, ScreenToVirtualPoint(point));
}

void CBaseScreen::ShowTooltipTitle(const nstl::wstring &title, const nstl::wstring &text, const CVec2 &point)
{
	// The prefix is markup, so the title is read as markup too. The third text is left empty.
	if (tooltip)
		tooltip->ShowTexts(nstl::wstring(u"<center><font face=Impact size=24>") + title, text, nstl::wstring(), point);
}

void CBaseScreen::HideTooltip()
{
	if (tooltip && tooltip->IsVisible())
		tooltip->RequestHide();
}

int CBaseScreen::Serialize(IBinSaver &saver)
{
	// The observers are not saved: the constructor registers them again. Ids run from 2 because a
	// derived screen nests this part as chunk 1.
	saver.Add(2, &showFps);
	saver.Add(3, &showCamera);
	saver.AddObj(4, &view2D);
	saver.AddVector(5, &cameraViews);
	saver.AddObj(6, &screenWindow);
	saver.AddObj(7, &consoleWindow);
	// The console has just been replaced by the loaded one, so it is told again that it is drawn
	// last.
	if (saver.IsReading())
		DrawConsoleLast();
	saver.AddObj(8, &camera);
	saver.AddObjVector(9, &aiGeometryObjects);
	saver.Add(10, &currentCameraView);
	saver.Add(11, &screenTime);
	saver.Add(12, &lastStepTime);
	saver.AddObj(13, &windowObjectsView);
	saver.Add(14, &interfaceVisible);
	saver.Add(15, &cursorShape);
	saver.AddObj(16, &aiGeometryView);
	saver.Add(17, &aiGeometryMode);
	saver.AddObj(18, &tooltip);
	floatingIcons.AddTo(saver, 19);
	return 0;
}

bool CBaseScreen::IsSoundAfterLoad()
{
	// The tooltip needs the cast because the braced list must have one element type. The first
	// tree that fails ends the check.
	for (IWindow *root : {screenWindow.GetPtr(), consoleWindow.GetPtr(), static_cast<IWindow *>(tooltip.GetPtr())})
		if (!IsSoundWindowTree(dynamic_cast<CWindow *>(root)))
			return false;
	return true;
}

bool PushInitialisedScreen(IInterfaceBase *screen, bool initialised, const char *screenName)
{
	// Holds a reference for the length of the call, so a screen that is not pushed is released on
	// return if nobody else holds it.
	CObj<IInterfaceBase> hold = screen;
	if (screen != nullptr && initialised)
	{
		PushScreen(screen);
		return true;
	}
	// Reached for a null screen as well as for a failed initialisation. A null name prints as
	// empty quotes.
	GetConsoleOut() << EConsoleColor::Red << "screen \"" << (screenName != nullptr ? screenName : "") << "\" could not be initialised"
					<< CConsoleStream::EndLine;
	return false;
}
} // namespace NUI
