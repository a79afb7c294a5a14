#pragma once
// The combat arena screen: the battle the local player fights. While it is
// on top it runs the battle's 200 ms segments (posting the battle's clock for
// each), plays the computer's side (and the player's own in auto combat),
// turns clicks, buttons, message-box answers and developer commands into
// combat commands, draws the arena with the active-time bar, the unit counts
// and the cell marks, and closes itself once the battle is over. Like every
// screen it only reads the world; each change is a world command handed to
// the transceiver.
//
// The battle ends in this order: a command finishes it; once neither side is
// busy the screen opens the end dialog with the awards (the battle waits
// while it is open), whose exit posts the close once (without the dialog's
// window the screen posts it at once); when that has run the player has no
// combat left and the next step queues the screen's own close.
#include <cstdint>
#include <memory>

#include "misc/nstl/string.h"
#include "misc/nstl/vector.h"
#include "screens/base/base_screen.h"
#include "screens/boxes/select_spell_notify.h"
#include "screens/combat/arena_overlay.h"
#include "screens/combat/combat_cursor_action.h"
#include "screens/combat/combat_seams.h"
#include "world/records/db_spell.h"
#include "world/state/combat_interface.h"
#include "world/state/player_interface.h"
#include "world/state/transceiver_interface.h"
#include "world/state/world_interface.h"

namespace NGlobal
{
class CCommandHolder;
}

namespace NUI
{
// The active-time bar of a unit between its last two keyframes.
struct SAtbRecord
{
	float endValue = 0;
	float startValue = 0;
	uint32_t endTime = 0;
	uint32_t startTime = 0;

	float PositionAt(uint32_t time) const;
	// Ready to act: the bar ends exactly full.
	bool IsReady() const { return endValue == 1.0f; }
};
SAtbRecord GetAtbRecord(NWorld::ICombatBase *unit);

// Where the bar draws an icon of the texture size at the bar position: its
// right edge at 984.5 for 0 and its left edge at 39.5 for 1; the lower row
// (top 40) for side true, the upper (top 0) for side false.
CTRect<int32_t> BarIconRect(float position, int32_t width, int32_t height, bool side);
// The part of an icon that reacts to the cursor: 16 in from the left and the
// right, 10 from the top and the bottom, edges included.
bool IsInsideIconHotArea(const CTRect<int32_t> &rect, const CVec2 &point);

// What the arena picks under a screen point.
struct SCombatPick
{
	CPtr<NWorld::ICombatBase> unit;
	CPtr<NWorld::ICombatBase> deadUnit;
	CPtr<NWorld::ICombatTownBuilding> townBuilding;
	// A ray that meets no ground picks no cell.
	CTPoint<int32_t> cell = CTPoint<int32_t>(SCombatCursorAction::NO_CELL, SCombatCursorAction::NO_CELL);
};

// The count shown under a unit, and the loss that rises from it.
struct SCountLabel
{
	CPtr<NWorld::ICombatBase> unit;
	CObj<NGScene::CIconOutliner> count;
	CObj<NGScene::CIconOutliner> loss;
	int32_t nFramesLeft = 0;
	int32_t nLastCount = 0;

	int Serialize(IBinSaver &saver);
};

class CCombatArenaScreen : public CBaseScreen, public ISelectSpellNotify, public IFadeTurner
{
	OBJECT_NOCOPY_METHODS(CCombatArenaScreen);

public:
	static constexpr uint32_t CLASS_ID = 0x200C2C01;
	static constexpr int32_t SCREEN_RECORD = 3;
	static constexpr int32_t OPTIONS_RECORD = 98;
	// The textures the screen holds while it lives.
	static constexpr int32_t HELD_TEXTURES[3] = {1160, 310, 311};
	// The bar's background, the icons and the highlight, the fade.
	static constexpr int32_t BAR_TEXTURE = 1131;
	static constexpr int32_t HERO_ICON_TEXTURE = 1570;
	static constexpr int32_t HOVER_TEXTURE = 377;
	static constexpr int32_t FADE_TEXTURE = 1606;
	// The window state every action icon starts in.
	static constexpr int32_t ICON_STATE = 1200;
	// Pending questions.
	static constexpr int32_t QUESTION_NONE = 0;
	static constexpr int32_t QUESTION_RETREAT = 2;
	static constexpr int32_t QUESTION_SURRENDER = 3;
	static constexpr int32_t QUESTION_DECLINED = 4;
	// The ids of the screen's message boxes: answers to other boxes are not its.
	static constexpr int32_t RETREAT_BOX_ID = 0x200C2C11;
	static constexpr int32_t SURRENDER_BOX_ID = 0x200C2C12;
	// Yes and No.
	static constexpr int32_t QUESTION_BUTTONS = 3;
	// The computer waits this long after every action.
	static constexpr uint32_t COMPUTER_DELAY = 500;
	static constexpr float FADE_LENGTH = 10.0f;
	static constexpr int32_t LOSS_FRAMES = 50;

	CCombatArenaScreen();
	~CCombatArenaScreen() override;

	// False when the screen window cannot be built.
	bool Init(NWorld::IWorld *world, NWorld::ICombat *combat, NWorld::IPlayer *player, NWorld::ITransceiver *transceiver);

	// ---- The screen -------------------------------------------------------------
	void Activate(bool) override {}
	void Step(bool active) override;
	bool ProcessMessage(const SGameMessage &message) override;
	bool IsModal() override { return true; }
	void UpdateCursorMode() override;
	void UpdateInterface() override;
	void Draw(bool active) override;
	// What Draw adds over the arena's view: the turn bars, the fade, the
	// windows and the final layer.
	void DrawInterface(uint32_t time);
	void OnSpellSelected(const NDb::SSpell *spell, CObjectBase *caster) override;
	void TurnFade() override;

	// ---- The battle ---------------------------------------------------------------
	NWorld::ICombatArmy *GetOwnArmy();
	NWorld::ICombatArmy *GetEnemyArmy();
	NWorld::ICombatBase *GetOwnHero();
	NWorld::ICombatBase *GetEnemyHero();
	bool IsOwnUnit(NWorld::ICombatBase *unit);
	void SetOwnPause(bool on);
	void SelectReadyUnit();
	void UpdateActionIcons();
	NWorld::ICombatEvent *TakeCombatEvent();
	void ComputerMove(NWorld::ICombatArmy *army);
	bool AutoUnitMove(NWorld::ICombatArmy *army);

	// ---- Input -------------------------------------------------------------------
	SCombatPick PickAt(const CVec2 &point);
	void ResolveAction(SCombatCursorAction *action, const SCombatPick &pick);
	NWorld::ICombatBase *UnitAtBarPoint(const CVec2 &point);
	void CastSelectedSpell(NWorld::ICombatBase *target, const CTPoint<int32_t> &cell);
	void AskRetreat();
	void KillArmy(NWorld::ICombatArmy *army);
	void SetTestMode(bool on);
	void SetCameraLimits(bool on);
	void AddCombatCreature(int32_t record, int32_t count, int32_t position, bool side);

	// ---- What tests and the drawing read -------------------------------------------
	NWorld::ICombat *GetCombat() const { return pCombat; }
	NWorld::IPlayer *GetPlayer() const { return pPlayer; }
	NWorld::ITransceiver *GetTransceiver() const { return pTransceiver; }
	NWorld::ICombatBase *GetActiveUnit() const { return pActiveUnit; }
	const NDb::SSpell *GetSelectedSpell() const { return pSelectedSpell.GetPtr(); }
	bool IsAutoCombat() const { return bAutoCombat; }
	int32_t GetPendingQuestion() const { return nPendingQuestion; }
	NWorld::ICombatArmy *GetQuestionArmy() const { return pQuestionArmy; }
	const nstl::wstring &GetTooltipText() const { return tooltipText; }
	const nstl::vector<CTRect<int32_t>> &GetIconRects(bool side) const { return side ? iconRectsTrue : iconRectsFalse; }
	int32_t GetFadeFramesLeft() const { return nFadeFramesLeft; }
	bool IsCloseSent() const { return bCloseSent; }
	const CArenaOverlay &GetOverlay() const { return overlay; }
	const nstl::vector<SCountLabel> &GetCountLabels() const { return countLabels; }

	// Chunks 1 base part, 2 combat, 3 player, 4 world, 5 active unit, 6 to 9
	// the information windows, 10 to 12 the held textures, 13 spell caster,
	// 14 selected spell, 15 overlay, 16 transceiver, 17 window, 18 auto
	// combat, 19 pending question, 20 question army, 21 count labels, 22
	// loss labels (kept with the counts), 23 fade, 24 and 25 the icon
	// rectangles of side false and true, 26 hover drawn, 27 tooltip text,
	// 28 last event, 29 grid sync pending, 32 close sent, 33 arena music.
	int Serialize(IBinSaver &saver) override;

private:
	// The segment loop of Step.
	void RunSegments();
	void DrawTurnBar(CUIVisitor *visitor, bool side, uint32_t time);
	void DrawBarIcon(CUIVisitor *visitor, bool side, NDb::CResource *texture, const CTRect<int32_t> &rect);
	void DrawCountLabel(CUIVisitor *visitor, NWorld::ICombatBase *unit, bool side, uint32_t time);
	void DrawFade(CUIVisitor *visitor);
	NDb::CResource *UnitIconTexture(NWorld::ICombatBase *unit, bool side);
	SCountLabel *FindCountLabel(NWorld::ICombatBase *unit);
	bool IsOptionsOpen();
	void OpenOptions();
	void DropSelectedSpell();
	void QueueSpellBook(NWorld::ICombatBase *caster);
	void ShowQuestion(const nstl::wstring &text, int32_t boxId);
	void ClearChoiceHints();
	void SetScreenText(const char16_t *text);
	void ShowIcon(const char *name, bool show);
	NGScene::CGameView *GetArenaView();
	NRender::IRenderWorld *GetArenaScene();

	// Observers.
	bool OnMouseMove(const SGameMessage &message);
	bool OnLeftButtonDown(const SGameMessage &message);
	bool OnLeftButtonDoubleClick(const SGameMessage &message);
	bool OnLeftButtonUp(const SGameMessage &message);
	bool OnRightButtonDown(const SGameMessage &message);
	bool OnRightButtonUp(const SGameMessage &message);
	bool OnCloseWindow(const SGameMessage &message);
	bool OnShowBlockedCells(const SGameMessage &message);
	bool OnLightmaps(const SGameMessage &message);
	bool OnDefend(const SGameMessage &message);
	bool OnOptionsMenu(const SGameMessage &message);
	bool OnRetreat(const SGameMessage &message);
	bool OnAutoCombat(const SGameMessage &message);
	bool OnYes(const SGameMessage &message);
	bool OnNo(const SGameMessage &message);
	bool OnSpellButton(const SGameMessage &message);
	bool OnSpecialAbility(const SGameMessage &message);
	bool OnCast(const SGameMessage &message);
	bool OnKillCreature(const SGameMessage &message);
	bool OnGiveTurn(const SGameMessage &message);
	bool IsOwnBoxAnswer(const SGameMessage &message) const;
	static void OnConsoleCommand(const nstl::string &name, const nstl::vector<nstl::wstring> &args, void *context);

	std::unique_ptr<NGlobal::CCommandHolder> cmdAddCreature;
	std::unique_ptr<NGlobal::CCommandHolder> cmdAddEnemyCreature;
	std::unique_ptr<NGlobal::CCommandHolder> cmdKillEnemy;
	std::unique_ptr<NGlobal::CCommandHolder> cmdTestMode;
	std::unique_ptr<NGlobal::CCommandHolder> cmdCameraLimits;
	CPtr<NWorld::ICombat> pCombat;
	CPtr<NWorld::IPlayer> pPlayer;
	CPtr<NWorld::IWorld> pWorld;
	CPtr<NWorld::ICombatBase> pActiveUnit;
	CObj<ICombatInfoWindow> pCreatureWindow;
	CObj<ICombatInfoWindow> pHoverWindow;
	CObj<ICombatInfoWindow> pHeroWindow;
	CObj<ICombatInfoWindow> pTowerWindow;
	NDb::CRecordRef<NDb::STexture> heldTextures[3];
	CPtr<NWorld::ICombatBase> pSpellCaster;
	NDb::CRecordRef<NDb::SSpell> pSelectedSpell;
	CArenaOverlay overlay;
	CObj<NWorld::ITransceiver> pTransceiver;
	CObj<IWindow> pWindow;
	bool bAutoCombat = false;
	int32_t nPendingQuestion = QUESTION_NONE;
	CPtr<NWorld::ICombatArmy> pQuestionArmy;
	nstl::vector<SCountLabel> countLabels;
	float fFadeLength = FADE_LENGTH;
	int32_t nFadeFramesLeft = 0;
	int32_t fadeSpare[3] = {0, 0, 0};
	nstl::vector<CTRect<int32_t>> iconRectsFalse;
	nstl::vector<CTRect<int32_t>> iconRectsTrue;
	// The units whose icons the rectangles show, entry for entry (0 the hero).
	nstl::vector<CPtr<NWorld::ICombatBase>> iconUnitsFalse;
	nstl::vector<CPtr<NWorld::ICombatBase>> iconUnitsTrue;
	bool bHoverDrawn = false;
	nstl::wstring tooltipText;
	CPtr<NWorld::ICombatEvent> pLastEvent;
	bool bGridSyncPending = true;
	bool bCloseSent = false;
	CObj<CObjectBase> pArenaMusic;
};

// The combat arena screen becomes what the arena's creation command opens
// (the program calls it once at start-up).
void InstallCombatArenaScreen();
} // namespace NUI
