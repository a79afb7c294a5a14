#include "render/post_colorer.h"

#include "gfx/device_effects.h"
#include "misc/class_registry.h"
#include "scene/nodes/scene_nodes.h"
#include "scene/view/game_view.h"

REGISTER_CLASS(NRender::CPostColorer::CLASS_ID, NRender::CPostColorer)

namespace NRender
{
namespace
{
// Drawn over the part itself: the same depth, the colour laid on by its alpha.
constexpr int32_t BLEND_ONE_INVERSE_SOURCE_ALPHA = 8;
constexpr int32_t DEPTH_EQUAL_NO_WRITE = 2;
} // namespace

const CVec4 &CPostColorer::GetColour()
{
	static const CVec4 none(0, 0, 0, 0);
	colour.Refresh();
	const CFuncBase<CVec4> *node = colour.GetNode();
	return node != nullptr ? node->GetValue() : none;
}

void CPostColorer::Apply(NGfx::SRenderContext &context, const std::vector<NGScene::SPostProcessEntry> &entries)
{
	const CVec4 tint = GetColour();
	context.Apply();
	NGfx::SEffConstLight(tint).Apply(context);
	context.SetBlendMode(BLEND_ONE_INVERSE_SOURCE_ALPHA);
	context.SetDepthMode(DEPTH_EQUAL_NO_WRITE);
	context.SetStencil(0, 0, -1);
	NGScene::DrawPostProcessEntries(context, entries);
}

int CPostColorer::Serialize(IBinSaver &saver)
{
	CObj<CFuncBase<CVec4>> node = colour.GetNode();
	saver.AddObj(2, &node);
	if (saver.IsReading())
		colour.SetNode(node);
	return 0;
}

void BuildColorFilter(NGScene::CGameView *view, const CVec4 &colour, const nstl::vector<CObj<CObjectBase>> &objects,
	nstl::vector<CObj<CObjectBase>> *out)
{
	if (!IsValid(view))
	{
		out->push_back(nullptr);
		return;
	}
	const nstl::vector<CObj<CObjectBase>> copy = objects;
	const CObj<CPostColorer> colorer = new CPostColorer(new NGScene::CCVec4(colour));
	out->push_back(view->ApplyPostProcess(copy, colorer));
	// The scene's binders hold the colourer by a plain reference.
	out->push_back(colorer.GetPtr());
}
} // namespace NRender
