/*
 * Reads values through an API index and creates global tables, leaving what it pushes for the
 * caller.
 */
#include "script/script_stack_slot.h"

#include "script/script_state.h"

namespace NScript
{
int32_t CStackSlot::GetInteger() const
{
	const double n = lua_tonumber(L, index);
	// The open bounds admit fractions that truncate into range, such as 2147483647.5; NaN fails
	// them and gives 0.
	if (!(n > -2147483649.0 && n < 2147483648.0))
		return 0;
	return static_cast<int32_t>(n);
}

CObjectBase *CStackSlot::GetScriptObject() const
{
	return NScript::GetScriptObject(L, index);
}

CStackSlot CStackSlot::RawGetNumber(int32_t n) const
{
	lua_rawgeti(L, index, n);
	return CStackSlot(L, lua_gettop(L));
}

CStackSlot CreateGlobalTable(lua_State *L, const char *name)
{
	lua_newtable(L);
	lua_pushvalue(L, -1);
	lua_setglobal(L, name);
	return CStackSlot(L, lua_gettop(L));
}
} // namespace NScript
