#pragma once
// The baking part of a page entry: it stands for a scene part while its page
// is baked, taking the scene part's placement, material, colour, owner and id
// but drawing the lightmap geometry of the page (a baking-mode lightmap node
// over the part's own geometry). It enters the entry's per-material combiner
// when made and lives no longer than its page; it is never copied or saved.
#include "lightmaps/lightmap_geometry.h"
#include "scene/view/geometry_combiners.h"

namespace NGScene
{
class CLMPart : public CStaticPart
{
	OBJECT_NOCOPY_METHODS(CLMPart);

public:
	CLMPart() = default;
	CLMPart(CStaticPart *source, CLMGeometryGen *geometry, CPerMaterialCombiner *combiner);
	CStaticPart *GetSource() const { return pSource.GetPtr(); }
	CPerMaterialCombiner *GetCombiner() const { return pCombiner.GetPtr(); }

private:
	CObj<CStaticPart> pSource;
	CObj<CPerMaterialCombiner> pCombiner;
};
} // namespace NGScene
