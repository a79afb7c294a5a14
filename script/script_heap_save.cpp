#include "script/script_heap_save.h"

#include "fileio/bin_saver.h"
#include "misc/nstl/hash_map.h"
#include "script/script_heap_check.h"
#include "script/script_host.h"
#include "script/script_native_registry.h"
#include "script/script_state.h"
#include "script/script_tagmethods.h"

namespace NScript
{
namespace
{
lua_State *readingState = nullptr;

// The threads each state being read lists, so that a thread's strings are
// interned into its own state: the writer puts every host of a file before
// the threads, so a thread is read while another state may be filling.
// Never destroyed: threads may outlive the statics at exit.
using TThreadOwners = nstl::hash_map<const CLuaThread *, lua_State *>;
TThreadOwners &ThreadOwners()
{
	static TThreadOwners *owners = new TThreadOwners;
	return *owners;
}

void ForgetThreadsOf(lua_State *L)
{
	TThreadOwners &owners = ThreadOwners();
	for (auto it = owners.begin(); it != owners.end();)
		it = it->second == L ? owners.erase(it) : ++it;
}

// A thread listed by two states is damage in both.
void ClaimThread(const CLuaThread *thread, lua_State *L)
{
	if (thread == nullptr)
		return;
	lua_State *&owner = ThreadOwners()[thread];
	if (owner != nullptr && owner != L)
	{
		NoteDamage(owner, "a thread belongs to two states");
		NoteDamage(L, "a thread belongs to two states");
	}
	owner = L;
}

lua_State *FindThreadOwner(const CLuaThread *thread)
{
	TThreadOwners &owners = ThreadOwners();
	if (owners.empty())
		return nullptr;
	auto it = owners.find(thread);
	return it != owners.end() ? it->second : nullptr;
}

// Counts of damaged input are cut to what the chunk can hold; a bucket
// count is honoured only when it is plausible for the entries read.
constexpr uint32_t MAX_LOADED_BUCKETS = 12582917;

bool IsIndexType(int32_t type)
{
	return type == LUA_TUSERDATA || type == LUA_TTABLE || type == LUA_TFUNCTION || type == LUA_TMARK;
}

void SerializeText(IBinSaver &saver, uint8_t id, TString **s, int index = 1)
{
	nstl::string text;
	if (!saver.IsReading() && *s != nullptr)
		text.assign((*s)->GetText(), (*s)->GetLength());
	if (!saver.StartChunk(id, index))
		return;
	saver.String(text);
	saver.FinishChunk();
	if (saver.IsReading())
		*s = readingState != nullptr ? NewString(readingState, text.c_str(), text.size()) : nullptr;
}

void SerializeNativeEntry(IBinSaver &saver, uint8_t id, lua_CFunction *entry)
{
	nstl::string name;
	if (!saver.IsReading())
	{
		const char *known = FindNativeName(*entry);
		// An entry nobody registered has no name: it loads as no function.
		name = known != nullptr ? known : NATIVE_NONE_NAME;
	}
	if (!saver.StartChunk(id, 1))
		return;
	saver.String(name);
	saver.FinishChunk();
	if (saver.IsReading())
		*entry = FindNativeEntry(name.c_str());
}

template <class T> void SerializeData(IBinSaver &saver, uint8_t id, T *value)
{
	saver.DataChunk(id, value, static_cast<int>(sizeof(T)), 1);
}

// Vector layout: chunk 2 the count, element i in chunk 1 index i.
template <class T, class F> void SerializeVector(IBinSaver &saver, uint8_t id, nstl::vector<T> *values, F element)
{
	if (!saver.StartChunk(id, 1))
		return;
	if (saver.IsReading())
	{
		const int count = saver.ReadElementCount(2, NBinSaver::ELEMENT_CHUNK_MIN_BYTES);
		values->clear();
		values->resize(static_cast<size_t>(count));
	}
	else
	{
		int32_t count = static_cast<int32_t>(values->size());
		saver.DataChunk(2, &count, 4, 1);
	}
	for (size_t i = 0; i < values->size(); ++i)
		element(saver, &(*values)[i], static_cast<int>(i + 1));
	saver.FinishChunk();
}

void SerializeProto(IBinSaver &saver, Proto *p)
{
	SerializeData(saver, 2, &p->completed);
	saver.AddRawVector(3, &p->numberConstants);
	saver.AddRawVector(4, &p->nestedProtos);
	saver.AddRawVector(5, &p->code);
	SerializeData(saver, 6, &p->paramCount);
	SerializeData(saver, 7, &p->isVararg);
	SerializeData(saver, 8, &p->maxStackSize);
	SerializeData(saver, 9, &p->mark);
	saver.AddRawVector(10, &p->lineInfo);
	SerializeVector(saver, 11, &p->localVars, [](IBinSaver &s, LocVar *v, int index) {
		if (!s.StartChunk(1, index))
			return;
		SerializeData(s, 2, &v->startPc);
		SerializeData(s, 3, &v->endPc);
		SerializeText(s, 4, &v->name);
		s.FinishChunk();
	});
	SerializeData(saver, 12, &p->lineDefined);
	int32_t count = static_cast<int32_t>(p->stringConstants.size());
	SerializeData(saver, 14, &count);
	if (saver.IsReading())
	{
		// Each constant takes a chunk of its own: a count the data cannot
		// hold is damaged.
		if (count < 0 || !saver.CanHoldElements(count, NBinSaver::ELEMENT_CHUNK_MIN_BYTES))
			count = 0;
		p->stringConstants.clear();
		p->stringConstants.resize(static_cast<size_t>(count), nullptr);
	}
	for (int32_t i = 0; i < count; ++i)
		SerializeText(saver, 15, &p->stringConstants[i], i + 1);
}

void SerializeClosure(IBinSaver &saver, Closure *c)
{
	SerializeData(saver, 2, &c->isNative);
	SerializeVector(saver, 3, &c->upvalues, [](IBinSaver &s, TObject *v, int index) { SerializeValue(s, 1, v, index); });
	if (c->isNative)
		SerializeNativeEntry(saver, 4, &c->nativeEntry);
	else
		SerializeData(saver, 4, &c->protoIndex);
}

void SerializeMap(IBinSaver &saver, CTableMap *map)
{
	if (!saver.IsReading())
	{
		nstl::vector<const TObject *> keys;
		nstl::vector<const TObject *> values;
		map->ForEach([&](const TObject &key, const TObject &value) {
			keys.push_back(&key);
			values.push_back(&value);
		});
		int32_t count = static_cast<int32_t>(keys.size());
		uint32_t buckets = map->bucket_count();
		SerializeData(saver, 3, &count);
		SerializeData(saver, 4, &buckets);
		for (int32_t k = 1; k <= count; ++k)
		{
			TObject key = *keys[count - k];
			SerializeValue(saver, 1, &key, k);
		}
		for (int32_t k = 1; k <= count; ++k)
		{
			TObject value = *values[count - k];
			SerializeValue(saver, 2, &value, k);
		}
		return;
	}
	map->Clear();
	int32_t count = 0;
	if (saver.GetVersion() > 1)
		SerializeData(saver, 3, &count);
	else
		count = saver.CountChunks(1);
	if (count < 0 || !saver.CanHoldElements(count, 2 * NBinSaver::ELEMENT_CHUNK_MIN_BYTES))
		count = 0;
	if (saver.GetVersion() > 3)
	{
		uint32_t buckets = 0;
		SerializeData(saver, 4, &buckets);
		if (buckets != 0 && buckets <= MAX_LOADED_BUCKETS && buckets <= 4u * uint32_t(count) + 1024u &&
			nstl::NextHashPrime(buckets) == buckets)
			map->ReserveBuckets(buckets);
	}
	nstl::vector<TObject> keys(static_cast<size_t>(count), NilObject);
	for (int32_t k = 1; k <= count; ++k)
		SerializeValue(saver, 1, &keys[k - 1], k);
	for (int32_t k = 1; k <= count; ++k)
	{
		TObject value = NilObject;
		SerializeValue(saver, 2, &value, k);
		const TObject &key = keys[k - 1];
		// A nil or repeated key, or a key or value that is no value at all,
		// is damage: the entry is dropped and the check refuses the state.
		if (!IsStorableValue(key) || key.tt == LUA_TNIL || !IsStorableValue(value) || map->Get(&key)->tt != LUA_TNIL)
		{
			NoteDamage(readingState, "a table entry is damaged");
			continue;
		}
		map->Write(map->InsertAbsent(&key), value);
	}
}

void SerializeHash(IBinSaver &saver, Hash *h)
{
	if (saver.StartChunk(2, 1))
	{
		SerializeMap(saver, &h->map);
		saver.FinishChunk();
	}
	SerializeData(saver, 3, &h->tag);
}

void SerializeUdata(IBinSaver &saver, Udata *u)
{
	SerializeData(saver, 2, &u->tag);
	SerializeData(saver, 3, &u->mark);
	if (!saver.IsReading())
	{
		saver.AddPtr(4, &u->plainRef);
		saver.AddObj(5, &u->owningRef);
		return;
	}
	// A datum of a script state naming a script host would keep a host alive
	// for ever (the host holds the datum): damage. Both are read as plain
	// pointers first, since dropping an owning reference taken here could
	// destroy the host whose state is being read.
	CPtr<CObjectBase> plain;
	CPtr<CObjectBase> owned;
	saver.AddPtr(4, &plain);
	saver.AddPtr(5, &owned);
	if (dynamic_cast<IScriptWrapper *>(plain.GetPtr()) != nullptr ||
		dynamic_cast<IScriptWrapper *>(owned.GetPtr()) != nullptr)
	{
		NoteDamage(readingState, "a user datum names a script host");
		return;
	}
	u->plainRef = plain.GetPtr();
	u->owningRef = owned.GetPtr();
}

// Pool layout: chunk 2 free head, chunk 3 slot count, slot i in chunk 4 index i.
template <class TPool, class TObj, class F> void SerializePool(IBinSaver &saver, uint8_t id, TPool *pool, F object)
{
	if (!saver.StartChunk(id, 1))
		return;
	int32_t freeHead = pool->GetFreeHead();
	int32_t slots = pool->GetSlotCount();
	SerializeData(saver, 2, &freeHead);
	SerializeData(saver, 3, &slots);
	if (saver.IsReading())
	{
		pool->Clear();
		// Every slot has a chunk of its own.
		if (slots < 0 || !saver.CanHoldElements(slots, NBinSaver::ELEMENT_CHUNK_MIN_BYTES))
		{
			NoteDamage(readingState, "a pool is damaged");
			slots = 0;
		}
		pool->SetSlotCount(slots);
		pool->SetFreeHead(freeHead);
	}
	for (int32_t i = 0; i < slots; ++i)
	{
		if (!saver.StartChunk(4, i + 1))
			continue;
		int32_t link = pool->GetLink(i);
		uint8_t present = pool->Find(i) != nullptr ? 1 : 0;
		SerializeData(saver, 2, &link);
		SerializeData(saver, 3, &present);
		if (saver.IsReading())
			pool->SetLink(i, link);
		if (present)
		{
			TObj *o = saver.IsReading() ? pool->Emplace(i) : pool->Find(i);
			if (saver.StartChunk(4, 1))
			{
				object(saver, o);
				saver.FinishChunk();
			}
		}
		saver.FinishChunk();
	}
	saver.FinishChunk();
}

void SerializeTMEntry(IBinSaver &saver, TMEntry *entry, int index)
{
	if (!saver.StartChunk(1, index))
		return;
	saver.DataChunk(2, entry->methods, static_cast<int>(sizeof(entry->methods)), 1);
	SerializeVector(saver, 3, &entry->collected,
		[](IBinSaver &s, int32_t *value, int i) { s.DataChunk(1, value, 4, i); });
	saver.FinishChunk();
}

void SerializeRef(IBinSaver &saver, Ref *ref, int index)
{
	if (!saver.StartChunk(1, index))
		return;
	SerializeValue(saver, 2, &ref->value, 1);
	SerializeData(saver, 3, &ref->state);
	saver.FinishChunk();
}

// String table: chunk 3 count, chunk 4 buckets, record k in chunk 1 index k
// (text, mark word), its flag byte in chunk 2 index k.
void SerializeStrings(IBinSaver &saver, lua_State *L)
{
	if (!saver.StartChunk(13, 1))
		return;
	if (!saver.IsReading())
	{
		nstl::vector<TString *> records;
		L->strings.ForEach([&](TString *s) { records.push_back(s); });
		int32_t count = static_cast<int32_t>(records.size());
		uint32_t buckets = static_cast<uint32_t>(L->strings.bucket_count());
		SerializeData(saver, 3, &count);
		SerializeData(saver, 4, &buckets);
		for (int32_t k = 1; k <= count; ++k)
		{
			TString *s = records[count - k];
			if (saver.StartChunk(1, k))
			{
				SerializeText(saver, 2, &s);
				SerializeData(saver, 3, &s->mark);
				saver.FinishChunk();
			}
		}
		for (int32_t k = 1; k <= count; ++k)
			saver.DataChunk(2, &records[count - k]->flag, 1, k);
		saver.FinishChunk();
		return;
	}
	// The set is not emptied: strings read before it (thread stacks, other
	// objects read through pointers) must stay valid. Records found again
	// keep the mark they have; new ones take the mark read for them.
	int32_t count = 0;
	if (saver.GetVersion() > 1)
		SerializeData(saver, 3, &count);
	else
		count = saver.CountChunks(1);
	if (count < 0 || !saver.CanHoldElements(count, NBinSaver::ELEMENT_CHUNK_MIN_BYTES))
		count = 0;
	if (saver.GetVersion() > 3)
	{
		uint32_t buckets = 0;
		SerializeData(saver, 4, &buckets);
		if (buckets != 0 && buckets <= MAX_LOADED_BUCKETS && buckets <= 4u * uint32_t(count) + 1024u &&
			nstl::NextHashPrime(buckets) == buckets)
			L->strings.ReserveBuckets(buckets);
	}
	nstl::vector<TString *> records(static_cast<size_t>(count), nullptr);
	for (int32_t k = 1; k <= count; ++k)
	{
		if (!saver.StartChunk(1, k))
			continue;
		nstl::string text;
		if (saver.StartChunk(2, 1))
		{
			saver.String(text);
			saver.FinishChunk();
		}
		int32_t mark = STRING_MARK_NONE;
		SerializeData(saver, 3, &mark);
		const size_t before = L->strings.size();
		TString *s = NewString(L, text.c_str(), text.size());
		// Marks above "fixed" name reserved words, which the state already has.
		if (L->strings.size() != before && mark >= STRING_MARK_NONE && mark <= STRING_MARK_FIXED)
			s->mark = mark;
		records[k - 1] = s;
		saver.FinishChunk();
	}
	for (int32_t k = 1; k <= count; ++k)
		if (records[k - 1] != nullptr)
			saver.DataChunk(2, &records[k - 1]->flag, 1, k);
	saver.FinishChunk();
}
} // namespace

bool IsStorableValue(const TObject &value)
{
	return value.tt >= LUA_TUSERDATA && value.tt <= LUA_TFUNCTION && (value.tt != LUA_TSTRING || value.value.ts != nullptr);
}

void SerializeValue(IBinSaver &saver, uint8_t id, TObject *o, int index)
{
	if (!saver.StartChunk(id, index))
		return;
	int32_t type = o->tt;
	SerializeData(saver, 2, &type);
	if (!saver.IsReading())
	{
		if (IsIndexType(type))
			saver.DataChunk(3, &o->value.index, 4, 1);
		else if (type == LUA_TNIL || type == LUA_TNUMBER)
			saver.DataChunk(3, &o->value, 8, 1);
		else if (type == LUA_TSTRING)
			SerializeText(saver, 3, &o->value.ts);
		saver.FinishChunk();
		return;
	}
	if (IsIndexType(type))
	{
		int32_t index = -1;
		saver.DataChunk(3, &index, 4, 1);
		SetIndexed(o, type, index);
	}
	else if (type == LUA_TNUMBER)
	{
		double n = 0;
		saver.DataChunk(3, &n, 8, 1);
		SetNumber(o, n);
	}
	else if (type == LUA_TSTRING)
	{
		TString *s = nullptr;
		SerializeText(saver, 3, &s);
		if (s == nullptr && readingState != nullptr)
			s = NewString(readingState, "");
		if (s != nullptr)
			SetString(o, s);
		else
			SetNil(o);
	}
	else
	{
		// Nil, or a type tag no value has (the check refuses the state).
		SetNil(o);
		if (type != LUA_TNIL)
		{
			o->tt = type;
			NoteDamage(readingState, "a value has an unknown type");
		}
	}
	saver.FinishChunk();
}

lua_State *GetReadingState()
{
	return readingState;
}

void ForgetReadingState(lua_State *L)
{
	if (readingState == L)
		readingState = nullptr;
	if (!ThreadOwners().empty())
		ForgetThreadsOf(L);
}

void ForgetReadingThread(const CLuaThread *thread)
{
	if (!ThreadOwners().empty())
		ThreadOwners().erase(thread);
}

void SerializeState(IBinSaver &saver, lua_State *L)
{
	RegisterNativeName(nullptr, NATIVE_NONE_NAME);
	readingState = L;
	if (saver.IsReading())
	{
		L->threads.clear();
		L->loadDamage.clear();
		L->loadCheckPending = 1;
		ForgetThreadsOf(L);
	}
	saver.AddObj(2, &L->currentThread);
	if (saver.IsReading())
		ClaimThread(L->currentThread.GetPtr(), L);
	saver.AddRawVector(3, &L->scratch);
	if (saver.StartChunk(4, 1))
	{
		if (saver.IsReading())
		{
			const int count = saver.ReadElementCount(2, NBinSaver::ELEMENT_CHUNK_MIN_BYTES);
			for (int i = 1; i <= count; ++i)
			{
				CObj<CLuaThread> thread;
				saver.AddObj(1, &thread, i);
				ClaimThread(thread.GetPtr(), L);
				L->threads.push_back(thread);
			}
		}
		else
		{
			int32_t count = static_cast<int32_t>(L->threads.size());
			saver.DataChunk(2, &count, 4, 1);
			int i = 1;
			for (CObj<CLuaThread> &thread : L->threads)
				saver.AddObj(1, &thread, i++);
		}
		saver.FinishChunk();
	}
	SerializeData(saver, 5, &L->globalsTable);
	SerializeVector(saver, 6, &L->tagMethods, SerializeTMEntry);
	SerializeVector(saver, 7, &L->refs, SerializeRef);
	SerializeData(saver, 8, &L->refFree);
	SerializeData(saver, 9, &L->gcStepCounter);
	SerializeData(saver, 10, &L->gcBlockCount);
	SerializeData(saver, 11, &L->hooksAllowed);
	SerializeData(saver, 12, &L->syncRunDepth);
	SerializeStrings(saver, L);
	SerializePool<ObjectPool<Proto>, Proto>(saver, 14, &L->protos, SerializeProto);
	SerializePool<ObjectPool<Closure>, Closure>(saver, 15, &L->closures, SerializeClosure);
	SerializePool<ObjectPool<Hash>, Hash>(saver, 16, &L->tables, SerializeHash);
	SerializePool<ObjectPool<Udata>, Udata>(saver, 17, &L->userData, SerializeUdata);
	SerializePool<CallInfoPool, CallInfo>(saver, 18, &L->callInfos,
		[](IBinSaver &s, CallInfo *info) { s.DataChunk(4, info, static_cast<int>(sizeof(CallInfo)), 1); });
	SerializeNativeEntry(saver, 19, &L->callHook);
	SerializeNativeEntry(saver, 20, &L->lineHook);
	if (saver.IsReading())
	{
		// Run-time counters start again; table storage is counted afresh.
		L->errorHandlerDepth = 0;
		CountGetGlobalMethods(L);
		L->tableBytesSinceCollection = 0;
		for (int32_t i = 0; i < L->tables.GetSlotCount(); ++i)
			if (Hash *h = L->tables.Find(i))
				h->map.SetAllocationCounter(&L->tableBytesSinceCollection);
	}
}

// ---- Objects written through pointers ----------------------------------------

int CLuaThread::Serialize(IBinSaver &saver)
{
	// Strings go into the state that lists this thread; a thread no state
	// has listed yet (damaged order) loads its strings as nil.
	lua_State *const kept = readingState;
	if (saver.IsReading())
		readingState = FindThreadOwner(this);
	SerializeData(saver, 2, &top);
	SerializeData(saver, 3, &base);
	if (saver.StartChunk(4, 1))
	{
		if (saver.IsReading())
		{
			const int count = saver.ReadElementCount(2, NBinSaver::ELEMENT_CHUNK_MIN_BYTES);
			stack.clear();
			stack.resize(static_cast<size_t>(count), NilObject);
		}
		else
		{
			int32_t count = static_cast<int32_t>(stack.size());
			saver.DataChunk(2, &count, 4, 1);
		}
		for (size_t i = 0; i < stack.size(); ++i)
			SerializeValue(saver, 1, &stack[i], static_cast<int>(i + 1));
		saver.FinishChunk();
	}
	SerializeVector(saver, 5, &frames, [](IBinSaver &s, CallFrame *f, int index) {
		if (!s.StartChunk(1, index))
			return;
		SerializeData(s, 2, &f->protoIndex);
		SerializeData(s, 3, &f->closureIndex);
		SerializeData(s, 4, &f->base);
		SerializeData(s, 5, &f->pc);
		SerializeData(s, 6, &f->nResults);
		s.FinishChunk();
	});
	SerializeData(saver, 6, &sleepCount);
	SerializeData(saver, 7, &failed);
	saver.AddString(8, &name);
	readingState = kept;
	return 0;
}
} // namespace NScript
