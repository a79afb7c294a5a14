#pragma once
// The start parameters of a game: record 2 of every replay file, and what a
// network host sends its clients. A replay and every peer run the scenario
// set-up with these and so start from the same world.
#include <cstdint>

#include "misc/nstl/vector.h"
#include "misc/object_base.h"

namespace NUI
{
class CMPStart : public CObjectBase
{
	OBJECT_NOCOPY_METHODS(CMPStart);

public:
	static constexpr uint32_t CLASS_ID = 0x201314C3;

	// Connection client ids of the players in player order; empty for a local game.
	nstl::vector<int32_t> playerIds;
	int32_t nMap = 0; // record number of the map description
	int32_t nDifficulty = 0;

	CMPStart() = default;
	CMPStart(int32_t map, int32_t difficulty, const nstl::vector<int32_t> &players)
		: playerIds(players), nMap(map), nDifficulty(difficulty)
	{
	}

	// Chunk 2 the player ids (raw vector), 3 the map, 4 the difficulty.
	int Serialize(IBinSaver &saver) override;
};
} // namespace NUI
