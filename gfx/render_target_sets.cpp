/*
 * Holds the render-target buffer sets and the name tables in one static object.
 * RegisterNamedTargets records the names and counts the requests per size and format kind,
 * PreallocateBuffersSets turns those counts into buffers, and textures are made when a name is
 * looked up. Registration therefore has to come before preallocation. Clearing the sets leaves the
 * name tables alone, so the names still resolve once the sets are filled again.
 */
#include "gfx/render_target_sets.h"

#include "misc/nstl/hash_map.h"

namespace NGfx
{
namespace
{
using TSetKey = nstl::pair<int32_t, int32_t>;

// Names hash byte by byte: h = h * 5 + byte.
struct SNameHash
{
	uint32_t operator()(const nstl::string &name) const
	{
		uint32_t h = 0;
		// The cast keeps bytes above 127 positive where char is signed. The name "ab" gives 97 * 5
		// + 98 = 583, and long names wrap modulo 2^32.
		for (size_t i = 0; i < name.size(); ++i)
			h = h * 5 + uint8_t(name[i]);
		return h;
	}
};

template <class TTexture> struct SNamedEntry
{
	// Null from registration until a lookup makes it; the size and kind below are kept so that it
	// can be made again.
	CObj<TTexture> texture;
	int32_t size = 0;
	int32_t formatKind = 0;
};

template <class TTexture> using TNamedMap = nstl::hash_map<nstl::string, SNamedEntry<TTexture>, SNameHash, nstl::equal_to<nstl::string>>;

struct SBuffersSets
{
	nstl::hash_map<TSetKey, CObj<CTextureBuffersSet>> textures;
	nstl::hash_map<TSetKey, CObj<CCubemapBufferSet>> cubes;
	TNamedMap<CTexture> named;
	TNamedMap<CCubeTexture> namedCubes;
};

SBuffersSets &GetSets()
{
	static SBuffersSets sets;
	return sets;
}

template <class TSet, class TMap> TSet *FindOrMakeSet(TMap &sets, int32_t size, int32_t formatKind)
{
	// Indexing inserts a null reference for a new key, filled just below. The map owns the set, so
	// don't keep the plain pointer across ClearBuffersSets.
	CObj<TSet> &set = sets[TSetKey(size, formatKind)];
	if (!set)
		set = new TSet();
	return set.GetPtr();
}

template <class TTexture> void NameTargets(const nstl::vector<STargetRequest> &requests, TNamedMap<TTexture> *named,
	nstl::hash_map<STargetSet::TKey, int32_t> *counts)
{
	named->clear();
	for (const STargetRequest &request : requests)
	{
		SNamedEntry<TTexture> &entry = (*named)[request.name];
		entry.size = request.size;
		entry.formatKind = request.formatKind;
		entry.texture = nullptr;
		// A name requested twice keeps one entry, with the last size and kind, but adds to the
		// counts twice.
		++(*counts)[STargetSet::TKey(request.size, request.formatKind)];
	}
}

// Looks a name up; a dead texture makes every dead named texture again from
// its set. Still dead afterwards (no buffer free this frame): null.
template <class TTexture, class TRemake> TTexture *FindNamed(TNamedMap<TTexture> &named, const char *name, TRemake remake)
{
	auto it = named.find(nstl::string(name));
	if (it == named.end())
		return nullptr;
	if (IsValid(it->second.texture))
		return it->second.texture.GetPtr();
	// The loop assigns to existing entries and inserts none, so the iterator found above stays
	// valid.
	for (auto &item : named)
	{
		if (!IsValid(item.second.texture))
			item.second.texture = remake(item.second.size, item.second.formatKind);
	}
	return IsValid(it->second.texture) ? it->second.texture.GetPtr() : nullptr;
}
} // namespace

CTextureBuffersSet *GetTextureBuffersSet(int32_t size, int32_t formatKind)
{
	return FindOrMakeSet<CTextureBuffersSet>(GetSets().textures, size, formatKind);
}

CCubemapBufferSet *GetCubemapBufferSet(int32_t size, int32_t formatKind)
{
	return FindOrMakeSet<CCubemapBufferSet>(GetSets().cubes, size, formatKind);
}

void ClearBuffersSets()
{
	GetSets().textures.clear();
	GetSets().cubes.clear();
}

void DropDestroyedFromBuffersSets()
{
	for (auto &item : GetSets().textures)
		item.second->DropDestroyed();
	for (auto &item : GetSets().cubes)
		item.second->DropDestroyed();
}

void PreallocateBuffersSets(const STargetSet &targets)
{
	// The key is size, then format kind: two requests of 512 with kind 1 arrive as key (512, 1)
	// with count 2. Preallocate appends, so a second run without ClearBuffersSets would double the
	// buffers.
	for (auto it = targets.targets.begin(); it != targets.targets.end(); ++it)
		GetTextureBuffersSet(it->first.first, it->first.second)->Preallocate(it->second, it->first.first, it->first.second);
	for (auto it = targets.cubeTargets.begin(); it != targets.cubeTargets.end(); ++it)
		GetCubemapBufferSet(it->first.first, it->first.second)->Preallocate(it->second, it->first.first, it->first.second);
}

void RegisterNamedTargets(const SDisplayMode &requests, STargetSet *set)
{
	NameTargets(requests.targets, &GetSets().named, &set->targets);
	NameTargets(requests.cubeTargets, &GetSets().namedCubes, &set->cubeTargets);
}

CTexture *FindNamedTexture(const char *name)
{
	return FindNamed(GetSets().named, name, [](int32_t size, int32_t formatKind) {
		return MakeTexture(size, size, 1, formatKind, TEXTURE_RENDER_TARGET, 1);
	});
}

CCubeTexture *FindNamedCubeTexture(const char *name)
{
	return FindNamed(GetSets().namedCubes, name, [](int32_t size, int32_t formatKind) {
		return MakeCubeTexture(size, 1, formatKind, true);
	});
}

CTexture *GetNamedTexture(SNamedTexture *handle)
{
	// A failed lookup leaves null in the handle, so the next call tries again.
	if (!IsValid(handle->texture))
		handle->texture = FindNamedTexture(handle->name.c_str());
	return handle->texture.GetPtr();
}

CCubeTexture *GetNamedCubeTexture(SNamedCubeTexture *handle)
{
	if (!IsValid(handle->texture))
		handle->texture = FindNamedCubeTexture(handle->name.c_str());
	return handle->texture.GetPtr();
}
} // namespace NGfx
