#pragma once
// Chunk loading: a chunk of script text is compiled (protected) on a fresh
// thread "Buffer thread" whose call of the main function is prepared but not
// run; the scheduler runs it on its next pass. Also the byte source of the
// lexer, the printable chunk name and the text-to-number conversion.
#include <cstddef>
#include <cstdint>

#include "misc/nstl/string.h"

namespace NScript
{
struct lua_State;

// The byte source of the lexer.
struct ChunkReader
{
	int32_t available = 0;                      // bytes left at position
	const uint8_t *position = nullptr;
	int32_t (*refill)(ChunkReader *reader) = nullptr; // next byte, or -1 at the end
	void *owner = nullptr;
	nstl::string name;                          // the chunk name

	// The next byte (0-255) or -1 at the end of the chunk.
	int32_t ReadByte()
	{
		if (available > 0)
		{
			--available;
			return *position++;
		}
		return refill(this);
	}
};

// Opens a reader on a buffer of size bytes; false (no reader) for a null buffer.
bool OpenMemoryReader(ChunkReader *reader, const char *buffer, size_t size, const char *name);

// The printable form of a chunk name, at most size bytes with the zero.
void ChunkId(char *out, const char *source, int32_t size);

// True when the whole text (white space around allowed) is a number.
bool StrToNumber(const char *text, double *result);

// Compiles one chunk under protection and pushes its main function as a
// closure with no upvalues. 0, or 3 for a compile error (nothing pushed, the
// current thread failed). A buffer starting with byte 27 (a precompiled
// chunk, which has no loader) is refused with 3.
int32_t ParseBuffer(lua_State *L, const char *name, const char *buffer, size_t size);
// Compiles the chunk onto a new thread "Buffer thread" with its call
// prepared; returns the compile status.
int32_t lua_dobuffer(lua_State *L, const char *buffer, size_t size, const char *name);
// lua_dobuffer of the text, with the text itself as chunk name.
int32_t lua_dostring(lua_State *L, const char *text);
} // namespace NScript
