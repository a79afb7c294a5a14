#pragma once
// The texture module's lists, shared by the texture files and the resource
// life cycle: the dynamic and managed texture lists (graphics-resource
// references) and the standalone map.
#include "misc/nstl/list.h"
#include "misc/object_base.h"

namespace NGfx
{
using TResourceList = nstl::list<CHeldObj<CObjectBase>>;

TResourceList &GetDynamicTextureList();
TResourceList &GetManagedTextureList();
void ClearStandaloneTextures();
// +1 at every frame step.
void AdvanceResourceFrame();
} // namespace NGfx
