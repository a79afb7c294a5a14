#pragma once
// The material of the scene's own shapes: geometry lit per vertex on the
// processor, drawn in the light pass under the sun's shadow map (vertex
// program 34, pixel program 25) and cast into the shadow map by the pass's
// own batches. Records of materials come later; this one needs none.
#include <cstdint>

#include "scene/render_lists.h"
#include "scene/view/effect_states.h"

namespace NGScene
{
constexpr int32_t VERTEX_PROGRAM_SHADOWED_LIT = 34;
constexpr int32_t PROGRAM_SHADOWED_LIT = 25;
// The vertex constant of the light state's shade blend (x).
constexpr uint32_t SHADOWED_LIT_BLEND_REGISTER = 22;
// The custom effect kind its batches carry.
constexpr uint8_t SHAPE_EFFECT_KIND = 100;

class CShapeMaterial : public IMaterial, public ICustomEffect
{
	OBJECT_NOCOPY_METHODS(CShapeMaterial);

public:
	void AddBatches(SRenderPass &request, const SPassLighting &lighting) override;
	// The shapes are the scene's lit still geometry: they get lightmaps.
	bool UsesLightmap() const override { return true; }
	// p2 the pass's shadow transform (16 floats, or null), p3 its shadow map (or null).
	bool SetupEffect(NGfx::SRenderContext &context, const SLightSetup &light, int32_t kind, const void *p2, const void *p3) override;
};
} // namespace NGScene
