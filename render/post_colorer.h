#pragma once
// The colour filter of a world object: its scene objects drawn once more,
// after the main passes, in the colour of a colour node (a marked object's
// tint, a render command's post filter).
#include <cstdint>

#include "fileio/value_nodes.h"
#include "misc/nstl/vector.h"
#include "misc/vectors.h"
#include "scene/decals/post_process.h"

namespace NGScene
{
class CGameView;
}

namespace NRender
{
class CPostColorer : public NGScene::IPostProcess
{
	OBJECT_NOCOPY_METHODS(CPostColorer);

public:
	static constexpr uint32_t CLASS_ID = 0x22A2151;

	CPostColorer() = default;
	explicit CPostColorer(CFuncBase<CVec4> *colour) : colour(colour) {}

	void Apply(NGfx::SRenderContext &context, const std::vector<NGScene::SPostProcessEntry> &entries) override;
	const CVec4 &GetColour();

	// Chunk 2 the colour node.
	int Serialize(IBinSaver &saver) override;

private:
	CNodeWatch<CFuncBase<CVec4>> colour;
};

// Binds a new colourer of the colour to every part of the objects; the
// binding (what keeps the filter on while it lives; null when the view made
// none) and the colourer go to out.
void BuildColorFilter(NGScene::CGameView *view, const CVec4 &colour, const nstl::vector<CObj<CObjectBase>> &objects,
	nstl::vector<CObj<CObjectBase>> *out);
} // namespace NRender
