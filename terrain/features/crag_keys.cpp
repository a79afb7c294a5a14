/*
 * Holds the fixed table that turns a cliff tile's corner pattern into a piece set with its turn
 * and mirror, and the model records of each set. Lookups work on normalised keys, so ramp marks
 * have to pass through NormaliseCragRamps before a comparison with the table. The crags loader
 * copies the rows out through GetCragKeyEntry into its own map and fetches the models through
 * GetCragModelRecords.
 */
#include "terrain/features/crag_keys.h"

#include <cstring>

namespace NRender
{
namespace
{
// Turn and mirror describe how the set's unturned piece is brought onto these corners; the turn is
// applied first.
struct SKeyRow
{
	uint8_t levels[4];
	uint8_t ramps[4];
	uint8_t pieceSet;
	uint8_t turn;
	uint8_t mirror;
};

// Turns and mirrors of the eight-entry groups of ramp pieces.
#define RAMP_GROUP(set, a, ra, b, rb, c, rc, d, rd, e, re, f, rf, g, rg, h, rh)                                        \
	{a, ra, set, 0, 0}, {b, rb, set, 1, 0}, {c, rc, set, 2, 0}, {d, rd, set, 3, 0}, {e, re, set, 0, 2}, {f, rf, set, 1, 1}, \
		{g, rg, set, 0, 1}, {h, rh, set, 1, 2}
#define L(a, b, c, d) {a, b, c, d}
#define NO_RAMPS {0, 0, 0, 0}

// Holds 12 plain rows, five ramp groups of eight and 4 alternative rows, 56 in all. Change
// CRAG_KEY_COUNT together with the rows: left too high, it adds all-zero rows that would match a
// flat tile. Ramps are needed to tell rows apart: levels 16, 0, 8, 16 mean set 5 with ramps 0, 1,
// 1, 0 but set 7 with 0, 0, 1, 1.
const SKeyRow keyTable[CRAG_KEY_COUNT] = {
	{L(0, 0, 16, 16), NO_RAMPS, 0, 0, 0},
	{L(16, 0, 0, 16), NO_RAMPS, 0, 1, 0},
	{L(16, 16, 0, 0), NO_RAMPS, 0, 2, 0},
	{L(0, 16, 16, 0), NO_RAMPS, 0, 3, 0},
	{L(16, 0, 0, 0), NO_RAMPS, 2, 0, 0},
	{L(0, 16, 0, 0), NO_RAMPS, 2, 1, 0},
	{L(0, 0, 16, 0), NO_RAMPS, 2, 2, 0},
	{L(0, 0, 0, 16), NO_RAMPS, 2, 3, 0},
	{L(0, 16, 16, 16), NO_RAMPS, 1, 0, 0},
	{L(16, 0, 16, 16), NO_RAMPS, 1, 1, 0},
	{L(16, 16, 0, 16), NO_RAMPS, 1, 2, 0},
	{L(16, 16, 16, 0), NO_RAMPS, 1, 3, 0},
	RAMP_GROUP(3, L(0, 0, 8, 16), L(0, 0, 1, 1), L(16, 0, 0, 8), L(1, 0, 0, 1), L(8, 16, 0, 0), L(1, 1, 0, 0), L(0, 8, 16, 0),
		L(0, 1, 1, 0), L(16, 8, 0, 0), L(1, 1, 0, 0), L(0, 16, 8, 0), L(0, 1, 1, 0), L(0, 0, 16, 8), L(0, 0, 1, 1), L(8, 0, 0, 16),
		L(1, 0, 0, 1)),
	RAMP_GROUP(4, L(0, 0, 0, 8), L(0, 0, 1, 1), L(8, 0, 0, 0), L(1, 0, 0, 1), L(0, 8, 0, 0), L(1, 1, 0, 0), L(0, 0, 8, 0),
		L(0, 1, 1, 0), L(8, 0, 0, 0), L(1, 1, 0, 0), L(0, 8, 0, 0), L(0, 1, 1, 0), L(0, 0, 8, 0), L(0, 0, 1, 1), L(0, 0, 0, 8),
		L(1, 0, 0, 1)),
	RAMP_GROUP(5, L(8, 0, 16, 16), L(1, 1, 0, 0), L(16, 8, 0, 16), L(0, 1, 1, 0), L(16, 16, 8, 0), L(0, 0, 1, 1), L(0, 16, 16, 8),
		L(1, 0, 0, 1), L(16, 16, 0, 8), L(0, 0, 1, 1), L(8, 16, 16, 0), L(1, 0, 0, 1), L(0, 8, 16, 16), L(1, 1, 0, 0), L(16, 0, 8, 16),
		L(0, 1, 1, 0)),
	RAMP_GROUP(6, L(16, 8, 16, 16), L(1, 1, 0, 0), L(16, 16, 8, 16), L(0, 1, 1, 0), L(16, 16, 16, 8), L(0, 0, 1, 1), L(8, 16, 16, 16),
		L(1, 0, 0, 1), L(16, 16, 8, 16), L(0, 0, 1, 1), L(16, 16, 16, 8), L(1, 0, 0, 1), L(8, 16, 16, 16), L(1, 1, 0, 0),
		L(16, 8, 16, 16), L(0, 1, 1, 0)),
	RAMP_GROUP(7, L(16, 0, 8, 16), L(0, 0, 1, 1), L(16, 16, 0, 8), L(1, 0, 0, 1), L(8, 16, 16, 0), L(1, 1, 0, 0), L(0, 8, 16, 16),
		L(0, 1, 1, 0), L(16, 8, 0, 16), L(1, 1, 0, 0), L(16, 16, 8, 0), L(0, 1, 1, 0), L(0, 16, 16, 8), L(0, 0, 1, 1), L(8, 0, 16, 16),
		L(1, 0, 0, 1)),
	{L(0, 0, 255, 255), NO_RAMPS, 8, 0, 0},
	{L(255, 0, 0, 255), NO_RAMPS, 8, 1, 0},
	{L(255, 255, 0, 0), NO_RAMPS, 8, 2, 0},
	{L(0, 255, 255, 0), NO_RAMPS, 8, 3, 0},
};
#undef RAMP_GROUP
#undef L
#undef NO_RAMPS

const int32_t set0[] = {3257, 3260, 3261, 3262};
const int32_t set1[] = {3263, 3264, 3265};
const int32_t set2[] = {3266, 3267, 3268};
const int32_t set3[] = {3928};
const int32_t set4[] = {3927};
const int32_t set5[] = {3931};
const int32_t set6[] = {3930};
const int32_t set7[] = {3926};
const int32_t set8[] = {3972};
struct SSetRecords
{
	const int32_t *records;
	int count;
};
// Indexed by piece set; each count has to equal the length of its array, as nothing derives it.
const SSetRecords modelRecords[CRAG_PIECE_SETS] = {{set0, 4}, {set1, 3}, {set2, 3}, {set3, 1}, {set4, 1}, {set5, 1}, {set6, 1},
	{set7, 1}, {set8, 1}};
} // namespace

bool operator==(const SCragKey &a, const SCragKey &b)
{
	return std::memcmp(a.levels, b.levels, 4) == 0 && std::memcmp(a.ramps, b.ramps, 4) == 0;
}

// A set outside the range gives null and a count of 0, so a loop over the count does nothing.
const int32_t *GetCragModelRecords(int pieceSet, int *count)
{
	if (pieceSet < 0 || pieceSet >= CRAG_PIECE_SETS)
	{
		*count = 0;
		return nullptr;
	}
	*count = modelRecords[pieceSet].count;
	return modelRecords[pieceSet].records;
}

// The index is not checked: callers stay within 0 to CRAG_KEY_COUNT - 1, as the loader's
// FillKeyMap does.
void GetCragKeyEntry(int index, SCragKey *key, SCragPlacement *placement)
{
	const SKeyRow &row = keyTable[index];
	std::memcpy(key->levels, row.levels, 4);
	std::memcpy(key->ramps, row.ramps, 4);
	placement->turn = row.turn;
	placement->mirror = row.mirror;
	placement->pieceSet = row.pieceSet;
}

// Walks the four edges, including the one from corner 3 back to 0. Levels 0, 0, 16, 16 with ramps
// 1, 1, 0, 0 lose both marks, since the marked edge is level, and so match the plain row of set 0.
SCragKey NormaliseCragRamps(const SCragKey &key)
{
	SCragKey normal;
	std::memcpy(normal.levels, key.levels, 4);
	for (int i = 0; i < 4; ++i)
	{
		const int j = (i + 1) % 4;
		// Both ends must be marked and differ in level. Any non-zero mark becomes 1, the value the
		// table uses.
		if (key.levels[i] != key.levels[j] && key.ramps[i] != 0 && key.ramps[j] != 0)
			normal.ramps[i] = normal.ramps[j] = 1;
	}
	return normal;
}

// Levels 0, 0, 16, 16 become 0, 0, 255, 255, which is in the table. A single raised corner becomes
// 255, 0, 0, 0, which is not, so the caller has to fall back to the ordinary key.
SCragKey MakeAlternativeCragKey(const SCragKey &key)
{
	SCragKey alternative;
	for (int i = 0; i < 4; ++i)
		alternative.levels[i] = key.levels[i] != 0 ? 255 : 0;
	return alternative;
}

bool IsCragKeyKnown(const SCragKey &key)
{
	const SCragKey normal = NormaliseCragRamps(key);
	// A linear search, with the same normalising as the loader's FindPiece so that both agree on
	// the table's patterns.
	for (const SKeyRow &row : keyTable)
		if (std::memcmp(row.levels, normal.levels, 4) == 0 && std::memcmp(row.ramps, normal.ramps, 4) == 0)
			return true;
	return false;
}
} // namespace NRender
