#pragma once
// The commands that open the town screen (queued by the adventure screen when
// its player enters a town) and, from the town screen, the fort and the town
// hall. Each screen reads the town from the player's current town and posts
// its world commands through the transceiver.
#include <cstdint>

#include "main/interface_commands.h"
// The world holds its heroes by value: their class first.
#include "world/kingdom/hero.h"
#include "world/game/world.h"
#include "world/state/player_interface.h"
#include "world/state/transceiver_interface.h"
#include "world/state/world_interface.h"

namespace NUI
{
// When run: the town screen made over the world, the player and the transceiver, pushed.
class CCreateTownScreen : public IInterfaceCommand
{
	OBJECT_NOCOPY_METHODS(CCreateTownScreen);

public:
	static constexpr uint32_t CLASS_ID = 0x21118400;

	CCreateTownScreen() = default;
	CCreateTownScreen(NWorld::CWorld *world, NWorld::IPlayer *player, NWorld::ITransceiver *transceiver);

	void Exec() override;
	// Chunks 2 world, 3 player, 4 transceiver.
	int Serialize(IBinSaver &saver) override;

	NWorld::CWorld *GetWorld() const { return pWorld; }
	NWorld::IPlayer *GetPlayer() const { return pPlayer; }
	NWorld::ITransceiver *GetTransceiver() const { return pTransceiver; }

private:
	CObj<NWorld::CWorld> pWorld;
	CObj<NWorld::IPlayer> pPlayer;
	CObj<NWorld::ITransceiver> pTransceiver;
};

// The fort and the town hall open over the town screen, which keeps the
// world, the player and the transceiver alive: plain references, saved as
// chunks 2 world, 3 player, 4 transceiver.
class CTownPartScreenCommand : public IInterfaceCommand
{
public:
	CTownPartScreenCommand() = default;
	CTownPartScreenCommand(NWorld::IWorld *world, NWorld::IPlayer *player, NWorld::ITransceiver *transceiver)
		: pWorld(world), pPlayer(player), pTransceiver(transceiver)
	{
	}

	int Serialize(IBinSaver &saver) override;

	NWorld::IWorld *GetWorld() const { return pWorld; }
	NWorld::IPlayer *GetPlayer() const { return pPlayer; }
	NWorld::ITransceiver *GetTransceiver() const { return pTransceiver; }

private:
	CPtr<NWorld::IWorld> pWorld;
	CPtr<NWorld::IPlayer> pPlayer;
	CPtr<NWorld::ITransceiver> pTransceiver;
};

class CCreateFortScreen : public CTownPartScreenCommand
{
	OBJECT_NOCOPY_METHODS(CCreateFortScreen);

public:
	static constexpr uint32_t CLASS_ID = 0x2D13B341;

	using CTownPartScreenCommand::CTownPartScreenCommand;

	void Exec() override;
};

class CCreateTownHall : public CTownPartScreenCommand
{
	OBJECT_NOCOPY_METHODS(CCreateTownHall);

public:
	static constexpr uint32_t CLASS_ID = 0x2D148440;

	using CTownPartScreenCommand::CTownPartScreenCommand;

	void Exec() override;
};

IInterfaceCommand *CreateTownScreenCommand(NWorld::CWorld *world, NWorld::IPlayer *player, NWorld::ITransceiver *transceiver);
IInterfaceCommand *CreateFortScreenCommand(NWorld::IWorld *world, NWorld::IPlayer *player, NWorld::ITransceiver *transceiver);
IInterfaceCommand *CreateTownHallCommand(NWorld::IWorld *world, NWorld::IPlayer *player, NWorld::ITransceiver *transceiver);
} // namespace NUI
