/*
 * Draws objects once more in a single colour by having the view apply a new colour filter to them.
 */
#include "render/post_colorer.h"

#include "scene/decals/post_colorer.h"
#include "scene/nodes/scene_nodes.h"
#include "scene/view/game_view.h"

namespace NRender
{
void BuildColorFilter(NGScene::CGameView *view, const CVec4 &colour, const nstl::vector<CObj<CObjectBase>> &objects,
	nstl::vector<CObj<CObjectBase>> *out)
{
	if (!IsValid(view))
	{
		// This path adds one null entry, the normal path two entries, so don't rely on the count.
		out->push_back(nullptr);
		return;
	}
	const nstl::vector<CObj<CObjectBase>> copy = objects;
	const CObj<NGScene::CPostColorer> colorer = new NGScene::CPostColorer(new NGScene::CCVec4(colour));
	out->push_back(view->ApplyPostProcess(copy, colorer));
	// The scene's binders hold the filter by a plain reference.
	out->push_back(colorer.GetPtr());
}
} // namespace NRender
