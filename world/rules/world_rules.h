#pragma once
// Small rules several parts of the world share: the special weeks, signed
// numbers for tags, luck buckets, cell distances, terrain-information names
// and a deterministic draw in a range.
#include <cstdint>

#include "misc/nstl/string.h"

namespace NWorld
{
// The name of a week kind; "Regular week" for kinds not listed.
nstl::wstring GetWeekName(int kind);
// The creature record number of a creature week, 0 for other kinds.
int GetWeekCreature(int kind);
// The decimal value with "+" in front of values above 0.
nstl::wstring FormatSignedNumber(int value);
// 0 for bad luck, 1 for none, 2 for good: the index into a three-entry list.
int LuckIndex(int luck);
// 2 * sqrt(dx^2 + dy^2) of the integer differences of two cells.
float CellDistance(int x1, int y1, int x2, int y2);
// "TerrainInfo/%d" (variant 0) or "TerrainInfo/%d-1" (variant 1); false otherwise.
bool MakeTerrainInfoName(nstl::string *name, int floor, int variant);
// An integer in [low, high] fixed by a and b; low when low > high.
int SeededRandomInRange(int32_t a, int32_t b, int32_t low, int32_t high);
} // namespace NWorld
