/*
 * Runs script threads in turn and starts new ones. StartThread passes its function and arguments
 * to StartThreadCore, which moves them to a new thread's stack; SchedulerPass later makes that
 * thread current and runs the interpreter on it. Sleep only stores a count in the current thread,
 * and the pass counts it down.
 */
#include "script/script_scheduler.h"

#include <cmath>

#include "script/script_api.h"
#include "script/script_error.h"
#include "script/script_state.h"
#include "script/script_vm.h"

namespace NScript
{
void StartThreadCore(lua_State *L, int32_t n)
{
	CObj<CLuaThread> caller = L->currentThread;
	if (n < 0 || caller->top - caller->base < n + 1)
		return;
	// With top at 10 and two arguments this is 7: the function sits in slot 7, the arguments in 8
	// and 9.
	const int32_t first = caller->top - n - 1;
	CLuaThread *thread = NewThread(L, STARTED_THREAD_NAME);
	MakeCurrent(L, thread);
	EnsureStack(thread, n + 1);
	const int32_t funcSlot = thread->top;
	for (int32_t i = 0; i <= n; ++i)
		PushValue(L, caller->stack[first + i]);
	PrepareCall(L, funcSlot, 0);
	MakeCurrent(L, caller);
	caller->top = first;
}

void SchedulerPass(lua_State *L)
{
	auto &threads = L->threads;
	for (auto it = threads.begin(); it != threads.end();)
	{
		CLuaThread *thread = it->GetPtr();
		if (thread == nullptr || thread->IsContentsDestroyed())
		{
			it = threads.erase(it);
			continue;
		}
		if (!thread->failed && thread->sleepCount > 0)
		{
			// A count of 3 skips two passes and runs in the third; a count of 1 runs in the next.
			if (--thread->sleepCount > 0)
			{
				++it;
				continue;
			}
		}
		// Keeps the thread alive while it runs, whatever the list does meanwhile.
		CObj<CLuaThread> running(thread);
		MakeCurrent(L, thread);
		RunInterpreter(L);
		if (thread->failed || L->Thread()->frames.empty())
			it = threads.erase(it);
		else
			++it;
	}
	if (threads.empty())
		NewThread(L, IDLE_THREAD_NAME);
	MakeCurrent(L, threads.begin()->GetPtr());
}

int32_t LuaSleep(lua_State *L)
{
	CLuaThread *thread = L->Thread();
	if (L->syncRunDepth > 0 || thread == nullptr || thread->failed)
		return 0;
	const int32_t n = lua_gettop(L);
	int32_t count = 1;
	if (n > 0)
	{
		// The last argument is the one used. NaN fails the first test below and becomes INT32_MIN,
		// for which the pass does not wait.
		const double value = lua_isnumber(L, n) ? lua_tonumber(L, n) : 0.0;
		// Out-of-range counts saturate rather than wrap.
		if (!(value > -2147483648.0))
			count = INT32_MIN;
		else if (value >= 2147483647.0)
			count = INT32_MAX;
		else
			count = static_cast<int32_t>(std::trunc(value));
	}
	thread->sleepCount = count;
	return 0;
}

int32_t LuaStartThread(lua_State *L)
{
	const int32_t n = lua_gettop(L);
	if (n < 1)
	{
		lua_error(L, "Must be at least one parameter for StartThread");
		return 0;
	}
	if (!lua_isfunction(L, 1))
	{
		lua_error(L, "StartThread first parameter must be a function");
		return 0;
	}
	StartThreadCore(L, n - 1);
	return 0;
}
} // namespace NScript
