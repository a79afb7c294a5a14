#pragma once
// The corner patterns of cliff tiles and the pieces that fill them. A cliff
// tile is described by the levels of its four corners relative to its base
// level and by which corners end a ramp edge; a fixed table maps each known
// pattern to a set of look-alike pieces with the quarter turns and the
// mirror that fit the pattern.
#include <cstdint>

namespace NRender
{
// Corner order: 0 (x, y), 1 (x + 1, y), 2 (x + 1, y + 1), 3 (x, y + 1).
struct SCragKey
{
	// Relative levels: 16 a full step, 8 half a step on a ramp, 255 the
	// alternative-piece marker.
	uint8_t levels[4] = {0, 0, 0, 0};
	// 1 where the corner ends a ramp edge.
	uint8_t ramps[4] = {0, 0, 0, 0};

	friend bool operator==(const SCragKey &a, const SCragKey &b);
};

// The piece of a pattern: its set, turned by quarter turns and mirrored
// (0 none, 1 across x, 2 across y).
struct SCragPlacement
{
	uint8_t turn = 0;
	uint8_t mirror = 0;
	int32_t pieceSet = 0;
};

constexpr int CRAG_PIECE_SETS = 9;
constexpr int CRAG_MAX_VARIANTS = 4;
constexpr int CRAG_KEY_COUNT = 56;
// The set of the alternative straight cliff.
constexpr int CRAG_ALTERNATIVE_SET = 8;

// The model records of a set's look-alike variants (count written to *count).
const int32_t *GetCragModelRecords(int pieceSet, int *count);
// Entry i (0 .. 55) of the table, in the order the table is filled.
void GetCragKeyEntry(int index, SCragKey *key, SCragPlacement *placement);

// The key with the ramp marks kept only on edges that change level between
// two marked corners; marks elsewhere mean nothing.
SCragKey NormaliseCragRamps(const SCragKey &key);
// The key of the alternative piece: every non-zero level 255, no ramps.
SCragKey MakeAlternativeCragKey(const SCragKey &key);
// Whether the normalised key is in the table.
bool IsCragKeyKnown(const SCragKey &key);
} // namespace NRender
