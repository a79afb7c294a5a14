#pragma once
// The base of every screen on the shell's stack. It owns what a screen needs
// to be shown and driven: the 2D view its windows draw into, one camera view
// per world source (a game view, the render world that fills it and the AI
// map beside it), a game view for 3D objects inside windows, the camera, the
// window tree with the console and tooltip windows, and the debug keys with
// their overlays. It routes a frame's messages (console key, cursor, priority
// observers, window tree, the screen's own observers) and runs the frame step
// (cursor, panels, drawing, present, sound, window effectors).
//
// A concrete screen supplies the destruction of its contents and its save
// (the base part first as chunk 1), calls CreateScreenWindow once, sets its
// camera, registers its observers and draws its 3D view and windows in Draw
// before calling the base's.
#include <cstdint>

#include "ai/ai_map.h"
#include "fileio/bin_saver.h"
#include "main/game_messages.h"
#include "main/screen_stack.h"
#include "misc/nstl/list.h"
#include "misc/nstl/vector.h"
#include "render/render_world.h"
#include "scene/view/game_view.h"
#include "scene2d/icon_outliner.h"
#include "scene2d/scene_2d.h"
#include "screens/boxes/tooltip_window.h"
#include "screens/cameras/camera.h"
#include "screens/base/notice_text.h"
#include "screens/base/screen_overlays.h"
#include "ui/window.h"
#include "ui/window_interfaces.h"
#include "world/state/sync_source.h"
#include "world/state/transceiver_interface.h"
#include "world/state/vis_obj.h"

namespace NWidgets
{
class CWindowConsole;
}

namespace NUI
{
class CUIVisitor;

// One world view of a screen.
struct SCameraView
{
	// Null for a view built without a synchronisation source.
	CObj<NRender::IRenderWorld> renderWorld;
	CObj<NGScene::CGameView> gameView;
	CObj<NAI::CAIMap> aiMap;
	NAI::CAIMapSyncDst aiSync;
	// The source the AI map follows; the synchronisation is attached again after loading.
	CPtr<CSyncSrc<NVisit::IVisObj>> source;

	// A new game view, a render world over the source and an AI map fed from it.
	void Init(CSyncSrc<NVisit::IVisObj> *worldSource);
	// Chunks 2 render world, 3 game view, 4 AI map, 6 source.
	int Serialize(IBinSaver &saver);
};

// An icon that rises and fades over a world point.
struct SFloatingIcon
{
	// May lie in the future: the icon fades in until then.
	uint32_t startTime = 0;
	CVec3 position;
	// Total displacement over the icon's life, in fractions of the screen width and height.
	CVec2 drift;
	int32_t duration = 0;
	CObj<NGScene::CIconOutliner> icon;

	int Serialize(IBinSaver &saver);
};

// Where and how one floating icon is drawn at a time.
struct SFloatingIconFrame
{
	CVec2 point;
	// All four channels of the drawn colour.
	int32_t opacity = 0;
};

class CFloatingIconList
{
public:
	void Add(uint32_t startTime, const CVec3 &position, const CVec2 &drift, int32_t duration, NGScene::CIconOutliner *icon);
	// True when no icon started later than now - span.
	bool NoneStartedWithin(uint32_t now, uint32_t span) const;
	// Drops the icons whose life is over; draws the others whose point the camera sees.
	void Draw(uint32_t now, CUIVisitor *visitor, const NGScene::SDrawRequest &camera);
	int GetCount() const { return static_cast<int>(icons.size()); }
	// The icons as one list chunk of the saver.
	void AddTo(IBinSaver &saver, uint8_t id) { saver.AddList(id, &icons); }

private:
	nstl::list<SFloatingIcon> icons;
};
// The drawing of an icon whose projected point is given; false once its life is over.
bool ComputeFloatingIconFrame(const SFloatingIcon &icon, uint32_t now, const CVec2 &projected, const CVec2 &screenSize,
	SFloatingIconFrame *frame);
// Draws the icon where and as opaque as the frame says.
void DrawFloatingIconFrame(CUIVisitor *visitor, NGScene::CIconOutliner *icon, const SFloatingIconFrame &frame);

class CBaseScreen : public IInterfaceBase, public NInput::CGMORegContainer
{
public:
	CBaseScreen();
	~CBaseScreen() override;

	// IInterfaceBase
	void Activate(bool becomesTop) override;
	void Step(bool active) override;
	bool ProcessMessage(const SGameMessage &message) override;
	void RebindViews() override;
	// Added by the screens.
	virtual void UpdateCursorMode() {}
	virtual void UpdateInterface() {}
	// The final layer: overlays, window 3D objects, cursor and tooltip.
	virtual void Draw(bool active);

	CObjectBase *Clone() const override { return nullptr; }

	// Builds the views and the window tree from a NDb::SWindowScreen record;
	// one camera view per source (one without a render world when there is
	// none). False, with nothing of the tree kept, when the record is missing
	// or builds no screen window.
	bool CreateScreenWindow(int32_t screenRecord, const nstl::vector<CSyncSrc<NVisit::IVisObj> *> &sources);
	// The projection of the current view into request: the camera's, or a
	// fixed perspective without one.
	void UpdateCamera(NGScene::SDrawRequest *request, const CVec2 &projectionCentre);
	ICamera *GetCamera() const { return camera.GetPtr(); }
	void SetCamera(ICamera *newCamera) { camera = newCamera; }
	// Updates the current camera view's render world and draws the view.
	void DrawView(const NGScene::SDrawRequest &request, uint32_t time);
	// Begins the 2D frame the screen's windows draw into, alpha-blended over the 3D view.
	void BeginView2D();
	// The window 3D objects over the windows that hold them (the base Draw does it).
	void DrawWindowObjects();
	// A white opaque rectangle in virtual units, cut to the virtual screen.
	void DrawRectangle(float left, float top, float right, float bottom);
	// The cursor lies over a visible child of the screen window.
	bool IsCursorOverWindow();

	// Tooltips. Points are screen pixels, turned into virtual units for the
	// tooltip window. The first three answer true at once while a tooltip is up.
	bool ShowTooltipAt(const CVec2 &point);
	bool ShowWindowTooltipAt(IWindow *window, const CVec2 &point);
	bool ShowObjectTooltipAt(CObjectBase *object, const CVec2 &point, NWorld::IAdvMapHero *selected, NWorld::IPlayer *player);
	void ShowTooltipText(const nstl::wstring &text, const CVec2 &point);
	// The title in the title face, then the second text; the point is used as given.
	void ShowTooltipTitle(const nstl::wstring &title, const nstl::wstring &text, const CVec2 &point);
	void HideTooltip();

	// Debug switches and what the base keeps (saved with the screen).
	bool IsShowingFps() const { return showFps; }
	bool IsShowingCamera() const { return showCamera; }
	bool IsInterfaceVisible() const { return interfaceVisible; }
	int32_t GetAIGeometryMode() const { return aiGeometryMode; }
	int GetAIGeometryObjectCount() const { return static_cast<int>(aiGeometryObjects.size()); }
	NGScene::CGameView *GetAIGeometryView() const { return aiGeometryView.GetPtr(); }
	uint32_t GetScreenTime() const { return screenTime; }
	// Runs the game's segments up to the screen's time and serves the
	// network: the step of a screen that only watches the game go on.
	void RunSegmentsToScreenTime(NWorld::ITransceiver *transceiver) const;
	uint32_t GetLastStepTime() const { return lastStepTime; }
	int32_t GetCursorShape() const { return cursorShape; }
	int32_t GetCurrentCameraView() const { return currentCameraView; }
	int GetCameraViewCount() const { return static_cast<int>(cameraViews.size()); }
	SCameraView *GetCameraView(int index) { return &cameraViews[static_cast<size_t>(index)]; }
	IWindow *GetScreenWindow() const { return screenWindow.GetPtr(); }
	IScreen *GetScreen() const { return dynamic_cast<IScreen *>(screenWindow.GetPtr()); }
	IWindow *GetConsoleWindow() const { return consoleWindow.GetPtr(); }
	CWindowTooltip *GetTooltipWindow() const { return tooltip.GetPtr(); }
	NGScene::C2DGameView *GetView2D() const { return view2D.GetPtr(); }
	NGScene::CGameView *GetWindowObjectsView() const { return windowObjectsView.GetPtr(); }
	CFloatingIconList &GetFloatingIcons() { return floatingIcons; }
	// A short notice over the screen that holds nothing up (see CNoticeText).
	void ShowNoticeText(const nstl::wstring &text) { notice.Show(text, screenTime); }
	// A notice that stays until it is replaced or dropped (see CNoticeText::Hold).
	void HoldNoticeText(const nstl::wstring &text) { notice.Hold(text); }
	void DropNoticeText() { notice.Drop(); }
	const CNoticeText &GetNoticeText() const { return notice; }
	NInput::CGMORegContainer &GetPriorityObservers() { return priorityObservers; }
	// The figures the statistics overlay shows: the frame's so far, the last frame's time.
	SFrameStatistics GatherFrameStatistics() const;
	// The texts of the overlays as drawn now; the readout is empty without a camera.
	nstl::wstring GetStatisticsText() const;
	nstl::wstring GetCameraText() const;

	// The base part: chunks 2 to 19; a derived screen nests it as chunk 1 (AddBase).
	int Serialize(IBinSaver &saver) override;
	// The screen's window trees (its windows, the console, the tooltip) are trees.
	bool IsSoundAfterLoad() override;

protected:
	// The debug keys.
	bool ToggleCameraReadout(const SGameMessage &message);
	bool ToggleFps(const SGameMessage &message);
	bool ToggleConsole(const SGameMessage &message);
	// The console window, told that this screen draws it after everything
	// else (null when the console is not the console widget).
	NWidgets::CWindowConsole *DrawConsoleLast() const;
	void AttachSharedWindows();
	bool HoldsNoSharedConsole() const;
	bool ToggleAIGeometry(const SGameMessage &message);
	bool PassTime(const SGameMessage &message);
	bool TakeScreenshot(const SGameMessage &message);
	bool ToggleWireframe(const SGameMessage &message);
	bool CycleRenderMode(const SGameMessage &message);
	bool ToggleInterface(const SGameMessage &message);
	bool ToggleFog(const SGameMessage &message);
	bool DumpMemory(const SGameMessage &message);
	// Another player of a network game has left: a box says so.
	bool ShowPlayerLeft(const SGameMessage &message);

	SCameraView *GetCurrentView();
	void BindViews();
	void DrawOverlayText(CUIVisitor *visitor, const nstl::wstring &text, const CVec2 &position);

	NInput::CGMOBinding consoleKeyBinding;
	bool showFps = false;
	bool showCamera = false;
	CObj<NGScene::C2DGameView> view2D;
	nstl::vector<SCameraView> cameraViews;
	CObj<IWindow> screenWindow;
	CObj<IWindow> consoleWindow;
	// The camera of the current view; set by the derived screen.
	CObj<ICamera> camera;
	nstl::vector<CObj<CObjectBase>> aiGeometryObjects;
	int32_t currentCameraView = 0;
	uint32_t screenTime = 0;
	uint32_t lastStepTime = 0;
	CObj<NGScene::CGameView> windowObjectsView;
	bool interfaceVisible = true;
	int32_t cursorShape = 71;
	CObj<NGScene::CGameView> aiGeometryView;
	int32_t aiGeometryMode = 0;
	CObj<CWindowTooltip> tooltip;
	CFloatingIconList floatingIcons;
	NInput::CGMORegContainer priorityObservers;
	// Not saved: see CNoticeText.
	CNoticeText notice;
};

// Pushes a screen whose initialisation succeeded; otherwise writes a console
// line naming it and drops it. Answers whether it was pushed.
bool PushInitialisedScreen(IInterfaceBase *screen, bool initialised, const char *screenName);
// The scene's wireframe switch.
bool IsWireframe();
void SetWireframe(bool on);
} // namespace NUI
