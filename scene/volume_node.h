#pragma once
// The scene's oc-tree cells: each holds the combined parts of
// the objects that live in it, split into static and moving holders, and the
// particle sets whose centre lies in it.
#include <cstdint>

#include "misc/nstl/list.h"
#include "misc/nstl/vector.h"
#include "scene/octree.h"

namespace NGScene
{
// What a cell needs of a combined part, whether its
// per-material combiner still holds parts.
class CCombinedPart : public CObjectBase
{
public:
	virtual bool HoldsParts() const = 0;
};

class CParticleEffect;

// A particle set listed in a cell (the sets themselves live with the
// particles); here only whether it is alive is tested.
class IParticles : public CObjectBase
{
public:
	virtual CParticleEffect *GetEffect() = 0;
};

struct SPartHolder
{
	nstl::vector<CObj<CCombinedPart>> alphaTestedParts;
	nstl::vector<CObj<CCombinedPart>> otherParts;
	nstl::list<CPtr<CCombinedPart>> allParts;

	// Empty when no combined part of allParts still holds parts.
	bool IsEmpty() const;
	int Serialize(IBinSaver &saver);
};

class CVolumeNode : public COcTreeNode<CVolumeNode, 8>
{
	OBJECT_NOCOPY_METHODS(CVolumeNode);

public:
	int32_t lastDrawnFrame = 0;
	SPartHolder staticParts;
	SPartHolder movingParts;
	nstl::list<CPtr<IParticles>> particles;

	// Drops dead particle entries, then answers whether nothing lives here.
	bool IsEmpty() override;
	int Serialize(IBinSaver &saver) override;
};

// The scene's root cell: corner (-128, -128, -128), edge 1024.
CVolumeNode *CreateRootCell();
} // namespace NGScene
