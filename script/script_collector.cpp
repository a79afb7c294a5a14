#include "script/script_collector.h"

#include "script/script_state.h"
#include "script/script_vm.h"

namespace NScript
{
namespace
{
// Scratch buffers above this size are halved by a collection.
constexpr size_t SCRATCH_KEEP_SIZE = 512;

// Mark state: tables and closures waiting to be traversed, chained through
// their mark links (null ends a list).
class CMarker
{
	lua_State *L;
	Hash *waitingTables = nullptr;
	Closure *waitingClosures = nullptr;

	static void MarkStringRecord(TString *s)
	{
		if (s != nullptr && s->mark == STRING_MARK_NONE)
			s->mark = STRING_MARK_REACHED;
	}

	// Nested prototypes are followed through a list rather than by recursion:
	// a saved state can nest them deeper than the native stack allows.
	void MarkProto(int32_t index)
	{
		waitingProtos.clear();
		waitingProtos.push_back(index);
		while (!waitingProtos.empty())
		{
			Proto *proto = L->protos.Find(waitingProtos.back());
			waitingProtos.pop_back();
			if (proto == nullptr || proto->mark != 0)
				continue;
			proto->mark = 1;
			for (TString *s : proto->stringConstants)
				MarkStringRecord(s);
			for (const LocVar &var : proto->localVars)
				MarkStringRecord(var.name);
			for (int32_t nested : proto->nestedProtos)
				waitingProtos.push_back(nested);
		}
	}

	nstl::vector<int32_t> waitingProtos;

public:
	explicit CMarker(lua_State *state) : L(state) {}

	void MarkClosure(int32_t index)
	{
		Closure *closure = L->closures.Find(index);
		if (closure == nullptr || closure->markLink != closure)
			return;
		if (!closure->isNative)
			MarkProto(closure->protoIndex);
		closure->markLink = waitingClosures;
		waitingClosures = closure;
	}

	void MarkTable(int32_t index)
	{
		Hash *table = L->tables.Find(index);
		if (table == nullptr || table->markLink != table)
			return;
		table->markLink = waitingTables;
		waitingTables = table;
	}

	void MarkValue(const TObject &value)
	{
		switch (value.tt)
		{
		case LUA_TUSERDATA:
			if (Udata *u = L->userData.Find(value.value.index))
				u->mark = 1;
			break;
		case LUA_TSTRING:
			MarkStringRecord(value.value.ts);
			break;
		case LUA_TTABLE:
			MarkTable(value.value.index);
			break;
		case LUA_TFUNCTION:
			MarkClosure(value.value.index);
			break;
		case LUA_TMARK:
			if (const CallInfo *info = L->callInfos.Find(value.value.index))
				MarkClosure(info->closureIndex);
			break;
		default:
			break;
		}
	}

	// Traverses until neither list has work: closures first, then one table.
	void Propagate()
	{
		while (waitingTables != nullptr || waitingClosures != nullptr)
		{
			while (waitingClosures != nullptr)
			{
				Closure *closure = waitingClosures;
				waitingClosures = closure->markLink;
				closure->markLink = nullptr; // marked: no longer itself
				for (const TObject &up : closure->upvalues)
					MarkValue(up);
			}
			if (waitingTables != nullptr)
			{
				Hash *table = waitingTables;
				waitingTables = table->markLink;
				table->markLink = nullptr;
				table->map.SweepAndVisit(
					[this](const TObject &key, const TObject &value) {
						MarkValue(key);
						MarkValue(value);
					},
					L->collectorVisitsEveryEntry);
			}
		}
	}
};

bool IsMarkedValue(const lua_State *L, const TObject &value)
{
	switch (value.tt)
	{
	case LUA_TUSERDATA:
	{
		const Udata *u = L->userData.Find(value.value.index);
		return u != nullptr && u->mark != 0;
	}
	case LUA_TSTRING:
		return value.value.ts->mark != STRING_MARK_NONE;
	case LUA_TTABLE:
	{
		const Hash *table = L->tables.Find(value.value.index);
		return table != nullptr && table->markLink != table;
	}
	case LUA_TFUNCTION:
	{
		const Closure *closure = L->closures.Find(value.value.index);
		return closure != nullptr && closure->markLink != closure;
	}
	default:
		return true;
	}
}

void Mark(lua_State *L)
{
	CMarker marker(L);
	marker.MarkTable(L->globalsTable);
	for (const TMEntry &entry : L->tagMethods)
		for (int32_t method : entry.methods)
			if (method != -1)
				marker.MarkClosure(method);
	auto markStack = [&marker](const CLuaThread *thread) {
		const int32_t top = thread->top < static_cast<int32_t>(thread->stack.size()) ? thread->top
			: static_cast<int32_t>(thread->stack.size());
		for (int32_t i = 0; i < top; ++i)
			marker.MarkValue(thread->stack[i]);
	};
	bool currentListed = false;
	for (const CObj<CLuaThread> &thread : L->threads)
	{
		if (!IsValid(thread))
			continue;
		markStack(thread);
		currentListed |= thread.GetPtr() == L->Thread();
	}
	// The current thread is always listed in practice; should it not be, its
	// stack is still in use and must not lose its values.
	if (!currentListed && IsValid(L->currentThread))
		markStack(L->Thread());
	for (const Ref &ref : L->refs)
		if (ref.state == REF_LOCKED)
			marker.MarkValue(ref.value);
	marker.Propagate();
}

// User data: marked ones are unmarked, the others wait in their tag's list.
void CollectUserData(lua_State *L)
{
	const int32_t slots = L->userData.GetSlotCount();
	for (int32_t i = 0; i < slots; ++i)
	{
		Udata *u = L->userData[i];
		if (u == nullptr)
			continue;
		if (u->mark != 0)
		{
			u->mark = 0;
			continue;
		}
		const int32_t tag = u->tag >= 0 && static_cast<size_t>(u->tag) < L->tagMethods.size() ? u->tag : 0;
		L->tagMethods[tag].collected.push_back(i);
	}
}

void CallGcMethod(lua_State *L, int32_t method, const TObject &argument)
{
	CLuaThread *thread = L->Thread();
	EnsureStack(thread, 2);
	const int32_t slot = thread->top;
	thread->stack[thread->top++] = MakeIndexed(LUA_TFUNCTION, method);
	thread->stack[thread->top++] = argument;
	CallSync(L, slot, 0);
	L->Thread()->top = slot;
}

// The "gc" calls of the collected user data, highest tag first, then their destruction.
void FinishUserData(lua_State *L)
{
	++L->gcBlockCount;
	const uint8_t keptCreatingMarked = L->creatingMarked;
	L->creatingMarked = 1;
	for (int32_t tag = static_cast<int32_t>(L->tagMethods.size()) - 1; tag >= 0; --tag)
	{
		// The list may grow while methods run; index it afresh each time.
		for (size_t k = 0; k < L->tagMethods[tag].collected.size(); ++k)
		{
			const int32_t index = L->tagMethods[tag].collected[k];
			const int32_t method = L->tagMethods[tag].methods[TM_GC];
			if (method != -1)
				CallGcMethod(L, method, MakeIndexed(LUA_TUSERDATA, index));
			if (L->userData.IsLive(index))
				L->userData.Free(index);
		}
		L->tagMethods[tag].collected.clear();
	}
	L->creatingMarked = keptCreatingMarked;
	--L->gcBlockCount;
}

template <class T> void SweepPool(ObjectPool<T> &pool)
{
	const int32_t slots = pool.GetSlotCount();
	for (int32_t i = 0; i < slots; ++i)
	{
		T *object = pool[i];
		if (object == nullptr)
			continue;
		if (object->markLink != object)
			object->markLink = object;
		else
			pool.Free(i);
	}
}

void SweepProtos(ObjectPool<Proto> &pool)
{
	const int32_t slots = pool.GetSlotCount();
	for (int32_t i = 0; i < slots; ++i)
	{
		Proto *proto = pool[i];
		if (proto == nullptr)
			continue;
		if (proto->mark != 0)
			proto->mark = 0;
		else
			pool.Free(i);
	}
}

void SweepObjects(lua_State *L)
{
	SweepPool(L->tables);
	SweepProtos(L->protos);
	SweepPool(L->closures);
	int64_t liveTableBytes = 0;
	for (int32_t i = 0; i < L->tables.GetSlotCount(); ++i)
		if (const Hash *table = L->tables[i])
			liveTableBytes += table->map.StorageBytes();
	L->tableBytesPerCollection =
		liveTableBytes > COLLECTOR_MIN_TABLE_BYTES_PER_RUN ? liveTableBytes : COLLECTOR_MIN_TABLE_BYTES_PER_RUN;
}
} // namespace

void CheckCollector(lua_State *L)
{
	if (L->gcBlockCount > 0)
		return;
	if (++L->gcStepCounter > COLLECTOR_CHECKS_PER_RUN || L->tableBytesSinceCollection >= L->tableBytesPerCollection)
	{
		// Reset first so that checks made by "gc" methods count afresh.
		L->gcStepCounter = 0;
		CollectGarbage(L);
	}
}

void CollectGarbage(lua_State *L)
{
	L->tableBytesSinceCollection = 0;
	Mark(L);
	for (Ref &ref : L->refs)
		if (ref.state == REF_HELD && !IsMarkedValue(L, ref.value))
			ref.state = REF_COLLECTED;
	CollectUserData(L);
	FinishUserData(L);
	SweepObjects(L);
	if (L->scratch.size() > SCRATCH_KEEP_SIZE)
	{
		nstl::vector<char> smaller(L->scratch.begin(), L->scratch.begin() + L->scratch.size() / 2);
		L->scratch.swap(smaller);
	}
	// End of collection: the "gc" method of the nil tag, with nil.
	const int32_t method = L->tagMethods.size() > static_cast<size_t>(LUA_TNIL)
		? L->tagMethods[LUA_TNIL].methods[TM_GC] : -1;
	if (method != -1)
	{
		++L->gcBlockCount;
		CallGcMethod(L, method, NilObject);
		--L->gcBlockCount;
	}
}

void ReleaseAll(lua_State *L)
{
	CollectUserData(L);
	FinishUserData(L);
	SweepObjects(L);
}

int32_t NewTable(lua_State *L)
{
	Hash *table = new Hash;
	// Made by a "gc" method: reached, or the sweep right after would free it.
	if (L->creatingMarked)
		table->markLink = nullptr;
	table->map.SetAllocationCounter(&L->tableBytesSinceCollection);
	return L->tables.Allocate(table);
}

nstl::vector<char> &GrowScratch(lua_State *L, size_t n)
{
	if (L->scratch.size() < n)
		L->scratch.resize(n);
	return L->scratch;
}
} // namespace NScript
