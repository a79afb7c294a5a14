#pragma once
// Script tables: a chained hash map from value to value. Bucket counts come
// from the prime list, a new entry goes to the head of its bucket's chain and
// a growth moves every entry to the head of its new chain, so the order in
// which scripts (and the heap save) visit a table is fixed by its keys and
// the order of their insertion.
//
// Entries live in one node vector and chain by index. The collector erases
// entries whose value is nil; an erased entry stays in its chain, invisible,
// until the next collection or growth, so that a traversal standing on its
// key (a table "for" that cleared the entry it stands on) can still continue.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <emmintrin.h>
#include <utility>

#include "misc/nstl/vector.h"
#include "script/script_string.h"
#include "script/script_value.h"

namespace NScript
{
// The hash of a key: nil 0; a number the low 32 bits of its value truncated
// to a 64-bit integer; a string its text hash; user data, tables and
// functions their pool index shifted right by 3; other types 0.
uint32_t HashKey(const TObject *key);

inline uint32_t HashNumberKey(double n)
{
	// Out of the 64-bit range (and NaN) the conversion has no value; take
	// what the processor's conversion gives there, whose low word is 0.
	if (!(n > -9223372036854775808.0 && n < 9223372036854775808.0))
		return 0;
	return static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(n)));
}

// Two records of equal text (one record within a state; the bytes are
// compared as well so that a record kept from elsewhere still matches).
inline bool StringsEqual(const TString *x, const TString *y)
{
	if (x == y)
		return true;
	if (x->hash != y->hash || x->length != y->length)
		return false;
	return memcmp(x->GetText(), y->GetText(), x->length) == 0;
}

// Key equality: same type tag and nil, equal doubles, equal texts or the same index.
inline bool KeysEqual(const TObject *a, const TObject *b)
{
	if (a->tt != b->tt)
		return false;
	switch (a->tt)
	{
	case LUA_TNIL:
		return true;
	case LUA_TNUMBER:
		return a->value.n == b->value.n;
	case LUA_TSTRING:
		return StringsEqual(a->value.ts, b->value.ts);
	default:
		return a->value.index == b->value.index;
	}
}

// The bucket heads of a table map (-1: an empty bucket). A large array is
// taken on large pages, as the nodes are.
class CBucketHeads
{
	int32_t *heads = nullptr;
	uint32_t count = 0;

	void Release();

public:
	CBucketHeads() = default;
	CBucketHeads(const CBucketHeads &) = delete;
	CBucketHeads &operator=(const CBucketHeads &) = delete;
	~CBucketHeads() { Release(); }
	// n empty buckets in place of these.
	void Reset(uint32_t n);
	void swap(CBucketHeads &other)
	{
		std::swap(heads, other.heads);
		std::swap(count, other.count);
	}
	size_t size() const { return count; }
	int32_t &operator[](size_t i) { return heads[i]; }
	int32_t operator[](size_t i) const { return heads[i]; }
	int32_t *begin() { return heads; }
	int32_t *end() { return heads + count; }
};

class CTableMap
{
public:
	// An entry: key.spare links the next node of the chain (or of the free
	// list; -1 ends both), value.spare is 1 for an erased entry.
	struct SNode
	{
		TObject key;
		TObject value;
	};

private:
	CBucketHeads buckets; // head node per bucket
	// Nodes in one block, as many as buckets (see the block cache).
	SNode *nodes = nullptr;
	uint32_t nodeCount = 0;
	uint32_t nodeCapacity = 0;
	int32_t freeNodes = -1;
	uint32_t count = 0;            // live entries
	uint32_t erasedCount = 0;      // erased entries still chained
	// What the collector's next pass must see. A pass erases nil values and
	// marks what the entries reach; strings stay marked once reached, so in
	// a table whose entries reach no table, function or user datum a pass
	// has work only at the entries changed since the last one: those given a
	// nil value, a string the collector has not marked, or a new key.
	uint32_t collectableEntries = 0; // live entries with a table, function, user datum or call mark
	nstl::vector<int32_t> changedNodes;
	// Too many changes to list, or a pass that must look at every entry.
	bool changedAll = false;
	// A string the collector has not marked was stored since the last pass.
	bool unreachedStrings = false;
	// Where the bytes of node and bucket blocks this map allocates are
	// counted (the state's count since the last collection); may be null.
	int64_t *allocationCount = nullptr;
	uint64_t modMagic = 0;         // for the bucket modulo without a division

	static bool IsErased(const SNode &node) { return node.value.spare != 0; }
	// Tables, functions, user data and call marks, tested as one bit of a
	// mask (type tags are below 32).
	static bool IsCollectable(const TObject &v)
	{
		constexpr uint32_t MASK = 1u << LUA_TTABLE | 1u << LUA_TFUNCTION | 1u << LUA_TUSERDATA | 1u << LUA_TMARK;
		return (MASK >> (static_cast<uint32_t>(v.tt) & 31u)) & 1u;
	}
	static bool IsUnreachedString(const TObject &v) { return v.tt == LUA_TSTRING && v.value.ts->mark == STRING_MARK_NONE; }
	void NoteChanged(int32_t node)
	{
		if (changedAll)
			return;
		// A small table is walked whole, and past a quarter of the entries
		// a walk of them all costs as much as the list.
		if (count < 64 || changedNodes.size() >= count / 4)
		{
			changedAll = true;
			changedNodes.clear();
			return;
		}
		changedNodes.push_back(node);
	}
	// Erases the entry of a nil value, or tells the collector about it.
	template <class F> void PassNode(SNode &node, F &mark)
	{
		if (node.value.tt == LUA_TNIL)
		{
			node.value.spare = 1;
			++erasedCount;
			--count;
			if (IsCollectable(node.key))
				--collectableEntries;
			return;
		}
		mark(node.key, node.value);
	}
	// The live node of this very string record at the string's hint, or
	// null. Nodes keep their place when the buckets grow, and a freed node
	// holds a nil key, so the check alone decides.
	const SNode *HintedNode(const TString *s) const
	{
		const uint32_t hint = s->GetNodeHint();
		if (hint >= nodeCount)
			return nullptr;
		const SNode &node = nodes[hint];
		if (node.key.tt != LUA_TSTRING || node.key.value.ts != s || IsErased(node))
			return nullptr;
		return &node;
	}
	// The live node of the number key at node n - 1, or null: a table given
	// the keys 1, 2, 3, ... in that order holds key n there (nodes keep their
	// place when the buckets grow), so such a look-up needs no hash and no
	// bucket. The key itself decides, as for a string's hint.
	const SNode *GuessedNumberNode(double n) const
	{
		// The processor's truncation (its "no value" for NaN and out of
		// range) puts every n outside [1, nodeCount] past the end; a key that
		// is not whole fails the comparison with the node's key.
		const uint64_t at = static_cast<uint64_t>(_mm_cvttsd_si64(_mm_set_sd(n))) - 1;
		if (at >= nodeCount)
			return nullptr;
		const SNode &node = nodes[at];
		if (node.key.tt != LUA_TNUMBER || node.key.value.n != n || IsErased(node))
			return nullptr;
		return &node;
	}
	static int32_t NextOf(const SNode &node) { return node.key.spare; }
	uint32_t BucketOf(uint32_t hash) const
	{
		const uint64_t low = modMagic * hash;
		return static_cast<uint32_t>((static_cast<unsigned __int128>(low) * buckets.size()) >> 64);
	}
	void SetBuckets(uint32_t bucketCount);
	void Rehash(uint32_t bucketCount);
	int32_t NewNode();
	void FreeNode(int32_t node);
	SNode *InsertNew(const TObject *key, uint32_t hash);
	int32_t FirstLiveFrom(uint32_t bucket) const;
	const TObject *GetStringInChain(const TString *s) const;
	int32_t NextLive(int32_t node) const;

public:
	explicit CTableMap(uint32_t requestedBuckets = 10);
	~CTableMap();
	CTableMap(const CTableMap &) = delete;
	CTableMap &operator=(const CTableMap &) = delete;

	uint32_t size() const { return count; }
	uint32_t bucket_count() const { return static_cast<uint32_t>(buckets.size()); }
	// Bytes of the node and bucket blocks.
	int64_t StorageBytes() const
	{
		return int64_t(nodeCapacity) * int64_t(sizeof(SNode)) + int64_t(buckets.size()) * int64_t(sizeof(int32_t));
	}

	// The value of the key, or the shared nil when absent.
	const TObject *Get(const TObject *key) const;
	const TObject *GetNumber(double n) const
	{
		if (const SNode *guessed = GuessedNumberNode(n))
			return &guessed->value;
		for (int32_t i = buckets[BucketOf(HashNumberKey(n))]; i >= 0;)
		{
			const SNode &node = nodes[i];
			if (node.key.tt == LUA_TNUMBER && node.key.value.n == n && !IsErased(node))
				return &node.value;
			i = NextOf(node);
		}
		return &NilObject;
	}
	// The hinted node is tried inline; the chain is walked out of line, so a
	// look-up that hits its hint saves no registers and makes no call.
	const TObject *GetString(const TString *s) const
	{
		if (const SNode *hinted = HintedNode(s))
			return &hinted->value;
		return GetStringInChain(s);
	}
	// Counts the bytes of the blocks allocated from now on into *counter.
	void SetAllocationCounter(int64_t *counter) { allocationCount = counter; }

	// Every value stored into the map goes through here: slot is a value
	// slot from GetOrInsert (or a live one from Get).
	void Write(TObject *slot, const TObject &value)
	{
		// A number over a number changes nothing the collector keeps.
		if (value.tt == LUA_TNUMBER && slot->tt == LUA_TNUMBER)
		{
			slot->value.n = value.value.n;
			return;
		}
		SNode *node = reinterpret_cast<SNode *>(reinterpret_cast<char *>(slot) - offsetof(SNode, value));
		collectableEntries += static_cast<uint32_t>(IsCollectable(node->key) || IsCollectable(value)) -
			static_cast<uint32_t>(IsCollectable(node->key) || IsCollectable(*slot));
		*slot = value;
		if (value.tt == LUA_TNIL)
			NoteChanged(static_cast<int32_t>(node - nodes));
		else if (IsUnreachedString(value))
		{
			unreachedStrings = true;
			NoteChanged(static_cast<int32_t>(node - nodes));
		}
	}

	// The value slot of the key, inserted with a nil value when absent. The
	// pointer is valid until the next insertion; store through Write.
	TObject *GetOrInsert(const TObject *key);
	TObject *GetOrInsertNumber(double n)
	{
		if (const SNode *guessed = GuessedNumberNode(n))
			return const_cast<TObject *>(&guessed->value);
		const uint32_t h = HashNumberKey(n);
		for (int32_t i = buckets[BucketOf(h)]; i >= 0;)
		{
			SNode &node = nodes[i];
			if (node.key.tt == LUA_TNUMBER && node.key.value.n == n && !IsErased(node))
				return &node.value;
			i = NextOf(node);
		}
		const TObject key = MakeNumber(n);
		return &InsertNew(&key, h)->value;
	}
	// GetOrInsertString with the key's hinted node tried here, inline.
	TObject *WriteString(TString *s)
	{
		if (const SNode *hinted = HintedNode(s))
			return const_cast<TObject *>(&hinted->value);
		return GetOrInsertString(s);
	}
	TObject *GetOrInsertString(TString *s)
	{
		if (const SNode *hinted = HintedNode(s))
			return const_cast<TObject *>(&hinted->value);
		for (int32_t i = buckets[BucketOf(s->hash)]; i >= 0;)
		{
			SNode &node = nodes[i];
			if (node.key.tt == LUA_TSTRING && StringsEqual(node.key.value.ts, s) && !IsErased(node))
			{
				s->SetNodeHint(static_cast<uint32_t>(i));
				return &node.value;
			}
			i = NextOf(node);
		}
		const TObject key = MakeString(s);
		SNode *inserted = InsertNew(&key, s->hash);
		s->SetNodeHint(static_cast<uint32_t>(inserted - nodes));
		return &inserted->value;
	}

	// The entry after the key (nil: the first entry) in visiting order; false
	// after the last. A key that is not in the map at all also gives false
	// and sets *found to false.
	bool Next(const TObject *key, TObject *nextKey, TObject *nextValue, bool *found) const;
	// The largest number key whose value is not nil (0 when none).
	double LargestNumberKey() const;

	// Collector: unlinks the entries erased by the previous pass, then erases
	// every entry whose value is nil and calls mark(key, value) for the
	// others (nil keys are skipped without a call). Entries unchanged since
	// the last pass and reaching only numbers and strings are skipped unless
	// everyEntry asks for them: the call would mark nothing new.
	template <class F> void SweepAndVisit(F mark, bool everyEntry)
	{
		if (erasedCount > 0)
			DropErased();
		const bool markStrings = everyEntry || unreachedStrings;
		const auto visit = [&mark, markStrings](const TObject &key, const TObject &value) {
			if (markStrings || (key.tt != LUA_TSTRING && value.tt != LUA_TSTRING))
				mark(key, value);
			else
			{
				mark(key.tt == LUA_TSTRING ? NilObject : key, value.tt == LUA_TSTRING ? NilObject : value);
			}
		};
		if (everyEntry || changedAll || collectableEntries > 0)
		{
			for (size_t b = 0; b < buckets.size(); ++b)
				for (int32_t i = buckets[b]; i >= 0; i = NextOf(nodes[i]))
					if (nodes[i].key.tt != LUA_TNIL)
						PassNode(nodes[i], visit);
		}
		else
		{
			for (const int32_t i : changedNodes)
				if (static_cast<uint32_t>(i) < nodeCount && nodes[i].key.tt != LUA_TNIL && !IsErased(nodes[i]))
					PassNode(nodes[i], mark);
		}
		changedNodes.clear();
		changedAll = false;
		unreachedStrings = false;
	}
	// Unlinks every erased entry now.
	void DropErased();

	// Live entries in visiting order: f(const TObject &key, const TObject &value).
	template <class F> void ForEach(F f) const
	{
		for (size_t b = 0; b < buckets.size(); ++b)
			for (int32_t i = buckets[b]; i >= 0; i = NextOf(nodes[i]))
				if (!IsErased(nodes[i]))
					f(nodes[i].key, nodes[i].value);
	}
	// Empties the map keeping the bucket count.
	void Clear();
	// Grows the buckets to at least n (never shrinks); used when reading a saved table.
	void ReserveBuckets(uint32_t n);
	// Inserts a key known to be absent at the head of its chain (after the
	// growth check) and returns its value slot: rebuilding a saved table.
	TObject *InsertAbsent(const TObject *key);
};

// A script table.
struct Hash
{
	Hash *markLink; // itself while unmarked
	CTableMap map;
	int32_t tag = LUA_TTABLE;

	Hash() : markLink(this), map(10) {}
	Hash(const Hash &) = delete;
	Hash &operator=(const Hash &) = delete;
};
} // namespace NScript
