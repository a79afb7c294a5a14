#pragma once
// Baked lightmaps applied to a scene: every part that the holder lists gets
// the texture of its atlas and, as its geometry, a lightmap node over its own
// geometry that places its triangles on its region of the atlas. Applying
// again unwraps the node first, so nodes never nest.
#include <cstdint>

#include "lightmaps/lightmaps_holder.h"
#include "scene/decals/render_interface.h"
#include "scene/view/game_view.h"

namespace NGScene
{
// The number of parts that got a lightmap. Entries whose atlas the holder
// lacks are not used; parts the holder does not list are left as they are.
int32_t CreateLightmapTextures(IRender &render, CObjectBase *owner, CLightmapsHolder *holder);
// The same for the scene through its render wrapper.
int32_t CreateLightmapTextures(CGScene *scene, CObjectBase *owner, CLightmapsHolder *holder);
// Nothing for a null or destroyed view.
int32_t RunViewLightmapPasses(CGameView *view, CObjectBase *owner, CLightmapsHolder *holder);
} // namespace NGScene
