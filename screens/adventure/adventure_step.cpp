// The adventure screen's frame step: the segment loop, the world log's
// turn, the combats and the screens the world asks for.
#include "screens/adventure/adventure_screen.h"

#include "gfx/frame.h"
#include "screens/adventure/map_display_view.h"
#include "screens/minimap/adv_minimap.h"
#include "screens/minimap/enemy_turn_box.h"
#include "screens/dialogs/dialog_panel.h"
#include "main/interface_commands.h"
#include "transport/adventure_segments.h"
#include "world/advmap/adv_map_commands.h"
#include "world/combat/combat_commands.h"
#include "world/kingdom/world_log.h"
#include "world/state/combat_interface.h"

namespace NUI
{
namespace
{
// Whether the computer plays the player on this machine: a computer player,
// or a player of a network game whose machine left and who is played here.
bool IsComputerPlayedHere(NWorld::IPlayer *player, NWorld::ITransceiver *transceiver)
{
	return IsValid(player) && (player->GetKind() == NWorld::PLAYER_COMPUTER || transceiver->PlaysForLeftPlayer(player));
}

// A combat with a human player on either side waits for that player; the
// others are decided without anyone looking.
bool HasHumanSide(NWorld::ICombat *combat, NWorld::ITransceiver *transceiver)
{
	for (int side = 0; side < 2; ++side)
	{
		NWorld::ICombatArmy *army = combat->GetArmy(side);
		NWorld::IPlayer *owner = IsValid(army) ? army->GetPlayer() : nullptr;
		if (IsValid(owner) && !IsComputerPlayedHere(owner, transceiver))
			return true;
	}
	return false;
}
} // namespace

bool CAdventureScreen::IsDialogOpen() const
{
	if (!screenWindow)
		return false;
	for (const char *name : {"AdventureDialog", "MessageBox", "LevelUpBox", "ChestBox"})
		if (screenWindow->GetChild(name, true) != nullptr)
			return true;
	return false;
}

bool CAdventureScreen::IsSelectedHeroBusy() const
{
	NWorld::IAdvMapHero *hero = dynamic_cast<NWorld::IAdvMapHero *>(selected.GetPtr());
	if (!IsValid(hero) || !IsValid(world))
		return false;
	return hero->GetMoveEndTime() >= world->GetWorldTime();
}

NWorld::IPlayerAI *CAdventureScreen::GetPlayerAI(NWorld::IPlayer *forPlayer)
{
	for (const CObj<NWorld::IPlayerAI> &ai : playerAIs)
		if (IsValid(ai) && ai->GetPlayer() == forPlayer)
			return ai;
	if (!IsComputerPlayedHere(forPlayer, transceiver))
		return nullptr;
	CObj<NWorld::IPlayerAI> made = NWorld::CreatePlayerAI(world, forPlayer, transceiver);
	playerAIs.push_back(made);
	return made;
}

void CAdventureScreen::ShowEnemyTurn()
{
	NWorld::IPlayer *current = world->GetCurrentPlayer();
	enemyTurnBox->Show(current != player);
	if (current == player)
		return;
	if (auto *box = dynamic_cast<CEnemyTurnBox *>(enemyTurnBox.GetPtr()))
		box->SetTurn(current, GetPlayerAI(current));
}

void CAdventureScreen::RunSegments()
{
	transceiver->AdvanceClock(true, screenTime);
	uint32_t end = 0;
	while (transceiver->CanRunSegment(&end))
	{
		NWorld::IPlayer *before = world->GetCurrentPlayer();
		transceiver->RunSegment();
		segmentRun = true;
		if (world->GetCurrentPlayer() != before)
			OnTurnChange();
		transceiver->AddCommand(new NWorld::CSetWorldTime(world, end));
		if (!world->IsBusy())
		{
			NWorld::IPlayerAI *ai = GetPlayerAI(world->GetCurrentPlayer());
			if (IsValid(ai))
				ai->Step(NWorld::GetSkipAdventureAI());
		}
		if (enemyTurnBox)
			ShowEnemyTurn();
		// The developer's test conversation moves on once a segment.
		if (auto *panel = dynamic_cast<CDialogPanel *>(dialogPanel.GetPtr()); panel != nullptr && IsValid(dialogPanel))
			panel->Advance();
	}
	transceiver->ProcessNetwork();
}

void CAdventureScreen::Step(bool active)
{
	if (!IsValid(world) || !IsValid(transceiver) || !IsValid(player))
	{
		if (IsValid(transceiver))
			transceiver->ResetClock();
		return;
	}
	if (!active || !NGfx::IsDeviceReady())
	{
		// A local game pauses with its window. The other machines of a
		// network game wait on this one's segments, so those go on (nothing
		// is shown or answered meanwhile); otherwise two windows on one
		// display, only one of them active, would stop each other.
		if (transceiver->IsNetworkGame())
			RunSegments();
		else
			transceiver->ResetClock();
		return;
	}
	if (world->IsGameOver())
		PushInterfaceCommand(nullptr);
	RunSegments();
	SCameraView *view = GetCurrentView();
	const std::unique_ptr<IMapDisplayView> display = MakeFloorMapDisplay(view, world->GetFloor(currentCameraView));
	fogDisplay.Update(player, currentCameraView, display.get(), screenTime);
	if (auto *map = dynamic_cast<CAdvMinimap *>(minimap.GetPtr()))
		map->SetFloor(currentCameraView, player);
	CheckCameraMove();

	if (IsDialogOpen())
	{
		CBaseScreen::Step(active);
		return;
	}
	// The commands queued before the first segment (the start's skip of the
	// introduction) act on the world log before the screen reads it, so what
	// is presented does not depend on how soon the clock first moves.
	if (!segmentRun)
	{
		CBaseScreen::Step(active);
		return;
	}
	// The log holds only human players' entries: a computer player's dialog
	// is answered by the world the moment it is made (world/kingdom/world_log.h),
	// so no human dialog waits on one. This screen removes the entries of its
	// own player as it presents them.
	NWorld::CWorldLogList *log = world->GetWorldLog();
	CObjectBase *entry = log != nullptr ? log->GetFirst() : nullptr;
	const bool cutscenePending = IsValid(player->GetCutscene());
	const bool waiting = entry != nullptr && !cutscenePending;
	if (entry != nullptr && entry != lastLogEntry && !cutscenePending && PresentLogEntry(entry))
	{
		CBaseScreen::Step(active);
		return;
	}
	currentDay = world->GetDay();
	FollowMovingHero();
	if (waiting)
	{
		CBaseScreen::Step(active);
		return;
	}
	ServePendingPanelRequests();
	HandleCombats();
	SyncLists();
	++frameCount;
	ArmTownScreen();
	ArmCutsceneScreen();
	CBaseScreen::Step(active);
}

void CAdventureScreen::ServePendingPanelRequests()
{
	NWorld::IAdvMapHero *hero = dynamic_cast<NWorld::IAdvMapHero *>(selected.GetPtr());
	const bool following = camera && camera->IsFollowing();
	const bool busy = following || (IsValid(hero) && hero->IsMoving());
	if (heroScreenPending && !busy && !world->IsBusy())
	{
		// Served only inside a town whose screen was opened.
		if (!townScreenArmed)
			QueueHeroScreen(selected);
		heroScreenPending = false;
	}
	if (enterTownPending && !following)
	{
		enterTownPending = false;
		if (townList && townList->GetEntryCount() > 0)
			OnAdvShowTown(SGameMessage());
	}
}

void CAdventureScreen::HandleCombats()
{
	NWorld::ICombat *own = player->GetCombat();
	NWorld::IAdvMapHero *hero = dynamic_cast<NWorld::IAdvMapHero *>(selected.GetPtr());
	const bool heroMoving = IsValid(hero) && hero->IsMoving();
	if (IsValid(own) && own != lastCombat && !heroMoving)
	{
		lastCombat = own;
		QueueCombatScreen(own);
		return;
	}
	NWorld::IPlayer *current = world->GetCurrentPlayer();
	if (!IsComputerPlayedHere(current, transceiver))
		return;
	NWorld::ICombat *combat = current->GetCombat();
	if (!IsValid(combat) || combat == lastCombat || HasHumanSide(combat, transceiver))
		return;
	lastCombat = combat;
	NWorld::ICombatArmy *loser = combat->GetArmy(0);
	transceiver->AddCommand(new NWorld::CKillCombatEnemyCmd(combat, loser));
	transceiver->AddCommand(new NWorld::CFinishCombat(world, combat, loser, 1));
	transceiver->AddCommand(new NWorld::CCloseCombat(combat));
}

void CAdventureScreen::ArmTownScreen()
{
	NWorld::ITown *visit = player->GetTown();
	if (!IsValid(visit))
	{
		townScreenArmed = true;
		return;
	}
	if (townScreenArmed)
	{
		townScreenArmed = false;
		QueueTownScreen();
	}
}

void CAdventureScreen::ArmCutsceneScreen()
{
	NWorld::ICutscene *cutscene = player->GetCutscene();
	if (!IsValid(cutscene))
	{
		cutsceneArmed = true;
		return;
	}
	if (cutsceneArmed)
	{
		cutsceneArmed = false;
		QueueCutsceneScreen(cutscene);
	}
}
} // namespace NUI
