// The script code generator: peephole rules, jump lists, constants, stack
// bookkeeping and line information, checked against hand-written listings.
#include <gtest/gtest.h>

#include <string>

#include "script/code_generator.h"
#include "script/lexer.h"
#include "script/script_proto.h"
#include "script/script_string.h"
#include "script/tests/compiler_test_support.h"

using namespace NScript;
using namespace NScript::NTest;

namespace
{
// A builder for an empty function, fed directly with instructions.
struct SBuilder
{
	// The two members point at each other once constructed, so a builder has to stay where it was
	// made: a copy would keep pointers into the first one.
	Lexer lexer;
	FunctionBuilder fb;

	// Sets by hand what the generator reads. No chunk reader is attached, so tests may emit
	// instructions through fb but must not ask this lexer for tokens.
	explicit SBuilder(lua_State *L)
	{
		lexer.L = L;
		// The "=" marks a literal chunk name: messages show it without that sign, as "in builder"
		// (see JumpRange).
		lexer.source = NewString(L, "=builder");
		lexer.builder = &fb;
		fb.protoIndex = NewProto(L);
		fb.proto = GetProto(L, fb.protoIndex);
		fb.lexer = &lexer;
		fb.L = L;
		// Starting at 10 instead of 0 leaves room for a first instruction that pops values nobody
		// pushed. SETTABLE 3 1 with POP 2 ends at 7, for example. Tests compare against this start
		// value.
		fb.stackLevel = 10;
	}

	// "NAME args; NAME args" of the code so far.
	std::string Code() const
	{
		// The argument bits are decoded by the opcode's mode, and an opcode without arguments
		// shows its name alone. Jump offsets appear raw and signed, so an open jump reads "JMP
		// -1".
		std::string out;
		for (Instruction i : fb.proto->code)
		{
			const EOpCode op = GetOpCode(i);
			if (!out.empty())
				out += "; ";
			out += OP_INFO[op].name;
			if (OP_INFO[op].mode == OPMODE_U)
				out += " " + std::to_string(GetArgU(i));
			else if (OP_INFO[op].mode == OPMODE_S)
				out += " " + std::to_string(GetArgS(i));
			else if (OP_INFO[op].mode == OPMODE_AB)
				out += " " + std::to_string(GetArgA(i)) + " " + std::to_string(GetArgB(i));
		}
		return out;
	}
};
} // namespace

// Checks the packing at the ends of each field's range, then that replacing one field leaves the
// others as they were, which later patching of emitted instructions relies on.
TEST(ScriptCodegen, InstructionEncoding)
{
	// Fields: opcode bits 0-5, U/S bits 6-31, B bits 6-14, A bits 15-31.
	EXPECT_EQ(CreateU(OP_PUSHSTRING, 5), (5u << 6) | 7u);
	// A signed argument is stored with MAXARG_S added: -1 becomes MAXARG_S - 1, and the lowest
	// value, -MAXARG_S, becomes 0. This leaves room for one more value on the positive side,
	// MAXARG_S + 1.
	EXPECT_EQ(GetArgS(CreateS(OP_JMP, NO_JUMP)), -1);
	EXPECT_EQ(CreateS(OP_JMP, NO_JUMP), (uint32_t(MAXARG_S - 1) << 6) | uint32_t(OP_JMP));
	EXPECT_EQ(GetArgS(CreateS(OP_PUSHINT, -MAXARG_S)), -MAXARG_S);
	EXPECT_EQ(GetArgS(CreateS(OP_PUSHINT, MAXARG_S + 1)), MAXARG_S + 1);
	EXPECT_EQ(GetArgU(CreateU(OP_CLOSURE, MAXARG_U)), MAXARG_U);
	// Both arguments at their maximum set every bit above the opcode: 17 bits for A (131071) and 9
	// for B (511).
	const Instruction call = CreateAB(OP_CALL, MAXARG_A, MAXARG_B);
	EXPECT_EQ(call, 0xFFFFFFC0u | uint32_t(OP_CALL));
	EXPECT_EQ(GetArgA(call), 131071);
	EXPECT_EQ(GetArgB(call), 511);
	EXPECT_EQ(GetArgB(SetArgB(call, 7)), 7);
	EXPECT_EQ(GetArgA(SetArgB(call, 7)), 131071);
	EXPECT_EQ(GetArgA(SetArgA(CreateAB(OP_SETLIST, 3, 62), 9)), 9);
	EXPECT_EQ(GetArgB(SetArgA(CreateAB(OP_SETLIST, 3, 62), 9)), 62);
	EXPECT_EQ(GetOpCode(SetOpCode(call, OP_TAILCALL)), OP_TAILCALL);
	// Net change is pushes minus pops. CONCAT 4 takes four values and leaves one (-3), CLOSURE
	// with two upvalues takes two and leaves one (-1), and SETMAP 3 consumes three key and value
	// pairs (-6). PUSHSELF turns the object into function and self (+1). LFORPREP adds key and
	// value above the table (+2), and FORLOOP is counted as leaving the loop, when its three
	// control values go.
	EXPECT_EQ(StackDelta(OP_CONCAT, 4, 0), -3);
	EXPECT_EQ(StackDelta(OP_CLOSURE, 0, 2), -1);
	EXPECT_EQ(StackDelta(OP_SETMAP, 3, 0), -6);
	EXPECT_EQ(StackDelta(OP_PUSHSELF, 0, 0), 1);
	EXPECT_EQ(StackDelta(OP_LFORPREP, 0, 0), 2);
	EXPECT_EQ(StackDelta(OP_FORLOOP, 0, 0), -3);
}

// Each case emits two instructions into an empty function and checks what is left of them, the
// tracked stack level and the answer of the second emission.
TEST(ScriptCodegen, PeepholeRules)
{
	struct SInstruction
	{
		EOpCode op;
		int32_t arg1;
		int32_t arg2;
	};
	struct SCase
	{
		SInstruction previous;
		bool labelBetween; // something jumps between the two
		SInstruction next;
		const char *code;
		int32_t stackDelta; // of both instructions
		bool nextRemains;   // the second answered a pc, not NO_JUMP
	};
	// Merged pairs must have the stack effect of the two separately: PUSHINT 7 (+1) and SUB (-1)
	// give ADDI -7 with 0, and SETTABLE 3 1 followed by POP 2 adds the pops up to SETTABLE 3 3.
	// Operations on zero items vanish. Only an open call may become a TAILCALL, because a call cut
	// to one result must still adjust its results before the return. The number 0 counts as true,
	// and JMPONT keeps its PUSHINT because the jump carries that value along.
	const SCase cases[] = {
		{ { OP_CALL, 0, MULT_RET }, false, { OP_RETURN, 0, 0 }, "TAILCALL 0 0", 0, true },
		{ { OP_CALL, 2, 1 }, false, { OP_RETURN, 0, 0 }, "CALL 2 1; RETURN 0", 0, true },
		{ { OP_PUSHNIL, 1, 0 }, false, { OP_PUSHNIL, 2, 0 }, "PUSHNIL 3", 3, true },
		{ { OP_PUSHNIL, 1, 0 }, true, { OP_PUSHNIL, 2, 0 }, "PUSHNIL 1; PUSHNIL 2", 3, true },
		{ { OP_PUSHINT, 1, 0 }, false, { OP_PUSHNIL, 0, 0 }, "PUSHINT 1", 1, false },
		{ { OP_PUSHINT, 1, 0 }, false, { OP_POP, 0, 0 }, "PUSHINT 1", 1, false },
		{ { OP_SETTABLE, 3, 1 }, false, { OP_POP, 2, 0 }, "SETTABLE 3 3", -3, true },
		{ { OP_PUSHSTRING, 4, 0 }, false, { OP_GETTABLE, 0, 0 }, "GETDOTTED 4", 0, true },
		{ { OP_GETLOCAL, 2, 0 }, false, { OP_GETTABLE, 0, 0 }, "GETINDEXED 2", 0, true },
		{ { OP_GETGLOBAL, 2, 0 }, false, { OP_GETTABLE, 0, 0 }, "GETGLOBAL 2; GETTABLE", 0, true },
		{ { OP_PUSHINT, 1, 0 }, false, { OP_SETLIST, 1, 0 }, "PUSHINT 1", 1, false },
		{ { OP_PUSHINT, 1, 0 }, false, { OP_SETMAP, 0, 0 }, "PUSHINT 1", 1, false },
		{ { OP_PUSHINT, 7, 0 }, false, { OP_ADD, 0, 0 }, "ADDI 7", 0, true },
		{ { OP_PUSHINT, 7, 0 }, false, { OP_SUB, 0, 0 }, "ADDI -7", 0, true },
		{ { OP_PUSHINT, 7, 0 }, true, { OP_ADD, 0, 0 }, "PUSHINT 7; ADD", 0, true },
		{ { OP_PUSHNUM, 0, 0 }, false, { OP_ADD, 0, 0 }, "PUSHNUM 0; ADD", 0, true },
		{ { OP_CONCAT, 2, 0 }, false, { OP_CONCAT, 2, 0 }, "CONCAT 3", -2, true },
		{ { OP_PUSHINT, 7, 0 }, false, { OP_MINUS, 0, 0 }, "PUSHINT -7", 1, true },
		{ { OP_PUSHNUM, 3, 0 }, false, { OP_MINUS, 0, 0 }, "PUSHNEGNUM 3", 1, true },
		{ { OP_GETGLOBAL, 0, 0 }, false, { OP_MINUS, 0, 0 }, "GETGLOBAL 0; MINUS", 1, true },
		// Tests against nil.
		{ { OP_PUSHNIL, 1, 0 }, false, { OP_JMPNE, NO_JUMP, 0 }, "JMPT -1", -1, true },
		{ { OP_PUSHNIL, 1, 0 }, false, { OP_JMPEQ, NO_JUMP, 0 }, "NOT", 0, true },
		{ { OP_PUSHNIL, 2, 0 }, false, { OP_JMPEQ, NO_JUMP, 0 }, "PUSHNIL 2; JMPEQ -1", 0, true },
		// Constant tests: nil never jumps on true, always on false; a number the opposite.
		{ { OP_PUSHNIL, 1, 0 }, false, { OP_JMPT, NO_JUMP, 0 }, "", 0, false },
		{ { OP_PUSHNIL, 1, 0 }, false, { OP_JMPONT, NO_JUMP, 0 }, "", 0, false },
		{ { OP_PUSHINT, 0, 0 }, false, { OP_JMPT, NO_JUMP, 0 }, "JMP -1", 0, true },
		{ { OP_PUSHINT, 0, 0 }, false, { OP_JMPONT, NO_JUMP, 0 }, "PUSHINT 0; JMPONT -1", 0, true },
		{ { OP_NOT, 0, 0 }, false, { OP_JMPT, NO_JUMP, 0 }, "JMPF -1", -1, true },
		{ { OP_NOT, 0, 0 }, false, { OP_JMPONT, NO_JUMP, 0 }, "JMPF -1", -1, true },
		{ { OP_PUSHNIL, 1, 0 }, false, { OP_JMPF, NO_JUMP, 0 }, "JMP -1", 0, true },
		{ { OP_PUSHNIL, 1, 0 }, false, { OP_JMPONF, NO_JUMP, 0 }, "JMP -1", 0, true },
		{ { OP_PUSHINT, 5, 0 }, false, { OP_JMPF, NO_JUMP, 0 }, "", 0, false },
		{ { OP_PUSHINT, 5, 0 }, false, { OP_JMPONF, NO_JUMP, 0 }, "", 0, false },
		{ { OP_NOT, 0, 0 }, false, { OP_JMPF, NO_JUMP, 0 }, "JMPT -1", -1, true },
		{ { OP_NOT, 0, 0 }, false, { OP_JMPONF, NO_JUMP, 0 }, "JMPT -1", -1, true },
		{ { OP_PUSHINT, 5, 0 }, true, { OP_JMPF, NO_JUMP, 0 }, "PUSHINT 5; JMPF -1", 0, true },
		{ { OP_NOT, 0, 0 }, true, { OP_JMPF, NO_JUMP, 0 }, "NOT; JMPF -1", -1, true },
	};
	CCompilerState state;
	for (const SCase &c : cases)
	{
		// A fresh builder for each case, so that the previous case's last instruction cannot take
		// part in the merge.
		SBuilder builder(state.L);
		EmitInstruction(&builder.fb, c.previous.op, c.previous.arg1, c.previous.arg2);
		// Taking a label marks the current pc as a jump target, which forbids merging across it.
		// With PUSHINT 7, label, ADD, a jump to the label must find an ADD that takes two operands
		// from the stack; ADDI 7 would ignore the one the jumping path pushed.
		if (c.labelBetween)
			GetLabel(&builder.fb);
		// The answer is the pc of the instruction that now does the work, possibly the rewritten
		// previous one, or NO_JUMP when the second instruction left nothing behind to refer to.
		const int32_t pc = EmitInstruction(&builder.fb, c.next.op, c.next.arg1, c.next.arg2);
		const std::string what = std::string(OP_INFO[c.previous.op].name) + " then " + OP_INFO[c.next.op].name;
		EXPECT_EQ(builder.Code(), c.code) << what;
		EXPECT_EQ(builder.fb.stackLevel - 10, c.stackDelta) << what;
		EXPECT_EQ(pc != NO_JUMP, c.nextRemains) << what;
		// A merge can shorten the code as well: PUSHNIL 1 then JMPT leaves none, and pc must go
		// back to 0 with it.
		EXPECT_EQ(builder.fb.pc, int32_t(builder.fb.proto->code.size())) << what;
	}
}

// An open jump list needs no storage of its own: each jump's argument holds the offset to the next
// jump in the list until the real target is known.
TEST(ScriptCodegen, JumpLists)
{
	CCompilerState state;
	SBuilder builder(state.L);
	FunctionBuilder *fb = &builder.fb;
	// Three open jumps chained into one list, then patched to one target.
	int32_t list = NO_JUMP;
	// Appending to an empty list (NO_JUMP) makes the new jump its head; later calls append at the
	// end, so the head stays at pc 0.
	ConcatJumps(fb, &list, EmitJump(fb));
	EmitInstruction(fb, OP_PUSHINT, 1);
	ConcatJumps(fb, &list, EmitInstruction(fb, OP_JMPONT, NO_JUMP));
	ConcatJumps(fb, &list, EmitInstruction(fb, OP_JMPONF, NO_JUMP));
	// Following the chain with next = pc + 1 + argument: 0 + 1 + 1 = 2, then 2 + 1 + 0 = 3, and -1
	// at pc 3 ends it. The offset -1 can serve as the end mark because it would be a jump to
	// itself.
	EXPECT_EQ(list, 0);
	EXPECT_EQ(builder.Code(), "JMP 1; PUSHINT 1; JMPONT 0; JMPONF -1");
	EmitInstruction(fb, OP_PUSHINT, 2);
	// The offsets to target 1 are 1 - (0 + 1) = 0, 1 - (2 + 1) = -2 and 1 - (3 + 1) = -3. The
	// links are overwritten by this, so the list cannot be walked again afterwards.
	PatchList(fb, list, 1);
	// Value-keeping jumps lose their value when patched to a plain target.
	EXPECT_EQ(builder.Code(), "JMP 0; PUSHINT 1; JMPT -2; JMPF -3; PUSHINT 2");

	// A list patched to the current label waits until code follows it.
	SBuilder waiting(state.L);
	fb = &waiting.fb;
	const int32_t jump = EmitJump(fb);
	const int32_t label = GetLabel(fb);
	PatchList(fb, jump, label);
	// The label is the current pc, so the list is only remembered and the jump keeps its open
	// argument.
	EXPECT_EQ(fb->jumpsToLastTarget, jump);
	EXPECT_EQ(waiting.Code(), "JMP -1");
	EmitInstruction(fb, OP_PUSHINT, 3);
	EmitInstruction(fb, OP_POP, 1);
	// A label at a new pc (3) replaces the one at 1. Jumps waiting for the old label must be
	// written by then, here with 1 - (0 + 1) = 0, or their target would be lost.
	GetLabel(fb);
	EXPECT_EQ(waiting.Code(), "JMP 0; PUSHINT 3; POP 1");
	EXPECT_EQ(fb->jumpsToLastTarget, NO_JUMP);
}

// A call is emitted open, wanting all results, and fixed to a count once the surrounding code is
// known to need one.
TEST(ScriptCodegen, SetCallResults)
{
	CCompilerState state;
	SBuilder builder(state.L);
	FunctionBuilder *fb = &builder.fb;
	EmitInstruction(fb, OP_CALL, 3, MULT_RET);
	EXPECT_TRUE(LastIsOpenCall(fb));
	SetCallResults(fb, 2);
	EXPECT_EQ(builder.Code(), "CALL 3 2");
	// Emitting the call left the level at 10; fixing it to two results is what adds them, giving
	// 12.
	EXPECT_EQ(fb->stackLevel, 12);
	// A fixed call and a call behind a jump target are left alone.
	SetCallResults(fb, 1);
	EXPECT_EQ(builder.Code(), "CALL 3 2");
	EmitInstruction(fb, OP_CALL, 4, MULT_RET);
	// The label makes the call a possible jump target, so it no longer counts as the last
	// instruction that may be changed.
	GetLabel(fb);
	EXPECT_FALSE(LastIsOpenCall(fb));
	SetCallResults(fb, 1);
	// MULT_RET shows as 255 in the B argument.
	EXPECT_EQ(builder.Code(), "CALL 3 2; CALL 4 255");
}

// Compiles whole chunks and compares the listing text exactly, so both the chosen instructions and
// the numbering of constants are fixed here.
TEST(ScriptCodegen, Listings)
{
	// To read a jump, add its argument to the following pc: "1 JMPF 2" goes to 1 + 1 + 2 = 4. CALL
	// names the function's stack slot, then the number of results wanted, 0 for a statement.
	// String constants are numbered as the parser meets them, so in "x = a" the x is 0 although
	// its SETGLOBAL comes last.
	struct SCase
	{
		const char *source;
		// In SETTABLE the first number is the table's distance from the top and the second how
		// many values to pop. For "y, t.x = 1, 2" the stack is t, "x", 1, 2. SETTABLE 4 1 stores
		// the 2 and pops just that, SETGLOBAL takes the 1, and POP 2 clears t and "x".
		const char *listing;
	};
	// PUSHNILJMP pushes nil and skips the next instruction. In "x = a < b" a true test jumps to pc
	// 4 and pushes 1, while a false one falls to pc 3, pushes nil and continues at 5. The two
	// large integers mark the limit of PUSHINT: 33554431 still fits its argument, 33554432 becomes
	// a number constant.
	const SCase cases[] = {
		{ "x = -5", "0 PUSHINT -5\n1 SETGLOBAL 0 ; \"x\"\n2 END\n" },
		{ "x = 5.5", "0 PUSHNUM 0 ; 5.5\n1 SETGLOBAL 0 ; \"x\"\n2 END\n" },
		{ "x = -5.5", "0 PUSHNEGNUM 0 ; -5.5\n1 SETGLOBAL 0 ; \"x\"\n2 END\n" },
		{ "x = 33554431", "0 PUSHINT 33554431\n1 SETGLOBAL 0 ; \"x\"\n2 END\n" },
		{ "x = 33554432", "0 PUSHNUM 0 ; 33554432\n1 SETGLOBAL 0 ; \"x\"\n2 END\n" },
		// Three operands joined by one CONCAT; grouped to the left they need two.
		{ "x = a..b..c",
			"0 GETGLOBAL 1 ; \"a\"\n1 GETGLOBAL 2 ; \"b\"\n2 GETGLOBAL 3 ; \"c\"\n3 CONCAT 3\n4 SETGLOBAL 0 ; \"x\"\n5 END\n" },
		{ "x = (a..b)..c",
			"0 GETGLOBAL 1 ; \"a\"\n1 GETGLOBAL 2 ; \"b\"\n2 CONCAT 2\n3 GETGLOBAL 3 ; \"c\"\n4 CONCAT 2\n"
			"5 SETGLOBAL 0 ; \"x\"\n6 END\n" },
		// "^" groups to the right, "-" to the left; unary minus binds looser than "^".
		{ "x = a^b^c",
			"0 GETGLOBAL 1 ; \"a\"\n1 GETGLOBAL 2 ; \"b\"\n2 GETGLOBAL 3 ; \"c\"\n3 POW\n4 POW\n5 SETGLOBAL 0 ; \"x\"\n6 END\n" },
		{ "x = a-b-c",
			"0 GETGLOBAL 1 ; \"a\"\n1 GETGLOBAL 2 ; \"b\"\n2 SUB\n3 GETGLOBAL 3 ; \"c\"\n4 SUB\n5 SETGLOBAL 0 ; \"x\"\n6 END\n" },
		{ "x = -a^2", "0 GETGLOBAL 1 ; \"a\"\n1 PUSHINT 2\n2 POW\n3 MINUS\n4 SETGLOBAL 0 ; \"x\"\n5 END\n" },
		{ "x = a + 1 * 2", "0 GETGLOBAL 1 ; \"a\"\n1 PUSHINT 1\n2 PUSHINT 2\n3 MULT\n4 ADD\n5 SETGLOBAL 0 ; \"x\"\n6 END\n" },
		{ "x = a - 1", "0 GETGLOBAL 1 ; \"a\"\n1 ADDI -1\n2 SETGLOBAL 0 ; \"x\"\n3 END\n" },
		// A returned call becomes a tail call; with another value it does not.
		{ "return f()", "0 GETGLOBAL 0 ; \"f\"\n1 TAILCALL 0 0\n2 END\n" },
		{ "return f(), 1", "0 GETGLOBAL 0 ; \"f\"\n1 CALL 0 1\n2 PUSHINT 1\n3 RETURN 0\n4 END\n" },
		{ "local a return a", "0 PUSHNIL 1\n1 GETLOCAL 0 ; a\n2 RETURN 1\n3 END\n" },
		// A test against nil with "~=" is a JMPF right after the value.
		{ "if a ~= nil then b() end",
			"0 GETGLOBAL 0 ; \"a\"\n1 JMPF 2 ; to 4\n2 GETGLOBAL 1 ; \"b\"\n3 CALL 0 0\n4 END\n" },
		{ "x = a == nil", "0 GETGLOBAL 1 ; \"a\"\n1 NOT\n2 SETGLOBAL 0 ; \"x\"\n3 END\n" },
		{ "if not a then b() end",
			"0 GETGLOBAL 0 ; \"a\"\n1 JMPT 2 ; to 4\n2 GETGLOBAL 1 ; \"b\"\n3 CALL 0 0\n4 END\n" },
		// Constant conditions.
		{ "while 1 do b() end", "0 GETGLOBAL 0 ; \"b\"\n1 CALL 0 0\n2 JMP -3 ; to 0\n3 END\n" },
		{ "if nil then b() end", "0 JMP 2 ; to 3\n1 GETGLOBAL 0 ; \"b\"\n2 CALL 0 0\n3 END\n" },
		{ "x = nil or a", "0 GETGLOBAL 1 ; \"a\"\n1 SETGLOBAL 0 ; \"x\"\n2 END\n" },
		// Values of "and" and "or" ride on value-keeping jumps.
		{ "x = a or b",
			"0 GETGLOBAL 1 ; \"a\"\n1 JMPONT 1 ; to 3\n2 GETGLOBAL 2 ; \"b\"\n3 SETGLOBAL 0 ; \"x\"\n4 END\n" },
		{ "x = a and b or c",
			"0 GETGLOBAL 1 ; \"a\"\n1 JMPF 2 ; to 4\n2 GETGLOBAL 2 ; \"b\"\n3 JMPONT 1 ; to 5\n"
			"4 GETGLOBAL 3 ; \"c\"\n5 SETGLOBAL 0 ; \"x\"\n6 END\n" },
		// The value of a comparison: nil or 1.
		{ "x = a < b",
			"0 GETGLOBAL 1 ; \"a\"\n1 GETGLOBAL 2 ; \"b\"\n2 JMPLT 1 ; to 4\n3 PUSHNILJMP\n4 PUSHINT 1\n"
			"5 SETGLOBAL 0 ; \"x\"\n6 END\n" },
		{ "x = not (a < b)",
			"0 GETGLOBAL 1 ; \"a\"\n1 GETGLOBAL 2 ; \"b\"\n2 JMPGE 1 ; to 4\n3 PUSHNILJMP\n4 PUSHINT 1\n"
			"5 SETGLOBAL 0 ; \"x\"\n6 END\n" },
		// A value reached both with and without a test result: the value jumps
		// over the pushes; the POP after the jump never runs.
		{ "x = a == b and c",
			"0 GETGLOBAL 1 ; \"a\"\n1 GETGLOBAL 2 ; \"b\"\n2 JMPNE 3 ; to 6\n3 GETGLOBAL 3 ; \"c\"\n4 JMP 3 ; to 8\n"
			"5 POP 1\n6 PUSHNILJMP\n7 PUSHINT 1\n8 SETGLOBAL 0 ; \"x\"\n9 END\n" },
		// Table access.
		{ "x = t.y", "0 GETGLOBAL 1 ; \"t\"\n1 GETDOTTED 2 ; \"y\"\n2 SETGLOBAL 0 ; \"x\"\n3 END\n" },
		{ "local k x = t[k]",
			"0 PUSHNIL 1\n1 GETGLOBAL 1 ; \"t\"\n2 GETINDEXED 0 ; k\n3 SETGLOBAL 0 ; \"x\"\n4 END\n" },
		{ "t.x = 1", "0 GETGLOBAL 0 ; \"t\"\n1 PUSHSTRING 1 ; \"x\"\n2 PUSHINT 1\n3 SETTABLE 3 3\n4 END\n" },
		// Multiple assignment: tables and keys stay until the end.
		{ "t.x, y = 1, 2",
			"0 GETGLOBAL 0 ; \"t\"\n1 PUSHSTRING 1 ; \"x\"\n2 PUSHINT 1\n3 PUSHINT 2\n4 SETGLOBAL 2 ; \"y\"\n"
			"5 SETTABLE 3 3\n6 END\n" },
		{ "y, t.x = 1, 2",
			"0 GETGLOBAL 1 ; \"t\"\n1 PUSHSTRING 2 ; \"x\"\n2 PUSHINT 1\n3 PUSHINT 2\n4 SETTABLE 4 1\n"
			"5 SETGLOBAL 0 ; \"y\"\n6 POP 2\n7 END\n" },
		{ "a, b = f()", "0 GETGLOBAL 2 ; \"f\"\n1 CALL 0 2\n2 SETGLOBAL 1 ; \"b\"\n3 SETGLOBAL 0 ; \"a\"\n4 END\n" },
		{ "a = 1, 2", "0 PUSHINT 1\n1 PUSHINT 2\n2 POP 1\n3 SETGLOBAL 0 ; \"a\"\n4 END\n" },
		{ "a, b, c = 1",
			"0 PUSHINT 1\n1 PUSHNIL 2\n2 SETGLOBAL 2 ; \"c\"\n3 SETGLOBAL 1 ; \"b\"\n4 SETGLOBAL 0 ; \"a\"\n5 END\n" },
		{ "local a, b, c", "0 PUSHNIL 3\n1 END\n" },
		{ "local a = f(), g()", "0 GETGLOBAL 0 ; \"f\"\n1 CALL 0 1\n2 GETGLOBAL 1 ; \"g\"\n3 CALL 1 0\n4 END\n" },
		// The last argument keeps all its results.
		{ "f(g())", "0 GETGLOBAL 0 ; \"f\"\n1 GETGLOBAL 1 ; \"g\"\n2 CALL 1 255\n3 CALL 0 0\n4 END\n" },
		// A string argument and a method call with a string argument.
		{ "f(g\"s\")",
			"0 GETGLOBAL 0 ; \"f\"\n1 GETGLOBAL 1 ; \"g\"\n2 PUSHSTRING 2 ; \"s\"\n3 CALL 1 255\n4 CALL 0 0\n5 END\n" },
		{ "f(t:m\"s\")",
			"0 GETGLOBAL 0 ; \"f\"\n1 GETGLOBAL 1 ; \"t\"\n2 PUSHSELF 2 ; \"m\"\n3 PUSHSTRING 3 ; \"s\"\n4 CALL 1 255\n"
			"5 CALL 0 0\n6 END\n" },
		{ "t:m(1)", "0 GETGLOBAL 0 ; \"t\"\n1 PUSHSELF 1 ; \"m\"\n2 PUSHINT 1\n3 CALL 0 0\n4 END\n" },
		// Constructors: list items in groups of 62, record fields in groups of 31.
		{ "x = {}", "0 CREATETABLE 0\n1 SETGLOBAL 0 ; \"x\"\n2 END\n" },
		{ "x = {1, 2; a = 3}",
			"0 CREATETABLE 3\n1 PUSHINT 1\n2 PUSHINT 2\n3 SETLIST 0 2\n4 PUSHSTRING 1 ; \"a\"\n5 PUSHINT 3\n6 SETMAP 1\n"
			"7 SETGLOBAL 0 ; \"x\"\n8 END\n" },
		{ "x = {a = 1, [2] = 3,; 4,}",
			"0 CREATETABLE 3\n1 PUSHSTRING 1 ; \"a\"\n2 PUSHINT 1\n3 PUSHINT 2\n4 PUSHINT 3\n5 SETMAP 2\n6 PUSHINT 4\n"
			"7 SETLIST 0 1\n8 SETGLOBAL 0 ; \"x\"\n9 END\n" },
		{ "x = {;}", "0 CREATETABLE 0\n1 SETGLOBAL 0 ; \"x\"\n2 END\n" },
		// Loops.
		{ "while a do b() end",
			"0 GETGLOBAL 0 ; \"a\"\n1 JMPF 3 ; to 5\n2 GETGLOBAL 1 ; \"b\"\n3 CALL 0 0\n4 JMP -5 ; to 0\n5 END\n" },
		{ "repeat b() until a",
			"0 GETGLOBAL 0 ; \"b\"\n1 CALL 0 0\n2 GETGLOBAL 1 ; \"a\"\n3 JMPF -4 ; to 0\n4 END\n" },
		{ "for i = 1, 10 do x = i end",
			"0 PUSHINT 1\n1 PUSHINT 10\n2 PUSHINT 1\n3 FORPREP 3 ; to 7\n4 GETLOCAL 0 ; i\n5 SETGLOBAL 0 ; \"x\"\n"
			"6 FORLOOP -3 ; to 4\n7 END\n" },
		{ "for i = 1, 10, 2 do end", "0 PUSHINT 1\n1 PUSHINT 10\n2 PUSHINT 2\n3 FORPREP 1 ; to 5\n4 FORLOOP -1 ; to 4\n5 END\n" },
		{ "for k, v in t do x = v end",
			"0 GETGLOBAL 0 ; \"t\"\n1 LFORPREP 3 ; to 5\n2 GETLOCAL 2 ; v\n3 SETGLOBAL 1 ; \"x\"\n"
			"4 LFORLOOP -3 ; to 2\n5 END\n" },
		{ "while a do if b then break end c() end",
			"0 GETGLOBAL 0 ; \"a\"\n1 JMPF 6 ; to 8\n2 GETGLOBAL 1 ; \"b\"\n3 JMPF 1 ; to 5\n4 JMP 3 ; to 8\n"
			"5 GETGLOBAL 2 ; \"c\"\n6 CALL 0 0\n7 JMP -8 ; to 0\n8 END\n" },
		// "break" pops the loop's locals; the PUSHNIL after its jump never runs.
		{ "while a do local x = 1 break end",
			"0 GETGLOBAL 0 ; \"a\"\n1 JMPF 6 ; to 8\n2 PUSHINT 1\n3 POP 1\n4 JMP 3 ; to 8\n5 PUSHNIL 1\n6 POP 1\n"
			"7 JMP -8 ; to 0\n8 END\n" },
		{ "if a then x() elseif b then y() else z() end",
			"0 GETGLOBAL 0 ; \"a\"\n1 JMPF 3 ; to 5\n2 GETGLOBAL 1 ; \"x\"\n3 CALL 0 0\n4 JMP 7 ; to 12\n"
			"5 GETGLOBAL 2 ; \"b\"\n6 JMPF 3 ; to 10\n7 GETGLOBAL 3 ; \"y\"\n8 CALL 0 0\n9 JMP 2 ; to 12\n"
			"10 GETGLOBAL 4 ; \"z\"\n11 CALL 0 0\n12 END\n" },
		{ "do local a = 1 end local b = 2", "0 PUSHINT 1\n1 POP 1\n2 PUSHINT 2\n3 END\n" },
	};
	// One state serves all cases. Constant numbers still start at 0 in each listing, since they
	// index the tables of the chunk's own prototype.
	CCompilerState state;
	for (const SCase &c : cases)
		EXPECT_EQ(state.Listing(c.source, LIST_PC), c.listing) << c.source;
}

// Nested functions are listed after the function that encloses them. RETURN's argument is the slot
// of the first result: a method with self and x returns from slot 2, as the locals fill slots 0
// and 1.
TEST(ScriptCodegen, FunctionsUpvaluesAndMethods)
{
	// An upvalue is copied when the closure is made. In the first listing slot 0 holds a, slots 1
	// and 2 the copy of a and the value of global b, which gives the 3 slots; CLOSURE 0 2 replaces
	// the two copies by the closure.
	CCompilerState state;
	// The enclosing function pushes the upvalues' values, then CLOSURE.
	EXPECT_EQ(state.Listing("local a = 1\nfunction f() return %a, %b end", LIST_PC | LIST_HEADER | LIST_NESTED),
		"function line 0: 0 params, 3 slots, 6 instructions\n"
		"0 PUSHINT 1\n1 GETLOCAL 0 ; a\n2 GETGLOBAL 1 ; \"b\"\n3 CLOSURE 0 2\n4 SETGLOBAL 0 ; \"f\"\n5 END\n"
		"function line 2: 0 params, 2 slots, 4 instructions\n"
		"0 PUSHUPVALUE 0\n1 PUSHUPVALUE 1\n2 RETURN 0\n3 END\n");
	// The same upvalue used twice is one upvalue.
	EXPECT_EQ(state.Listing("function f() return %a .. %a end", LIST_NESTED),
		"GETGLOBAL 1 ; \"a\"\nCLOSURE 0 1\nSETGLOBAL 0 ; \"f\"\nEND\n"
		"PUSHUPVALUE 0\nPUSHUPVALUE 0\nCONCAT 2\nRETURN 0\nEND\n");
	// A method gets "self" as its first parameter.
	EXPECT_EQ(state.Listing("function t:m(x) return self.y + x end", LIST_PC | LIST_HEADER | LIST_NESTED),
		"function line 0: 0 params, 3 slots, 5 instructions\n"
		"0 GETGLOBAL 0 ; \"t\"\n1 PUSHSTRING 1 ; \"m\"\n2 CLOSURE 0 0\n3 SETTABLE 3 3\n4 END\n"
		"function line 1: 2 params, 4 slots, 6 instructions\n"
		"0 GETLOCAL 0 ; self\n1 GETDOTTED 0 ; \"y\"\n2 GETLOCAL 1 ; x\n3 ADD\n4 RETURN 2\n5 END\n");
	// Variable arguments arrive in the hidden local "arg".
	EXPECT_EQ(state.Listing("f = function(a, ...) return arg end", LIST_HEADER | LIST_NESTED),
		"function line 0: 0 params, 1 slots, 3 instructions\nCLOSURE 0 0\nSETGLOBAL 0 ; \"f\"\nEND\n"
		"function line 1: 1 params + ..., 3 slots, 3 instructions\nGETLOCAL 1 ; arg\nRETURN 2\nEND\n");

	Proto *main = state.GetMain("function f(a, b) local c end\nfunction g(...) end");
	ASSERT_NE(main, nullptr);
	// Must hold before the indexing below. The entries are prototype indices in source order,
	// which GetProto resolves.
	ASSERT_EQ(main->nestedProtos.size(), 2u);
	const Proto *f = GetProto(state.L, main->nestedProtos[0]);
	const Proto *g = GetProto(state.L, main->nestedProtos[1]);
	EXPECT_EQ(f->paramCount, 2);
	EXPECT_EQ(f->isVararg, 0);
	EXPECT_EQ(f->lineDefined, 1);
	EXPECT_EQ(g->paramCount, 0);
	EXPECT_EQ(g->isVararg, 1);
	EXPECT_EQ(g->lineDefined, 2);
	// The main function has no defining line, which 0 stands for; real lines start at 1.
	EXPECT_EQ(main->lineDefined, 0);
	EXPECT_EQ(f->completed, 1);
	EXPECT_EQ(main->completed, 1);
	// Local records: name and the instructions where each is in scope.
	ASSERT_EQ(f->localVars.size(), 3u);
	EXPECT_STREQ(f->localVars[2].name->GetText(), "c");
	EXPECT_EQ(f->localVars[0].startPc, 0);
	// The PUSHNIL at pc 0 creates c, so its scope starts at 1, whereas the parameters exist from
	// 0. The end is exclusive: END is at pc 1, hence 2.
	EXPECT_EQ(f->localVars[2].startPc, 1);
	EXPECT_EQ(f->localVars[2].endPc, 2);
	// Hidden names are fixed strings.
	EXPECT_STREQ(g->localVars[0].name->GetText(), "arg");
	EXPECT_EQ(g->localVars[0].name->mark, STRING_MARK_FIXED);
}

TEST(ScriptCodegen, Constants)
{
	CCompilerState state;
	// One string constant however often the string is used.
	Proto *main = state.GetMain("x = 'a' y = 'a' .. 'a' x = x");
	ASSERT_NE(main, nullptr);
	EXPECT_EQ(main->stringConstants.size(), 3u); // x, a, y
	// A number is searched among the last 20 number constants only.
	std::string source = "x = 0.5";
	// Together with the leading 0.5 this makes 21 different constants, at indices 0 to 20.
	for (int i = 1; i <= 20; ++i)
		source += " x = " + std::to_string(i) + ".5";
	// The last 20 are 1.5 to 20.5, so 20.5 is found and reused. 0.5 lies one place too far back
	// and is added a second time at index 21.
	main = state.GetMain(source + " x = 20.5 x = 0.5");
	ASSERT_NE(main, nullptr);
	ASSERT_EQ(main->numberConstants.size(), 22u);
	EXPECT_EQ(main->numberConstants[21], 0.5);
	// 1.5 is the oldest constant still within the 20 searched, so nothing is added.
	main = state.GetMain(source + " x = 1.5");
	ASSERT_NE(main, nullptr);
	EXPECT_EQ(main->numberConstants.size(), 21u);
}

// Pins the largest stack a function may need, from both sides of the limit.
TEST(ScriptCodegen, StackLimit)
{
	CCompilerState state;
	// A call with its function and 250 arguments needs 251 slots.
	auto call = [](int args)
	{
		// Builds a call with that many arguments: call(2) gives "f(1,1)".
		std::string source = "f(";
		for (int i = 0; i < args; ++i)
			source += i == 0 ? "1" : ",1";
		return source + ")";
	};
	const Proto *main = state.GetMain(call(249));
	ASSERT_NE(main, nullptr);
	// 249 arguments and the function itself fill exactly the 250 slots allowed; one more argument
	// is refused at compile time.
	EXPECT_EQ(main->maxStackSize, 250);
	EXPECT_EQ(state.ShortError(call(250)), "function or expression too complex");
}

// Line information is a compact list: an entry of 0 or more is the pc where the next line's code
// starts, and a negative one skips that many lines without code.
TEST(ScriptCodegen, LineInformation)
{
	CCompilerState state;
	// Line 1, two empty lines, line 4: the entry -2 skips lines 2 and 3.
	Proto *main = state.GetMain("x = 1\n\n\ny = 2\n");
	ASSERT_NE(main, nullptr);
	const nstl::vector<int32_t> &lines = main->lineInfo;
	ASSERT_EQ(lines.size(), 4u);
	EXPECT_EQ(lines[0], 0);
	EXPECT_EQ(lines[1], -2);
	EXPECT_EQ(lines[2], 2);
	EXPECT_EQ(lines[3], LINEINFO_END_MARK);
	EXPECT_EQ(state.Listing("x = 1\n\n\ny = 2\n", LIST_LINES),
		"[1] PUSHINT 1\n[1] SETGLOBAL 0 ; \"x\"\n[4] PUSHINT 2\n[4] SETGLOBAL 1 ; \"y\"\n[4] END\n");
	// A skipped first line still counts.
	EXPECT_EQ(state.Listing("#!/bin/script\nx = 1", LIST_LINES), "[2] PUSHINT 1\n[2] SETGLOBAL 0 ; \"x\"\n[2] END\n");
	// A nested function counts from line 0 too.
	main = state.GetMain("\nfunction f()\n\n  return 1\nend");
	ASSERT_NE(main, nullptr);
	const Proto *f = GetProto(state.L, main->nestedProtos[0]);
	EXPECT_EQ(LineOfInstruction(*f, 0), 4);
	EXPECT_EQ(f->lineInfo[0], -3);
	EXPECT_EQ(LineOfInstruction(*main, 0), 5);
}

namespace
{
// RunProtected hands its function a single data pointer, so the arguments for FixJump travel in
// this struct.
struct SFarJump
{
	SBuilder *builder;
	int32_t target;
};

// Run under RunProtected so that an error raised by FixJump comes back as a status instead of
// ending the test. It patches the jump at pc 0.
void FixFarJump(lua_State *, void *data)
{
	SFarJump *job = static_cast<SFarJump *>(data);
	FixJump(&job->builder->fb, 0, job->target);
}
} // namespace

// The offset counts from the instruction after the jump, so a jump at pc 0 reaches target MAXARG_S
// + 1 with offset MAXARG_S. Nothing needs to exist at the targets, as only the distance is
// checked.
TEST(ScriptCodegen, JumpRange)
{
	CCompilerState state;
	SBuilder builder(state.L);
	EmitJump(&builder.fb);
	SFarJump nearest{ &builder, MAXARG_S + 1 };
	EXPECT_EQ(RunProtected(state.L, FixFarJump, &nearest), LUA_OK);
	EXPECT_EQ(GetArgS(builder.fb.proto->code[0]), MAXARG_S);
	// The offset would be MAXARG_S + 1. The argument field could still hold it, but jumps are
	// limited to the symmetric range.
	SFarJump tooFar{ &builder, MAXARG_S + 2 };
	EXPECT_EQ(RunProtected(state.L, FixFarJump, &tooFar), LUA_ERRRUN);
	EXPECT_EQ(state.LastMessage(), "control structure too long;\n  last token read: `<eof>' at line 1 in builder");
	// Backwards the extra one counts against the jump: -MAXARG_S - (0 + 1) is one below the lowest
	// offset allowed.
	SFarJump backwards{ &builder, -MAXARG_S };
	EXPECT_EQ(RunProtected(state.L, FixFarJump, &backwards), LUA_ERRRUN);
}
