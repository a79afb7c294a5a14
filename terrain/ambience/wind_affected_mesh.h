#pragma once
// A model's parts split by the wind: the parts marked to sway (the second
// flag of a part) are drawn under a wind transformer, the others at the
// model's own placement; each group becomes one scene object of the game
// view. Without a valid wind map every part stays still.
#include <cstdint>

#include "fileio/value_nodes.h"
#include "misc/matrix.h"
#include "misc/nstl/vector.h"
#include "scene/view/view_objects.h"
#include "terrain/ambience/wind.h"

namespace NGScene
{
class CGameView;
}
namespace NAnimation
{
class CSkeletonAnimator;
}

namespace NRender
{
class CWindAffectedMesh : public CObjectBase
{
	OBJECT_NOCOPY_METHODS(CWindAffectedMesh);

public:
	static constexpr uint32_t CLASS_ID = 0x13167CC0;

	CWindAffectedMesh() = default;

	CObjectBase *GetStillObject() const { return pStill.GetPtr(); }
	CObjectBase *GetSwayingObject() const { return pSwaying.GetPtr(); }
	CWindTransformer *GetTransformer() const { return pTransformer.GetPtr(); }

	// 2 still object, 3 swaying object, 4 transformer.
	int Serialize(IBinSaver &saver) override;

private:
	friend struct SWindMeshBuilder;
	CObj<CObjectBase> pStill;
	CObj<CObjectBase> pSwaying;
	CObj<CWindTransformer> pTransformer;
};

// What every wind-affected mesh is made with besides its parts.
struct SWindMeshArgs
{
	CWindHolder *holder = nullptr;
	NGScene::CGameView *view = nullptr;
	float windParameter = 0;
	CCTime *clock = nullptr;
	NGScene::SCreateInfo options;
	CObjectBase *extra = nullptr;
};

// At a fixed placement.
CWindAffectedMesh *CreateWindAffectedMesh(const SWindMeshArgs &args, const nstl::vector<NGScene::SGeometryPart> &parts,
	const SFBTransform &placement);
// Parts whose vertices are already in world space at the world placement.
CWindAffectedMesh *CreatePlacedWindAffectedMesh(const SWindMeshArgs &args, const nstl::vector<NGScene::SGeometryPart> &parts,
	const SFBTransform &placement, const SFBTransform &worldPlacement);
// Following a placement node.
CWindAffectedMesh *CreateFollowingWindAffectedMesh(const SWindMeshArgs &args, const nstl::vector<NGScene::SGeometryPart> &parts,
	CFuncBase<SFBTransform> *node);
// A skinned model: the still parts move with the first animator (which
// follows the node), the swaying ones with the second (which follows the
// transformer); channels hold one slot per part.
CWindAffectedMesh *CreateAnimatedWindAffectedMesh(const SWindMeshArgs &args, const nstl::vector<NGScene::SGeometryPart> &parts,
	CFuncBase<SFBTransform> *node, const NDb::SModel *model, NAnimation::CSkeletonAnimator *stillAnimator,
	nstl::vector<CObj<CFuncBase<float>>> *channels, NAnimation::CSkeletonAnimator *swayingAnimator);
} // namespace NRender
