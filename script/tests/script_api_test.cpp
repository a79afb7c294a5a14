// The native API over the index stack: index rules and their bounds,
// conversions in place, references, calls, traversal.
#include <gtest/gtest.h>

#include "script/script_stack_slot.h"
#include "script/script_tagmethods.h"
#include "script/tests/script_test_support.h"

namespace NScriptApiTest
{
using namespace NScript;
using NScriptTest::CScriptState;
using NScriptTest::Errors;
using NScriptTest::Output;

// Adds no state of its own: the tests only compare its address with what comes back from the
// stack.
class CGameObject : public CObjectBase
{
	OBJECT_NOCOPY_METHODS(CGameObject);
};

// Counts the runs of ProbeIndices. Its expectations sit inside a callback, so without this count a
// probe that was never called would pass unnoticed.
int probes = 0;

// Called from a script with the arguments 10, 20 and 30.
int32_t ProbeIndices(lua_State *L)
{
	++probes;
	EXPECT_EQ(lua_gettop(L), 3);
	EXPECT_EQ(lua_tonumber(L, 3), 30);
	// An index above the top has type "no value", which is distinct from nil, and the conversions
	// answer with 0, null or LUA_NOTAG instead of failing.
	EXPECT_EQ(lua_type(L, 4), LUA_TNONE);
	EXPECT_STREQ(lua_typename(L, lua_type(L, 4)), "no value");
	EXPECT_EQ(lua_tonumber(L, 4), 0);
	EXPECT_EQ(lua_tostring(L, 4), nullptr);
	EXPECT_EQ(lua_tag(L, 4), LUA_NOTAG);
	EXPECT_EQ(lua_tonumber(L, -1), 30);
	EXPECT_EQ(lua_tonumber(L, -3), 10);
	// Below the first argument there is nothing for a negative index.
	EXPECT_EQ(lua_type(L, -4), LUA_TNONE);
	// With three arguments -3 is the lowest negative index in use, so both -4 and -100 lead
	// nowhere.
	EXPECT_EQ(lua_type(L, -100), LUA_TNONE);
	// Index 0 is not reported as absent like -4 is; it reads as a LUA_TMARK.
	EXPECT_EQ(lua_type(L, 0), LUA_TMARK);
	// A comparison with an absent value is false, even for "less than".
	EXPECT_EQ(lua_equal(L, 1, 4), 0);
	EXPECT_EQ(lua_lessthan(L, 1, -5), 0);
	EXPECT_EQ(lua_lessthan(L, 1, 2), 1);
	// These positions lie outside the three arguments, and the calls must simply return. Setting
	// the top far below the base stops at an empty stack.
	lua_remove(L, 7);
	lua_insert(L, -9);
	lua_settop(L, -10);
	EXPECT_EQ(lua_gettop(L), 0);
	// Slot 3 held 30 before the stack was emptied. Getting nil shows that the index is checked
	// against the current top and old contents are not read.
	lua_pushvalue(L, 3);
	EXPECT_TRUE(lua_isnil(L, -1));
	lua_pushnumber(L, 42);
	// Only the topmost value is returned, so the script receives 42 and not the nil beneath it.
	return 1;
}

TEST(ScriptApi, IndicesAreCountedFromTheBaseAndChecked)
{
	CScriptState s;
	// Reset here because the counter is global and would keep its value if the test were repeated
	// in one process.
	probes = 0;
	lua_register(s.L, "probe", ProbeIndices);
	ASSERT_EQ(s.Run("print(probe(10, 20, 30))"), 0);
	EXPECT_EQ(probes, 1);
	EXPECT_EQ(Output(), "42\n");
}

TEST(ScriptApi, ConversionsInPlace)
{
	CScriptState s;
	lua_State *L = s.L;
	lua_pushnumber(L, 12.5);
	lua_pushstring(L, " 7 ");
	lua_pushstring(L, "x7");
	// lua_tostring rewrites the slot itself: the number 12.5 becomes a string of length 4.
	EXPECT_STREQ(lua_tostring(L, 1), "12.5");
	EXPECT_EQ(lua_type(L, 1), LUA_TSTRING);
	EXPECT_EQ(lua_strlen(L, 1), 4u);
	// Even this test converts: " 7 " is accepted despite its spaces, and slot 2 holds a number
	// afterwards.
	EXPECT_TRUE(lua_isnumber(L, 2));
	EXPECT_EQ(lua_type(L, 2), LUA_TNUMBER);
	EXPECT_FALSE(lua_isnumber(L, 3));
	EXPECT_EQ(lua_tonumber(L, 3), 0);
	// A number counts as a string here, although slot 2 was just turned into one.
	EXPECT_TRUE(lua_isstring(L, 2));
	lua_pushstring(L, nullptr);
	EXPECT_TRUE(lua_isnil(L, -1));
	lua_pushlstring(L, "a\0b", 3);
	// The length passed is 3, but the string ends at the embedded zero, which leaves "a".
	EXPECT_EQ(lua_strlen(L, -1), 1u);
	lua_pushnumber(L, 1e100);
	EXPECT_STREQ(lua_tostring(L, -1), "1e+100");
	lua_pushnumber(L, 0.1);
	EXPECT_STREQ(lua_tostring(L, -1), "0.1");
}

TEST(ScriptApi, References)
{
	CScriptState s;
	lua_State *L = s.L;
	lua_pushnil(L);
	// Nil gets the fixed reference LUA_REFNIL, and the value is popped like any other.
	EXPECT_EQ(lua_ref(L, 1), LUA_REFNIL);
	EXPECT_EQ(lua_gettop(L), 0);
	EXPECT_EQ(lua_getref(L, LUA_REFNIL), 1);
	EXPECT_TRUE(lua_isnil(L, -1));
	lua_settop(L, 0);
	// An unknown reference returns 0 and pushes nothing, so a caller must test the result before
	// using the top.
	EXPECT_EQ(lua_getref(L, 1000), 0);
	EXPECT_EQ(lua_getref(L, -7), 0);
	EXPECT_EQ(lua_gettop(L), 0);
	lua_pushstring(L, "kept");
	const int32_t ref = lua_ref(L, 1);
	EXPECT_EQ(ref, 1); // reference 0 is the registry table
	lua_unref(L, ref);
	lua_pushstring(L, "again");
	// A released number is handed out again at once, so a reference kept after lua_unref would now
	// lead to "again".
	EXPECT_EQ(lua_ref(L, 0), ref);
	ASSERT_EQ(lua_getref(L, ref), 1);
	EXPECT_STREQ(lua_tostring(L, -1), "again");
	lua_unref(L, -5);
}

TEST(ScriptApi, CallOfAScriptFunctionOnAnIdleThreadOnlyPreparesIt)
{
	CScriptState s;
	lua_State *L = s.L;
	ASSERT_EQ(s.Run("function f(a) print('f', a) return a end"), 0);
	lua_getglobal(L, "f");
	lua_pushnumber(L, 3);
	// Here lua_call only sets up a frame, which is why nothing has been printed yet.
	// RunInterpreter then executes it and leaves the one result asked for.
	lua_call(L, 1, 1);
	EXPECT_EQ(Output(), "");
	ASSERT_EQ(L->Thread()->frames.size(), 1u);
	RunInterpreter(L);
	EXPECT_EQ(Output(), "f\t3\n");
	EXPECT_EQ(lua_gettop(L), 1);
	EXPECT_EQ(lua_tonumber(L, 1), 3);
	// A native function runs at once.
	lua_settop(L, 0);
	lua_getglobal(L, "print");
	lua_pushstring(L, "now");
	lua_call(L, 1, 0);
	EXPECT_EQ(Output(), "f\t3\nnow\n");
	EXPECT_EQ(lua_gettop(L), 0);
}

TEST(ScriptApi, TablesThroughTheApi)
{
	CScriptState s;
	lua_State *L = s.L;
	ASSERT_EQ(s.Run("t = {5, 6, 7; n = 2} u = {[3] = 1, [10] = 2, [11] = nil, x = 1}"), 0);
	lua_getglobal(L, "t");
	// The field n takes precedence: t holds three list items, yet n = 2 decides. Without it the
	// largest numeric key holding a value counts, so u gives 10, since key 11 was given nil.
	EXPECT_EQ(lua_getn(L, 1), 2);
	lua_getglobal(L, "u");
	EXPECT_EQ(lua_getn(L, 2), 10);
	lua_pushcfunction(L, GetnNative);
	lua_pushvalue(L, 2);
	lua_call(L, 1, 1);
	EXPECT_EQ(lua_tonumber(L, -1), 10);
	lua_pop(L, 1);
	lua_rawgeti(L, 1, 3);
	EXPECT_EQ(lua_tonumber(L, -1), 7);
	lua_pop(L, 1);
	lua_pushstring(L, "n");
	// The key on top is replaced by the value found, so a single pop restores the stack.
	lua_rawget(L, 1);
	EXPECT_EQ(lua_tonumber(L, -1), 2);
	lua_pop(L, 1);
	lua_pushnumber(L, 99);
	lua_rawseti(L, 1, 4);
	lua_pushstring(L, "k");
	lua_pushstring(L, "v");
	lua_settable(L, 1);
	lua_pushstring(L, "k");
	lua_gettable(L, 1);
	EXPECT_STREQ(lua_tostring(L, -1), "v");
	lua_pop(L, 1);
	// Traversal: the same order as the language's table loop.
	ASSERT_EQ(s.Run("order = '' for k, v in t do order = order .. k .. '=' .. v .. ' ' end"), 0);
	std::string viaApi;
	lua_pushnil(L);
	// Each step takes the previous key from the top and pushes the next key and its value. At the
	// end it pushes nothing, so t and u alone remain.
	while (lua_next(L, 1) != 0)
	{
		// A copy of the key becomes text; the key itself must stay a number.
		lua_pushvalue(L, -2);
		// The stack ends with key, value, key copy. Both conversions rewrite only stack slots, and
		// popping two leaves the original key for the next step.
		viaApi += std::string(lua_tostring(L, -1)) + "=" + lua_tostring(L, -2) + " ";
		lua_pop(L, 2);
	}
	lua_getglobal(L, "order");
	EXPECT_EQ(viaApi, lua_tostring(L, -1));
	EXPECT_EQ(lua_gettop(L), 3);
	// Tables only where tables are wanted.
	lua_pushnumber(L, 1);
	// The error reaches the handler as a message and control comes back here, so it can be read
	// from Errors.
	lua_rawgeti(L, -1, 1);
	ASSERT_EQ(Errors().size(), 1u);
	EXPECT_EQ(Errors()[0], "table expected");
}

TEST(ScriptApi, ConcatAndComparison)
{
	CScriptState s;
	lua_State *L = s.L;
	lua_pushstring(L, "a");
	lua_pushnumber(L, 1);
	lua_pushstring(L, "b");
	// The number is joined as text, and the three operands are replaced by one result.
	lua_concat(L, 3);
	EXPECT_EQ(lua_gettop(L), 1);
	EXPECT_STREQ(lua_tostring(L, 1), "a1b");
	// Joining a single value leaves the stack as it is, while a count of 0 pushes a new string.
	lua_concat(L, 1);
	EXPECT_EQ(lua_gettop(L), 1);
	lua_concat(L, 0);
	EXPECT_STREQ(lua_tostring(L, 2), "");
	lua_pushstring(L, "a1b");
	EXPECT_EQ(lua_equal(L, 1, 3), 1);
	EXPECT_EQ(lua_lessthan(L, 2, 1), 1);
}

TEST(ScriptApi, GameObjectsInUserData)
{
	CScriptState s;
	lua_State *L = s.L;
	// lua_pushusertag checks its tag, as the refusal of 8 below shows, and both tags are made
	// before the first object is pushed. Keep that order.
	lua_newtag(L);
	lua_newtag(L);
	CObj<CGameObject> object(new CGameObject);
	lua_pushusertag(L, object, TAG_CPTR);
	lua_pushusertag(L, object, TAG_COBJ);
	lua_pushusertag(L, object, TAG_CPTR);
	EXPECT_EQ(lua_touserdata(L, 1), object.GetPtr());
	EXPECT_EQ(lua_touserdata(L, 2), object.GetPtr());
	// Equality needs both the same object and the same tag: slots 1 and 2 hold one object but
	// differ in tag.
	EXPECT_EQ(lua_equal(L, 1, 3), 1);
	EXPECT_EQ(lua_equal(L, 1, 2), 0);
	EXPECT_EQ(lua_tag(L, 1), TAG_CPTR);
	EXPECT_EQ(lua_tag(L, 2), TAG_COBJ);
	EXPECT_EQ(lua_topointer(L, 1), nullptr);
	lua_pushusertag(L, object, 0);
	// An object pushed with tag 0 is not handed back as a pointer.
	EXPECT_EQ(lua_touserdata(L, -1), nullptr);
	lua_pushusertag(L, object, 8);
	ASSERT_EQ(Errors().size(), 1u);
	EXPECT_EQ(Errors()[0], "invalid tag for a userdata (8)");
}

TEST(ScriptApi, GlobalsAndClosures)
{
	CScriptState s;
	lua_State *L = s.L;
	lua_pushstring(L, "upvalue");
	lua_pushcclosure(L, [](lua_State *L) -> int32_t {
		// The upvalue arrives on the stack above the arguments, so the top index finds it however
		// many arguments were passed.
		lua_pushvalue(L, lua_gettop(L));
		return 1;
	}, 1);
	lua_setglobal(L, "up");
	ASSERT_EQ(s.Run("print(up())"), 0);
	EXPECT_EQ(Output(), "upvalue\n");
	lua_getglobals(L);
	lua_pushstring(L, "up");
	lua_rawget(L, -2);
	EXPECT_TRUE(lua_iscfunction(L, -1));
	EXPECT_NE(lua_tocfunction(L, -1), nullptr);
	EXPECT_NE(lua_topointer(L, -1), nullptr);
	lua_newtable(L);
	lua_pushnumber(L, 8);
	// This still writes to the old globals and pops the 8, which brings the new table to the top
	// for lua_setglobals. The lookup of "eight" then goes to the empty new table and finds nil.
	lua_setglobal(L, "eight");
	lua_setglobals(L);
	lua_getglobal(L, "eight");
	EXPECT_TRUE(lua_isnil(L, -1));
}
} // namespace NScriptApiTest

namespace NScriptApiTest
{
TEST(ScriptApi, StackSlotHandlesAndTopGuard)
{
	CScriptState s;
	lua_State *L = s.L;
	lua_newtag(L);
	lua_newtag(L);
	CObj<CGameObject> object(new CGameObject);
	{
		// Declared first so that it is destroyed last, after the slot handles of this scope; it
		// then brings the stack back to its height at this point.
		CStackTopGuard guard(L);
		CStackSlot table = CreateGlobalTable(L, "config");
		EXPECT_TRUE(table.IsTable());
		lua_pushnumber(L, -7.9);
		lua_rawseti(L, table.GetIndex(), 1);
		CStackSlot first = table.RawGetNumber(1);
		// The fraction is cut off toward zero, so -7.9 gives -7 and not -8.
		EXPECT_EQ(first.GetInteger(), -7);
		EXPECT_TRUE(first.IsNotNil());
		EXPECT_TRUE(table.RawGetNumber(2).IsNil());
		lua_pushusertag(L, object, TAG_COBJ);
		EXPECT_EQ(CStackSlot(L, -1).GetScriptObject(), object.GetPtr());
		lua_pushusertag(L, object, 0);
		// An object under tag 0 and an index with nothing in it, such as 99, both give null.
		EXPECT_EQ(CStackSlot(L, -1).GetScriptObject(), nullptr);
		EXPECT_EQ(CStackSlot(L, 99).GetScriptObject(), nullptr);
	}
	EXPECT_EQ(lua_gettop(L), 0);
	// The guard drops only the stack slot; the table lives on because the global "config" still
	// refers to it.
	lua_getglobal(L, "config");
	EXPECT_TRUE(lua_istable(L, -1));
}
} // namespace NScriptApiTest
