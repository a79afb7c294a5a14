/*
 * Lets the player edit two switches on local copies and posts only the differences on exit.
 * InitByDesc reads the starting values from the combat and the player, so the constructor must
 * have stored both before it runs. The button handlers change a copy and swap the visible button,
 * without touching the world. Exit compares the copies with the current state and queues commands
 * for what differs.
 */
#include "screens/combat/combat_options.h"

#include "world/combat/combat_mode_commands.h"

namespace NUI
{
namespace
{
constexpr int32_t OPTIONS_RECORD = 98;
} // namespace

CCombatOptions::CCombatOptions(NWorld::ICombat *combat, NWorld::IPlayer *player, NWorld::ITransceiver *transceiver)
	: pCombat(combat), pTransceiver(transceiver), pPlayer(player)
{
	Subscribe();
}

void CCombatOptions::Subscribe()
{
	AddMemFunObserver<CCombatOptions>("CO_Button_TurnBasedOk", &CCombatOptions::OnTurnBasedOk);
	AddMemFunObserver<CCombatOptions>("CO_Button_TurnBasedCancel", &CCombatOptions::OnTurnBasedCancel);
	AddMemFunObserver<CCombatOptions>("CO_Button_ShowGridOk", &CCombatOptions::OnShowGridOk);
	AddMemFunObserver<CCombatOptions>("CO_Button_ShowGridCancel", &CCombatOptions::OnShowGridCancel);
	AddMemFunObserver<CCombatOptions>("MB_Button_Exit", &CCombatOptions::OnExit);
	AddMemFunObserver<CCombatOptions>("close_window", &CCombatOptions::OnExit);
}

// Exactly one button of the pair is shown, by the value; a button the window lacks is skipped.
void CCombatOptions::ShowPair(const char *on, const char *off, bool value)
{
	if (IWindow *window = GetChild(on, false))
		window->Show(value);
	if (IWindow *window = GetChild(off, false))
		window->Show(!value);
}

void CCombatOptions::InitByDesc(const NDb::SUIDesc *record)
{
	const NDb::SWindowSimple *desc = dynamic_cast<const NDb::SWindowSimple *>(record);
	pRecord = const_cast<NDb::SWindowSimple *>(desc);
	pInstance = desc ? dynamic_cast<NDb::SWindowSimple *>(desc->Clone()) : nullptr;
	InitWindowByDesc(desc);
	// Without a combat or a player the switch starts as off. The pairs are set after
	// InitWindowByDesc, since they are looked up among the window's children.
	bTurnBased = IsValid(pCombat) && pCombat->IsTurnBased();
	bShowGrid = IsValid(pPlayer) && pPlayer->GetFlag();
	ShowPair("ButtonOk", "ButtonCancel", bTurnBased);
	ShowPair("ButtonOk_1", "ButtonCancel_1", bShowGrid);
}

bool CCombatOptions::OnTurnBasedOk(const SGameMessage &)
{
	// The "Ok" button is visible while the switch is on, so pressing it turns the switch off.
	bTurnBased = false;
	ShowPair("ButtonOk", "ButtonCancel", bTurnBased);
	return true;
}

bool CCombatOptions::OnTurnBasedCancel(const SGameMessage &)
{
	bTurnBased = true;
	ShowPair("ButtonOk", "ButtonCancel", bTurnBased);
	return true;
}

bool CCombatOptions::OnShowGridOk(const SGameMessage &)
{
	bShowGrid = false;
	ShowPair("ButtonOk_1", "ButtonCancel_1", bShowGrid);
	return true;
}

bool CCombatOptions::OnShowGridCancel(const SGameMessage &)
{
	bShowGrid = true;
	ShowPair("ButtonOk_1", "ButtonCancel_1", bShowGrid);
	return true;
}

bool CCombatOptions::OnExit(const SGameMessage &)
{
	Exit();
	return true;
}

void CCombatOptions::Exit()
{
	// Held while the parent lets go of it.
	const CObj<IWindow> self(this);
	// The dialog leaves its parent before the checks below, so it closes even when nothing can be
	// posted.
	if (IWindow *parent = GetParent())
		parent->RemoveChild(this);
	if (!IsValid(pTransceiver) || !IsValid(pCombat))
		return;
	// The comparison is with the combat's state now, not at opening. A switch flipped twice ends
	// where it began and posts nothing.
	if (bTurnBased != pCombat->IsTurnBased())
		pTransceiver->AddCommand(new NWorld::CSetCombatTurnBased(pCombat, bTurnBased));
	// A dialog restored from a save has no player: the grid stays as it is.
	if (IsValid(pPlayer) && bShowGrid != pPlayer->GetFlag())
	{
		// The grid needs two commands: one stores the player's choice, the other sets the level on
		// this combat, 1 for shown and 0 for hidden.
		pTransceiver->AddCommand(new NWorld::CShowGridCmd(pPlayer, bShowGrid));
		pTransceiver->AddCommand(new NWorld::CSetGridLevelCmd(pCombat, bShowGrid ? 1 : 0));
	}
}

int CCombatOptions::Serialize(IBinSaver &saver)
{
	saver.AddBase<CWindow>(this);
	saver.AddRecordRef(2, &pRecord);
	saver.AddPtr(3, &pCombat);
	saver.AddPtr(4, &pTransceiver);
	// Both switches are saved as they stand in the dialog, so choices not yet applied survive a
	// load.
	saver.Add(5, &bShowGrid);
	saver.Add(6, &bTurnBased);
	if (saver.IsReading())
		pInstance = pRecord.GetPtr() != nullptr ? dynamic_cast<NDb::SWindowSimple *>(pRecord->Clone()) : nullptr;
	return 0;
}

IWindow *ShowCombatOptions(IWindow *parent, NWorld::ICombat *combat, NWorld::IPlayer *player, NWorld::ITransceiver *transceiver)
{
	if (parent == nullptr)
		return nullptr;
	CObj<CCombatOptions> dialog = new CCombatOptions(combat, player, transceiver);
	dialog->InitByDesc(NDb::Get<NDb::SWindowSimple>(OPTIONS_RECORD));
	int32_t px = 0;
	int32_t py = 0;
	int32_t pw = 0;
	int32_t ph = 0;
	parent->GetPlacement(&px, &py, &pw, &ph);
	int32_t x = 0;
	int32_t y = 0;
	int32_t w = 0;
	int32_t h = 0;
	dialog->GetPlacement(&x, &y, &w, &h);
	// Centres by halving the difference in size: 300 in 800 starts at 250, and a dialog wider than
	// its parent gets a negative start, 300 in 200 giving -50.
	dialog->SetPlacement(static_cast<float>(pw - w) * 0.5f, static_cast<float>(ph - h) * 0.5f, static_cast<float>(w), static_cast<float>(h), 0xFFFF);
	dialog->SetName("Options");
	dialog->Show(true);
	parent->AddChild(dialog, true);
	return dialog;
}
} // namespace NUI
