/*
 * Decides whether a script state read from a save may run, by walking its pools, code, tables,
 * references and threads without executing anything. Prototypes come first, because the walk over
 * their code yields the stack heights and upvalue counts that the closure and thread checks then
 * compare against. The first failure stops the check and its reason is kept. NoteDamage lets the
 * reading code report trouble earlier, and CheckLoadedState then refuses the state without walking
 * it. A refused state goes to DisarmRefusedState before it is closed.
 */
#include "script/script_heap_check.h"

#include "script/instruction_format.h"
#include "script/script_collector.h"
#include "script/script_state.h"
#include "script/script_vm.h"

namespace NScript
{
namespace
{
// Stack heights at an instruction: unknown (not reached yet), a known
// height, or "open" above a known floor (after a call that keeps all its
// results, whose count only the run knows).
constexpr int32_t HEIGHT_UNKNOWN = -1;
// Kept in the same integer as the height: 0x40000003 means three values or more. HEIGHT_UNKNOWN
// has this bit set too, so compare with it before testing the flag.
constexpr int32_t OPEN_FLAG = 0x40000000;

// Holds the state and the caller's reason text during one check, plus per-prototype results shared
// between its steps. Failures travel up as false.
class CStateChecker
{
	lua_State *L;
	nstl::string *reason;

	// Returns false so that it can end a condition or a return statement. Only the first reason is
	// kept: when CheckValue has already named a missing table, the later "a table entry is
	// damaged" does not replace it.
	bool Fail(const char *text)
	{
		if (reason->empty())
			*reason = text;
		return false;
	}

	// Call marks pass only on a thread's stack; in tables, upvalues and references they are
	// refused.
	bool CheckValue(const TObject &v, bool onStack)
	{
		switch (v.tt)
		{
		case LUA_TNIL:
		case LUA_TNUMBER:
			return true;
		case LUA_TSTRING:
			return v.value.ts != nullptr || Fail("a string value is missing");
		case LUA_TUSERDATA:
			return L->userData.IsLive(v.value.index) || Fail("a value names a missing user datum");
		case LUA_TTABLE:
			return L->tables.IsLive(v.value.index) || Fail("a value names a missing table");
		case LUA_TFUNCTION:
			return L->closures.IsLive(v.value.index) || Fail("a value names a missing function");
		case LUA_TMARK:
			return (onStack && L->callInfos.IsLive(v.value.index)) || Fail("a call mark is misplaced");
		default:
			return Fail("a value has an unknown type");
		}
	}

	// The range is tested before the slot is looked at. A list without repeats has at most as many
	// entries as the pool has slots, so a higher step count means that the links form a loop, such
	// as 2, 5, 2.
	template <class TPool> bool CheckFreeList(const TPool &pool)
	{
		const int32_t slots = pool.GetSlotCount();
		int32_t at = pool.GetFreeHead();
		for (int32_t steps = 0; at != -1; ++steps)
		{
			if (at < 0 || at >= slots || pool.IsLive(at) || steps > slots)
				return Fail("a pool's free list is damaged");
			at = pool.GetLink(at);
		}
		return true;
	}

	// Follows every path through the code with the stack height, so that no
	// instruction reads or writes outside the frame's slots, every constant,
	// local and nested function it names exists and every jump stays inside.
	bool CheckCode(const Proto &p)
	{
		const int32_t size = static_cast<int32_t>(p.code.size());
		const int32_t limit = p.maxStackSize;
		if (size == 0 || limit < 0 || limit > MAX_STACK + 1)
			return Fail("a function's code is damaged");
		// Height on entry: the parameters, plus one slot when the function is vararg. Two
		// parameters and a vararg give 3.
		const int32_t start = p.paramCount + (p.isVararg ? 1 : 0);
		if (p.paramCount < 0 || start > limit)
			return Fail("a function's parameters are damaged");
		nstl::vector<int32_t> heights(static_cast<size_t>(size), HEIGHT_UNKNOWN);
		nstl::vector<int32_t> work;
		// Records the height with which control arrives at pc. The first arrival queues the
		// instruction; later ones must bring the same height, open flag included. Each instruction
		// is thus queued once at most, and the walk ends even when the code loops.
		auto reach = [&](int32_t pc, int32_t h) {
			if (pc < 0 || pc >= size)
				return Fail("a jump leaves the code");
			const int32_t floor = h & ~OPEN_FLAG;
			if (floor < 0 || floor > limit)
				return Fail("the code overflows its stack");
			if (heights[pc] == HEIGHT_UNKNOWN)
			{
				heights[pc] = h;
				work.push_back(pc);
				return true;
			}
			return heights[pc] == h || Fail("the code's stack heights disagree");
		};
		if (!reach(0, start))
			return false;
		while (!work.empty())
		{
			const int32_t pc = work.back();
			work.pop_back();
			const Instruction i = p.code[pc];
			const EOpCode op = GetOpCode(i);
			// Must come before the opcode is used as an index into OP_INFO below.
			if (op >= NUM_OPCODES)
				return Fail("the code has an unknown instruction");
			const int32_t hv = heights[pc];
			const bool open = (hv & OPEN_FLAG) != 0;
			const int32_t h = hv & ~OPEN_FLAG;
			const int32_t u = GetArgU(i);
			const int32_t s = GetArgS(i);
			const int32_t a = GetArgA(i);
			const int32_t b = GetArgB(i);
			// Only calls and returns take an open count of values.
			if (open && op != OP_CALL && op != OP_TAILCALL && op != OP_RETURN)
				return Fail("the code uses an open result count");
			const size_t strings = p.stringConstants.size();
			switch (op)
			{
			case OP_END:
				break;
			case OP_RETURN:
				// u may equal h, which returns no values.
				if (u > h)
					return Fail("a return takes missing values");
				break;
			case OP_CALL:
				if (a >= h)
					return Fail("a call names a missing function");
				// The results replace the function and its arguments from slot a up. With a = 2
				// and b = 1 the next height is 3; with MULT_RET it is open above floor 2.
				if (!reach(pc + 1, b == MULT_RET ? (a | OPEN_FLAG) : a + b))
					return false;
				break;
			case OP_TAILCALL:
				if (a >= h || b > h)
					return Fail("a call names a missing function");
				// Nothing is reached from here: a tail call does not come back to this code.
				break;
			case OP_PUSHSTRING:
			case OP_GETGLOBAL:
			case OP_GETDOTTED:
			case OP_PUSHSELF:
			case OP_SETGLOBAL:
				// These cases check only their operand, then share the generic pop and push
				// accounting at the plain label.
				if (static_cast<size_t>(u) >= strings)
					return Fail("the code names a missing string constant");
				goto plain;
			case OP_PUSHNUM:
			case OP_PUSHNEGNUM:
				if (static_cast<size_t>(u) >= p.numberConstants.size())
					return Fail("the code names a missing number constant");
				goto plain;
			case OP_GETLOCAL:
			case OP_GETINDEXED:
			case OP_SETLOCAL:
				// A local must lie below the current height; a slot inside maxStackSize that has
				// not been pushed yet is refused.
				if (u >= h)
					return Fail("the code names a missing local");
				goto plain;
			case OP_SETTABLE:
				// a counts down from the top to the table, with the key above it and the value on
				// top, hence at least 3. b is the number of slots dropped.
				if (a > h || a < 3 || b > h)
					return Fail("a table store is damaged");
				goto plain;
			case OP_SETLIST:
				// The b list items stand above their table, which takes the extra slot.
				if (b + 1 > h)
					return Fail("a list store is damaged");
				goto plain;
			case OP_SETMAP:
				// Each of the u records is a key and a value above the table: u = 3 needs 7 slots.
				if (2 * u + 1 > h)
					return Fail("a record store is damaged");
				goto plain;
			case OP_CONCAT:
				if (u < 2 || u > h)
					return Fail("a concatenation is damaged");
				goto plain;
			case OP_CLOSURE:
				if (static_cast<size_t>(a) >= p.nestedProtos.size() || b > h)
					return Fail("a closure is damaged");
				goto plain;
			case OP_JMPONT:
			case OP_JMPONF:
				// The jump keeps the tested value, while falling through drops it, so the two
				// targets get different heights.
				if (h < 1 || !reach(pc + 1 + s, h) || !reach(pc + 1, h - 1))
					return false;
				break;
			case OP_JMP:
				if (!reach(pc + 1 + s, h))
					return false;
				break;
			case OP_PUSHNILJMP:
				// Pushes nil and skips one instruction, so pc + 1 is not reached from here.
				if (!reach(pc + 2, h + 1))
					return false;
				break;
			case OP_FORPREP:
				// A numeric loop keeps three control values on the stack. Skipping the loop drops
				// them, entering it keeps them.
				if (h < 3 || !reach(pc + 1 + s, h - 3) || !reach(pc + 1, h))
					return false;
				break;
			case OP_FORLOOP:
			case OP_LFORLOOP:
				if (h < 3 || !reach(pc + 1 + s, h) || !reach(pc + 1, h - 3))
					return false;
				break;
			case OP_LFORPREP:
				// Entering adds two values above the table, and leaving drops all three. With the
				// table on top at height 4 the body runs at 6, and both this skip and the exit of
				// OP_LFORLOOP arrive at 3.
				if (h < 1 || !reach(pc + 1 + s, h - 1) || !reach(pc + 1, h + 2))
					return false;
				break;
			default:
			plain:
			{
				const SOpInfo &info = OP_INFO[op];
				// Instructions with a variable pop count had their operands tested in their own
				// case above, so the table's count is not used for them.
				const int32_t pops = info.variable ? 0 : info.pop;
				// Needed besides the test of the result: taking two values and pushing one at
				// height 1 gives 0, which is not negative, yet reads a missing value.
				if (pops > h)
					return Fail("the code takes missing values");
				const int32_t next = h + StackDelta(op, info.mode == OPMODE_AB ? a : (info.mode == OPMODE_S ? s : u), b);
				if (next < 0)
					return Fail("the code takes missing values");
				// A conditional jump continues both at its target and at the next instruction,
				// with the same height.
				if (IsJumpOp(op) && !reach(pc + 1 + s, next))
					return false;
				if (!reach(pc + 1, next))
					return false;
				break;
			}
			}
		}
		// The walk does not look at the last instruction when no path leads to it, so its opcode
		// is tested separately.
		if (GetOpCode(p.code[size - 1]) != OP_END)
			return Fail("a function's code does not end");
		resumable.clear();
		for (int32_t pc = 0; pc < size; ++pc)
			resumable.push_back(heights[pc]);
		return true;
	}

	// Per prototype: the heights of its instructions, -1 where no path goes.
	nstl::vector<int32_t> resumable;
	// Indexed by prototype pool index and filled by CheckProto. CheckClosure and CheckThread read
	// both vectors or one of them, so every live prototype must be checked first.
	nstl::vector<nstl::vector<int32_t>> protoHeights;
	nstl::vector<int32_t> protoUpvalues;

	bool CheckProto(int32_t index)
	{
		const Proto &p = *L->protos[index];
		if (p.mark != 0)
			return Fail("a function is marked");
		// CheckCode tests only that a closure instruction's operand lies inside this list; here
		// the entries themselves are proved live.
		for (int32_t nested : p.nestedProtos)
			if (!L->protos.IsLive(nested))
				return Fail("a function names a missing nested function");
		for (TString *s : p.stringConstants)
			if (s == nullptr)
				return Fail("a string constant is missing");
		for (const LocVar &v : p.localVars)
			if (v.name == nullptr)
				return Fail("a local variable name is missing");
		if (!CheckCode(p))
			return false;
		protoHeights[index] = resumable;
		// One more than the highest upvalue index in the code: operands 0 and 2 give 3.
		// Unreachable instructions count too.
		int32_t upvalues = 0;
		for (Instruction i : p.code)
			if (GetOpCode(i) == OP_PUSHUPVALUE && GetArgU(i) + 1 > upvalues)
				upvalues = GetArgU(i) + 1;
		protoUpvalues[index] = upvalues;
		return true;
	}

	bool CheckClosure(const Closure &c)
	{
		for (const TObject &v : c.upvalues)
			if (!CheckValue(v, false))
				return false;
		// A native function has no prototype, so its protoIndex is not looked at.
		if (c.isNative)
			return true;
		if (!L->protos.IsLive(c.protoIndex))
			return Fail("a function names a missing prototype");
		if (static_cast<int32_t>(c.upvalues.size()) < protoUpvalues[c.protoIndex])
			return Fail("a function lacks upvalues");
		return true;
	}

	bool CheckThread(CLuaThread *t)
	{
		if (t == nullptr)
			return Fail("a thread is missing");
		const int32_t size = static_cast<int32_t>(t->stack.size());
		// top must stay below size, so there is at least one slot at the top to write to.
		if (size < 1 || t->top < 0 || t->top >= size || t->base < 0 || t->base > t->top)
			return Fail("a thread's stack is damaged");
		for (int32_t i = 0; i < t->top; ++i)
			if (!CheckValue(t->stack[i], true))
				return false;
		// Slots above the top are left-overs of finished calls that may name
		// objects collected since; nothing reads them before writing.
		for (int32_t i = t->top; i < size; ++i)
			SetNil(&t->stack[i]);
		// A failed thread never runs again: only its values matter.
		if (t->failed)
			return true;
		// Frame bases must rise strictly. The first is at least 1, because the called function
		// sits in the slot just below its frame's base.
		int32_t lowest = 1;
		for (size_t f = 0; f < t->frames.size(); ++f)
		{
			const CallFrame &frame = t->frames[f];
			const bool innermost = f + 1 == t->frames.size();
			if (!L->protos.IsLive(frame.protoIndex) || !L->closures.IsLive(frame.closureIndex))
				return Fail("a frame names a missing function");
			const Closure &c = *L->closures[frame.closureIndex];
			const Proto &p = *L->protos[frame.protoIndex];
			// The heights are looked up by the frame's prototype, so it must be the one its
			// closure runs.
			if (c.isNative || c.protoIndex != frame.protoIndex)
				return Fail("a frame's function does not match");
			if (frame.base < lowest || frame.base + p.maxStackSize + 8 > size || frame.base > t->top)
				return Fail("a frame's base is damaged");
			if (frame.nResults < TAILCALL_RESULTS || frame.nResults > MULT_RET)
				return Fail("a frame's result count is damaged");
			const nstl::vector<int32_t> &heights = protoHeights[frame.protoIndex];
			if (frame.pc < 0 || frame.pc >= static_cast<int32_t>(heights.size()))
				return Fail("a frame's program counter is damaged");
			// A frame waits at its start or right after a call; one that made
			// a tail call never runs again (its callee returns for it).
			const EOpCode before = frame.pc > 0 ? GetOpCode(p.code[frame.pc - 1]) : OP_CALL;
			if (before != OP_CALL && before != OP_TAILCALL)
				return Fail("a frame's program counter is damaged");
			if (before == OP_CALL && heights[frame.pc] == HEIGHT_UNKNOWN)
				return Fail("a frame's program counter is damaged");
			// The callee's base lies one above the slot of the called function. A caller at base
			// 10 whose call has A = 3 needs the next frame at 14.
			if (!innermost && frame.pc > 0 && before == OP_CALL &&
				t->frames[f + 1].base != frame.base + GetArgA(p.code[frame.pc - 1]) + 1)
				return Fail("a frame's callee is misplaced");
			if (innermost && before == OP_TAILCALL)
				return Fail("a frame's program counter is damaged");
			// Only the innermost frame ends at the thread's top, so only its height can be
			// compared. After a call the used slots must match exactly, or reach the floor when
			// the count is open; at pc 0 more than the entry height is allowed. The height is
			// known here, since pc 0 is always reached and the test above refused unknown heights
			// after a call.
			if (innermost)
			{
				const int32_t h = heights[frame.pc];
				const int32_t used = t->top - frame.base;
				if ((h & OPEN_FLAG) ? used < (h & ~OPEN_FLAG) : (frame.pc > 0 ? used != h : used < h))
					return Fail("a frame's stack top is damaged");
			}
			lowest = frame.base + 1;
		}
		return true;
	}

public:
	CStateChecker(lua_State *state, nstl::string *text) : L(state), reason(text) {}

	bool Check()
	{
		// The free lists are followed through stored links, so they are proved sound along with
		// the pools before anything else relies on those.
		if (!CheckFreeList(L->protos) || !CheckFreeList(L->closures) || !CheckFreeList(L->tables) ||
			!CheckFreeList(L->userData) || !CheckFreeList(L->callInfos))
			return false;
		if (!L->tables.IsLive(L->globalsTable))
			return Fail("the globals table is missing");
		if (L->tagMethods.size() < static_cast<size_t>(NUM_BASIC_TAGS))
			return Fail("the tag table is damaged");
		// Sized to the slot count, not the live count, so that pool indices can be used directly;
		// free slots keep empty entries.
		protoHeights.resize(static_cast<size_t>(L->protos.GetSlotCount()));
		protoUpvalues.resize(static_cast<size_t>(L->protos.GetSlotCount()), 0);
		for (int32_t i = 0; i < L->protos.GetSlotCount(); ++i)
			if (L->protos.IsLive(i) && !CheckProto(i))
				return false;
		for (int32_t i = 0; i < L->closures.GetSlotCount(); ++i)
			if (const Closure *c = L->closures.Find(i))
				if (!CheckClosure(*c))
					return false;
		for (int32_t i = 0; i < L->tables.GetSlotCount(); ++i)
		{
			const Hash *h = L->tables.Find(i);
			if (h == nullptr)
				continue;
			// The tag serves as an index into tagMethods, hence both bounds.
			if (h->tag < 0 || static_cast<size_t>(h->tag) >= L->tagMethods.size())
				return Fail("a table's tag is damaged");
			// ForEach visits every entry, so the result is gathered here. Once it is false, the
			// short circuit skips the checks of the remaining entries.
			bool sound = true;
			h->map.ForEach([&](const TObject &key, const TObject &value) {
				sound = sound && CheckValue(key, false) && CheckValue(value, false) && key.tt != LUA_TNIL;
			});
			if (!sound)
				return Fail("a table entry is damaged");
		}
		for (int32_t i = 0; i < L->userData.GetSlotCount(); ++i)
			if (const Udata *u = L->userData.Find(i))
				if (u->tag < 0 || static_cast<size_t>(u->tag) >= L->tagMethods.size())
					return Fail("a user datum's tag is damaged");
		for (int32_t i = 0; i < L->callInfos.GetSlotCount(); ++i)
			if (const CallInfo *c = L->callInfos.Find(i))
				if ((c->closureIndex != -1 && !L->closures.IsLive(c->closureIndex)) ||
					(c->protoIndex != -1 && !L->protos.IsLive(c->protoIndex)))
					return Fail("a call record is damaged");
		for (const TMEntry &entry : L->tagMethods)
		{
			for (int32_t m : entry.methods)
				if (m != -1 && !L->closures.IsLive(m))
					return Fail("a tag method is missing");
			for (int32_t u : entry.collected)
				if (!L->userData.IsLive(u))
					return Fail("a collected user datum is missing");
		}
		const int32_t refCount = static_cast<int32_t>(L->refs.size());
		for (const Ref &ref : L->refs)
		{
			if (!CheckValue(ref.value, false))
				return false;
			if (ref.state < REF_LOCKED || ref.state >= refCount)
				return Fail("a reference is damaged");
		}
		if (L->refFree < -1 || L->refFree >= refCount)
			return Fail("the reference free list is damaged");
		if (L->syncRunDepth != 0)
			return Fail("the state was saved inside a run");
		// Between passes no collection is blocked and the step counter is in
		// its range; a block count below zero would let a "gc" method start a
		// collection inside the running one.
		if (L->gcBlockCount != 0 || L->gcStepCounter < 0 || L->gcStepCounter > COLLECTOR_CHECKS_PER_RUN + 1)
			return Fail("the collector's counters are damaged");
		// A thread that is both listed and current is checked twice, which changes nothing: the
		// second pass clears the same slots again.
		for (const CObj<CLuaThread> &t : L->threads)
			if (!CheckThread(t.GetPtr()))
				return false;
		if (!CheckThread(L->currentThread.GetPtr()))
			return false;
		return true;
	}
};
} // namespace

// Keeps the earliest reason, since later damage may only follow from the first.
void NoteDamage(lua_State *L, const char *reason)
{
	if (L != nullptr && L->loadDamage.empty())
		L->loadDamage = reason;
}

void DisarmRefusedState(lua_State *L)
{
	// Grown before the loop so that the added entries are disarmed as well.
	if (L->tagMethods.size() < static_cast<size_t>(NUM_BASIC_TAGS))
		L->tagMethods.resize(NUM_BASIC_TAGS);
	for (TMEntry &entry : L->tagMethods)
	{
		// -1 means no method. The stored index may name a missing closure, which releasing a user
		// datum would otherwise try to call.
		entry.methods[TM_GC] = -1;
		entry.collected.clear();
	}
	// A damaged block count (the largest int, say) would overflow when the
	// release blocks collection.
	L->gcBlockCount = 0;
	L->gcStepCounter = 0;
}

bool CheckLoadedState(lua_State *L, nstl::string *reason)
{
	reason->clear();
	// Damage met while reading decides alone: the state may be incomplete, so it is not walked and
	// its stack slots are not cleared.
	if (!L->loadDamage.empty())
	{
		*reason = L->loadDamage;
		return false;
	}
	CStateChecker checker(L, reason);
	return checker.Check();
}
} // namespace NScript
