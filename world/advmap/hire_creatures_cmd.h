#pragma once
// The world command that hires creatures: a buyer (a town's map object, for
// its garrison, or a hero, for its army) takes count creatures of one type
// from a seller (a map dwelling or a town's offers), paying the creature's
// price count times unless the hire is free (creatures that join for
// nothing). The adventure screen posts it for a dwelling's hire dialog, the
// fort screen for a town's recruits, both after a trial run.
#include <cstdint>

#include "world/state/world_cmd.h"
#include "world/state/world_interface.h"

namespace NWorld
{
class CHireCreaturesCmd : public CWorldCmd
{
	OBJECT_NOCOPY_METHODS(CHireCreaturesCmd);

public:
	static constexpr uint32_t CLASS_ID = 0x2D13CB80;

	CHireCreaturesCmd() = default;
	// buyer: an IAdvMapTown or a CHero; seller: an IAdvMapDwelling or an IAdvMapTown.
	CHireCreaturesCmd(CObjectBase *buyer, CObjectBase *seller, int32_t creatureId, int32_t count, bool free);

	// False, changing nothing, when the buyer is neither a town nor a hero,
	// the seller neither a dwelling nor a town, the creature type is unknown,
	// the count is below 1 or above what the seller offers of the creature,
	// the buyer has no room for the stack, or (unless
	// free) the paying player is missing or cannot pay. Otherwise the player
	// pays, the seller's offer loses the creatures (never below 0) and the
	// new stack joins the buyer: true.
	bool Execute() override;

	// Chunk 2 buyer, 3 seller, 4 creature, 5 count, 6 free (byte).
	int Serialize(IBinSaver &saver) override;

private:
	CPtr<CObjectBase> pBuyer;
	CPtr<CObjectBase> pSeller;
	int32_t nCreature = 0;
	int32_t nCount = 0;
	uint8_t bFree = 0;
};
} // namespace NWorld
