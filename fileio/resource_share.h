#pragma once
// A resource share: a program-wide cache of loader nodes by key. The share
// holds each loader by a plain reference only, so a loader lives while its
// users and the frame ring hold it; asking again for a key whose loader was
// destroyed makes a fresh one. What a share writes into a saved game is its
// own (the derived class's Serialize).
#include "misc/nstl/hash_map.h"
#include "misc/object_base.h"
#include "misc/singletons.h"

template <class TKey, class TLoader> class CBasicShare : public CBasicShareBase
{
public:
	explicit CBasicShare(int32_t chunkId, bool carryOver = false) : CBasicShareBase(chunkId, carryOver) {}

	// The loader for key, made by Create when there is none or when the
	// stored one has its contents destroyed.
	TLoader *Get(const TKey &key)
	{
		CPtr<TLoader> &entry = loaders[key];
		if (!IsValid(entry))
			entry = Create(key);
		return entry.GetPtr();
	}

	// Forgets every entry (the loaders stay alive while others hold them).
	void Clear() { loaders.clear(); }
	size_t GetEntryCount() const { return loaders.size(); }

protected:
	// A new loader for key, without references.
	virtual TLoader *Create(const TKey &key) = 0;

	nstl::hash_map<TKey, CPtr<TLoader>> loaders;
};
