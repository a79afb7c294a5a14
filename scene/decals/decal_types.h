#pragma once
// What decals and the scene tell each other: the description of a decal
// volume, the key that names a part across re-creation, what a part shows
// of itself to decals, and the scene's decal query.
#include <cstdint>
#include <unordered_set>
#include <vector>

#include "misc/matrix.h"
#include "misc/object_base.h"

namespace NGScene
{
class IMaterial;
class CObjectInfo;

// An image of width and height size around position, thrown along
// direction and turned by angle (radians) about it; a zero direction is a
// spread around the point within the radius size. Saved as its 32 raw bytes.
struct SDecalDesc
{
	CVec3 position;
	CVec3 direction;
	float size = 0;
	float angle = 0;

	bool IsExplosion() const { return !(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z > 0); }
};
static_assert(sizeof(SDecalDesc) == 32, "a decal description is saved as 32 raw bytes");

// A part's owner and its number in it; index -1 takes no decals.
struct SDecalKey
{
	const CObjectBase *owner = nullptr;
	int32_t index = -1;

	friend bool operator==(const SDecalKey &a, const SDecalKey &b) { return a.owner == b.owner && a.index == b.index; }
};
struct SDecalKeyHash
{
	size_t operator()(const SDecalKey &key) const
	{
		return static_cast<size_t>(static_cast<uint32_t>(key.index) ^ static_cast<uint32_t>(reinterpret_cast<uintptr_t>(key.owner)));
	}
};

// A part's key with the geometry node it was made with: the positions a
// decal captured of a part are valid again for a part re-created over the
// same node.
struct SDecalPartKey
{
	const CObjectBase *owner = nullptr;
	int32_t index = -1;
	const CObjectBase *geometry = nullptr;

	friend bool operator==(const SDecalPartKey &a, const SDecalPartKey &b)
	{
		return a.owner == b.owner && a.index == b.index && a.geometry == b.geometry;
	}
};
struct SDecalPartKeyHash
{
	size_t operator()(const SDecalPartKey &key) const
	{
		return static_cast<size_t>(static_cast<uint32_t>(key.index) ^ static_cast<uint32_t>(reinterpret_cast<uintptr_t>(key.owner)) ^
			static_cast<uint32_t>(reinterpret_cast<uintptr_t>(key.geometry)));
	}
};

// A scene part as decals see it: its key and its geometry in its own space
// (the space its placement moves into the world).
class IDecalSurface
{
public:
	virtual SDecalKey GetDecalKey() const = 0;
	// The node that yields the part's geometry.
	virtual const CObjectBase *GetSurfaceNode() const = 0;
	// Keeps a part that draws a decal on this one (an owning reference); the
	// list lets go of dead entries whenever its length reaches a multiple of 32.
	virtual void HoldDecalPart(CObjectBase *decalPart) = 0;
	// Positions and triangles (three position indices each); false while the
	// geometry is not loaded.
	virtual bool GetSurfaceGeometry(std::vector<CVec3> *positions, std::vector<uint16_t> *triangles) = 0;
	// The description it draws now (positions, vertices with their normals,
	// skins, triangles); null while the geometry is not loaded.
	virtual CObjectInfo *GetSurfaceInfo() = 0;
	// Its placement (identity for geometry already in world space).
	virtual SHMatrix GetSurfacePlacement() const = 0;

protected:
	~IDecalSurface() = default;
};

using TDecalCandidates = std::unordered_set<const CObjectBase *>;

// The scene's side: building the part that carries a decal on one target
// part, and finding the parts a decal volume touches.
class IDecalQuery
{
public:
	// The new decal part (no reference taken), or null when the part or the
	// material has no decal form. captured: the world positions of the
	// part's vertices when the decal was made (empty: take them now).
	virtual CObjectBase *BuildDecalGeometry(CObjectBase *target, const std::vector<CVec3> &captured, const SDecalDesc &desc,
		IMaterial *material) = 0;
	// Appends the parts inside the volume whose owner is a candidate.
	virtual void FindPartsInVolume(const SDecalDesc &desc, const TDecalCandidates &candidates, std::vector<CPtr<CObjectBase>> *parts) = 0;

protected:
	~IDecalQuery() = default;
};
} // namespace NGScene
