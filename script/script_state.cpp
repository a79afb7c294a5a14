/*
 * Opens and closes a script state and makes threads, user data and prototypes in it. lua_open
 * makes a first thread current before anything else, since the API calls after it work on the
 * current thread's stack, and creates the globals table before it sets a global. lua_close empties
 * the pools and lists before it deletes the state. The stack helpers leave at least one free slot
 * at the top, which PushValue relies on because it writes first and grows afterwards.
 */
#include "script/script_state.h"

#include "misc/class_registry.h"
#include "platform/debug_output.h"
#include "script/lexer.h"
#include "script/script_api.h"
#include "script/script_collector.h"
#include "script/script_heap_save.h"
#include "script/script_native_registry.h"

REGISTER_CLASS(NScript::LUA_THREAD_CLASS_ID, NScript::CLuaThread)

namespace NScript
{
namespace
{
// The handler of a fresh state: takes its argument as text and reports nothing.
int32_t QuietErrorHandler(lua_State *L)
{
	lua_tostring(L, 1);
	return 0;
}
} // namespace

CLuaThread::CLuaThread() : stack(THREAD_STACK_SLOTS, NilObject) {}

CLuaThread::CLuaThread(const char *threadName) : stack(THREAD_STACK_SLOTS, NilObject)
{
	if (threadName != nullptr)
		name = threadName;
}

CLuaThread::~CLuaThread()
{
	ForgetReadingThread(this);
}

lua_State *lua_open()
{
	lua_State *L = new lua_State;
	L->tableBytesPerCollection = COLLECTOR_MIN_TABLE_BYTES_PER_RUN;
	MakeCurrent(L, NewThread(L, "First thread"));
	L->globalsTable = NewTable(L);
	NPlatform::OutputDebugText("Opening LUA stack f_luaOpen\n");
	// The reserved words in token order: word i gets mark STRING_MARK_RESERVED + i.
	for (int32_t i = 0; i < NUM_RESERVED; ++i)
		NewString(L, RESERVED_WORDS[i])->mark = STRING_MARK_RESERVED + i;
	L->tagMethods.resize(NUM_BASIC_TAGS);
	lua_newtable(L);
	lua_ref(L, 1);
	// Registered under a name of its own: the name "_ERRORMESSAGE" belongs to
	// the handler a host installs, which saved closures must bind to again
	// when a game is read (reading opens a fresh state first).
	lua_pushcfunction(L, QuietErrorHandler);
	lua_setglobal(L, "_ERRORMESSAGE");
	RegisterNativeName(QuietErrorHandler, "_ERRORMESSAGE (quiet)");
	L->gcBlockCount = 0;
	NPlatform::OutputDebugText("Opening LUA stack (new thread)\n");
	return L;
}

void lua_close(lua_State *L)
{
	if (L == nullptr)
		return;
	ReleaseAll(L);
	L->callInfos.Clear();
	NPlatform::OutputDebugText("Freeing LUA stack\n");
	L->callInfos.Clear();
	L->userData.Clear();
	L->tables.Clear();
	L->closures.Clear();
	L->protos.Clear();
	L->strings.Clear();
	L->refs.clear();
	L->tagMethods.clear();
	L->threads.clear();
	L->scratch.clear();
	L->currentThread = nullptr;
	delete L;
}

CLuaThread *NewThread(lua_State *L, const char *name)
{
	CLuaThread *thread = new CLuaThread(name);
	// The list holds the owning reference and the caller gets a plain pointer; the new thread is
	// not current until MakeCurrent is called.
	L->threads.push_back(CObj<CLuaThread>(thread));
	return thread;
}

void MakeCurrent(lua_State *L, CLuaThread *thread)
{
	L->currentThread = thread;
}

int32_t UserDataFor(lua_State *L, CObjectBase *object, int32_t tag)
{
	const int32_t slots = L->userData.GetSlotCount();
	for (int32_t i = 0; i < slots; ++i)
	{
		// Tag -1 accepts a record of any tag. Otherwise the tag must match too, so one object can
		// have both a tag 6 and a tag 7 record.
		const Udata *u = L->userData[i];
		if (u == nullptr || (tag != -1 && u->tag != tag))
			continue;
		if (u->plainRef.GetPtr() == object || u->owningRef.GetPtr() == object)
			return i;
	}
	Udata *u = new Udata;
	u->tag = tag == -1 ? 0 : tag;
	if (u->tag == TAG_CPTR)
		u->plainRef = object;
	else if (u->tag == TAG_COBJ)
		u->owningRef = object;
	return L->userData.Allocate(u);
}

void GrowStack(CLuaThread *thread, int32_t n)
{
	size_t size = thread->stack.size();
	const size_t needed = static_cast<size_t>(thread->top) + static_cast<size_t>(n < 0 ? 0 : n);
	// An exact fit still grows, to keep a slot free: with 16 slots, top 10 and n 6, needed is 16
	// and the stack doubles to 32.
	if (needed < size)
		return;
	while (needed >= size)
		size *= 2;
	thread->stack.resize(size, NilObject);
}

void PushValue(lua_State *L, const TObject &value)
{
	CLuaThread *thread = L->Thread();
	// The value is copied before any growth, since it may refer to a slot of this same stack,
	// which a resize can move. With 16 slots and top 15, slot 15 is filled and the stack grows
	// before top becomes 16.
	thread->stack[thread->top] = value;
	if (thread->stack.size() == static_cast<size_t>(thread->top) + 1)
		thread->stack.resize(thread->stack.size() * 2, NilObject);
	++thread->top;
}

int32_t NewProto(lua_State *L)
{
	Proto *proto = new Proto;
	// While creatingMarked is set, a new prototype starts out as the collector would leave one it
	// had marked.
	proto->mark = L->creatingMarked ? 1 : 0;
	return L->protos.Allocate(proto);
}

Proto *GetProto(lua_State *L, int32_t index)
{
	return L->protos[index];
}
} // namespace NScript
