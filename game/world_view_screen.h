#pragma once
// The world view: a plain screen on the screen base that shows floor 0 of a
// map's world in 3D from a fixed point south of the map's centre, with the
// base's debug keys, overlays, tooltip and screenshots. The console command
// "worldview" (an optional map number, 46 by default) builds the world from
// the map and pushes the screen; a map that cannot be set up, or a screen
// whose windows cannot be built, leaves the stack as it was with a console line.
#include <cstdint>

#include "screens/base/base_screen.h"
#include "transport/scenario_setup.h"

namespace NGame
{
class CWorldViewScreen : public NUI::CBaseScreen
{
	OBJECT_NOCOPY_METHODS(CWorldViewScreen);

public:
	static constexpr int32_t SCREEN_RECORD = 1950;
	static constexpr int32_t DEFAULT_MAP = 46;

	CWorldViewScreen() = default;
	// False when the map's world or the screen's windows cannot be built.
	bool Init(int32_t map);
	void Draw(bool active) override;

	NWorld::CWorld *GetWorld() const { return setup.pWorld.GetPtr(); }

private:
	NGScene::SDrawRequest MakeView();

	NWorld::SScenarioSetup setup;
};

// Registers "worldview".
void RegisterWorldViewCommand();
} // namespace NGame
