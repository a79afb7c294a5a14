#pragma once
// The town a hero of a human player has entered: the logic-side companion of
// the town's adventure-map object that the town screens read. It shows the
// scenery of the town's type (the arena description whose record number is
// the type id) and keeps the building models at the levels the town has
// built; its hero places are those of the map town. The enter-town command
// creates it and hands it to the player (IPlayer::SetTown).
#include <cstdint>

#include "world/state/world_interface.h"
#include "world/view/arena_town_base.h"

namespace NWorld
{
class CTown : public ITown, public CArenaTownBase
{
	OBJECT_BASIC_METHODS(CTown);

public:
	static constexpr uint32_t CLASS_ID = 0x2111B380;

	CTown() = default;
	// Registers with the tracker, builds the scenery of the town's type and
	// raises its building models (SyncBuildings).
	CTown(CRMVersionTracker *tracker, IAdvMapTown *mapTown);

	// The map town's hero of that place; null without a map town.
	CHero *GetHero(bool garrison) override;
	IAdvMapTown *GetAdvMapTown() override { return pMapTown; }
	// Raises every building model below the level its building has reached
	// to that level (never beyond the model's last look), the new look
	// fading in from the scene time. A level 0, a building without a model
	// or a model already as high are left alone: a look is never lowered.
	void SyncBuildings() override;

	// Chunk 1 the scene base part, 2 the map town.
	int Serialize(IBinSaver &saver) override;

private:
	CPtr<IAdvMapTown> pMapTown;
};
} // namespace NWorld
