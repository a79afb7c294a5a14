#pragma once
// Covers only what sound needs of the resource caches so far: held, keyed and lazy loader nodes and their saved share.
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

#include "fileio/bin_saver.h"
#include "fileio/file_requests.h"
#include "fileio/resource_share.h"
#include "fileio/value_nodes.h"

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

// A new request (no reference taken) for the file "bin\<folder>\<number>",
// or for the file named by folder when number is 0. Nothing is read yet.
// folder must outlive the request (folder names are literals).
CFileRequest *CreateFileRequest(const char *folder, int32_t number);
} // namespace NGScene
