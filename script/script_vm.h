#pragma once
// The interpreter: script-to-script calls push a frame on the thread's frame
// stack and the one loop continues with it, so a thread can stop between two
// instructions (when it sleeps or fails) and resume on a later scheduler
// pass. Native functions are called directly. Also the value operations the
// loop shares with the API (table and global access, comparison,
// concatenation, conversions).
#include <cstdint>

#include "script/script_state.h"

namespace NScript
{
// Frames one thread may hold; a deeper call fails the thread with "stack overflow".
constexpr int32_t MAX_CALL_FRAMES = 20000;
// Nested synchronous runs (tag methods, "gc" methods, the error handler)
// before a call fails with "stack overflow" instead of exhausting the native stack.
constexpr int32_t MAX_SYNC_RUN_DEPTH = 200;

// What a thread fails with when the state's step budget is spent.
constexpr const char *STEP_BUDGET_MESSAGE = "script step budget exhausted";
// What a thread fails with when a concatenation would pass the state's
// longest string.
constexpr const char *STRING_TOO_LONG_MESSAGE = "string too long";

// Results wanted by a tail call's callee: all of them, and its return then
// returns the waiting caller as well.
constexpr int32_t TAILCALL_RESULTS = -2;

// Starts a call of the value at the slot with the values above it up to top
// as arguments, wanting nResults (-1 = all). A native function runs at once
// and its results are delivered; for a script function a frame is pushed and
// the answer is true: the loop must run it.
bool PrepareCall(lua_State *L, int32_t funcSlot, int32_t nResults);
// A call made from native code: prepares it and runs the loop until the
// called function has returned.
void CallSync(lua_State *L, int32_t funcSlot, int32_t nResults);
// Calls the closure with the top nArgs values as arguments (shifted up to
// make room for the function below them).
void CallTagMethod(lua_State *L, int32_t closureIndex, int32_t nArgs, int32_t nResults);
// The loop on the current thread: runs its frames, innermost first, until
// the thread has none, sleeps (outside synchronous runs) or fails. A failed
// thread only gets "Script failed, unknown error" on the console.
void RunInterpreter(lua_State *L);
// Moves a finished call's results (firstResult up to top) to the function
// slot, pads or cuts them to nResults, runs the collector check and frees the
// call record.
void DeliverResults(lua_State *L, int32_t funcSlot, int32_t nResults, int32_t firstResult);
// A script closure of the prototype taking the top nUpvalues values as its
// upvalues (in stack order), which it replaces on the stack.
void NewScriptClosure(lua_State *L, int32_t protoIndex, int32_t nUpvalues);

// Value operations; tag methods apply. After a call that raised outside a
// protected run the current thread is failed and the result is nil/false.
TObject GetTableValue(lua_State *L, const TObject &table, const TObject &key);
void SetTableValue(lua_State *L, const TObject &table, const TObject &key, const TObject &value);
TObject GetGlobalValue(lua_State *L, TString *name);
void SetGlobalValue(lua_State *L, TString *name, const TObject &value);
bool LessThan(lua_State *L, const TObject &a, const TObject &b);
// Joins the total values ending at the stack slot last into one, at the
// slot last - total + 1 (top is set just above it).
void ConcatValues(lua_State *L, int32_t total, int32_t last);

// A number, or a string that is one, becomes a number in place.
bool ToNumberInPlace(lua_State *L, TObject *slot);
// A number becomes its "%.16g" string in place; a string stays; else false.
bool ToStringInPlace(lua_State *L, TObject *slot);
// The interned "%.16g" text of a number.
TString *NumberToString(lua_State *L, double n);
} // namespace NScript
