/*
 * Turns a tile's key into a model record number and a rotation. A table built on the first call
 * gives each key a list index and a count of quarter turns, copied from literals below key 64 and
 * computed from there on. The turns select one of four prepared matrices, and the list supplies
 * the record through a random draw.
 */
#include "terrain/ambience/tile_decorations.h"

#include <cmath>

#include "misc/geometry_random.h"

namespace NRender
{
namespace
{
constexpr int KEY_COUNT = 128;
constexpr int LIST_COUNT = 24;

// Keys 0 to 63 as list index and quarter turns; keys 64 on follow a rule.
const uint8_t LOW_KEYS[64][2] = {
	{0, 0}, {0, 0}, {0, 3}, {1, 0}, {0, 0}, {0, 0}, {1, 1}, {3, 0},
	{0, 3}, {2, 3}, {0, 3}, {4, 3}, {2, 2}, {6, 2}, {5, 1}, {7, 0},
	{0, 2}, {0, 2}, {0, 3}, {2, 0}, {0, 2}, {0, 2}, {2, 1}, {5, 0},
	{0, 3}, {1, 3}, {0, 3}, {3, 3}, {1, 2}, {4, 2}, {6, 1}, {7, 3},
	{0, 0}, {0, 0}, {0, 1}, {1, 0}, {0, 0}, {0, 0}, {1, 1}, {4, 0},
	{0, 1}, {2, 3}, {0, 1}, {6, 3}, {2, 2}, {5, 2}, {3, 1}, {7, 1},
	{0, 2}, {0, 2}, {0, 1}, {2, 0}, {0, 2}, {0, 2}, {2, 1}, {6, 0},
	{0, 1}, {1, 3}, {0, 1}, {5, 3}, {1, 2}, {3, 2}, {4, 1}, {7, 2},
};

struct SModelList
{
	int count;
	int32_t records[3];
};
const SModelList MODEL_LISTS[LIST_COUNT] = {
	{3, {3967, 3989, 3990}}, {1, {3968}}, {1, {3968}}, {1, {3975}}, {1, {3975}}, {1, {3975}}, {1, {3975}}, {1, {3977}},
	{1, {4002}}, {1, {4003}}, {1, {4000}}, {1, {4001}}, {1, {4005}}, {1, {4006}}, {1, {4007}}, {1, {4008}},
	{1, {4009}}, {1, {4010}}, {1, {4012}}, {1, {4013}}, {1, {4015}}, {1, {4016}}, {1, {4017}}, {1, {4018}},
};

struct SEntry
{
	int list;
	int turns;
};

struct STables
{
	SEntry entries[KEY_COUNT];
	SHMatrix rotations[4];

	STables()
	{
		// From key 64 on, four keys share a list, starting at list 8: key 127 gives list 8 + 63 /
		// 4 = 23 with 3 turns.
		for (int key = 0; key < KEY_COUNT; ++key)
			entries[key] = key < 64 ? SEntry{LOW_KEYS[key][0], LOW_KEYS[key][1]} : SEntry{8 + (key - 64) / 4, key % 4};
		rotations[0] = SHMatrix::Identity();
		// A quaternion takes half the turn's angle, so 45 degrees here makes the 90-degree matrix.
		const float halfAngles[3] = {0.7853982f, 1.5707964f, 2.3561945f};
		for (int i = 0; i < 3; ++i)
			QuatToMatrix(CQuat(0, 0, std::sin(halfAngles[i]), std::cos(halfAngles[i])), &rotations[i + 1]);
	}
};

const STables &Tables()
{
	static const STables tables;
	return tables;
}
} // namespace

int32_t PickTileDecoration(uint8_t key, SHMatrix *rotation)
{
	// The caller's rotation is left untouched for such a key.
	if (key >= KEY_COUNT)
		return 0;
	const STables &tables = Tables();
	const SEntry &entry = tables.entries[key];
	*rotation = tables.rotations[entry.turns];
	const SModelList &list = MODEL_LISTS[entry.list];
	// Even a list of one uses up a draw, which later picks depend on.
	return list.records[RandomLCG() % list.count];
}
} // namespace NRender
