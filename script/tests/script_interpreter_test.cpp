// The interpreter end to end: programs compiled from text and run on a
// thread, checked against Debian's lua5.1 where both dialects agree, and the
// run-time behaviour of this engine (errors fail the thread, sleeping, tail
// calls, the call-depth limit, hand-assembled code).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "console/console_buffer.h"
#include "script/instruction_format.h"
#include "script/script_collector.h"
#include "script/script_tagmethods.h"
#include "script/tests/script_test_support.h"

namespace NScriptInterpreterTest
{
using namespace NScript;
using NScriptTest::CScriptState;
using NScriptTest::Errors;
using NScriptTest::Output;

// Programs in the part of the language that this engine and lua5.1 share;
// booleans are never printed (lua5.1 has them, this dialect has 1 and nil).
const char *const SHARED_PROGRAMS[] = {
	// arithmetic, precedence, numeric strings
	"print(1 + 2 * 3, (1 + 2) * 3, 10 / 4, 7 - 2 - 1, -3 + 2, 2 * -3, '10' + 5, '3' * '4', 0.5 * 3, -(-2))",
	// concatenation
	"print('a' .. 'b' .. 'c', 1 .. 2, 'x' .. 1.5, '' .. 'y' .. '')",
	// comparisons through branches
	"local function_free = 1\n"
	"if 1 < 2 then print('lt') end if 2 <= 2 then print('le') end if 'a' < 'b' then print('slt') end\n"
	"if 'abc' < 'abd' then print('prefix') end if 'ab' < 'abc' then print('shorter') end\n"
	"if not (3 > 4) then print('not gt') end if 5 >= 5 then print('ge') end if 1 ~= 2 then print('ne') end\n"
	"if '1' == 1 then print('same') else print('different types') end\n"
	"if nil then print('nil true') else print('nil false') end if 0 then print('zero true') end",
	// loops
	"local s = 0 for i = 1, 10 do s = s + i end print(s)\n"
	"s = '' for i = 10, 1, -3 do s = s .. i .. ',' end print(s)\n"
	"for i = 1, 0 do print('never') end\n"
	"local n = 0 while n < 5 do n = n + 1 end print(n)\n"
	"repeat n = n - 2 until n < 0 print(n)\n"
	"for i = 1, 3 do for j = 1, 3 do if j == 2 then break end print(i, j) end end",
	// recursion and globals
	"function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end print(fib(20))\n"
	"function fact(n) if n <= 1 then return 1 end return n * fact(n - 1) end print(fact(10))",
	// several results, adjusting, varargs
	"function two() return 1, 2 end\n"
	"local a, b, c = two() print(a, b, c)\n"
	"local x, y = two(), 10 print(x, y)\n"
	"print(two(), two())\n"
	"function count(...) return arg.n, arg[1], arg[arg.n] end print(count(5, 6, 7, 8))\n"
	"function first(a, ...) return a, arg.n end print(first()) print(first(1, 2, 3))",
	// tables: constructors (more than one flush group), fields, nesting
	"local t = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27,"
	" 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54,"
	" 55, 56, 57, 58, 59, 60, 61, 62, 63, 64, 65, 66, 67, 68, 69, 70}\n"
	"local s = 0 for i = 1, 70 do s = s + t[i] end print(s, t[62], t[63], t[70], t[71])\n"
	"local r = {x = 1, y = {z = 'deep'}, ['key with space'] = 3, [10] = 'ten'; 'first'}\n"
	"print(r.x, r.y.z, r['key with space'], r[10], r[1])\n"
	"r.x = r.x + 41 r.new = 'n' print(r.x, r.new)",
	// methods
	"local account = {balance = 10}\n"
	"function account:deposit(v) self.balance = self.balance + v return self.balance end\n"
	"function account.static(v) return v * 2 end\n"
	"print(account:deposit(5), account:deposit(7), account.static(21))",
	// strings as keys, numbers turned into text keys stay distinct
	"local t = {} t['1'] = 'string one' t[1] = 'number one' print(t['1'], t[1])\n"
	"local key = 'k' .. 5 t[key] = 'built' print(t.k5)",
	// deep tail calls and deep non-tail recursion within both engines' limits
	"function down(n) if n == 0 then return 'bottom' end return down(n - 1) end print(down(100000))\n"
	"function depth(n) if n == 0 then return 0 end return 1 + depth(n - 1) end print(depth(5000))",
};

std::string RunLua51(const std::string &program)
{
	const std::string path = testing::TempDir() + "script_shared_program.lua";
	{
		std::ofstream file(path);
		file << program;
	}
	const std::string command = "lua5.1 " + path + " 2>&1";
	std::string output;
	if (FILE *pipe = popen(command.c_str(), "r"))
	{
		char buffer[4096];
		size_t n;
		while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
			output.append(buffer, n);
		pclose(pipe);
	}
	return output;
}

bool HaveLua51()
{
	return system("lua5.1 -v > /dev/null 2>&1") == 0;
}

TEST(ScriptInterpreter, SharedProgramsPrintWhatLua51Prints)
{
	if (!HaveLua51())
		GTEST_SKIP() << "lua5.1 is not installed";
	for (const char *program : SHARED_PROGRAMS)
	{
		CScriptState s;
		ASSERT_EQ(s.Run(program), 0) << program;
		EXPECT_TRUE(Errors().empty()) << program << "\n" << (Errors().empty() ? "" : Errors()[0]);
		EXPECT_EQ(Output(), RunLua51(program)) << program;
	}
}

TEST(ScriptInterpreter, UpvaluesTableLoopsAndNotOfThisDialect)
{
	CScriptState s;
	ASSERT_EQ(s.Run("function adder(x) return function(y) return %x + y end end\n"
					"local add5 = adder(5) print(add5(10), adder(1)(1))\n"
					"local t = {10, 20, 30} local n, sum = 0, 0\n"
					"for k, v in t do n = n + 1 sum = sum + k * v end print(n, sum)\n"
					"print(not nil, not 1)\n"
					"for k, v in {} do print('never') end"),
		0);
	EXPECT_EQ(Output(), "15\t2\n3\t140\n1\tnil\n");
}

TEST(ScriptInterpreter, ChunkRunsOnlyWhenItsThreadIsRun)
{
	CScriptState s;
	ASSERT_EQ(lua_dostring(s.L, "x = 1"), 0);
	lua_getglobal(s.L, "x");
	EXPECT_TRUE(lua_isnil(s.L, -1));
	lua_pop(s.L, 1);
	NScriptTest::RunPass(s.L);
	lua_getglobal(s.L, "x");
	EXPECT_EQ(lua_tonumber(s.L, -1), 1);
}

struct SErrorCase
{
	const char *program;
	const char *message;
};

TEST(ScriptInterpreter, RunErrorsFailTheThreadWithTheirMessage)
{
	const SErrorCase cases[] = {
		{"local x x()", "attempt to call a nil value"},
		{"local t = 1 print(t.x)", "attempt to index a number value"},
		{"local t = 1 t.x = 2", "attempt to index a number value"},
		{"print({} + 1)", "attempt to perform arithmetic on a table value"},
		{"print(1 + {})", "attempt to perform arithmetic on a table value"},
		{"print('x' * 2)", "attempt to perform arithmetic on a string value"},
		{"print(-{})", "attempt to perform arithmetic on a table value"},
		{"print(2 ^ 2)", "undefined operation"},
		{"print('a' < 1)", "attempt to compare string with number"},
		{"print({} < {})", "attempt to compare two table values"},
		{"print(nil < 1)", "attempt to compare nil with number"},
		{"print('a' .. nil)", "attempt to concat a nil value"},
		{"print({} .. 'a')", "attempt to concat a table value"},
		{"for i = 1, 2, 'x' do end", "`for' step must be a number"},
		{"for i = 1, 'x' do end", "`for' limit must be a number"},
		{"for i = {}, 2 do end", "`for' initial value must be a number"},
		{"for i = 1, 2 do i = 'x' end", "`for' index must be a number"},
		{"for k, v in 5 do end", "`for' table must be a table"},
	};
	for (const SErrorCase &c : cases)
	{
		CScriptState s;
		ASSERT_EQ(s.Run((std::string(c.program) + " print('after')").c_str()), 0) << c.program;
		ASSERT_EQ(Errors().size(), 1u) << c.program;
		EXPECT_EQ(Errors()[0], c.message) << c.program;
		EXPECT_EQ(Output(), "") << c.program;
		EXPECT_TRUE(s.AnyThreadFailed()) << c.program;
	}
}

TEST(ScriptInterpreter, NumericLoopWithStepZeroRunsLikeANegativeStep)
{
	CScriptState s;
	ASSERT_EQ(s.Run("for i = 1, 3, 0 do print(i) end for i = 3, 1, 0 do print(i) break end"), 0);
	EXPECT_EQ(Output(), "3\n");
}

void DrainGeneralChannel()
{
	while (GetConsoleBuffer()->ReadA(CONSOLE_CHANNEL_GENERAL) != nullptr)
	{
	}
}

std::vector<std::string> GeneralChannelLines()
{
	std::vector<std::string> lines;
	while (const char *line = GetConsoleBuffer()->ReadA(CONSOLE_CHANNEL_GENERAL))
		lines.push_back(line);
	return lines;
}

TEST(ScriptInterpreter, ReadingAnAbsentGlobalWarnsOnceExceptForFALSE)
{
	CScriptState s;
	DrainGeneralChannel();
	ASSERT_EQ(s.Run("x = y z = FALSE"), 0);
	const std::vector<std::string> lines = GeneralChannelLines();
	ASSERT_EQ(lines.size(), 1u);
	EXPECT_NE(lines[0].find("[Script warning!] Value was NIL when getting global with name y"), std::string::npos);
	EXPECT_NE(lines[0].find("<color=red>"), std::string::npos);
}

TEST(ScriptInterpreter, FailedThreadOnlyReportsWhenRunAgain)
{
	CScriptState s;
	ASSERT_EQ(lua_dostring(s.L, "local x = nil + 1 y = 2"), 0);
	CObj<CLuaThread> buffer = s.L->threads.back();
	MakeCurrent(s.L, buffer);
	RunInterpreter(s.L);
	EXPECT_TRUE(buffer->failed);
	DrainGeneralChannel();
	const size_t frames = buffer->frames.size();
	const int32_t top = buffer->top;
	RunInterpreter(s.L);
	const std::vector<std::string> lines = GeneralChannelLines();
	ASSERT_EQ(lines.size(), 1u);
	EXPECT_NE(lines[0].find("Script failed, unknown error"), std::string::npos);
	EXPECT_EQ(buffer->frames.size(), frames);
	EXPECT_EQ(buffer->top, top);
	lua_getglobal(s.L, "y");
	EXPECT_TRUE(lua_isnil(s.L, -1));
}

// A stand-in of the scheduler's "Sleep": sets the sleep count unless a
// synchronous run is in progress.
int32_t TestSleep(lua_State *L)
{
	if (L->syncRunDepth <= 0)
		L->Thread()->sleepCount = lua_gettop(L) > 0 ? static_cast<int32_t>(lua_tonumber(L, -1)) : 1;
	return 0;
}

int32_t CallFirstArgument(lua_State *L)
{
	lua_pushvalue(L, 1);
	lua_call(L, 0, 1);
	return 1;
}

TEST(ScriptInterpreter, SleepStopsTheThreadAfterTheCallOutsideSynchronousRuns)
{
	CScriptState s;
	lua_register(s.L, "Sleep", TestSleep);
	lua_register(s.L, "call", CallFirstArgument);
	ASSERT_EQ(lua_dostring(s.L, "print('a') Sleep(1) print('b')\n"
								"print(call(function() Sleep(1) return 'inner' end))\n"
								"function nap() return Sleep(2) end nap() print('c')"),
		0);
	CObj<CLuaThread> thread = s.L->threads.back();
	MakeCurrent(s.L, thread);
	RunInterpreter(s.L);
	EXPECT_EQ(Output(), "a\n");
	EXPECT_EQ(thread->sleepCount, 1);
	thread->sleepCount = 0;
	RunInterpreter(s.L);
	EXPECT_EQ(Output(), "a\nb\ninner\n");
	EXPECT_EQ(thread->sleepCount, 2);
	thread->sleepCount = 0;
	RunInterpreter(s.L);
	EXPECT_EQ(Output(), "a\nb\ninner\nc\n");
	EXPECT_TRUE(thread->frames.empty());
}

TEST(ScriptInterpreter, TailCallReturnsEveryResultOfTheCallee)
{
	CScriptState s;
	ASSERT_EQ(s.Run("function f(a) return a, a * 2, a * 3 end\n"
					"function g(a) return f(a + 1) end\n"
					"function h() return g(1) end\n"
					"print(h())\n"
					"local x, y = g(10) print(x, y)\n"
					"function n() return print('native tail') end n()\n"
					"function k(a) return 'k', f(a) end\n"
					"function m(a) return k(a) end\n"
					"print(m(5))\n"
					"function loop(n) if n == 0 then return 'deep' end return loop(n - 1) end\n"
					"print(loop(100000))"),
		0);
	EXPECT_TRUE(Errors().empty()) << Errors()[0];
	EXPECT_EQ(Output(), "2\t4\t6\n11\t22\nnative tail\nk\t5\t10\t15\ndeep\n");
}

TEST(ScriptInterpreter, RunawayRecursionFailsTheThreadInsteadOfTheProcess)
{
	CScriptState s;
	ASSERT_EQ(s.Run("function down(n) return 1 + down(n + 1) end down(1) print('after')"), 0);
	ASSERT_EQ(Errors().size(), 1u);
	EXPECT_NE(Errors()[0].find("stack overflow"), std::string::npos);
	EXPECT_EQ(Output(), "");
	// The same with synchronous native calls nesting script calls.
	CScriptState t;
	lua_register(t.L, "call", CallFirstArgument);
	ASSERT_EQ(t.Run("function again() return call(again) end again() print('after')"), 0);
	ASSERT_EQ(Errors().size(), 1u);
	EXPECT_NE(Errors()[0].find("stack overflow"), std::string::npos);
	EXPECT_EQ(Output(), "");
}

// Under a step budget, endless loops of every kind and endless tail
// recursion fail their thread; a finite program within the budget runs.
TEST(ScriptInterpreter, AStepBudgetEndsEveryKindOfEndlessLoop)
{
	const char *const endless[] = {
		"while 1 do end",
		"repeat until nil",
		"local i = 0 while i < 1 do i = i - 1 end",
		"for i = 1, 2 do i = 0 end",
		"while 1 do for k, v in {1, 2} do end end",
		// A scan of a table whose key does not move.
		"local t = {1, 2} local k = 1 local v = 5 while t[k] < v do k = k + 0 end",
		"function f() return f() end f()",
		"function a() return b() end function b() return a() end a()",
		// Recursion that branches: no backward jump and a shallow stack.
		"function f(n) if n < 2 then return n end return f(n - 1) + f(n - 2) end f(90)",
		// The same through method calls of a local with a local argument.
		("o = {} function o:f(n) if n < 2 then return n end local m = n - 1 "
		"return self:f(m) + self:f(m) end o:f(90)"),
	};
	for (const char *program : endless)
	{
		CScriptState s;
		s.L->stepBudget = 10000;
		ASSERT_EQ(s.Run((std::string(program) + " print('after')").c_str()), 0) << program;
		ASSERT_EQ(Errors().size(), 1u) << program;
		EXPECT_EQ(Errors()[0], STEP_BUDGET_MESSAGE) << program;
		EXPECT_EQ(Output(), "") << program;
	}
	CScriptState s;
	s.L->stepBudget = 10000;
	ASSERT_EQ(s.Run("local n = 0 for i = 1, 5000 do n = n + i end print(n)"), 0);
	EXPECT_TRUE(Errors().empty());
	EXPECT_EQ(Output(), "12502500\n");
	// A string doubled without end stops at the state's longest string.
	CScriptState d;
	d.L->maxStringLength = 1 << 20;
	ASSERT_EQ(d.Run("local s = 'x' while 1 do s = s .. s end"), 0);
	ASSERT_EQ(Errors().size(), 1u);
	EXPECT_EQ(Errors()[0], STRING_TOO_LONG_MESSAGE);
}

TEST(ScriptInterpreter, AStepBudgetIsSpentOncePerBackwardJumpAndCall)
{
	const struct
	{
		const char *program;
		int64_t spent;
	} cases[] = {
		{"for i = 1, 100 do end", 99},                                         // 99 jumps back
		{"local k = 0 while k < 40 do k = k + 1 end", 40},                     // 40 jumps back
		{"function f() end for i = 1, 10 do f() end", 19},                      // 10 calls, 9 jumps
		{"local o = {} function o:m(v) end local a = 1 for i = 1, 10 do o:m(a) end", 19}, // method calls
		{"function g(n) if n > 0 then return g(n - 1) end end g(50)", 51},     // a call, 50 tail calls
		{"function h(n) if n > 0 then return h(n - 1) + 1 end return 0 end h(30)", 31},
		{"local t = {} for i = 1, 5 do t[i] = i end for k, v in t do end", 4 + 4},
		// Scans of a table stepping their key, out at a comparison and at an
		// element that is not a number.
		{"local t = {} for i = 1, 50 do t[i] = i end local k = 1 local v = 30 while t[k] < v do k = k + 1 end "
		 "local j = 50 while t[j] >= v do j = j - 2 end t[10] = 'x' local m = 1 while t[m] ~= v do m = m + 1 end",
			49 + 29 + 11 + 29},
	};
	for (const auto &c : cases)
	{
		CScriptState s;
		s.L->stepBudget = 1000;
		ASSERT_EQ(s.Run(c.program), 0) << c.program;
		EXPECT_TRUE(Errors().empty()) << c.program;
		EXPECT_EQ(s.L->stepBudget, 1000 - c.spent) << c.program;
	}
}

// Code assembled by hand: x = 2 + 3 .. "" and a call of a native with the result.
TEST(ScriptInterpreter, HandAssembledPrototypeRuns)
{
	CScriptState s;
	lua_State *L = s.L;
	const int32_t protoIndex = NewProto(L);
	Proto *proto = GetProto(L, protoIndex);
	proto->stringConstants.push_back(NewString(L, "x"));
	proto->stringConstants.push_back(NewString(L, "print"));
	proto->stringConstants.push_back(NewString(L, "!"));
	proto->numberConstants.push_back(0.25);
	proto->code = {CreateS(OP_PUSHINT, 2), CreateS(OP_PUSHINT, 3), CreateOp0(OP_ADD), CreateU(OP_PUSHNUM, 0),
		CreateOp0(OP_ADD), CreateU(OP_SETGLOBAL, 0), CreateU(OP_GETGLOBAL, 1), CreateU(OP_GETGLOBAL, 0),
		CreateU(OP_PUSHSTRING, 2), CreateU(OP_CONCAT, 2), CreateAB(OP_CALL, 0, 0), CreateOp0(OP_END)};
	proto->maxStackSize = 3;
	proto->completed = 1;
	NewScriptClosure(L, protoIndex, 0);
	ASSERT_TRUE(PrepareCall(L, L->Thread()->top - 1, 0));
	RunInterpreter(L);
	EXPECT_EQ(Output(), "5.25!\n");
	EXPECT_TRUE(L->Thread()->frames.empty());
	EXPECT_EQ(L->Thread()->top, 0);
}

int tagMethodCalls = 0;

int32_t IndexMethod(lua_State *L)
{
	++tagMethodCalls;
	lua_pushstring(L, "default:");
	lua_pushvalue(L, 2);
	lua_concat(L, 2);
	return 1;
}

int32_t AddMethod(lua_State *L)
{
	++tagMethodCalls;
	EXPECT_STREQ(lua_tostring(L, 3), "add");
	lua_pushnumber(L, 100);
	return 1;
}

int32_t CallMethod(lua_State *L)
{
	++tagMethodCalls;
	lua_pushnumber(L, lua_gettop(L));
	return 1;
}

TEST(ScriptInterpreter, TagMethodsAnswerWhereValuesHaveNoMeaning)
{
	CScriptState s;
	lua_State *L = s.L;
	tagMethodCalls = 0;
	const int32_t tag = lua_newtag(L);
	lua_pushcfunction(L, IndexMethod);
	lua_settagmethod(L, tag, "index");
	lua_pushcfunction(L, AddMethod);
	lua_settagmethod(L, tag, "add");
	lua_pushcfunction(L, CallMethod);
	lua_settagmethod(L, tag, "function");
	lua_newtable(L);
	lua_settag(L, tag);
	lua_setglobal(L, "t");
	ASSERT_EQ(s.Run("t.present = 1 print(t.present, t.absent, t + 1, 2 + t, t(1, 2))"), 0);
	EXPECT_TRUE(Errors().empty()) << Errors()[0];
	EXPECT_EQ(Output(), "1\tdefault:absent\t100\t100\t3\n");
	EXPECT_EQ(tagMethodCalls, 4);
}

// A script tag method runs to its end inside the instruction that needs it,
// and only its own frames run there.
TEST(ScriptInterpreter, ScriptTagMethodRunsSynchronously)
{
	CScriptState s;
	lua_State *L = s.L;
	const int32_t tag = lua_newtag(L);
	ASSERT_EQ(s.Run("function lookup(t, k) return k .. '!' end"), 0);
	lua_getglobal(L, "lookup");
	lua_settagmethod(L, tag, "index");
	lua_newtable(L);
	lua_settag(L, tag);
	lua_setglobal(L, "t");
	ASSERT_EQ(s.Run("function f() return t.a .. t.b end print(f(), 'next')"), 0);
	EXPECT_EQ(Output(), "a!b!\tnext\n");
}

// A method of a local called with a local, found by the receiver's "index"
// method, runs as when each instruction runs alone.
TEST(ScriptInterpreter, MethodFromAnIndexMethodCalledWithALocal)
{
	CScriptState s;
	lua_State *L = s.L;
	const int32_t tag = lua_newtag(L);
	ASSERT_EQ(s.Run("function lookup(t, k) return function(self, v) return v * 2 end end"), 0);
	lua_getglobal(L, "lookup");
	lua_settagmethod(L, tag, "index");
	lua_newtable(L);
	lua_settag(L, tag);
	lua_setglobal(L, "t");
	ASSERT_EQ(s.Run("local o = t local x = 4 print(o:double(x), o:double(x + 1))"), 0);
	EXPECT_TRUE(Errors().empty()) << Errors()[0];
	EXPECT_EQ(Output(), "8\t10\n");
}

struct SMethod
{
	const char *event;
	const char *function;
};

// A program whose grouped instructions meet tag methods: its set-up script
// defines the methods and a table g, the table tag's "index" method is the
// function absent, and g takes a new tag with the methods listed (g's
// entries are stored before it takes the tag).
struct STagMethodCase
{
	const char *setup;
	std::vector<SMethod> methodsOfG;
	const char *program;
	const char *output;
};

// Each group runs as when each of its instructions runs alone.
const STagMethodCase GROUPED_TAG_METHOD_CASES[] = {
	// An element compared with a local, and a local stepped before a jump
	// back: an absent element through the "index" method of tables, an
	// element of g through its "gettable" method, a stepped local through
	// the "add" method.
	{"function absent(t, k) return k * 10 end function getter(t, k) return 7 end function plus(a, b) return 100 end "
	 "g = {}",
		{{"gettable", "getter"}, {"add", "plus"}},
		"local t = {1, 2} local g2 = g g2[1] = 3 g2[2] = 3 g2[3] = 3 local v = 15 local w = 7 local r = '' "
		"for i = 1, 3 do if t[i] < v then r = r .. '<' else r = r .. '>' end if g2[i] == w then r = r .. '=' end end "
		"local n = 0 local x = g while n < 2 do n = n + 1 x = x + 1 end "
		"print(r, x, n)",
		"<=<=>=\t101\t2\n"},
	// A field of a local set from itself and a local or a whole number: g's
	// fields through its "gettable" and "settable" methods, an absent or
	// erased field through the "index" method, a field and a local that are
	// numeric strings, a field that is g, with its "add" method.
	{"function absent(t, k) return 40 end function getter(t, k) return 7 end "
	 "settings = '' function setter(t, k, v) settings = settings .. k .. '=' .. v .. ' ' end "
	 "function plus(a, b) return 100 end g = {x = 1, y = 2}",
		{{"gettable", "getter"}, {"settable", "setter"}, {"add", "plus"}},
		"local t = {n = 1, s = '10'} local g2 = g local v = 2 local w = '3' "
		"t.n = t.n + v t.n = t.n * w t.n = t.n - 1 t.n = t.n / v t.n = t.n + 5 local kept = t.n "
		"t.s = t.s + v t.m = t.m + v t.m = t.m + 1 "
		"t.n = nil t.n = t.n + 1 "
		"g2.x = g2.x + v g2.y = g2.y + 1 "
		"local u = {n = g2} u.n = u.n + v "
		"print(kept, t.n, t.s, t.m, settings, u.n)",
		"9\t41\t12\t43\tx=9 y=8 \t100\n"},
	// An element of a local set from a local or from an element of another
	// local: g's elements through its "settable" and "gettable" methods, an
	// absent element through the "index" method, a key that is not a number,
	// and elements copied within one table to new keys while it grows.
	{"function absent(t, k) return k * 10 end function getter(t, k) return 7 end "
	 "stores = '' function setter(t, k, v) stores = stores .. k .. '=' .. v .. ' ' end g = {1, 2}",
		{{"gettable", "getter"}, {"settable", "setter"}},
		"local t = {5, 6} local h2 = g local one = 1 local two = 2 local three = 3 local five = 5 "
		"local v = 9 local key = 'a' "
		"t[one] = v h2[one] = v t[two] = h2[one] t[three] = t[five] t[key] = v h2[two] = t[one] "
		"local big = {1} for i = 2, 100 do local j = i - 1 big[i] = big[j] end "
		"print(t[1], t[2], t[3], t.a, stores, big[100])",
		"9\t7\t50\t9\t1=9 2=9 \t1\n"},
};

TEST(ScriptInterpreter, GroupedInstructionsKeepTheirTagMethods)
{
	for (const STagMethodCase &test : GROUPED_TAG_METHOD_CASES)
	{
		SCOPED_TRACE(test.program);
		CScriptState s;
		lua_State *L = s.L;
		ASSERT_EQ(s.Run(test.setup), 0);
		lua_getglobal(L, "absent");
		lua_settagmethod(L, LUA_TTABLE, "index");
		const int32_t tag = lua_newtag(L);
		for (const SMethod &method : test.methodsOfG)
		{
			lua_getglobal(L, method.function);
			lua_settagmethod(L, tag, method.event);
		}
		lua_getglobal(L, "g");
		lua_settag(L, tag);
		lua_setglobal(L, "g");
		ASSERT_EQ(s.Run(test.program), 0);
		EXPECT_TRUE(Errors().empty()) << Errors()[0];
		EXPECT_EQ(Output(), test.output);
	}
}

TEST(ScriptInterpreter, CollectionsDuringARunKeepEverythingInUse)
{
	CScriptState s;
	ASSERT_EQ(s.Run("local keep = {}\n"
					"for i = 1, 5000 do keep[i] = {i; tostring = 'v' .. i} local junk = {i} end\n"
					"local s = 0 for i = 1, 5000 do s = s + keep[i][1] end\n"
					"print(s, keep[4321].tostring)"),
		0);
	EXPECT_TRUE(Errors().empty());
	EXPECT_EQ(Output(), "12502500\tv4321\n");
}
} // namespace NScriptInterpreterTest
