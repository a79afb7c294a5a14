/*
 * Answers small questions of the world by table lookup, formatting and arithmetic. The two week
 * queries go through one lookup, so a name and its creature come from the same row. The other
 * functions stand alone, and none keeps state between calls.
 */
#include "world/rules/world_rules.h"

#include <cmath>
#include <cstdio>

#include "misc/random_gen.h"

namespace NWorld
{
namespace
{
struct SWeek
{
	const char16_t *name;
	int creature;
};
// Indexed by week kind.
constexpr SWeek weeks[] = {
	{u"Regular week", 0},
	{u"Week of darkness", 0},
	{u"Week of light", 0},
	{u"Week of harvest", 0},
	{u"Week of flame", 0},
	{u"Week of sorrow", 0},
	{u"Week of magic", 0},
	{u"Week of peasant", 2},
	{u"Week of archer", 5},
	{u"Week of footmen", 7},
	{u"Week of griffon", 1},
	{u"Week of cleric", 11},
	{u"Week of cavalry", 12},
	{u"Week of angel", 3},
};
constexpr int WEEK_KINDS = int(sizeof(weeks) / sizeof(weeks[0]));

// A negative kind or one past the table, such as -1 or 14, falls back to row 0, so the index stays
// in bounds.
const SWeek &FindWeek(int kind) { return weeks[kind >= 0 && kind < WEEK_KINDS ? kind : 0]; }
} // namespace

nstl::wstring GetWeekName(int kind) { return nstl::wstring(FindWeek(kind).name); }

int GetWeekCreature(int kind) { return FindWeek(kind).creature; }

nstl::wstring FormatSignedNumber(int value)
{
	// The longest text, "-2147483648", takes 12 bytes with its terminator.
	char text[16];
	std::snprintf(text, sizeof(text), value > 0 ? "+%d" : "%d", value);
	nstl::wstring result;
	for (const char *c = text; *c; ++c)
		result.push_back(char16_t(*c));
	return result;
}

int LuckIndex(int luck) { return luck < 0 ? 0 : (luck == 0 ? 1 : 2); }

float CellDistance(int x1, int y1, int x2, int y2)
{
	const float dx = float(x2 - x1);
	const float dy = float(y2 - y1);
	return 2.0f * std::sqrt(dx * dx + dy * dy);
}

// For a variant other than 0 or 1, name keeps its old content.
bool MakeTerrainInfoName(nstl::string *name, int floor, int variant)
{
	char text[48];
	if (variant == 0)
		std::snprintf(text, sizeof(text), "TerrainInfo/%d", floor);
	else if (variant == 1)
		std::snprintf(text, sizeof(text), "TerrainInfo/%d-%d", floor, 1);
	else
		return false;
	*name = text;
	return true;
}

int SeededRandomInRange(int32_t a, int32_t b, int32_t low, int32_t high)
{
	if (low > high)
		return low;
	// The unsigned product wraps instead of overflowing; swapping a and b gives the same draw.
	const int32_t s = LcgRandom::Step(static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b)));
	// The next step of the same generator shifted left by 6, mixed with s shifted right by 7 (sign kept).
	const uint32_t next = static_cast<uint32_t>(s) * 0xD0FF40u + 0x9A7B0C0u;
	const uint32_t v = next ^ static_cast<uint32_t>(s >> 7);
	// The count needs 64 bits: the full int32_t range has 2^32 values, which would become 0 in 32
	// bits and break the modulo.
	const uint64_t count = uint64_t(int64_t(high) - int64_t(low) + 1);
	return static_cast<int>(int64_t(low) + int64_t(v % count));
}
} // namespace NWorld
