#include "main/saved_singletons.h"

#include "fileio/bin_saver.h"
#include "misc/nstl/hash_map.h"
#include "misc/nstl/vector.h"
#include "misc/singletons.h"

namespace
{
// Services already written or read in the current SerializeSingletons pass.
nstl::hash_map<CObjectBase *, bool> &GetSerializedSet()
{
	static nstl::hash_map<CObjectBase *, bool> serialized(10);
	return serialized;
}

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

void SerializeSingletons(uint8_t chunkId, IBinSaver &saver)
{
	if (!saver.StartChunk(chunkId, 1))
		return;
	nstl::vector<SSingletonEntry> entries;
	if (!saver.IsReading())
	{
		// The registry's iteration order, as the registry lists its ids.
		nstl::vector<int> ids;
		ListSingletonIds(&ids);
		for (int id : ids)
		{
			SSingletonEntry pair;
			pair.id = id;
			pair.obj = GetSingleton(id);
			entries.push_back(pair);
		}
	}
	saver.AddVector(1, &entries);
	GetSerializedSet().clear();
	saver.FinishChunk();
}
