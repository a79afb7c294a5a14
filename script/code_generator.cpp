#include "script/code_generator.h"

#include "script/lexer.h"
#include "script/script_proto.h"

namespace NScript
{
namespace
{
// The instruction a new one may be combined with: the last one, unless
// something jumps to the current position (no rewrite looks across a jump
// target).
Instruction PreviousInstruction(const FunctionBuilder *fb)
{
	if (fb->pc > fb->lastTarget)
		return fb->proto->code[fb->pc - 1];
	return CreateOp0(OP_END);
}

// The last instruction emitted, END when there is none.
Instruction LastInstruction(const FunctionBuilder *fb)
{
	return fb->pc > 0 ? fb->proto->code[fb->pc - 1] : CreateOp0(OP_END);
}

bool LastIsJump(const FunctionBuilder *fb) { return IsJumpOp(GetOpCode(LastInstruction(fb))); }

void SaveLineInfo(FunctionBuilder *fb)
{
	const int32_t line = fb->lexer->lastLine;
	if (line > fb->lastLine)
	{
		if (line - fb->lastLine > 1)
			fb->proto->lineInfo.push_back(-(line - (fb->lastLine + 1)));
		fb->proto->lineInfo.push_back(fb->pc);
		fb->lastLine = line;
	}
}

Instruction Encode(EOpCode op, int32_t arg1, int32_t arg2)
{
	switch (OP_INFO[op].mode)
	{
	case OPMODE_U:
		return CreateU(op, arg1);
	case OPMODE_S:
		return CreateS(op, arg1);
	case OPMODE_AB:
		return CreateAB(op, arg1, arg2);
	default:
		return CreateOp0(op);
	}
}

// Drops the previous instruction (a constant whose test is decided at
// compile time): the code shrinks and so does the stack.
int32_t RemovePrevious(FunctionBuilder *fb)
{
	--fb->pc;
	fb->proto->code.pop_back();
	AdjustStack(fb, -1);
	return NO_JUMP;
}

// The destination of the jump at pc, or NO_JUMP at the end of its list.
int32_t GetJump(const FunctionBuilder *fb, int32_t pc)
{
	const int32_t offset = GetArgS(fb->proto->code[pc]);
	return offset == NO_JUMP ? NO_JUMP : pc + 1 + offset;
}

// Fixes every jump of a list to target, except jumps of the value-keeping
// form keepOp, which go to keepTarget with their value. Value-keeping jumps
// that lose their value become plain tests.
void PatchListAux(FunctionBuilder *fb, int32_t list, int32_t target, EOpCode keepOp, int32_t keepTarget)
{
	while (list != NO_JUMP)
	{
		const int32_t next = GetJump(fb, list);
		const EOpCode op = GetOpCode(fb->proto->code[list]);
		if (op == keepOp)
			FixJump(fb, list, keepTarget);
		else
		{
			FixJump(fb, list, target);
			Instruction &i = fb->proto->code[list];
			if (op == OP_JMPONT)
				i = SetOpCode(i, OP_JMPT);
			else if (op == OP_JMPONF)
				i = SetOpCode(i, OP_JMPF);
		}
		list = next;
	}
}

// Whether a list holds a jump other than the value-keeping form keepOp.
bool NeedsValue(const FunctionBuilder *fb, int32_t list, EOpCode keepOp)
{
	for (; list != NO_JUMP; list = GetJump(fb, list))
		if (GetOpCode(fb->proto->code[list]) != keepOp)
			return true;
	return false;
}

EOpCode InvertJump(EOpCode op)
{
	switch (op)
	{
	case OP_JMPNE: return OP_JMPEQ;
	case OP_JMPEQ: return OP_JMPNE;
	case OP_JMPLT: return OP_JMPGE;
	case OP_JMPLE: return OP_JMPGT;
	case OP_JMPGT: return OP_JMPLE;
	case OP_JMPGE: return OP_JMPLT;
	case OP_JMPT:
	case OP_JMPONT: return OP_JMPF;
	case OP_JMPF:
	case OP_JMPONF: return OP_JMPT;
	default: return op; // an unconditional JMP is never an expression's pending test
	}
}

// Emits the code that reads a variable; false when the expression already
// was a value.
bool Discharge(FunctionBuilder *fb, ExpDesc *e)
{
	switch (e->kind)
	{
	case EXP_LOCAL:
		EmitInstruction(fb, OP_GETLOCAL, e->index);
		break;
	case EXP_GLOBAL:
		EmitInstruction(fb, OP_GETGLOBAL, e->index);
		break;
	case EXP_INDEXED:
		EmitInstruction(fb, OP_GETTABLE);
		break;
	case EXP_VALUE:
		return false;
	}
	e->kind = EXP_VALUE;
	e->trueList = NO_JUMP;
	e->falseList = NO_JUMP;
	return true;
}

// Discharges, and makes an open call give one result (an expression with
// jumps was discharged before its jumps were made).
void DischargeOne(FunctionBuilder *fb, ExpDesc *e)
{
	Discharge(fb, e);
	if (e->trueList == NO_JUMP && e->falseList == NO_JUMP)
		SetCallResults(fb, 1);
}

// Continues when the expression is true (invert) or false, jumping otherwise.
void TestAndGo(FunctionBuilder *fb, ExpDesc *e, bool goIfTrue, EOpCode jumpOp)
{
	int32_t *jumpList = goIfTrue ? &e->falseList : &e->trueList;
	int32_t *fallList = goIfTrue ? &e->trueList : &e->falseList;
	DischargeOne(fb, e);
	int32_t jump;
	if (LastIsJump(fb))
	{
		// The pending test jumps when the expression is true.
		jump = fb->pc - 1;
		if (goIfTrue)
		{
			Instruction &i = fb->proto->code[jump];
			i = SetOpCode(i, InvertJump(GetOpCode(i)));
		}
	}
	else
		jump = EmitInstruction(fb, jumpOp, NO_JUMP);
	ConcatJumps(fb, jumpList, jump);
	PatchList(fb, *fallList, GetLabel(fb));
	*fallList = NO_JUMP;
}

// An instruction that may be a jump target.
int32_t EmitLabelled(FunctionBuilder *fb, EOpCode op, int32_t arg)
{
	GetLabel(fb);
	return EmitInstruction(fb, op, arg);
}
} // namespace

void AdjustStack(FunctionBuilder *fb, int32_t delta)
{
	fb->stackLevel = int16_t(fb->stackLevel + delta);
	if (fb->stackLevel > fb->proto->maxStackSize)
	{
		if (fb->stackLevel > MAX_STACK)
			LexError(fb->lexer, "function or expression too complex", fb->lexer->t.token);
		fb->proto->maxStackSize = fb->stackLevel;
	}
}

int32_t EmitInstruction(FunctionBuilder *fb, EOpCode op, int32_t arg1, int32_t arg2)
{
	Instruction previous = PreviousInstruction(fb);
	const EOpCode previousOp = GetOpCode(previous);
	const bool afterNil = previous == CreateU(OP_PUSHNIL, 1);
	int32_t delta = StackDelta(op, arg1, arg2);
	bool rewritten = true;
	switch (op)
	{
	case OP_RETURN:
		if (previousOp == OP_CALL && GetArgB(previous) == MULT_RET)
			previous = CreateAB(OP_TAILCALL, GetArgA(previous), arg1);
		else
			rewritten = false;
		break;
	case OP_PUSHNIL:
		if (arg1 == 0)
			return NO_JUMP;
		if (previousOp == OP_PUSHNIL)
			previous = SetArgU(previous, GetArgU(previous) + arg1);
		else
			rewritten = false;
		break;
	case OP_POP:
		if (arg1 == 0)
			return NO_JUMP;
		if (previousOp == OP_SETTABLE)
			previous = SetArgB(previous, GetArgB(previous) + arg1);
		else
			rewritten = false;
		break;
	case OP_GETTABLE:
		if (previousOp == OP_PUSHSTRING)
			previous = CreateU(OP_GETDOTTED, GetArgU(previous));
		else if (previousOp == OP_GETLOCAL)
			previous = CreateU(OP_GETINDEXED, GetArgU(previous));
		else
			rewritten = false;
		break;
	case OP_SETLIST:
		if (arg2 == 0)
			return NO_JUMP;
		rewritten = false;
		break;
	case OP_SETMAP:
		if (arg1 == 0)
			return NO_JUMP;
		rewritten = false;
		break;
	case OP_ADD:
		if (previousOp == OP_PUSHINT)
			previous = CreateS(OP_ADDI, GetArgS(previous));
		else
			rewritten = false;
		break;
	case OP_SUB:
		if (previousOp == OP_PUSHINT)
			previous = CreateS(OP_ADDI, -GetArgS(previous));
		else
			rewritten = false;
		break;
	case OP_CONCAT:
		if (previousOp == OP_CONCAT)
			previous = SetArgU(previous, GetArgU(previous) + 1);
		else
			rewritten = false;
		break;
	case OP_MINUS:
		if (previousOp == OP_PUSHINT)
			previous = CreateS(OP_PUSHINT, -GetArgS(previous));
		else if (previousOp == OP_PUSHNUM)
			previous = CreateU(OP_PUSHNEGNUM, GetArgU(previous));
		else
			rewritten = false;
		break;
	case OP_JMPNE:
		if (afterNil) // a ~= nil
			previous = CreateS(OP_JMPT, NO_JUMP);
		else
			rewritten = false;
		break;
	case OP_JMPEQ:
		if (afterNil) // a == nil
		{
			previous = CreateOp0(OP_NOT);
			delta = -1; // undoes the PUSHNIL
		}
		else
			rewritten = false;
		break;
	case OP_JMPT:
	case OP_JMPONT:
		if (afterNil) // nil never jumps
			return RemovePrevious(fb);
		if (op == OP_JMPT && previousOp == OP_PUSHINT) // a number always jumps
			previous = CreateS(OP_JMP, NO_JUMP);
		else if (previousOp == OP_NOT)
			previous = CreateS(OP_JMPF, NO_JUMP);
		else
			rewritten = false;
		break;
	case OP_JMPF:
	case OP_JMPONF:
		if (afterNil) // nil always jumps
			previous = CreateS(OP_JMP, NO_JUMP);
		else if (previousOp == OP_PUSHINT) // a number never jumps
			return RemovePrevious(fb);
		else if (previousOp == OP_NOT)
			previous = CreateS(OP_JMPT, NO_JUMP);
		else
			rewritten = false;
		break;
	default:
		rewritten = false;
		break;
	}
	AdjustStack(fb, delta);
	if (rewritten)
	{
		fb->proto->code[fb->pc - 1] = previous;
		return fb->pc - 1;
	}
	SaveLineInfo(fb);
	fb->proto->code.push_back(Encode(op, arg1, arg2));
	return fb->pc++;
}

void EmitStackAdjust(FunctionBuilder *fb, int32_t n)
{
	if (n > 0)
		EmitInstruction(fb, OP_POP, n);
	else
		EmitInstruction(fb, OP_PUSHNIL, -n);
}

int32_t EmitJump(FunctionBuilder *fb) { return EmitInstruction(fb, OP_JMP, NO_JUMP); }

int32_t StringConstant(FunctionBuilder *fb, TString *text)
{
	// Strings are interned, so equal texts are the same record.
	nstl::vector<TString *> &strings = fb->proto->stringConstants;
	for (size_t i = 0; i < strings.size(); ++i)
		if (strings[i] == text)
			return int32_t(i);
	strings.push_back(text);
	return int32_t(strings.size() - 1);
}

void EmitString(FunctionBuilder *fb, TString *text) { EmitInstruction(fb, OP_PUSHSTRING, StringConstant(fb, text)); }

void EmitNumber(FunctionBuilder *fb, double number)
{
	if (number <= double(MAXARG_S) && number >= -double(MAXARG_S) && number == double(int32_t(number)))
	{
		EmitInstruction(fb, OP_PUSHINT, int32_t(number));
		return;
	}
	nstl::vector<double> &numbers = fb->proto->numberConstants;
	const int32_t count = int32_t(numbers.size());
	const int32_t lowest = count < NUMBER_LOOKBACK ? 0 : count - NUMBER_LOOKBACK;
	for (int32_t i = count - 1; i >= lowest; --i)
	{
		if (numbers[i] == number)
		{
			EmitInstruction(fb, OP_PUSHNUM, i);
			return;
		}
	}
	numbers.push_back(number);
	EmitInstruction(fb, OP_PUSHNUM, count);
}

void FixJump(FunctionBuilder *fb, int32_t pc, int32_t target)
{
	Instruction &jump = fb->proto->code[pc];
	if (target == NO_JUMP)
	{
		jump = SetArgS(jump, NO_JUMP);
		return;
	}
	const int32_t offset = target - (pc + 1);
	if (offset > MAXARG_S || offset < -MAXARG_S)
		LexError(fb->lexer, "control structure too long", fb->lexer->t.token);
	jump = SetArgS(jump, offset);
}

int32_t GetLabel(FunctionBuilder *fb)
{
	if (fb->pc != fb->lastTarget)
	{
		// Code follows the old target now, so the jumps kept waiting for it
		// can be fixed.
		const int32_t oldTarget = fb->lastTarget;
		fb->lastTarget = fb->pc;
		PatchList(fb, fb->jumpsToLastTarget, oldTarget);
		fb->jumpsToLastTarget = NO_JUMP;
	}
	return fb->pc;
}

void PatchList(FunctionBuilder *fb, int32_t list, int32_t target)
{
	if (target == fb->lastTarget)
		ConcatJumps(fb, &fb->jumpsToLastTarget, list);
	else
		PatchListAux(fb, list, target, OP_END, 0);
}

void ConcatJumps(FunctionBuilder *fb, int32_t *list, int32_t jump)
{
	if (jump == NO_JUMP)
		return;
	if (*list == NO_JUMP)
	{
		*list = jump;
		return;
	}
	int32_t last = *list;
	for (int32_t next = GetJump(fb, last); next != NO_JUMP; next = GetJump(fb, last))
		last = next;
	FixJump(fb, last, jump);
}

bool LastIsOpenCall(FunctionBuilder *fb)
{
	const Instruction i = PreviousInstruction(fb);
	return GetOpCode(i) == OP_CALL && GetArgB(i) == MULT_RET;
}

void SetCallResults(FunctionBuilder *fb, int32_t results)
{
	if (!LastIsOpenCall(fb))
		return;
	Instruction &i = fb->proto->code[fb->pc - 1];
	i = SetArgB(i, results);
	AdjustStack(fb, results);
}

void ToStack(FunctionBuilder *fb, ExpDesc *e, bool onlyOne)
{
	if (Discharge(fb, e))
		return;
	const bool lastIsJump = LastIsJump(fb);
	if (!lastIsJump && e->trueList == NO_JUMP && e->falseList == NO_JUMP)
	{
		if (onlyOne)
			SetCallResults(fb, 1);
		return;
	}
	// The expression ends in jumps: make its value nil (false) or 1 (true)
	// where the jumps did not keep one.
	int32_t pushNil = NO_JUMP;
	int32_t pushOne = NO_JUMP;
	if (lastIsJump || NeedsValue(fb, e->falseList, OP_JMPONF) || NeedsValue(fb, e->trueList, OP_JMPONT))
	{
		int32_t skipValues = NO_JUMP;
		if (lastIsJump)
			ConcatJumps(fb, &e->trueList, fb->pc - 1);
		else
		{
			// The value already on the stack jumps over both pushes. The
			// paths that reach the pushes have no value on the stack, so the
			// level goes back by one (a POP that never runs keeps the code
			// consistent with the level).
			skipValues = EmitLabelled(fb, OP_JMP, NO_JUMP);
			EmitStackAdjust(fb, 1);
		}
		pushNil = EmitLabelled(fb, OP_PUSHNILJMP, 0);
		pushOne = EmitLabelled(fb, OP_PUSHINT, 1);
		PatchList(fb, skipValues, GetLabel(fb));
	}
	const int32_t end = GetLabel(fb);
	PatchListAux(fb, e->falseList, pushNil, OP_JMPONF, end);
	PatchListAux(fb, e->trueList, pushOne, OP_JMPONT, end);
	e->falseList = NO_JUMP;
	e->trueList = NO_JUMP;
}

void GoIfTrue(FunctionBuilder *fb, ExpDesc *e, bool keepValue)
{
	TestAndGo(fb, e, true, keepValue ? OP_JMPONF : OP_JMPF);
}

void GoIfFalse(FunctionBuilder *fb, ExpDesc *e, bool keepValue)
{
	TestAndGo(fb, e, false, keepValue ? OP_JMPONT : OP_JMPT);
}

void StoreVariable(FunctionBuilder *fb, const ExpDesc *e)
{
	switch (e->kind)
	{
	case EXP_LOCAL:
		EmitInstruction(fb, OP_SETLOCAL, e->index);
		break;
	case EXP_GLOBAL:
		EmitInstruction(fb, OP_SETGLOBAL, e->index);
		break;
	case EXP_INDEXED:
		// The table is below the key and the value; all three go.
		EmitInstruction(fb, OP_SETTABLE, 3, 3);
		break;
	case EXP_VALUE:
		break; // the parser never stores into a value
	}
}

void PrefixOp(FunctionBuilder *fb, EUnaryOp op, ExpDesc *e)
{
	if (op == OPR_MINUS)
	{
		ToStack(fb, e, true);
		EmitInstruction(fb, OP_MINUS);
		return;
	}
	DischargeOne(fb, e);
	if (LastIsJump(fb))
	{
		Instruction &i = fb->proto->code[fb->pc - 1];
		i = SetOpCode(i, InvertJump(GetOpCode(i)));
	}
	else
		EmitInstruction(fb, OP_NOT);
	const int32_t list = e->falseList;
	e->falseList = e->trueList;
	e->trueList = list;
}

void InfixOp(FunctionBuilder *fb, EBinaryOp op, ExpDesc *e)
{
	if (op == OPR_AND)
		GoIfTrue(fb, e, true);
	else if (op == OPR_OR)
		GoIfFalse(fb, e, true);
	else
		ToStack(fb, e, true);
}

void PostfixOp(FunctionBuilder *fb, EBinaryOp op, ExpDesc *e1, ExpDesc *e2)
{
	static const struct
	{
		EOpCode op;
		int32_t arg;
	} CODES[] = {
		{ OP_ADD, 0 }, { OP_SUB, 0 }, { OP_MULT, 0 }, { OP_DIV, 0 }, { OP_POW, 0 }, { OP_CONCAT, 2 },
		{ OP_JMPNE, NO_JUMP }, { OP_JMPEQ, NO_JUMP }, { OP_JMPLT, NO_JUMP }, { OP_JMPLE, NO_JUMP },
		{ OP_JMPGT, NO_JUMP }, { OP_JMPGE, NO_JUMP },
	};
	switch (op)
	{
	case OPR_AND:
		DischargeOne(fb, e2);
		e1->trueList = e2->trueList;
		ConcatJumps(fb, &e1->falseList, e2->falseList);
		break;
	case OPR_OR:
		DischargeOne(fb, e2);
		e1->falseList = e2->falseList;
		ConcatJumps(fb, &e1->trueList, e2->trueList);
		break;
	default:
		ToStack(fb, e2, true);
		EmitInstruction(fb, CODES[op].op, CODES[op].arg);
		break;
	}
}
} // namespace NScript
