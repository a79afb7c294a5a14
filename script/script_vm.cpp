#include "script/script_vm.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "console/console_stream.h"
#include "script/instruction_format.h"
#include "script/script_chunk.h"
#include "script/script_collector.h"
#include "script/script_error.h"
#include "script/script_tagmethods.h"

namespace NScript
{
namespace
{
// Room a native function gets above its arguments.
constexpr int32_t NATIVE_MIN_STACK = 20;
// Room a script function gets above its maximum stack size.
constexpr int32_t SCRIPT_EXTRA_STACK = 8;

// Keeps the synchronous run depth right when a protected run unwinds.
class CSyncRunScope
{
	lua_State *L;

public:
	explicit CSyncRunScope(lua_State *state) : L(state) { ++L->syncRunDepth; }
	~CSyncRunScope() { --L->syncRunDepth; }
	CSyncRunScope(const CSyncRunScope &) = delete;
	CSyncRunScope &operator=(const CSyncRunScope &) = delete;
};

// Appends a frame (through resize, which the loop takes inline).
inline void PushFrame(CLuaThread *thread, int32_t protoIndex, int32_t closureIndex, int32_t base, int32_t nResults)
{
	const size_t n = thread->frames.size();
	thread->frames.resize(n + 1);
	CallFrame &frame = thread->frames[n];
	frame.protoIndex = protoIndex;
	frame.closureIndex = closureIndex;
	frame.base = base;
	frame.pc = 0;
	frame.nResults = nResults;
}

const char *const PAIR_EVENT_NAMES[TM_N] = {"", "", "", "", "", "add", "sub", "mul", "div", "pow", "unm", "lt",
	"concat", "", ""};

// Calls a method with arguments and returns its first result (nil when it
// gives none or the thread failed); the stack is left as it was.
TObject CallMethod(lua_State *L, int32_t closure, const TObject *args, int32_t nArgs, int32_t nResults)
{
	CLuaThread *thread = L->Thread();
	const int32_t slot = thread->top;
	EnsureStack(thread, nArgs + 1);
	thread->stack[thread->top++] = MakeIndexed(LUA_TFUNCTION, closure);
	for (int32_t i = 0; i < nArgs; ++i)
		thread->stack[thread->top++] = args[i];
	CallSync(L, slot, nResults);
	thread = L->Thread();
	TObject result = NilObject;
	if (nResults > 0 && !thread->failed && thread->top > slot)
		result = thread->stack[slot];
	thread->top = slot;
	return result;
}

// The event's method for the tag of the value at t - 2, else t - 1, else
// tag 0; when there is one it is called on (t - 2, t - 1, event name) and its
// result left at t - 2 with top at t - 1.
bool PairTagMethod(lua_State *L, int32_t t, int32_t event)
{
	CLuaThread *thread = L->Thread();
	int32_t method = MethodOfValue(L, &thread->stack[t - 2], event);
	if (method < 0)
		method = MethodOfValue(L, &thread->stack[t - 1], event);
	if (method < 0)
		method = MethodOf(L, 0, event);
	if (method < 0)
		return false;
	thread->top = t;
	EnsureStack(thread, 2);
	thread->stack[thread->top++] = MakeString(NewString(L, PAIR_EVENT_NAMES[event]));
	CallTagMethod(L, method, 3, 1);
	return true;
}

// Arithmetic of the operands at slot and slot + 1 (top is slot + 2): the
// result goes to slot, top becomes slot + 1.
void ArithSlow(lua_State *L, int32_t slot, int32_t event)
{
	CLuaThread *thread = L->Thread();
	thread->top = slot + 2;
	TObject *a = &thread->stack[slot];
	TObject *b = &thread->stack[slot + 1];
	const bool na = ToNumberInPlace(L, a);
	const bool nb = ToNumberInPlace(L, b);
	if (na && nb && event != TM_POW && event != TM_UNM)
	{
		const double x = a->value.n;
		const double y = b->value.n;
		double r = 0;
		switch (event)
		{
		case TM_ADD:
			r = x + y;
			break;
		case TM_SUB:
			r = x - y;
			break;
		case TM_MUL:
			r = x * y;
			break;
		default:
			r = x / y;
			break;
		}
		SetNumber(a, r);
		thread->top = slot + 1;
		return;
	}
	if (event == TM_UNM && na)
	{
		SetNumber(a, -a->value.n);
		thread->top = slot + 1;
		return;
	}
	if (!PairTagMethod(L, slot + 2, event))
	{
		thread = L->Thread();
		if (event == TM_POW)
			lua_error(L, "undefined operation");
		else
		{
			const TObject first = thread->stack[slot];
			const TObject second = thread->stack[slot + 1];
			OperandError(L, &first, &second, LUA_TNUMBER, "perform arithmetic on");
		}
		thread = L->Thread();
		thread->top = slot + 1;
	}
}

void ReportFailedThread()
{
	GetConsoleStream(2) << EConsoleColor::Red << "Script failed, unknown error" << CConsoleStream::EndLine;
}

// Enters a script closure: base is the first argument slot.
bool EnterScriptFunction(lua_State *L, int32_t closureIndex, int32_t base, int32_t nResults)
{
	CLuaThread *thread = L->Thread();
	if (thread->frames.size() >= static_cast<size_t>(MAX_CALL_FRAMES))
	{
		FormatError(L, "stack overflow (more than %d nested calls)", MAX_CALL_FRAMES);
		return false;
	}
	const Closure *closure = L->closures[closureIndex];
	const int32_t protoIndex = closure->protoIndex;
	const TObject &mark = thread->stack[base - 1];
	if (mark.tt == LUA_TMARK)
		L->callInfos[mark.value.index]->protoIndex = protoIndex;
	const Proto *proto = L->protos[protoIndex];
	EnsureStack(thread, proto->maxStackSize + SCRIPT_EXTRA_STACK);
	const int32_t params = proto->paramCount;
	if (proto->isVararg)
	{
		while (thread->top < base + params)
			SetNil(&thread->stack[thread->top++]);
		const int32_t first = base + params;
		const int32_t count = thread->top - first;
		const int32_t table = NewTable(L);
		CTableMap &map = L->tables[table]->map;
		for (int32_t i = 0; i < count; ++i)
			map.Write(map.GetOrInsertNumber(i + 1), thread->stack[first + i]);
		map.Write(map.GetOrInsertString(NewString(L, "n")), MakeNumber(count));
		thread->top = first;
		thread->stack[thread->top++] = MakeIndexed(LUA_TTABLE, table);
	}
	else
	{
		while (thread->top < base + params)
			SetNil(&thread->stack[thread->top++]);
		thread->top = base + params;
	}
	PushFrame(thread, protoIndex, closureIndex, base, nResults);
	return true;
}

void CallNative(lua_State *L, const Closure *closure, int32_t funcSlot, int32_t nResults)
{
	CLuaThread *thread = L->Thread();
	const int32_t oldBase = thread->base;
	thread->base = funcSlot + 1;
	const int32_t nUp = static_cast<int32_t>(closure->upvalues.size());
	EnsureStack(thread, nUp + NATIVE_MIN_STACK);
	for (int32_t i = 0; i < nUp; ++i)
		thread->stack[thread->top++] = closure->upvalues[i];
	const lua_CFunction entry = closure->nativeEntry;
	int32_t n = 0;
	if (entry != nullptr)
		n = entry(L);
	else
		lua_error(L, "attempt to call a native function that is not bound");
	thread = L->Thread();
	thread->base = oldBase;
	int32_t first = thread->top - (n < 0 ? 0 : n);
	if (first < funcSlot + 1)
		first = funcSlot + 1;
	if (first > thread->top)
		first = thread->top;
	DeliverResults(L, funcSlot, nResults, first);
}

void ConsoleNilGlobalWarning(const TString *name)
{
	GetConsoleStream(2) << EConsoleColor::Red << "[Script warning!] Value was NIL when getting global with name "
						<< name->GetText() << CConsoleStream::EndLine;
}

bool StringLess(const TString *a, const TString *b)
{
	const uint32_t n = a->length < b->length ? a->length : b->length;
	const int c = memcmp(a->GetText(), b->GetText(), n);
	if (c != 0)
		return c < 0;
	return a->length < b->length;
}

// The first result of a caller that waits on a tail call: the B of its
// TAILCALL, the instruction before its pc.
int32_t TailCallResultBase(const lua_State *L, const CallFrame &frame)
{
	const Instruction i = L->protos[frame.protoIndex]->code[frame.pc - 1];
	return frame.base + GetArgB(i);
}

// Value equality, inlined for the comparison jumps.
inline bool ValuesEqualInline(const TObject *a, const TObject *b)
{
	if (a->tt != b->tt)
		return false;
	switch (a->tt)
	{
	case LUA_TNUMBER:
		return a->value.n == b->value.n;
	case LUA_TSTRING:
		return StringsEqual(a->value.ts, b->value.ts);
	case LUA_TNIL:
		return true;
	default:
		return a->value.index == b->value.index;
	}
}

// The common call of a script function without variable arguments, done
// in place: the callee's closure (its prototype in *entered), or null to
// leave the general path (PrepareCall) to do it.
inline const Closure *EnterPlainScriptCall(lua_State *L, CLuaThread *thread, int32_t funcSlot, int32_t nResults,
	const Proto **entered)
{
	const TObject &func = thread->stack[funcSlot];
	if (func.tt != LUA_TFUNCTION)
		return nullptr;
	const int32_t closureIndex = func.value.index;
	const Closure *closure = L->closures[closureIndex];
	if (closure->isNative || thread->frames.size() >= static_cast<size_t>(MAX_CALL_FRAMES))
		return nullptr;
	const Proto *proto = L->protos[closure->protoIndex];
	if (proto->isVararg)
		return nullptr;
	EnsureStack(thread, proto->paramCount + proto->maxStackSize + SCRIPT_EXTRA_STACK);
	const int32_t record = L->callInfos.Allocate();
	CallInfo *info = L->callInfos[record];
	info->closureIndex = closureIndex;
	info->protoIndex = closure->protoIndex;
	TObject *stack = thread->stack.data();
	SetIndexed(stack + funcSlot, LUA_TMARK, record);
	const int32_t base = funcSlot + 1;
	const int32_t top = base + proto->paramCount;
	for (int32_t slot = thread->top; slot < top; ++slot)
		SetNil(stack + slot);
	thread->top = top;
	PushFrame(thread, closure->protoIndex, closureIndex, base, nResults);
	*entered = proto;
	return closure;
}

// A tail call whose results the caller returns as they are: the caller's
// call ends here (its record is freed, its frame popped, the collector check
// of its delivery made) and the callee is called from the caller's function
// slot for the caller's results. A native callee has then delivered them; a
// script callee has its frame.
// Answers the caller's results wanted.
int32_t ReplaceFrameByCall(lua_State *L, CLuaThread *thread, int32_t funcSlot)
{
	const int32_t callerBase = thread->frames.back().base;
	const int32_t nResults = thread->frames.back().nResults;
	thread->frames.pop_back();
	const int32_t callerSlot = callerBase - 1;
	TObject *stack = thread->stack.data();
	const TObject &mark = stack[callerSlot];
	if (mark.tt == LUA_TMARK && L->callInfos.Find(mark.value.index) != nullptr)
		L->callInfos.Free(mark.value.index);
	const int32_t count = thread->top - funcSlot;
	for (int32_t k = 0; k < count; ++k)
		stack[callerSlot + k] = stack[funcSlot + k];
	thread->top = callerSlot + count;
	CheckCollector(L);
	const Proto *entered = nullptr;
	if (!thread->failed && EnterPlainScriptCall(L, thread, callerSlot, nResults, &entered) == nullptr)
		PrepareCall(L, callerSlot, nResults);
	return nResults;
}

// DeliverResults for a fixed count of results, done in place; false when the
// stack must grow first (the general path then does it).
inline bool DeliverFixedResults(lua_State *L, CLuaThread *thread, int32_t funcSlot, int32_t nResults,
	int32_t firstResult)
{
	if (static_cast<size_t>(funcSlot) + static_cast<size_t>(nResults) + 1 >= thread->stack.size())
		return false;
	TObject *stack = thread->stack.data();
	const int32_t record = stack[funcSlot].tt == LUA_TMARK ? stack[funcSlot].value.index : -1;
	int32_t count = thread->top - firstResult;
	if (count > nResults)
		count = nResults;
	for (int32_t k = 0; k < count; ++k)
		stack[funcSlot + k] = stack[firstResult + k];
	for (int32_t k = count; k < nResults; ++k)
		SetNil(stack + funcSlot + k);
	thread->top = funcSlot + nResults;
	if (L->gcBlockCount <= 0)
	{
		if (L->gcStepCounter >= COLLECTOR_CHECKS_PER_RUN || L->tableBytesSinceCollection >= L->tableBytesPerCollection)
			CheckCollector(L);
		else
			++L->gcStepCounter;
	}
	if (record >= 0 && L->callInfos.Find(record) != nullptr)
		L->callInfos.Free(record);
	return true;
}

// JMPNE .. JMPGE.
inline bool IsComparisonJump(EOpCode op)
{
	return static_cast<unsigned>(op) - static_cast<unsigned>(OP_JMPNE) <= static_cast<unsigned>(OP_JMPGE - OP_JMPNE);
}

// The value of a string key in a table value when reading it needs no tag
// method (a table of the table tag whose entry is there, or whose tag has no
// "index" method); null when the general path must read it.
inline const TObject *PlainField(const lua_State *L, ObjectPool<Hash>::CView tables, const TObject *t,
	const TString *key)
{
	if (t->tt != LUA_TTABLE)
		return nullptr;
	const Hash *hash = tables[t->value.index];
	if (hash->tag != LUA_TTABLE)
		return nullptr;
	const TObject *value = hash->map.GetString(key);
	if (value->tt != LUA_TNIL || MethodOf(L, LUA_TTABLE, TM_INDEX) < 0)
		return value;
	return nullptr;
}

// Handlers of the run code beyond the opcodes: an instruction together with
// the one or two after it, for the pairs that scripts use in every
// expression and loop. Each tests its operands and otherwise runs the first
// instruction alone, so the result is always that of running them one by one.
enum ERunHandler : uint32_t
{
	RUN_LOCAL_ADD = 64, // GETLOCAL, then ADD, SUB, MULT or DIV
	RUN_LOCAL_SUB,
	RUN_LOCAL_MULT,
	RUN_LOCAL_DIV,
	RUN_LOCAL_ADDI,     // GETLOCAL, ADDI
	RUN_LOCAL_JMPNE,    // GETLOCAL, then a comparison jump
	RUN_LOCAL_JMPEQ,
	RUN_LOCAL_JMPLT,
	RUN_LOCAL_JMPLE,
	RUN_LOCAL_JMPGT,
	RUN_LOCAL_JMPGE,
	RUN_LOCAL_LOCAL,    // GETLOCAL, GETLOCAL
	RUN_LOCAL_DOTTED,   // GETLOCAL, GETDOTTED
	RUN_LOCAL_INDEXED,  // GETLOCAL, GETINDEXED
	RUN_LOCALS_ADD,     // GETLOCAL, GETLOCAL, then ADD, SUB, MULT or DIV
	RUN_LOCALS_SUB,
	RUN_LOCALS_MULT,
	RUN_LOCALS_DIV,
	RUN_INT_ADD,        // PUSHINT, then ADD, SUB, MULT or DIV
	RUN_INT_SUB,
	RUN_INT_MULT,
	RUN_INT_DIV,
	RUN_INT_JMPNE,      // PUSHINT, then a comparison jump
	RUN_INT_JMPEQ,
	RUN_INT_JMPLT,
	RUN_INT_JMPLE,
	RUN_INT_JMPGT,
	RUN_INT_JMPGE,
	RUN_LOCAL_INT_JMPNE, // GETLOCAL, PUSHINT, then a comparison jump
	RUN_LOCAL_INT_JMPEQ,
	RUN_LOCAL_INT_JMPLT,
	RUN_LOCAL_INT_JMPLE,
	RUN_LOCAL_INT_JMPGT,
	RUN_LOCAL_INT_JMPGE,
	RUN_LOCAL_SELF,      // GETLOCAL, PUSHSELF
	RUN_LOCAL_STRING,    // GETLOCAL, PUSHSTRING
	RUN_LOCAL_CALL,      // GETLOCAL, CALL
	RUN_LOCAL_RETURN,    // GETLOCAL, RETURN
	RUN_LOCALS3_ADD_ADD, // GETLOCAL x, GETLOCAL y, GETLOCAL z, op1, op2: x op2 (y op1 z)
	RUN_LOCALS3_ADD_SUB,
	RUN_LOCALS3_ADD_MULT,
	RUN_LOCALS3_ADD_DIV,
	RUN_LOCALS3_SUB_ADD,
	RUN_LOCALS3_SUB_SUB,
	RUN_LOCALS3_SUB_MULT,
	RUN_LOCALS3_SUB_DIV,
	RUN_LOCALS3_MULT_ADD,
	RUN_LOCALS3_MULT_SUB,
	RUN_LOCALS3_MULT_MULT,
	RUN_LOCALS3_MULT_DIV,
	RUN_LOCALS3_DIV_ADD,
	RUN_LOCALS3_DIV_SUB,
	RUN_LOCALS3_DIV_MULT,
	RUN_LOCALS3_DIV_DIV,
	RUN_LOCAL_ADDI_CALL,   // GETLOCAL, ADDI, CALL
	RUN_LOCAL_STRING_DOTTED, // GETLOCAL, PUSHSTRING, GETLOCAL, GETDOTTED (a field about to be set from itself)
	RUN_ADD_RETURN,        // ADD, SUB, MULT or DIV, then RETURN
	RUN_SUB_RETURN,
	RUN_MULT_RETURN,
	RUN_DIV_RETURN,
	RUN_LOCAL_SELF_CALL,   // GETLOCAL, PUSHSELF, GETLOCAL, CALL (a method of a local called with a local)
	RUN_ELEMENT_JMPNE,     // GETLOCAL, GETINDEXED, GETLOCAL, then a comparison jump (an element against a local)
	RUN_ELEMENT_JMPEQ,
	RUN_ELEMENT_JMPLT,
	RUN_ELEMENT_JMPLE,
	RUN_ELEMENT_JMPGT,
	RUN_ELEMENT_JMPGE,
	RUN_LOCAL_STEP_JMP,    // GETLOCAL, ADDI, SETLOCAL, JMP (a local stepped at the end of a loop)
	RUN_FIELD_LOCAL_ADD,   // GETLOCAL t, PUSHSTRING k, GETLOCAL t, GETDOTTED k, GETLOCAL v, op, SETTABLE 3 3: t.k = t.k op v
	RUN_FIELD_LOCAL_SUB,
	RUN_FIELD_LOCAL_MULT,
	RUN_FIELD_LOCAL_DIV,
	RUN_FIELD_ADDI,        // GETLOCAL t, PUSHSTRING k, GETLOCAL t, GETDOTTED k, ADDI, SETTABLE 3 3: t.k = t.k + S
	RUN_ELEMENT_SET_LOCAL, // GETLOCAL t, GETLOCAL k, GETLOCAL v, SETTABLE 3 3: t[k] = v
	RUN_ELEMENT_SET_ELEMENT, // GETLOCAL t, GETLOCAL k, GETLOCAL u, GETINDEXED m, SETTABLE 3 3: t[k] = u[m]
	RUN_ELEMENT_SCAN_JMPNE, // RUN_ELEMENT_JMPxx, then GETLOCAL k, ADDI, SETLOCAL k, JMP back: while t[k] op v do k = k + S end
	RUN_ELEMENT_SCAN_JMPEQ,
	RUN_ELEMENT_SCAN_JMPLT,
	RUN_ELEMENT_SCAN_JMPLE,
	RUN_ELEMENT_SCAN_JMPGT,
	RUN_ELEMENT_SCAN_JMPGE,
	RUN_HANDLER_COUNT
};
static_assert(RUN_HANDLER_COUNT <= 256, "the handler table has 256 entries");

// ADD, SUB, MULT, DIV as 0 to 3; -1 for any other opcode.
inline int ArithIndex(EOpCode op)
{
	switch (op)
	{
	case OP_ADD:
		return 0;
	case OP_SUB:
		return 1;
	case OP_MULT:
		return 2;
	case OP_DIV:
		return 3;
	default:
		return -1;
	}
}

// SETTABLE that stores into the table and key pushed first of three and pops
// all three: the store of "t.k = expression".
inline bool IsFieldStore(Instruction i)
{
	return GetOpCode(i) == OP_SETTABLE && GetArgA(i) == 3 && GetArgB(i) == 3;
}

// A field of a local table set from itself and a local or a whole number
// (GETLOCAL t, PUSHSTRING k, GETLOCAL t, GETDOTTED k, then GETLOCAL v and
// an arithmetic opcode, or ADDI, then the field store at pc): its handler,
// or 0 when the instructions at pc are not that.
uint32_t FieldUpdateAt(const nstl::vector<uint32_t> &code, size_t pc)
{
	if (pc + 5 >= code.size() || GetOpCode(code[pc + 2]) != OP_GETLOCAL || GetArgU(code[pc + 2]) != GetArgU(code[pc]) ||
		GetOpCode(code[pc + 3]) != OP_GETDOTTED || GetArgU(code[pc + 3]) != GetArgU(code[pc + 1]))
		return 0;
	if (GetOpCode(code[pc + 4]) == OP_ADDI && IsFieldStore(code[pc + 5]))
		return RUN_FIELD_ADDI;
	if (pc + 6 < code.size() && GetOpCode(code[pc + 4]) == OP_GETLOCAL && IsFieldStore(code[pc + 6]))
		if (const int arith = ArithIndex(GetOpCode(code[pc + 5])); arith >= 0)
			return RUN_FIELD_LOCAL_ADD + arith;
	return 0;
}

// Whether the element comparison at pc (GETLOCAL t, GETINDEXED k, GETLOCAL v,
// a comparison jump) is followed by the step of its key and the jump back to
// it: the loop "while t[k] op v do k = k + S end".
bool IsElementScan(const nstl::vector<uint32_t> &code, size_t pc)
{
	const int key = GetArgU(code[pc + 1]);
	return pc + 7 < code.size() && GetOpCode(code[pc + 4]) == OP_GETLOCAL && GetArgU(code[pc + 4]) == key &&
		GetOpCode(code[pc + 5]) == OP_ADDI && GetOpCode(code[pc + 6]) == OP_SETLOCAL && GetArgU(code[pc + 6]) == key &&
		GetOpCode(code[pc + 7]) == OP_JMP && GetArgS(code[pc + 7]) == -8;
}

// The handler of the instruction at pc, given the ones after it.
uint32_t RunHandlerAt(const nstl::vector<uint32_t> &code, size_t pc)
{
	const EOpCode op = GetOpCode(code[pc]);
	if (pc + 1 >= code.size())
		return op;
	const EOpCode next = GetOpCode(code[pc + 1]);
	const bool nextCompares = IsComparisonJump(next);
	const int nextArith = ArithIndex(next);
	if (op == OP_GETLOCAL)
	{
		if (next == OP_GETLOCAL)
		{
			if (pc + 4 < code.size() && GetOpCode(code[pc + 2]) == OP_GETLOCAL)
			{
				const int first = ArithIndex(GetOpCode(code[pc + 3]));
				const int second = ArithIndex(GetOpCode(code[pc + 4]));
				if (first >= 0 && second >= 0)
					return RUN_LOCALS3_ADD_ADD + 4 * first + second;
			}
			if (pc + 2 < code.size())
				if (const int third = ArithIndex(GetOpCode(code[pc + 2])); third >= 0)
					return RUN_LOCALS_ADD + third;
			if (pc + 3 < code.size() && GetOpCode(code[pc + 2]) == OP_GETLOCAL)
			{
				if (IsFieldStore(code[pc + 3]))
					return RUN_ELEMENT_SET_LOCAL;
				if (pc + 4 < code.size() && GetOpCode(code[pc + 3]) == OP_GETINDEXED && IsFieldStore(code[pc + 4]))
					return RUN_ELEMENT_SET_ELEMENT;
			}
			return RUN_LOCAL_LOCAL;
		}
		if (next == OP_PUSHINT && pc + 2 < code.size())
			if (const EOpCode third = GetOpCode(code[pc + 2]); IsComparisonJump(third))
				return RUN_LOCAL_INT_JMPNE + (third - OP_JMPNE);
		if (nextArith >= 0)
			return RUN_LOCAL_ADD + nextArith;
		if (next == OP_ADDI)
		{
			if (pc + 2 < code.size() && GetOpCode(code[pc + 2]) == OP_CALL)
				return RUN_LOCAL_ADDI_CALL;
			if (pc + 3 < code.size() && GetOpCode(code[pc + 2]) == OP_SETLOCAL && GetOpCode(code[pc + 3]) == OP_JMP)
				return RUN_LOCAL_STEP_JMP;
			return RUN_LOCAL_ADDI;
		}
		if (nextCompares)
			return RUN_LOCAL_JMPNE + (next - OP_JMPNE);
		if (next == OP_CALL)
			return RUN_LOCAL_CALL;
		if (next == OP_RETURN)
			return RUN_LOCAL_RETURN;
		if (next == OP_PUSHSELF)
			return pc + 3 < code.size() && GetOpCode(code[pc + 2]) == OP_GETLOCAL && GetOpCode(code[pc + 3]) == OP_CALL
				? RUN_LOCAL_SELF_CALL
				: RUN_LOCAL_SELF;
		if (next == OP_PUSHSTRING)
		{
			if (const uint32_t update = FieldUpdateAt(code, pc); update != 0)
				return update;
			return pc + 3 < code.size() && GetOpCode(code[pc + 2]) == OP_GETLOCAL &&
					GetOpCode(code[pc + 3]) == OP_GETDOTTED
				? RUN_LOCAL_STRING_DOTTED
				: RUN_LOCAL_STRING;
		}
		if (next == OP_GETDOTTED)
			return RUN_LOCAL_DOTTED;
		if (next == OP_GETINDEXED)
		{
			if (pc + 3 < code.size() && GetOpCode(code[pc + 2]) == OP_GETLOCAL)
				if (const EOpCode fourth = GetOpCode(code[pc + 3]); IsComparisonJump(fourth))
					return (IsElementScan(code, pc) ? RUN_ELEMENT_SCAN_JMPNE : RUN_ELEMENT_JMPNE) + (fourth - OP_JMPNE);
			return RUN_LOCAL_INDEXED;
		}
	}
	else if (const int arith = ArithIndex(op); arith >= 0 && next == OP_RETURN)
		return RUN_ADD_RETURN + arith;
	else if (op == OP_PUSHINT)
	{
		if (nextArith >= 0)
			return RUN_INT_ADD + nextArith;
		if (nextCompares)
			return RUN_INT_JMPNE + (next - OP_JMPNE);
	}
	return op;
}

// Makes the prototype's run code.
__attribute__((noinline)) const uint64_t *MakeRunCode(const Proto *proto)
{
	nstl::vector<uint64_t> &run = const_cast<Proto *>(proto)->runCode;
	run.resize(proto->code.size());
	for (size_t pc = 0; pc < proto->code.size(); ++pc)
		run[pc] = uint64_t(proto->code[pc]) | uint64_t(RunHandlerAt(proto->code, pc)) << 32;
	return run.data();
}

// The prototype's run code, made on first use (the code of a completed
// prototype does not change).
inline const uint64_t *RunCodeOf(const Proto *proto)
{
	const uint64_t *run = proto->runCode.data();
	return run != nullptr ? run : MakeRunCode(proto);
}

// The first call of a script closure from the loop: its prototype and, when
// it takes no variable arguments, what a call needs of it, kept in the
// closure for the calls after it; the run code, or null for a call through
// the general path.
__attribute__((noinline)) const uint64_t *FirstScriptCall(const lua_State *L, const Closure *closure)
{
	const Proto *proto = L->protos[closure->protoIndex];
	closure->calledProto = proto;
	if (proto->isVararg)
		return nullptr;
	closure->calledParams = proto->paramCount;
	closure->calledRoom = proto->paramCount + proto->maxStackSize + SCRIPT_EXTRA_STACK;
	closure->calledCode = RunCodeOf(proto);
	return closure->calledCode;
}

void Execute(lua_State *L, size_t stopDepth);
} // namespace

bool ToNumberInPlace(lua_State *, TObject *slot)
{
	if (slot->tt == LUA_TNUMBER)
		return true;
	if (slot->tt != LUA_TSTRING)
		return false;
	double n = 0;
	if (!StrToNumber(slot->value.ts->GetText(), &n))
		return false;
	SetNumber(slot, n);
	return true;
}

TString *NumberToString(lua_State *L, double n)
{
	char buffer[32];
	// Whole numbers below 1e16 print under "%.16g" as their plain digits;
	// writing those directly spares the general formatting (-0 excepted).
	if (n > -1e16 && n < 1e16 && n == static_cast<double>(static_cast<int64_t>(n)) && !(n == 0 && std::signbit(n)))
	{
		int64_t value = static_cast<int64_t>(n);
		char *end = buffer + sizeof(buffer);
		char *at = end;
		const bool negative = value < 0;
		uint64_t digits = negative ? static_cast<uint64_t>(-value) : static_cast<uint64_t>(value);
		do
		{
			*--at = static_cast<char>('0' + digits % 10);
			digits /= 10;
		} while (digits != 0);
		if (negative)
			*--at = '-';
		return NewString(L, at, static_cast<size_t>(end - at));
	}
	const int length = snprintf(buffer, sizeof(buffer), "%.16g", n);
	return NewString(L, buffer, static_cast<size_t>(length < 0 ? 0 : length));
}

bool ToStringInPlace(lua_State *L, TObject *slot)
{
	if (slot->tt == LUA_TSTRING)
		return true;
	if (slot->tt != LUA_TNUMBER)
		return false;
	SetString(slot, NumberToString(L, slot->value.n));
	return true;
}

void DeliverResults(lua_State *L, int32_t funcSlot, int32_t nResults, int32_t firstResult)
{
	CLuaThread *thread = L->Thread();
	const TObject &mark = thread->stack[funcSlot];
	const int32_t callInfo = mark.tt == LUA_TMARK ? mark.value.index : -1;
	int32_t count = thread->top - firstResult;
	if (count < 0)
		count = 0;
	TObject *stack = thread->stack.data();
	if (nResults < 0) // all (also for a tail call's callee)
	{
		for (int32_t i = 0; i < count; ++i)
			stack[funcSlot + i] = stack[firstResult + i];
		thread->top = funcSlot + count;
	}
	else
	{
		thread->top = funcSlot;
		EnsureStack(thread, nResults + 1);
		stack = thread->stack.data();
		const int32_t moved = count < nResults ? count : nResults;
		for (int32_t i = 0; i < moved; ++i)
			stack[funcSlot + i] = stack[firstResult + i];
		for (int32_t i = moved; i < nResults; ++i)
			SetNil(&stack[funcSlot + i]);
		thread->top = funcSlot + nResults;
	}
	CheckCollector(L);
	if (callInfo >= 0 && L->callInfos.Find(callInfo) != nullptr)
		L->callInfos.Free(callInfo);
}

bool PrepareCall(lua_State *L, int32_t funcSlot, int32_t nResults)
{
	CLuaThread *thread = L->Thread();
	TObject *func = &thread->stack[funcSlot];
	if (func->tt != LUA_TFUNCTION)
	{
		const int32_t method = MethodOfValue(L, func, TM_FUNCTION);
		if (method < 0)
		{
			const TObject value = *func;
			TypeError(L, &value, "call");
			return false;
		}
		EnsureStack(thread, 1);
		TObject *stack = thread->stack.data();
		for (int32_t i = thread->top; i > funcSlot; --i)
			stack[i] = stack[i - 1];
		++thread->top;
		stack[funcSlot] = MakeIndexed(LUA_TFUNCTION, method);
		func = &stack[funcSlot];
	}
	const int32_t closureIndex = func->value.index;
	const int32_t callInfo = L->callInfos.Allocate();
	L->callInfos[callInfo]->closureIndex = closureIndex;
	SetIndexed(func, LUA_TMARK, callInfo);
	const Closure *closure = L->closures[closureIndex];
	if (closure->isNative)
	{
		CallNative(L, closure, funcSlot, nResults);
		return false;
	}
	return EnterScriptFunction(L, closureIndex, funcSlot + 1, nResults);
}

void CallSync(lua_State *L, int32_t funcSlot, int32_t nResults)
{
	if (L->syncRunDepth >= MAX_SYNC_RUN_DEPTH)
	{
		L->Thread()->top = funcSlot;
		FormatError(L, "stack overflow (more than %d nested native calls)", MAX_SYNC_RUN_DEPTH);
		return;
	}
	CSyncRunScope scope(L);
	const size_t depth = L->Thread()->frames.size();
	if (PrepareCall(L, funcSlot, nResults))
		Execute(L, depth);
}

void CallTagMethod(lua_State *L, int32_t closureIndex, int32_t nArgs, int32_t nResults)
{
	CLuaThread *thread = L->Thread();
	EnsureStack(thread, 1);
	const int32_t first = thread->top - nArgs;
	TObject *stack = thread->stack.data();
	for (int32_t i = thread->top; i > first; --i)
		stack[i] = stack[i - 1];
	++thread->top;
	stack[first] = MakeIndexed(LUA_TFUNCTION, closureIndex);
	CallSync(L, first, nResults);
}

void RunInterpreter(lua_State *L)
{
	if (L->Thread()->failed)
	{
		ReportFailedThread();
		return;
	}
	Execute(L, 0);
}

void NewScriptClosure(lua_State *L, int32_t protoIndex, int32_t nUpvalues)
{
	CLuaThread *thread = L->Thread();
	Closure *closure = new Closure;
	closure->protoIndex = protoIndex;
	closure->isNative = 0;
	closure->upvalues.resize(static_cast<size_t>(nUpvalues));
	thread->top -= nUpvalues;
	for (int32_t i = 0; i < nUpvalues; ++i)
		closure->upvalues[i] = thread->stack[thread->top + i];
	if (L->creatingMarked)
		closure->markLink = nullptr;
	const int32_t index = L->closures.Allocate(closure);
	PushValue(L, MakeIndexed(LUA_TFUNCTION, index));
}

TObject GetTableValue(lua_State *L, const TObject &table, const TObject &key)
{
	if (table.tt == LUA_TTABLE)
	{
		const Hash *hash = L->tables[table.value.index];
		const int32_t tag = hash->tag;
		if (tag == LUA_TTABLE || MethodOf(L, tag, TM_GETTABLE) < 0)
		{
			const TObject value = *hash->map.Get(&key);
			if (value.tt != LUA_TNIL)
				return value;
			const int32_t index = MethodOf(L, tag, TM_INDEX);
			if (index < 0)
				return value;
			const TObject args[2] = {table, key};
			return CallMethod(L, index, args, 2, 1);
		}
	}
	const int32_t method = MethodOfValue(L, &table, TM_GETTABLE);
	if (method < 0)
	{
		TypeError(L, &table, "index");
		return NilObject;
	}
	const TObject args[2] = {table, key};
	return CallMethod(L, method, args, 2, 1);
}

void SetTableValue(lua_State *L, const TObject &table, const TObject &key, const TObject &value)
{
	if (table.tt == LUA_TTABLE)
	{
		Hash *hash = L->tables[table.value.index];
		if (hash->tag == LUA_TTABLE || MethodOf(L, hash->tag, TM_SETTABLE) < 0)
		{
			hash->map.Write(hash->map.GetOrInsert(&key), value);
			return;
		}
	}
	const int32_t method = MethodOfValue(L, &table, TM_SETTABLE);
	if (method < 0)
	{
		TypeError(L, &table, "index");
		return;
	}
	const TObject args[3] = {table, key, value};
	CallMethod(L, method, args, 3, 0);
}

TObject GetGlobalValue(lua_State *L, TString *name)
{
	const TObject value = *L->Globals()->map.GetString(name);
	if (value.tt == LUA_TNIL && strcmp(name->GetText(), "FALSE") != 0)
		ConsoleNilGlobalWarning(name);
	const int32_t method = MethodOfValue(L, &value, TM_GETGLOBAL);
	if (method < 0)
		return value;
	const TObject args[2] = {MakeString(name), value};
	return CallMethod(L, method, args, 2, 1);
}

void SetGlobalValue(lua_State *L, TString *name, const TObject &value)
{
	const TObject current = *L->Globals()->map.GetString(name);
	const int32_t method = MethodOfValue(L, &current, TM_SETGLOBAL);
	if (method < 0)
	{
		L->Globals()->map.Write(L->Globals()->map.GetOrInsertString(name), value);
		return;
	}
	const TObject args[3] = {MakeString(name), current, value};
	CallMethod(L, method, args, 3, 0);
}

bool LessThan(lua_State *L, const TObject &a, const TObject &b)
{
	if (a.tt == LUA_TNUMBER && b.tt == LUA_TNUMBER)
		return a.value.n < b.value.n;
	if (a.tt == LUA_TSTRING && b.tt == LUA_TSTRING)
		return StringLess(a.value.ts, b.value.ts);
	CLuaThread *thread = L->Thread();
	EnsureStack(thread, 2);
	const int32_t slot = thread->top;
	thread->stack[thread->top++] = a;
	thread->stack[thread->top++] = b;
	if (!PairTagMethod(L, slot + 2, TM_LT))
	{
		OrderError(L, &a, &b);
		L->Thread()->top = slot;
		return false;
	}
	thread = L->Thread();
	const bool result = !thread->failed && thread->stack[slot].tt != LUA_TNIL;
	thread->top = slot;
	return result;
}

// Parts joined at once without a copy of their texts first.
constexpr int32_t CONCAT_PARTS_MAX = 32;

void ConcatValues(lua_State *L, int32_t total, int32_t last)
{
	do
	{
		CLuaThread *thread = L->Thread();
		thread->top = last + 1;
		const int32_t top = last + 1;
		int32_t n = 2;
		TObject *stack = thread->stack.data();
		if (!ToStringInPlace(L, &stack[top - 2]) || !ToStringInPlace(L, &stack[top - 1]))
		{
			if (!PairTagMethod(L, top, TM_CONCAT))
			{
				const TObject first = L->Thread()->stack[top - 2];
				const TObject second = L->Thread()->stack[top - 1];
				OperandError(L, &first, &second, LUA_TSTRING, "concat");
				return;
			}
			if (L->Thread()->failed)
				return;
		}
		else if (stack[top - 1].value.ts->length > 0)
		{
			size_t length = static_cast<size_t>(stack[top - 1].value.ts->length) + stack[top - 2].value.ts->length;
			while (n < total && ToStringInPlace(L, &stack[top - n - 1]))
			{
				length += stack[top - n - 1].value.ts->length;
				++n;
			}
			if (length > L->maxStringLength)
			{
				lua_error(L, STRING_TOO_LONG_MESSAGE);
				return;
			}
			// The parts' hashes give the joined text's: a long growing string
			// is never hashed again. No part holds a zero byte.
			STextHashes hashes{0, 0};
			const TString *parts[CONCAT_PARTS_MAX];
			for (int32_t i = n; i > 0; --i)
			{
				const TString *s = stack[top - i].value.ts;
				hashes = AppendHashes(hashes, HashesOf(s), s->length);
				if (n <= CONCAT_PARTS_MAX)
					parts[n - i] = s;
			}
			if (n <= CONCAT_PARTS_MAX)
				SetString(&stack[top - n], L->strings.InternJoined(parts, static_cast<size_t>(n), length, hashes));
			else
			{
				nstl::vector<char> &buffer = GrowScratch(L, length);
				size_t at = 0;
				for (int32_t i = n; i > 0; --i)
				{
					const TString *s = stack[top - i].value.ts;
					memcpy(buffer.data() + at, s->GetText(), s->length);
					at += s->length;
				}
				SetString(&stack[top - n], NewStringWithHash(L, buffer.data(), length, hashes));
			}
		}
		total -= n - 1;
		last -= n - 1;
	} while (total > 1);
	L->Thread()->top = last + 1;
}

namespace
{
// The loop. Runs the current thread's frames until fewer than stopDepth + 1
// remain (a synchronous call stops when its own frame returned), or the
// thread sleeps (outside synchronous runs) or fails.
//
// The thread's top, the frame's pc and the stack address are kept in locals
// and written back (SAVE) before anything that may call out, grow the stack
// or raise; afterwards they are read again (RELOAD), since calls may move
// the stack and the frame vector. Dispatch goes through a table of handler
// addresses indexed by the 6-bit opcode, each handler jumping to the next.
void Execute(lua_State *L, size_t stopDepth)
{
	CLuaThread *const thread = L->Thread();
	CObj<CLuaThread> keepAlive(thread);

#define SAVE()                                                                                    \
	do                                                                                            \
	{                                                                                             \
		thread->top = static_cast<int32_t>(top - stack);                                          \
		thread->frames[frameIndex].pc = static_cast<int32_t>(pc - proto->runCode.data());         \
		L->stepBudget = budget;                                                                   \
	} while (0)
#define RELOAD()                                                                                  \
	do                                                                                            \
	{                                                                                             \
		stack = thread->stack.data();                                                             \
		top = stack + thread->top;                                                                \
		base = stack + frameBase;                                                                 \
		globals = L->tables[L->globalsTable];                                                     \
		tableView = L->tables.View();                                                             \
		budget = L->stepBudget;                                                                   \
	} while (0)
#define RELOAD_OR_STOP()                                                                          \
	do                                                                                            \
	{                                                                                             \
		RELOAD();                                                                                 \
		if (thread->failed)                                                                       \
			return;                                                                               \
	} while (0)
#define COLLECTOR_CHECK()                                                                         \
	do                                                                                            \
	{                                                                                             \
		if (L->gcBlockCount <= 0)                                                                 \
		{                                                                                         \
			if (L->gcStepCounter >= COLLECTOR_CHECKS_PER_RUN ||                                   \
				L->tableBytesSinceCollection >= L->tableBytesPerCollection)                       \
			{                                                                                     \
				SAVE();                                                                           \
				CheckCollector(L);                                                                \
				RELOAD_OR_STOP();                                                                 \
			}                                                                                     \
			else                                                                                  \
				++L->gcStepCounter;                                                               \
		}                                                                                         \
	} while (0)
#define NEXT()                                                                                    \
	do                                                                                            \
	{                                                                                             \
		const uint64_t word_ = *pc++;                                                             \
		i = static_cast<Instruction>(word_);                                                      \
		goto *handlers[word_ >> 32];                                                              \
	} while (0)
#define HANDLER(op) H_##op:
// A jump. Jumps backward also spend the state's step budget, so that a loop
// run under a budget ends.
#define JUMP(offset)                                                                              \
	do                                                                                            \
	{                                                                                             \
		const int32_t offset_ = (offset);                                                         \
		pc += offset_;                                                                            \
		if (offset_ < 0 && --budget <= 0)                                                         \
		{                                                                                         \
			SAVE();                                                                               \
			lua_error(L, STEP_BUDGET_MESSAGE);                                                    \
			RELOAD_OR_STOP();                                                                     \
		}                                                                                         \
	} while (0)
// A number result about to be pushed: when the next instruction stores it in
// a local, both run here (the value never goes through the stack).
#define PUSH_NUMBER(value)                                                                        \
	do                                                                                            \
	{                                                                                             \
		const double result_ = (value);                                                           \
		const Instruction next_ = static_cast<Instruction>(*pc);                                  \
		if (GetOpCode(next_) == OP_SETLOCAL)                                                      \
		{                                                                                         \
			SetNumber(base + GetArgU(next_), result_);                                            \
			++pc;                                                                                 \
		}                                                                                         \
		else                                                                                      \
			SetNumber(top++, result_);                                                            \
	} while (0)

	// Indexed by the handler number of a run-code word: the opcodes, then the
	// handlers of instruction groups (ERunHandler).
	static const void *const handlers[] = {&&H_OP_END, &&H_OP_RETURN, &&H_OP_CALL, &&H_OP_TAILCALL, &&H_OP_PUSHNIL,
		&&H_OP_POP, &&H_OP_PUSHINT, &&H_OP_PUSHSTRING, &&H_OP_PUSHNUM, &&H_OP_PUSHNEGNUM, &&H_OP_PUSHUPVALUE,
		&&H_OP_GETLOCAL, &&H_OP_GETGLOBAL, &&H_OP_GETTABLE, &&H_OP_GETDOTTED, &&H_OP_GETINDEXED, &&H_OP_PUSHSELF,
		&&H_OP_CREATETABLE, &&H_OP_SETLOCAL, &&H_OP_SETGLOBAL, &&H_OP_SETTABLE, &&H_OP_SETLIST, &&H_OP_SETMAP,
		&&H_OP_ADD, &&H_OP_ADDI, &&H_OP_SUB, &&H_OP_MULT, &&H_OP_DIV, &&H_OP_POW, &&H_OP_CONCAT, &&H_OP_MINUS,
		&&H_OP_NOT, &&H_OP_JMPNE, &&H_OP_JMPEQ, &&H_OP_JMPLT, &&H_OP_JMPLE, &&H_OP_JMPGT, &&H_OP_JMPGE, &&H_OP_JMPT,
		&&H_OP_JMPF, &&H_OP_JMPONT, &&H_OP_JMPONF, &&H_OP_JMP, &&H_OP_PUSHNILJMP, &&H_OP_FORPREP, &&H_OP_FORLOOP,
		&&H_OP_LFORPREP, &&H_OP_LFORLOOP, &&H_OP_CLOSURE, &&H_INVALID, &&H_INVALID, &&H_INVALID, &&H_INVALID,
		&&H_INVALID, &&H_INVALID, &&H_INVALID, &&H_INVALID, &&H_INVALID, &&H_INVALID, &&H_INVALID, &&H_INVALID,
		&&H_INVALID, &&H_INVALID, &&H_INVALID, &&H_RUN_LOCAL_ADD, &&H_RUN_LOCAL_SUB, &&H_RUN_LOCAL_MULT,
		&&H_RUN_LOCAL_DIV, &&H_RUN_LOCAL_ADDI, &&H_RUN_LOCAL_JMPNE, &&H_RUN_LOCAL_JMPEQ, &&H_RUN_LOCAL_JMPLT,
		&&H_RUN_LOCAL_JMPLE, &&H_RUN_LOCAL_JMPGT, &&H_RUN_LOCAL_JMPGE, &&H_RUN_LOCAL_LOCAL, &&H_RUN_LOCAL_DOTTED,
		&&H_RUN_LOCAL_INDEXED, &&H_RUN_LOCALS_ADD, &&H_RUN_LOCALS_SUB, &&H_RUN_LOCALS_MULT, &&H_RUN_LOCALS_DIV,
		&&H_RUN_INT_ADD, &&H_RUN_INT_SUB, &&H_RUN_INT_MULT, &&H_RUN_INT_DIV, &&H_RUN_INT_JMPNE, &&H_RUN_INT_JMPEQ,
		&&H_RUN_INT_JMPLT, &&H_RUN_INT_JMPLE, &&H_RUN_INT_JMPGT, &&H_RUN_INT_JMPGE, &&H_RUN_LOCAL_INT_JMPNE,
		&&H_RUN_LOCAL_INT_JMPEQ, &&H_RUN_LOCAL_INT_JMPLT, &&H_RUN_LOCAL_INT_JMPLE, &&H_RUN_LOCAL_INT_JMPGT,
		&&H_RUN_LOCAL_INT_JMPGE, &&H_RUN_LOCAL_SELF, &&H_RUN_LOCAL_STRING, &&H_RUN_LOCAL_CALL, &&H_RUN_LOCAL_RETURN,
		&&H_RUN_LOCALS3_ADD_ADD, &&H_RUN_LOCALS3_ADD_SUB, &&H_RUN_LOCALS3_ADD_MULT, &&H_RUN_LOCALS3_ADD_DIV,
		&&H_RUN_LOCALS3_SUB_ADD, &&H_RUN_LOCALS3_SUB_SUB, &&H_RUN_LOCALS3_SUB_MULT, &&H_RUN_LOCALS3_SUB_DIV,
		&&H_RUN_LOCALS3_MULT_ADD, &&H_RUN_LOCALS3_MULT_SUB, &&H_RUN_LOCALS3_MULT_MULT, &&H_RUN_LOCALS3_MULT_DIV,
		&&H_RUN_LOCALS3_DIV_ADD, &&H_RUN_LOCALS3_DIV_SUB, &&H_RUN_LOCALS3_DIV_MULT, &&H_RUN_LOCALS3_DIV_DIV,
		&&H_RUN_LOCAL_ADDI_CALL, &&H_RUN_LOCAL_STRING_DOTTED, &&H_RUN_ADD_RETURN, &&H_RUN_SUB_RETURN,
		&&H_RUN_MULT_RETURN, &&H_RUN_DIV_RETURN, &&H_RUN_LOCAL_SELF_CALL, &&H_RUN_ELEMENT_JMPNE, &&H_RUN_ELEMENT_JMPEQ,
		&&H_RUN_ELEMENT_JMPLT, &&H_RUN_ELEMENT_JMPLE, &&H_RUN_ELEMENT_JMPGT, &&H_RUN_ELEMENT_JMPGE,
		&&H_RUN_LOCAL_STEP_JMP, &&H_RUN_FIELD_LOCAL_ADD, &&H_RUN_FIELD_LOCAL_SUB, &&H_RUN_FIELD_LOCAL_MULT,
		&&H_RUN_FIELD_LOCAL_DIV, &&H_RUN_FIELD_ADDI, &&H_RUN_ELEMENT_SET_LOCAL, &&H_RUN_ELEMENT_SET_ELEMENT,
		&&H_RUN_ELEMENT_SCAN_JMPNE, &&H_RUN_ELEMENT_SCAN_JMPEQ, &&H_RUN_ELEMENT_SCAN_JMPLT, &&H_RUN_ELEMENT_SCAN_JMPLE,
		&&H_RUN_ELEMENT_SCAN_JMPGT, &&H_RUN_ELEMENT_SCAN_JMPGE};
	static_assert(sizeof(handlers) / sizeof(handlers[0]) == RUN_HANDLER_COUNT, "every handler number has exactly one entry");

	// The running frame, kept in locals.
	size_t frameIndex = 0;
	int32_t frameBase = 0;
	const Proto *proto = nullptr;
	const uint64_t *pc = nullptr; // in the prototype's run code
	TString *const *strings = nullptr;
	TObject *stack = nullptr;
	TObject *base = nullptr;
	TObject *top = nullptr;
	Hash *globals = nullptr;
	// The table pool's objects; read again wherever tables may have been made.
	ObjectPool<Hash>::CView tableView = L->tables.View();
	int32_t returnFirst = 0;
	int32_t doneResults = 0;
	// A call on its way: results wanted, function slot.
	int32_t callResults = 0;
	int32_t callSlot = 0;
	// The state's step budget, kept here while the loop runs and written
	// back (SAVE) before anything that may run other code or leave.
	int64_t budget = L->stepBudget;
	Instruction i = 0;

	// Callers that called from this loop and wait in it, by frame index
	// modulo CALLER_SLOTS (the tag is the frame index): a return to one of
	// them takes its locals back from here instead of through the chain of
	// loads from its frame record, the pools and its prototype. A tag holds
	// only while that frame waits on the call it made; every return to a
	// frame clears its tag.
	struct SCaller
	{
		const Proto *proto; // its run code and constants are read from it again
		const uint64_t *pc;
		size_t tag;
		int32_t base;
	};
	constexpr size_t CALLER_SLOTS = 32;
	SCaller callers[CALLER_SLOTS];
	for (SCaller &caller : callers)
		caller.tag = SIZE_MAX;

// Takes the innermost frame into the locals.
#define LOAD_FRAME()                                                                              \
	do                                                                                            \
	{                                                                                             \
		frameIndex = thread->frames.size() - 1;                                                   \
		callers[frameIndex % CALLER_SLOTS].tag = SIZE_MAX;                                        \
		const CallFrame &frame_ = thread->frames[frameIndex];                                     \
		frameBase = frame_.base;                                                                  \
		proto = L->protos[frame_.protoIndex];                                                     \
		pc = RunCodeOf(proto) + frame_.pc;                                                        \
		strings = proto->stringConstants.data();                                                  \
		stack = thread->stack.data();                                                             \
		base = stack + frameBase;                                                                 \
		top = stack + thread->top;                                                                \
		globals = L->tables[L->globalsTable];                                                     \
		tableView = L->tables.View();                                                             \
		budget = L->stepBudget;                                                                   \
	} while (0)

	for (;;)
	{
		// Enter (or come back to) the innermost frame.
		if (thread->frames.size() <= stopDepth)
			return;
		if (L->syncRunDepth <= 0 && thread->sleepCount > 0)
			return;
		LOAD_FRAME();
		NEXT();

		HANDLER(OP_END)
		{
			returnFirst = static_cast<int32_t>(top - stack);
			goto do_return;
		}
		HANDLER(OP_RETURN)
		{
			returnFirst = frameBase + GetArgU(i);
			goto do_return;
		}
		HANDLER(OP_CALL)
		{
			// Calls spend the budget too: recursion that branches (each
			// call making two more) runs for ever without a backward jump.
			if (--budget <= 0)
			{
				SAVE();
				lua_error(L, STEP_BUDGET_MESSAGE);
				RELOAD_OR_STOP();
				NEXT();
			}
			callResults = GetArgB(i);
			callSlot = frameBase + GetArgA(i);
			if (stack[callSlot].tt != LUA_TFUNCTION)
				goto call_general;
		}
	call_function:
		// The call of the function value at callSlot: a script function
		// without variable arguments whose stack room is there already is
		// entered right here from the locals. Each value is used as soon as
		// it is read, so that few live on across the path.
		{
			TObject *func = stack + callSlot;
			const int32_t closureIndex = func->value.index;
			const Closure *callee = L->closures[closureIndex];
			const uint64_t *calleeCode = callee->calledCode;
			// A closure looked at before and still without run code here takes
			// variable arguments: the general call serves it.
			if (calleeCode == nullptr && callee->calledProto == nullptr && !callee->isNative)
				calleeCode = FirstScriptCall(L, callee);
			if (calleeCode != nullptr && frameIndex + 1 < static_cast<size_t>(MAX_CALL_FRAMES) &&
				top + callee->calledRoom < thread->stack.end()) [[likely]]
			{
				// Nothing here calls out: the caller's place is all the frame
				// needs, and the thread's top is written by the SAVE before
				// anything that reads it (see SAVE).
				thread->frames.back().pc = static_cast<int32_t>(pc - proto->runCode.data());
				callers[frameIndex % CALLER_SLOTS] = SCaller{proto, pc, frameIndex, frameBase};
				++frameIndex;
				const int32_t calleeProtoIndex = callee->protoIndex;
				PushFrame(thread, calleeProtoIndex, closureIndex, callSlot + 1, callResults == MULT_RET ? -1 : callResults);
				SetIndexed(func, LUA_TMARK, L->callInfos.Allocate(closureIndex, calleeProtoIndex));
				frameBase = callSlot + 1;
				base = func + 1;
				TObject *calleeTop = base + callee->calledParams;
				while (top < calleeTop)
					SetNil(top++);
				top = calleeTop;
				proto = callee->calledProto;
				strings = proto->stringConstants.data();
				pc = calleeCode;
				NEXT();
			}
		}
	call_general:
		{
			const int32_t b = callResults;
			const int32_t funcSlot = callSlot;
			SAVE();
			const Proto *calleeProto = nullptr;
			if (EnterPlainScriptCall(L, thread, funcSlot, b == MULT_RET ? -1 : b, &calleeProto) != nullptr)
			{
				// Straight into the callee's frame: its records are at hand.
				++frameIndex;
				frameBase = funcSlot + 1;
				proto = calleeProto;
				pc = RunCodeOf(proto);
				strings = proto->stringConstants.data();
				stack = thread->stack.data();
				base = stack + frameBase;
				top = stack + thread->top;
				NEXT();
			}
			if (PrepareCall(L, funcSlot, b == MULT_RET ? -1 : b))
				continue; // enter the callee's frame
			RELOAD_OR_STOP();
			if (thread->sleepCount > 0 && L->syncRunDepth <= 0)
				return;
			NEXT();
		}
		HANDLER(OP_TAILCALL)
		{
			// A tail call that frees its frame spends the budget: endless
			// tail recursion is a loop too.
			if (GetArgA(i) == GetArgB(i))
				--budget;
			SAVE();
			if (GetArgA(i) == GetArgB(i))
			{
				if (budget <= 0)
				{
					lua_error(L, STEP_BUDGET_MESSAGE);
					RELOAD_OR_STOP();
					NEXT();
				}
				// The callee takes the caller's place (the caller would return
				// exactly its results), so tail recursion needs no frames.
				const size_t depth = thread->frames.size();
				doneResults = ReplaceFrameByCall(L, thread, frameBase + GetArgA(i));
				if (thread->failed)
					return;
				if (thread->frames.size() == depth)
					continue; // the script callee runs in the caller's place
				goto return_chain; // a native callee returned for the caller
			}
			if (PrepareCall(L, frameBase + GetArgA(i), TAILCALL_RESULTS))
				continue; // the caller waits; its return follows the callee's
			RELOAD_OR_STOP();
			returnFirst = frameBase + GetArgB(i);
			goto do_return;
		}
		HANDLER(OP_PUSHNIL)
		{
			for (int32_t n = GetArgU(i); n > 0; --n)
				SetNil(top++);
			NEXT();
		}
		HANDLER(OP_POP)
		{
			top -= GetArgU(i);
			NEXT();
		}
		HANDLER(OP_PUSHINT)
		{
			SetNumber(top++, GetArgS(i));
			NEXT();
		}
#define INT_ARITH(label, expr)                                                                    \
	label:                                                                                        \
	{                                                                                             \
		if (top[-1].tt == LUA_TNUMBER)                                                            \
		{                                                                                         \
			++pc;                                                                                 \
			--top;                                                                                \
			const double x = top->value.n;                                                        \
			const double y = GetArgS(i);                                                          \
			PUSH_NUMBER(expr);                                                                    \
			NEXT();                                                                               \
		}                                                                                         \
		goto H_OP_PUSHINT;                                                                        \
	}
		INT_ARITH(H_RUN_INT_ADD, x + y)
		INT_ARITH(H_RUN_INT_SUB, x - y)
		INT_ARITH(H_RUN_INT_MULT, x * y)
		INT_ARITH(H_RUN_INT_DIV, x / y)
#undef INT_ARITH
// The six comparison jumps of a family of handlers, JMPNE to JMPGE: x is
// the first operand, y the second.
#define COMPARISON_HANDLERS(FAMILY, prefix)                                                       \
	FAMILY(prefix##JMPNE, x != y)                                                                 \
	FAMILY(prefix##JMPEQ, x == y)                                                                 \
	FAMILY(prefix##JMPLT, x < y)                                                                  \
	FAMILY(prefix##JMPLE, !(y < x))                                                               \
	FAMILY(prefix##JMPGT, y < x)                                                                  \
	FAMILY(prefix##JMPGE, !(x < y))
#define INT_JUMP(label, test)                                                                     \
	label:                                                                                        \
	{                                                                                             \
		if (top[-1].tt == LUA_TNUMBER)                                                            \
		{                                                                                         \
			const Instruction jump_ = static_cast<Instruction>(*pc++);                            \
			--top;                                                                                \
			const double x = top->value.n;                                                        \
			const double y = GetArgS(i);                                                          \
			if (test)                                                                             \
				JUMP(GetArgS(jump_));                                                             \
			NEXT();                                                                               \
		}                                                                                         \
		goto H_OP_PUSHINT;                                                                        \
	}
		COMPARISON_HANDLERS(INT_JUMP, H_RUN_INT_)
#undef INT_JUMP
		HANDLER(OP_PUSHSTRING)
		{
			SetString(top++, strings[GetArgU(i)]);
			NEXT();
		}
		HANDLER(OP_PUSHNUM)
		{
			SetNumber(top++, proto->numberConstants[GetArgU(i)]);
			NEXT();
		}
		HANDLER(OP_PUSHNEGNUM)
		{
			SetNumber(top++, -proto->numberConstants[GetArgU(i)]);
			NEXT();
		}
		HANDLER(OP_PUSHUPVALUE)
		{
			// The running closure is found through the frame: upvalues are
			// read rarely enough not to keep it at hand.
			*top++ = L->closures[thread->frames[frameIndex].closureIndex]->upvalues[GetArgU(i)];
			NEXT();
		}
		HANDLER(OP_GETLOCAL)
		{
			*top++ = base[GetArgU(i)];
			NEXT();
		}
#define LOCAL_ARITH(label, expr)                                                                  \
	label:                                                                                        \
	{                                                                                             \
		const TObject *local = base + GetArgU(i);                                                 \
		if (local->tt == LUA_TNUMBER && top[-1].tt == LUA_TNUMBER)                                \
		{                                                                                         \
			++pc;                                                                                 \
			--top;                                                                                \
			const double x = top->value.n;                                                        \
			const double y = local->value.n;                                                      \
			PUSH_NUMBER(expr);                                                                    \
			NEXT();                                                                               \
		}                                                                                         \
		goto H_OP_GETLOCAL;                                                                       \
	}
		LOCAL_ARITH(H_RUN_LOCAL_ADD, x + y)
		LOCAL_ARITH(H_RUN_LOCAL_SUB, x - y)
		LOCAL_ARITH(H_RUN_LOCAL_MULT, x * y)
		LOCAL_ARITH(H_RUN_LOCAL_DIV, x / y)
#undef LOCAL_ARITH
#define LOCAL_JUMP(label, test)                                                                   \
	label:                                                                                        \
	{                                                                                             \
		const TObject *local = base + GetArgU(i);                                                 \
		if (local->tt == LUA_TNUMBER && top[-1].tt == LUA_TNUMBER)                                \
		{                                                                                         \
			const Instruction jump_ = static_cast<Instruction>(*pc++);                            \
			--top;                                                                                \
			const double x = top->value.n;                                                        \
			const double y = local->value.n;                                                      \
			if (test)                                                                             \
				JUMP(GetArgS(jump_));                                                             \
			NEXT();                                                                               \
		}                                                                                         \
		goto H_OP_GETLOCAL;                                                                       \
	}
		COMPARISON_HANDLERS(LOCAL_JUMP, H_RUN_LOCAL_)
#undef LOCAL_JUMP
#define LOCAL_INT_JUMP(label, test)                                                               \
	label:                                                                                        \
	{                                                                                             \
		const TObject *local = base + GetArgU(i);                                                 \
		if (local->tt == LUA_TNUMBER)                                                             \
		{                                                                                         \
			const Instruction number_ = static_cast<Instruction>(pc[0]);                          \
			const Instruction jump_ = static_cast<Instruction>(pc[1]);                            \
			pc += 2;                                                                              \
			const double x = local->value.n;                                                      \
			const double y = GetArgS(number_);                                                    \
			if (test)                                                                             \
				JUMP(GetArgS(jump_));                                                             \
			NEXT();                                                                               \
		}                                                                                         \
		goto H_OP_GETLOCAL;                                                                       \
	}
		COMPARISON_HANDLERS(LOCAL_INT_JUMP, H_RUN_LOCAL_INT_)
#undef LOCAL_INT_JUMP
#define LOCALS_ARITH(label, expr)                                                                 \
	label:                                                                                        \
	{                                                                                             \
		const TObject *first_ = base + GetArgU(i);                                                \
		const TObject *second_ = base + GetArgU(static_cast<Instruction>(*pc));                   \
		if (first_->tt == LUA_TNUMBER && second_->tt == LUA_TNUMBER)                              \
		{                                                                                         \
			pc += 2;                                                                              \
			const double x = first_->value.n;                                                     \
			const double y = second_->value.n;                                                    \
			PUSH_NUMBER(expr);                                                                    \
			NEXT();                                                                               \
		}                                                                                         \
		goto H_RUN_LOCAL_LOCAL;                                                                   \
	}
		LOCALS_ARITH(H_RUN_LOCALS_ADD, x + y)
		LOCALS_ARITH(H_RUN_LOCALS_SUB, x - y)
		LOCALS_ARITH(H_RUN_LOCALS_MULT, x * y)
		LOCALS_ARITH(H_RUN_LOCALS_DIV, x / y)
#undef LOCALS_ARITH
#define LOCALS3_ARITH(label, inner, outer)                                                        \
	label:                                                                                        \
	{                                                                                             \
		const TObject *x_ = base + GetArgU(i);                                                    \
		const TObject *y_ = base + GetArgU(static_cast<Instruction>(pc[0]));                      \
		const TObject *z_ = base + GetArgU(static_cast<Instruction>(pc[1]));                      \
		if (x_->tt == LUA_TNUMBER && y_->tt == LUA_TNUMBER && z_->tt == LUA_TNUMBER)              \
		{                                                                                         \
			pc += 4;                                                                              \
			const double inner_ = y_->value.n inner z_->value.n;                                  \
			PUSH_NUMBER(x_->value.n outer inner_);                                                \
			NEXT();                                                                               \
		}                                                                                         \
		goto H_OP_GETLOCAL;                                                                       \
	}
		LOCALS3_ARITH(H_RUN_LOCALS3_ADD_ADD, +, +)
		LOCALS3_ARITH(H_RUN_LOCALS3_ADD_SUB, +, -)
		LOCALS3_ARITH(H_RUN_LOCALS3_ADD_MULT, +, *)
		LOCALS3_ARITH(H_RUN_LOCALS3_ADD_DIV, +, /)
		LOCALS3_ARITH(H_RUN_LOCALS3_SUB_ADD, -, +)
		LOCALS3_ARITH(H_RUN_LOCALS3_SUB_SUB, -, -)
		LOCALS3_ARITH(H_RUN_LOCALS3_SUB_MULT, -, *)
		LOCALS3_ARITH(H_RUN_LOCALS3_SUB_DIV, -, /)
		LOCALS3_ARITH(H_RUN_LOCALS3_MULT_ADD, *, +)
		LOCALS3_ARITH(H_RUN_LOCALS3_MULT_SUB, *, -)
		LOCALS3_ARITH(H_RUN_LOCALS3_MULT_MULT, *, *)
		LOCALS3_ARITH(H_RUN_LOCALS3_MULT_DIV, *, /)
		LOCALS3_ARITH(H_RUN_LOCALS3_DIV_ADD, /, +)
		LOCALS3_ARITH(H_RUN_LOCALS3_DIV_SUB, /, -)
		LOCALS3_ARITH(H_RUN_LOCALS3_DIV_MULT, /, *)
		LOCALS3_ARITH(H_RUN_LOCALS3_DIV_DIV, /, /)
#undef LOCALS3_ARITH
	H_RUN_LOCAL_ADDI_CALL:
		{
			// The argument goes to the stack, then the call runs without a
			// dispatch of its own.
			const TObject *local = base + GetArgU(i);
			if (local->tt == LUA_TNUMBER)
			{
				SetNumber(top++, local->value.n + GetArgS(static_cast<Instruction>(pc[0])));
				i = static_cast<Instruction>(pc[1]);
				pc += 2;
				goto H_OP_CALL;
			}
			goto H_OP_GETLOCAL;
		}
	H_RUN_LOCAL_ADDI:
		{
			const TObject *local = base + GetArgU(i);
			if (local->tt == LUA_TNUMBER)
			{
				const Instruction addi = static_cast<Instruction>(*pc++);
				PUSH_NUMBER(local->value.n + GetArgS(addi));
				NEXT();
			}
			goto H_OP_GETLOCAL;
		}
	H_RUN_LOCAL_STEP_JMP:
		{
			// The stepped value goes straight to its local (as ADDI does
			// before SETLOCAL), then the jump.
			const TObject *local = base + GetArgU(i);
			if (local->tt == LUA_TNUMBER)
			{
				const Instruction addi = static_cast<Instruction>(pc[0]);
				const Instruction set = static_cast<Instruction>(pc[1]);
				const Instruction jump = static_cast<Instruction>(pc[2]);
				pc += 3;
				SetNumber(base + GetArgU(set), local->value.n + GetArgS(addi));
				JUMP(GetArgS(jump));
				NEXT();
			}
			goto H_OP_GETLOCAL;
		}
// An element of a local table at a local number key compared with a local:
// when both are numbers, nothing is pushed; otherwise the element is read
// as RUN_LOCAL_INDEXED reads it and the rest runs one by one.
#define ELEMENT_JUMP(label, test)                                                                 \
	label:                                                                                        \
	{                                                                                             \
		const TObject *table_ = base + GetArgU(i);                                                \
		const TObject *key_ = base + GetArgU(static_cast<Instruction>(pc[0]));                    \
		const TObject *other_ = base + GetArgU(static_cast<Instruction>(pc[1]));                  \
		if (table_->tt == LUA_TTABLE && key_->tt == LUA_TNUMBER && other_->tt == LUA_TNUMBER)     \
		{                                                                                         \
			const Hash *hash_ = tableView[table_->value.index];                                   \
			const TObject *element_ = hash_->map.GetNumber(key_->value.n);                        \
			if (hash_->tag == LUA_TTABLE && element_->tt == LUA_TNUMBER)                          \
			{                                                                                     \
				const Instruction jump_ = static_cast<Instruction>(pc[2]);                        \
				pc += 3;                                                                          \
				const double x = element_->value.n;                                               \
				const double y = other_->value.n;                                                 \
				if (test)                                                                         \
					JUMP(GetArgS(jump_));                                                         \
				NEXT();                                                                           \
			}                                                                                     \
		}                                                                                         \
		goto H_RUN_LOCAL_INDEXED;                                                                 \
	}
		COMPARISON_HANDLERS(ELEMENT_JUMP, H_RUN_ELEMENT_)
#undef ELEMENT_JUMP
// The scan of a local table by a local number key, the element compared with
// a local: each round runs ELEMENT_JUMP and then RUN_LOCAL_STEP_JMP, here
// without dispatches (the table cannot change within the loop). The jump
// out leaves; an element that is not a number leaves the rest to the
// instructions one by one, from the comparison.
#define ELEMENT_SCAN(label, test)                                                                 \
	label:                                                                                        \
	{                                                                                             \
		const TObject *table_ = base + GetArgU(i);                                                \
		TObject *key_ = base + GetArgU(static_cast<Instruction>(pc[0]));                          \
		const TObject *other_ = base + GetArgU(static_cast<Instruction>(pc[1]));                  \
		if (table_->tt == LUA_TTABLE && key_->tt == LUA_TNUMBER && other_->tt == LUA_TNUMBER)     \
		{                                                                                         \
			const Hash *hash_ = tableView[table_->value.index];                                   \
			const int32_t step_ = GetArgS(static_cast<Instruction>(pc[4]));                       \
			while (hash_->tag == LUA_TTABLE)                                                      \
			{                                                                                     \
				const TObject *element_ = hash_->map.GetNumber(key_->value.n);                    \
				if (element_->tt != LUA_TNUMBER)                                                  \
					break;                                                                        \
				const double x = element_->value.n;                                               \
				const double y = other_->value.n;                                                 \
				if (test)                                                                         \
				{                                                                                 \
					const Instruction jump_ = static_cast<Instruction>(pc[2]);                    \
					pc += 3;                                                                      \
					JUMP(GetArgS(jump_));                                                         \
					NEXT();                                                                       \
				}                                                                                 \
				SetNumber(key_, key_->value.n + step_);                                           \
				if (--budget <= 0)                                                                \
				{                                                                                 \
					/* At the jump back's target, as JUMP leaves it. */                           \
					--pc;                                                                         \
					SAVE();                                                                       \
					lua_error(L, STEP_BUDGET_MESSAGE);                                            \
					RELOAD_OR_STOP();                                                             \
					NEXT();                                                                       \
				}                                                                                 \
			}                                                                                     \
		}                                                                                         \
		goto H_RUN_LOCAL_INDEXED;                                                                 \
	}
		COMPARISON_HANDLERS(ELEMENT_SCAN, H_RUN_ELEMENT_SCAN_)
#undef ELEMENT_SCAN
// An element of a local table at a local number key set from a local, or
// from an element of a local table at a local number key: stored as SETTABLE
// stores into a table of the table tag, nothing pushed. Otherwise the
// instructions run one by one. GETLOCAL k is at pc.
	H_RUN_ELEMENT_SET_LOCAL:
	H_RUN_ELEMENT_SET_ELEMENT:
		{
			const TObject *table = base + GetArgU(i);
			const TObject *key = base + GetArgU(static_cast<Instruction>(pc[0]));
			if (table->tt == LUA_TTABLE && key->tt == LUA_TNUMBER)
			{
				Hash *hash = tableView[table->value.index];
				const TObject *value = base + GetArgU(static_cast<Instruction>(pc[1]));
				int32_t length = 3;
				if (GetOpCode(static_cast<Instruction>(pc[2])) == OP_GETINDEXED)
				{
					// The element read as RUN_LOCAL_INDEXED reads it.
					const TObject *index = base + GetArgU(static_cast<Instruction>(pc[2]));
					if (value->tt != LUA_TTABLE || index->tt != LUA_TNUMBER)
						goto H_RUN_LOCAL_LOCAL;
					const Hash *source = tableView[value->value.index];
					value = source->map.GetNumber(index->value.n);
					if (source->tag != LUA_TTABLE || (value->tt == LUA_TNIL && MethodOf(L, LUA_TTABLE, TM_INDEX) >= 0))
						goto H_RUN_LOCAL_LOCAL;
					length = 4;
				}
				if (hash->tag == LUA_TTABLE)
				{
					// A copy: the insertion of the key may move the nodes it is in.
					const TObject stored = *value;
					hash->map.Write(hash->map.GetOrInsertNumber(key->value.n), stored);
					pc += length;
					NEXT();
				}
			}
			goto H_RUN_LOCAL_LOCAL;
		}
	H_RUN_LOCAL_LOCAL:
		{
			const Instruction second = static_cast<Instruction>(*pc++);
			top[0] = base[GetArgU(i)];
			top[1] = base[GetArgU(second)];
			top += 2;
			NEXT();
		}
	H_RUN_LOCAL_DOTTED:
	H_RUN_LOCAL_INDEXED:
		{
			// A field of a local table: the table need not be pushed.
			const TObject *local = base + GetArgU(i);
			if (local->tt == LUA_TTABLE)
			{
				const Hash *hash = tableView[local->value.index];
				if (hash->tag == LUA_TTABLE)
				{
					const Instruction field = static_cast<Instruction>(*pc);
					const TObject *value;
					if (GetOpCode(field) == OP_GETDOTTED)
						value = hash->map.GetString(strings[GetArgU(field)]);
					else
					{
						const TObject *key = base + GetArgU(field);
						value = key->tt == LUA_TNUMBER ? hash->map.GetNumber(key->value.n)
							: key->tt == LUA_TSTRING ? hash->map.GetString(key->value.ts) : hash->map.Get(key);
					}
					if (value->tt != LUA_TNIL || MethodOf(L, LUA_TTABLE, TM_INDEX) < 0)
					{
						++pc;
						*top++ = *value;
						NEXT();
					}
				}
			}
			goto H_OP_GETLOCAL;
		}
		HANDLER(OP_GETGLOBAL)
		{
			TString *name = strings[GetArgU(i)];
			const TObject *value = globals->map.GetString(name);
			if (value->tt != LUA_TNIL && (L->getGlobalMethods == 0 || MethodOfValue(L, value, TM_GETGLOBAL) < 0))
			{
				*top++ = *value;
				NEXT();
			}
			SAVE();
			const TObject result = GetGlobalValue(L, name);
			RELOAD_OR_STOP();
			*top++ = result;
			NEXT();
		}
		HANDLER(OP_GETTABLE)
		{
			const TObject *t = top - 2;
			if (t->tt == LUA_TTABLE)
			{
				const Hash *hash = tableView[t->value.index];
				if (hash->tag == LUA_TTABLE)
				{
					const TObject *key = top - 1;
					const TObject *value = key->tt == LUA_TNUMBER ? hash->map.GetNumber(key->value.n)
						: key->tt == LUA_TSTRING ? hash->map.GetString(key->value.ts) : hash->map.Get(key);
					if (value->tt != LUA_TNIL || MethodOf(L, LUA_TTABLE, TM_INDEX) < 0)
					{
						top[-2] = *value;
						--top;
						NEXT();
					}
				}
			}
			goto get_table_slow;
		}
		HANDLER(OP_GETDOTTED)
		{
			const TObject *t = top - 1;
			TString *key = strings[GetArgU(i)];
			if (t->tt == LUA_TTABLE)
			{
				const Hash *hash = tableView[t->value.index];
				if (hash->tag == LUA_TTABLE)
				{
					const TObject *value = hash->map.GetString(key);
					if (value->tt != LUA_TNIL || MethodOf(L, LUA_TTABLE, TM_INDEX) < 0)
					{
						top[-1] = *value;
						NEXT();
					}
				}
			}
			SetString(top++, key);
			goto get_table_slow;
		}
		HANDLER(OP_GETINDEXED)
		{
			const TObject *t = top - 1;
			const TObject *key = base + GetArgU(i);
			if (t->tt == LUA_TTABLE)
			{
				const Hash *hash = tableView[t->value.index];
				if (hash->tag == LUA_TTABLE)
				{
					const TObject *value = key->tt == LUA_TNUMBER ? hash->map.GetNumber(key->value.n)
						: key->tt == LUA_TSTRING ? hash->map.GetString(key->value.ts) : hash->map.Get(key);
					if (value->tt != LUA_TNIL || MethodOf(L, LUA_TTABLE, TM_INDEX) < 0)
					{
						top[-1] = *value;
						NEXT();
					}
				}
			}
			*top++ = *key;
			goto get_table_slow;
		}
	get_table_slow:
		// Table at top - 2, key at top - 1.
		{
			SAVE();
			const TObject table = top[-2];
			const TObject key = top[-1];
			const TObject result = GetTableValue(L, table, key);
			RELOAD_OR_STOP();
			top[-2] = result;
			--top;
			NEXT();
		}
	H_RUN_LOCAL_SELF_CALL:
		{
			// As RUN_LOCAL_SELF, then the argument and the call without
			// dispatches of their own.
			const TObject *local = base + GetArgU(i);
			const TString *name = strings[GetArgU(static_cast<Instruction>(pc[0]))];
			if (const TObject *method = PlainField(L, tableView, local, name))
			{
				top[0] = *method;
				top[1] = *local;
				top[2] = base[GetArgU(static_cast<Instruction>(pc[1]))];
				top += 3;
				i = static_cast<Instruction>(pc[2]);
				pc += 3;
				// A function goes straight to the call (CALL spends the
				// budget and fails on it).
				if (method->tt != LUA_TFUNCTION || budget <= 1)
					goto H_OP_CALL;
				--budget;
				callResults = GetArgB(i);
				callSlot = frameBase + GetArgA(i);
				goto call_function;
			}
			goto H_OP_GETLOCAL;
		}
	H_RUN_LOCAL_SELF:
		{
			// The method of a local table: the table is read from the local.
			const TObject *local = base + GetArgU(i);
			const TString *name = strings[GetArgU(static_cast<Instruction>(*pc))];
			if (const TObject *method = PlainField(L, tableView, local, name))
			{
				++pc;
				top[0] = *method;
				top[1] = *local;
				top += 2;
				NEXT();
			}
			goto H_OP_GETLOCAL;
		}
	H_RUN_LOCAL_CALL:
	H_RUN_LOCAL_RETURN:
		{
			// The last argument or the returned value: the call or return
			// follows without a dispatch of its own.
			*top++ = base[GetArgU(i)];
			i = static_cast<Instruction>(*pc++);
			if (GetOpCode(i) == OP_CALL)
				goto H_OP_CALL;
			goto H_OP_RETURN;
		}
// A number field of a local table of the table tag updated from itself:
// the field is read and written through one look-up, nothing is pushed.
// Otherwise the instructions run one by one from RUN_LOCAL_STRING_DOTTED.
// PUSHSTRING is at pc, the rest follow it; the field's new value is expr of
// x (the field) and y (the local, or ADDI's number).
#define FIELD_UPDATE(label, y_number, y_value, length, expr)                                      \
	label:                                                                                        \
	{                                                                                             \
		const TObject *table_ = base + GetArgU(i);                                                \
		if (table_->tt == LUA_TTABLE && (y_number))                                               \
		{                                                                                         \
			Hash *hash_ = tableView[table_->value.index];                                         \
			const TObject *field_ = hash_->map.GetString(strings[GetArgU(static_cast<Instruction>(pc[2]))]); \
			if (hash_->tag == LUA_TTABLE && field_->tt == LUA_TNUMBER)                            \
			{                                                                                     \
				const double x = field_->value.n;                                                 \
				const double y = (y_value);                                                       \
				const_cast<TObject *>(field_)->value.n = (expr);                                  \
				pc += (length);                                                                   \
				NEXT();                                                                           \
			}                                                                                     \
		}                                                                                         \
		goto H_RUN_LOCAL_STRING_DOTTED;                                                           \
	}
#define FIELD_LOCAL(label, expr)                                                                  \
	FIELD_UPDATE(label, base[GetArgU(static_cast<Instruction>(pc[3]))].tt == LUA_TNUMBER,         \
		base[GetArgU(static_cast<Instruction>(pc[3]))].value.n, 6, expr)
		FIELD_LOCAL(H_RUN_FIELD_LOCAL_ADD, x + y)
		FIELD_LOCAL(H_RUN_FIELD_LOCAL_SUB, x - y)
		FIELD_LOCAL(H_RUN_FIELD_LOCAL_MULT, x * y)
		FIELD_LOCAL(H_RUN_FIELD_LOCAL_DIV, x / y)
		FIELD_UPDATE(H_RUN_FIELD_ADDI, true, GetArgS(static_cast<Instruction>(pc[3])), 5, x + y)
#undef FIELD_LOCAL
#undef FIELD_UPDATE
	H_RUN_LOCAL_STRING_DOTTED:
		{
			// The table and key a field is set at, then the field's value read
			// from the local after them (RUN_LOCAL_DOTTED) without a dispatch.
			top[0] = base[GetArgU(i)];
			SetString(top + 1, strings[GetArgU(static_cast<Instruction>(pc[0]))]);
			top += 2;
			i = static_cast<Instruction>(pc[1]);
			pc += 2;
			goto H_RUN_LOCAL_DOTTED;
		}
	H_RUN_LOCAL_STRING:
		{
			const Instruction string = static_cast<Instruction>(*pc++);
			top[0] = base[GetArgU(i)];
			SetString(top + 1, strings[GetArgU(string)]);
			top += 2;
			NEXT();
		}
		HANDLER(OP_PUSHSELF)
		{
			const TObject receiver = top[-1];
			TString *name = strings[GetArgU(i)];
			SetString(top++, name);
			TObject method;
			if (const TObject *value = PlainField(L, tableView, &receiver, name))
				method = *value;
			else
			{
				SAVE();
				method = GetTableValue(L, receiver, MakeString(name));
				RELOAD_OR_STOP();
			}
			top[-2] = method;
			top[-1] = receiver;
			NEXT();
		}
		HANDLER(OP_CREATETABLE)
		{
			COLLECTOR_CHECK();
			SetIndexed(top++, LUA_TTABLE, NewTable(L));
			tableView = L->tables.View();
			NEXT();
		}
		HANDLER(OP_SETLOCAL)
		{
			base[GetArgU(i)] = *--top;
			NEXT();
		}
		HANDLER(OP_SETGLOBAL)
		{
			TString *name = strings[GetArgU(i)];
			const TObject *current = globals->map.GetString(name);
			if (MethodOfValue(L, current, TM_SETGLOBAL) < 0)
			{
				TObject *slot = current != &NilObject ? const_cast<TObject *>(current) : globals->map.GetOrInsertString(name);
				globals->map.Write(slot, top[-1]);
				--top;
				NEXT();
			}
			SAVE();
			const TObject value = top[-1];
			SetGlobalValue(L, name, value);
			RELOAD_OR_STOP();
			--top;
			NEXT();
		}
		HANDLER(OP_SETTABLE)
		{
			const int32_t a = GetArgA(i);
			const TObject *t = top - a;
			if (t->tt == LUA_TTABLE)
			{
				Hash *hash = tableView[t->value.index];
				if (hash->tag == LUA_TTABLE)
				{
					const TObject *key = t + 1;
					TObject *slot = key->tt == LUA_TNUMBER ? hash->map.GetOrInsertNumber(key->value.n)
						: key->tt == LUA_TSTRING ? hash->map.WriteString(key->value.ts)
												  : hash->map.GetOrInsert(key);
					hash->map.Write(slot, top[-1]);
					top -= GetArgB(i);
					NEXT();
				}
			}
			SAVE();
			const TObject table = *t;
			const TObject key = t[1];
			const TObject value = top[-1];
			SetTableValue(L, table, key, value);
			RELOAD_OR_STOP();
			top -= GetArgB(i);
			NEXT();
		}
		HANDLER(OP_SETLIST)
		{
			const int32_t b = GetArgB(i);
			const int32_t offset = GetArgA(i) * LFIELDS_PER_FLUSH;
			const TObject *t = top - b - 1;
			if (t->tt == LUA_TTABLE)
			{
				CTableMap &map = tableView[t->value.index]->map;
				for (int32_t j = b; j >= 1; --j)
				{
					--top;
					map.Write(map.GetOrInsertNumber(offset + j), *top);
				}
			}
			else
				top -= b;
			NEXT();
		}
		HANDLER(OP_SETMAP)
		{
			const int32_t u = GetArgU(i);
			const TObject *t = top - 2 * u - 1;
			if (t->tt == LUA_TTABLE)
			{
				CTableMap &map = tableView[t->value.index]->map;
				for (int32_t j = 0; j < u; ++j)
				{
					top -= 2;
					map.Write(map.GetOrInsert(top), top[1]);
				}
			}
			else
				top -= 2 * u;
			NEXT();
		}

#define ARITH_HANDLER(op, event, expr)                                                            \
	HANDLER(op)                                                                                   \
	{                                                                                             \
		TObject *a = top - 2;                                                                     \
		if (a->tt == LUA_TNUMBER && a[1].tt == LUA_TNUMBER)                                       \
		{                                                                                         \
			const double x = a->value.n;                                                          \
			const double y = a[1].value.n;                                                        \
			top = a;                                                                              \
			PUSH_NUMBER(expr);                                                                    \
			NEXT();                                                                               \
		}                                                                                         \
		SAVE();                                                                                   \
		ArithSlow(L, static_cast<int32_t>(a - stack), event);                                     \
		RELOAD_OR_STOP();                                                                         \
		NEXT();                                                                                   \
	}
		ARITH_HANDLER(OP_ADD, TM_ADD, x + y)
		ARITH_HANDLER(OP_SUB, TM_SUB, x - y)
		ARITH_HANDLER(OP_MULT, TM_MUL, x * y)
		ARITH_HANDLER(OP_DIV, TM_DIV, x / y)
#undef ARITH_HANDLER
// Arithmetic whose result is returned: the return runs without a dispatch
// of its own.
#define ARITH_RETURN(label, op, expr)                                                             \
	label:                                                                                        \
	{                                                                                             \
		TObject *a = top - 2;                                                                     \
		if (a->tt == LUA_TNUMBER && a[1].tt == LUA_TNUMBER)                                       \
		{                                                                                         \
			const double x = a->value.n;                                                          \
			const double y = a[1].value.n;                                                        \
			SetNumber(a, expr);                                                                   \
			top = a + 1;                                                                          \
			i = static_cast<Instruction>(*pc++);                                                  \
			goto H_OP_RETURN;                                                                     \
		}                                                                                         \
		goto H_##op;                                                                              \
	}
		ARITH_RETURN(H_RUN_ADD_RETURN, OP_ADD, x + y)
		ARITH_RETURN(H_RUN_SUB_RETURN, OP_SUB, x - y)
		ARITH_RETURN(H_RUN_MULT_RETURN, OP_MULT, x * y)
		ARITH_RETURN(H_RUN_DIV_RETURN, OP_DIV, x / y)
#undef ARITH_RETURN
		HANDLER(OP_POW)
		{
			SAVE();
			ArithSlow(L, static_cast<int32_t>(top - 2 - stack), TM_POW);
			RELOAD_OR_STOP();
			NEXT();
		}
		HANDLER(OP_ADDI)
		{
			TObject *a = top - 1;
			if (a->tt == LUA_TNUMBER)
			{
				top = a;
				PUSH_NUMBER(a->value.n + GetArgS(i));
				NEXT();
			}
			SetNumber(top, GetArgS(i));
			++top;
			SAVE();
			ArithSlow(L, static_cast<int32_t>(a - stack), TM_ADD);
			RELOAD_OR_STOP();
			NEXT();
		}
		HANDLER(OP_CONCAT)
		{
			const int32_t u = GetArgU(i);
			SAVE();
			ConcatValues(L, u, static_cast<int32_t>(top - stack) - 1);
			RELOAD_OR_STOP();
			COLLECTOR_CHECK();
			NEXT();
		}
		HANDLER(OP_MINUS)
		{
			TObject *a = top - 1;
			if (a->tt == LUA_TNUMBER)
			{
				SetNumber(a, -a->value.n);
				NEXT();
			}
			SetNil(top);
			++top;
			SAVE();
			ArithSlow(L, static_cast<int32_t>(a - stack), TM_UNM);
			RELOAD_OR_STOP();
			NEXT();
		}
		HANDLER(OP_NOT)
		{
			if (top[-1].tt == LUA_TNIL)
				SetNumber(top - 1, 1);
			else
				SetNil(top - 1);
			NEXT();
		}
		HANDLER(OP_JMPNE)
		{
			top -= 2;
			if (!ValuesEqualInline(top, top + 1))
				JUMP(GetArgS(i));
			NEXT();
		}
		HANDLER(OP_JMPEQ)
		{
			top -= 2;
			if (ValuesEqualInline(top, top + 1))
				JUMP(GetArgS(i));
			NEXT();
		}

#define ORDER_HANDLER(op, numberTest, swapped, wantLess)                                          \
	HANDLER(op)                                                                                   \
	{                                                                                             \
		top -= 2;                                                                                 \
		bool jump;                                                                                \
		if (top[0].tt == LUA_TNUMBER && top[1].tt == LUA_TNUMBER)                                 \
		{                                                                                         \
			const double x = top[0].value.n;                                                      \
			const double y = top[1].value.n;                                                      \
			jump = (numberTest);                                                                  \
		}                                                                                         \
		else                                                                                      \
		{                                                                                         \
			const TObject va = top[0];                                                            \
			const TObject vb = top[1];                                                            \
			SAVE();                                                                               \
			const bool less = swapped ? LessThan(L, vb, va) : LessThan(L, va, vb);                \
			RELOAD_OR_STOP();                                                                     \
			jump = less == (wantLess);                                                            \
		}                                                                                         \
		if (jump)                                                                                 \
			JUMP(GetArgS(i));                                                                     \
		NEXT();                                                                                   \
	}
		ORDER_HANDLER(OP_JMPLT, x < y, false, true)
		ORDER_HANDLER(OP_JMPLE, !(y < x), true, false)
		ORDER_HANDLER(OP_JMPGT, y < x, true, true)
		ORDER_HANDLER(OP_JMPGE, !(x < y), false, false)
#undef ORDER_HANDLER
		HANDLER(OP_JMPT)
		{
			if ((--top)->tt != LUA_TNIL)
				JUMP(GetArgS(i));
			NEXT();
		}
		HANDLER(OP_JMPF)
		{
			if ((--top)->tt == LUA_TNIL)
				JUMP(GetArgS(i));
			NEXT();
		}
		HANDLER(OP_JMPONT)
		{
			if (top[-1].tt == LUA_TNIL)
				--top;
			else
				JUMP(GetArgS(i));
			NEXT();
		}
		HANDLER(OP_JMPONF)
		{
			if (top[-1].tt != LUA_TNIL)
				--top;
			else
				JUMP(GetArgS(i));
			NEXT();
		}
		HANDLER(OP_JMP)
		{
			JUMP(GetArgS(i));
			NEXT();
		}
		HANDLER(OP_PUSHNILJMP)
		{
			SetNil(top++);
			++pc;
			NEXT();
		}
		HANDLER(OP_FORPREP)
		{
			const char *message = nullptr;
			if (!ToNumberInPlace(L, top - 1))
				message = "`for' step must be a number";
			else if (!ToNumberInPlace(L, top - 2))
				message = "`for' limit must be a number";
			else if (!ToNumberInPlace(L, top - 3))
				message = "`for' initial value must be a number";
			if (message != nullptr)
			{
				SAVE();
				lua_error(L, message);
				RELOAD_OR_STOP();
				NEXT();
			}
			const double step = top[-1].value.n;
			const double limit = top[-2].value.n;
			const double index = top[-3].value.n;
			if (step > 0 ? index > limit : index < limit)
			{
				top -= 3;
				JUMP(GetArgS(i));
			}
			NEXT();
		}
		HANDLER(OP_FORLOOP)
		{
			TObject *index = top - 3;
			if (index->tt != LUA_TNUMBER)
			{
				SAVE();
				lua_error(L, "`for' index must be a number");
				RELOAD_OR_STOP();
				NEXT();
			}
			const double step = top[-1].value.n;
			const double limit = top[-2].value.n;
			const double next = index->value.n + step;
			SetNumber(index, next);
			if (step > 0 ? next > limit : next < limit)
				top -= 3;
			else
				JUMP(GetArgS(i));
			NEXT();
		}
		HANDLER(OP_LFORPREP)
		HANDLER(OP_LFORLOOP)
		{
			const bool first = GetOpCode(i) == OP_LFORPREP;
			const TObject *t = first ? top - 1 : top - 3;
			if (t->tt != LUA_TTABLE)
			{
				SAVE();
				lua_error(L, "`for' table must be a table");
				RELOAD_OR_STOP();
				NEXT();
			}
			const CTableMap &map = tableView[t->value.index]->map;
			TObject key;
			TObject value;
			bool found = true;
			const bool more = map.Next(first ? &NilObject : top - 2, &key, &value, &found);
			if (!found)
			{
				SAVE();
				lua_error(L, "invalid key for `next'");
				RELOAD_OR_STOP();
				NEXT();
			}
			if (first)
			{
				if (!more)
				{
					--top;
					JUMP(GetArgS(i));
				}
				else
				{
					*top++ = key;
					*top++ = value;
				}
			}
			else if (!more)
				top -= 3;
			else
			{
				top[-2] = key;
				top[-1] = value;
				JUMP(GetArgS(i));
			}
			NEXT();
		}
		HANDLER(OP_CLOSURE)
		{
			SAVE();
			NewScriptClosure(L, proto->nestedProtos[GetArgA(i)], GetArgB(i));
			RELOAD_OR_STOP();
			COLLECTOR_CHECK();
			NEXT();
		}
	H_INVALID:
		SAVE();
		FormatError(L, "invalid instruction %u", static_cast<unsigned>(i));
		return;

	do_return:
		// Pop the frame and deliver its results; then a caller waiting on a
		// tail call returns in turn.
		{
			doneResults = thread->frames.back().nResults;
			const int32_t doneBase = frameBase;
			// Tested as one: the collector's check would only count.
			const bool noCollection = (L->gcBlockCount <= 0) & (L->gcStepCounter < COLLECTOR_CHECKS_PER_RUN) &
				(L->tableBytesSinceCollection < L->tableBytesPerCollection);
			if (doneResults >= 0 && frameIndex > stopDepth && noCollection &&
				(doneResults <= 1 || base + doneResults < thread->stack.end())) [[likely]]
			{
				// A fixed count of results to a script caller in this loop,
				// with no collection due: delivered and the caller resumed
				// from the locals.
				TObject *func = stack + doneBase - 1;
				const TObject *first = stack + returnFirst;
				// Read before the results take the slot.
				const bool marked = func->tt == LUA_TMARK;
				const int32_t record = func->value.index;
				if (doneResults == 1) [[likely]]
				{
					// The usual counts: one result (a copy or a nil) or none.
					if (first < top) [[likely]]
						*func = *first;
					else
						SetNil(func);
					top = func + 1;
				}
				else if (doneResults == 0)
					top = func;
				else
				{
					const TObject *end = first + doneResults < top ? first + doneResults : top;
					TObject *to = func;
					while (first < end)
						*to++ = *first++;
					top = func + doneResults;
					while (to < top)
						SetNil(to++);
				}
				++L->gcStepCounter;
				if (marked && L->callInfos.Find(record) != nullptr) [[likely]]
					L->callInfos.Free(record);
				thread->frames.pop_back();
				if (thread->sleepCount > 0 && L->syncRunDepth <= 0) [[unlikely]]
				{
					thread->top = static_cast<int32_t>(top - stack);
					L->stepBudget = budget;
					return;
				}
				--frameIndex;
				const size_t callerSlot = frameIndex % CALLER_SLOTS;
				if (callers[callerSlot].tag == frameIndex) [[likely]]
				{
					SCaller &caller = callers[callerSlot];
					caller.tag = SIZE_MAX;
					proto = caller.proto;
					pc = caller.pc;
					strings = proto->stringConstants.data();
					frameBase = caller.base;
				}
				else
				{
					const CallFrame &frame_ = thread->frames[frameIndex];
					frameBase = frame_.base;
					proto = L->protos[frame_.protoIndex];
					pc = RunCodeOf(proto) + frame_.pc;
					strings = proto->stringConstants.data();
				}
				base = stack + frameBase;
				NEXT();
			}
			thread->top = static_cast<int32_t>(top - stack);
			L->stepBudget = budget;
			thread->frames.pop_back();
			if (doneResults < 0 || !DeliverFixedResults(L, thread, doneBase - 1, doneResults, returnFirst))
				DeliverResults(L, doneBase - 1, doneResults, returnFirst);
		}
	return_chain:
		while (doneResults == TAILCALL_RESULTS && thread->frames.size() > stopDepth && !thread->failed)
		{
			const int32_t first = TailCallResultBase(L, thread->frames.back());
			doneResults = thread->frames.back().nResults;
			const int32_t doneBase = thread->frames.back().base;
			thread->frames.pop_back();
			DeliverResults(L, doneBase - 1, doneResults, first);
		}
		if (thread->failed || thread->frames.size() <= stopDepth)
			return;
		// A native tail callee may have put the thread to sleep.
		if (L->syncRunDepth <= 0 && thread->sleepCount > 0)
			return;
		LOAD_FRAME();
		NEXT();
	}
#undef SAVE
#undef RELOAD
#undef RELOAD_OR_STOP
#undef COLLECTOR_CHECK
#undef NEXT
#undef HANDLER
#undef JUMP
#undef PUSH_NUMBER
#undef COMPARISON_HANDLERS
#undef LOAD_FRAME
}
} // namespace
} // namespace NScript
