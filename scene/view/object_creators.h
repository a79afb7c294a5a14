#pragma once
// Scene objects whose classes come with libraries above the view: faders,
// the animators of glows and sprites, projected decals. Each library
// installs its creator here when its unit is linked (the game and the tools
// that build scenes link them all); without one a fader is not made and a
// glow or sprite answers null.
#include <cstdint>

#include "fileio/value_nodes.h"
#include "misc/matrix.h"
#include "misc/nstl/vector.h"
#include "scene/particle_animators.h"

namespace NGScene
{
class CGScene;
class CObjectInfo;

// The particle set of an animator: placed by the placement node, culled by
// the bound; flags is the part info's word 1 (the scene keeps its pass bits,
// the high half, as the set's object flags), kind the set's flags.
struct SParticlesRequest
{
	CPtrFuncBase<CParticleEffect> *animator = nullptr;
	CFuncBase<SFBTransform> *placement = nullptr;
	SBound bound;
	uint32_t flags = 0;
	int32_t kind = 0;
};

// A fader over a created object: the given fader (null: a new simple one)
// and the transparency channels (may be null).
using TFaderCreator = CObjectBase *(*)(CObjectBase *object, CObjectBase *fader, CObjectBase *channels);
// Carries the fade of one made fader onto its object once per drawn frame;
// false when it has nothing left to do (the view then drops it).
using TFaderUpdater = bool (*)(CObjectBase *faded);

// The animators of a point glow (time, fade-in and fade-out in valueA and
// valueB) and of a sprite (the axis it extends along; size is its length
// along the axis and half width across it).
struct SGlowRequest
{
	CGScene *scene = nullptr;
	CFuncBase<CVec3> *position = nullptr;
	CFuncBase<uint32_t> *time = nullptr;
	CFuncBase<CVec3> *axis = nullptr;
	CVersioningBase *texture = nullptr;
	CVec2 size{0, 0};
	float valueA = 0;
	float valueB = 0;
};
using TGlowAnimatorCreator = CPtrFuncBase<CParticleEffect> *(*)(const SGlowRequest &request);

// The decal geometry of a part with a fixed placement (pass bit 0x1000): the
// part's mesh placed in the world and cut exactly to the decal square,
// turned by the decal's angle.
using TProjectedDecalCreator = CPtrFuncBase<CObjectInfo> *(*)(CPtrFuncBase<CObjectInfo> *source, const SFBTransform &placement,
	const CVec3 &position, const CVec3 &direction, float size, float angle);

struct SObjectCreators
{
	TFaderCreator fader = nullptr;
	TFaderUpdater faderUpdate = nullptr;
	TGlowAnimatorCreator pointGlow = nullptr;
	TGlowAnimatorCreator sprite = nullptr;
	TProjectedDecalCreator projectedDecal = nullptr;
};

// The installed creators; a library sets its own member.
SObjectCreators &GetObjectCreators();
} // namespace NGScene
