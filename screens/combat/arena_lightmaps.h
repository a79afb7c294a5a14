#pragma once
// The developer bake of an arena's lightmaps ("lm_calc"): the arena's object
// set in its default looks and in every other look of each modifiable model,
// baked in preview quality on the graphics device into the lightmap files of
// the data folder. The looks the battle showed are put back afterwards: the
// bake changes the world's objects only for as long as it runs.
#include <cstdint>

#include "world/state/arena_town_interface.h"

namespace NRender
{
class IRenderWorld;
}
namespace NGScene
{
class CGameView;
}

namespace NUI
{
// False (with a console line) when the arena has no object set or the
// default look's file was not written.
bool BakeArenaLightmaps(NWorld::IArenaTownBase *arena, NRender::IRenderWorld *renderWorld, NGScene::CGameView *view, uint32_t time);
} // namespace NUI
