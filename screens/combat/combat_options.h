#pragma once
// The options dialog of the arena: two switches, turn-based combat and the
// arena grid, each shown as a pair of buttons of which only one is visible
// ("Ok" while the switch is on, "Cancel" while it is off; pressing the
// visible one flips it), and an exit that applies what changed as world
// commands. While it is open the battle does not advance.
#include <cstdint>

#include "ui/ui_records.h"
#include "ui/window.h"
#include "world/state/combat_interface.h"
#include "world/state/player_interface.h"
#include "world/state/transceiver_interface.h"

namespace NUI
{
class CCombatOptions : public CWindow
{
	OBJECT_BASIC_METHODS(CCombatOptions);

public:
	static constexpr uint32_t CLASS_ID = 0x7512D2C0;

	// The class factory's dialog: no combat, transceiver or player.
	CCombatOptions() { Subscribe(); }
	CCombatOptions(NWorld::ICombat *combat, NWorld::IPlayer *player, NWorld::ITransceiver *transceiver);

	void InitByDesc(const NDb::SUIDesc *record) override;
	NDb::SWindow *GetInstanceDesc() const override { return pInstance.GetPtr(); }

	bool IsShowingGrid() const { return bShowGrid; }
	bool IsTurnBased() const { return bTurnBased; }
	// Leaves the dialog and posts what changed.
	void Exit();

	// Chunks 1 the window part, 2 record, 3 combat, 4 transceiver, 5 show
	// grid, 6 turn based. The player is not saved: a loaded dialog leaves the
	// grid as it is.
	int Serialize(IBinSaver &saver) override;

private:
	void Subscribe();
	void ShowPair(const char *on, const char *off, bool value);
	bool OnTurnBasedOk(const SGameMessage &);
	bool OnTurnBasedCancel(const SGameMessage &);
	bool OnShowGridOk(const SGameMessage &);
	bool OnShowGridCancel(const SGameMessage &);
	bool OnExit(const SGameMessage &);

	NDb::CRecordRef<NDb::SWindowSimple> pRecord;
	CObj<NDb::SWindowSimple> pInstance;
	CPtr<NWorld::ICombat> pCombat;
	CPtr<NWorld::ITransceiver> pTransceiver;
	CPtr<NWorld::IPlayer> pPlayer;
	bool bShowGrid = false;
	bool bTurnBased = false;
};

// The dialog made from its record, centred in the parent, named "Options"
// and added to it; null (and no dialog) for a null parent.
IWindow *ShowCombatOptions(IWindow *parent, NWorld::ICombat *combat, NWorld::IPlayer *player, NWorld::ITransceiver *transceiver);
} // namespace NUI
