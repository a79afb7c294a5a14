#pragma once
// A particle set placed in the scene (a particle effect, a point glow, a
// sprite): the effect node that simulates the particles, the transform node
// that places them, the set's bound, and the oc-tree cell it is listed in.
// The scene keeps plain references; the creator holds the set, and a set
// whose effect finished leaves the scene.
#include <cstdint>

#include "fileio/value_nodes.h"
#include "misc/transform_stack.h"
#include "scene/particle_animators.h"
#include "scene/particles/transparent_renderer.h"
#include "scene/render_lists.h"
#include "scene/volume_node.h"

namespace NGScene
{
class CParticles : public IParticles
{
	OBJECT_NOCOPY_METHODS(CParticles);

public:
	// flags bit 1 (2): lit particles; bit 2 (4): drawn by the walk of moving objects.
	static constexpr int32_t FLAG_LIT = 2;
	static constexpr int32_t FLAG_MOVING = 4;

	CParticles() = default;
	CParticles(CPtrFuncBase<CParticleEffect> *effectNode, CFuncBase<SFBTransform> *transformNode, const SBound &localBound, uint16_t objectFlags,
		int32_t flags);

	// The effect, recalculated when missing; null when the node yields none.
	CParticleEffect *GetEffect() override;
	CPtrFuncBase<CParticleEffect> *GetEffectNode() const { return effectNode.GetPtr(); }
	// Once per frame: placed again when the transform moved. False once the
	// effect finished: the set leaves the scene. A node that yields no effect
	// keeps the set, which draws nothing.
	bool Place(CVolumeNode *root);

	CVolumeNode *GetCell() const { return cell.GetPtr(); }
	uint16_t GetObjectFlags() const { return objectFlags; }
	int32_t GetFlags() const { return flags; }
	const SBound &GetLocalBound() const { return localBound; }
	const SBound &GetWorldBound() const { return worldBound; }
	int Serialize(IBinSaver &saver) override;

private:
	SBound localBound;
	CObj<CPtrFuncBase<CParticleEffect>> effectNode;
	int32_t effectVersion = 0;
	CObj<CFuncBase<SFBTransform>> transformNode;
	int32_t transformVersion = 0;
	CPtr<CVolumeNode> cell;
	int16_t reserved = 0;
	uint16_t objectFlags = 0xFFFF;
	int32_t flags = 0;
	SBound worldBound;
};

// Hands finished records of lit particle quads to the frame's render lists
// when the walk's clip volume sees their bound.
struct SLitParticlesAdder : public IParticleRecordCallback
{
	SRenderLists *lists = nullptr;
	const CTransformStack *clip = nullptr;

	SLitParticlesAdder(SRenderLists *lists, const CTransformStack *clip) : lists(lists), clip(clip) {}
	void OnRecord(CBaseParticlesGeometry *geometry, CParticlesTriList *triList, int32_t boundIndex, int32_t quads, const CVec4 &sphere) override;
};

// What the draw walk asks of a particle set in a visible cell: the frame's
// selection (any and all of the object flags) and which sets the walk
// draws (moving or still).
bool IsParticleSetDrawn(const CParticles &set, uint16_t any, uint16_t all, bool movingWalk, bool stillWalk);
} // namespace NGScene
