#pragma once
// The check of a script state read from a saved game. Values carry pool
// indices and prototypes carry code that the interpreter trusts, so a
// damaged file could make scripts read outside the heap; before a loaded
// state runs, every index, type tag, instruction, jump and program counter
// is checked, and a state that fails is refused.
#include "misc/nstl/string.h"

namespace NScript
{
struct lua_State;
struct TObject;

// Records the first damage met while reading (null state: ignored).
void NoteDamage(lua_State *L, const char *reason);
// A value that may stand in a table, an upvalue or a reference.
bool IsStorableValue(const TObject &value);
// True when the state is sound (stack slots above each thread's top, which
// hold left-overs of finished calls, are cleared); otherwise the reason.
bool CheckLoadedState(lua_State *L, nstl::string *reason);
// Makes a refused state safe to close: closing runs no "gc" method and
// finds no user datum waiting for one (they are freed without their call),
// and the collector's counters read from it start again from zero.
void DisarmRefusedState(lua_State *L);
} // namespace NScript
