// The adventure screen's construction, initialisation and save.
#include "screens/adventure/adventure_screen.h"

#include "console/console_stream.h"
#include "console/console_registry.h"
#include "misc/class_registry.h"
#include "screens/cameras/camera_configurators.h"
#include "screens/cameras/camera_factory.h"
#include "screens/adventure/adventure_music.h"
#include "screens/minimap/adv_minimap.h"
#include "screens/minimap/enemy_turn_box.h"

namespace NUI
{
namespace
{
// Pictures of the calendar.
constexpr int32_t DAY_PIP_TEXTURE = 1518;
constexpr int32_t CYCLE_TEXTURE = 1555;
// The music of the adventure map.
constexpr int32_t ADVENTURE_MUSIC = 5;
// State of the panel buttons once the screen is set up.
constexpr int32_t PANEL_BUTTON_STATE = 1200;
} // namespace

// All six developer commands go to one handler. The holders are given this screen's pointer, so
// they must not outlive it; as unique_ptr members they end with it.
CAdventureScreen::CAdventureScreen(NDb::SAdvMapDesc *map) : CAdventureBaseScreen(map)
{
	cmdAddHero = std::make_unique<NGlobal::CCommandHolder>("add_hero", &CAdventureScreen::OnDeveloperCommand, this);
	cmdAddMoney = std::make_unique<NGlobal::CCommandHolder>("add_money", &CAdventureScreen::OnDeveloperCommand, this);
	cmdClearMoney = std::make_unique<NGlobal::CCommandHolder>("clear_money", &CAdventureScreen::OnDeveloperCommand, this);
	cmdAdvanceTime = std::make_unique<NGlobal::CCommandHolder>("advance_time", &CAdventureScreen::OnDeveloperCommand, this);
	cmdAddExp = std::make_unique<NGlobal::CCommandHolder>("add_exp", &CAdventureScreen::OnDeveloperCommand, this);
	cmdCutscene = std::make_unique<NGlobal::CCommandHolder>("cutscene", &CAdventureScreen::OnDeveloperCommand, this);
	// Observers are registered at construction and not in Init, and Serialize lists neither them
	// nor the command holders among its fields. A new message therefore has to be added in
	// RegisterObservers.
	RegisterObservers();
	frameCount = 0;
	currentDay = -1;
	interfaceVisible = true;
}

// The body runs before the members' own destructors, so these assignments fix the order of
// release: the transceiver lets go before the player and the world, and the list windows come
// last. A new member that holds a reference belongs at its matching place here.
CAdventureScreen::~CAdventureScreen()
{
	// Released in reverse order of declaration; the command holders go last.
	tracker = nullptr;
	music = nullptr;
	questionShipyard = nullptr;
	questionGuarded = nullptr;
	questionMonster = nullptr;
	questionHero = nullptr;
	// Assigning a default-constructed struct drops whatever the old one held at this point of the
	// order, instead of after the whole body.
	fogDisplay = SFogDisplay();
	minimap = nullptr;
	lastLogEntry = nullptr;
	pendingSpell = NDb::CRecordRef<NDb::SSpell>();
	spellCaster = nullptr;
	pathDisplay = SPathDisplay();
	cycleTexture = NDb::CRecordRef<NDb::STexture>();
	dayPipTexture = NDb::CRecordRef<NDb::STexture>();
	followedHero = nullptr;
	lastCombat = nullptr;
	transceiver = nullptr;
	blockedMarkers.clear();
	resourceBar.clear();
	selected = nullptr;
	selectionMarker = nullptr;
	playerAIs.clear();
	player = nullptr;
	world = nullptr;
	enemyTurnBox = nullptr;
	dialogPanel = nullptr;
	townList = nullptr;
	heroList = nullptr;
}

// The strings are the keys by which messages find their handlers, so a misspelt name compiles but
// its handler is not reached by the intended message.
void CAdventureScreen::RegisterObservers()
{
	AddMemFunObserver<CAdventureScreen>("win_left_button_dblclk", &CAdventureScreen::OnDoubleClick);
	AddMemFunObserver<CAdventureScreen>("win_left_button_down", &CAdventureScreen::OnLeftButtonDown);
	AddMemFunObserver<CAdventureScreen>("win_left_button_up", &CAdventureScreen::OnLeftButtonUp);
	// The two right button messages go into the separate priorityObservers set, unlike the left
	// button ones above.
	priorityObservers.AddMemFunObserver<CAdventureScreen>("win_right_button_up", &CAdventureScreen::OnRightButtonUp);
	priorityObservers.AddMemFunObserver<CAdventureScreen>("win_right_button_down", &CAdventureScreen::OnWinRightButtonDown);
	// The floor switch is registered under two names, here and as "MB_Flip_Floor" below, and both
	// reach the same handler.
	AddMemFunObserver<CAdventureScreen>("flip_floor", &CAdventureScreen::OnFlipFloor);
	AddMemFunObserver<CAdventureScreen>("SpellBookWindow", &CAdventureScreen::OnSpellBookWindow);
	AddMemFunObserver<CAdventureScreen>("MainMenuScreen", &CAdventureScreen::OnMainMenuScreen);
	AddMemFunObserver<CAdventureScreen>("MB_Yes", &CAdventureScreen::OnMBYes);
	AddMemFunObserver<CAdventureScreen>("MB_No", &CAdventureScreen::OnMBNo);
	AddMemFunObserver<CAdventureScreen>("EndOfTurn", &CAdventureScreen::OnEndOfTurn);
	AddMemFunObserver<CAdventureScreen>("MB_Show_Window", &CAdventureScreen::OnMBShowWindow);
	AddMemFunObserver<CAdventureScreen>("MB_Move_Hero", &CAdventureScreen::OnMoveHeroButton);
	AddMemFunObserver<CAdventureScreen>("MB_Next_Hero", &CAdventureScreen::OnMBNextHero);
	AddMemFunObserver<CAdventureScreen>("MB_Flip_Floor", &CAdventureScreen::OnFlipFloor);
	AddMemFunObserver<CAdventureScreen>("fog_of_war", &CAdventureScreen::OnFogOfWar);
	AddMemFunObserver<CAdventureScreen>("minimap_click", &CAdventureScreen::OnMinimapClick);
	AddMemFunObserver<CAdventureScreen>("minimap_up", &CAdventureScreen::OnMinimapUp);
	AddMemFunObserver<CAdventureScreen>("minimap_move", &CAdventureScreen::OnMinimapMove);
	AddMemFunObserver<CAdventureScreen>("exit_town", &CAdventureScreen::OnExitTown);
	AddMemFunObserver<CAdventureScreen>("adv_hero_screen", &CAdventureScreen::OnAdvHeroScreen);
	AddMemFunObserver<CAdventureScreen>("adv_inventary", &CAdventureScreen::OnAdvInventary);
	AddMemFunObserver<CAdventureScreen>("adv_show_town", &CAdventureScreen::OnAdvShowTown);
	AddMemFunObserver<CAdventureScreen>("anything", &CAdventureScreen::OnAnything);
	AddMemFunObserver<CAdventureScreen>("adventure_remove_object", &CAdventureScreen::OnAdventureRemoveObject);
	AddMemFunObserver<CAdventureScreen>("adventure_teleport", &CAdventureScreen::OnAdventureTeleport);
	AddMemFunObserver<CAdventureScreen>("show_blocked_slayers", &CAdventureScreen::OnShowBlockedSlayers);
	AddMemFunObserver<CAdventureScreen>("show_dialog", &CAdventureScreen::OnShowDialog);
	AddMemFunObserver<CAdventureScreen>("hide_dialog", &CAdventureScreen::OnHideDialog);
}

void CAdventureScreen::Activate(bool) {}

// Returns false only if the base screen cannot be set up. The transceiver, world and player are
// already stored by then, but the lists, camera and minimap are not yet created. Everything after
// InitScreen relies on screenWindow.
bool CAdventureScreen::Init(NWorld::ITransceiver *newTransceiver, NWorld::IWorld *newWorld, NWorld::IPlayer *newPlayer)
{
	tracker = newWorld != nullptr ? newWorld->GetVersionTracker() : nullptr;
	transceiver = newTransceiver;
	world = newWorld;
	player = newPlayer;
	dayPipTexture = NDb::Get<NDb::STexture>(DAY_PIP_TEXTURE);
	cycleTexture = NDb::Get<NDb::STexture>(CYCLE_TEXTURE);
	if (!InitScreen(SCREEN_RECORD, newWorld))
		return false;
	currentDay = -1;

	// The list takes its setup from a placeholder window of the screen. If the placeholder is
	// absent, heroList is not created, which is why the functions using the lists test them first.
	// SetNotify names this screen as the receiver of the list's events.
	if (IWindow *placeholder = screenWindow->GetChild("HeroList", false))
	{
		heroList = new NWidgets::CWindowHeroTownList(1);
		heroList->Init(placeholder);
		heroList->SetNotify(this);
	}
	if (IWindow *placeholder = screenWindow->GetChild("TownList", false))
	{
		townList = new NWidgets::CWindowHeroTownList(2);
		townList->Init(placeholder);
		townList->SetNotify(this);
	}
	// A map without a description counts as having no second floor.
	const bool underground = mapDesc && mapDesc->hasSecondFloor != 0;
	for (const char *name : {"MoveHero", "CastSpell", "NextHero", "KingdomOverview", "DungeonView", "Information", "Options", "IconMoon"})
		if (IWindow *button = screenWindow->GetChild(name, true))
			button->SetState(PANEL_BUTTON_STATE);
	// The view of the second floor makes sense only on maps that have one, the same condition
	// OnFlipFloor tests before it leaves view 0.
	if (IWindow *button = screenWindow->GetChild("DungeonView", true))
		button->Enable(underground);
	if (IWindow *button = screenWindow->GetChild("Options", true))
		button->Enable(false);
	if (IWindow *bar = screenWindow->GetChild("resource-bar", true))
		InitResourceBar(&resourceBar, bar);

	// The camera has to exist before the minimap, which is constructed with it. Its configurator
	// takes the size of the map, so without a map description the camera stays as created.
	camera = CreateCamera(0, 1.0f);
	if (camera && mapDesc)
	{
		CObj<ICameraConfigurator> configurator = CAdvMapCameraConfigurator::Create(mapDesc->sizeX, mapDesc->sizeY);
		configurator->Configure(camera);
	}
	// The local CObj holds the new minimap until the member takes it over; a bare pointer would
	// leave it without an owner while SetFloor runs.
	CObj<CAdvMinimap> map = new CAdvMinimap(mapDesc, world, camera, screenWindow);
	map->SetFloor(currentCameraView, player);
	minimap = map.GetPtr();
	enemyTurnBox = CreateEnemyTurnBox(screenWindow).GetPtr();

	// The lists are filled before the first selection, since SetSelected(0) below needs the
	// entries to be there.
	FillHeroList();
	FillTownList();
	if (IsValid(player) && !player->GetHeroes().empty())
	{
		if (heroList)
		{
			heroList->SetSelected(0);
			heroList->Refresh();
		}
		// The player's list holds heroes, while the selection is an object on the map, so FindHero
		// translates one into the other. With no hero at the start nothing is selected here, and
		// SyncLists selects one once an entry qualifies.
		selected = world->FindHero(player->GetHeroes()[0]);
	}
	CenterCamera();

	// The sound scene is reached through the current view's render world; without one the screen
	// still opens, just without music. The start time is taken from the world's clock.
	if (SCameraView *view = GetCurrentView(); view != nullptr && view->renderWorld)
		music = StartMusicRecord(view->renderWorld->GetSoundScene(), ADVENTURE_MUSIC, world->GetWorldTime());
	return true;
}

// Saving and loading run through the same calls, so each field is named once for both directions.
// The numbers identify the fields: a new field needs a number not yet used, and changing an
// existing one would break the match with saves already written.
int CAdventureScreen::Serialize(IBinSaver &saver)
{
	saver.AddBase<CAdventureBaseScreen>(this);
	saver.AddObj(2, &heroList);
	saver.AddObj(3, &townList);
	saver.AddObj(4, &dialogPanel);
	saver.AddObj(5, &enemyTurnBox);
	saver.AddObj(6, &world);
	saver.AddObj(7, &player);
	saver.AddObjVector(8, &playerAIs);
	saver.AddObj(9, &selectionMarker);
	// The selected object goes through AddPtr, as do the followed hero and the question's objects,
	// while the world, the player and the windows go through AddObj. Keep a field on the call it
	// has now.
	saver.AddPtr(10, &selected);
	saver.Add(11, &resourceBar);
	saver.AddObjVector(12, &blockedMarkers);
	saver.Add(13, &currentDay);
	saver.AddObj(14, &transceiver);
	saver.AddPtr(15, &lastCombat);
	saver.AddPtr(16, &followedHero);
	saver.AddRecordRef(17, &dayPipTexture);
	saver.AddRecordRef(18, &cycleTexture);
	saver.Add(19, &townScreenArmed);
	saver.Add(20, &cutsceneArmed);
	saver.AddStruct(21, &pathDisplay);
	saver.AddPtr(22, &spellCaster);
	saver.AddRecordRef(23, &pendingSpell);
	saver.AddPtr(24, &lastLogEntry);
	saver.AddObj(25, &minimap);
	saver.Add(26, &heroScreenPending);
	saver.Add(27, &enterTownPending);
	saver.AddStruct(28, &fogDisplay);
	saver.Add(29, &scrollSpeed);
	saver.AddPtr(30, &questionHero);
	saver.AddPtr(31, &questionMonster);
	saver.AddPtr(32, &questionGuarded);
	saver.Add(33, &questionCount);
	saver.Add(34, &questionCost);
	saver.Add(35, &questionAmount);
	saver.AddPtr(36, &questionShipyard);
	saver.Add(37, &reserved);
	saver.Add(38, &lastCameraTarget);
	saver.AddObj(39, &music);
	saver.AddObj(40, &tracker);
	// The frame count is not part of the save, so a loaded screen starts counting from zero as a
	// new one does.
	if (saver.IsReading())
		frameCount = 0;
	return 0;
}
} // namespace NUI

// Registers the screen under its class id. The line stands outside the namespace, hence the
// qualified names.
REGISTER_CLASS(NUI::CAdventureScreen::CLASS_ID, NUI::CAdventureScreen)
