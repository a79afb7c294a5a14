#pragma once
// Script errors. Inside a protected run (only the compilation of a chunk runs
// protected) an error throws an integer status that the run catches.
// Everywhere else it does not unwind: the script's "_ERRORMESSAGE" handler
// runs, the current thread is marked failed and the raiser returns; the
// interpreter stops after the instruction and the scheduler drops the thread.
#include <cstdint>

namespace NScript
{
struct lua_State;

// Status codes of protected runs and loading.
constexpr int32_t LUA_OK = 0;
constexpr int32_t LUA_ERRRUN = 1;
constexpr int32_t LUA_ERRFILE = 2;
constexpr int32_t LUA_ERRSYNTAX = 3;
constexpr int32_t LUA_ERRMEM = 4;
constexpr int32_t LUA_ERRERR = 5;

// Formatted messages are built in this many bytes.
constexpr int32_t ERROR_BUFFER_SIZE = 280;

// Protected runs in progress on any state (process-wide).
int32_t GetProtectedRunDepth();

using TProtectedOperation = void (*)(lua_State *L, void *data);
// Runs op(L, data); an integer thrown inside is the status (the current
// thread's top and base are restored); a normal return gives 0.
int32_t RunProtected(lua_State *L, TProtectedOperation op, void *data);

// Raises a script error: runs the handler on the message (when given), then
// throws 1 inside a protected run, or marks the current thread failed and
// returns. Code that gets control back must abandon its work.
void lua_error(lua_State *L, const char *message);
// Formats into the 280-byte error buffer and raises it with lua_error.
// Callers keep arguments short ("%.50s"); longer output is cut.
void FormatError(lua_State *L, const char *format, ...) __attribute__((format(printf, 2, 3)));
// Runs the global "_ERRORMESSAGE" (when it is a function) on the message, on
// a new thread "Message thread".
void RunErrorHandler(lua_State *L, const char *message);

// Whether the current thread has failed (the raiser's test after a call
// that may have raised outside a protected run).
bool IsThreadFailed(lua_State *L);
} // namespace NScript
