#pragma once
// The two visitors through which the views learn what a world object looks
// like: the render world asks for models, effects, sounds and render
// commands, the AI map for collision shapes. A world object never builds
// scene objects itself; it only calls these operations from its Visit.
//
// References: a visitor takes its own reference to whatever it keeps (a
// command, a position node); the caller releases its own after the call.
#include <cstdint>

#include "fileio/value_nodes.h"
#include "misc/matrix.h"
#include "misc/nstl/vector.h"
#include "misc/object_base.h"
#include "misc/vectors.h"
#include "scene/nodes/scene_nodes.h" // NGScene::CCVec3, the constant position of sounds
#include "world/view/animation_path.h"

namespace NDb
{
struct SModel;
struct SAnimSet;
struct SEffect;
struct SSound;
struct SAIGeometry;
} // namespace NDb


namespace NVisit
{
class CRenderCmd;
class CCTerrainInfo;

// Seam: the render world implements it over its game view, sound scene and sync entries.
class IRenderVisitor
{
public:
	virtual ~IRenderVisitor() = default;

	// A transform node that follows the keys over world time; the caller
	// takes the reference and the view keeps none (null when none is made).
	virtual CFuncBase<SFBTransform> *CreateAnimator(const nstl::vector<SPlacedPart> &keys)
	{
		(void)keys;
		return nullptr;
	}
	// An effect over the transform node from the time on.
	virtual void AddModel(uint32_t time, NDb::SEffect *effect, int32_t objectValue, CFuncBase<SFBTransform> *transform)
	{
		(void)time, (void)effect, (void)objectValue, (void)transform;
	}
	// A model following the keys and playing the animation of each key's kind
	// (with its sounds and effects); it joins the terrain of the node where
	// its footprint or a part textured like the ground asks.
	virtual void AddAnimatedObject(NDb::SModel *model, NDb::SAnimSet *animSet, const nstl::vector<SPlacedPart> &keys,
		const nstl::vector<CVec2> &footprint, uint8_t gridSelector, CObjectBase *terrain, int32_t objectValue, CObjectBase *owner,
		int32_t extraValue, int32_t geometrySelector)
	{
		(void)model, (void)animSet, (void)keys, (void)footprint, (void)gridSelector, (void)terrain, (void)objectValue, (void)owner;
		(void)extraValue, (void)geometrySelector;
	}
	// Tints by the colour what the object being visited has described so far.
	virtual void AddColorFilter(const CVec4 &colour) { (void)colour; }
	// A sound without a position from the time on; nothing without a sound record.
	virtual void AddSound2D(uint32_t time, NDb::SSound *sound) { (void)time, (void)sound; }
	// A render node of the model; the caller takes the reference (null when none is made).
	virtual CObjectBase *CreateRenderNode(NDb::SModel *model) = 0;
	// Records a command for the object being visited; null or destroyed commands are ignored.
	virtual void AddRenderCmd(CRenderCmd *command) = 0;
	// A sound at the node's position from the time on; nothing without a sound record.
	virtual void AddSound3D(uint32_t time, NDb::SSound *sound, CFuncBase<CVec3> *position) = 0;
	// An effect at a fixed placement from the time on.
	virtual void AddWindModel(uint32_t time, NDb::SEffect *effect, int32_t objectValue, const SFBTransform &placement) = 0;
	// A point light of the colour (red, green, blue) at the position, kept with
	// the object being visited; none when the radius is not positive. Views
	// that draw no lights ignore it.
	virtual void AddPointLight(const CVec3 &colour, const CVec3 &position, float radius)
	{
		(void)colour;
		(void)position;
		(void)radius;
	}
	// A still model at the placement that, when its footprint is not empty or
	// a part is textured like the ground, joins the terrain of the node; kept
	// with the object being visited and answered (null when nothing is made).
	virtual CObjectBase *AddTerrainObject(NDb::SModel *model, const SFBTransform &placement, const nstl::vector<CVec2> &footprint,
		uint8_t gridSelector, CObjectBase *terrain, int32_t objectValue, CObjectBase *fader, CObjectBase *owner, int32_t extraValue,
		int32_t geometrySelector)
	{
		(void)model, (void)placement, (void)footprint, (void)gridSelector, (void)terrain, (void)objectValue, (void)fader, (void)owner;
		(void)extraValue, (void)geometrySelector;
		return nullptr;
	}
	// The terrain patch (column, row) of the information node changed; the
	// view rebuilds it on its next update. Views that draw no terrain ignore it.
	virtual void UpdateTerrain(int32_t column, int32_t row, CCTerrainInfo *info) { (void)column, (void)row, (void)info; }
	// Builds nothing; the object is only looked at.
	virtual void AddIgnored(int32_t first, int32_t second, CObjectBase *object, int32_t fourth)
	{
		(void)first, (void)second, (void)object, (void)fourth;
	}
};

// Seam: the AI map implements it over its hulls.
// The three Add operations answer the hull they made (the view keeps it; the
// caller only hands it back to SetHullParam), or null.
class IAIVisitor
{
public:
	virtual ~IAIVisitor() = default;

	// A hull built from an in-memory mesh placed by the matrix. With an
	// owner (the record the object passes, any object) the hull belongs to
	// the object being visited; without one it is anonymous ground.
	virtual CObjectBase *AddHullFromGeometry(CObjectBase *mesh, const SHMatrix &placement, CObjectBase *owner, int32_t kind, int32_t mask) = 0;
	// The collision shape of an AI geometry record placed by the matrix; it
	// belongs to the object being visited.
	virtual CObjectBase *AddAIGeometry(NDb::SAIGeometry *geometry, const SHMatrix &placement, CObjectBase *owner, int32_t kind, int32_t mask) = 0;
	// The collision shape of an animated model, following the bones of the
	// skeleton animator (a node of the skeleton's pose; the skeleton file
	// and its model index name the bones). Views without skinning ignore it.
	virtual CObjectBase *AddSkinnedAIGeometry(NDb::SAIGeometry *geometry, CObjectBase *animator, int32_t skeletonRecord, int32_t model,
		CObjectBase *owner, int32_t kind, int32_t mask)
	{
		(void)geometry, (void)animator, (void)skeletonRecord, (void)model, (void)owner, (void)kind, (void)mask;
		return nullptr;
	}
	// The node of the skeleton pose the view draws the object with (a node
	// for AddSkinnedAIGeometry), or null while the view draws it with none.
	virtual CObjectBase *FindSkeletonPose(CObjectBase *object)
	{
		(void)object;
		return nullptr;
	}
	// Makes every part of a hull that the operations above answered report
	// tag instead of its own id; anything else is ignored.
	virtual void SetHullParam(CObjectBase *hull, int32_t tag)
	{
		(void)hull, (void)tag;
	}
};

// Seam: the view that draws the world's animated objects (the render world)
// answers the pose of an object's skeleton; the AI map of the same view asks
// it, so that skinned collision shapes follow what is drawn.
class ISkeletonSource
{
public:
	virtual ~ISkeletonSource() = default;
	// A node whose value is the pose of the skeleton the object is drawn
	// with now, following every later build of the object; null while the
	// object has been drawn with no skeleton.
	virtual CObjectBase *FindSkeletonPose(CObjectBase *object) = 0;
};
} // namespace NVisit
