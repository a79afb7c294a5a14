#include "misc/singletons.h"

#include "fileio/bin_saver.h"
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

// Services already written or read in the current SerializeSingletons pass.
nstl::hash_map<CObjectBase *, bool> &GetSerializedSet()
{
	static nstl::hash_map<CObjectBase *, bool> serialized(10);
	return serialized;
}

// Constant-initialised, so shares built by any static initialiser find it.
CBasicShareBase *firstShare = nullptr;

// One (id, service) pair of the saved registry.
struct SSingletonEntry
{
	int32_t id = 0;
	CObjectBase *obj = nullptr;

	int Serialize(IBinSaver &saver)
	{
		saver.DataChunk(1, &id, 4, 1);
		if (saver.IsReading())
			obj = GetSingleton(id);
		if (obj == nullptr)
			return 0;
		auto &serialized = GetSerializedSet();
		if (serialized.find(obj) != serialized.end())
			return 0;
		if (saver.StartChunk(2, 1))
		{
			obj->Serialize(saver);
			saver.FinishChunk();
		}
		serialized[obj] = true;
		return 0;
	}
};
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

void SerializeSingletons(uint8_t chunkId, IBinSaver &saver)
{
	if (!saver.StartChunk(chunkId, 1))
		return;
	nstl::vector<SSingletonEntry> entries;
	if (!saver.IsReading())
	{
		for (const auto &entry : GetSingletonMap())
		{
			SSingletonEntry pair;
			pair.id = entry.first;
			pair.obj = entry.second.GetPtr();
			entries.push_back(pair);
		}
	}
	saver.AddVector(1, &entries);
	GetSerializedSet().clear();
	saver.FinishChunk();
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
