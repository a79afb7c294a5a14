/*
 * Runs the town screen: it builds the windows, lists, camera and views, answers the buttons,
 * advances the world and draws the result. Init stores the world, player and transceiver first,
 * because the town is reached through the player each time it is needed. Step sets the buttons
 * from the building levels, runs the waiting segments and then follows the town if it was opened
 * anew. Draw layers scene, veil, previews and windows in that order. bBuildMode is the state
 * shared by clicks, Step and Draw, and the world is changed by commands on the transceiver.
 */
#include "screens/town/town_screen.h"

#include "console/console_buffer.h"
#include "console/console_stream.h"
#include "gfx/frame.h"
#include "misc/geometry_random.h"
#include "screens/base/cursor_interface.h"
#include "screens/base/screen_notice.h"
#include "screens/base/ui_visitor.h"
#include "screens/cameras/camera_configurators.h"
#include "screens/cameras/camera_factory.h"
#include "screens/commands/town_screen_commands.h"
#include "screens/town/mage_guild.h"
#include "screens/town/town_texts.h"
#include "screens/town/town_music.h"
#include "ui/virtual_screen.h"
#include "world/advmap/town_view_commands.h"
#include "world/records/db_arena.h"

namespace NUI
{
namespace
{
const char *const PANEL_BUTTONS[] = {"EnterHall", "EnterFort", "HireAll", "EnterTavern", "EnterMarket", "EnterMagicGuild", "ExitTown"};
// The buttons build mode turns off, beside the lists and "EnterHall".
const char *const BUILD_MODE_OFF[] = {"EnterMagicGuild", "EnterTavern", "EnterMarket", "EnterFort", "HireAll"};
// A button enabled while its building has a level above 0.
struct SBuildingButton
{
	const char *szBuilding;
	const char *szButton;
};
// A building the town does not list leaves its button as it was.
const SBuildingButton BUILDING_BUTTONS[] = {
	{"mage_guild", "EnterMagicGuild"}, {"tavern", "EnterTavern"}, {"marketplace", "EnterMarket"}};
constexpr int32_t DESCRIPTION_MARGIN = 16;

CVec2 UnpackPoint(int32_t value)
{
	return CVec2(static_cast<float>(NInput::GetPackedMouseX(value)), static_cast<float>(NInput::GetPackedMouseY(value)));
}
} // namespace

// A start of 0 means the clock has not started yet. The first GetValue sets it, so the caller
// needs no time here.
void SDimFade::Restart(float duration, float from, float to)
{
	fStart = 0;
	fDuration = duration;
	fFrom = from;
	fTo = to;
}

// The time is in milliseconds and the duration in seconds, hence the factor 0.001. A fade from 1
// to 0.5 over 0.5 seconds, started at 1000, has k = 250 / 0.5 * 0.001 = 0.5 at time 1250 and gives
// 0.75.
float SDimFade::GetValue(uint32_t time)
{
	const float now = static_cast<float>(time);
	if (fStart == 0)
		fStart = now;
	// A duration of zero gives the end value at once and avoids the division.
	const float k = fDuration > 0 ? (now - fStart) / fDuration * 0.001f : 1.0f;
	if (k >= 1)
		return fTo;
	return (1 - k) * fFrom + k * fTo;
}

CTownScreen::CTownScreen()
{
	// The screen hands itself over as the context, which OnBuildAllCommand casts back.
	cmdBuildAll = std::make_unique<NGlobal::CCommandHolder>("build_all", &CTownScreen::OnBuildAllCommand, this);
	priorityObservers.AddMemFunObserver<CTownScreen>("win_right_button_up", &CTownScreen::OnRightButtonUp);
	priorityObservers.AddMemFunObserver<CTownScreen>("win_right_button_down", &CTownScreen::OnRightButtonDown);
	AddMemFunObserver<CTownScreen>("enter_hall", &CTownScreen::OnEnterHall);
	AddMemFunObserver<CTownScreen>("enter_old_hall", &CTownScreen::OnEnterOldHall);
	AddMemFunObserver<CTownScreen>("enter_fort", &CTownScreen::OnEnterFort);
	AddMemFunObserver<CTownScreen>("enter_magic_guild", &CTownScreen::OnEnterMagicGuild);
	// The message is taken but has no effect.
	AddMemFunObserver<CTownScreen>("enter_market", &CTownScreen::OnNothing);
	AddMemFunObserver<CTownScreen>("enter_tavern", &CTownScreen::OnEnterTavern);
	AddMemFunObserver<CTownScreen>("hire_all", &CTownScreen::OnHireAll);
	AddMemFunObserver<CTownScreen>("win_left_button_down", &CTownScreen::OnLeftButtonDown);
	AddMemFunObserver<CTownScreen>("win_mouse_move", &CTownScreen::OnMouseMove);
	AddMemFunObserver<CTownScreen>("close_window", &CTownScreen::OnCloseWindow);
	AddMemFunObserver<CTownScreen>("MB_Yes", &CTownScreen::OnYes);
}

CTownScreen::~CTownScreen() = default;

// Checks the player before the town, so callers need to test only for null. The pointer is fetched
// anew on each call, since the player's open town can change or close while the screen lives.
NWorld::ITown *CTownScreen::GetTown() const
{
	NWorld::ITown *town = IsValid(pPlayer) ? pPlayer->GetTown() : nullptr;
	return IsValid(town) ? town : nullptr;
}

NWorld::IAdvMapTown *CTownScreen::GetMapTown() const { return GetOpenMapTown(pPlayer); }

bool CTownScreen::Init(NWorld::IWorld *world, NWorld::IPlayer *player, NWorld::ITransceiver *transceiver)
{
	pWorld = world;
	pPlayer = player;
	pTransceiver = transceiver;
	NWorld::ITown *town = GetTown();
	nstl::vector<CSyncSrc<NVisit::IVisObj> *> sources;
	// Without a town the list still gets one source, a null one.
	sources.push_back(town != nullptr ? town->GetSyncSource() : nullptr);
	if (!CreateScreenWindow(SCREEN_RECORD, sources))
		return false;

	pDescription = new NGScene::CIconOutliner();
	SetDescription(nstl::wstring());
	pDescriptionView = screenWindow->GetChild("BuildingDesc", true);
	if (pDescriptionView)
	{
		// The placeholder window gives only the place of the text and is then hidden. The margin
		// is added on each side alike, so the centre that Draw uses does not move.
		const CTRect<int32_t> rect = pDescriptionView->GetPlacementRect();
		descriptionRect = CTRect<int32_t>(rect.left - DESCRIPTION_MARGIN, rect.top - DESCRIPTION_MARGIN,
			rect.right + DESCRIPTION_MARGIN, rect.bottom + DESCRIPTION_MARGIN);
		pDescriptionView->Show(false);
	}
	// On a new screen the camera does not exist yet, so this first call picks no building and only
	// sets the cursor.
	UpdateInterface();
	SetupViews();

	// Gives null when the layout lacks the placeholder, which is why the lists are tested before
	// each use. SetNotify sends their clicks to OnChildClick.
	auto makeList = [&](const char *name, int32_t layout) -> CObj<NWidgets::CWindowHeroTownList> {
		IWindow *placeholder = screenWindow->GetChild(name, true);
		if (placeholder == nullptr)
			return nullptr;
		CObj<NWidgets::CWindowHeroTownList> list = new NWidgets::CWindowHeroTownList(layout);
		list->Init(placeholder);
		list->SetNotify(this);
		return list;
	};
	heroList = makeList("HeroList", 1);
	garrisonList = makeList("GarHero", 1);
	townList = makeList("TownList", 2);
	// The lists must exist by now; both calls skip a list that is null.
	RefreshHeroLists();
	RefreshTownList();

	for (const char *name : PANEL_BUTTONS)
		if (IWindow *button = screenWindow->GetChild(name, true))
			button->SetState(PANEL_BUTTON_STATE);
	InitResourceBar(&resourceBar, screenWindow->GetChild("resource-bar", true));
	InitResourceBar(&costBar, screenWindow->GetChild("cost-bar", true));
	return true;
}

// Sets up what depends on the open town's arena: light, wind, the preview view, the camera and the
// music. Init calls it once and FollowOpenTown again for a reopened town, so it must replace the
// old objects and not add to them. Parts whose source is missing are skipped.
void CTownScreen::SetupViews()
{
	NWorld::ITown *town = GetTown();
	NDb::SArenaDesc *arena = town != nullptr ? town->GetArenaDesc() : nullptr;
	SCameraView *view = GetCurrentView();
	if (arena != nullptr && view != nullptr && view->gameView && view->renderWorld)
	{
		// One of the arena's ambient lights is chosen at random for the scene.
		CallWithRandomElement(arena->ambientLights, static_cast<CFuncBase<uint32_t> *>(view->renderWorld->GetTime()),
			view->gameView.GetPtr(), &NGScene::CGameView::SetAmbientLight);
		view->renderWorld->SetWind(arena->wind);
	}
	// Build mode's previews lie in a view of their own, lit by a second draw from the same lights.
	pPreviewView = new NGScene::CGameView();
	if (arena != nullptr && view != nullptr && view->renderWorld)
		CallWithRandomElement(arena->ambientLights, static_cast<CFuncBase<uint32_t> *>(view->renderWorld->GetTime()),
			pPreviewView.GetPtr(), &NGScene::CGameView::SetAmbientLight);
	camera = CreateCamera(CAMERA_ORBIT, 1.0f);
	if (camera)
	{
		// Without a configurator the camera stays as CreateCamera made it.
		CObj<ICameraConfigurator> configurator = CTownCameraConfigurator::Create(arena);
		if (configurator)
			configurator->Configure(camera);
	}
	// The sound scene is reached through CSetRender; with another kind of render world there is no
	// music.
	auto *render = view != nullptr ? dynamic_cast<NRender::CSetRender *>(view->renderWorld.GetPtr()) : nullptr;
	if (arena != nullptr && render != nullptr)
		pMusic = PlayTownMusic(render->GetSoundSceneObject(), arena->music.GetPtr(), IsValid(pWorld) ? pWorld->GetWorldTime() : 0);
}

// ---- Buttons and messages ---------------------------------------------------------------

bool CTownScreen::IsButtonEnabled(const char *name) const
{
	IWindow *button = screenWindow ? screenWindow->GetChild(name, true) : nullptr;
	return button != nullptr && button->IsEnabled();
}

void CTownScreen::EnableButton(const char *name, bool enable)
{
	if (IWindow *button = screenWindow ? screenWindow->GetChild(name, true) : nullptr)
		button->Enable(enable);
}

// Null when no box is open. Clicks and the cursor use this to leave the buildings alone while a
// question waits.
IWindow *CTownScreen::FindMessageBox() const
{
	return screenWindow ? screenWindow->GetChild("MessageBox", true) : nullptr;
}

bool CTownScreen::OnRightButtonUp(const SGameMessage &)
{
	HideTooltip();
	return true;
}

bool CTownScreen::OnRightButtonDown(const SGameMessage &message) { return ShowTooltipAt(UnpackPoint(message.value)); }

bool CTownScreen::OnEnterHall(const SGameMessage &)
{
	// Step disables this button during build mode, so build mode is not started a second time over
	// its own remembered levels.
	if (IsButtonEnabled("EnterHall"))
		EnterBuildMode();
	return true;
}

bool CTownScreen::OnEnterOldHall(const SGameMessage &)
{
	// Shares the "EnterHall" button's state but opens the separate hall screen instead of build
	// mode.
	if (IsButtonEnabled("EnterHall"))
		PushInterfaceCommand(CreateTownHallCommand(pWorld, pPlayer, pTransceiver));
	return true;
}

bool CTownScreen::OnEnterFort(const SGameMessage &)
{
	if (IsButtonEnabled("EnterFort"))
		PushInterfaceCommand(CreateFortScreenCommand(pWorld, pPlayer, pTransceiver));
	return true;
}

bool CTownScreen::OnEnterMagicGuild(const SGameMessage &)
{
	if (IsButtonEnabled("EnterMagicGuild"))
		PushInterfaceCommand(CreateMageGuildCommand(pWorld, pPlayer, pTransceiver));
	return true;
}

bool CTownScreen::OnNothing(const SGameMessage &) { return true; }

// The town hires nothing by itself; the player hears where creatures are hired.
bool CTownScreen::OnHireAll(const SGameMessage &)
{
	ShowNotice(screenWindow, u"Creatures are hired in the fort: open it and choose a creature.");
	return true;
}

bool CTownScreen::OnEnterTavern(const SGameMessage &)
{
	if (IsButtonEnabled("EnterTavern"))
		HireTavernHero();
	return true;
}

bool CTownScreen::OnMouseMove(const SGameMessage &)
{
	FindMessageBox();
	return false;
}

// In build mode the first close only leaves that mode, and it takes another to leave the town. The
// screen does not close itself here: Step does so once GetTown returns null.
bool CTownScreen::OnCloseWindow(const SGameMessage &)
{
	if (bBuildMode != 0)
	{
		LeaveBuildMode();
		return true;
	}
	if (IsValid(pTransceiver))
		pTransceiver->AddCommand(new NWorld::CExitTown(pPlayer));
	NInput::PostEvent("exit_town", 0, 0);
	return true;
}

void CTownScreen::OnBuildAllCommand(const nstl::string &name, const nstl::vector<nstl::wstring> &args, void *context)
{
	auto *screen = static_cast<CTownScreen *>(context);
	// The command takes no arguments; with any it prints its usage and builds nothing.
	if (!args.empty())
	{
		GetConsoleStream(CONSOLE_CHANNEL_GENERAL) << EConsoleColor::Red << "usage: " << name << CConsoleStream::EndLine;
		return;
	}
	if (screen != nullptr)
		screen->BuildAll();
}

// ---- Frame ------------------------------------------------------------------------------

void CTownScreen::RunSegments()
{
	if (!IsValid(pTransceiver))
		return;
	// The clock is advanced first, because the loop below runs the segments that have become due
	// by it.
	pTransceiver->AdvanceClock(true, screenTime);
	uint32_t end = 0;
	while (pTransceiver->CanRunSegment(&end))
	{
		pTransceiver->RunSegment();
		// The town is asked for after each segment, as the segment just run may have closed it.
		// Its time is set to the end that CanRunSegment reported.
		if (NWorld::ITown *town = GetTown())
			pTransceiver->AddCommand(new NWorld::CSetTownTime(town, static_cast<int32_t>(end)));
	}
	pTransceiver->ProcessNetwork();
}

void CTownScreen::Step(bool active)
{
	// An inactive screen, or one without a ready device, runs no segments and resets the clock at
	// each step instead.
	if (!active || !NGfx::IsDeviceReady())
	{
		if (IsValid(pTransceiver))
			pTransceiver->ResetClock();
		return;
	}
	const bool building = bBuildMode != 0;
	// The lists are off in build mode, so heroes cannot be exchanged while previews are shown.
	for (NWidgets::CWindowHeroTownList *list : {heroList.GetPtr(), garrisonList.GetPtr(), townList.GetPtr()})
		if (list != nullptr)
			list->Enable(!building);
	EnableButton("EnterHall", !building);
	// The buttons are set anew at each step, from the mode or from the building levels. Leaving
	// build mode therefore needs no code to restore them.
	if (building)
	{
		for (const char *name : BUILD_MODE_OFF)
			EnableButton(name, false);
	}
	else if (NWorld::IAdvMapTown *town = GetMapTown())
	{
		const NWorld::TTownBuildings &buildings = town->GetBuildings();
		for (const SBuildingButton &entry : BUILDING_BUTTONS)
			if (const NWorld::STownBuilding *found = FindBuilding(buildings, entry.szBuilding))
				EnableButton(entry.szButton, found->nLevel > 0);
		if (const NWorld::STownBuilding *fort = FindBuilding(buildings, "fort"))
		{
			// The town list is rebuilt only when the fort's level differs from the one seen last,
			// not at each step.
			if (fort->nLevel != nLastFortLevel)
			{
				nLastFortLevel = fort->nLevel;
				RefreshTownList();
			}
			EnableButton("EnterFort", fort->nLevel > 0);
			EnableButton("HireAll", fort->nLevel > 0);
		}
		NWorld::ITown *open = GetTown();
		NWorld::CHero *visiting = open != nullptr ? open->GetHero(false) : nullptr;
		NWorld::CHero *garrison = open != nullptr ? open->GetHero(true) : nullptr;
		// A hero in the world who is not the selected entry means that an exchange or a hire has
		// taken effect since the last refresh.
		const bool visitingMoved = visiting != nullptr && heroList &&
			heroList->GetSelectedObject() != static_cast<CObjectBase *>(visiting);
		const bool garrisonMoved = garrison != nullptr && garrisonList &&
			garrisonList->GetSelectedObject() != static_cast<CObjectBase *>(garrison);
		if (visitingMoved || garrisonMoved)
			RefreshHeroLists();
	}
	// The town has been closed in the world, for example by the command from OnCloseWindow, so the
	// screen goes too.
	if (GetTown() == nullptr)
		PushInterfaceCommand(NewCICCloseInterface());
	// The segments come first, because one of them may reopen the town, and FollowOpenTown then
	// notices it in the same step.
	RunSegments();
	FollowOpenTown();
	CBaseScreen::Step(active);
}

void CTownScreen::FollowOpenTown()
{
	// Entering the town again while it is open (a request from the map served
	// late, after this screen opened) opens it anew in the world: the town
	// this screen was built on is let go with its scene, and a view left on
	// it would show nothing but the sky.
	NWorld::ITown *town = GetTown();
	SCameraView *view = GetCurrentView();
	// The view's source tells which town it was built on; as long as it is the open one, nothing
	// is done.
	if (town == nullptr || view == nullptr || view->source == town->GetSyncSource())
		return;
	// The view is moved to the new source before SetupViews, which takes the render world for
	// light, wind and music from it.
	view->Init(town->GetSyncSource());
	SetupViews();
	BindViews();
}

// Chooses the cursor and, through PickBuilding, also keeps the price and name of the building
// under it up to date.
void CTownScreen::UpdateInterface()
{
	ICursor *cursor = GetCursor();
	if (cursor == nullptr)
		return;
	const CVec2 point = ScreenToVirtualPoint(cursor->GetPosition());
	// An open box ends the method before PickBuilding, which would reset the cost and description
	// of the building being asked about.
	if (IWindow *box = FindMessageBox())
	{
		cursor->SetKind(box->IsPointOverChild(point) ? CURSOR_OVER_WINDOW : CURSOR_ELSEWHERE);
		return;
	}
	// PickBuilding takes the cursor's screen position, while the window tests use the virtual
	// point.
	if (!PickBuilding(cursor->GetPosition()).empty())
	{
		cursor->SetKind(CURSOR_OVER_WINDOW);
		return;
	}
	const bool overWindow = screenWindow && screenWindow->IsPointOverChild(point);
	cursor->SetKind(overWindow ? CURSOR_OVER_WINDOW : CURSOR_ELSEWHERE);
}

// The text is kept in a member as well, so it is there even before the outliner exists.
void CTownScreen::SetDescription(const nstl::wstring &text)
{
	wszDescription = text;
	if (pDescription)
		pDescription->SetText(text);
}

void CTownScreen::Draw(bool active)
{
	if (!active || !NGfx::IsDeviceReady() || !view2D)
		return;
	const uint32_t time = IsValid(pTransceiver) ? pTransceiver->GetDisplayTime() : 0;
	NGScene::SDrawRequest request;
	UpdateCamera(&request, CVec2(0, 0));
	DrawView(request, time);

	CUIVisitor visitor(view2D, view2D->GetScreenSize());
	BeginView2D();
	// A black veil of opacity 1 - v over the scene darkens it as a multiplication by v does.
	const int32_t level = static_cast<int32_t>(fade.GetValue(time) * 255 + 0.5f);
	// A level of 255 is full brightness and needs no veil. A fade value of 0.6 gives level 153 and
	// a veil of alpha 102, which is 0.4 of 255.
	if (level != 255)
	{
		SRectList veil;
		const CTRect<float> screen = VirtualToScreenRect(CTRect<float>(0, 0, VIRTUAL_WIDTH, VIRTUAL_HEIGHT));
		// The shift puts the opacity in the top byte and leaves the colour bytes at zero, which is
		// black.
		veil.Add(screen.left, screen.top, screen.right - screen.left, screen.bottom - screen.top, 0, 0, 1, 1,
			static_cast<uint32_t>(255 - std::clamp(level, 0, 255)) << 24);
		visitor.DrawShape(veil, CVec2(0, 0), CTRect<float>(screen.left, screen.top, screen.right, screen.bottom), 1.0f);
	}
	if (bBuildMode != 0 && pPreviewView)
	{
		// The previews lie undimmed over the dimmed town: the veil goes first,
		// and the depth is cleared, as the previews stand where the scene's own
		// models show the same levels.
		view2D->Flush();
		// A copy of the scene's request keeps the same camera, so the previews line up with the
		// town; only the clear mode differs.
		NGScene::SDrawRequest previewRequest = request;
		previewRequest.clearMode = 1;
		pPreviewView->Draw(previewRequest);
		// The previews were drawn in 3D in between, so the 2D view is begun again for the windows.
		BeginView2D();
	}
	// The bars over their placeholder windows, whose backgrounds they would lie under.
	if (interfaceVisible && screenWindow)
		screenWindow->Draw(&visitor);
	if (IsValid(pPlayer))
		DrawResourceBar(&resourceBar, pPlayer->GetResources(), &visitor);
	// cost is above zero only while PickBuilding has a previewed building under the cursor or a
	// question about one is open.
	if (bBuildMode != 0 && !cost.IsZero())
	{
		NWorld::SResources negated;
		// The price is shown as a loss: 500 gold appears as 0 - 500 = -500.
		NWorld::SResources::Zero.Subtract(&negated, cost);
		DrawResourceBar(&costBar, negated, &visitor);
		if (pDescription)
		{
			// The texture is brought up to date before its size is read, as the size follows the
			// text.
			pDescription->Refresh();
			const int32_t w = pDescription->GetTextureWidth();
			const int32_t h = pDescription->GetTextureHeight();
			// Centres the text in the rectangle: between 100 and 400, a text 120 wide starts at
			// 250 - 60 = 190.
			const int32_t x = (descriptionRect.left + descriptionRect.right) / 2 - w / 2;
			const int32_t y = (descriptionRect.top + descriptionRect.bottom) / 2 - h / 2;
			const CTRect<float> rect = VirtualToScreenRect(CTRect<float>(
				static_cast<float>(x), static_cast<float>(y), static_cast<float>(x + w), static_cast<float>(y + h)));
			SRectList list;
			list.Add(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, 0, 0, static_cast<float>(w),
				static_cast<float>(h), 0xFFFFFFFFu);
			visitor.DrawTexture(pDescription, 3, list);
		}
	}
	view2D->Flush();
	CBaseScreen::Draw(active);
}

// The pointer leads into the map, so it must not be kept across entering or leaving build mode,
// which clear it.
const SBuildingPreview *CTownScreen::FindPreview(const nstl::string &key) const
{
	const auto found = previews.find(key);
	return found != previews.end() ? &found->second : nullptr;
}

int SBuildingPreview::Serialize(IBinSaver &saver)
{
	saver.AddObj(2, &object);
	saver.AddObj(3, &tinted);
	return 0;
}

bool CTownScreen::IsPreviewed(const nstl::string &key) const { return previewed.find(key) != previewed.end(); }

// Reads the mark set when build mode began; a building without a preview counts as not tinted.
bool CTownScreen::IsTinted(const nstl::string &key) const
{
	const auto found = previewed.find(key);
	return found != previewed.end() && found->second != 0;
}

int CTownScreen::Serialize(IBinSaver &saver)
{
	// Chunk numbers are the saved format, so existing ones must keep their meaning and a new field
	// needs an unused number.
	saver.AddBase<CBaseScreen>(this);
	saver.AddPtr(2, &pWorld);
	saver.AddPtr(3, &pPlayer);
	saver.AddObj(4, &pTransceiver);
	saver.Add(5, &resourceBar);
	saver.Add(6, &costBar);
	saver.Add(7, &cost);
	saver.AddObj(8, &heroList);
	saver.AddObj(9, &garrisonList);
	saver.AddObj(10, &townList);
	saver.Add(11, &bBuildMode);
	saver.Add(12, &fade);
	saver.AddObj(13, &pPreviewView);
	saver.Add(14, &previewed);
	saver.Add(15, &previews);
	saver.AddObj(17, &pTint);
	// Saved along with the mode and the previews, so that a game loaded in build mode can still
	// put the real levels back when the mode ends.
	saver.Add(16, &shownLevels);
	saver.AddObj(18, &pDescription);
	saver.Add(19, &descriptionRect);
	saver.AddObj(20, &pDescriptionView);
	saver.AddObj(21, &pMusic);
	saver.Add(22, &szSelected);
	saver.Add(23, &nLastFortLevel);
	saver.Add(24, &wszDescription);
	return 0;
}
} // namespace NUI
