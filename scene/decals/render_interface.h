#pragma once
// What code outside the scene's own drawing sees of a scene: lightmap
// baking, the sun's shadow casters and the occlusion query reach it only
// through this interface (the scene's render wrapper implements it).
#include <cstdint>
#include <vector>

#include "gfx/render_context.h"
#include "scene/decals/hz_buffer.h"
#include "scene/light_state.h"
#include "scene/render_lists.h"

namespace NGScene
{
class IRender : public IHZSource
{
public:
	// The scene's light-state node.
	virtual CLightStateNode *GetLightState() = 0;
	// What the clip volume sees of the still set (kind 0), the moving set (1)
	// or both (2): the solid parts (pass bit 0x8000) and the solid particle
	// sets, every set lit (so in the lists), their quads facing a camera at
	// the point. Other kinds add nothing.
	virtual void RenderGeometry(CTransformStack &clip, const CVec3 &point, SRenderLists &lists, int32_t kind) = 0;
	// Empties the vector, then appends the scene's live parts that no
	// combined part holds yet (those still waiting for their geometry).
	virtual void CollectParts(std::vector<CObjectBase *> *parts) = 0;
	// The post processes of the last draw's selection, then the polylines.
	virtual void RenderView(const SFBTransform &camera, NGfx::SRenderContext &context) = 0;

protected:
	~IRender() = default;
};
} // namespace NGScene
