#pragma once
// The command that opens the cut-scene screen over the adventure screen
// while the player's cut-scene plays (queued by the adventure screen once
// per scene). The screen installs itself through CScreenOpening.
#include <cstdint>

#include "main/interface_commands.h"
#include "world/state/player_interface.h"
#include "world/state/transceiver_interface.h"
#include "world/state/world_interface.h"

namespace NUI
{
class CCreateCutsceneScreenCommand : public IInterfaceCommand
{
	OBJECT_NOCOPY_METHODS(CCreateCutsceneScreenCommand);

public:
	// Our own id, so that a saved game whose queue holds the command loads.
	static constexpr uint32_t CLASS_ID = 0x5016D301;

	CCreateCutsceneScreenCommand() = default;
	CCreateCutsceneScreenCommand(NWorld::ITransceiver *transceiver, NWorld::ICutscene *cutscene, NWorld::IPlayer *player);

	void Exec() override;
	// Chunks 2 transceiver, 3 cut-scene, 4 player.
	int Serialize(IBinSaver &saver) override;

	NWorld::ITransceiver *GetTransceiver() const { return pTransceiver; }
	NWorld::ICutscene *GetCutscene() const { return pCutscene; }
	NWorld::IPlayer *GetPlayer() const { return pPlayer; }

private:
	// Plain references: the adventure screen keeps the transceiver and the
	// player, the player the cut-scene; a scene that ended while the command
	// waited opens nothing.
	CPtr<NWorld::ITransceiver> pTransceiver;
	CPtr<NWorld::ICutscene> pCutscene;
	CPtr<NWorld::IPlayer> pPlayer;
};

IInterfaceCommand *CreateCutsceneScreenCommand(NWorld::ITransceiver *transceiver, NWorld::ICutscene *cutscene, NWorld::IPlayer *player);
} // namespace NUI
