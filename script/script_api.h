#pragma once
// The native API over the index stack: native code works on a script state
// only through these operations, applied to the current thread's stack. An
// index i > 0 names the i-th value from the base (the running native
// function's first argument), i < 0 counts down from the top, 0 is the
// function's own slot. An index that names no value (beyond the top, or
// below the base) reads as "no value": type -1, tag -2, number 0, null
// text, function or object; writes through it are ignored.
#include <cstddef>
#include <cstdint>

#include "misc/object_base.h"
#include "script/script_objects.h"

namespace NScript
{
struct lua_State;

// lua_tag's answer for an index with no value.
constexpr int32_t LUA_NOTAG = -2;
// lua_ref's answer for nil.
constexpr int32_t LUA_REFNIL = -1;

int32_t lua_gettop(lua_State *L);
void lua_settop(lua_State *L, int32_t index);
void lua_pushvalue(lua_State *L, int32_t index);
void lua_remove(lua_State *L, int32_t index);
void lua_insert(lua_State *L, int32_t index);

int32_t lua_type(lua_State *L, int32_t index);
const char *lua_typename(lua_State *L, int32_t type);
// A numeric string at the index becomes a number in place.
int32_t lua_isnumber(lua_State *L, int32_t index);
int32_t lua_isstring(lua_State *L, int32_t index);
int32_t lua_iscfunction(lua_State *L, int32_t index);
int32_t lua_tag(lua_State *L, int32_t index);
int32_t lua_equal(lua_State *L, int32_t index1, int32_t index2);
int32_t lua_lessthan(lua_State *L, int32_t index1, int32_t index2);

double lua_tonumber(lua_State *L, int32_t index);
// A number at the index becomes its "%.16g" string in place.
const char *lua_tostring(lua_State *L, int32_t index);
size_t lua_strlen(lua_State *L, int32_t index);
lua_CFunction lua_tocfunction(lua_State *L, int32_t index);
// The game object of user data: the plain slot for tag 6, else the owning slot.
CObjectBase *lua_touserdata(lua_State *L, int32_t index);
// The table or closure object, else null.
const void *lua_topointer(lua_State *L, int32_t index);

void lua_pushnil(lua_State *L);
void lua_pushnumber(lua_State *L, double n);
void lua_pushlstring(lua_State *L, const char *text, size_t length);
// A null text pushes nil.
void lua_pushstring(lua_State *L, const char *text);
// A native closure taking the top n values as upvalues.
void lua_pushcclosure(lua_State *L, lua_CFunction entry, int32_t n);
// The user data of a game object under a tag (-1 any, 0, or a created user tag).
void lua_pushusertag(lua_State *L, CObjectBase *object, int32_t tag);

void lua_getglobal(lua_State *L, const char *name);
void lua_gettable(lua_State *L, int32_t index);
void lua_rawget(lua_State *L, int32_t index);
void lua_rawgeti(lua_State *L, int32_t index, int32_t n);
void lua_getglobals(lua_State *L);
// Pushes the referenced value and gives 1; -1 pushes nil; a free, collected
// or unknown reference pushes nothing and gives 0.
int32_t lua_getref(lua_State *L, int32_t ref);
void lua_newtable(lua_State *L);

void lua_setglobal(lua_State *L, const char *name);
void lua_settable(lua_State *L, int32_t index);
void lua_rawset(lua_State *L, int32_t index);
void lua_rawseti(lua_State *L, int32_t index, int32_t n);
void lua_setglobals(lua_State *L);
// Pops the top value into a reference (locked: kept alive; held: read as
// collected once nothing else reaches it); nil gives -1.
int32_t lua_ref(lua_State *L, int32_t lock);
void lua_unref(lua_State *L, int32_t ref);

// Calls the function below the top nargs values. On a thread that runs no
// script function (an idle thread) a script callee only gets its frame and
// runs when the scheduler runs that thread; a native callee runs at once.
// On a thread that is running script code the call runs to its end here.
void lua_call(lua_State *L, int32_t nargs, int32_t nresults);

// Sets the user tag of the user data or table on top (not popped).
void lua_settag(lua_State *L, int32_t tag);
// The key on top is replaced by the next key and its value pushed (1), or
// popped after the last key (0).
int32_t lua_next(lua_State *L, int32_t index);
// Field "n" of the table, else its largest number key with a value, else 0.
int32_t lua_getn(lua_State *L, int32_t index);
// Joins the top n values into one string value (tag methods apply).
void lua_concat(lua_State *L, int32_t n);

// The global of that name becomes a native closure of the entry, which is
// also entered in the native-function registry under the name.
void lua_register(lua_State *L, const char *name, lua_CFunction entry);

inline void lua_pop(lua_State *L, int32_t n) { lua_settop(L, -n - 1); }
inline void lua_pushcfunction(lua_State *L, lua_CFunction entry) { lua_pushcclosure(L, entry, 0); }
inline bool lua_isfunction(lua_State *L, int32_t index) { return lua_type(L, index) == 5; }
inline bool lua_istable(lua_State *L, int32_t index) { return lua_type(L, index) == 4; }
inline bool lua_isuserdata(lua_State *L, int32_t index) { return lua_type(L, index) == 0; }
inline bool lua_isnil(lua_State *L, int32_t index) { return lua_type(L, index) == 1; }
inline bool lua_isnull(lua_State *L, int32_t index) { return lua_type(L, index) == -1; }

// A native entry registered under no name: for a table argument 1 its
// element count (lua_getn) as a number, nil otherwise.
int32_t GetnNative(lua_State *L);
} // namespace NScript
