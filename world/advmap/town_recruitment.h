#pragma once
// The dwellings of a town: seven creature levels, each with a fixed basic
// and upgraded creature, and the building kinds (7 to 13) that house them.
// A town keeps one offer (world/recruit_offer.h) and one creature level per
// dwelling level, at the same index; the creature level carries the extra
// weekly growth that owned map dwellings lend to the town.
#include <cstdint>

#include "fileio/bin_saver.h"
#include "misc/nstl/vector.h"

namespace NWorld
{
constexpr int TOWN_DWELLING_LEVELS = 7;
// Building kinds with a rule of their own.
constexpr int32_t TOWN_HALL_KIND = 0;
constexpr int32_t FORT_KIND = 1;
constexpr int32_t SAWMILL_KIND = 2;
constexpr int32_t ENTRANCE_KIND = 3;
constexpr int32_t HARBOUR_KIND = 6;
constexpr int32_t FIRST_DWELLING_KIND = 7;
constexpr int32_t LAST_DWELLING_KIND = 13;
constexpr int32_t TREASURY_KIND = 14;

struct SCreatureLevel
{
	int32_t extraGrowth = 0;
	// The basic creature, then the upgraded one (record numbers).
	nstl::vector<int32_t> creatures;

	bool Holds(int32_t creatureId) const
	{
		for (int32_t creature : creatures)
			if (creature == creatureId)
				return true;
		return false;
	}
	int32_t GetFirstCreature() const { return creatures.empty() ? -1 : creatures[0]; }
	bool operator==(const SCreatureLevel &) const = default;

	// Chunk 2 the extra growth, chunk 3 the creatures (1 the count, 2 the raw numbers).
	int Serialize(IBinSaver &saver)
	{
		saver.Add(2, &extraGrowth);
		saver.AddRawVector(3, &creatures);
		return 0;
	}
};

// The seven creature levels with no extra growth.
nstl::vector<SCreatureLevel> MakeTownCreatureLevels();

// The dwelling of a building of the kind at the level: its dwelling level
// (1 to 7) with the creatures it offers (the basic one, from the second
// level the upgraded one too), or 0 and no creatures for any other building
// and for a dwelling below its first level. Kind 12 starts one level later.
int GetTownDwelling(int32_t kind, int32_t level, nstl::vector<int32_t> *creatures);

// The weekly growth of a creature type (chunk 14 of its record), 0 when the
// record is missing.
int32_t GetCreatureGrowth(int32_t creatureId);

// a + b and a * n held within 32 bits (offers grow every week without end).
int32_t AddSaturated(int32_t a, int32_t b);
int32_t MultiplySaturated(int32_t a, int32_t n);
} // namespace NWorld
