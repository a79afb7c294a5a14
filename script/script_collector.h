#pragma once
// The collector and object creation. The collector is a stop-the-world mark
// and sweep over the pools, run at every 1001st collector check, or earlier
// when tables grew by as much as the live tables held. Strings are never
// collected.
#include <cstdint>

#include "misc/nstl/vector.h"

namespace NScript
{
struct lua_State;

// Checks between collections.
constexpr int32_t COLLECTOR_CHECKS_PER_RUN = 1000;
// A script that builds large tables in a loop with few checks would grow
// without bound before its 1001st check; so a check also collects once the
// table storage allocated since the last collection reaches what the live
// tables held after it, and at least this much.
constexpr int64_t COLLECTOR_MIN_TABLE_BYTES_PER_RUN = 4 << 20;

// The collector check: after call results, CREATETABLE, CONCAT, CLOSURE,
// before compiling a chunk and in the API's concatenation. Every 1001st
// check collects, and any check once the table storage allocated since the
// last collection reaches L->tableBytesPerCollection.
void CheckCollector(lua_State *L);
// One full collection.
void CollectGarbage(lua_State *L);
// The final release when the state closes: every user datum gets its "gc"
// call, every table, prototype and closure is destroyed.
void ReleaseAll(lua_State *L);

// A new empty table (10 requested buckets, tag 4); its pool index.
int32_t NewTable(lua_State *L);
// The scratch buffer, resized to n bytes when it is smaller.
nstl::vector<char> &GrowScratch(lua_State *L, size_t n);
} // namespace NScript
