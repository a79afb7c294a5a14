#pragma once
// The command that opens the multiplayer lobby, and the console command
// "server" (its arguments are not read) that queues it.
#include <cstdint>

#include "main/interface_commands.h"

namespace NUI
{
// When run: a lobby is built, hosts the network game on the game's port and
// is pushed over the screens there are (also when its window or its host
// could not be made: it can always be closed again).
class CCreateMultiplayerScreen : public IInterfaceCommand
{
	OBJECT_BASIC_METHODS(CCreateMultiplayerScreen);

public:
	static constexpr uint32_t CLASS_ID = 0x21118402;

	void Exec() override;
	int Serialize(IBinSaver &) override { return 0; }
};

// Registers "server"; done before the program's entry when this unit is
// linked, and safe to call again.
void RegisterServerCommand();
} // namespace NUI
