#pragma once
// The interface command that opens the adventure screen at the start of
// every game (a local game, a network game, a replay): every screen is
// popped and a new adventure screen is pushed once it is initialised.
#include <cstdint>

#include "main/interface_commands.h"
#include "world/records/db_map_desc.h"
#include "world/state/player_interface.h"
#include "world/state/transceiver_interface.h"
#include "world/state/version_tracker.h"
#include "world/state/world_interface.h"

namespace NUI
{
class CCreateAdvScreen : public IInterfaceCommand
{
	OBJECT_NOCOPY_METHODS(CCreateAdvScreen);

public:
	static constexpr uint32_t CLASS_ID = 0x200C2C04;

	CCreateAdvScreen() = default;
	CCreateAdvScreen(NWorld::ITransceiver *newTransceiver, NWorld::IWorld *newWorld, NDb::SAdvMapDesc *map, NWorld::IPlayer *newPlayer);

	// The loading picture, every screen popped, the screen made and
	// initialised; a screen whose initialisation failed is not pushed (a
	// console line says so).
	void Exec() override;

	NWorld::ITransceiver *GetTransceiver() const { return transceiver.GetPtr(); }
	NWorld::IWorld *GetWorld() const { return world.GetPtr(); }
	NDb::SAdvMapDesc *GetMap() const { return mapDesc.GetPtr(); }
	NWorld::IPlayer *GetPlayer() const { return player.GetPtr(); }

	// 2 transceiver, 3 world, 4 map, 5 player.
	int Serialize(IBinSaver &saver) override;

private:
	CObj<NWorld::ITransceiver> transceiver;
	CObj<NWorld::IWorld> world;
	NDb::CRecordRef<NDb::SAdvMapDesc> mapDesc;
	CObj<NWorld::IPlayer> player;
};

IInterfaceCommand *CreateAdvScreenCommand(
	NWorld::ITransceiver *transceiver, NWorld::IWorld *world, NWorld::IPlayer *player, NDb::SAdvMapDesc *map);

// Makes every game start open the adventure screen from now on (instead of
// the transport's stand-in). The program calls it once at start-up.
void InstallAdventureScreen();
} // namespace NUI
