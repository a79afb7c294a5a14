#pragma once
// The resource caches and loaders: held, keyed and lazy
// loader nodes, their saved shares, the keys of texture and mesh loaders, the
// chunk ids of every cache of the system and the precache objects.
//
// A resource loader is a value node that yields one built object (a sample,
// a texture...) for one key and builds it on demand. Loaders keep themselves
// in the frame ring while they are used, so a resource dropped and asked for
// again soon is not built twice. A lazy loader builds in two steps: the first
// recalculation makes the file request and reads it, the next builds the
// object from the bytes. Shares of loaders are written into every saved game
// (keys only) and, on loading, hand the objects of loaders alive before the
// load to the loaded loaders of the same keys.
#include <cstdint>
#include <type_traits>

#include "misc/nstl/hash.h"
#include "misc/nstl/vector.h"

#include "fileio/bin_saver.h"
#include "fileio/file_requests.h"
#include "fileio/resource_share.h"
#include "fileio/value_nodes.h"

namespace NGScene
{
// The chunk ids of the caches of the system (every cache carries over).
constexpr int32_t TERRAIN_MATERIAL_SHARE_CHUNK = 101;
constexpr int32_t FILE_TEXTURE_SHARE_CHUNK = 103;
constexpr int32_t GRANNY_FILE_SHARE_CHUNK = 104;
constexpr int32_t FONT_SHARE_CHUNK = 106;
constexpr int32_t AI_GEOMETRY_SHARE_CHUNK = 107;
constexpr int32_t SKIN_POINTS_SHARE_CHUNK = 108;
constexpr int32_t PARTICLES_SHARE_CHUNK = 109;
constexpr int32_t SW_TEXTURE_SHARE_CHUNK = 112;
constexpr int32_t CUBE_TEXTURE_SHARE_CHUNK = 114;
constexpr int32_t LIGHT_SHARE_CHUNK = 115;
constexpr int32_t GRANNY_AI_GEOMETRY_SHARE_CHUNK = 116;
constexpr int32_t MESH_SHARE_CHUNK = 118;
constexpr int32_t SKELETON_SHARE_CHUNK = 119;

// Key of a texture loader: record number and flags (bits 0 and 1). Saved as its 8 bytes.
struct STextureKey
{
	int32_t record = 0;
	int32_t flags = 0;

	friend bool operator==(const STextureKey &a, const STextureKey &b) { return a.record == b.record && a.flags == b.flags; }
	friend bool operator!=(const STextureKey &a, const STextureKey &b) { return !(a == b); }
};
static_assert(sizeof(STextureKey) == 8);

// Key of a mesh loader: geometry record, part index, piece index (-1 the
// whole part), skeleton record (-1 none), model index in the skeleton file.
// Saved as its 20 bytes.
struct SPartAndSkeletonKey
{
	int32_t geometry = 0;
	int32_t part = 0;
	int32_t piece = -1;
	int32_t skeleton = -1;
	int32_t model = -1;

	friend bool operator==(const SPartAndSkeletonKey &a, const SPartAndSkeletonKey &b)
	{
		return a.geometry == b.geometry && a.part == b.part && a.piece == b.piece && a.skeleton == b.skeleton && a.model == b.model;
	}
	friend bool operator!=(const SPartAndSkeletonKey &a, const SPartAndSkeletonKey &b) { return !(a == b); }
};
static_assert(sizeof(SPartAndSkeletonKey) == 20);
} // namespace NGScene

namespace nstl
{
// The texture key hashes to its record number.
template <> struct hash<NGScene::STextureKey>
{
	uint32_t operator()(const NGScene::STextureKey &key) const { return static_cast<uint32_t>(key.record); }
};
// The mesh key hashes to geometry XOR part XOR skeleton.
template <> struct hash<NGScene::SPartAndSkeletonKey>
{
	uint32_t operator()(const NGScene::SPartAndSkeletonKey &key) const
	{
		return static_cast<uint32_t>(key.geometry) ^ static_cast<uint32_t>(key.part) ^ static_cast<uint32_t>(key.skeleton);
	}
};
} // namespace nstl

namespace NGScene
{
// A pointer node that renews its place in the frame ring whenever it is
// examined after its keep-alive stamp.
template <class T> class CHoldedPtrFuncBase : public CPtrFuncBase<T>
{
public:
	bool NeedUpdate() override
	{
		if (GetFrameStamp() > keepAliveStamp)
			KeepAliveInFrameRing(this, &keepAliveStamp);
		return false;
	}

protected:
	int keepAliveStamp = -1;
};

// A loader with a key of raw bytes (a record number or a small key record).
template <class TKey, class T> class CResourceLoader : public CHoldedPtrFuncBase<T>
{
	static_assert(std::is_trivially_copyable_v<TKey>, "keys are saved as their bytes");

public:
	const TKey &GetKey() const { return key; }
	void SetKey(const TKey &newKey) { key = newKey; }

	// Only the key: the object is built again on demand after loading.
	int Serialize(IBinSaver &saver) override
	{
		saver.DataChunk(1, &key, static_cast<int>(sizeof(TKey)), 1);
		return 0;
	}

protected:
	TKey key{};
};

// A loader whose object is built from the bytes of a file request.
template <class TKey, class T> class CLazyResourceLoader : public CResourceLoader<TKey, T>
{
public:
	// True exactly when the object is missing and its request has been read,
	// so that the frame's refresh builds it.
	bool NeedUpdate() override
	{
		CHoldedPtrFuncBase<T>::NeedUpdate();
		return !IsValid(this->pValue) && IsValid(pRequest) && pRequest->IsDone();
	}
	void Recalc() override
	{
		if (!IsValid(pRequest))
		{
			pRequest = CreateRequest();
			if (IsValid(pRequest) && !pRequest->IsDone())
				pRequest->Wait();
			return;
		}
		if (!pRequest->IsDone())
			return;
		const CObj<CFileRequest> request = pRequest;
		CreateFromRequest(request);
		pRequest = nullptr;
		PruneFinishedFileRequests();
	}

protected:
	// A new request (no reference taken) for the loader's file, or null.
	virtual CFileRequest *CreateRequest() = 0;
	// Builds the object from the request's bytes and stores it as pValue.
	virtual void CreateFromRequest(CFileRequest *request) = 0;

	CObj<CFileRequest> pRequest;
};

// In the body of every concrete loader: destroying the contents returns it
// to its just-constructed state with its key; a clone shares the object.
#define RESOURCE_LOADER_METHODS(ClassName)                                                       \
public:                                                                                          \
	void DestroyContents() override                                                              \
	{                                                                                            \
		const auto savedKey = this->GetKey();                                                    \
		ResetObjectInPlace<ClassName>(this);                                                     \
		this->SetKey(savedKey);                                                                  \
	}                                                                                            \
	CObjectBase *Clone() const override { return new ClassName(*this); }                      \
                                                                                                 \
private:

// The program-wide share of one kind of loader. Loaded games keep the
// objects of loaders that were alive before the load (every share carries
// them over).
template <class TKey, class TLoader> class CResourceShare : public CBasicShare<TKey, TLoader>
{
public:
	explicit CResourceShare(int32_t chunkId) : CBasicShare<TKey, TLoader>(chunkId, true) {}

	// The table as a hash map of keys and loaders in the share's chunk.
	void Serialize(IBinSaver &saver) override
	{
		const uint8_t chunkId = static_cast<uint8_t>(this->GetChunkId());
		if (!saver.IsReading() || !this->IsCarryOver())
		{
			saver.AddHashMap(chunkId, &this->loaders);
			return;
		}
		// Plain references keep the old loaders' memory while the table is replaced.
		const auto before = this->loaders;
		saver.AddHashMap(chunkId, &this->loaders);
		for (const auto &entry : before)
		{
			TLoader *old = entry.second.GetPtr();
			auto loaded = this->loaders.find(entry.first);
			if (!IsValidObject(old) || loaded == this->loaders.end() || loaded->second.GetPtr() == nullptr)
				continue;
			if (loaded->second.GetPtr() != old)
				*loaded->second = *old;
		}
	}

protected:
	TLoader *Create(const TKey &key) override
	{
		TLoader *loader = new TLoader;
		loader->SetKey(key);
		return loader;
	}
};

// Writes or reads the table of every cache, in the order of the global list
// (the cache constructed last first): the core library's SerializeShares,
// which the saved games (main/saved_games.cpp) call before anything else of
// the game, both when writing and when reading.
void SerializeSaverRegistrants(IBinSaver &saver);

// The precache of one resource node (a CPtrFuncBase of an object). The
// per-frame list (AddPrecache, StepPrecaches) is the file requests' (fileio).
template <class T> class CResourcePrecache : public IPrecache
{
	OBJECT_NOCOPY_METHODS(CResourcePrecache);

public:
	CResourcePrecache() = default;
	// Holds the node and makes one step at once, so a lazy node starts its request.
	explicit CResourcePrecache(T *node) : pNode(node) { Step(); }

	bool Step() override
	{
		if (!IsValid(pNode))
			return true;
		pNode->Refresh();
		nSeenVersion = pNode->GetVersion();
		return pNode->GetValue() != nullptr;
	}
	// Blocking, but bounded: a resource still missing after one more
	// recalculation (a lazy loader builds on its second) is reported
	// unavailable (false) instead of waited for.
	bool Wait()
	{
		if (!IsValid(pNode))
			return true;
		pNode->Refresh();
		nSeenVersion = pNode->GetVersion();
		if (pNode->GetValue() != nullptr)
			return true;
		return pNode->GetValue() != nullptr;
	}
	void ForceLoad() override { Wait(); }
	int Serialize(IBinSaver &saver) override
	{
		saver.AddObj(2, &pNode);
		if (saver.IsReading())
			AddPrecache(this);
		return 0;
	}
	T *GetNode() const { return pNode.GetPtr(); }

private:
	CObj<T> pNode;
	int nSeenVersion = 0;
};

// A new request (no reference taken) for the file "bin\<folder>\<number>",
// or for the file named by folder when number is 0. Nothing is read yet.
// folder must outlive the request (folder names are literals).
CFileRequest *CreateFileRequest(const char *folder, int32_t number);
} // namespace NGScene
