#pragma once
// The colour filter the render world puts on objects: after the main passes
// it draws its parts again in one colour (a constant light of the colour
// node's value), blended over themselves as premultiplied colour.
#include <cstdint>

#include "fileio/value_nodes.h"
#include "scene/decals/post_process.h"

namespace NGScene
{
class CPostColorer : public IPostProcess
{
	OBJECT_NOCOPY_METHODS(CPostColorer);

public:
	CPostColorer() = default;
	explicit CPostColorer(CFuncBase<CVec4> *colour) : colour(colour) {}
	void Apply(NGfx::SRenderContext &context, const std::vector<SPostProcessEntry> &entries) override;
	CFuncBase<CVec4> *GetColour() const { return colour.GetPtr(); }
	// 2 the colour node.
	int Serialize(IBinSaver &saver) override;

private:
	CObj<CFuncBase<CVec4>> colour;
	int32_t colourVersion = 0;
};
} // namespace NGScene
