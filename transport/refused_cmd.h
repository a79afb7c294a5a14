#pragma once
// A command a network game refused, kept in the replay where it was sent:
// the replay then holds every command the players sent, in the order the
// segment gathered them, and plays a refusal back as what it was in the game,
// a command that changed nothing.
#include <cstdint>

#include "misc/nstl/vector.h"
#include "world/state/world_cmd.h"

namespace NWorld
{
class CRefusedCmd : public CWorldCmd
{
	OBJECT_NOCOPY_METHODS(CRefusedCmd);

public:
	static constexpr uint32_t CLASS_ID = 0x20134C41;

	enum EReason
	{
		REASON_CHEAT = 1,        // cheats are off in a network game
		REASON_OTHER_PLAYER = 2, // it acts for another player
	};

	int32_t nPlayer = 0; // index of the sending player
	int32_t nReason = 0;
	nstl::vector<uint8_t> record; // the refused command's own record

	CRefusedCmd() = default;
	CRefusedCmd(int32_t player, int32_t reason, const nstl::vector<uint8_t> &commandRecord)
		: nPlayer(player), nReason(reason), record(commandRecord)
	{
	}

	bool Execute() override { return false; }
	// Chunk 2 the player, 3 the reason, 4 the command's record (raw vector).
	int Serialize(IBinSaver &saver) override;
};
} // namespace NWorld
