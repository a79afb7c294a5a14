#pragma once
// Readable listings of compiled script functions: one line per instruction
// with its pc, source line, name, arguments and what the arguments name
// (constants, locals, jump targets). Used by tests and developer tools.
#include <cstdint>

#include "misc/nstl/string.h"

namespace NScript
{
struct lua_State;
struct Proto;

enum EListingFlags : int32_t
{
	LIST_PC = 1,     // each line starts with the instruction's pc
	LIST_LINES = 2,  // then its source line in brackets
	LIST_HEADER = 4, // a header line before each function
	LIST_NESTED = 8, // nested functions follow their parent
	LIST_ALL = LIST_PC | LIST_LINES | LIST_HEADER | LIST_NESTED,
};

// The source line of the instruction at pc, from the prototype's line
// information; 0 when the prototype has none.
int32_t LineOfInstruction(const Proto &proto, int32_t pc);
// The name of local slot (0-based) active at pc, or null.
const char *LocalNameAt(const Proto &proto, int32_t slot, int32_t pc);

// The listing of the prototype at a pool index.
nstl::string ListCode(lua_State *L, int32_t protoIndex, int32_t flags = LIST_ALL);
} // namespace NScript
