/*
 * Turns script text in memory into a main function ready to run. A buffer is wrapped in a byte
 * reader, compiled inside a protected call that leaves a closure on the current thread's stack,
 * and that closure's call is then prepared on a thread of its own. The caller's thread is current
 * again afterwards, whether or not the compile worked.
 */
#include "script/script_chunk.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "script/parser.h"
#include "script/script_collector.h"
#include "script/script_error.h"
#include "script/script_state.h"
#include "script/script_vm.h"

namespace NScript
{
namespace
{
// ReadByte calls refill unchecked once the count is 0, so a memory reader needs this; further
// reads keep giving -1.
int32_t EndOfMemory(ChunkReader *)
{
	return -1;
}

// The byte that starts a precompiled chunk.
constexpr int PRECOMPILED_MARK = 27;

struct SCompileJob
{
	ChunkReader *reader;
	bool precompiled;
};

void CompileStep(lua_State *L, void *data)
{
	SCompileJob *job = static_cast<SCompileJob *>(data);
	if (job->precompiled)
	{
		// There is no loader of precompiled chunks; refuse them as a compile error.
		FormatError(L, "precompiled chunks are not supported (%.80s)", job->reader->name.c_str());
		return;
	}
	const int32_t proto = ParseChunk(L, job->reader);
	NewScriptClosure(L, proto, 0);
}
} // namespace

bool OpenMemoryReader(ChunkReader *reader, const char *buffer, size_t size, const char *name)
{
	if (buffer == nullptr)
		return false;
	reader->available = size > 0x7fffffff ? 0x7fffffff : static_cast<int32_t>(size);
	// The bytes are not copied: the buffer must outlive the reader.
	reader->position = reinterpret_cast<const uint8_t *>(buffer);
	reader->refill = EndOfMemory;
	reader->owner = nullptr;
	reader->name = name != nullptr ? name : "?";
	return true;
}

void ChunkId(char *out, const char *source, int32_t size)
{
	if (size <= 0)
		return;
	const size_t bufferSize = static_cast<size_t>(size);
	if (*source == '=')
	{
		strncpy(out, source + 1, bufferSize);
		// strncpy writes no zero when the name fills the buffer.
		out[bufferSize - 1] = 0;
		return;
	}
	if (*source == '@')
	{
		const char *name = source + 1;
		const size_t length = strlen(name);
		// Long names lose their start: with size 80, keep is 67, so a 70-character name drops its
		// first 3 characters.
		const size_t keep = size > 13 ? static_cast<size_t>(size - 13) : 0;
		if (length > keep)
			snprintf(out, bufferSize, "file `...%.99s'", name + (length - keep));
		else
			snprintf(out, bufferSize, "file `%.99s'", name);
		return;
	}
	const size_t keep = size > 17 ? static_cast<size_t>(size - 17) : 0;
	size_t length = strcspn(source, "\n");
	if (length > keep)
		length = keep;
	// Stopping short of the zero means a newline or the limit cut the text, which the dots show.
	if (source[length] == 0)
		snprintf(out, bufferSize, "string \"%.99s\"", source);
	else
		snprintf(out, bufferSize, "string \"%.*s...\"", static_cast<int>(length > 99 ? 99 : length), source);
}

bool StrToNumber(const char *text, double *result)
{
	char *end = nullptr;
	const double value = strtod(text, &end);
	// No conversion at all, as for empty text; result stays untouched on failure.
	if (end == text)
		return false;
	while (isspace(static_cast<unsigned char>(*end)))
		++end;
	if (*end != 0)
		return false;
	*result = value;
	return true;
}

int32_t ParseBuffer(lua_State *L, const char *name, const char *buffer, size_t size)
{
	ChunkReader reader;
	if (!OpenMemoryReader(&reader, buffer, size, name != nullptr ? name : "?"))
	{
		L->Thread()->failed = 1;
		return LUA_ERRSYNTAX;
	}
	SCompileJob job{&reader, size > 0 && static_cast<uint8_t>(buffer[0]) == PRECOMPILED_MARK};
	CheckCollector(L);
	const int32_t status = RunProtected(L, CompileStep, &job);
	if (status == LUA_OK)
		return LUA_OK;
	L->Thread()->failed = 1;
	// An error raised while compiling arrives as a run error and is reported as a syntax error;
	// other statuses pass through.
	return status == LUA_ERRRUN ? LUA_ERRSYNTAX : status;
}

int32_t lua_dobuffer(lua_State *L, const char *buffer, size_t size, const char *name)
{
	CObj<CLuaThread> kept = L->currentThread;
	MakeCurrent(L, NewThread(L, "Buffer thread"));
	const int32_t status = ParseBuffer(L, name, buffer, size);
	// The new closure is on top of the new thread's stack, so this must precede the switch back.
	if (status == LUA_OK)
		PrepareCall(L, L->Thread()->top - 1, -1);
	MakeCurrent(L, kept);
	return status;
}

int32_t lua_dostring(lua_State *L, const char *text)
{
	if (text == nullptr)
		return LUA_ERRSYNTAX;
	return lua_dobuffer(L, text, strlen(text), text);
}
} // namespace NScript
