#include "misc/singletons.h"

#include "misc/nstl/hash_map.h"
#include "misc/nstl/vector.h"

namespace
{
using TSingletonMap = nstl::hash_map<int, CObj<CObjectBase>>;

// Built on first use: static initialisers register services before the
// program's entry, in an order nobody controls.
TSingletonMap &GetSingletonMap()
{
	static TSingletonMap singletons(10);
	return singletons;
}

// Constant-initialised, so shares built by any static initialiser find it.
CBasicShareBase *firstShare = nullptr;

} // namespace

CObjectBase *GetSingleton(int id)
{
	TSingletonMap &singletons = GetSingletonMap();
	auto it = singletons.find(id);
	return it == singletons.end() ? nullptr : it->second.GetPtr();
}

void SetSingleton(CObjectBase *obj, int id)
{
	// Takes the new reference before the old one goes, so re-registering the
	// same service keeps it alive.
	GetSingletonMap()[id] = obj;
}

void ListSingletonIds(nstl::vector<int> *ids)
{
	ids->clear();
	for (const auto &entry : GetSingletonMap())
		ids->push_back(entry.first);
}

void ClearSingletons()
{
	// Services released here may look up or register others from their
	// destructors: they see an empty registry, never a half-cleared one.
	TSingletonMap released(10);
	released.swap(GetSingletonMap());
	released.clear();
}

void SerializeShares(IBinSaver &saver)
{
	for (CBasicShareBase *share = firstShare; share != nullptr; share = share->GetNextShare())
		share->Serialize(saver);
}

CBasicShareBase::CBasicShareBase(int32_t chunkId, bool carryOver) : chunkId(chunkId), next(firstShare), carryOver(carryOver)
{
	firstShare = this;
}

CBasicShareBase::~CBasicShareBase()
{
	for (CBasicShareBase **link = &firstShare; *link != nullptr; link = &(*link)->next)
	{
		if (*link == this)
		{
			*link = next;
			break;
		}
	}
}

CBasicShareBase *CBasicShareBase::GetFirstShare() { return firstShare; }
