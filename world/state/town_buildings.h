#pragma once
// The building table of a town: one entry per building, keyed by the
// building's key (the 8-bit key its level records share). An entry keeps the
// building's kind, the level built (0: not built), the highest level the town
// may reach, and the name and the price of every level, level 1 first.
//
// The town map object owns the table and answers it through
// IAdvMapTown::GetBuildings; the upgrade command and the computer player walk
// it in the map's own order, which the fixed string hash makes the same on
// every machine.
#include <cstdint>

#include "fileio/bin_saver.h"
#include "misc/nstl/hash_map.h"
#include "misc/nstl/string.h"
#include "misc/nstl/vector.h"
#include "world/records/resources.h"

namespace NWorld
{
struct STownBuilding
{
	int32_t nKind = 0;
	int32_t nLevel = 0;
	int32_t nMaxLevel = 0;
	nstl::vector<nstl::wstring> levelNames;
	nstl::vector<SResources> levelCosts;

	// Whether one more level may be built.
	bool CanRaise() const { return nLevel >= 0 && nLevel < nMaxLevel; }
	// The price of the next level; null when the table holds none for it.
	const SResources *GetNextLevelCost() const
	{
		return nLevel >= 0 && size_t(nLevel) < levelCosts.size() ? &levelCosts[size_t(nLevel)] : nullptr;
	}

	// Chunks 2 kind, 3 level, 4 maximum level, 5 level names, 6 level costs
	// (a nested chunk: 1 the count, 2 the costs as raw 28-byte records).
	int Serialize(IBinSaver &saver)
	{
		saver.Add(2, &nKind);
		saver.Add(3, &nLevel);
		saver.Add(4, &nMaxLevel);
		saver.Add(5, &levelNames);
		saver.AddRawVector(6, &levelCosts);
		return 0;
	}
};

using TTownBuildings = nstl::hash_map<nstl::string, STownBuilding>;
} // namespace NWorld
