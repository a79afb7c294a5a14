#pragma once
// Creatures for hire: how many may be hired now and the creature types the
// offer sells (record numbers of NDb::SCreature). A town keeps one offer per
// dwelling level, a map dwelling one per creature it breeds.
#include <cstdint>

#include "fileio/bin_saver.h"
#include "misc/nstl/vector.h"

namespace NWorld
{
struct SRecruitOffer
{
	int32_t available = 0;
	nstl::vector<int32_t> creatures;

	// The first creature type, -1 for an offer that sells none.
	int32_t GetFirstCreature() const { return creatures.empty() ? -1 : creatures[0]; }
	bool Sells(int32_t creatureId) const
	{
		for (int32_t creature : creatures)
			if (creature == creatureId)
				return true;
		return false;
	}

	bool operator==(const SRecruitOffer &) const = default;

	// Chunk 2 available, chunk 3 the creatures (1 the count, 2 the raw numbers).
	int Serialize(IBinSaver &saver)
	{
		saver.Add(2, &available);
		saver.AddRawVector(3, &creatures);
		return 0;
	}
};
} // namespace NWorld
