#pragma once
// Hands out small positive integer ids and takes them back, so that windows,
// widgets and screens can name their objects by ids that stay small. Ids that
// come back are handed out again before any new one, the last released first.
// Id 0 is never handed out.
#include "misc/nstl/hash_map.h"
#include "misc/nstl/vector.h"

class CIdPool
{
public:
	// A pool ready to hand out 1, 2, 3...
	explicit CIdPool(int initialSize = 0);

	// Forgets every id: the next allocations return 1, 2, 3... again. The
	// link table starts with room for max(initialSize, 2) ids.
	void Reset(int initialSize);
	int Allocate();
	// Returns an id to the pool; an id that is not in use is ignored.
	void Release(int id);

	bool IsUsed(int id) const { return usedIds.find(id) != usedIds.end(); }

	// Chunks: 1 the ids in use, 2 the link table, 3 the next id. A damaged
	// save whose next id, links or ids in use lie outside the link table gets
	// the table laid afresh, sized by the number of ids in use.
	template <class TSaver> int Serialize(TSaver &saver)
	{
		saver.Add(1, &usedIds);
		saver.Add(2, &freeLinks);
		saver.Add(3, &nextId);
		if (saver.IsReading())
			RepairAfterLoad();
		return 0;
	}

private:
	void RepairAfterLoad();
	void RebuildLinks();

	nstl::hash_map<int, bool> usedIds;
	// freeLinks[i]: the id handed out after i once i has been released, or 0
	// while i was never released (then the next id after i is i + 1).
	nstl::vector<int> freeLinks;
	int nextId = 1;
};
