/*
 * Merges equal vertices into unique entries with a hash map from a position, or a position and
 * skin, to its entry number. Weld picks the variant by comparing array sizes; each variant walks
 * the vertices once, appends unseen keys to new arrays and swaps these in at the end. Hash and
 * equality must agree: keys that compare equal have to hash alike, or duplicates would survive.
 */
#include "gfx/mesh_welding.h"

#include <cstring>

#include "gfx/object_info.h"
#include "misc/nstl/hash_map.h"

namespace NMeshWelding
{
namespace
{
// The map starts this small (its next prime); it grows with the mesh.
constexpr size_t INITIAL_BUCKETS = 10;

uint32_t GetFloatBits(float value)
{
	// Adding 0 turns -0 into +0: the two compare equal, so they must hash alike.
	const float folded = value + 0.0f;
	uint32_t bits;
	std::memcpy(&bits, &folded, sizeof(bits));
	return bits;
}

uint32_t HashPosition(const CVec3 &p)
{
	// Swapped coordinates collide, as (1,2,3) and (3,2,1) do; the equality test tells them apart.
	return GetFloatBits(p.x) ^ GetFloatBits(p.y) ^ GetFloatBits(p.z);
}

struct SPositionHash
{
	uint32_t operator()(const CVec3 &p) const { return HashPosition(p); }
};
struct SPositionEqual
{
	bool operator()(const CVec3 &a, const CVec3 &b) const { return a == b; }
};

struct SSkinnedPosition
{
	CVec3 position;
	SPackedSkin skin;
};
struct SSkinnedHash
{
	// Leaving the skin out is valid: equal keys still hash alike, and differing skins at one
	// position are separated by SSkinnedEqual.
	uint32_t operator()(const SSkinnedPosition &p) const { return HashPosition(p.position); }
};
// Skins compare by their bytes: the records go to the card as they are.
struct SSkinnedEqual
{
	bool operator()(const SSkinnedPosition &a, const SSkinnedPosition &b) const
	{
		return a.position == b.position && std::memcmp(&a.skin, &b.skin, sizeof(SPackedSkin)) == 0;
	}
};

void WeldByPosition(NGScene::CObjectInfo *object)
{
	nstl::hash_map<CVec3, int32_t, SPositionHash, SPositionEqual> indices(INITIAL_BUCKETS);
	nstl::vector<CVec3> unique;
	const size_t count = object->positions.size();
	object->positionMap.resize(count);
	for (size_t i = 0; i < count; ++i)
	{
		const CVec3 &p = object->positions[i];
		// The value offered is the number a new entry would get. If the key is already present,
		// the insert leaves its older number, which is then read back below.
		const auto inserted = indices.insert(p, int32_t(unique.size()));
		if (inserted.second)
			unique.push_back(p);
		object->positionMap[i] = uint16_t(inserted.first->second);
	}
	object->positions.swap(unique);
}

void WeldByPositionAndSkin(NGScene::CObjectInfo *object)
{
	nstl::hash_map<SSkinnedPosition, int32_t, SSkinnedHash, SSkinnedEqual> indices(INITIAL_BUCKETS);
	nstl::vector<CVec3> uniquePositions;
	nstl::vector<SPackedSkin> uniqueSkins;
	const size_t count = object->positions.size();
	object->positionMap.resize(count);
	for (size_t i = 0; i < count; ++i)
	{
		const SSkinnedPosition key{object->positions[i], object->skins[i]};
		const auto inserted = indices.insert(key, int32_t(uniquePositions.size()));
		if (inserted.second)
		{
			uniquePositions.push_back(key.position);
			uniqueSkins.push_back(key.skin);
		}
		object->positionMap[i] = uint16_t(inserted.first->second);
	}
	// Both arrays grew in step, so one entry number serves positions and skins alike.
	object->positions.swap(uniquePositions);
	object->skins.swap(uniqueSkins);
}
} // namespace

void Weld(NGScene::CObjectInfo *object)
{
	if (object->skins.size() != object->positions.size())
		WeldByPosition(object);
	else
		WeldByPositionAndSkin(object);
}
} // namespace NMeshWelding
