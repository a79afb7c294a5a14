#pragma once
// The twelve globals through which scripts reach the game, the game objects
// scripts hold as user data (tag 6 a plain reference, tag 7 an owning one)
// and the signature check of native functions' arguments. Scripts reach
// nothing else: no file, process or network function exists for them.
#include <cstdint>

#include "misc/nstl/string.h"
#include "misc/nstl/vector.h"
#include "misc/object_base.h"
#include "script/script_host.h"

namespace NScript
{
// One checked argument; only the fields its letter fills hold a value.
struct SScriptArg
{
	int32_t integer = 0;
	float number = 0;
	uint8_t flag = 0;
	nstl::string text;
	CPtr<CObjectBase> object;
};

// The globals a host's Reset registers, in order, ending with a null pair.
const SScriptFunction *GetScriptGlobals();

// Checks the calling native function's arguments against a signature
// ("n" number, "s" text, "b" flag, "t" table, "u" game object, "." the rest,
// "[default]" after a letter). False (and for a wrong or missing argument a
// script error that ends the calling thread) when the check fails.
bool CheckArguments(lua_State *L, const char *functionName, const char *signature, Script **script,
	nstl::vector<SScriptArg> *args);

// Push user data of tag 6 / 7 for a live object, nil otherwise.
void PushCPtr(lua_State *L, CObjectBase *object);
void PushCObj(lua_State *L, CObjectBase *object);
// The game object of user data of tag 6 or 7 at an API index, else null.
CObjectBase *GetScriptObject(lua_State *L, int32_t index);
bool IsScriptObject(lua_State *L, int32_t index);
bool IsLiveScriptObject(lua_State *L, int32_t index);

// The globals themselves.
int32_t LuaErrorMessage(lua_State *L);
int32_t LuaOut(lua_State *L);
int32_t LuaRandom(lua_State *L);
int32_t LuaPtr(lua_State *L);
int32_t LuaObjPtr(lua_State *L);
int32_t LuaIsValid(lua_State *L);
int32_t LuaIsEqual(lua_State *L);
int32_t LuaSetGlobalVar(lua_State *L);
int32_t LuaGetGlobalVar(lua_State *L);
int32_t LuaTest(lua_State *L);
} // namespace NScript
