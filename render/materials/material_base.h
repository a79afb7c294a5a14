#pragma once
// The base of the seven material classes: the scene's material interface
// (its shadow and colour batches) and custom effect (the set-up of a batch
// whose id is 100 or more) turned into the operations every class answers:
// passes added per part, set-up per pass id, the sorted pass and the flag
// queries the scene and the terrain ask.
#include <cstdint>

#include "gfx/render_context.h"
#include "render/materials/material_passes.h"
#include "scene/particles/transparent_renderer.h"
#include "scene/render_lists.h"
#include "scene/view/effect_states.h"

namespace NGScene
{
class CMaterialBase : public IMaterial, public ICustomEffect, public ITransparentMaterial
{
public:
	// Flag query A (what the scene reads of it is its own business).
	virtual bool GetFlagA() const { return false; }
	virtual bool IsOpaque() const { return false; }
	virtual bool IsAlphaTested() const { return false; }
	// Drawn only by the scene's sorted transparent pass.
	bool IsSorted() const override { return false; }
	// Sets up one of its passes; false when the id is not the material's.
	virtual bool SetupPass(NGfx::SRenderContext &context, const SLightSetup &light, int32_t id, const void *passData, const void *extra) = 0;
	virtual void AddCasterPasses(SPassBuilder &builder, const void *extra)
	{
		(void)builder;
		(void)extra;
	}
	virtual void AddPasses(SPassBuilder &builder, const SMaterialDrawContext &context) = 0;
	virtual void SetupSortedPass(NGfx::SRenderContext &context, const float *opacity, const SLightSetup &light, const SMaterialDrawContext &drawContext)
	{
		(void)context;
		(void)opacity;
		(void)light;
		(void)drawContext;
	}
	bool GetFlagB() const override { return false; }
	bool GetFlagC() const override { return false; }
	// Refreshes every input node and keeps its version.
	virtual void UpdateNodes() = 0;
	CVec3 GetSpecularColor() const override { return CVec3(0, 0, 0); }
	virtual bool IsTerrainAligned() const { return false; }

	// The scene's side: the bucket's part (opacity in its parameter, a
	// lightmap node as its object) through the builder.
	void AddShadowBatches(SRenderPass &request, const SHMatrix *matrix) override;
	void AddBatches(SRenderPass &request, const SPassLighting &lighting) override;
	bool SetupEffect(NGfx::SRenderContext &context, const SLightSetup &light, int32_t kind, const void *p2, const void *p3) override;
	// The transparent renderer's set-up of a sorted part: the sorted pass at
	// the part's opacity, lit by the pass's light set-up (an SLightSetup) or
	// unlit without one.
	void SetupLighting(NGfx::SRenderContext &context, float parameter, int32_t word, CObjectBase *object, const void *lightSetup,
		const SPerVertexLightState *lightState) override;

protected:
	// The data pointer of a pass that calls back into this material.
	const void *Self() const { return static_cast<const ICustomEffect *>(this); }
};

// The builder of the part a scene request stands for.
SPassBuilder MakePassBuilder(SRenderPass &request);
} // namespace NGScene
