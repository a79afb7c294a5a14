// Compiled code run by the interpreter: programs in the part of the language
// that Debian's lua5.1 shares with ours give the same output there; the
// forms only this language has are checked against hand-worked results.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "script/script_vm.h"
#include "script/tests/compiler_test_support.h"

using namespace NScript;
using namespace NScript::NTest;

namespace
{
std::string &Output()
{
	static std::string output;
	return output;
}

// emit(...): one line of its arguments separated by spaces.
int32_t Emit(lua_State *L)
{
	const int32_t n = lua_gettop(L);
	for (int32_t i = 1; i <= n; ++i)
	{
		if (i > 1)
			Output() += " ";
		const int32_t type = lua_type(L, i);
		if (type == LUA_TNUMBER || type == LUA_TSTRING)
			Output() += lua_tostring(L, i);
		else
			Output() += lua_typename(L, type);
	}
	Output() += "\n";
	return 0;
}

// Compiles and runs a chunk on the current thread; its output, or the
// error of a chunk that does not compile or fails.
std::string RunChunk(const std::string &source)
{
	CCompilerState state;
	lua_register(state.L, "emit", Emit);
	Output().clear();
	if (ParseBuffer(state.L, "=run", source.data(), source.size()) != LUA_OK)
		return "compile error";
	CallSync(state.L, state.L->Thread()->top - 1, 0);
	if (IsThreadFailed(state.L))
		return Output() + "run error";
	return Output();
}

bool HaveReference() { return system("lua5.1 -e '' > /dev/null 2>&1") == 0; }

// The same chunk run by lua5.1, with an emit of the same output.
std::string RunReference(const std::string &source)
{
	char path[] = "/tmp/script_compiler_XXXXXX";
	const int fd = mkstemp(path);
	if (fd < 0)
		return "no temporary file";
	const std::string prelude =
		"function emit(...) local t = {} for i = 1, select('#', ...) do t[i] = tostring((select(i, ...))) end "
		"io.write(table.concat(t, ' '), '\\n') end\n";
	const std::string text = prelude + source + "\n";
	FILE *file = fdopen(fd, "w");
	fwrite(text.data(), 1, text.size(), file);
	fclose(file);
	std::string output;
	FILE *pipe = popen((std::string("lua5.1 ") + path + " 2>&1").c_str(), "r");
	if (pipe != nullptr)
	{
		char buffer[256];
		size_t n;
		while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
			output.append(buffer, n);
		pclose(pipe);
	}
	remove(path);
	return output;
}
} // namespace

TEST(ScriptCompilerRun, SameResultsAsReference)
{
	if (!HaveReference())
		GTEST_SKIP() << "lua5.1 is not installed";
	const char *programs[] = {
		"emit(1 + 2 * 3 - 4 / 2, (1 + 2) * 3, -2 - -3, 10 - 2 - 3, 2 * 3 + 4 * 5, 7 - 1 + 2)",
		"local a = 5 emit(a + 1, a - 1, 1 - a, -a, - -a, a * -2, 3 + -a)",
		"emit('a' .. 'b' .. 'c', 1 .. 2, 'x' .. 3 + 4, 'p' .. ('q' .. 'r'))",
		"local x, y = 3, 4 emit((x < y) and 1 or 0, (x <= y) and 1 or 0, (x > y) and 1 or 0, (x >= y) and 1 or 0,"
		" (x == y) and 1 or 0, (x ~= y) and 1 or 0, ('a' < 'b') and 1 or 0, ('b' <= 'a') and 1 or 0)",
		"local a, b = nil, 5 emit(a or b, a and b, b and a, b or a, a or nil, not a and 1 or 0, not b and 1 or 0,"
		" (a or b) and 7, a == nil and 1 or 0, a ~= nil and 1 or 0, b ~= nil and 1 or 0)",
		"local t = {} t.x = 1 emit(t.x and t.y, t.y or t.x, t.x and (t.y or 9), not (t.x and t.y) and 1 or 0,"
		" (t.x or t.y) and (t.y or 3))",
		"for i = 1, 8 do if (i > 2 and i < 5) or i == 7 or not (i ~= 8) then emit(i) end end",
		"local s = 0 for i = 1, 10 do s = s + i end emit(s) for i = 10, 1, -3 do emit(i) end"
		" for i = 1, 0 do emit('never') end for i = 1, 5 do if i == 3 then break end emit(i) end",
		"local i = 0 while 1 do i = i + 1 local x = i * 2 if x > 6 then break end end emit(i)"
		" repeat i = i - 1 until i <= 0 emit(i)",
		"local i, j = 0, 10 while i < 5 and j > 7 do i = i + 1 j = j - 1 end emit(i, j)",
		"local n = 0 while n < 3 do local k = 0 repeat k = k + 1 if k == 2 then break end until k > 5 n = n + k end emit(n)",
		"local t = {1, 2, 3; x = 4, y = 5} emit(t[1], t[3], t.x, t.y, t[4])",
		"local t = {x = 'a', ['y'] = 'b'; 'c', 'd',} emit(t.x, t.y, t[1], t[2])",
		"local t = {1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26,27,28,29,30,"
		"31,32,33,34,35,36,37,38,39,40,41,42,43,44,45,46,47,48,49,50,51,52,53,54,55,56,57,58,59,60,61,62,63,64,65,66}"
		" emit(t[1], t[62], t[63], t[66], t[67])",
		"local t = {{1, {2}}, {a = {b = 3}}} emit(t[1][1], t[1][2][1], t[2].a.b)",
		"local obj = {v = 10} function obj:get(d) return self.v + d end function obj.add(self, d) self.v = self.v + d end"
		" obj:add(5) emit(obj:get(1), obj.get(obj, 2), obj['get'](obj, 3))",
		"local a, b, c = 1, 2 emit(a, b, c) a, b = b, a emit(a, b) local t = {} t[1], t[2], a = 7, 8, 9 emit(t[1], t[2], a)",
		"local i = 3 local t = {} i, t[i] = i + 1, 20 emit(i, t[3], t[4])",
		"local t = {} local u = {} t.a, u.b, t.c = 1, 2 emit(t.a, u.b, t.c)",
		"function g() return 1, 2, 3 end emit(g()) emit(g(), 10) local x, y = g() emit(x, y) local p, q, r, s = 0, g() emit(p, q, r, s)",
		"function g() return 1, 2, 3 end function h() return g() end emit(h())",
		"function f(...) return arg.n, arg[1], arg[3] end emit(f('a', 'b', 'c')) emit(f())",
		"function fact(n) if n <= 1 then return 1 end return n * fact(n - 1) end emit(fact(10))",
		"function fib(n) if n < 2 then return n else return fib(n - 1) + fib(n - 2) end end emit(fib(15))",
		"emit('a\\65b', 'tab\\tx', 'q\"q', \"it's\", '\\\\', [[long 'text']], 'x\\\ny')",
		"local s = 'x' for i = 1, 3 do s = s .. i end emit(s, 10 .. '', 2.5 .. '')",
		"local a = 1 if a ~= nil then emit('set') end if a == nil then emit('unset') elseif a == 1 then emit('one') else emit('other') end",
		"local t = {n = 0} function t:inc() self.n = self.n + 1 return self end t:inc():inc():inc() emit(t.n)",
		"local f = function(x) return x * 2 end emit(f(21), f(f(1)))",
		"local x = 10 do local x = 20 emit(x) end emit(x)",
		// Values that join a test result with a plain value (the jump over the pushes).
		"for i = 1, 2 do local r = i == 1 and 'one' emit(r or 'none') end",
		"for i = 1, 3 do local r = (i < 2) or 'big' emit(r == 'big' and 'big' or 'small') end",
		"local a, b = 1, 2 local r = not (a < b and b < 1) emit(r and 'yes' or 'no', a, b)",
	};
	for (const char *program : programs)
		EXPECT_EQ(RunChunk(program), RunReference(program)) << program;
}

TEST(ScriptCompilerRun, OwnForms)
{
	struct SCase
	{
		const char *source;
		const char *output;
	};
	const SCase cases[] = {
		// Upvalues take the value when the closure is made.
		{ "local x = 5 function f() return %x + 1 end x = 6 emit(f())", "6\n" },
		{ "y = 7 function g() return %y end y = 8 emit(g(), y)", "7 8\n" },
		{ "function adder(n) return function(v) return v + %n end end local add3 = adder(3) emit(add3(4), adder(10)(1))",
			"7 11\n" },
		// Table loops visit every entry once.
		{ "local t = {a = 1, b = 2, c = 3} local s = 0 for k, v in t do s = s + v end emit(s)", "6\n" },
		{ "local t = {10, 20, 30} local s = 0 for k, v in t do s = s + k * v end emit(s)", "140\n" },
		{ "local n = 0 for k, v in {} do n = n + 1 end emit(n)", "0\n" },
		{ "local t = {1, 2, 3} local n = 0 for k, v in t do n = n + 1 if n == 2 then break end end emit(n)", "2\n" },
		// A numeric loop with step 0 runs its body no time.
		{ "local n = 0 for i = 1, 3, 0 do n = n + 1 end emit(n)", "0\n" },
		// Comparisons give 1 or nil.
		{ "emit(1 < 2, 2 < 1, not nil, not 1)", "1 nil 1 nil\n" },
		// A parenthesised call keeps all its results.
		{ "function g() return 1, 2 end emit((g()))", "1 2\n" },
		// The first line starting with "#" is skipped.
		{ "#!/usr/bin/script\nemit('ok')", "ok\n" },
		// A table constructor keeps only the first result of a call.
		{ "function g() return 1, 2 end local t = {g()} emit(t[1], t[2])", "1 nil\n" },
	};
	for (const SCase &c : cases)
		EXPECT_EQ(RunChunk(c.source), c.output) << c.source;
}
