#pragma once
// The parser of the script compiler: reads one chunk through the lexer and
// compiles it in a single pass, with no syntax tree, into a tree of
// prototypes (the chunk's main function and one nested prototype per function
// expression). Errors raise through the lexer's error and unwind to the
// protected run that compiles the chunk.
#include <cstdint>

namespace NScript
{
struct lua_State;
struct ChunkReader;

// Compiles the whole chunk read by reader (its name is the chunk name) and
// returns the main prototype's pool index. Must run inside a protected run.
int32_t ParseChunk(lua_State *L, ChunkReader *reader);
} // namespace NScript
