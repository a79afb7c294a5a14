#include "script/script_error.h"

#include <cstdarg>
#include <cstdio>

#include "script/script_api.h"
#include "script/script_state.h"
#include "script/script_vm.h"

namespace NScript
{
namespace
{
int32_t protectedRunDepth = 0;

// Puts the kept thread back as current and undoes the counters, also when a
// protected run unwinds through the handler.
class CHandlerRunGuard
{
	lua_State *L;
	CObj<CLuaThread> kept;

public:
	explicit CHandlerRunGuard(lua_State *state) : L(state), kept(state->currentThread)
	{
		++L->errorHandlerDepth;
		++L->syncRunDepth;
	}
	~CHandlerRunGuard()
	{
		--L->syncRunDepth;
		--L->errorHandlerDepth;
		MakeCurrent(L, kept);
	}
	CHandlerRunGuard(const CHandlerRunGuard &) = delete;
	CHandlerRunGuard &operator=(const CHandlerRunGuard &) = delete;
};
} // namespace

int32_t GetProtectedRunDepth()
{
	return protectedRunDepth;
}

int32_t RunProtected(lua_State *L, TProtectedOperation op, void *data)
{
	CObj<CLuaThread> thread = L->currentThread;
	const int32_t oldTop = thread->top;
	const int32_t oldBase = thread->base;
	const int32_t oldHooks = L->hooksAllowed;
	++protectedRunDepth;
	int32_t status = LUA_OK;
	try
	{
		op(L, data);
	}
	catch (int32_t thrown)
	{
		status = thrown;
	}
	catch (...)
	{
		// Out of memory or a fault of native code: report it rather than
		// pretend the work was done.
		status = LUA_ERRMEM;
	}
	if (status != LUA_OK)
	{
		MakeCurrent(L, thread);
		thread->top = oldTop;
		thread->base = oldBase;
		L->hooksAllowed = oldHooks;
	}
	--protectedRunDepth;
	return status;
}

void RunErrorHandler(lua_State *L, const char *message)
{
	// An error of the handler itself is not reported through it again.
	if (L->errorHandlerDepth > 0)
		return;
	const TObject *handler = L->Globals()->map.GetString(NewString(L, "_ERRORMESSAGE"));
	if (handler->tt != LUA_TFUNCTION)
		return;
	const TObject handlerValue = *handler;
	CHandlerRunGuard guard(L);
	MakeCurrent(L, NewThread(L, "Message thread"));
	CLuaThread *thread = L->Thread();
	const int32_t slot = thread->top;
	PushValue(L, handlerValue);
	lua_pushstring(L, message);
	if (PrepareCall(L, slot, 0))
		RunInterpreter(L);
}

void lua_error(lua_State *L, const char *message)
{
	if (message != nullptr)
		RunErrorHandler(L, message);
	if (protectedRunDepth > 0)
		throw int32_t(LUA_ERRRUN);
	L->Thread()->failed = 1;
}

void FormatError(lua_State *L, const char *format, ...)
{
	char buffer[ERROR_BUFFER_SIZE];
	va_list args;
	va_start(args, format);
	vsnprintf(buffer, sizeof(buffer), format, args);
	va_end(args);
	lua_error(L, buffer);
}

bool IsThreadFailed(lua_State *L)
{
	return L->Thread()->failed != 0;
}
} // namespace NScript
