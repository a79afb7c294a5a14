#pragma once
// The builders of the render world's scene objects: meshes of a model's
// parts at a fixed placement or following a transform node, the animated
// object (a model that follows its timeline keys and plays the animation of
// each key's kind with its sounds and effects), and the placeholder shown
// for a world object whose model record is missing.
#include <cstdint>

#include "fileio/value_nodes.h"
#include "misc/matrix.h"
#include "misc/nstl/vector.h"
#include "misc/vectors.h"
#include "scene/view/view_objects.h"
#include "world/view/animation_path.h"

namespace NDb
{
struct SModel;
struct SAnimSet;
} // namespace NDb

namespace NRender
{
class CSetRender;

// How much swaying parts bend in the wind where no model says otherwise.
constexpr float DEFAULT_WIND_PARAMETER = 1.0f;
// A model's wind parameter: its record's scale value (1 without a record).
float ModelWindParameter(const NDb::SModel *model);

// What every mesh of a world object is created with: the object value, the
// world object it belongs to and an extra value; its swaying parts bend by
// the wind parameter of its model.
struct SObjectTag
{
	int32_t objectValue = 0;
	CObjectBase *owner = nullptr;
	int32_t extraValue = 0;
	float windParameter = DEFAULT_WIND_PARAMETER;
};
NGScene::SCreateInfo MakeCreateInfo(const SObjectTag &tag);

// Whether any of the parts sways (its second flag) under the render world's
// current wind; never without a wind whose map was read.
bool AnyPartSways(const CSetRender *world, const nstl::vector<NGScene::SGeometryPart> &parts);

// The parts at a fixed placement (null without parts).
CObjectBase *BuildFixedMesh(CSetRender *world, const nstl::vector<NGScene::SGeometryPart> &parts, const SFBTransform &placement,
	const SObjectTag &tag, CObjectBase *fader);
// The parts moved by a transform node (null without parts); when a part
// sways in the wind, a wind-affected mesh whose swaying parts bend over the node.
CObjectBase *BuildFollowingMesh(CSetRender *world, const nstl::vector<NGScene::SGeometryPart> &parts,
	CFuncBase<SFBTransform> *transform, const SObjectTag &tag, CObjectBase *fader);
// A box in a warning colour where the missing model would stand; a
// visibility channel (may be null) hides it.
CObjectBase *BuildPlaceholder(CSetRender *world, CFuncBase<SFBTransform> *transform, const SObjectTag &tag, CFuncBase<float> *visibility = nullptr);

// A model's parts split by how they are drawn: still parts stand at one
// placement (or join the terrain), moving parts follow the object. Parts
// whose material is aligned to the ground or is the terrain material are
// still and make the still parts terrain-bound.
struct SSplitParts
{
	nstl::vector<NGScene::SGeometryPart> still;
	nstl::vector<NGScene::SGeometryPart> moving;
	bool terrainParts = false;
};
// firstFlagMoves: a part whose first flag is set moves (the animated
// object); otherwise every part is still.
SSplitParts SplitParts(CSetRender *world, const nstl::vector<NGScene::SGeometryPart> &parts, bool firstFlagMoves);

// Still parts at a placement. A terrain-bound model is registered, with its
// footprint, with the tracker of the terrain, so that the ground under it is
// not drawn; its parts textured like the ground or lying on it go with it and
// the terrain's patch draws them, the others are drawn here at the placement.
// Without a tracker every part is drawn here. Everything made goes to out;
// the answer is the registration when terrain-bound, else the mesh.
CObjectBase *BuildStillParts(CSetRender *world, const nstl::vector<NGScene::SGeometryPart> &parts, const SFBTransform &placement,
	bool terrainBound, CObjectBase *terrain, const nstl::vector<CVec2> &footprint, uint8_t gridSelector, const SObjectTag &tag,
	CObjectBase *fader, nstl::vector<CObj<CObjectBase>> *out);

struct SAnimatedObjectDesc
{
	NDb::SModel *model = nullptr;
	NDb::SAnimSet *animSet = nullptr;
	nstl::vector<NVisit::SPlacedPart> keys;
	nstl::vector<CVec2> footprint;
	uint8_t gridSelector = 0;
	CObjectBase *terrain = nullptr;
	SObjectTag tag;
	int32_t geometrySelector = 0;
};
// Everything built goes to out; the transform node is the owner's shared one.
void BuildAnimatedObject(CSetRender *world, const SAnimatedObjectDesc &desc, nstl::vector<CObj<CObjectBase>> *out, CObjectBase *fader);

// The default sounds of animations that name none.
constexpr int32_t SOUND_CAST = 4;
constexpr int32_t SOUND_ATTACK = 5;
constexpr int32_t SOUND_FOOTSTEP = 6;
// Footsteps of an animation without a sound of its own, and the repeat of
// a move animation's own sound when its length is unknown.
constexpr uint32_t FOOTSTEP_INTERVAL_MS = 500;
constexpr uint32_t DEFAULT_STEP_MS = 800;
} // namespace NRender
