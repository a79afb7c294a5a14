#pragma once
// The script state: the heap shared by every script thread of one host (the
// five object pools, the string table, globals, tags and references) and the
// cooperative threads with their value and frame stacks.
#include <cstdint>

#include "misc/nstl/list.h"
#include "misc/nstl/string.h"
#include "misc/nstl/vector.h"
#include "misc/object_base.h"
#include "script/script_objects.h"
#include "script/script_proto.h"
#include "script/script_string.h"
#include "script/script_table.h"
#include "script/script_value.h"

namespace NScript
{
constexpr uint32_t LUA_THREAD_CLASS_ID = 0x70813170u;

// A new thread's stack size.
constexpr int32_t THREAD_STACK_SLOTS = 1024;

// One active script function of a thread.
struct CallFrame
{
	int32_t protoIndex;
	int32_t closureIndex;
	int32_t base;      // stack index of the first register
	int32_t pc;        // index of the next instruction
	int32_t nResults;  // results wanted, -1 = all, -2 = all for a tail call (the caller returns too)
};
static_assert(sizeof(CallFrame) == 20, "frame records are 20 bytes");

// A cooperative script thread: its value stack, its frames and its scheduling state.
class CLuaThread : public CObjectBase
{
	OBJECT_NOCOPY_METHODS(CLuaThread);

public:
	int32_t top = 0;  // first free stack slot
	int32_t base = 0; // first argument slot of the running native function
	nstl::vector<TObject> stack;
	nstl::vector<CallFrame> frames;
	int32_t sleepCount = 0;
	uint8_t failed = 0;
	nstl::string name;

	CLuaThread();
	explicit CLuaThread(const char *threadName);
	~CLuaThread() override;
	// The saved form (script_heap_save.cpp).
	int Serialize(IBinSaver &saver) override;
};

// Events of tag methods, in their fixed order.
enum ETagEvent : int32_t
{
	TM_GETTABLE = 0,
	TM_SETTABLE,
	TM_INDEX,
	TM_GETGLOBAL,
	TM_SETGLOBAL,
	TM_ADD,
	TM_SUB,
	TM_MUL,
	TM_DIV,
	TM_POW,
	TM_UNM,
	TM_LT,
	TM_CONCAT,
	TM_GC,
	TM_FUNCTION,
	TM_N
};
// Positions of the deprecated names "le", "gt", "ge" in the event look-up.
constexpr int32_t TM_DEPRECATED_FIRST = 15;

// The tag methods of one tag (closure indices, -1 = none) and the user data
// of this tag collected by the running collection, waiting for "gc".
struct TMEntry
{
	int32_t methods[TM_N];
	nstl::vector<int32_t> collected;

	TMEntry()
	{
		for (int32_t &m : methods)
			m = -1;
	}
};

// Reference states (a free entry holds the index of the next free one).
constexpr int32_t REF_LOCKED = -4;
constexpr int32_t REF_COLLECTED = -3;
constexpr int32_t REF_HELD = -2;

struct Ref
{
	TObject value;
	int32_t state;
	int32_t unused = 0;
};
static_assert(sizeof(Ref) == 24, "reference entries are 24 bytes");

// Hooks are never set by the program; kept for the saved layout.
using lua_Hook = lua_CFunction;

struct lua_State
{
	CObj<CLuaThread> currentThread;
	nstl::vector<char> scratch;              // lexer and conversions
	nstl::list<CObj<CLuaThread>> threads;    // in creation order
	int32_t globalsTable = -1;
	nstl::vector<TMEntry> tagMethods;        // indexed by tag
	nstl::vector<Ref> refs;
	int32_t refFree = -1;
	int32_t gcStepCounter = 0;
	int32_t gcBlockCount = 1;
	int32_t hooksAllowed = 1;
	int32_t syncRunDepth = 0;
	lua_Hook callHook = nullptr;
	lua_Hook lineHook = nullptr;
	CStringTable strings;
	ObjectPool<Proto> protos;
	ObjectPool<Closure> closures;
	ObjectPool<Hash> tables;
	ObjectPool<Udata> userData;
	CallInfoPool callInfos;

	// Run-time only (not saved; 0 between scheduler passes): error handlers
	// running now, so that an error inside the handler does not start another.
	int32_t errorHandlerDepth = 0;
	// Run-time only: how many tags have a "getglobal" method (see
	// CountGetGlobalMethods); while none has, reading a global needs no look
	// at the tag of its value.
	int32_t getGlobalMethods = 0;
	// Run-time only: bytes of table storage allocated since the last
	// collection, and the amount that makes a check collect early (see
	// CheckCollector).
	int64_t tableBytesSinceCollection = 0;
	int64_t tableBytesPerCollection = 0;
	// Run-time only: set when the state was read from a saved game and not
	// yet checked (the check runs before the first use, see script_heap_check.h),
	// and the first damage the reading met.
	uint8_t loadCheckPending = 0;
	nstl::string loadDamage;
	// Run-time only: set while a collection's "gc" methods run, so that the
	// objects they create count as reached by the sweep that follows.
	uint8_t creatingMarked = 0;
	// Run-time only: collections visit every entry of every reached table,
	// also those that can mark nothing new; the plain collector the quick
	// one is checked against.
	bool collectorVisitsEveryEntry = false;
	// Run-time only: backward jumps and tail calls left before the running
	// thread fails with STEP_BUDGET_MESSAGE. The game never limits its
	// scripts; a caller that runs untrusted chunks sets it.
	int64_t stepBudget = INT64_MAX;
	// Run-time only: the longest string a concatenation may make (a string's
	// length is 32-bit); a longer one fails the thread with
	// STRING_TOO_LONG_MESSAGE.
	size_t maxStringLength = 0x7FFFFFFF;

	CLuaThread *Thread() const { return currentThread.GetPtr(); }
	Hash *Table(int32_t index) const { return tables[index]; }
	Hash *Globals() const { return tables[globalsTable]; }
};

// Opens a state: "First thread" current, globals, the reserved words, the
// basic tags, the registry table as reference 0 and "_ERRORMESSAGE".
lua_State *lua_open();
// Releases every object (user data get their "gc" call) and frees the state.
void lua_close(lua_State *L);

// A new thread of that name at the end of the thread list; not made current.
CLuaThread *NewThread(lua_State *L, const char *name);
// The state takes an owning reference to the thread and drops the old one.
void MakeCurrent(lua_State *L, CLuaThread *thread);

// The user data of a game object under a tag (-1: any tag), found by a scan
// of the pool or created (tag -1 then becomes 0).
int32_t UserDataFor(lua_State *L, CObjectBase *object, int32_t tag);

// Makes room for n more slots above top of the thread's stack (doubling).
void GrowStack(CLuaThread *thread, int32_t n);
inline void EnsureStack(CLuaThread *thread, int32_t n)
{
	if (static_cast<size_t>(thread->top) + static_cast<size_t>(n < 0 ? 0 : n) >= thread->stack.size())
		GrowStack(thread, n);
}
// Pushes a value on the current thread; the stack doubles when the push
// takes its last slot.
void PushValue(lua_State *L, const TObject &value);
} // namespace NScript
