/*
 * Turns a road mask into a list of atlas pieces. Every road tile first gets a code from its four
 * neighbours and enters a set; the merge rules then run once each, in table order, replacing
 * matching groups in that set with larger pieces. Finally the set is walked and straight pieces
 * draw a variant from a generator that restarts on each call. The same mask therefore gives the
 * same list, as long as the hash, the rule order and the insertion order stay as they are.
 */
#include "terrain/features/road_tiles.h"

#include "misc/nstl/hash_map.h"

namespace NRender
{
namespace
{
// Indexed by code: column, row, width, height. Code 21, for example, is the 2 x 2 block at cell
// (0, 0). Codes 33 to 36 are reached only as variants of 7 and 10.
const SRoadAtlasEntry atlas[ROAD_CODE_COUNT] = {
	{0, 0, 0, 0}, {0, 4, 1, 1}, {5, 3, 1, 1}, {7, 4, 1, 1}, {7, 5, 1, 1}, {1, 4, 1, 1}, {1, 5, 1, 1}, {1, 6, 1, 1}, {2, 6, 1, 1},
	{2, 5, 1, 1}, {3, 6, 1, 1}, {0, 5, 1, 1}, {2, 7, 1, 1}, {3, 7, 1, 1}, {1, 7, 1, 1}, {0, 6, 1, 1}, {0, 7, 1, 1}, {4, 0, 1, 2},
	{5, 0, 1, 2}, {6, 7, 2, 1}, {6, 6, 2, 1}, {0, 0, 2, 2}, {2, 0, 2, 2}, {4, 6, 2, 2}, {4, 4, 2, 2}, {6, 2, 1, 2}, {7, 2, 1, 2},
	{6, 0, 1, 2}, {7, 0, 1, 2}, {0, 3, 2, 1}, {0, 2, 2, 1}, {2, 3, 2, 1}, {2, 2, 2, 1}, {4, 2, 1, 1}, {5, 2, 1, 1}, {6, 4, 1, 1},
	{6, 5, 1, 1},
};

// Indexed by the sum of west 1, north 2, east 4 and south 8.
const int32_t neighbourCodes[16] = {1, 2, 3, 6, 4, 7, 9, 12, 5, 8, 10, 13, 11, 14, 15, 16};

// A condition of a merge rule: a piece of that code (positive), no road
// in the mask (0) or anything (-1) at the offset from the anchor.
struct SCondition
{
	int32_t code;
	int32_t dx;
	int32_t dy;
};
constexpr int32_t NO_ROAD = 0;
constexpr int32_t ANY = -1;

struct SMergeRule
{
	int32_t result;
	SCondition conditions[3];
};

// Order matters: the rules for two-tile pieces come first, because each 2 x 2 rule needs one of
// their results. ANY fills the unused third condition.
const SMergeRule mergeRules[] = {
	{17, {{6, 0, 1}, {11, 0, 0}, {ANY, 0, 0}}},
	{18, {{9, 0, 1}, {8, 0, 0}, {ANY, 0, 0}}},
	{19, {{11, 0, 0}, {6, 1, 0}, {ANY, 0, 0}}},
	// The atlas piece is two tiles wide: the 8 stands east of the 9 (a 8 below
	// the 9 would not even join it).
	{20, {{9, 0, 0}, {8, 1, 0}, {ANY, 0, 0}}},
	{25, {{10, 0, 1}, {8, 0, 0}, {ANY, 0, 0}}},
	{26, {{10, 0, 1}, {11, 0, 0}, {ANY, 0, 0}}},
	{27, {{6, 0, 1}, {10, 0, 0}, {ANY, 0, 0}}},
	{28, {{9, 0, 1}, {10, 0, 0}, {ANY, 0, 0}}},
	{29, {{7, 0, 0}, {6, 1, 0}, {ANY, 0, 0}}},
	{30, {{7, 0, 0}, {8, 1, 0}, {ANY, 0, 0}}},
	{31, {{9, 0, 0}, {7, 1, 0}, {ANY, 0, 0}}},
	{32, {{11, 0, 0}, {7, 1, 0}, {ANY, 0, 0}}},
	{21, {{17, 0, 0}, {NO_ROAD, 1, 1}, {7, 1, 0}}},
	{21, {{7, 0, 1}, {NO_ROAD, 0, 0}, {17, 1, 0}}},
	{21, {{29, 0, 1}, {NO_ROAD, 0, 0}, {11, 1, 0}}},
	{21, {{6, 1, 0}, {NO_ROAD, 1, 1}, {32, 0, 0}}},
	{22, {{18, 1, 0}, {NO_ROAD, 0, 1}, {7, 0, 0}}},
	{22, {{18, 0, 0}, {7, 1, 1}, {NO_ROAD, 1, 0}}},
	{22, {{31, 0, 1}, {8, 0, 0}, {NO_ROAD, 1, 0}}},
	{22, {{NO_ROAD, 0, 1}, {9, 1, 1}, {30, 0, 0}}},
	{23, {{19, 0, 1}, {NO_ROAD, 0, 0}, {10, 1, 0}}},
	{23, {{10, 0, 1}, {NO_ROAD, 1, 1}, {19, 0, 0}}},
	{23, {{26, 0, 0}, {NO_ROAD, 1, 1}, {6, 1, 0}}},
	{23, {{11, 0, 1}, {NO_ROAD, 0, 0}, {27, 1, 0}}},
	{24, {{20, 0, 1}, {10, 0, 0}, {NO_ROAD, 1, 0}}},
	{24, {{20, 0, 0}, {10, 1, 1}, {NO_ROAD, 0, 1}}},
	{24, {{28, 0, 0}, {8, 1, 1}, {NO_ROAD, 1, 0}}},
	{24, {{NO_ROAD, 0, 1}, {9, 0, 0}, {25, 1, 0}}},
};

struct SRoadHash
{
	// Changing this hash can change the walking order of the set, and with it which straight tile
	// gets which variant.
	uint32_t operator()(const SRoadTile &tile) const { return uint32_t(tile.x) + 256u * uint32_t(tile.y) + 65536u * uint32_t(tile.code); }
};
struct SRoadEqual
{
	bool operator()(const SRoadTile &a, const SRoadTile &b) const { return a == b; }
};
// The pieces as a set whose walking order follows from the keys and the
// insertion order alone (the variants depend on it).
using TRoadSet = nstl::hash_map<SRoadTile, uint8_t, SRoadHash, SRoadEqual>;

class CRoadMask
{
public:
	// The border of empty cells lets neighbours of edge tiles be read at -1 or one past the end.
	// Non-zero mask values are stored as 1.
	explicit CRoadMask(const CArray2D<uint8_t> &mask) : padded(mask.GetSizeX() + 2, mask.GetSizeY() + 2)
	{
		padded.FillEvery(0);
		for (int y = 0; y < mask.GetSizeY(); ++y)
			for (int x = 0; x < mask.GetSizeX(); ++x)
				padded[y + 1][x + 1] = mask[y][x] != 0 ? 1 : 0;
	}
	// Outside the mask there is no road.
	int At(int x, int y) const { return padded.IsInside(x + 1, y + 1) ? padded[y + 1][x + 1] : 0; }

private:
	CArray2D<uint8_t> padded;
};

bool Holds(const TRoadSet &set, const CRoadMask &mask, const SCondition &condition, int ax, int ay)
{
	if (condition.code == ANY)
		return true;
	const int x = ax + condition.dx;
	const int y = ay + condition.dy;
	// Asks the mask, not the set: a tile whose piece has already been merged away still counts as
	// road.
	if (condition.code == NO_ROAD)
		return mask.At(x, y) == 0;
	return set.count(SRoadTile{condition.code, x, y}) != 0;
}

void ApplyRule(TRoadSet *set, const CRoadMask &mask, const SMergeRule &rule)
{
	// The key condition goes first; the others keep their order.
	int keyIndex = 0;
	// The key must be a real piece code, since candidates are collected by code; a missing road
	// cannot be looked up in the set.
	while (keyIndex < 3 && rule.conditions[keyIndex].code == NO_ROAD)
		++keyIndex;
	if (keyIndex == 3)
		return;
	const SCondition &key = rule.conditions[keyIndex];
	const SCondition &other1 = rule.conditions[(keyIndex + 1) % 3];
	const SCondition &other2 = rule.conditions[(keyIndex + 2) % 3];
	// Collected beforehand because the loop below erases from and inserts into the set.
	nstl::vector<SRoadTile> candidates;
	for (const auto &entry : *set)
		if (entry.first.code == key.code)
			candidates.push_back(entry.first);
	for (const SRoadTile &candidate : candidates)
	{
		if (set->count(candidate) == 0)
			continue;
		// Steps back from the key piece to the anchor. In the first rule a 6 at (4, 3) gives
		// anchor (4, 2); if an 11 stands there, both are replaced by a 17 at (4, 2), covering rows
		// 2 and 3.
		const int ax = candidate.x - key.dx;
		const int ay = candidate.y - key.dy;
		// Checked against the current set, so a partner consumed by an earlier merge no longer
		// matches and no piece is used twice.
		if (!Holds(*set, mask, other1, ax, ay) || !Holds(*set, mask, other2, ax, ay))
			continue;
		set->erase(candidate);
		for (const SCondition *other : {&other1, &other2})
			if (other->code > 0)
				set->erase(SRoadTile{other->code, ax + other->dx, ay + other->dy});
		set->insert(SRoadTile{rule.result, ax, ay}, 1);
	}
}
} // namespace

SRoadAtlasEntry GetRoadAtlasEntry(int32_t code)
{
	if (code < 0 || code >= ROAD_CODE_COUNT)
		return SRoadAtlasEntry();
	return atlas[code];
}

int32_t GetRoadNeighbourCode(int west, int north, int east, int south)
{
	// Road to the west and east gives 1 + 4 = 5, which is code 7, the east-west straight; north
	// and south give 10.
	return neighbourCodes[(west != 0 ? 1 : 0) + (north != 0 ? 2 : 0) + (east != 0 ? 4 : 0) + (south != 0 ? 8 : 0)];
}

void ClassifyRoadTiles(nstl::vector<SRoadTile> *output, const CArray2D<uint8_t> &source)
{
	const CRoadMask mask(source);
	TRoadSet set(10);
	for (int y = 0; y < source.GetSizeY(); ++y)
		for (int x = 0; x < source.GetSizeX(); ++x)
			if (mask.At(x, y) != 0)
			{
				const int32_t code = GetRoadNeighbourCode(mask.At(x - 1, y), mask.At(x, y - 1), mask.At(x + 1, y), mask.At(x, y + 1));
				set.insert(SRoadTile{code, x, y}, 1);
			}
	for (const SMergeRule &rule : mergeRules)
		ApplyRule(&set, mask, rule);
	// Straight pieces take their look-alike variants from one fixed sequence.
	uint32_t state = 12344;
	// Only straight pieces advance the state. The first takes 12344 / 128 = 96, remainder 0 by 3,
	// and keeps its code. If that was a 7, the state becomes 1497828758 and the next straight
	// takes the third variant. Overflow wraps, as the state is unsigned.
	for (const auto &entry : set)
	{
		SRoadTile tile = entry.first;
		if (tile.code == 7)
		{
			const int32_t variants[3] = {7, 33, 34};
			tile.code = variants[(state / 128) % 3];
			state = state * 121329u + 143582u;
		}
		else if (tile.code == 10)
		{
			const int32_t variants[3] = {10, 35, 36};
			tile.code = variants[(state / 128) % 3];
			state = state * 121327u + 143582u;
		}
		output->push_back(tile);
	}
}
} // namespace NRender
