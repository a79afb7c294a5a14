#pragma once
// Small helpers over the API stack for the host's typed accessors: a handle
// on one API index and a guard that puts the stack top back.
#include <cstdint>

#include "misc/object_base.h"
#include "script/script_api.h"

namespace NScript
{
// One value of the API stack, named by its index.
class CStackSlot
{
	lua_State *L;
	int32_t index;

public:
	CStackSlot(lua_State *state, int32_t apiIndex) : L(state), index(apiIndex) {}

	lua_State *GetState() const { return L; }
	int32_t GetIndex() const { return index; }
	bool IsNil() const { return lua_isnil(L, index); }
	bool IsNotNil() const { return !lua_isnil(L, index); }
	bool IsTable() const { return lua_istable(L, index); }
	// The number truncated toward zero (0 for no number).
	int32_t GetInteger() const;
	// The game object of user data of tag 6 or 7, else null.
	CObjectBase *GetScriptObject() const;
	// Pushes table[n] (raw) and names it; the slot must hold a table.
	CStackSlot RawGetNumber(int32_t n) const;
};

// The game object of the value at an API index when it is user data of tag
// 6 (its plain slot) or 7 (its owning slot); null otherwise.
CObjectBase *GetScriptObject(lua_State *L, int32_t index);

// Pushes a new table, stores it as the global of that name and leaves it on
// top; the handle of the top.
CStackSlot CreateGlobalTable(lua_State *L, const char *name);

// Records the API stack top and restores it when it ends.
class CStackTopGuard
{
	lua_State *L;
	int32_t top;

public:
	explicit CStackTopGuard(lua_State *state) : L(state), top(lua_gettop(state)) {}
	~CStackTopGuard() { lua_settop(L, top); }
	CStackTopGuard(const CStackTopGuard &) = delete;
	CStackTopGuard &operator=(const CStackTopGuard &) = delete;
};
} // namespace NScript
