#pragma once
// The command that opens the combat arena screen: queued by the adventure
// screen when its human player's combat begins.
#include <cstdint>

#include "main/interface_commands.h"
#include "world/state/combat_interface.h"
#include "world/state/player_interface.h"
#include "world/state/transceiver_interface.h"
#include "world/state/world_interface.h"

namespace NUI
{
// When run: the loading picture, then the arena screen made over the world,
// the combat, the player and the transceiver, pushed over the screens there are.
class CCreateCombatArenaScreen : public IInterfaceCommand
{
	OBJECT_NOCOPY_METHODS(CCreateCombatArenaScreen);

public:
	static constexpr uint32_t CLASS_ID = 0x200C2C02;

	CCreateCombatArenaScreen() = default;
	CCreateCombatArenaScreen(NWorld::ICombat *combat, NWorld::IPlayer *player, NWorld::IWorld *world,
		NWorld::ITransceiver *transceiver);

	void Exec() override;
	// Chunks 2 combat, 3 player, 4 world, 5 transceiver.
	int Serialize(IBinSaver &saver) override;

	NWorld::ICombat *GetCombat() const { return pCombat; }
	NWorld::IPlayer *GetPlayer() const { return pPlayer; }
	NWorld::IWorld *GetWorld() const { return pWorld; }
	NWorld::ITransceiver *GetTransceiver() const { return pTransceiver; }

private:
	CPtr<NWorld::ICombat> pCombat;
	CPtr<NWorld::IPlayer> pPlayer;
	CPtr<NWorld::IWorld> pWorld;
	// The game's clock goes on through the arena screen, so the command keeps it alive.
	CObj<NWorld::ITransceiver> pTransceiver;
};

IInterfaceCommand *CreateCombatArenaScreenCommand(NWorld::ICombat *combat, NWorld::IPlayer *player,
	NWorld::IWorld *world, NWorld::ITransceiver *transceiver);
} // namespace NUI
