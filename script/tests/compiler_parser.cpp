// The script parser: what it accepts, its messages and its limits.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "script/instruction_format.h"
#include "script/script_proto.h"
#include "script/tests/compiler_test_support.h"

using namespace NScript;
using namespace NScript::NTest;

namespace
{
// "<prefix>1<separator><prefix>2 ... <prefix>n".
std::string Numbered(const char *prefix, int n, const char *separator)
{
	std::string out;
	// The separator goes in front of each item but the first, so nothing trails: Numbered("a", 3,
	// ",") gives "a1,a2,a3". An empty prefix gives bare numbers, which LargeConstructors uses as
	// list items, and n below 1 gives an empty string.
	for (int i = 1; i <= n; ++i)
		out += (i > 1 ? separator : "") + std::string(prefix) + std::to_string(i);
	return out;
}
} // namespace

// The sources are only compiled, never run, so names such as t and f need no value. Error returns
// "" once Compile yields a prototype index.
TEST(ScriptParser, Accepts)
{
	// Some entries hold several statements with no separator, because statements may follow one
	// another directly. "in = 1 x = in" requires "in" to stay usable as a plain name, although the
	// table loop also looks for it. A constructor takes at most one ";", and either side of it may
	// be empty.
	const char *sources[] = {
		"",
		"x = 1; y = 2;",
		"local a, b = 1 local c",
		"function f(a, b, ...) return a, b, arg end",
		"function t.f() end function t:g() return self end",
		"x = function() end",
		"if a then elseif b then else end",
		"while a do break end",
		"repeat local x = 1 until x",
		"for i = 1, 2 do end for i = 3, 1, -1 do break end",
		"for k, v in t do end",
		"do local a do local b end end",
		"return",
		"return;",
		"x = {} x = {1, 2, 3,} x = {a = 1, b = 2,} x = {1; a = 1} x = {a = 1; 1} x = {;} x = {1;} x = {; a = 1}",
		"x = {[1] = 2, ['k'] = 3}",
		"f{1, 2} f'text' f[[long]] t:m{} t:m'text'",
		"x = a.b.c[d][e].f",
		"x = ((a))",
		"x = not not a",
		"x = - - 1",
		"x = a and b or c and not d",
		"x = 1 < 2 == (3 >= 4) ~= nil",
		"in = 1 x = in",
		"local function_ = 1",
		"function f() x = %y end",
	};
	// One state can serve all sources because Compile clears the captured messages before it
	// starts, so an earlier failure cannot show up in a later result.
	CCompilerState state;
	for (const char *source : sources)
		EXPECT_EQ(state.Error(source), "") << source;
	// The bodies of nested functions see upvalues of the immediately enclosing one.
	EXPECT_EQ(state.Error("function f(a) local b return function() return %a, %b end end"), "");
	// "break" may end a loop's block; a statement after it may not follow.
	EXPECT_EQ(state.Error("while a do x() break end"), "");
	// The break closes the block of the "if", not that of the loop: it has to come last only in
	// its own block, while the loop may be further out.
	EXPECT_EQ(state.Error("for i = 1, 2 do if i then break end end"), "");
}

// Compares whole messages, including the token at which the parser stopped and its line. The chunk
// name "=test" that Compile passes by default appears as "test".
TEST(ScriptParser, Messages)
{
	struct SCase
	{
		const char *source;
		const char *message;
	};
	const SCase cases[] = {
		{ ";", "<statement> expected;\n  last token read: `;' at line 1 in test" },
		{ "x = 1;;", "<statement> expected;\n  last token read: `;' at line 1 in test" },
		{ "x = ", "<expression> expected;\n  last token read: `<eof>' at line 1 in test" },
		{ "x = 1 2", "<statement> expected;\n  last token read: `2' at line 1 in test" },
		{ "(f)()", "<statement> expected;\n  last token read: `(' at line 1 in test" },
		{ "f(1", "`)' expected;\n  last token read: `<eof>' at line 1 in test" },
		{ "f(1\n\n", "`)' expected (to close `(' at line 1);\n  last token read: `<eof>' at line 3 in test" },
		{ "x = {1, 2", "`}' expected;\n  last token read: `<eof>' at line 1 in test" },
		{ "x = {1,\n2", "`}' expected (to close `{' at line 1);\n  last token read: `<eof>' at line 2 in test" },
		{ "\nwhile a do\n  x()\n\n", "`end' expected (to close `while' at line 2);\n  last token read: `<eof>' at line 5 in test" },
		{ "if a then", "`end' expected;\n  last token read: `<eof>' at line 1 in test" },
		{ "if a b()", "`then' expected;\n  last token read: `b' at line 1 in test" },
		{ "repeat\nx()", "`until' expected (to close `repeat' at line 1);\n  last token read: `<eof>' at line 2 in test" },
		{ "function f()\n", "`end' expected (to close `function' at line 1);\n  last token read: `<eof>' at line 2 in test" },
		{ "for i = 1, 2\nx()", "`do' expected;\n  last token read: `x' at line 2 in test" },
		{ "x = t[1", "`]' expected;\n  last token read: `<eof>' at line 1 in test" },
		{ "x = {a = 1, 2}", "<name> or `[' expected;\n  last token read: `2' at line 1 in test" },
		{ "function f(a, 1) end", "<name> or `...' expected;\n  last token read: `1' at line 1 in test" },
		{ "function f(..., a) end", "`)' expected;\n  last token read: `,' at line 1 in test" },
		{ "for k, v on t do end", "`in' expected;\n  last token read: `on' at line 1 in test" },
		{ "for i do end", "`=' or `,' expected;\n  last token read: `do' at line 1 in test" },
		{ "for 1 = 1, 2 do end", "<name> expected;\n  last token read: `1' at line 1 in test" },
		{ "x = {1, 2; 3}", "invalid constructor syntax;\n  last token read: `}' at line 1 in test" },
		{ "x = {a = 1; b = 2}", "invalid constructor syntax;\n  last token read: `}' at line 1 in test" },
		{ "x = {;;}", "invalid constructor syntax;\n  last token read: `;' at line 1 in test" },
		{ "break", "no loop to break;\n  last token read: `break' at line 1 in test" },
		{ "function f() break end", "no loop to break;\n  last token read: `break' at line 1 in test" },
		{ "while a do break x = 1 end", "`end' expected;\n  last token read: `x' at line 1 in test" },
		{ "return 1 x = 2", "<eof> expected;\n  last token read: `x' at line 1 in test" },
		{ "local function f() end", "<name> expected;\n  last token read: `function' at line 1 in test" },
		{ "f() = 1", "syntax error;\n  last token read: `=' at line 1 in test" },
		{ "a, f() = 1, 2", "syntax error;\n  last token read: `=' at line 1 in test" },
		{ "function g() %x = 1 end", "syntax error;\n  last token read: `=' at line 1 in test" },
		{ "x", "syntax error;\n  last token read: `<eof>' at line 1 in test" },
		{ "x = a:b", "function arguments expected;\n  last token read: `<eof>' at line 1 in test" },
		{ "x = a:b.c", "function arguments expected;\n  last token read: `.' at line 1 in test" },
		{ "function a.b.c() end", "`(' expected;\n  last token read: `.' at line 1 in test" },
		{ "function a:b:c() end", "`(' expected;\n  last token read: `:' at line 1 in test" },
		// Names of outer functions need "%".
		{ "local a function f() return a end",
			"cannot access a variable in outer scope;\n  last token read: `a' at line 1 in test" },
		{ "local abc\nfunction f()\n  abc = 1\nend",
			"cannot access a variable in outer scope;\n  last token read: `abc' at line 3 in test" },
		{ "x = %y", "cannot access upvalue in main;\n  last token read: `y' at line 1 in test" },
		{ "function f(a) return %a end",
			"upvalue must be global or local to immediately outer scope;\n  last token read: `a' at line 1 in test" },
		{ "local a function f() return function() return %a end end",
			"upvalue must be global or local to immediately outer scope;\n  last token read: `a' at line 1 in test" },
	};
	CCompilerState state;
	// The source is printed with a failure because the table entries have no other label.
	for (const SCase &c : cases)
		EXPECT_EQ(state.Error(c.source), c.message) << c.source;
}

// The limits on locals, upvalues and parameters are each tried at the last count accepted and the
// first refused, so a shift by one in either direction fails the test.
TEST(ScriptParser, Limits)
{
	CCompilerState state;
	// 200 active locals in a function, 201 fail.
	EXPECT_EQ(state.Error("local " + Numbered("a", 200, ",")), "");
	// The token named is the one after the list: a201 has been read and the parser already looks
	// at the end of the text.
	EXPECT_EQ(state.Error("local " + Numbered("a", 201, ",")),
		"too many local variables (limit=200);\n  last token read: `<eof>' at line 1 in test");
	// The limit counts the locals active at one time across nested blocks: 150 outer ones are
	// still alive when the inner 51 join them, which makes 201.
	EXPECT_EQ(state.ShortError("local " + Numbered("a", 150, ",") + " do local " + Numbered("b", 51, ",") + " end"),
		"too many local variables (limit=200)");
	// Locals of closed blocks do not count.
	EXPECT_EQ(state.Error("do local " + Numbered("a", 150, ",") + " end local " + Numbered("b", 150, ",")), "");
	// 32 upvalues.
	EXPECT_EQ(state.Error("function f() return " + Numbered("%g", 32, ",") + " end"), "");
	// No local g1 to g33 exists, so these upvalues capture globals. Each distinct name takes an
	// entry of its own, and the 33rd fails.
	EXPECT_EQ(state.Error("function f() return " + Numbered("%g", 33, ",") + " end"),
		"too many upvalues (limit=32);\n  last token read: `end' at line 1 in test");
	// 100 parameters, "self" included.
	EXPECT_EQ(state.Error("function f(" + Numbered("p", 100, ",") + ") end"), "");
	EXPECT_EQ(state.Error("function f(" + Numbered("p", 101, ",") + ") end"),
		"too many parameters (limit=100);\n  last token read: `)' at line 1 in test");
	// The colon form adds "self" to the 100 written parameters, which makes 101.
	EXPECT_EQ(state.ShortError("function t:f(" + Numbered("p", 100, ",") + ") end"), "too many parameters (limit=100)");
	// 254 variables in one assignment (their values need more than the 250
	// stack slots, so 250 is the most that compiles).
	EXPECT_EQ(state.Error(Numbered("v", 250, ",") + " = 1"), "");
	// 254 variables pass the count check and fail later for lack of stack slots, hence the
	// different message.
	EXPECT_EQ(state.ShortError(Numbered("v", 254, ",") + " = 1"), "function or expression too complex");
	// The count is refused at the "=", before a value is read, so this message comes ahead of the
	// one about complexity.
	EXPECT_EQ(state.Error(Numbered("v", 255, ",") + " = 1"),
		"too many variables in a multiple assignment (limit=254);\n  last token read: `=' at line 1 in test");
	// Nesting deeper than the parser's recursion allows is refused, not a crash.
	const std::string deep = "x = " + std::string(1000, '(') + "1" + std::string(1000, ')');
	// The parentheses balance, so depth is the only thing wrong with this text.
	EXPECT_EQ(state.ShortError(deep), "too many syntax levels (limit=1000)");
	std::string deepNot = "x = ";
	for (int i = 0; i < 2000; ++i)
		deepNot += "not ";
	deepNot += "1";
	// Prefix operators use up levels as well, although they open no bracket or block.
	EXPECT_EQ(state.ShortError(deepNot), "too many syntax levels (limit=1000)");
	std::string deepBlocks;
	for (int i = 0; i < 1001; ++i)
		deepBlocks += "do ";
	// The blocks are never closed, yet the level message is expected and not a missing `end': the
	// check acts on the way down, before the end of the text is reached.
	EXPECT_EQ(state.ShortError(deepBlocks), "too many syntax levels (limit=1000)");
}

TEST(ScriptParser, LargeConstructors)
{
	CCompilerState state;
	// 130 list items: SETLIST groups 0 and 1 of 62, then group 2 with 6.
	std::string source = "x = {" + Numbered("", 130, ",") + "}";
	// GetMain returns null after a compile error, so the pointer is asserted before its code is
	// read.
	Proto *main = state.GetMain(source);
	ASSERT_NE(main, nullptr);
	std::string setLists;
	for (Instruction i : main->code)
	{
		// Each SETLIST is recorded as "group:items". A is the group number and B the number of
		// items it stores, so 130 items give 62 + 62 + 6.
		if (GetOpCode(i) == OP_SETLIST)
			setLists += std::to_string(GetArgA(i)) + ":" + std::to_string(GetArgB(i)) + " ";
		if (GetOpCode(i) == OP_CREATETABLE)
		{
			// The table is created with room for all 130 items, not just for the first group.
			EXPECT_EQ(GetArgU(i), 130);
		}
	}
	EXPECT_EQ(setLists, "0:62 1:62 2:6 ");
	// 124 items end with a full group; no empty SETLIST follows.
	main = state.GetMain("x = {" + Numbered("", 124, ",") + "}");
	ASSERT_NE(main, nullptr);
	int count = 0;
	// The comparison adds 1 for a match and 0 otherwise; 124 is exactly 2 * 62.
	for (Instruction i : main->code)
		count += GetOpCode(i) == OP_SETLIST;
	EXPECT_EQ(count, 2);
	// 70 record fields: SETMAP 31, 31, then 8.
	std::string fields;
	// Builds "f1=1,f2=2,...,f70=70", which has record fields only.
	for (int i = 1; i <= 70; ++i)
		fields += (i > 1 ? "," : "") + std::string("f") + std::to_string(i) + "=" + std::to_string(i);
	main = state.GetMain("x = {" + fields + "}");
	ASSERT_NE(main, nullptr);
	std::string setMaps;
	for (Instruction i : main->code)
		if (GetOpCode(i) == OP_SETMAP)
			setMaps += std::to_string(GetArgU(i)) + " ";
	EXPECT_EQ(setMaps, "31 31 8 ");
	// A batch of 31 fields holds 31 keys and 31 values, 62 slots, on top of the table. The bound
	// is kept only if each batch is stored before the next is pushed; 70 fields at once would take
	// 140 slots.
	EXPECT_LE(main->maxStackSize, 64);
}

namespace
{
// Checks that every operand of compiled code names something that exists:
// jump targets inside the code, constants, nested prototypes, stack slots.
std::string VerifyCode(lua_State *L, const Proto &proto)
{
	// Returns "" for sound code, otherwise the first problem found. The size is signed so that it
	// compares properly with jump targets, which can come out negative.
	const int32_t size = int32_t(proto.code.size());
	// The empty case is tested first because size - 1 would otherwise index before the start. A
	// final END means that straight execution cannot run past the last instruction.
	if (size == 0 || GetOpCode(proto.code[size - 1]) != OP_END)
		return "no END";
	if (proto.lineInfo.empty() || proto.lineInfo.back() != LINEINFO_END_MARK)
		return "no line end mark";
	for (int32_t pc = 0; pc < size; ++pc)
	{
		const Instruction i = proto.code[pc];
		const EOpCode op = GetOpCode(i);
		if (op >= NUM_OPCODES)
			return "bad opcode";
		// The loop opcodes are tested as a range, which relies on their order in the enumeration:
		// one added between OP_FORPREP and OP_LFORLOOP is treated as a jump too.
		if (IsJumpOp(op) || (op >= OP_FORPREP && op <= OP_LFORLOOP))
		{
			// Offsets count from the next instruction: at pc 3 an offset of 4 leads to 8, and -4
			// leads to 0. A target equal to size is already outside.
			const int32_t target = pc + 1 + GetArgS(i);
			if (target < 0 || target >= size)
				return "jump out of the code at " + std::to_string(pc);
		}
		switch (op)
		{
		case OP_PUSHSTRING:
		case OP_GETGLOBAL:
		case OP_SETGLOBAL:
		case OP_GETDOTTED:
		case OP_PUSHSELF:
			if (size_t(GetArgU(i)) >= proto.stringConstants.size())
				return "bad string constant";
			break;
		case OP_PUSHNUM:
		case OP_PUSHNEGNUM:
			if (size_t(GetArgU(i)) >= proto.numberConstants.size())
				return "bad number constant";
			break;
		case OP_GETLOCAL:
		case OP_SETLOCAL:
		case OP_GETINDEXED:
			// Slots count from 0, so the highest valid one is maxStackSize - 1. OP_GETINDEXED is
			// listed here because its operand is a local slot too, not a constant.
			if (GetArgU(i) >= proto.maxStackSize)
				return "bad local slot";
			break;
		case OP_CLOSURE:
			// A selects an entry of nestedProtos, and that entry is in turn the index GetProto
			// needs.
			if (size_t(GetArgA(i)) >= proto.nestedProtos.size())
				return "bad nested function";
			break;
		default:
			break;
		}
	}
	// The slot checks above trust maxStackSize, so it needs a bound of its own.
	if (proto.maxStackSize > MAX_STACK)
		return "stack too big";
	for (int32_t nested : proto.nestedProtos)
	{
		// Nested functions are checked by recursion. A position in a returned message counts
		// within the function where the problem lies.
		const std::string error = VerifyCode(L, *GetProto(L, nested));
		if (!error.empty())
			return error;
	}
	return "";
}
} // namespace

// Makes small random edits to valid programs and demands one of two outcomes: code that passes
// VerifyCode, or a parser message that names the last token.
TEST(ScriptParser, DamagedTextIsRefusedCleanly)
{
	const char *corpus[] = {
		"local a, b = 1, 'x' .. \"y\" function f(p, ...) return %a, p and arg or {1, 2; k = [[v]]} end",
		"for i = 1, 10, 2 do if i ~= nil and t[i] < 3 then break elseif not i then x = -i ^ 2 else y = i end end",
		"while a.b:c(1) do repeat local z = {[1] = 2, n = 3} until z.n >= 3 or nil end",
		"for k, v in t do s = s .. k .. v end return f(g(h()))",
		"function t:m(x) self.v = x * 2 / 3 - 1 return self end x, y.z = 1",
	};
	CCompilerState state;
	// The fixed seed makes repeated runs of one build go through the same sources, so a failing
	// round can be reproduced.
	std::mt19937 random(20240611);
	const char fragments[] = "()[]{}=.,;:%-+*/^<>~'\"\\\n 0123456789abcxyz#$\x01";
	// Counts the rounds that reach VerifyCode. Without the minimum checked at the end, the test
	// could pass with almost every source refused and no code examined.
	int compiled = 0;
	for (int round = 0; round < 3000; ++round)
	{
		std::string source = corpus[random() % (sizeof(corpus) / sizeof(corpus[0]))];
		const int edits = 1 + int(random() % 3);
		// The check for an empty source protects the modulo below from a division by zero.
		for (int e = 0; e < edits && !source.empty(); ++e)
		{
			const size_t at = random() % source.size();
			switch (random() % 4)
			{
			case 0:
				// sizeof counts the terminating zero of the array, and the - 1 keeps it from being
				// picked.
				source[at] = fragments[random() % (sizeof(fragments) - 1)];
				break;
			case 1:
				// Removes one to four characters; erase stops at the end of the string if fewer
				// remain.
				source.erase(at, 1 + random() % 4);
				break;
			case 2:
				source.insert(at, 1, fragments[random() % (sizeof(fragments) - 1)]);
				break;
			default:
				// Copies a piece of up to 12 characters to another place, which repeats whole
				// words and brackets where the other edits spoil single characters. substr returns
				// a separate string, so inserting it into its own source is fine.
				source.insert(at, source.substr(random() % source.size(), 1 + random() % 12));
				break;
			}
		}
		const int32_t proto = state.Compile(source);
		if (proto >= 0)
		{
			++compiled;
			EXPECT_EQ(VerifyCode(state.L, *GetProto(state.L, proto)), "") << source;
		}
		else
		{
			// Error compiles the text a second time to fetch its message. If that attempt
			// succeeded, the message would be empty and the check below would fail.
			const std::string message = state.Error(source);
			// The tail is what marks a message as coming from the parser; an error raised
			// elsewhere without a token would not have it.
			EXPECT_NE(message.find(";\n  last token read: `"), std::string::npos) << source;
		}
	}
	// Some mutations still compile; their code must be sound too.
	EXPECT_GT(compiled, 100);
}
