#pragma once
// The colour filter of world objects: their scene objects drawn once more,
// after the main passes, in one colour (a marked object's tint, a render
// command's post filter), through the scene's colour filter.
#include "misc/nstl/vector.h"
#include "misc/object_base.h"
#include "misc/vectors.h"

namespace NGScene
{
class CGameView;
}

namespace NRender
{
// Binds a new colour filter of the colour to every part of the objects; the
// binding (what keeps the filter on while it lives; null when the view made
// none) and the filter go to out.
void BuildColorFilter(NGScene::CGameView *view, const CVec4 &colour, const nstl::vector<CObj<CObjectBase>> &objects,
	nstl::vector<CObj<CObjectBase>> *out);
} // namespace NRender
