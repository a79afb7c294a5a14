#pragma once
// The instruction set shared by the script compiler and the interpreter.
// An instruction is one 32-bit word: the opcode in bits 0-5 and either no
// argument, an unsigned 26-bit U in bits 6-31, the same bits read as a signed
// S (U - MAXARG_S), or the pair B (bits 6-14) and A (bits 15-31). Compiled
// code is stored in saved games, so the encoding never changes.
#include <cstdint>

namespace NScript
{
using Instruction = uint32_t;

enum EOpCode : int
{
	OP_END = 0,
	OP_RETURN = 1,
	OP_CALL = 2,
	OP_TAILCALL = 3,
	OP_PUSHNIL = 4,
	OP_POP = 5,
	OP_PUSHINT = 6,
	OP_PUSHSTRING = 7,
	OP_PUSHNUM = 8,
	OP_PUSHNEGNUM = 9,
	OP_PUSHUPVALUE = 10,
	OP_GETLOCAL = 11,
	OP_GETGLOBAL = 12,
	OP_GETTABLE = 13,
	OP_GETDOTTED = 14,
	OP_GETINDEXED = 15,
	OP_PUSHSELF = 16,
	OP_CREATETABLE = 17,
	OP_SETLOCAL = 18,
	OP_SETGLOBAL = 19,
	OP_SETTABLE = 20,
	OP_SETLIST = 21,
	OP_SETMAP = 22,
	OP_ADD = 23,
	OP_ADDI = 24,
	OP_SUB = 25,
	OP_MULT = 26,
	OP_DIV = 27,
	OP_POW = 28,
	OP_CONCAT = 29,
	OP_MINUS = 30,
	OP_NOT = 31,
	OP_JMPNE = 32,
	OP_JMPEQ = 33,
	OP_JMPLT = 34,
	OP_JMPLE = 35,
	OP_JMPGT = 36,
	OP_JMPGE = 37,
	OP_JMPT = 38,
	OP_JMPF = 39,
	OP_JMPONT = 40,
	OP_JMPONF = 41,
	OP_JMP = 42,
	OP_PUSHNILJMP = 43,
	OP_FORPREP = 44,
	OP_FORLOOP = 45,
	OP_LFORPREP = 46,
	OP_LFORLOOP = 47,
	OP_CLOSURE = 48,
};
constexpr int NUM_OPCODES = 49;

// Field layout.
constexpr int SIZE_OP = 6;
constexpr int SIZE_U = 26;
constexpr int SIZE_B = 9;
constexpr int SIZE_A = 17;
constexpr int POS_U = SIZE_OP;
constexpr int POS_B = SIZE_OP;
constexpr int POS_A = SIZE_OP + SIZE_B;

// Operand limits.
constexpr int MAXARG_U = (1 << SIZE_U) - 1;  // 67108863
constexpr int MAXARG_S = MAXARG_U >> 1;      // 33554431; S spans -MAXARG_S .. MAXARG_S + 1
constexpr int MAXARG_A = (1 << SIZE_A) - 1;  // 131071
constexpr int MAXARG_B = (1 << SIZE_B) - 1;  // 511

// An open jump (S = -1), also the end of a jump list.
constexpr int NO_JUMP = -1;
// B of CALL (and of TAILCALL's call) meaning "keep every result".
constexpr int MULT_RET = 255;
// Highest stack level a function may reach.
constexpr int MAX_STACK = 250;
// Table constructors store list items in groups of this many (SETLIST A
// is the group number: item j of group A goes to key A * LFIELDS_PER_FLUSH + j)
// and record fields in groups of RFIELDS_PER_FLUSH (SETMAP U).
constexpr int LFIELDS_PER_FLUSH = 62;
constexpr int RFIELDS_PER_FLUSH = LFIELDS_PER_FLUSH / 2;

// Taking instructions apart.
constexpr EOpCode GetOpCode(Instruction i) { return EOpCode(i & ((1u << SIZE_OP) - 1)); }
constexpr int GetArgU(Instruction i) { return int(i >> POS_U); }
constexpr int GetArgS(Instruction i) { return int(i >> POS_U) - MAXARG_S; }
constexpr int GetArgA(Instruction i) { return int(i >> POS_A); }
constexpr int GetArgB(Instruction i) { return int((i >> POS_B) & uint32_t(MAXARG_B)); }

// Building instructions. Arguments are not range-checked: the compiler's
// limits keep them inside their fields.
constexpr Instruction CreateOp0(EOpCode o) { return Instruction(o); }
constexpr Instruction CreateU(EOpCode o, int u) { return Instruction(o) | (Instruction(u) << POS_U); }
constexpr Instruction CreateS(EOpCode o, int s) { return CreateU(o, s + MAXARG_S); }
constexpr Instruction CreateAB(EOpCode o, int a, int b)
{
	return Instruction(o) | (Instruction(a) << POS_A) | (Instruction(b) << POS_B);
}

// Changing one field in place.
constexpr Instruction SetOpCode(Instruction i, EOpCode o) { return (i & ~((1u << SIZE_OP) - 1)) | Instruction(o); }
constexpr Instruction SetArgU(Instruction i, int u) { return (i & ((1u << POS_U) - 1)) | (Instruction(u) << POS_U); }
constexpr Instruction SetArgS(Instruction i, int s) { return SetArgU(i, s + MAXARG_S); }
constexpr Instruction SetArgA(Instruction i, int a)
{
	return (i & ((1u << POS_A) - 1)) | (Instruction(a) << POS_A);
}
constexpr Instruction SetArgB(Instruction i, int b)
{
	return (i & ~(Instruction(MAXARG_B) << POS_B)) | (Instruction(b) << POS_B);
}

enum EOpMode : int8_t
{
	OPMODE_NONE,
	OPMODE_U,
	OPMODE_S,
	OPMODE_AB,
};

// Per-opcode facts: the name used in listings, the argument mode and the
// fixed stack effect (push, pop). Opcodes whose effect depends on their
// arguments are marked variable; their effect is given by StackDelta.
struct SOpInfo
{
	const char *name;
	EOpMode mode;
	int8_t push;
	int8_t pop;
	bool variable;
};

inline constexpr SOpInfo OP_INFO[NUM_OPCODES] = {
	{ "END", OPMODE_NONE, 0, 0, false },
	{ "RETURN", OPMODE_U, 0, 0, false },
	{ "CALL", OPMODE_AB, 0, 0, false },
	{ "TAILCALL", OPMODE_AB, 0, 0, false },
	{ "PUSHNIL", OPMODE_U, 0, 0, true },
	{ "POP", OPMODE_U, 0, 0, true },
	{ "PUSHINT", OPMODE_S, 1, 0, false },
	{ "PUSHSTRING", OPMODE_U, 1, 0, false },
	{ "PUSHNUM", OPMODE_U, 1, 0, false },
	{ "PUSHNEGNUM", OPMODE_U, 1, 0, false },
	{ "PUSHUPVALUE", OPMODE_U, 1, 0, false },
	{ "GETLOCAL", OPMODE_U, 1, 0, false },
	{ "GETGLOBAL", OPMODE_U, 1, 0, false },
	{ "GETTABLE", OPMODE_NONE, 1, 2, false },
	{ "GETDOTTED", OPMODE_U, 1, 1, false },
	{ "GETINDEXED", OPMODE_U, 1, 1, false },
	{ "PUSHSELF", OPMODE_U, 2, 1, false },
	{ "CREATETABLE", OPMODE_U, 1, 0, false },
	{ "SETLOCAL", OPMODE_U, 0, 1, false },
	{ "SETGLOBAL", OPMODE_U, 0, 1, false },
	{ "SETTABLE", OPMODE_AB, 0, 0, true },
	{ "SETLIST", OPMODE_AB, 0, 0, true },
	{ "SETMAP", OPMODE_U, 0, 0, true },
	{ "ADD", OPMODE_NONE, 1, 2, false },
	{ "ADDI", OPMODE_S, 1, 1, false },
	{ "SUB", OPMODE_NONE, 1, 2, false },
	{ "MULT", OPMODE_NONE, 1, 2, false },
	{ "DIV", OPMODE_NONE, 1, 2, false },
	{ "POW", OPMODE_NONE, 1, 2, false },
	{ "CONCAT", OPMODE_U, 0, 0, true },
	{ "MINUS", OPMODE_NONE, 1, 1, false },
	{ "NOT", OPMODE_NONE, 1, 1, false },
	{ "JMPNE", OPMODE_S, 0, 2, false },
	{ "JMPEQ", OPMODE_S, 0, 2, false },
	{ "JMPLT", OPMODE_S, 0, 2, false },
	{ "JMPLE", OPMODE_S, 0, 2, false },
	{ "JMPGT", OPMODE_S, 0, 2, false },
	{ "JMPGE", OPMODE_S, 0, 2, false },
	{ "JMPT", OPMODE_S, 0, 1, false },
	{ "JMPF", OPMODE_S, 0, 1, false },
	{ "JMPONT", OPMODE_S, 0, 1, false },
	{ "JMPONF", OPMODE_S, 0, 1, false },
	{ "JMP", OPMODE_S, 0, 0, false },
	{ "PUSHNILJMP", OPMODE_NONE, 0, 0, false },
	{ "FORPREP", OPMODE_S, 0, 0, false },
	{ "FORLOOP", OPMODE_S, 0, 3, false },
	{ "LFORPREP", OPMODE_S, 2, 0, false },
	{ "LFORLOOP", OPMODE_S, 0, 3, false },
	{ "CLOSURE", OPMODE_AB, 0, 0, true },
};

// The compile-time stack effect of an instruction with arguments
// arg1 (U, S or A) and arg2 (B).
constexpr int StackDelta(EOpCode o, int arg1, int arg2)
{
	switch (o)
	{
	case OP_PUSHNIL:
		return arg1;
	case OP_POP:
		return -arg1;
	case OP_SETTABLE:
	case OP_SETLIST:
		return -arg2;
	case OP_SETMAP:
		return -2 * arg1;
	case OP_CONCAT:
		return 1 - arg1;
	case OP_CLOSURE:
		return 1 - arg2;
	default:
		return OP_INFO[o].push - OP_INFO[o].pop;
	}
}

// JMPNE .. JMP carry a jump offset in S (relative to the next instruction).
constexpr bool IsJumpOp(EOpCode o) { return o >= OP_JMPNE && o <= OP_JMP; }
} // namespace NScript
