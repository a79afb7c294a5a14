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
	// next id reaches its end.
	const int result = nextId;
	usedIds[result] = true;
	const int link = freeLinks[static_cast<size_t>(result)];
	nextId = link != 0 ? link : result + 1;
	if (static_cast<size_t>(nextId) >= freeLinks.size())
		freeLinks.resize(static_cast<size_t>(nextId) * 2, 0);
	return result;
}

void CIdPool::Release(int id)
{
	auto it = usedIds.find(id);
	if (it == usedIds.end())
		return;
	// Every id handed out lies inside the link table.
	freeLinks[static_cast<size_t>(id)] = nextId;
	nextId = id;
	usedIds.erase(it);
}

void CIdPool::RepairAfterLoad()
{
	bool sound = nextId >= 1 && static_cast<size_t>(nextId) < freeLinks.size() && !IsUsed(nextId);
	for (size_t i = 0; sound && i < freeLinks.size(); ++i)
		sound = freeLinks[i] >= 0 && static_cast<size_t>(freeLinks[i]) < freeLinks.size();
	if (sound)
		return;
	int highest = 0;
	for (auto it = usedIds.begin(); it != usedIds.end(); ++it)
		highest = std::max(highest, it->first);
	nextId = highest + 1;
	freeLinks.clear();
	freeLinks.resize(static_cast<size_t>(nextId) * 2 + 2, 0);
}
