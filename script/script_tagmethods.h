#pragma once
// Tag methods: every value has a tag, every tag one optional method (a
// closure) per event; the interpreter calls an event's method where the
// language gives a value no meaning of its own. Also the run-time error
// messages raised when no method applies.
#include <cstdint>

#include "script/script_state.h"

namespace NScript
{
// The tag of a value: a user datum's user tag, a table's tag field, else its type.
inline int32_t TagOf(const lua_State *L, const TObject *o)
{
	switch (o->tt)
	{
	case LUA_TUSERDATA:
	{
		// A "gc" method may keep its datum in a value; the datum is destroyed
		// after the call, and such a value then has the default tag.
		const Udata *u = L->userData.Find(o->value.index);
		return u != nullptr ? u->tag : LUA_TUSERDATA;
	}
	case LUA_TTABLE:
		return L->tables[o->value.index]->tag;
	default:
		return o->tt;
	}
}

// The method of an event for a tag (closure index), or -1; read directly.
inline int32_t MethodOf(const lua_State *L, int32_t tag, int32_t event)
{
	// The bound in bytes: the entry count would take a division.
	const size_t bytes = static_cast<size_t>(reinterpret_cast<const char *>(L->tagMethods.end()) -
		reinterpret_cast<const char *>(L->tagMethods.data()));
	if (tag < 0 || static_cast<size_t>(tag) * sizeof(TMEntry) >= bytes)
		return -1;
	return L->tagMethods[tag].methods[event];
}
inline int32_t MethodOfValue(const lua_State *L, const TObject *o, int32_t event)
{
	return MethodOf(L, TagOf(L, o), event);
}

// Counts the tags with a "getglobal" method into the state; called wherever
// the tag table's methods change (installing a method, reading a saved heap).
void CountGetGlobalMethods(lua_State *L);

// Event names in event order.
extern const char *const TAG_EVENT_NAMES[TM_N];
// The event's position by name: 0-14, 15-17 for "le", "gt", "ge"
// (deprecated), -1 for any other name.
int32_t EventByName(const char *name);

// Appends a tag with no methods; the new tag.
int32_t lua_newtag(lua_State *L);
// Installs the value on top (a function, or nil to remove) as the tag's
// method of the event and pops it; refusals raise script errors.
void lua_settagmethod(lua_State *L, int32_t tag, const char *event);
// Pushes the tag's method of the event (nil when none or refused).
void lua_gettagmethod(lua_State *L, int32_t tag, const char *event);

// Raise "%d is not a valid tag" / "tag %d was not created by `newtag'";
// false when raised.
bool CheckTag(lua_State *L, int32_t tag);
bool CheckUserTag(lua_State *L, int32_t tag);

// "attempt to <operation> a <type> value".
void TypeError(lua_State *L, const TObject *value, const char *operation);
// The type error naming the first operand unless it has the expected type,
// then the second.
void OperandError(lua_State *L, const TObject *first, const TObject *second, int32_t expectedType,
	const char *operation);
// "attempt to compare two <type> values" or "attempt to compare <type> with <type>".
void OrderError(lua_State *L, const TObject *a, const TObject *b);
} // namespace NScript
