#pragma once
// What several game-data records share: prices stored inside a record, and
// the record-source descriptions of reference fields and reference lists.
#include <cstdint>

#include "fileio/bin_saver.h"
#include "fileio/record_source.h"
#include "world/records/resources.h"

namespace NDb
{
// A price inside a record: a nested chunk whose members are numbered 8 Sulfur,
// 9 Gold, 10 Wood, 11 Crystal, 12 Ore, 13 Gems, 14 Mercury (not the order of
// the amounts in memory). An absent chunk leaves the amounts as they are; an
// absent member reads as 0.
void SerializeRecordResources(IBinSaver &saver, uint8_t id, NWorld::SResources *resources);

inline constexpr SFieldInfo RESOURCE_FIELDS[] = {
	{8, "Sulfur", EFieldKind::Int},
	{9, "Gold", EFieldKind::Int},
	{10, "Wood", EFieldKind::Int},
	{11, "Crystal", EFieldKind::Int},
	{12, "Ore", EFieldKind::Int},
	{13, "Gems", EFieldKind::Int},
	{14, "Mercury", EFieldKind::Int},
};

// The element of a list of references to records of class T: <Item>SText:4</Item>.
template <class T> inline constexpr SFieldInfo REFERENCE_ITEM[1] = {{1, "Item", EFieldKind::RecordRef, {}, &IsRecordOf<T>}};
} // namespace NDb
