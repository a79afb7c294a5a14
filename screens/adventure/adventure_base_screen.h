#pragma once
// The common base of the screens that show the adventure map in 3-D (the
// adventure screen and the cut-scene screen): the map the game was started
// from, one camera view per floor of the world, the birds and ambient
// effects the map asks for, and the screen's own animation clock that moves
// them with real time, independent of the game clock.
#include <cstdint>

#include "fileio/text_records.h"
#include "misc/nstl/vector.h"
#include "screens/base/base_screen.h"
#include "world/records/db_map_desc.h"
#include "world/state/world_interface.h"

namespace NAnimation
{
class CSkeletonAnimator;
}

namespace NUI
{
class CAdventureBaseScreen : public CBaseScreen
{
	OBJECT_NOCOPY_METHODS(CAdventureBaseScreen);

public:
	static constexpr uint32_t CLASS_ID = 0x50168400;
	// The clock value the ambience starts from.
	static constexpr uint32_t AMBIENCE_START_TIME = 10000;

	// A null map gives an empty screen, a target for loading a saved game.
	explicit CAdventureBaseScreen(NDb::SAdvMapDesc *map = nullptr);
	~CAdventureBaseScreen() override;

	// Builds the views (floor 0, and floor 1 on a map with a second floor),
	// the window tree of the record and the map's scenery. False, with
	// nothing built, when the record makes no screen window.
	bool InitScreen(int32_t windowRecord, NWorld::IWorld *world);

	NDb::SAdvMapDesc *GetMapDesc() const { return mapDesc.GetPtr(); }
	STimeTicker &GetTicker() { return ticker; }
	int GetBirdCount() const { return static_cast<int>(birds.size()); }
	int GetAmbientObjectCount() const { return static_cast<int>(ambientObjects.size()); }

	// 1 the screen base, 2 map, 3 the clock node, 4 bird animators, 5 birds,
	// 6 ambient objects; the clock's last tick is not saved.
	int Serialize(IBinSaver &saver) override;

protected:
	NDb::CRecordRef<NDb::SAdvMapDesc> mapDesc;
	STimeTicker ticker;
	// Per bird: the animator that places it, and its scene object.
	nstl::vector<CObj<NAnimation::CSkeletonAnimator>> birdNodes;
	nstl::vector<CObj<CObjectBase>> birds;
	nstl::vector<CObj<CObjectBase>> ambientObjects;
};
} // namespace NUI
