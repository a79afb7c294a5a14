/*
 * Builds a baking part from its source, setting info and material before the part enters its
 * combiner, if any.
 */
#include "lightmaps/lightmap_part.h"

namespace NGScene
{
CLMPart::CLMPart(CStaticPart *source, CLMGeometryGen *geometry, CPerMaterialCombiner *combiner)
	: CStaticPart(geometry, source->GetTransform(), source->GetColour()), pSource(source), pCombiner(combiner)
{
	SetInfo(source->GetInfo());
	SetMaterial(source->GetMaterial());
	if (combiner != nullptr)
		combiner->AddPart(this);
}
} // namespace NGScene
