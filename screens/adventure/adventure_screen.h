#pragma once
// The screen on which the game is played: the adventure map of one player.
// It drives the command transport in 200 ms segments, lets the computer
// players act, presents the world log's entries as dialogs and floating
// texts, opens the other screens when the world asks for them, and turns the
// player's clicks, buttons and list presses into world commands. It is the
// only screen that advances the game clock on the adventure map, and only
// while it is the top screen.
//
// Its members are defined by aspect, each in files of its own beside this
// header: the core (construction, initialisation, the frame step with the
// segment loop, drawing, save), the map input, the world-log presentation
// with the answers to its dialogs, and the interface panel.
#include <cstdint>
#include <memory>

#include "misc/nstl/vector.h"
#include "misc/vectors.h"
#include "scene/records/surface_records.h"
#include "world/records/db_spell.h"
#include "screens/adventure/adventure_base_screen.h"
#include "screens/boxes/hero_upgrade_notify.h"
#include "screens/boxes/select_spell_notify.h"
#include "screens/cursor/fog_display.h"
#include "screens/cursor/path_display.h"
#include "screens/dialogs/resource_bar.h"
#include "widgets/object_lists/child_notify.h"
#include "widgets/object_lists/adv_hero_info.h"
#include "widgets/object_lists/window_object_list.h"
#include "world/computer/player_ai.h"
#include "world/records/resources.h"
#include "world/state/player_interface.h"
#include "world/state/transceiver_interface.h"
#include "world/state/version_tracker.h"
#include "world/state/world_interface.h"

namespace NGlobal
{
class CCommandHolder;
}
namespace NWorld
{
class IWorldDialogLogEntry;
}

namespace NUI
{
class CUIVisitor;
class ICursor;

// What a screen point shows on the map.
struct SMapPick
{
	CVec3 point;
	CTPoint<int32_t> tile;
	// The object hit, or the object standing on the tile, or null.
	CObjectBase *object = nullptr;
};

// Cursor kinds the adventure screen shows.
enum EAdvCursorKind : int32_t
{
	ADV_CURSOR_MAP = 1,
	ADV_CURSOR_ATTACK = 2,
	ADV_CURSOR_CAST = 3,
	ADV_CURSOR_ACTION = 4,
	ADV_CURSOR_NONE = 8,
};

class CAdventureScreen : public CAdventureBaseScreen,
						 public NWidgets::IChildNotify,
						 public ISelectSpellNotify,
						 public IHeroUpgradeNotify
{
	OBJECT_NOCOPY_METHODS(CAdventureScreen);

public:
	static constexpr uint32_t CLASS_ID = 0x200C2C00;
	// The screen record of the adventure screen.
	static constexpr int32_t SCREEN_RECORD = 4;
	// Real milliseconds of one segment of the game.
	static constexpr uint32_t SEGMENT_MS = 200;

	// ---- Core -------------------------------------------------------------------
	// A null map gives an empty screen, a target for loading a saved game.
	explicit CAdventureScreen(NDb::SAdvMapDesc *map = nullptr);
	~CAdventureScreen() override;

	// core: takes the game, builds the window tree, lists, camera and panel;
	// false when the screen record builds no window.
	bool Init(NWorld::ITransceiver *newTransceiver, NWorld::IWorld *newWorld, NWorld::IPlayer *newPlayer);

	// core: the screen interface.
	void Activate(bool becomesTop) override;
	void Step(bool active) override;
	void AfterLoad() override {}
	void Draw(bool active) override;
	// What Draw adds over the map's view of the request: the windows, the
	// floating texts, the resource bar, the calendar and the final layer.
	void DrawInterface(const NGScene::SDrawRequest &request, uint32_t displayTime);
	// The opaque interface panel's inside, when it shows, as covered for the map's view.
	void AddCoveredByPanel(NGScene::SDrawRequest *request) const;

	// core: the segment loop of a step: the clock advances and every due
	// segment runs, with the world-time command and the computer's turn.
	void RunSegments();
	// core: a segment has run under this screen since it was made or loaded.
	bool HasRunSegment() const { return segmentRun; }
	// core: the computer player of a player of kind computer, made on first
	// use; null for human players.
	NWorld::IPlayerAI *GetPlayerAI(NWorld::IPlayer *forPlayer);
	// core: the enemy-turn box shown with the current player and its
	// progress while another player moves, hidden in the screen's own turn.
	void ShowEnemyTurn();
	IWindow *GetEnemyTurnBox() const { return enemyTurnBox.GetPtr(); }
	IWindow *GetMinimap() const { return minimap.GetPtr(); }
	// core: a dialog window ("AdventureDialog", "MessageBox", "LevelUpBox" or
	// "ChestBox") is open somewhere in the screen's window tree.
	bool IsDialogOpen() const;
	// core: the selected object is a hero whose scheduled move has not ended
	// at the world's time.
	bool IsSelectedHeroBusy() const;
	// core: the combats of the step: the player's own and a computer
	// player's, each handled once.
	void HandleCombats();
	// core: the deferred hero-screen and enter-town requests of the panel.
	void ServePendingPanelRequests();
	// core: opens the town screen once per town visit, the cut-scene screen
	// once per pending cut-scene.
	void ArmTownScreen();
	void ArmCutsceneScreen();
	// core: the screens the adventure screen opens through the
	// interface-command queue; a screen this program cannot open yet is
	// noted on the console instead.
	void QueueHeroScreen(CObjectBase *hero);
	void QueueParameterScreen(CObjectBase *hero);
	void QueueTownScreen();
	void QueueCutsceneScreen(CObjectBase *cutscene);
	void QueueCombatScreen(CObjectBase *combat);
	void QueueSpellBook(CObjectBase *caster);
	void QueueMainMenu();

	// core: reading the screen's state (tests, the other aspects).
	NWorld::IWorld *GetWorld() const { return world.GetPtr(); }
	NWorld::IPlayer *GetPlayer() const { return player.GetPtr(); }
	NWorld::ITransceiver *GetTransceiver() const { return transceiver.GetPtr(); }
	CObjectBase *GetSelected() const { return selected.GetPtr(); }
	CObjectBase *GetLastCombat() const { return lastCombat.GetPtr(); }
	CObjectBase *GetLastLogEntry() const { return lastLogEntry.GetPtr(); }
	const SPathDisplay &GetPathDisplay() const { return pathDisplay; }
	const SFogDisplay &GetFogDisplay() const { return fogDisplay; }
	NWidgets::CWindowHeroTownList *GetHeroList() const { return heroList.GetPtr(); }
	NWidgets::CWindowHeroTownList *GetTownList() const { return townList.GetPtr(); }
	int32_t GetCurrentDay() const { return currentDay; }
	int32_t GetFrameCount() const { return frameCount; }
	bool IsTownScreenArmed() const { return townScreenArmed; }
	bool IsCutsceneArmed() const { return cutsceneArmed; }
	int GetPlayerAICount() const { return static_cast<int>(playerAIs.size()); }

	// core: chunks 1 to 39 (the base part first).
	int Serialize(IBinSaver &saver) override;

	// ---- Map input --------------------------------------------------------------
	// input: the base routing, then the key section and the camera; never
	// reports the message as handled itself.
	bool ProcessMessage(const SGameMessage &message) override;
	// input: the cursor kind of this frame and the edge scrolling.
	void UpdateInterface() override;
	// input: the cursor record of the cursor kind.
	void UpdateCursorMode() override;
	// input: what lies under a screen point (pixels); false without a hit.
	bool PickAt(const CVec2 &point, SMapPick *pick);
	// input: posts the start of the hero's walk along its path; false for an
	// empty path or a hero without movement points.
	bool StartMoveHero(NWorld::IWorld *inWorld, CObjectBase *hero, NWorld::ITransceiver *through);
	// Whether the object is the one the hero's walk path ends at.
	bool IsPathEndObject(NWorld::IAdvMapHero *hero, CObjectBase *object);
	// input: the camera follows the object's scene node (cleared for none).
	void CameraFollow(CObjectBase *object, bool moveNow);
	// input: the camera looks at the selection, else at the first town.
	void CenterCamera();
	// input: the marker, spell and camera after the selection changed.
	void OnSelectionChanged();
	// input: "MoveHero" is enabled when the object's path is shown in the player's turn.
	void UpdateMoveButton(CObjectBase *object);
	// input: the camera follows the world's moving hero (every full step).
	void FollowMovingHero();
	// input: the tooltip hides when the camera's target moved (every full step).
	void CheckCameraMove();
	// input: the path the selected object would walk to a tile of the shown
	// floor (the target object may be null).
	NWorld::TCellPath FindPathTo(const CTPoint<int32_t> &tile, CObjectBase *target);
	// input: the cursor kind over a picked point.
	int32_t GetCursorKindAt(const SMapPick &pick);
	// The kind the cursor shows over a screen point (no edge scrolling).
	int32_t GetCursorKindUnder(const CVec2 &point);
	// Scrolls the camera while the cursor touches an edge; true when it did.
	bool ScrollAtEdge(ICursor *cursor);
	int32_t GetCursorKind() const { return cursorKind; }
	void SetCursorKind(int32_t kind) { cursorKind = kind; }

	// input: the observers of the mouse, the move button and the minimap.
	bool OnLeftButtonUp(const SGameMessage &message);
	bool OnLeftButtonDown(const SGameMessage &message);
	bool OnDoubleClick(const SGameMessage &message);
	bool OnRightButtonUp(const SGameMessage &message);
	bool OnWinRightButtonDown(const SGameMessage &message);
	bool OnMoveHeroButton(const SGameMessage &message);
	bool OnMinimapClick(const SGameMessage &message);
	bool OnMinimapMove(const SGameMessage &message);
	bool OnMinimapUp(const SGameMessage &message);

	// ---- World log --------------------------------------------------------------
	// log: presents the first entry of the world log; true when an
	// interactive dialog was opened (the step then ends with the base step).
	bool PresentLogEntry(CObjectBase *entry);
	// log: the box of a dialog entry of the player; false, with the entry
	// left in the log, for an entry of another player.
	bool ShowInteractiveObjectDialog(NWorld::IWorldDialogLogEntry *entry);
	// log: the answers of the question boxes (the value is the box id).
	bool OnMBYes(const SGameMessage &message);
	bool OnMBNo(const SGameMessage &message);
	// log: hiring at the dwelling a box parameter names.
	void HireAtDwelling(int32_t dwellingParameter);
	// log: the spell book's choice.
	void OnSpellSelected(const NDb::SSpell *spell, CObjectBase *caster) override;
	// log: the level-up and chest boxes' choices.
	void Upgrade(NWorld::CHero *hero, int32_t level, int32_t skill, int32_t primaryStat) override;
	bool ServeNetwork(int32_t first, int32_t second) override;
	void TakeChest(CObjectBase *hero, int32_t gold, int32_t experience) override;

	// ---- Interface panel --------------------------------------------------------
	// panel: the panel's messages.
	bool OnEndOfTurn(const SGameMessage &message);
	bool OnSpellBookWindow(const SGameMessage &message);
	bool OnMainMenuScreen(const SGameMessage &message);
	bool OnFlipFloor(const SGameMessage &message);
	bool OnFogOfWar(const SGameMessage &message);
	bool OnAdvHeroScreen(const SGameMessage &message);
	bool OnAdvInventary(const SGameMessage &message);
	bool OnAdvShowTown(const SGameMessage &message);
	bool OnExitTown(const SGameMessage &message);
	bool OnMBShowWindow(const SGameMessage &message);
	bool OnMBNextHero(const SGameMessage &message);
	// panel: presses and double clicks on the hero and town lists' items.
	bool OnChildClick(IWindow *list, int32_t index, int32_t position) override;
	bool OnChildDoubleClick(IWindow *list, int32_t index, int32_t position) override;
	// panel: the buttons and lists after the world's current player changed.
	void OnTurnChange();
	// panel: the lists kept in step with the world (every full step).
	void SyncLists();
	void FillHeroList();
	void FillTownList();
	// panel: the calendar on "IconMoon" and its tooltip (point in pixels).
	void DrawCalendar(CUIVisitor *visitor);
	void ShowCalendarTooltip(const CVec2 &point);

	// ---- Developer commands -----------------------------------------------------
	// devcmd: the handler of the six developer console commands; the context
	// is the screen, the name picks the command.
	static void OnDeveloperCommand(const nstl::string &name, const nstl::vector<nstl::wstring> &args, void *context);
	// devcmd: the commands, each posting world commands through the
	// transceiver; the words are checked first (usage or an error line, and
	// nothing posted, when they do not fit).
	void CmdAddHero(const nstl::vector<nstl::wstring> &args);
	void CmdAddMoney(const nstl::vector<nstl::wstring> &args);
	void CmdClearMoney(const nstl::vector<nstl::wstring> &args);
	void CmdAdvanceTime(const nstl::vector<nstl::wstring> &args);
	void CmdAddExp(const nstl::vector<nstl::wstring> &args);
	void CmdCutscene(const nstl::vector<nstl::wstring> &args);
	// devcmd: the developer game messages.
	bool OnAnything(const SGameMessage &message);
	bool OnAdventureRemoveObject(const SGameMessage &message);
	bool OnAdventureTeleport(const SGameMessage &message);
	bool OnShowBlockedSlayers(const SGameMessage &message);
	bool OnShowDialog(const SGameMessage &message);
	bool OnHideDialog(const SGameMessage &message);
	// devcmd: markers on the cells the passability map of the mode marks.
	void AddBlockedCellMarkers(int32_t mode);
	int GetBlockedMarkerCount() const { return static_cast<int>(blockedMarkers.size()); }
	IWindow *GetDialogPanel() const { return dialogPanel.GetPtr(); }
	// devcmd: the blocked-cell display mode, one for the whole run.
	static int32_t GetBlockedCellMode();

protected:
	void RegisterObservers();

	// The developer console commands, registered for the screen's lifetime.
	std::unique_ptr<NGlobal::CCommandHolder> cmdAddHero;
	std::unique_ptr<NGlobal::CCommandHolder> cmdAddMoney;
	std::unique_ptr<NGlobal::CCommandHolder> cmdClearMoney;
	std::unique_ptr<NGlobal::CCommandHolder> cmdAdvanceTime;
	std::unique_ptr<NGlobal::CCommandHolder> cmdAddExp;
	std::unique_ptr<NGlobal::CCommandHolder> cmdCutscene;
	CObj<NWidgets::CWindowHeroTownList> heroList;
	CObj<NWidgets::CWindowHeroTownList> townList;
	CObj<IWindow> dialogPanel;
	CObj<IWindow> enemyTurnBox;
	CObj<NWorld::IWorld> world;
	CObj<NWorld::IPlayer> player;
	nstl::vector<CObj<NWorld::IPlayerAI>> playerAIs;
	CObj<CObjectBase> selectionMarker;
	CPtr<CObjectBase> selected;
	TResourceBar resourceBar;
	nstl::vector<CObj<CObjectBase>> blockedMarkers;
	int32_t currentDay = -1;
	CObj<NWorld::ITransceiver> transceiver;
	CPtr<CObjectBase> lastCombat;
	CPtr<CObjectBase> followedHero;
	NDb::CRecordRef<NDb::STexture> dayPipTexture;
	NDb::CRecordRef<NDb::STexture> cycleTexture;
	bool townScreenArmed = false;
	bool cutsceneArmed = true;
	SPathDisplay pathDisplay;
	CPtr<CObjectBase> spellCaster;
	NDb::CRecordRef<NDb::SSpell> pendingSpell;
	CPtr<CObjectBase> lastLogEntry;
	// The minimap window; none until the minimap exists.
	CObj<IWindow> minimap;
	bool heroScreenPending = false;
	bool enterTownPending = false;
	SFogDisplay fogDisplay;
	float scrollSpeed = 1.0f;
	CPtr<NWorld::IAdvMapHero> questionHero;
	CPtr<NWorld::IAdvMapMonster> questionMonster;
	CPtr<NWorld::IAdvMapGuarded> questionGuarded;
	int32_t questionCount = 0;
	NWorld::SResources questionCost;
	int32_t questionAmount = 0;
	CPtr<CObjectBase> questionShipyard;
	int32_t reserved = 0;
	CVec3 lastCameraTarget;
	CObj<CObjectBase> music;
	int32_t frameCount = 0;
	// A segment has run since the screen was made or loaded (not saved).
	bool segmentRun = false;
	// The cursor kind chosen by the last interface update.
	int32_t cursorKind = ADV_CURSOR_MAP;
	// The world's objects and the transceiver refer to the version tracker
	// without owning it: the game lives as long as the screen that shows it.
	CObj<NWorld::CRMVersionTracker> tracker;
};
} // namespace NUI
