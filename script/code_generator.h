#pragma once
// The code generator of the script compiler. The parser drives one
// FunctionBuilder per function being compiled; the builder appends
// instructions to the function's prototype with a few peephole rewrites of
// the previous instruction, keeps the constant tables, the compile-time stack
// level and the line information, and builds and patches jump lists (a list
// is chained through the offsets of its jump instructions).
#include <cstdint>

#include "script/instruction_format.h"

namespace NScript
{
struct lua_State;
struct Proto;
struct TString;
struct Lexer;

constexpr int32_t MAX_UPVALUES = 32;
constexpr int32_t MAX_LOCALS = 200;
constexpr int32_t MAX_PARAMS = 100;
constexpr int32_t MAX_ASSIGN_TARGETS = 254;
// Number constants searched for an equal one before a new one is added.
constexpr int32_t NUMBER_LOOKBACK = 20;

enum EExpKind : int32_t
{
	EXP_GLOBAL,  // index: string constant of the name
	EXP_LOCAL,   // index: local slot
	EXP_INDEXED, // table and key already on the stack
	EXP_VALUE,   // value on the stack (or an open call, or a pending jump)
};

// An expression being compiled. A value may carry lists of jumps taken when
// it is true and when it is false; when the last instruction emitted is a
// conditional jump, that jump is the expression's pending test (taken when
// the expression is true).
struct ExpDesc
{
	EExpKind kind = EXP_VALUE;
	int32_t index = 0;
	int32_t trueList = NO_JUMP;
	int32_t falseList = NO_JUMP;
};

// A loop that "break" can leave.
struct SBreakBlock
{
	SBreakBlock *previous = nullptr;
	int32_t breakList = NO_JUMP;
	int32_t stackLevel = 0;
};

struct FunctionBuilder
{
	Proto *proto = nullptr;
	int32_t protoIndex = -1;
	FunctionBuilder *enclosing = nullptr;
	Lexer *lexer = nullptr;
	lua_State *L = nullptr;
	int32_t pc = 0;                     // instructions so far
	int32_t lastTarget = 0;             // pc of the last jump target
	int32_t jumpsToLastTarget = NO_JUMP; // patched once code follows the target
	int16_t stackLevel = 0;
	int16_t activeLocalCount = 0;
	int16_t upvalueCount = 0;
	ExpDesc upvalues[MAX_UPVALUES];
	int32_t activeLocals[MAX_LOCALS];   // index of each active local's record in the prototype
	SBreakBlock *breakBlock = nullptr;
	int32_t lastLine = 0;
};

enum EBinaryOp : int32_t
{
	OPR_ADD,
	OPR_SUB,
	OPR_MULT,
	OPR_DIV,
	OPR_POW,
	OPR_CONCAT,
	OPR_NE,
	OPR_EQ,
	OPR_LT,
	OPR_LE,
	OPR_GT,
	OPR_GE,
	OPR_AND,
	OPR_OR,
	OPR_NOBINOPR,
};

enum EUnaryOp : int32_t
{
	OPR_MINUS,
	OPR_NOT,
	OPR_NOUNOPR,
};

// Appends an instruction (or folds it into the previous one); the pc of the
// instruction that carries it, or NO_JUMP when nothing remains of it.
int32_t EmitInstruction(FunctionBuilder *fb, EOpCode op, int32_t arg1 = 0, int32_t arg2 = 0);
// Changes the compile-time stack level; fails above MAX_STACK.
void AdjustStack(FunctionBuilder *fb, int32_t delta);
// Emits POP n (n > 0) or PUSHNIL -n (n < 0).
void EmitStackAdjust(FunctionBuilder *fb, int32_t n);
// An open JMP.
int32_t EmitJump(FunctionBuilder *fb);

int32_t StringConstant(FunctionBuilder *fb, TString *text);
void EmitString(FunctionBuilder *fb, TString *text);
void EmitNumber(FunctionBuilder *fb, double number);

int32_t GetLabel(FunctionBuilder *fb);
void PatchList(FunctionBuilder *fb, int32_t list, int32_t target);
void ConcatJumps(FunctionBuilder *fb, int32_t *list, int32_t jump);
void FixJump(FunctionBuilder *fb, int32_t pc, int32_t target);

// Whether the last instruction is a call that keeps all its results.
bool LastIsOpenCall(FunctionBuilder *fb);
void SetCallResults(FunctionBuilder *fb, int32_t results);

void ToStack(FunctionBuilder *fb, ExpDesc *e, bool onlyOne);
void GoIfTrue(FunctionBuilder *fb, ExpDesc *e, bool keepValue);
void GoIfFalse(FunctionBuilder *fb, ExpDesc *e, bool keepValue);
void StoreVariable(FunctionBuilder *fb, const ExpDesc *e);
void PrefixOp(FunctionBuilder *fb, EUnaryOp op, ExpDesc *e);
void InfixOp(FunctionBuilder *fb, EBinaryOp op, ExpDesc *e);
void PostfixOp(FunctionBuilder *fb, EBinaryOp op, ExpDesc *e1, ExpDesc *e2);
} // namespace NScript
