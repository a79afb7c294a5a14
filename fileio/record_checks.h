#pragma once
// What the data's checks ask of the record cache: the records that the
// database files name but never define, and the look-ups made while the game
// runs that found no record.
#include <cstdint>

#include "misc/nstl/vector.h"

namespace NDb
{
// A record named by its class id and number.
struct SRecordKey
{
	uint32_t classId = 0;
	int32_t record = 0;
};

// The records that no database file defined although a record named them
// while the files loaded (their stubs stay empty), in the cache's order.
nstl::vector<SRecordKey> GetUndefinedRecords();
// The records looked up after the post-load pass that no database file
// defined, each once, in the order of their first look-up; emptied by
// ClearCache.
const nstl::vector<SRecordKey> &GetMissedLookups();
} // namespace NDb
