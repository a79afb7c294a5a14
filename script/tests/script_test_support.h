#pragma once
// A script state for tests: "print" collects its output, "_ERRORMESSAGE"
// collects error messages, and RunPass runs every thread of the state once
// (a minimal stand-in for the scheduler's pass).
#include <string>
#include <vector>

#include "platform/debug_output.h"
#include "script/script_api.h"
#include "script/script_chunk.h"
#include "script/script_error.h"
#include "script/script_state.h"
#include "script/script_vm.h"

namespace NScriptTest
{
using namespace NScript;

inline std::string &Output()
{
	static std::string text;
	return text;
}
inline std::vector<std::string> &Errors()
{
	static std::vector<std::string> messages;
	return messages;
}

// print(...): arguments as text separated by tabs, then a line feed.
inline int32_t Print(lua_State *L)
{
	const int32_t n = lua_gettop(L);
	for (int32_t i = 1; i <= n; ++i)
	{
		if (i > 1)
			Output() += '\t';
		const int32_t type = lua_type(L, i);
		if (type == LUA_TSTRING || type == LUA_TNUMBER)
		{
			lua_pushvalue(L, i);
			Output() += lua_tostring(L, -1);
			lua_pop(L, 1);
		}
		else
			Output() += lua_typename(L, type);
	}
	Output() += '\n';
	return 0;
}

inline int32_t CollectError(lua_State *L)
{
	const char *text = lua_tostring(L, -1);
	Errors().push_back(text != nullptr ? text : "(null)");
	return 0;
}

// Runs each listed thread once, in order, skipping failed and finished ones.
inline void RunPass(lua_State *L)
{
	std::vector<CObj<CLuaThread>> threads;
	for (const CObj<CLuaThread> &t : L->threads)
		threads.push_back(t);
	CObj<CLuaThread> kept = L->currentThread;
	for (CObj<CLuaThread> &t : threads)
	{
		if (t->failed || t->frames.empty())
			continue;
		MakeCurrent(L, t);
		RunInterpreter(L);
	}
	MakeCurrent(L, kept);
}

// A state with "print" and a collecting "_ERRORMESSAGE"; the state's
// debugger lines are kept out of the test output.
class CScriptState
{
	NPlatform::TDebugSink oldSink;

public:
	lua_State *L;

	CScriptState()
	{
		Output().clear();
		Errors().clear();
		oldSink = NPlatform::SetDebugSink([](const char *) {});
		L = lua_open();
		lua_register(L, "print", Print);
		lua_register(L, "_ERRORMESSAGE", CollectError);
	}
	~CScriptState()
	{
		lua_close(L);
		NPlatform::SetDebugSink(oldSink);
	}
	CScriptState(const CScriptState &) = delete;
	CScriptState &operator=(const CScriptState &) = delete;

	// Loads the text and runs one pass; the load status.
	int32_t Run(const char *text)
	{
		const int32_t status = lua_dostring(L, text);
		RunPass(L);
		return status;
	}
	// The last "Buffer thread" (or any thread) that failed.
	bool AnyThreadFailed() const
	{
		for (const CObj<CLuaThread> &t : L->threads)
			if (t->failed)
				return true;
		return false;
	}
};
} // namespace NScriptTest
