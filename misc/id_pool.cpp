#include "misc/id_pool.h"

#include <algorithm>

CIdPool::CIdPool(int initialSize) { Reset(initialSize); }

void CIdPool::Reset(int initialSize)
{
	freeLinks.clear();
	freeLinks.resize(static_cast<size_t>(std::max(initialSize, 2)), 0);
	usedIds.clear();
	nextId = 1;
}

int CIdPool::Allocate()
{
	// The next id is always inside the link table: it grows as soon as the
	// next id reaches its end. Ids in use are passed over (a loaded pool can
	// link to them); a chain that keeps meeting them is laid afresh.
	for (size_t skipped = 0;; ++skipped)
	{
		if (skipped > usedIds.size())
		{
			RebuildLinks();
			skipped = 0;
		}
		const int result = nextId;
		const int link = freeLinks[static_cast<size_t>(result)];
		nextId = link != 0 ? link : result + 1;
		if (static_cast<size_t>(nextId) >= freeLinks.size())
			freeLinks.resize(static_cast<size_t>(nextId) * 2, 0);
		if (!IsUsed(result))
		{
			usedIds[result] = true;
			return result;
		}
	}
}

void CIdPool::Release(int id)
{
	auto it = usedIds.find(id);
	if (it == usedIds.end())
		return;
	usedIds.erase(it);
	// An id beyond the link table came from a damaged save: it is not handed
	// out again rather than growing the table to it.
	if (static_cast<size_t>(id) >= freeLinks.size())
		return;
	freeLinks[static_cast<size_t>(id)] = nextId;
	nextId = id;
}

void CIdPool::RepairAfterLoad()
{
	bool sound = nextId >= 1 && static_cast<size_t>(nextId) < freeLinks.size() && !IsUsed(nextId);
	for (size_t i = 0; sound && i < freeLinks.size(); ++i)
		sound = freeLinks[i] >= 0 && static_cast<size_t>(freeLinks[i]) < freeLinks.size();
	for (auto it = usedIds.begin(); sound && it != usedIds.end(); ++it)
		sound = it->first >= 1 && static_cast<size_t>(it->first) < freeLinks.size();
	if (!sound)
		RebuildLinks();
}

// A table as large as the ids in use call for (not as their highest, which a
// damaged save sets near 2^31), linking the free ids below its end in order;
// ids in use beyond it are passed over when the pool reaches them.
void CIdPool::RebuildLinks()
{
	const size_t size = usedIds.size() * 2 + 2;
	freeLinks.clear();
	freeLinks.resize(size, 0);
	nextId = 0;
	int last = 0;
	for (int id = 1; static_cast<size_t>(id) < size; ++id)
	{
		if (IsUsed(id))
			continue;
		if (last != 0)
			freeLinks[static_cast<size_t>(last)] = id;
		else
			nextId = id;
		last = id;
	}
	freeLinks[static_cast<size_t>(last)] = static_cast<int>(size);
	if (nextId == 0)
		nextId = static_cast<int>(size);
	freeLinks.resize(size * 2, 0);
}
