/*
 * Compiles a chunk by recursive descent, emitting instructions as the tokens are read. ParseChunk
 * opens the main function and lets Chunk loop over the statements; these call the expression
 * functions, which describe a value in an ExpDesc and may leave its last access unemitted until it
 * is known whether it is read or assigned. A parsing function starts with its first token current
 * and ends with the first token it did not use. The innermost function's builder is shared through
 * the lexer: Body replaces it while a nested function is read, and CloseFunction puts the
 * enclosing one back.
 */
#include "script/parser.h"

#include <cstdio>

#include "script/code_generator.h"
#include "script/lexer.h"
#include "script/script_chunk.h"
#include "script/script_proto.h"
#include "script/script_state.h"
#include "script/script_string.h"

namespace NScript
{
namespace
{
// Statements and expressions nested deeper than this are refused, so that
// hostile text cannot exhaust the native stack of the recursive descent.
// Valid chunks stay far below it (the 250 stack slots bound the longest
// right-associative operator chain).
constexpr int32_t MAX_SYNTAX_DEPTH = 1000;

// SubExpr compares left with the limit it was given and passes right on as the limit for the right
// operand. In a - b - c the second minus has left 5, not above 5, so a - b is finished first; in a
// ^ b ^ c the second ^ has left 9, above 8, so b ^ c groups first.
struct SPriority
{
	int8_t left;
	int8_t right;
};
// Left and right priorities of the binary operators, in EBinaryOp order.
const SPriority PRIORITY[] = {
	{ 5, 5 }, { 5, 5 }, { 6, 6 }, { 6, 6 }, // + - * /
	{ 9, 8 }, { 4, 3 },                     // ^ .. (right associative)
	{ 2, 2 }, { 2, 2 }, { 2, 2 }, { 2, 2 }, { 2, 2 }, { 2, 2 }, // ~= == < <= > >=
	{ 1, 1 }, { 1, 1 },                     // and or
};
// Lies between * (6) and ^ (9), so -a ^ b means -(a ^ b), while -a * b means (-a) * b.
constexpr int32_t UNARY_PRIORITY = 7;

// Kinds of constructor parts; an empty part's kind is its closing token.
constexpr int32_t PART_LIST = 0;
constexpr int32_t PART_RECORD = 1;

struct SConstructorPart
{
	// Number of items read; Constructor adds up the counts of both parts.
	int32_t count = 0;
	int32_t kind = PART_LIST;
};

// Counts one nesting level for as long as it lives. SubExpr and Statement both hold one, so the
// limit covers expressions and statements nested in each other. Level 1000 still passes and 1001
// raises from the constructor; the destructor does not run then, which leaves the count one too
// high in a lexer that is unwound with ParseChunk.
class CDepthGuard
{
	Lexer *lexer;

public:
	explicit CDepthGuard(Lexer *lx) : lexer(lx) { CheckLimit(lx, ++lx->syntaxDepth, MAX_SYNTAX_DEPTH, "syntax levels"); }
	~CDepthGuard() { --lexer->syntaxDepth; }
	// A copy would lower the count a second time.
	CDepthGuard(const CDepthGuard &) = delete;
	CDepthGuard &operator=(const CDepthGuard &) = delete;
};

void Chunk(Lexer *lx);
void Expr(Lexer *lx, ExpDesc *v);
void Body(Lexer *lx, bool needSelf, int32_t line);
void Constructor(Lexer *lx);

// Token tests and error messages.

[[noreturn]] void ErrorExpected(Lexer *lx, int32_t token)
{
	char text[TOKEN_TEXT_SIZE];
	TokenToText(token, text);
	char buffer[100];
	snprintf(buffer, sizeof(buffer), "`%.20s' expected", text);
	LexError(lx, buffer, lx->t.token);
}

void Check(Lexer *lx, int32_t token)
{
	// Demands the token and steps past it, so the caller continues with the token behind it.
	if (lx->t.token != token)
		ErrorExpected(lx, token);
	NextToken(lx);
}

void CheckCondition(Lexer *lx, bool condition, const char *message)
{
	if (!condition)
		LexError(lx, message, lx->t.token);
}

// Steps past the token only when it is there; on false nothing was consumed and the caller can
// test for something else.
bool Optional(Lexer *lx, int32_t token)
{
	if (lx->t.token != token)
		return false;
	NextToken(lx);
	return true;
}

// Tests the closing token of a construct opened by who at line where.
void CheckMatch(Lexer *lx, int32_t what, int32_t who, int32_t where)
{
	if (lx->t.token != what)
	{
		if (where == lx->lineNumber)
			ErrorExpected(lx, what);
		char whatText[TOKEN_TEXT_SIZE];
		char whoText[TOKEN_TEXT_SIZE];
		TokenToText(what, whatText);
		TokenToText(who, whoText);
		char buffer[100];
		snprintf(buffer, sizeof(buffer), "`%.20s' expected (to close `%.20s' at line %d)", whatText, whoText, where);
		LexError(lx, buffer, lx->t.token);
	}
	NextToken(lx);
}

// Tells the tokens that end a block. Chunk stops in front of them without consuming them, so the
// statement that opened the block must test for its own closing token.
bool BlockFollow(int32_t token)
{
	switch (token)
	{
	case TK_ELSE:
	case TK_ELSEIF:
	case TK_END:
	case TK_UNTIL:
	case TK_EOS:
		return true;
	default:
		return false;
	}
}

TString *StrCheckName(Lexer *lx)
{
	CheckCondition(lx, lx->t.token == TK_NAME, "<name> expected");
	// The text is taken before NextToken, which replaces the current token.
	TString *name = lx->t.text;
	NextToken(lx);
	return name;
}

int32_t CheckName(Lexer *lx) { return StringConstant(lx->builder, StrCheckName(lx)); }

// Local variables.

void NewLocalVar(Lexer *lx, TString *name, int32_t n)
{
	// n counts the names already declared but not yet in scope. The new name goes into the slot
	// behind them, where SearchLocal does not look until AdjustLocalVars raises activeLocalCount.
	// The limit is tested before the write, so the slot used is at most MAX_LOCALS - 1.
	FunctionBuilder *fb = lx->builder;
	CheckLimit(lx, fb->activeLocalCount + n + 1, MAX_LOCALS, "local variables");
	LocVar record;
	record.name = name;
	fb->proto->localVars.push_back(record);
	// Holds an index into localVars, not a pointer, so it stays right when the vector grows.
	fb->activeLocals[fb->activeLocalCount + n] = int32_t(fb->proto->localVars.size() - 1);
}

void NewFixedLocalVar(Lexer *lx, const char *name, int32_t n) { NewLocalVar(lx, NewFixedString(lx->L, name), n); }

// The last n declared locals enter their scope.
void AdjustLocalVars(Lexer *lx, int32_t n)
{
	FunctionBuilder *fb = lx->builder;
	while (n-- > 0)
		fb->proto->localVars[fb->activeLocals[fb->activeLocalCount++]].startPc = fb->pc;
}

// Ends the scope of the newest n locals but emits no pop; the caller has to take care of their
// stack slots. The records stay in localVars with their range of instructions.
void RemoveLocalVars(Lexer *lx, int32_t n)
{
	FunctionBuilder *fb = lx->builder;
	while (n-- > 0)
		fb->proto->localVars[fb->activeLocals[--fb->activeLocalCount]].endPc = fb->pc;
}

// Finds a name among the active locals from the current function outward:
// the number of functions out it was found in, or -1 (then a global).
int32_t SearchLocal(Lexer *lx, TString *name, ExpDesc *var)
{
	var->trueList = NO_JUMP;
	var->falseList = NO_JUMP;
	int32_t level = 0;
	for (FunctionBuilder *fb = lx->builder; fb != nullptr; fb = fb->enclosing, ++level)
	{
		// Searched from the newest to the oldest, so an inner declaration hides an outer one of
		// the same name. Names are compared by pointer, which relies on equal names being the same
		// TString.
		for (int32_t i = fb->activeLocalCount - 1; i >= 0; --i)
		{
			if (fb->proto->localVars[fb->activeLocals[i]].name == name)
			{
				var->kind = EXP_LOCAL;
				var->index = i;
				return level;
			}
		}
	}
	var->kind = EXP_GLOBAL;
	return -1;
}

// Accepts a local of the current function (level 0) or a global (level -1), whose index becomes
// the name's constant. A local of an enclosing function is refused here; a script reaches it with
// %name, through PushUpvalue.
void SingleVar(Lexer *lx, TString *name, ExpDesc *var)
{
	const int32_t level = SearchLocal(lx, name, var);
	if (level >= 1)
		LexErrorText(lx, "cannot access a variable in outer scope", name->GetText());
	if (level == -1)
		var->index = StringConstant(lx->builder, name);
}

// Returns the existing entry when the same variable was captured before, so repeated uses of one
// %name can share an upvalue. The stored descriptor is meant for the enclosing function: its index
// is a local or a constant there.
int32_t IndexUpvalue(Lexer *lx, const ExpDesc *v)
{
	FunctionBuilder *fb = lx->builder;
	for (int32_t i = 0; i < fb->upvalueCount; ++i)
		if (fb->upvalues[i].kind == v->kind && fb->upvalues[i].index == v->index)
			return i;
	CheckLimit(lx, fb->upvalueCount + 1, MAX_UPVALUES, "upvalues");
	fb->upvalues[fb->upvalueCount] = *v;
	return fb->upvalueCount++;
}

void PushUpvalue(Lexer *lx, TString *name)
{
	FunctionBuilder *fb = lx->builder;
	ExpDesc v;
	const int32_t level = SearchLocal(lx, name, &v);
	if (level == -1)
	{
		if (fb->enclosing == nullptr)
			LexErrorText(lx, "cannot access upvalue in main", name->GetText());
		// The constant belongs to the enclosing function because PushClosure emits the read of
		// this global there, when the closure is made.
		v.index = StringConstant(fb->enclosing, name);
	}
	else if (level != 1)
		LexErrorText(lx, "upvalue must be global or local to immediately outer scope", name->GetText());
	EmitInstruction(fb, OP_PUSHUPVALUE, IndexUpvalue(lx, &v));
}

// Makes the values of an expression list fit nvars variables: a final open
// call gives exactly the missing values, extra values are popped and
// missing ones filled with nils.
void AdjustMultAssign(Lexer *lx, int32_t nvars, int32_t nexps)
{
	// diff is the surplus of values. For "local a, b, c = 1, f()" it starts at -1 and becomes -2
	// without the call, so f is set to give 2 results and nothing is left to adjust. For "a = 1,
	// 2, f()" it goes from 2 to 1: f gives no results and one value is popped. With no expressions
	// the last instruction belongs to earlier code, hence the test of nexps.
	FunctionBuilder *fb = lx->builder;
	int32_t diff = nexps - nvars;
	if (nexps > 0 && LastIsOpenCall(fb))
	{
		--diff; // the call itself
		if (diff <= 0)
		{
			SetCallResults(fb, -diff);
			diff = 0;
		}
		else
			SetCallResults(fb, 0);
	}
	EmitStackAdjust(fb, diff);
}

// Functions.

void OpenFunction(Lexer *lx, FunctionBuilder *fb)
{
	fb->protoIndex = NewProto(lx->L);
	fb->proto = GetProto(lx->L, fb->protoIndex);
	// Must be read before the builder is replaced below; this link is what SearchLocal follows
	// outward.
	fb->enclosing = lx->builder;
	fb->lexer = lx;
	fb->L = lx->L;
	lx->builder = fb;
}

void CloseFunction(Lexer *lx)
{
	FunctionBuilder *fb = lx->builder;
	EmitInstruction(fb, OP_END);
	GetLabel(fb); // fixes the jumps still waiting for the last target
	RemoveLocalVars(lx, fb->activeLocalCount);
	fb->proto->lineInfo.push_back(LINEINFO_END_MARK);
	fb->proto->completed = 1;
	// Done last, since RemoveLocalVars above still works on the builder found in the lexer.
	lx->builder = fb->enclosing;
}

// Pushes the upvalues of a just closed function and makes its closure.
void PushClosure(Lexer *lx, FunctionBuilder *func)
{
	// This is already the enclosing function, so CloseFunction must have run before. The upvalues
	// are pushed in index order directly below the closure instruction, which takes their count.
	FunctionBuilder *fb = lx->builder;
	for (int32_t i = 0; i < func->upvalueCount; ++i)
	{
		ExpDesc upvalue = func->upvalues[i];
		ToStack(fb, &upvalue, true);
	}
	nstl::vector<int32_t> &nested = fb->proto->nestedProtos;
	// The index of the new entry is one less than the new size, so MAXARG_A + 1 entries still fit
	// the operand.
	CheckLimit(lx, int32_t(nested.size()) + 1, MAXARG_A + 1, "nested functions");
	nested.push_back(func->protoIndex);
	EmitInstruction(fb, OP_CLOSURE, int32_t(nested.size() - 1), func->upvalueCount);
}

void CodeParams(Lexer *lx, int32_t paramCount, bool varArgs)
{
	FunctionBuilder *fb = lx->builder;
	// Ends the declaration of the parameters. For a method with parameters a and b, "self" is
	// active already, so activeLocalCount goes from 1 to 3 and 3 is stored. "arg" is declared
	// after that and is therefore not counted as a parameter.
	AdjustLocalVars(lx, paramCount);
	CheckLimit(lx, fb->activeLocalCount, MAX_PARAMS, "parameters");
	fb->proto->paramCount = fb->activeLocalCount; // "self" may be there already
	fb->proto->isVararg = varArgs ? 1 : 0;
	if (varArgs)
	{
		NewFixedLocalVar(lx, "arg", 0);
		AdjustLocalVars(lx, 1);
	}
	AdjustStack(fb, fb->activeLocalCount);
}

void ParList(Lexer *lx)
{
	int32_t paramCount = 0;
	bool varArgs = false;
	if (lx->t.token != ')')
	{
		// paramCount doubles as the offset of the next pending name. "..." ends the loop, so a
		// comma behind it fails on the ")" that Body expects; a comma behind a name demands
		// another name or "...".
		do
		{
			if (lx->t.token == TK_DOTS)
			{
				NextToken(lx);
				varArgs = true;
			}
			else if (lx->t.token == TK_NAME)
				NewLocalVar(lx, StrCheckName(lx), paramCount++);
			else
				LexError(lx, "<name> or `...' expected", lx->t.token);
		} while (!varArgs && Optional(lx, ','));
	}
	CodeParams(lx, paramCount, varArgs);
}

// Compiles a function from its "(" to its "end" and leaves the closure on the enclosing function's
// stack. The builder lives in this call and is still read by PushClosure after CloseFunction has
// unlinked it.
void Body(Lexer *lx, bool needSelf, int32_t line)
{
	FunctionBuilder fb;
	OpenFunction(lx, &fb);
	fb.proto->lineDefined = line;
	Check(lx, '(');
	if (needSelf)
	{
		// Put in scope before ParList runs, so that "self" takes the first slot and the written
		// parameters follow it.
		NewFixedLocalVar(lx, "self", 0);
		AdjustLocalVars(lx, 1);
	}
	ParList(lx);
	Check(lx, ')');
	Chunk(lx);
	CheckMatch(lx, TK_END, TK_FUNCTION, line);
	CloseFunction(lx);
	PushClosure(lx, &fb);
}

// Expressions.

int32_t ExpList1(Lexer *lx)
{
	// An expression followed by a comma is cut to one value before the next is compiled. In "f(),
	// g()" the call of f gives one result and that of g stays open; callers such as
	// AdjustMultAssign settle its count later.
	int32_t n = 1;
	ExpDesc v;
	Expr(lx, &v);
	while (lx->t.token == ',')
	{
		ToStack(lx->builder, &v, true);
		NextToken(lx);
		Expr(lx, &v);
		++n;
	}
	ToStack(lx->builder, &v, false); // a final call keeps all its results open
	return n;
}

// Compiles an expression to exactly one stack value, whatever number of results a call in it could
// give.
void Exp1(Lexer *lx)
{
	ExpDesc v;
	Expr(lx, &v);
	ToStack(lx->builder, &v, true);
}

void FuncArgs(Lexer *lx, bool hasSelf)
{
	FunctionBuilder *fb = lx->builder;
	// Worked out before the arguments raise the level. With a level of 5 the function is in slot
	// 4, or in slot 3 when "self" lies above it.
	const int32_t functionSlot = fb->stackLevel - (hasSelf ? 1 : 0) - 1;
	switch (lx->t.token)
	{
	case '(':
	{
		const int32_t line = lx->lineNumber;
		NextToken(lx);
		if (lx->t.token != ')')
			ExpList1(lx);
		CheckMatch(lx, ')', '(', line);
		break;
	}
	case '{':
		Constructor(lx);
		break;
	case TK_STRING:
		// Emitted before NextToken, which replaces the token that holds the text.
		EmitString(fb, lx->t.text);
		NextToken(lx);
		break;
	default:
		LexError(lx, "function arguments expected", lx->t.token);
	}
	fb->stackLevel = int16_t(functionSlot); // the call takes the function and its arguments
	// The call is emitted with an open result count; the code that uses the value sets the count
	// afterwards.
	EmitInstruction(fb, OP_CALL, functionSlot, MULT_RET);
}

// Marks a result that already lies on the stack, with no jumps waiting for it. ExprStat and
// Assignment refuse this kind as a target.
void SetValue(ExpDesc *v)
{
	v->kind = EXP_VALUE;
	v->trueList = NO_JUMP;
	v->falseList = NO_JUMP;
}

// Applies one suffix per round and leaves the last access pending. For a.b.c, ".b" pushes a and
// "b" and makes v indexed; ".c" first turns that pair into the value of a.b, then pushes "c". The
// final pair can thus still become either a read or a store.
void VarOrFuncTail(Lexer *lx, ExpDesc *v)
{
	for (;;)
	{
		FunctionBuilder *fb = lx->builder;
		switch (lx->t.token)
		{
		case '.':
			NextToken(lx);
			ToStack(fb, v, true);
			EmitInstruction(fb, OP_PUSHSTRING, CheckName(lx));
			v->kind = EXP_INDEXED;
			break;
		case '[':
			NextToken(lx);
			ToStack(fb, v, true);
			v->kind = EXP_INDEXED;
			Exp1(lx);
			Check(lx, ']');
			break;
		case ':':
		{
			NextToken(lx);
			const int32_t name = CheckName(lx);
			ToStack(fb, v, true);
			EmitInstruction(fb, OP_PUSHSELF, name);
			FuncArgs(lx, true);
			SetValue(v);
			break;
		}
		// Line ends are not looked at, so a "(", "{" or string at the start of the next line still
		// continues the expression as a call.
		case '(':
		case TK_STRING:
		case '{':
			ToStack(fb, v, true);
			FuncArgs(lx, false);
			SetValue(v);
			break;
		default:
			return;
		}
	}
}

void VarOrFunc(Lexer *lx, ExpDesc *v)
{
	// "%name" alone is a value and cannot be assigned to, but a suffix makes it indexed again, so
	// "%t.x = 1" is accepted.
	if (Optional(lx, '%'))
	{
		PushUpvalue(lx, StrCheckName(lx));
		SetValue(v);
	}
	else
		SingleVar(lx, StrCheckName(lx), v);
	VarOrFuncTail(lx, v);
}

// Leaves a key and its value on the stack for the OP_SETMAP that RecFields emits.
void RecField(Lexer *lx)
{
	switch (lx->t.token)
	{
	case TK_NAME:
		EmitInstruction(lx->builder, OP_PUSHSTRING, CheckName(lx));
		break;
	case '[':
		NextToken(lx);
		Exp1(lx);
		Check(lx, ']');
		break;
	default:
		LexError(lx, "<name> or `[' expected", lx->t.token);
	}
	Check(lx, '=');
	Exp1(lx);
}

int32_t RecFields(Lexer *lx)
{
	// Pairs pile up on the stack and are stored in groups of RFIELDS_PER_FLUSH, which bounds the
	// slots a long constructor needs. The closing OP_SETMAP stores the rest, and its count is 0
	// when n is a multiple of the group size above one group's first field. A comma before ";" or
	// "}" is accepted.
	int32_t n = 1;
	RecField(lx);
	while (lx->t.token == ',')
	{
		NextToken(lx);
		if (lx->t.token == ';' || lx->t.token == '}')
			break;
		RecField(lx);
		++n;
		if (n % RFIELDS_PER_FLUSH == 0)
			EmitInstruction(lx->builder, OP_SETMAP, RFIELDS_PER_FLUSH);
	}
	EmitInstruction(lx->builder, OP_SETMAP, n % RFIELDS_PER_FLUSH);
	return n;
}

int32_t ListFields(Lexer *lx)
{
	// Items are stored in numbered groups. With F for LFIELDS_PER_FLUSH, 2F + 3 items give group 0
	// and group 1 with F items each, then group 2 with the remaining 3. Each item goes through
	// Exp1, so a call in last place also adds just one value.
	int32_t n = 1;
	Exp1(lx);
	while (lx->t.token == ',')
	{
		NextToken(lx);
		if (lx->t.token == ';' || lx->t.token == '}')
			break;
		Exp1(lx);
		++n;
		// Tested before the group number is emitted, since it has to fit the instruction's first
		// operand.
		CheckLimit(lx, n / LFIELDS_PER_FLUSH, MAXARG_A, "`item groups' in a list initializer");
		if (n % LFIELDS_PER_FLUSH == 0)
			EmitInstruction(lx->builder, OP_SETLIST, n / LFIELDS_PER_FLUSH - 1, LFIELDS_PER_FLUSH);
	}
	EmitInstruction(lx->builder, OP_SETLIST, n / LFIELDS_PER_FLUSH, n % LFIELDS_PER_FLUSH);
	return n;
}

void ConstructorPart(Lexer *lx, SConstructorPart *part)
{
	const int32_t token = lx->t.token;
	if (token == ';' || token == '}')
	{
		part->count = 0;
		part->kind = token;
		return;
	}
	bool record = token == '[';
	if (token == TK_NAME)
	{
		// A name can open a field, as in {x = 1}, or an expression, as in {x + 1}; the token
		// behind it decides. Lookahead keeps the name current, so either reader starts from it.
		Lookahead(lx);
		record = lx->lookahead.token == '=';
	}
	if (record)
	{
		part->count = RecFields(lx);
		part->kind = PART_RECORD;
	}
	else
	{
		part->count = ListFields(lx);
		part->kind = PART_LIST;
	}
}

void Constructor(Lexer *lx)
{
	FunctionBuilder *fb = lx->builder;
	const int32_t line = lx->lineNumber;
	// The element count is not known yet; the operand is a placeholder that is filled in at this
	// pc once both parts are read.
	const int32_t pc = EmitInstruction(fb, OP_CREATETABLE, 0);
	Check(lx, '{');
	SConstructorPart part;
	ConstructorPart(lx, &part);
	int32_t count = part.count;
	if (Optional(lx, ';'))
	{
		SConstructorPart other;
		ConstructorPart(lx, &other);
		// Two parts must differ in kind: {1, 2; x = 3} has a list and a record part and counts 3,
		// while {1; 2} is refused. Empty parts carry their closing token, so {;} compares ";" with
		// "}" and passes.
		CheckCondition(lx, part.kind != other.kind, "invalid constructor syntax");
		count += other.count;
	}
	CheckMatch(lx, '}', '{', line);
	CheckLimit(lx, count, MAXARG_U, "elements in a table constructor");
	fb->proto->code[pc] = SetArgU(fb->proto->code[pc], count);
}

void SimpleExp(Lexer *lx, ExpDesc *v)
{
	FunctionBuilder *fb = lx->builder;
	switch (lx->t.token)
	{
	case TK_NUMBER:
	{
		// Copied because NextToken replaces the current token before the number is emitted.
		const double number = lx->t.number;
		NextToken(lx);
		EmitNumber(fb, number);
		break;
	}
	case TK_STRING:
		EmitString(fb, lx->t.text);
		NextToken(lx);
		break;
	case TK_NIL:
		EmitStackAdjust(fb, -1);
		NextToken(lx);
		break;
	case '{':
		Constructor(lx);
		break;
	case TK_FUNCTION:
		NextToken(lx);
		Body(lx, false, lx->lineNumber);
		break;
	case '(':
		NextToken(lx);
		// The inner descriptor is handed on as it is, so parentheses group but do not cut an open
		// call to one result. No suffix is read after ")", so (f)(x) is not a call.
		Expr(lx, v);
		Check(lx, ')');
		return;
	case TK_NAME:
	case '%':
		VarOrFunc(lx, v);
		return;
	default:
		LexError(lx, "<expression> expected", lx->t.token);
	}
	SetValue(v);
}

EUnaryOp GetUnaryOp(int32_t token)
{
	switch (token)
	{
	case TK_NOT: return OPR_NOT;
	case '-': return OPR_MINUS;
	default: return OPR_NOUNOPR;
	}
}

// The result is used as an index into PRIORITY, so the enum and that table must keep the same
// order.
EBinaryOp GetBinaryOp(int32_t token)
{
	switch (token)
	{
	case '+': return OPR_ADD;
	case '-': return OPR_SUB;
	case '*': return OPR_MULT;
	case '/': return OPR_DIV;
	case '^': return OPR_POW;
	case TK_CONCAT: return OPR_CONCAT;
	case TK_NE: return OPR_NE;
	case TK_EQ: return OPR_EQ;
	case '<': return OPR_LT;
	case TK_LE: return OPR_LE;
	case '>': return OPR_GT;
	case TK_GE: return OPR_GE;
	case TK_AND: return OPR_AND;
	case TK_OR: return OPR_OR;
	default: return OPR_NOBINOPR;
	}
}

// Reads operands and the operators whose left priority is above limit;
// returns the first operator it left untreated.
EBinaryOp SubExpr(Lexer *lx, ExpDesc *v, int32_t limit)
{
	// For 1 + 2 * 3, the "+" (left 5) passes its right priority 5 down; there "*" (left 6) is
	// above 5 and takes 3 with it. For 1 * 2 + 3, the inner call has limit 6, leaves "+" untreated
	// and returns it, and the loop here goes on with it.
	CDepthGuard guard(lx);
	const EUnaryOp unary = GetUnaryOp(lx->t.token);
	if (unary != OPR_NOUNOPR)
	{
		NextToken(lx);
		SubExpr(lx, v, UNARY_PRIORITY);
		PrefixOp(lx->builder, unary, v);
	}
	else
		SimpleExp(lx, v);
	EBinaryOp op = GetBinaryOp(lx->t.token);
	// OPR_NOBINOPR is tested first because it has no row in the table.
	while (op != OPR_NOBINOPR && PRIORITY[op].left > limit)
	{
		ExpDesc v2;
		NextToken(lx);
		// Runs before the right operand is compiled, so whatever it emits for the left operand
		// comes first in the code.
		InfixOp(lx->builder, op, v);
		const EBinaryOp nextOp = SubExpr(lx, &v2, PRIORITY[op].right);
		PostfixOp(lx->builder, op, v, &v2);
		op = nextOp;
	}
	return op;
}

// A limit of -1 lies below the lowest left priority, 1, so no binary operator is left over.
void Expr(Lexer *lx, ExpDesc *v) { SubExpr(lx, v, -1); }

// Execution falls through when the condition holds; the jumps for a failed one wait in
// v->falseList, which the caller must patch.
void Cond(Lexer *lx, ExpDesc *v)
{
	Expr(lx, v);
	GoIfTrue(lx->builder, v, false);
}

// Statements.

void Block(Lexer *lx)
{
	FunctionBuilder *fb = lx->builder;
	const int32_t localCount = fb->activeLocalCount;
	Chunk(lx);
	// Emitted before the locals are removed: afterwards the difference would be 0 and their values
	// would stay on the stack.
	EmitStackAdjust(fb, fb->activeLocalCount - localCount);
	RemoveLocalVars(lx, fb->activeLocalCount - localCount);
}

// Records the stack level outside the loop, to which a break must return. The block lives in the
// loop statement's own call, and the chain hangs on the function's builder, so a break looks at
// the loops of its own function.
void EnterBreak(FunctionBuilder *fb, SBreakBlock *block)
{
	block->stackLevel = fb->stackLevel;
	block->breakList = NO_JUMP;
	block->previous = fb->breakBlock;
	fb->breakBlock = block;
}

void LeaveBreak(FunctionBuilder *fb, SBreakBlock *block)
{
	fb->breakBlock = block->previous;
	PatchList(fb, block->breakList, GetLabel(fb));
}

// Stores the values of an expression list into the variables from the last
// to the first; answers how many table and key slots are left to pop.
int32_t Assignment(Lexer *lx, ExpDesc *v, int32_t nvars)
{
	// The recursion reads the targets, the innermost call reads the values, and the stores happen
	// on the way back. For "t.x, u.y = 1, 2" the stack is t "x" u "y" 1 2. For u.y the table lies
	// 0 + 2 + 2 = 4 from the top; after that store, t lies 2 + 1 + 2 = 5 from the top. left ends
	// at 4, which ExprStat pops.
	int32_t left = 0;
	// This recursion does not pass through CDepthGuard, so the limit also bounds its depth.
	CheckLimit(lx, nvars, MAX_ASSIGN_TARGETS, "variables in a multiple assignment");
	if (lx->t.token == ',')
	{
		NextToken(lx);
		ExpDesc next;
		VarOrFunc(lx, &next);
		CheckCondition(lx, next.kind != EXP_VALUE, "syntax error");
		left = Assignment(lx, &next, nvars + 1);
	}
	else
	{
		Check(lx, '=');
		const int32_t nexps = ExpList1(lx);
		AdjustMultAssign(lx, nvars, nexps);
	}
	FunctionBuilder *fb = lx->builder;
	if (v->kind != EXP_INDEXED)
		StoreVariable(fb, v);
	else
	{
		// Values and other targets' tables and keys may lie above this
		// target's table and key; they are popped at the end.
		EmitInstruction(fb, OP_SETTABLE, left + nvars + 2, 1);
		left += 2;
	}
	return left;
}

void ExprStat(Lexer *lx)
{
	FunctionBuilder *fb = lx->builder;
	ExpDesc v;
	VarOrFunc(lx, &v);
	if (lx->t.token == '=' || lx->t.token == ',')
	{
		CheckCondition(lx, v.kind != EXP_VALUE, "syntax error"); // a call or an upvalue is no target
		EmitStackAdjust(fb, Assignment(lx, &v, 1));
	}
	else
	{
		// An expression can stand alone only as a call: a bare x is not a value kind, and a bare
		// %x is one but does not end in a call. The results are then dropped.
		CheckCondition(lx, v.kind == EXP_VALUE && LastIsOpenCall(fb), "syntax error");
		SetCallResults(fb, 0);
	}
}

void IfBranch(Lexer *lx, ExpDesc *v)
{
	NextToken(lx); // "if" or "elseif"
	Cond(lx, v);
	Check(lx, TK_THEN);
	Block(lx);
}

// exitList gathers the jumps that leave finished branches. Each is emitted before the label for
// the failed condition is taken, so a failed test lands behind that jump, on the next branch.
// Without an "else" the last failed condition joins the exit as well.
void IfStat(Lexer *lx, int32_t line)
{
	FunctionBuilder *fb = lx->builder;
	ExpDesc v;
	int32_t exitList = NO_JUMP;
	IfBranch(lx, &v);
	while (lx->t.token == TK_ELSEIF)
	{
		ConcatJumps(fb, &exitList, EmitJump(fb));
		PatchList(fb, v.falseList, GetLabel(fb));
		IfBranch(lx, &v);
	}
	if (lx->t.token == TK_ELSE)
	{
		ConcatJumps(fb, &exitList, EmitJump(fb));
		PatchList(fb, v.falseList, GetLabel(fb));
		NextToken(lx);
		Block(lx);
	}
	else
		ConcatJumps(fb, &exitList, v.falseList);
	PatchList(fb, exitList, GetLabel(fb));
	CheckMatch(lx, TK_END, TK_IF, line);
}

void WhileStat(Lexer *lx, int32_t line)
{
	FunctionBuilder *fb = lx->builder;
	// Taken before the condition, so that the jump back tests it again.
	const int32_t start = GetLabel(fb);
	ExpDesc v;
	SBreakBlock loop;
	EnterBreak(fb, &loop);
	NextToken(lx);
	Cond(lx, &v);
	Check(lx, TK_DO);
	Block(lx);
	// The back jump comes before the exit label; a failed condition would otherwise land on it and
	// loop.
	PatchList(fb, EmitJump(fb), start);
	PatchList(fb, v.falseList, GetLabel(fb));
	CheckMatch(lx, TK_END, TK_WHILE, line);
	LeaveBreak(fb, &loop);
}

void RepeatStat(Lexer *lx, int32_t line)
{
	FunctionBuilder *fb = lx->builder;
	const int32_t start = GetLabel(fb);
	ExpDesc v;
	SBreakBlock loop;
	EnterBreak(fb, &loop);
	NextToken(lx);
	// Block ends the scope of the body's locals before the condition is read. In "repeat local x =
	// f() until x" the condition therefore does not see that x.
	Block(lx);
	CheckMatch(lx, TK_UNTIL, TK_REPEAT, line);
	Cond(lx, &v);
	PatchList(fb, v.falseList, start);
	LeaveBreak(fb, &loop);
}

void ForBody(Lexer *lx, int32_t nvars, EOpCode prepOp, EOpCode loopOp)
{
	FunctionBuilder *fb = lx->builder;
	// Both instructions start without a target. The loop instruction jumps back to the label
	// behind the preparation, and the preparation's own jump goes past the loop instruction.
	const int32_t prep = EmitInstruction(fb, prepOp, NO_JUMP);
	const int32_t bodyStart = GetLabel(fb);
	Check(lx, TK_DO);
	AdjustLocalVars(lx, nvars);
	Block(lx);
	PatchList(fb, EmitInstruction(fb, loopOp, NO_JUMP), bodyStart);
	PatchList(fb, prep, GetLabel(fb));
	// Ends the three names without emitting a pop, unlike Block; dropping the loop's values is
	// left to the loop instructions.
	RemoveLocalVars(lx, nvars);
}

void ForNum(Lexer *lx, TString *name)
{
	Check(lx, '=');
	Exp1(lx); // initial value
	Check(lx, ',');
	Exp1(lx); // limit
	if (Optional(lx, ','))
		Exp1(lx); // step
	else
		EmitInstruction(lx->builder, OP_PUSHINT, 1);
	// The names are declared after the expressions and enter scope in ForBody, so in "for i = i,
	// 10" the second i is the outer one. The offsets 0 to 2 match the order in which the values
	// were pushed. "(limit)" and "(step)" cannot be written as names in a script.
	NewLocalVar(lx, name, 0);
	NewFixedLocalVar(lx, "(limit)", 1);
	NewFixedLocalVar(lx, "(step)", 2);
	ForBody(lx, 3, OP_FORPREP, OP_FORLOOP);
}

void ForList(Lexer *lx, TString *keyName)
{
	Check(lx, ',');
	TString *valueName = StrCheckName(lx);
	// "in" is not a reserved word, only a name with that text.
	CheckCondition(lx, lx->t.token == TK_NAME && lx->t.text == NewString(lx->L, "in"), "`in' expected");
	NextToken(lx);
	Exp1(lx); // the table
	// The order gives the table the lowest slot, then the key, then the value. Just the table is
	// pushed here.
	NewFixedLocalVar(lx, "(table)", 0);
	NewLocalVar(lx, keyName, 1);
	NewLocalVar(lx, valueName, 2);
	ForBody(lx, 3, OP_LFORPREP, OP_LFORLOOP);
}

void ForStat(Lexer *lx, int32_t line)
{
	FunctionBuilder *fb = lx->builder;
	SBreakBlock loop;
	// Entered before the loop's values are pushed, so a break returns to the level below them.
	EnterBreak(fb, &loop);
	NextToken(lx);
	TString *name = StrCheckName(lx);
	if (lx->t.token == '=')
		ForNum(lx, name);
	else if (lx->t.token == ',')
		ForList(lx, name);
	else
		LexError(lx, "`=' or `,' expected", lx->t.token);
	CheckMatch(lx, TK_END, TK_FOR, line);
	LeaveBreak(fb, &loop);
}

// Reads a function name: a variable with at most one field; true for a
// method (":"), which gets the hidden parameter "self".
bool FuncName(Lexer *lx, ExpDesc *v)
{
	SingleVar(lx, StrCheckName(lx), v);
	if (lx->t.token != ':' && lx->t.token != '.')
		return false;
	const bool method = lx->t.token == ':';
	NextToken(lx);
	// The table and the name stay on the stack below the closure that Body makes, ready for the
	// store in FuncStat. Only one field is read: "function a.b.c" fails at the second "." because
	// Body expects "(".
	ToStack(lx->builder, v, true);
	EmitInstruction(lx->builder, OP_PUSHSTRING, CheckName(lx));
	v->kind = EXP_INDEXED;
	return method;
}

void FuncStat(Lexer *lx, int32_t line)
{
	NextToken(lx);
	ExpDesc v;
	const bool method = FuncName(lx, &v);
	Body(lx, method, line);
	StoreVariable(lx->builder, &v);
}

void LocalStat(Lexer *lx)
{
	int32_t nvars = 0;
	// The names stay pending until the values are compiled, so "local x = x" reads the outer x on
	// the right. Putting them in scope before the expressions would change that.
	do
	{
		NextToken(lx); // "local" or ","
		NewLocalVar(lx, StrCheckName(lx), nvars++);
	} while (lx->t.token == ',');
	const int32_t nexps = Optional(lx, '=') ? ExpList1(lx) : 0;
	AdjustMultAssign(lx, nvars, nexps);
	AdjustLocalVars(lx, nvars);
}

void ReturnStat(Lexer *lx)
{
	FunctionBuilder *fb = lx->builder;
	NextToken(lx);
	if (!BlockFollow(lx->t.token) && lx->t.token != ';')
		ExpList1(lx);
	// The operand is the first slot above the locals, which is where the returned values begin.
	EmitInstruction(fb, OP_RETURN, fb->activeLocalCount);
	fb->stackLevel = fb->activeLocalCount; // the return drops every temporary
}

void BreakStat(Lexer *lx)
{
	FunctionBuilder *fb = lx->builder;
	// With a loop entered at level 2 and a break at level 5, 3 values are popped before the jump,
	// and the adjustment of -3 behind it brings the compile-time level back to 5.
	const int32_t level = fb->stackLevel;
	SBreakBlock *loop = fb->breakBlock;
	if (loop == nullptr)
		LexError(lx, "no loop to break", lx->t.token);
	NextToken(lx);
	EmitStackAdjust(fb, level - loop->stackLevel);
	ConcatJumps(fb, &loop->breakList, EmitJump(fb));
	// Never runs; keeps the compile-time level of the code after the jump.
	EmitStackAdjust(fb, loop->stackLevel - level);
}

// One statement; true when it must be the last of its block.
bool Statement(Lexer *lx)
{
	CDepthGuard guard(lx);
	const int32_t line = lx->lineNumber;
	switch (lx->t.token)
	{
	case TK_IF:
		IfStat(lx, line);
		return false;
	case TK_WHILE:
		WhileStat(lx, line);
		return false;
	case TK_DO:
		NextToken(lx);
		Block(lx);
		CheckMatch(lx, TK_END, TK_DO, line);
		return false;
	case TK_FOR:
		ForStat(lx, line);
		return false;
	case TK_REPEAT:
		RepeatStat(lx, line);
		return false;
	case TK_FUNCTION:
		FuncStat(lx, line);
		return false;
	case TK_LOCAL:
		LocalStat(lx);
		return false;
	case TK_NAME:
	case '%':
		ExprStat(lx);
		return false;
	case TK_RETURN:
		ReturnStat(lx);
		// A true result makes Chunk stop, so a further statement in the same block fails where the
		// closing token is expected.
		return true;
	case TK_BREAK:
		BreakStat(lx);
		return true;
	default:
		LexError(lx, "<statement> expected", lx->t.token);
	}
}

void Chunk(Lexer *lx)
{
	bool last = false;
	while (!last && !BlockFollow(lx->t.token))
	{
		last = Statement(lx);
		// Takes a single ";" per statement; a second one reaches Statement and is an error.
		Optional(lx, ';');
	}
}
} // namespace

int32_t ParseChunk(lua_State *L, ChunkReader *reader)
{
	Lexer lexer;
	FunctionBuilder mainFunction;
	// Fills in the lexer before OpenFunction reads the state from it; NextToken then loads the
	// first token, which Chunk expects to be current.
	SetInput(L, &lexer, reader, NewString(L, reader->name.c_str()));
	OpenFunction(&lexer, &mainFunction);
	NextToken(&lexer);
	Chunk(&lexer);
	// Chunk also stops at a stray "end", "else" or "until", which is caught here.
	CheckCondition(&lexer, lexer.t.token == TK_EOS, "<eof> expected");
	CloseFunction(&lexer);
	return mainFunction.protoIndex;
}
} // namespace NScript
