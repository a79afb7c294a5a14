#pragma once
// Cooperative script threads: the scheduler pass that the host's Step runs,
// starting a function on a thread of its own, and the script globals "Sleep"
// and "StartThread". A script gives up the processor only by sleeping; a pass
// runs every thread that is awake until it sleeps, fails or finishes.
#include <cstdint>

namespace NScript
{
struct lua_State;

// The name of threads made by StartThreadCore.
constexpr const char *STARTED_THREAD_NAME = "thread made by StartThread";
// The name of the idle thread a pass leaves when the list ran empty.
constexpr const char *IDLE_THREAD_NAME = "Thread to have at least one";

// The current thread's top n + 1 values are a function and its n arguments:
// they move to a new thread whose call is prepared (a native function runs at
// once, a script function when the scheduler reaches the thread); the
// current thread stays current and loses the n + 1 values.
void StartThreadCore(lua_State *L, int32_t n);
// One pass over the thread list (threads appended meanwhile run in the same
// pass); finished and failed threads are removed; an empty list gets an idle
// thread; the first thread becomes current.
void SchedulerPass(lua_State *L);

// Script global "Sleep" ([count]).
int32_t LuaSleep(lua_State *L);
// Script global "StartThread" (function, arguments...).
int32_t LuaStartThread(lua_State *L);
} // namespace NScript
