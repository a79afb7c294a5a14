/*
 * Gives native code access to script values through the current thread's stack, from base up to
 * top. Positive indices count from the base and negative ones from the top; SlotOf resolves them,
 * and most other functions reach a value through ValueAt or TableAt. A read from an index that
 * names no value gives a neutral result such as nil, 0 or null, whereas a missing table or too few
 * operands raises an error. Values of table, function and userdata type carry an index into the
 * state's pools, so copying a value does not copy its object.
 */
#include "script/script_api.h"

#include <cstring>

#include "script/script_collector.h"
#include "script/script_error.h"
#include "script/script_native_registry.h"
#include "script/script_state.h"
#include "script/script_tagmethods.h"
#include "script/script_vm.h"

namespace NScript
{
namespace
{
// The stack slot of an API index, or -1 when the index names no value.
int32_t SlotOf(const CLuaThread *thread, int32_t index)
{
	// With base 10 and top 13, index 1 is slot 10, 3 is slot 12 and 4 gives -1; index -1 is slot
	// 12, -3 is slot 10 and -4 gives -1. Index 0 names the slot just below the base, here 9. The
	// sums use 64 bits so that an extreme index cannot wrap into the valid range.
	if (index > 0)
	{
		const int64_t slot = int64_t(thread->base) + index - 1;
		return slot < thread->top ? static_cast<int32_t>(slot) : -1;
	}
	if (index < 0)
	{
		const int64_t slot = int64_t(thread->top) + index;
		return slot >= thread->base ? static_cast<int32_t>(slot) : -1;
	}
	return thread->base >= 1 ? thread->base - 1 : -1;
}

// The value at an index, or null.
TObject *ValueAt(lua_State *L, int32_t index)
{
	// The pointer leads into the thread's stack; callers such as lua_gettable copy the value
	// before calling anything that may change the stack.
	CLuaThread *thread = L->Thread();
	const int32_t slot = SlotOf(thread, index);
	return slot < 0 ? nullptr : &thread->stack[slot];
}

// The table at an index, or null after raising the error.
Hash *TableAt(lua_State *L, int32_t index)
{
	const TObject *value = ValueAt(L, index);
	// Callers test for null and leave without popping their operands.
	if (value == nullptr || value->tt != LUA_TTABLE)
	{
		FormatError(L, "table expected");
		return nullptr;
	}
	return L->tables[value->value.index];
}

// Whether the top n values exist above the base; raises otherwise.
bool HasValues(lua_State *L, int32_t n)
{
	const CLuaThread *thread = L->Thread();
	if (n < 0 || thread->top - thread->base < n)
	{
		FormatError(L, "not enough values on the stack");
		return false;
	}
	return true;
}

// Counts from the top: 1 is the topmost value. It does no check of its own, so HasValues or a
// similar test must come first. The reference allows writing the slot in place.
TObject &TopValue(lua_State *L, int32_t fromTop)
{
	CLuaThread *thread = L->Thread();
	return thread->stack[thread->top - fromTop];
}
} // namespace

int32_t lua_gettop(lua_State *L)
{
	const CLuaThread *thread = L->Thread();
	return thread->top - thread->base;
}

// A non-negative index is the new number of values, with nils filling any new slots. A negative
// one counts from the top: -1 changes nothing and -2 pops one value. The top is never set below
// the base.
void lua_settop(lua_State *L, int32_t index)
{
	CLuaThread *thread = L->Thread();
	if (index >= 0)
	{
		const int32_t newTop = thread->base + index;
		if (newTop > thread->top)
		{
			EnsureStack(thread, newTop - thread->top);
			while (thread->top < newTop)
				SetNil(&thread->stack[thread->top++]);
		}
		else
			thread->top = newTop;
	}
	else
	{
		const int64_t newTop = int64_t(thread->top) + index + 1;
		thread->top = newTop < thread->base ? thread->base : static_cast<int32_t>(newTop);
	}
}

void lua_pushvalue(lua_State *L, int32_t index)
{
	const TObject *value = ValueAt(L, index);
	// An index without a value still pushes a nil, so the stack grows by one either way.
	PushValue(L, value != nullptr ? *value : NilObject);
}

void lua_remove(lua_State *L, int32_t index)
{
	CLuaThread *thread = L->Thread();
	const int32_t slot = SlotOf(thread, index);
	// Covers both -1 and index 0, whose slot lies below the base and must not be moved.
	if (slot < thread->base)
		return;
	for (int32_t i = slot + 1; i < thread->top; ++i)
		thread->stack[i - 1] = thread->stack[i];
	--thread->top;
}

void lua_insert(lua_State *L, int32_t index)
{
	CLuaThread *thread = L->Thread();
	const int32_t slot = SlotOf(thread, index);
	if (slot < thread->base)
		return;
	// Saved first because the shift overwrites the top slot. With a, b, c on the stack, inserting
	// at 1 gives c, a, b.
	const TObject value = thread->stack[thread->top - 1];
	for (int32_t i = thread->top - 1; i > slot; --i)
		thread->stack[i] = thread->stack[i - 1];
	thread->stack[slot] = value;
}

int32_t lua_type(lua_State *L, int32_t index)
{
	const TObject *value = ValueAt(L, index);
	// LUA_TNONE sets an index without a value apart from one that holds nil.
	return value == nullptr ? LUA_TNONE : value->tt;
}

const char *lua_typename(lua_State *, int32_t type)
{
	return TypeName(type);
}

// The test converts in place: a string that reads as a number leaves its slot holding the number.
int32_t lua_isnumber(lua_State *L, int32_t index)
{
	TObject *value = ValueAt(L, index);
	return value != nullptr && ToNumberInPlace(L, value) ? 1 : 0;
}

int32_t lua_isstring(lua_State *L, int32_t index)
{
	const int32_t type = lua_type(L, index);
	// Numbers count as strings because lua_tostring can convert them.
	return type == LUA_TSTRING || type == LUA_TNUMBER ? 1 : 0;
}

int32_t lua_iscfunction(lua_State *L, int32_t index)
{
	const TObject *value = ValueAt(L, index);
	return value != nullptr && value->tt == LUA_TFUNCTION && L->closures[value->value.index]->isNative ? 1 : 0;
}

int32_t lua_tag(lua_State *L, int32_t index)
{
	const TObject *value = ValueAt(L, index);
	if (value == nullptr)
		return LUA_NOTAG;
	// A mark is reported with the plain function tag instead of going through TagOf.
	if (value->tt == LUA_TMARK)
		return LUA_TFUNCTION;
	return TagOf(L, value);
}

int32_t lua_equal(lua_State *L, int32_t index1, int32_t index2)
{
	const TObject *a = ValueAt(L, index1);
	const TObject *b = ValueAt(L, index2);
	// Two indices without values are not equal to each other.
	return a != nullptr && b != nullptr && ValuesEqual(a, b) ? 1 : 0;
}

int32_t lua_lessthan(lua_State *L, int32_t index1, int32_t index2)
{
	const TObject *a = ValueAt(L, index1);
	const TObject *b = ValueAt(L, index2);
	if (a == nullptr || b == nullptr)
		return 0;
	// The operands are copied off the stack, so the comparison does not depend on their slots
	// staying as they are.
	const TObject x = *a;
	const TObject y = *b;
	return LessThan(L, x, y) ? 1 : 0;
}

double lua_tonumber(lua_State *L, int32_t index)
{
	TObject *value = ValueAt(L, index);
	// A failed conversion also gives 0; lua_isnumber tells the two cases apart.
	return value != nullptr && ToNumberInPlace(L, value) ? value->value.n : 0;
}

// A number is turned into a string in its own slot. During a walk with lua_next this must not be
// done to the key itself, since the changed key would no longer be found. The text belongs to the
// string, not to the caller.
const char *lua_tostring(lua_State *L, int32_t index)
{
	TObject *value = ValueAt(L, index);
	return value != nullptr && ToStringInPlace(L, value) ? value->value.ts->GetText() : nullptr;
}

size_t lua_strlen(lua_State *L, int32_t index)
{
	TObject *value = ValueAt(L, index);
	return value != nullptr && ToStringInPlace(L, value) ? value->value.ts->GetLength() : 0;
}

lua_CFunction lua_tocfunction(lua_State *L, int32_t index)
{
	const TObject *value = ValueAt(L, index);
	if (value == nullptr || value->tt != LUA_TFUNCTION)
		return nullptr;
	const Closure *closure = L->closures[value->value.index];
	return closure->isNative ? closure->nativeEntry : nullptr;
}

CObjectBase *lua_touserdata(lua_State *L, int32_t index)
{
	const TObject *value = ValueAt(L, index);
	if (value == nullptr || value->tt != LUA_TUSERDATA)
		return nullptr;
	// A datum destroyed after its "gc" method kept it in a value has no object.
	const Udata *u = L->userData.Find(value->value.index);
	if (u == nullptr)
		return nullptr;
	// The tag decides which of the two references holds the object.
	return u->tag == TAG_CPTR ? u->plainRef.GetPtr() : u->owningRef.GetPtr();
}

// Gives an address for comparing identities; strings, userdata and other kinds yield null.
const void *lua_topointer(lua_State *L, int32_t index)
{
	const TObject *value = ValueAt(L, index);
	if (value == nullptr)
		return nullptr;
	if (value->tt == LUA_TTABLE)
		return L->tables[value->value.index];
	if (value->tt == LUA_TFUNCTION)
		return L->closures[value->value.index];
	return nullptr;
}

void lua_pushnil(lua_State *L)
{
	PushValue(L, NilObject);
}

void lua_pushnumber(lua_State *L, double n)
{
	PushValue(L, MakeNumber(n));
}

void lua_pushlstring(lua_State *L, const char *text, size_t length)
{
	if (text == nullptr)
	{
		lua_pushnil(L);
		return;
	}
	PushValue(L, MakeString(NewString(L, text, length)));
}

void lua_pushstring(lua_State *L, const char *text)
{
	if (text == nullptr)
		lua_pushnil(L);
	else
		PushValue(L, MakeString(NewString(L, text)));
}

void lua_pushcclosure(lua_State *L, lua_CFunction entry, int32_t n)
{
	if (!HasValues(L, n))
		return;
	CLuaThread *thread = L->Thread();
	Closure *closure = new Closure;
	closure->nativeEntry = entry;
	closure->isNative = 1;
	// The n topmost values become the upvalues in stack order: the deepest of them is upvalue 0.
	// They are taken off the stack, and the closure takes their place.
	closure->upvalues.resize(static_cast<size_t>(n));
	thread->top -= n;
	for (int32_t i = 0; i < n; ++i)
		closure->upvalues[i] = thread->stack[thread->top + i];
	if (L->creatingMarked)
		closure->markLink = nullptr; // made by a "gc" method: see NewTable
	PushValue(L, MakeIndexed(LUA_TFUNCTION, L->closures.Allocate(closure)));
}

void lua_pushusertag(lua_State *L, CObjectBase *object, int32_t tag)
{
	// Accepted are -1, the plain userdata tag and tags from NUM_BASIC_TAGS up to the current size
	// of tagMethods.
	const bool userTag = tag >= NUM_BASIC_TAGS && static_cast<size_t>(tag) < L->tagMethods.size();
	if (tag != -1 && tag != LUA_TUSERDATA && !userTag)
	{
		FormatError(L, "invalid tag for a userdata (%d)", tag);
		return;
	}
	PushValue(L, MakeIndexed(LUA_TUSERDATA, UserDataFor(L, object, tag)));
}

void lua_getglobal(lua_State *L, const char *name)
{
	const TObject value = GetGlobalValue(L, NewString(L, name != nullptr ? name : ""));
	PushValue(L, value);
}

// The value replaces the key, so the stack height stays the same. An index without a value leaves
// the key in place and raises nothing here.
void lua_gettable(lua_State *L, int32_t index)
{
	const TObject *table = ValueAt(L, index);
	if (table == nullptr || !HasValues(L, 1))
		return;
	const TObject t = *table;
	const TObject key = TopValue(L, 1);
	const TObject value = GetTableValue(L, t, key);
	// The slot is looked up again instead of keeping a reference across the call above.
	TopValue(L, 1) = value;
}

void lua_rawget(lua_State *L, int32_t index)
{
	Hash *table = TableAt(L, index);
	if (table == nullptr || !HasValues(L, 1))
		return;
	TObject &top = TopValue(L, 1);
	// Reads the map directly, without GetTableValue, and overwrites the key with the result.
	top = *table->map.Get(&top);
}

void lua_rawgeti(lua_State *L, int32_t index, int32_t n)
{
	Hash *table = TableAt(L, index);
	if (table == nullptr)
		return;
	// Pushes a new value, unlike lua_rawget, as there is no key on the stack to replace.
	PushValue(L, *table->map.GetNumber(n));
}

void lua_getglobals(lua_State *L)
{
	PushValue(L, MakeIndexed(LUA_TTABLE, L->globalsTable));
}

// Returns 1 with one value pushed, or 0 with nothing pushed, so the caller must test the result
// before it pops. The nil reference counts as a success.
int32_t lua_getref(lua_State *L, int32_t ref)
{
	if (ref == LUA_REFNIL)
	{
		lua_pushnil(L);
		return 1;
	}
	if (ref < 0 || static_cast<size_t>(ref) >= L->refs.size())
		return 0;
	const Ref &entry = L->refs[ref];
	if (entry.state != REF_LOCKED && entry.state != REF_HELD)
		return 0;
	PushValue(L, entry.value);
	return 1;
}

void lua_newtable(lua_State *L)
{
	PushValue(L, MakeIndexed(LUA_TTABLE, NewTable(L)));
}

void lua_setglobal(lua_State *L, const char *name)
{
	if (!HasValues(L, 1))
		return;
	const TObject value = TopValue(L, 1);
	// The value stays on the stack during the store and is popped afterwards.
	SetGlobalValue(L, NewString(L, name != nullptr ? name : ""), value);
	L->Thread()->top--;
}

void lua_settable(lua_State *L, int32_t index)
{
	const TObject *table = ValueAt(L, index);
	if (table == nullptr || !HasValues(L, 2))
		return;
	const TObject t = *table;
	// The key lies below the value; both are popped once the store is done.
	const TObject key = TopValue(L, 2);
	const TObject value = TopValue(L, 1);
	SetTableValue(L, t, key, value);
	L->Thread()->top -= 2;
}

void lua_rawset(lua_State *L, int32_t index)
{
	Hash *table = TableAt(L, index);
	if (table == nullptr || !HasValues(L, 2))
		return;
	const TObject key = TopValue(L, 2);
	// Writes into the map directly, creating the key when it is new.
	table->map.Write(table->map.GetOrInsert(&key), TopValue(L, 1));
	L->Thread()->top -= 2;
}

void lua_rawseti(lua_State *L, int32_t index, int32_t n)
{
	Hash *table = TableAt(L, index);
	if (table == nullptr || !HasValues(L, 1))
		return;
	table->map.Write(table->map.GetOrInsertNumber(n), TopValue(L, 1));
	L->Thread()->top--;
}

void lua_setglobals(lua_State *L)
{
	if (!HasValues(L, 1))
		return;
	const TObject &value = TopValue(L, 1);
	if (value.tt != LUA_TTABLE)
	{
		FormatError(L, "table expected");
		return;
	}
	// Replaces the table that lua_getglobals hands out; nothing is copied between the old and the
	// new one.
	L->globalsTable = value.value.index;
	L->Thread()->top--;
}

int32_t lua_ref(lua_State *L, int32_t lock)
{
	// Takes the value off the stack. An empty stack and a nil both give LUA_REFNIL and use no
	// entry.
	if (lua_gettop(L) <= 0)
		return LUA_REFNIL;
	const TObject value = TopValue(L, 1);
	L->Thread()->top--;
	if (value.tt == LUA_TNIL)
		return LUA_REFNIL;
	int32_t ref;
	if (L->refFree >= 0)
	{
		// Free entries form a chain through their state field, which holds the index of the next
		// one. After unref of 1 and then 2, the head is 2 and its state is 1, so the next two
		// references are 2 and 1. The REF_ states must therefore differ from any index and from
		// the chain's end.
		ref = L->refFree;
		L->refFree = L->refs[ref].state;
	}
	else
	{
		L->refs.push_back(Ref{NilObject, 0, 0});
		ref = static_cast<int32_t>(L->refs.size() - 1);
	}
	L->refs[ref].value = value;
	L->refs[ref].state = lock ? REF_LOCKED : REF_HELD;
	return ref;
}

void lua_unref(lua_State *L, int32_t ref)
{
	if (ref < 0 || static_cast<size_t>(ref) >= L->refs.size())
		return;
	Ref &entry = L->refs[ref];
	// An entry already free stays in the chain once.
	if (entry.state != REF_LOCKED && entry.state != REF_HELD && entry.state != REF_COLLECTED)
		return;
	// The old head is saved in the entry before the entry becomes the new head; the other order
	// would make it point to itself.
	entry.state = L->refFree;
	SetNil(&entry.value);
	L->refFree = ref;
}

void lua_call(lua_State *L, int32_t nargs, int32_t nresults)
{
	// The extra value is the function below its arguments. With top 8 and 2 arguments, it lies in
	// slot 5 and the arguments in 6 and 7.
	if (!HasValues(L, nargs + 1))
		return;
	CLuaThread *thread = L->Thread();
	const int32_t funcSlot = thread->top - nargs - 1;
	if (thread->frames.empty())
		PrepareCall(L, funcSlot, nresults);
	else
		CallSync(L, funcSlot, nresults);
}

void lua_settag(lua_State *L, int32_t tag)
{
	if (!CheckUserTag(L, tag) || !HasValues(L, 1))
		return;
	const TObject &value = TopValue(L, 1);
	if (value.tt == LUA_TUSERDATA)
	{
		// The tag belongs to the shared object, so other values that refer to the same object see
		// the change too. The value stays on the stack.
		if (Udata *u = L->userData.Find(value.value.index))
			u->tag = tag;
	}
	else if (value.tt == LUA_TTABLE)
		L->tables[value.value.index]->tag = tag;
	else
		FormatError(L, "cannot change the tag of a %.20s", TypeName(value.tt));
}

// Replaces the key on top with the next key and pushes its value. For the next step the caller
// pops the value and keeps the key. At the end the key is popped and 0 returned, which leaves
// nothing of the walk on the stack; a key the table does not know also raises an error.
int32_t lua_next(lua_State *L, int32_t index)
{
	Hash *table = TableAt(L, index);
	if (table == nullptr || !HasValues(L, 1))
		return 0;
	TObject key;
	TObject value;
	bool found = true;
	const TObject current = TopValue(L, 1);
	if (!table->map.Next(&current, &key, &value, &found))
	{
		L->Thread()->top--;
		if (!found)
			FormatError(L, "invalid key for `next'");
		return 0;
	}
	TopValue(L, 1) = key;
	PushValue(L, value);
	return 1;
}

int32_t lua_getn(lua_State *L, int32_t index)
{
	Hash *table = TableAt(L, index);
	if (table == nullptr)
		return 0;
	const TObject *n = table->map.GetString(NewString(L, "n"));
	// A numeric field "n" wins over the largest number key.
	const double count = n->tt == LUA_TNUMBER ? n->value.n : table->map.LargestNumberKey();
	// Written as a negated range test so that a NaN, which fails every comparison, also gives 0. A
	// count of 3.7 is cut to 3.
	if (!(count > -2147483648.0 && count < 2147483648.0))
		return 0;
	return static_cast<int32_t>(count);
}

void lua_concat(lua_State *L, int32_t n)
{
	// Zero operands push an empty string, and a single one is left as it is, since it is already
	// the result.
	if (n == 0)
		lua_pushstring(L, "");
	else if (n >= 2 && HasValues(L, n))
	{
		CLuaThread *thread = L->Thread();
		ConcatValues(L, n, thread->top - 1);
	}
	CheckCollector(L);
}

void lua_register(lua_State *L, const char *name, lua_CFunction entry)
{
	// The function is pushed first because lua_setglobal takes its value from the top and pops it.
	lua_pushcfunction(L, entry);
	lua_setglobal(L, name);
	RegisterNativeName(entry, name);
}

// Returns the number of results it pushed; an argument that is no table gives nil instead of an
// error.
int32_t GetnNative(lua_State *L)
{
	if (lua_istable(L, 1))
		lua_pushnumber(L, lua_getn(L, 1));
	else
		lua_pushnil(L);
	return 1;
}
} // namespace NScript
