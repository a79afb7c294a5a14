// Installing tag methods: which tags take which events, and every refusal.
#include <gtest/gtest.h>

#include "script/script_tagmethods.h"
#include "script/tests/script_test_support.h"

namespace NScriptTagMethodsTest
{
using namespace NScript;
using NScriptTest::CScriptState;
using NScriptTest::Errors;

int32_t Nothing(lua_State *)
{
	return 0;
}

// Installs a native method; the message of the refusal, or "" when accepted.
std::string Install(lua_State *L, int32_t tag, const char *event)
{
	// A refusal marks the thread failed and leaves its value on the stack, so without these resets
	// a call would report the previous message or start from a growing stack.
	NScriptTest::Errors().clear();
	L->Thread()->failed = 0;
	lua_settop(L, 0);
	lua_pushcfunction(L, Nothing);
	lua_settagmethod(L, tag, event);
	return NScriptTest::Errors().empty() ? "" : NScriptTest::Errors()[0];
}

TEST(ScriptTagMethods, BasicTagsTakeOnlyTheirEvents)
{
	// Rows are the basic tags 0 to 5 (userdata, nil, number, string, table, function) and columns
	// follow TAG_EVENT_NAMES. For example, valid[4][0] is 0 because a table refuses gettable, and
	// valid[5][14] is 0 because a function refuses the function event.
	const uint8_t valid[6][15] = {
		{1, 1, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1},
		{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
		{1, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
		{1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1},
		{0, 0, 1, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1},
		{1, 1, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0},
	};
	CScriptState s;
	const int32_t userTag = lua_newtag(s.L);
	for (int32_t tag = 0; tag < 6; ++tag)
	{
		for (int32_t event = 0; event < TM_N; ++event)
		{
			const std::string message = Install(s.L, tag, TAG_EVENT_NAMES[event]);
			const bool accepted = message.empty();
			// This pair has its own message, so it is checked by text and its entry in valid is
			// not consulted.
			if (tag == LUA_TTABLE && event == TM_GC)
				EXPECT_EQ(message, "event `gc' for tables is deprecated");
			else
				EXPECT_EQ(accepted, valid[tag][event] != 0) << tag << " " << TAG_EVENT_NAMES[event] << " " << message;
			// A slot holds -1 while nothing is installed. Each pair is tried once on the same new
			// state, so a refused one must still read -1.
			EXPECT_EQ(s.L->tagMethods[tag].methods[event] != -1, accepted);
		}
	}
	for (int32_t event = 0; event < TM_N; ++event)
		EXPECT_EQ(Install(s.L, userTag, TAG_EVENT_NAMES[event]), "");
}

TEST(ScriptTagMethods, RefusalMessages)
{
	CScriptState s;
	EXPECT_EQ(Install(s.L, LUA_TNUMBER, "index"), "cannot change `index' tag method for type `number'");
	EXPECT_EQ(Install(s.L, LUA_TUSERDATA, "index"),
		"cannot change `index' tag method for type `userdata' with default tag");
	EXPECT_EQ(Install(s.L, LUA_TTABLE, "gettable"),
		"cannot change `gettable' tag method for type `table' with default tag");
	// EventByName knows le and ge, as 15 and 17, past function at 14, so they get a message of
	// their own instead of the one for unknown names.
	EXPECT_EQ(Install(s.L, LUA_TNIL, "le"), "event `le' is deprecated");
	EXPECT_EQ(Install(s.L, LUA_TNIL, "ge"), "event `ge' is deprecated");
	EXPECT_EQ(Install(s.L, LUA_TNIL, "nothing"), "`nothing' is not a valid event name");
	// No tag has been created in this state, so valid tags end at 5; these calls try one above the
	// range and one below it.
	EXPECT_EQ(Install(s.L, 99, "add"), "99 is not a valid tag");
	EXPECT_EQ(Install(s.L, -1, "add"), "-1 is not a valid tag");
	// A refusal installs nothing and leaves the value.
	EXPECT_EQ(lua_gettop(s.L), 1);
	EXPECT_TRUE(s.L->Thread()->failed);
}

TEST(ScriptTagMethods, MethodMustBeAFunctionAndNilRemovesIt)
{
	CScriptState s;
	const int32_t tag = lua_newtag(s.L);
	ASSERT_EQ(Install(s.L, tag, "gc"), "");
	EXPECT_NE(s.L->tagMethods[tag].methods[TM_GC], -1);
	lua_pushnumber(s.L, 5);
	lua_settagmethod(s.L, tag, "gc");
	ASSERT_EQ(Errors().size(), 1u);
	EXPECT_EQ(Errors()[0], "tag method must be a function (or nil)");
	// The refused number is still on the stack and the thread is marked failed; both are undone
	// before nil is tried.
	s.L->Thread()->failed = 0;
	lua_settop(s.L, 0);
	lua_pushnil(s.L);
	lua_settagmethod(s.L, tag, "gc");
	EXPECT_EQ(s.L->tagMethods[tag].methods[TM_GC], -1);
	EXPECT_EQ(lua_gettop(s.L), 0);
	lua_gettagmethod(s.L, tag, "gc");
	EXPECT_TRUE(lua_isnil(s.L, -1));
}

TEST(ScriptTagMethods, UserTagsAndTaggingValues)
{
	CScriptState s;
	lua_State *L = s.L;
	lua_newtable(L);
	lua_settag(L, 3);
	ASSERT_EQ(Errors().size(), 1u);
	EXPECT_EQ(Errors()[0], "tag 3 was not created by `newtag'");
	const int32_t tag = lua_newtag(L);
	lua_settag(L, tag);
	EXPECT_EQ(lua_tag(L, -1), tag);
	lua_pushnumber(L, 1);
	lua_settag(L, tag);
	ASSERT_EQ(Errors().size(), 2u);
	EXPECT_EQ(Errors()[1], "cannot change the tag of a number");
	lua_pushusertag(L, nullptr, 3);
	ASSERT_EQ(Errors().size(), 3u);
	EXPECT_EQ(Errors()[2], "invalid tag for a userdata (3)");
}

TEST(ScriptTagMethods, RunTimeMessages)
{
	CScriptState s;
	const TObject nil = NilObject;
	const TObject number = MakeNumber(1);
	const TObject table = MakeIndexed(LUA_TTABLE, s.L->globalsTable);
	const TObject text = MakeString(NewString(s.L, "a"));
	TypeError(s.L, &nil, "call");
	TypeError(s.L, &number, "index");
	// The operand that is not of the wanted type is the one named, whichever side it is on, so
	// both calls report the table.
	OperandError(s.L, &table, &number, LUA_TNUMBER, "perform arithmetic on");
	OperandError(s.L, &number, &table, LUA_TNUMBER, "perform arithmetic on");
	OrderError(s.L, &text, &number);
	OrderError(s.L, &table, &table);
	const std::vector<std::string> expected = {"attempt to call a nil value", "attempt to index a number value",
		"attempt to perform arithmetic on a table value", "attempt to perform arithmetic on a table value",
		"attempt to compare string with number", "attempt to compare two table values"};
	EXPECT_EQ(Errors(), expected);
}
} // namespace NScriptTagMethodsTest

namespace NScriptTagMethodsTest
{
std::vector<std::string> calls;

// A method that records its event (its upvalue) and argument count and
// answers "<event>".
int32_t RecordingMethod(lua_State *L)
{
	// The upvalue lies above the arguments, hence the minus one. For t(1, 2, 3) the stack holds t,
	// three numbers and the upvalue, so 5 - 1 gives function/4.
	const int32_t n = lua_gettop(L) - 1;
	const std::string event = lua_tostring(L, -1);
	calls.push_back(event + "/" + std::to_string(n));
	lua_pushstring(L, event.c_str());
	return 1;
}

TEST(ScriptTagMethods, EveryEventIsDispatchedToItsMethod)
{
	CScriptState s;
	lua_State *L = s.L;
	// t answers every event but the global ones, g only those.
	const int32_t tag = lua_newtag(L);
	const int32_t globalTag = lua_newtag(L);
	for (int32_t event = 0; event < TM_N; ++event)
	{
		if (event == TM_GC)
			continue;
		// Reading t in a program is itself a global access, so with getglobal on t's own tag that
		// event would be recorded first and calls[0] would no longer show the operation under
		// test.
		const bool global = event == TM_GETGLOBAL || event == TM_SETGLOBAL;
		lua_pushstring(L, TAG_EVENT_NAMES[event]);
		lua_pushcclosure(L, RecordingMethod, 1);
		lua_settagmethod(L, global ? globalTag : tag, TAG_EVENT_NAMES[event]);
	}
	lua_newtable(L);
	lua_settag(L, tag);
	lua_setglobal(L, "t");
	lua_newtable(L);
	lua_settag(L, globalTag);
	lua_setglobal(L, "g");
	struct SCase
	{
		const char *program;
		const char *output;
		const char *call;
	};
	// The output is given without its line feed, and an empty one means nothing is printed.
	// Operators pass three arguments, even the unary minus. The lt method answers a string, which
	// counts as true, so the branch prints less.
	const SCase cases[] = {
		{"print(t.k)", "gettable", "gettable/2"},
		{"t.k = 1", "", "settable/3"},
		{"print(t + 1)", "add", "add/3"},
		{"print(1 - t)", "sub", "sub/3"},
		{"print(t * t)", "mul", "mul/3"},
		{"print(t / 2)", "div", "div/3"},
		{"print(t ^ 2)", "pow", "pow/3"},
		{"print(-t)", "unm", "unm/3"},
		{"if t < 1 then print('less') end", "less", "lt/3"},
		{"print(t .. 'x')", "concat", "concat/3"},
		{"print(t(1, 2, 3))", "function", "function/4"},
		{"print(g)", "getglobal", "getglobal/2"},
		{"g = 5", "", "setglobal/3"},
	};
	for (const SCase &c : cases)
	{
		calls.clear();
		NScriptTest::Output().clear();
		ASSERT_EQ(s.Run(c.program), 0) << c.program;
		// The streamed text is evaluated only when the check fails, so Errors()[0] is not read
		// from an empty list.
		EXPECT_TRUE(Errors().empty()) << c.program << ": " << Errors()[0];
		EXPECT_EQ(NScriptTest::Output(), c.output[0] != 0 ? std::string(c.output) + "\n" : std::string())
			<< c.program;
		ASSERT_FALSE(calls.empty()) << c.program;
		EXPECT_EQ(calls[0], c.call) << c.program;
	}
	// The setglobal method kept g as it was.
	lua_getglobals(L);
	lua_pushstring(L, "g");
	// A raw read skips the getglobal method, which would answer with its event name instead of the
	// table.
	lua_rawget(L, -2);
	EXPECT_EQ(lua_tag(L, -1), globalTag);
}
} // namespace NScriptTagMethodsTest
