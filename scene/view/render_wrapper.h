#pragma once
// The scene seen through IRender: made on the stack over a scene for the
// length of one call (a draw, a bake, a decal query); it never owns it.
#include "scene/decals/render_interface.h"

namespace NGScene
{
class CGScene;

class CRenderWrapper : public IRender
{
public:
	explicit CRenderWrapper(CGScene *scene) : scene(scene) {}

	CLightStateNode *GetLightState() override;
	void CollectGroups(CTransformStack &clip, std::vector<SHZGroupEntry> *entries, int32_t kind, uint16_t any, uint16_t all) override;
	bool GetWorldGeometry(CObjectBase *element, std::vector<CVec3> *positions, std::vector<uint16_t> *triangles) override;
	void RenderGeometry(CTransformStack &clip, const CVec3 &point, SRenderLists &lists, int32_t kind) override;
	void CollectParts(std::vector<CObjectBase *> *parts) override;
	void RenderView(const SFBTransform &camera, NGfx::SRenderContext &context) override;
	// Parts the last RenderGeometry put into its lists.
	int32_t GetLastGeometryParts() const { return lastGeometryParts; }

private:
	CGScene *scene;
	int32_t lastGeometryParts = 0;
};
} // namespace NGScene
