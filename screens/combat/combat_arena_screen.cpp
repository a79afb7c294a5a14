// The arena screen's life: construction with its observers and console
// commands, Init, the frame step with the battle's segments and the
// computer's moves, and the save.
#include "screens/combat/combat_arena_screen.h"

#include "console/console_registry.h"
#include "gfx/frame.h"
#include "misc/geometry_random.h"
#include "main/interface_commands.h"
#include "main/key_bindings.h"
#include "screens/base/cursor_interface.h"
#include "screens/base/loading_picture.h"
#include "screens/cameras/camera_factory.h"
#include "screens/combat/arena_music.h"
#include "screens/combat/combat_end_dialog.h"
#include "screens/combat/combat_surface.h"
#include "screens/commands/combat_screen_command.h"
#include "screens/commands/screen_opening.h"
#include "ui/virtual_screen.h"
#include "world/combat/combat_ai.h"
#include "world/combat/combat_commands.h"
#include "world/combat/combat_mode_commands.h"
#include "world/records/db_arena.h"
#include "world/rules/atb_info.h"

namespace NUI
{
namespace
{
// Starts with a space because ComputerMove puts the hero's name directly in front of it.
const char16_t *const RETREAT_ADVICE = u" feels that the odds are overwhelming.\n\nDo you wish to retreat?";
} // namespace

// Moves linearly from startValue to endValue over the record's time span. With times 100 to 300
// and values 0.2 to 0.6, time 150 gives 0.2 + 50 / 200 * 0.4 = 0.3.
float SAtbRecord::PositionAt(uint32_t time) const
{
	// These two tests clamp the result and also protect the arithmetic below. The times are
	// unsigned, so a time before the start would wrap on subtraction, and when startTime equals
	// endTime one of the tests is met for any time, so span is never zero at the division.
	if (time <= startTime)
		return startValue;
	if (time >= endTime)
		return endValue;
	const float span = static_cast<float>(endTime - startTime);
	return startValue + static_cast<float>(time - startTime) / span * (endValue - startValue);
}

// An invalid unit, or one without ATB info, yields the default-constructed record, so callers can
// ask IsReady without checking for the info themselves.
SAtbRecord GetAtbRecord(NWorld::ICombatBase *unit)
{
	SAtbRecord record;
	NWorld::CATBInfo *info = IsValid(unit) ? unit->GetATBInfo() : nullptr;
	if (!IsValid(info))
		return record;
	record.endValue = info->GetPosition();
	record.startValue = info->GetPrevPosition();
	record.endTime = static_cast<uint32_t>(info->GetTime());
	record.startTime = static_cast<uint32_t>(info->GetPrevTime());
	return record;
}

// The same calls serve reading and writing, so a field's number has to stay as it is for existing
// saves to load.
int SCountLabel::Serialize(IBinSaver &saver)
{
	saver.AddPtr(1, &unit);
	saver.AddObj(2, &count);
	saver.AddObj(3, &loss);
	saver.Add(4, &nFramesLeft);
	saver.Add(5, &nLastCount);
	return 0;
}

CCombatArenaScreen::CCombatArenaScreen()
{
	// All five console commands arrive at the one OnConsoleCommand handler, with this screen as
	// their context; the holders are members, so they are destroyed together with the screen.
	cmdAddCreature = std::make_unique<NGlobal::CCommandHolder>("add_combat_creature", &CCombatArenaScreen::OnConsoleCommand, this);
	cmdAddEnemyCreature = std::make_unique<NGlobal::CCommandHolder>("add_combat_enemy_creature", &CCombatArenaScreen::OnConsoleCommand, this);
	cmdKillEnemy = std::make_unique<NGlobal::CCommandHolder>("kill_enemy", &CCombatArenaScreen::OnConsoleCommand, this);
	cmdTestMode = std::make_unique<NGlobal::CCommandHolder>("test_mode", &CCombatArenaScreen::OnConsoleCommand, this);
	cmdCameraLimits = std::make_unique<NGlobal::CCommandHolder>("combat_camera_limits", &CCombatArenaScreen::OnConsoleCommand, this);

	using S = CCombatArenaScreen;
	AddMemFunObserver<S>("win_left_button_dblclk", &S::OnLeftButtonDoubleClick);
	AddMemFunObserver<S>("close_window", &S::OnCloseWindow);
	AddMemFunObserver<S>("win_mouse_move", &S::OnMouseMove);
	AddMemFunObserver<S>("show_blocked_slayers", &S::OnShowBlockedCells);
	AddMemFunObserver<S>("lm_calc", &S::OnLightmaps);
	AddMemFunObserver<S>("Combat_Defend", &S::OnDefend);
	AddMemFunObserver<S>("Combat_OptionsMenu", &S::OnOptionsMenu);
	AddMemFunObserver<S>("Combat_Retreat", &S::OnRetreat);
	AddMemFunObserver<S>("Combat_AutoCombat", &S::OnAutoCombat);
	AddMemFunObserver<S>("MB_Yes", &S::OnYes);
	AddMemFunObserver<S>("MB_No", &S::OnNo);
	// Cancelling a message box counts as answering no.
	AddMemFunObserver<S>("MB_Cancel", &S::OnNo);
	AddMemFunObserver<S>("win_left_button_down", &S::OnLeftButtonDown);
	AddMemFunObserver<S>("win_left_button_up", &S::OnLeftButtonUp);
	AddMemFunObserver<S>("MB_Button_Spell1", &S::OnSpellButton);
	AddMemFunObserver<S>("Combat_SpecialAbility", &S::OnSpecialAbility);
	AddMemFunObserver<S>("Combat_Cast", &S::OnCast);
	AddMemFunObserver<S>("combat_killcreature", &S::OnKillCreature);
	AddMemFunObserver<S>("combat_creaturegiveturn", &S::OnGiveTurn);
	priorityObservers.AddMemFunObserver<S>("win_right_button_up", &S::OnRightButtonUp);
	priorityObservers.AddMemFunObserver<S>("win_right_button_down", &S::OnRightButtonDown);
}

CCombatArenaScreen::~CCombatArenaScreen() = default;

// Fails only when the screen's window cannot be created. By then the pointers are stored and the
// turn-based command may already be posted. A missing arena, view, camera or info window is
// tolerated and just leaves its part out.
bool CCombatArenaScreen::Init(NWorld::IWorld *world, NWorld::ICombat *combat, NWorld::IPlayer *player, NWorld::ITransceiver *transceiver)
{
	pWorld = world;
	pCombat = combat;
	pPlayer = player;
	pTransceiver = transceiver;
	// Every battle starts turn-based, whatever the last one was switched to.
	if (IsValid(pTransceiver) && IsValid(pCombat))
		pTransceiver->AddCommand(new NWorld::CSetCombatTurnBased(pCombat, true));

	// The list gets one entry in either case: the battle's sync source, or null without a valid
	// battle.
	nstl::vector<CSyncSrc<NVisit::IVisObj> *> sources;
	sources.push_back(IsValid(pCombat) ? pCombat->GetSyncSource() : nullptr);
	if (!CreateScreenWindow(SCREEN_RECORD, sources))
		return false;

	NDb::SArenaDesc *arena = IsValid(pCombat) ? pCombat->GetArenaDesc() : nullptr;
	SCameraView *view = GetCurrentView();
	if (arena != nullptr && view != nullptr && view->gameView && view->renderWorld)
	{
		// Picks one of the arena's ambient lights at random, so the same arena can look different
		// from battle to battle.
		CallWithRandomElement(arena->ambientLights, static_cast<CFuncBase<uint32_t> *>(view->renderWorld->GetTime()),
			view->gameView.GetPtr(), &NGScene::CGameView::SetAmbientLight);
		view->renderWorld->SetWind(arena->wind);
	}

	camera = CreateCamera(CAMERA_STRATEGY, 1.0f);
	SetCameraLimits(true);
	if (camera)
		camera->SetSurface(new CCombatSurface());

	for (CObj<ICombatInfoWindow> *window : {&pCreatureWindow, &pHoverWindow, &pHeroWindow, &pTowerWindow})
	{
		static constexpr int32_t KINDS[] = {COMBAT_INFO_CREATURE, COMBAT_INFO_HOVER_CREATURE, COMBAT_INFO_HERO, COMBAT_INFO_TOWER};
		*window = MakeCombatInfoWindow(KINDS[window - &pCreatureWindow]);
		if (*window && (*window)->GetWindow() != nullptr)
		{
			// The info windows are attached once, here, and start hidden.
			screenWindow->AddChild((*window)->GetWindow(), false);
			(*window)->GetWindow()->Show(false);
		}
	}

	// Stays hidden until UpdateActionIcons finds an active unit that calls for it.
	ShowIcon("IconSpecialAbility", false);
	for (const char *icon : {"IconDefence", "IconSpell", "IconEscape", "IconAutoCombat", "IconOptions", "IconSpecialAbility"})
		if (IWindow *window = screenWindow->GetChild(icon, true))
			window->SetState(ICON_STATE);

	bool allHeld = true;
	for (int i = 0; i < 3; ++i)
	{
		heldTextures[i] = NDb::Get<NDb::STexture>(HELD_TEXTURES[i]);
		allHeld = allHeld && heldTextures[i].GetPtr() != nullptr;
	}
	if (allHeld && arena != nullptr && view != nullptr && view->renderWorld)
		pArenaMusic = PlayArenaMusic(view->renderWorld->GetSoundScene(), arena->music.GetPtr(), IsValid(pWorld) ? pWorld->GetWorldTime() : 0);
	return true;
}

// ---- Sides ------------------------------------------------------------------------

NWorld::ICombatArmy *CCombatArenaScreen::GetOwnArmy()
{
	if (!IsValid(pCombat))
		return nullptr;
	// Only army 1 is compared with the player; when it is not the player's, army 0 is taken
	// without a further check. An invalid army 1 gives null even if army 0 exists.
	NWorld::ICombatArmy *sideTrue = pCombat->GetArmy(1);
	if (!IsValid(sideTrue))
		return nullptr;
	return sideTrue->GetPlayer() == pPlayer.GetPtr() ? sideTrue : pCombat->GetArmy(0);
}

// Mirrors GetOwnArmy with the two results swapped, so the same test on army 1 decides both. A
// change to one has to be made in the other, or both could name the same side.
NWorld::ICombatArmy *CCombatArenaScreen::GetEnemyArmy()
{
	if (!IsValid(pCombat))
		return nullptr;
	NWorld::ICombatArmy *sideTrue = pCombat->GetArmy(1);
	if (!IsValid(sideTrue))
		return nullptr;
	return sideTrue->GetPlayer() == pPlayer.GetPtr() ? pCombat->GetArmy(0) : sideTrue;
}

NWorld::ICombatBase *CCombatArenaScreen::GetOwnHero()
{
	NWorld::ICombatArmy *army = GetOwnArmy();
	return IsValid(army) ? army->GetHero() : nullptr;
}

NWorld::ICombatBase *CCombatArenaScreen::GetEnemyHero()
{
	NWorld::ICombatArmy *army = GetEnemyArmy();
	return IsValid(army) ? army->GetHero() : nullptr;
}

bool CCombatArenaScreen::IsOwnUnit(NWorld::ICombatBase *unit)
{
	if (!IsValid(unit))
		return false;
	NWorld::ICombatArmy *own = GetOwnArmy();
	// The null test matters: without it, a unit with no army would match a missing own army and
	// count as the player's.
	return own != nullptr && unit->GetArmy() == own;
}

void CCombatArenaScreen::SetOwnPause(bool on)
{
	NWorld::ICombatArmy *own = GetOwnArmy();
	// Compares with the army's present state first, so repeated calls with the same value do not
	// post commands that change nothing.
	if (!IsValid(own) || !IsValid(pTransceiver) || own->IsHoldingTime() == on)
		return;
	pTransceiver->AddCommand(new NWorld::CSetCombatPause(own, on));
}

// ---- The frame step ---------------------------------------------------------------

void CCombatArenaScreen::SelectReadyUnit()
{
	// A ready hero takes precedence over the army's other units; after that the first ready one in
	// GetActiveUnits order wins. When nobody is ready pActiveUnit is left alone, which is why Step
	// clears a stale one before calling this.
	NWorld::ICombatBase *hero = GetOwnHero();
	if (IsValid(hero) && GetAtbRecord(hero).IsReady())
		pActiveUnit = hero;
	else if (NWorld::ICombatArmy *own = GetOwnArmy(); IsValid(own))
	{
		nstl::vector<CPtr<NWorld::ICombatBase>> units;
		own->GetActiveUnits(&units);
		for (const CPtr<NWorld::ICombatBase> &unit : units)
			if (IsValid(unit) && GetAtbRecord(unit).IsReady())
			{
				pActiveUnit = unit;
				break;
			}
	}
	if (IsValid(pActiveUnit))
		UpdateActionIcons();
}

// Called whenever pActiveUnit changes in the frame step, both on selection and on clearing. A hero
// gets the spell icon in place of the ability icon; for creatures and war machines the number of
// abilities decides.
void CCombatArenaScreen::UpdateActionIcons()
{
	if (!IsValid(pActiveUnit))
	{
		overlay.Reset();
		return;
	}
	if (dynamic_cast<NWorld::ICombatHero *>(pActiveUnit.GetPtr()) != nullptr)
	{
		ShowIcon("IconSpell", true);
		ShowIcon("IconSpecialAbility", false);
		return;
	}
	if (dynamic_cast<NWorld::ICombatCreature *>(pActiveUnit.GetPtr()) == nullptr &&
		dynamic_cast<NWorld::ICombatWarMachine *>(pActiveUnit.GetPtr()) == nullptr)
		return;
	nstl::vector<NDb::SSpell *> abilities;
	pActiveUnit->GetSpells(&abilities);
	const int n = static_cast<int>(abilities.size());
	// Two or more abilities go behind the spell icon. With one or none the special ability icon is
	// shown instead.
	if (n >= 2)
		ShowIcon("IconSpell", true);
	if (n <= 1)
	{
		ShowIcon("IconSpecialAbility", true);
		// Without abilities the icon stays visible but disabled. Testing n == 1 first keeps
		// abilities[0] from being read on an empty list.
		if (IWindow *icon = screenWindow ? screenWindow->GetChild("IconSpecialAbility", true) : nullptr)
			icon->Enable(n == 1 && abilities[0]->IsTargetKind4());
	}
}

NWorld::ICombatEvent *CCombatArenaScreen::TakeCombatEvent()
{
	if (!IsValid(pCombat) || !IsValid(pTransceiver))
		return nullptr;
	// Removal is only a posted command, so the same event may still be found on a later frame.
	// pLastEvent remembers the one already handed out and keeps it from being returned twice.
	NWorld::ICombatEvent *event = pCombat->FindEvent(pPlayer);
	if (!IsValid(event) || event == pLastEvent.GetPtr())
		return nullptr;
	pLastEvent = event;
	pTransceiver->AddCommand(new NWorld::CRemoveEvent(pCombat, pPlayer, event));
	return event;
}

// Returns true only when a command was posted. RunSegments relies on this: false means the army
// may still be offered to ComputerMove in the same segment.
bool CCombatArenaScreen::AutoUnitMove(NWorld::ICombatArmy *army)
{
	if (!IsValid(pCombat) || pCombat->IsBusy() || !IsValid(army) || !army->HasReadyUnit())
		return false;
	CObj<NWorld::CWorldCmd> command = NWorld::ChooseAutomaticAction(pCombat, army);
	if (!IsValid(command))
		return false;
	pTransceiver->AddCommand(command);
	// In turn-based mode the player's own army is released from its pause, even if the move was
	// the enemy's.
	if (pCombat->IsTurnBased())
		pTransceiver->AddCommand(new NWorld::CSetCombatPause(GetOwnArmy(), false));
	return true;
}

void CCombatArenaScreen::ComputerMove(NWorld::ICombatArmy *army)
{
	if (!IsValid(pCombat) || pCombat->IsBusy())
		return;
	// Unsigned: the arena clock starts at 0 and never runs backwards.
	const uint32_t now = static_cast<uint32_t>(pCombat->GetTime());
	// Leaves a gap after the last action. If the battle was busy until 5000, calls before 5000 +
	// COMPUTER_DELAY do nothing, and the first one at or after it may move.
	if (now < pCombat->GetBusyUntil() + COMPUTER_DELAY)
		return;
	if (!IsValid(army) || !army->HasReadyUnit())
		return;
	NWorld::IPlayer *owner = army->GetPlayer();
	// True only for this screen's own human player, whose army gets here through auto combat. Such
	// a player is asked before retreating; for other owners, or none, the decision is carried out
	// directly.
	const bool human = owner != nullptr && owner == pPlayer.GetPtr() && owner->IsHuman();
	if (NWorld::ShouldRetreat(pCombat, army))
	{
		if (human)
		{
			// Once the player has declined, the question is not raised again and the army goes on
			// to choose an ordinary action below.
			if (nPendingQuestion != QUESTION_DECLINED)
			{
				// Setting this also halts the battle: Step runs no segments while a question is
				// pending. pQuestionArmy records which army the answer concerns.
				nPendingQuestion = QUESTION_RETREAT;
				pQuestionArmy = army;
				NWorld::ICombatBase *hero = army->GetHero();
				ShowQuestion((IsValid(hero) ? hero->GetName() : nstl::wstring()) + RETREAT_ADVICE, RETREAT_BOX_ID);
				return;
			}
		}
		else
			pTransceiver->AddCommand(new NWorld::CFinishCombat(pWorld, pCombat, army, 2));
	}
	CObj<NWorld::CWorldCmd> command = NWorld::ChooseCreatureAction(pCombat, army, false);
	if (!IsValid(command))
		return;
	pTransceiver->AddCommand(command);
	if (pCombat->IsTurnBased())
		pTransceiver->AddCommand(new NWorld::CSetCombatPause(GetOwnArmy(), false));
}

bool CCombatArenaScreen::IsOptionsOpen()
{
	IWindow *options = screenWindow ? screenWindow->GetChild("Options", true) : nullptr;
	// Finding the window is not enough; it counts as open only while it is attached to a parent.
	return options != nullptr && options->GetParent() != nullptr;
}

void CCombatArenaScreen::RunSegments()
{
	// The clock is advanced once per frame, then the loop runs as many segments as have come due,
	// which may be none or several.
	pTransceiver->AdvanceClock(true, screenTime);
	uint32_t end = 0;
	while (pTransceiver->CanRunSegment(&end))
	{
		pTransceiver->RunSegment();
		// Uses continue rather than break, so the remaining due segments still run after the
		// battle is over; only the battle's clock and the computer's moves stop. A finished battle
		// that is still busy keeps its clock going.
		if (!IsValid(pCombat) || (pCombat->IsFinished() && !pCombat->IsBusy()))
			continue;
		// CanRunSegment fills in end, and that becomes the battle's time before any move is
		// considered, as ComputerMove measures its delay against it.
		pTransceiver->AddCommand(new NWorld::CSetCombatTime(pCombat, static_cast<int32_t>(end)));
		NWorld::ICombatArmy *own = GetOwnArmy();
		// Automatic unit moves are tried for the player's army even without auto combat.
		// ComputerMove follows only if none was made and auto combat is on.
		if (!AutoUnitMove(own) && bAutoCombat)
			ComputerMove(own);
		NWorld::ICombatArmy *enemy = GetEnemyArmy();
		NWorld::IPlayer *enemyPlayer = IsValid(enemy) ? enemy->GetPlayer() : nullptr;
		// A human enemy (a network game) is played by its own machine, or
		// here once that machine left the game.
		if (IsValid(enemy) &&
			(enemyPlayer == nullptr || !enemyPlayer->IsHuman() || pTransceiver->PlaysForLeftPlayer(enemyPlayer)))
			if (!AutoUnitMove(enemy))
				ComputerMove(enemy);
	}
	pTransceiver->ProcessNetwork();
}

// The order matters: leave if the battle is gone, hold the clock if nothing may advance, then
// handle the ending, the active unit and the camera event, and only then run segments and the base
// step.
void CCombatArenaScreen::Step(bool active)
{
	if (!IsValid(pPlayer) || !IsValid(pPlayer->GetCombat()) || !IsValid(pCombat))
	{
		ShowLoadingPicture(nullptr);
		PushInterfaceCommand(NewCICCloseInterface());
		return;
	}
	ICursor *cursor = GetCursor();
	if (pCombat->IsFinished())
		ClearChoiceHints();
	else if (!tooltipText.empty() && cursor != nullptr)
		ShowTooltipText(tooltipText, cursor->GetPosition());
	else if (!IsCursorOverWindow())
		HideTooltip();
	// This path skips the base step as well, while the options and question path below still runs
	// it so that those windows keep working.
	if (!active || !NGfx::IsDeviceReady() || !IsValid(pTransceiver))
	{
		if (IsValid(pTransceiver))
			pTransceiver->ResetClock();
		return;
	}
	// The battle waits while the options are open or a question is asked.
	if (IsOptionsOpen() || (nPendingQuestion != QUESTION_NONE && nPendingQuestion != QUESTION_DECLINED))
	{
		pTransceiver->ResetClock();
		CBaseScreen::Step(active);
		return;
	}
	if (bGridSyncPending)
	{
		const bool show = pPlayer->GetFlag();
		const int32_t level = pCombat->GetGridLevel();
		// Only switches between levels 0 and 1. A battle at level 2, for example, gets no command
		// whichever way the player's flag stands.
		if ((show && level == 0) || (!show && level == 1))
			pTransceiver->AddCommand(new NWorld::CSetGridLevelCmd(pCombat, show ? 1 : 0));
		bGridSyncPending = false;
	}
	// The shown time trails the battle's by a segment or more: the last blow's
	// deaths are seen out before the end stops the clock or closes the battle.
	if (pCombat->IsFinished() && !pCombat->IsBusy() && !bCloseSent && pTransceiver->GetDisplayTime() >= pCombat->GetBusyUntil())
	{
		// The awards are shown first and the dialog's exit posts the close;
		// without the dialog's window the battle closes at once.
		const bool dialogShown = screenWindow && NDb::Get<NDb::SWindowSimple>(CCombatEndDialog::RECORD) != nullptr &&
			ShowCombatEndDialog(screenWindow, pCombat, pTransceiver, MakeCombatEndText(pCombat, pPlayer)) != nullptr;
		if (!dialogShown)
			pTransceiver->AddCommand(new NWorld::CCloseCombat(pCombat));
		// Set whichever way the ending went, so the dialog or the close command comes once. It is
		// saved too, so a loaded battle does not repeat it.
		bCloseSent = true;
	}
	// Dropping a spent or dead unit comes before the selection below, so another ready unit can
	// take over within the same frame.
	if (IsValid(pActiveUnit) && (!GetAtbRecord(pActiveUnit).IsReady() || pActiveUnit->IsDead()))
	{
		pActiveUnit = nullptr;
		UpdateActionIcons();
	}
	if (!IsValid(pActiveUnit) && !pCombat->IsFinished())
		SelectReadyUnit();
	// The event is taken before the camera is tested, so it is removed from the battle even when
	// there is no camera to show it.
	if (!pCombat->IsFinished())
		if (NWorld::ICombatEvent *event = TakeCombatEvent(); event != nullptr && camera)
		{
			SCameraView *view = GetCurrentView();
			const SCameraPlacement *placement = camera->GetPlacement();
			CObj<ICameraController> controller = placement != nullptr
				? MakeCombatCameraController(view != nullptr ? view->renderWorld.GetPtr() : nullptr, pCombat, event, *placement, this)
				: nullptr;
			if (controller)
				camera->PushController(controller, true);
		}
	RunSegments();
	CBaseScreen::Step(active);
}

bool CCombatArenaScreen::ProcessMessage(const SGameMessage &message)
{
	// A message the base screen consumes goes no further and does not reach the camera.
	if (CBaseScreen::ProcessMessage(message))
		return true;
	NInput::SetBindSection("combat_screen", true);
	if (camera)
		camera->ProcessMessage(message, IsCursorOverWindow());
	// Reports the message as unhandled even if the camera acted on it.
	return false;
}

void CCombatArenaScreen::UpdateCursorMode()
{
	ICursor *cursor = GetCursor();
	// Without a cursor the kind is 0, which falls to the default shape 71, as do kinds not listed,
	// such as 5.
	const int kind = cursor != nullptr ? cursor->GetKind() : 0;
	switch (kind)
	{
	case 2:
	case 3:
	case 4:
	case 6:
	case 7:
	case 9:
		cursorShape = 72;
		break;
	case 8:
	case 10:
		cursorShape = 73;
		break;
	default:
		cursorShape = 71;
	}
}

void CCombatArenaScreen::TurnFade()
{
	// Restarts the fade at its full length, cut to whole frames: a length of 12.5 gives 12.
	// Serialize accepts a loaded counter up to this same value.
	nFadeFramesLeft = static_cast<int32_t>(fFadeLength);
	HideTooltip();
}

// ---- Save -------------------------------------------------------------------------

int CCombatArenaScreen::Serialize(IBinSaver &saver)
{
	// One routine both saves and loads, so numbers must keep their meaning. 22, 30 and 31 are not
	// used here.
	saver.AddBase<CBaseScreen>(this);
	saver.AddPtr(2, &pCombat);
	saver.AddPtr(3, &pPlayer);
	saver.AddPtr(4, &pWorld);
	saver.AddPtr(5, &pActiveUnit);
	saver.AddObj(6, &pCreatureWindow);
	saver.AddObj(7, &pHoverWindow);
	saver.AddObj(8, &pHeroWindow);
	saver.AddObj(9, &pTowerWindow);
	saver.AddRecordRef(10, &heldTextures[0]);
	saver.AddRecordRef(11, &heldTextures[1]);
	saver.AddRecordRef(12, &heldTextures[2]);
	saver.AddPtr(13, &pSpellCaster);
	saver.AddRecordRef(14, &pSelectedSpell);
	// The overlay writes inside a chunk of its own, which keeps its field numbers apart from the
	// screen's.
	if (saver.StartChunk(15, 1))
	{
		overlay.Serialize(saver);
		saver.FinishChunk();
	}
	saver.AddObj(16, &pTransceiver);
	saver.AddObj(17, &pWindow);
	saver.Add(18, &bAutoCombat);
	saver.Add(19, &nPendingQuestion);
	saver.AddPtr(20, &pQuestionArmy);
	saver.Add(21, &countLabels);
	// The numbers inside this chunk are local to it, so 2, 3 and 4 do not clash with the battle,
	// player and world above.
	if (saver.StartChunk(23, 1))
	{
		saver.Add(2, &fFadeLength);
		saver.Add(3, &nFadeFramesLeft);
		saver.DataChunk(4, fadeSpare, sizeof(fadeSpare), 1);
		saver.FinishChunk();
	}
	saver.Add(24, &iconRectsFalse);
	saver.Add(25, &iconRectsTrue);
	saver.Add(26, &bHoverDrawn);
	saver.Add(27, &tooltipText);
	saver.AddPtr(28, &pLastEvent);
	saver.Add(29, &bGridSyncPending);
	saver.Add(32, &bCloseSent);
	saver.AddObj(33, &pArenaMusic);
	if (saver.IsReading())
	{
		// The units behind the bar's icons are found again by the next frame;
		// a damaged fade length must not divide by zero.
		iconUnitsFalse.clear();
		iconUnitsTrue.clear();
		// Written as a negated comparison so that a NaN is replaced too, which a plain <= 0 test
		// would let through. This must precede the counter check, which uses the length as its
		// limit.
		if (!(fFadeLength > 0))
			fFadeLength = FADE_LENGTH;
		// A counter outside the fade is dropped rather than clamped: with a length of 20, a loaded
		// 35 becomes 0 and the fade counts as over.
		if (nFadeFramesLeft < 0 || nFadeFramesLeft > static_cast<int32_t>(fFadeLength))
			nFadeFramesLeft = 0;
	}
	return 0;
}

// ---- Installation --------------------------------------------------------------------

namespace
{
// The screen is handed to the caller before Init runs, so the caller holds it even when the result
// is false and has to go by the return value.
bool BuildCombatArenaScreen(const CCreateCombatArenaScreen &command, CObj<IInterfaceBase> *screen)
{
	CObj<CCombatArenaScreen> made = new CCombatArenaScreen();
	*screen = made.GetPtr();
	return made->Init(command.GetWorld(), command.GetCombat(), command.GetPlayer(), command.GetTransceiver());
}
} // namespace

// Registers the builder for this opening command; it has to run before the command is first used
// to open an arena screen.
void InstallCombatArenaScreen() { CScreenOpening<CCreateCombatArenaScreen>::SetBuilder(&BuildCombatArenaScreen); }
} // namespace NUI
