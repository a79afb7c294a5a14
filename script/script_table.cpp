#include "script/script_table.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "misc/nstl/hash_map.h"
#include "script/script_storage.h"

namespace NScript
{
namespace
{
// Node blocks of released tables and of outgrown ones, kept by size for the
// next table that grows to that size: tables grow through the same prime
// sizes, so a script that keeps building tables reuses warm memory instead
// of taking fresh pages from the system. Script states live on one thread;
// each thread keeps its own blocks.
class CNodeBlockCache
{
	static constexpr size_t KEEP_BYTES = 64u << 20;
	// Enough for the tables one collection frees.
	static constexpr size_t KEEP_PER_SIZE = 4096;
	struct SSize
	{
		size_t bytes;
		nstl::vector<void *> blocks;
	};
	nstl::vector<SSize> sizes;
	size_t keptBytes = 0;

public:
	~CNodeBlockCache()
	{
		for (SSize &size : sizes)
			for (void *block : size.blocks)
				free(block);
	}
	void *Take(size_t bytes)
	{
		for (SSize &size : sizes)
		{
			if (size.bytes == bytes && !size.blocks.empty())
			{
				void *block = size.blocks.back();
				size.blocks.pop_back();
				keptBytes -= bytes;
				return block;
			}
		}
		void *block = malloc(bytes);
		if (block == nullptr)
			throw std::bad_alloc();
		return block;
	}
	void Give(void *block, size_t bytes)
	{
		if (block == nullptr)
			return;
		// Large blocks are not kept: they go back to the system whole.
		if (IsLargeStorage(bytes))
		{
			ReleaseStorage(block, bytes);
			return;
		}
		if (keptBytes + bytes <= KEEP_BYTES)
		{
			// One entry per size: the look-up scans the entries.
			for (SSize &size : sizes)
			{
				if (size.bytes == bytes)
				{
					if (size.blocks.size() < KEEP_PER_SIZE)
					{
						size.blocks.push_back(block);
						keptBytes += bytes;
						return;
					}
					free(block);
					return;
				}
			}
			if (sizes.size() < 64)
			{
				sizes.push_back(SSize{bytes, {}});
				sizes.back().blocks.push_back(block);
				keptBytes += bytes;
				return;
			}
		}
		free(block);
	}
};

CNodeBlockCache &NodeBlocks()
{
	thread_local CNodeBlockCache cache;
	return cache;
}
} // namespace

uint32_t HashKey(const TObject *key)
{
	switch (key->tt)
	{
	case LUA_TNUMBER:
		return HashNumberKey(key->value.n);
	case LUA_TSTRING:
		return key->value.ts->hash;
	case LUA_TUSERDATA:
	case LUA_TTABLE:
	case LUA_TFUNCTION:
		return static_cast<uint32_t>(key->value.index) >> 3;
	default:
		return 0;
	}
}

void CBucketHeads::Release()
{
	if (IsLargeStorage(size_t(count) * sizeof(int32_t)))
		ReleaseStorage(heads, size_t(count) * sizeof(int32_t));
	else
		delete[] heads;
	heads = nullptr;
	count = 0;
}

void CBucketHeads::Reset(uint32_t n)
{
	Release();
	const size_t bytes = size_t(n) * sizeof(int32_t);
	heads = IsLargeStorage(bytes) ? static_cast<int32_t *>(AllocateStorage(bytes)) : new int32_t[n];
	count = n;
	// All bits set: -1 in every head.
	memset(static_cast<void *>(heads), 0xFF, bytes);
}

CTableMap::CTableMap(uint32_t requestedBuckets)
{
	SetBuckets(nstl::NextHashPrime(requestedBuckets));
}

CTableMap::~CTableMap()
{
	NodeBlocks().Give(nodes, size_t(nodeCapacity) * sizeof(SNode));
}

void CTableMap::SetBuckets(uint32_t bucketCount)
{
	buckets.Reset(bucketCount);
	if (allocationCount != nullptr)
		*allocationCount += int64_t(bucketCount) * int64_t(sizeof(int32_t));
	// ceil(2^64 / d): (magic * h) scaled by d keeps the remainder in the high word.
	modMagic = ~uint64_t(0) / bucketCount + 1;
}

int32_t CTableMap::NewNode()
{
	if (freeNodes >= 0)
	{
		const int32_t n = freeNodes;
		freeNodes = NextOf(nodes[n]);
		return n;
	}
	if (nodeCount == nodeCapacity)
	{
		// As many nodes as buckets: the buckets grow before the table holds
		// more entries than that.
		uint64_t capacity = buckets.size() > nodeCapacity ? buckets.size() : uint64_t(nodeCapacity) * 2;
		if (capacity < 4)
			capacity = 4;
		// Large blocks are filled soon after they are made: on large pages;
		// a large block grows by moving its pages, not by a copy.
		const size_t bytes = capacity * sizeof(SNode);
		const size_t oldBytes = size_t(nodeCapacity) * sizeof(SNode);
		if (IsLargeStorage(oldBytes))
			nodes = static_cast<SNode *>(GrowLargeStorage(nodes, oldBytes, bytes));
		else
		{
			SNode *grown = static_cast<SNode *>(IsLargeStorage(bytes) ? AllocateStorage(bytes) : NodeBlocks().Take(bytes));
			if (nodeCount > 0)
				memcpy(static_cast<void *>(grown), nodes, size_t(nodeCount) * sizeof(SNode));
			NodeBlocks().Give(nodes, oldBytes);
			nodes = grown;
		}
		if (allocationCount != nullptr)
			*allocationCount += int64_t(capacity - nodeCapacity) * int64_t(sizeof(SNode));
		nodeCapacity = static_cast<uint32_t>(capacity);
	}
	return static_cast<int32_t>(nodeCount++);
}

void CTableMap::FreeNode(int32_t node)
{
	SNode &n = nodes[node];
	SetNil(&n.key);
	SetNil(&n.value);
	n.key.spare = freeNodes;
	freeNodes = node;
}

// Each old bucket in index order: its chain's head moves to the head of its
// new bucket; erased entries are dropped on the way.
void CTableMap::Rehash(uint32_t bucketCount)
{
	CBucketHeads old;
	old.swap(buckets);
	SetBuckets(bucketCount);
	for (int32_t &head : old)
	{
		while (head >= 0)
		{
			const int32_t n = head;
			head = NextOf(nodes[n]);
			if (IsErased(nodes[n]))
			{
				FreeNode(n);
				continue;
			}
			int32_t &target = buckets[BucketOf(HashKey(&nodes[n].key))];
			nodes[n].key.spare = target;
			target = n;
		}
	}
	erasedCount = 0;
}

CTableMap::SNode *CTableMap::InsertNew(const TObject *key, uint32_t hash)
{
	if (count + 1 > buckets.size())
	{
		const uint32_t m = nstl::NextHashPrime(uint64_t(count) + 1);
		if (m > buckets.size())
			Rehash(m);
	}
	const int32_t n = NewNode();
	SNode &node = nodes[n];
	node.key = *key;
	SetNil(&node.value);
	int32_t &head = buckets[BucketOf(hash)];
	node.key.spare = head;
	head = n;
	++count;
	// A new entry holds nil until written: the next pass must see it.
	if (IsCollectable(node.key))
		++collectableEntries;
	unreachedStrings |= IsUnreachedString(node.key);
	NoteChanged(n);
	return &node;
}

const TObject *CTableMap::GetStringInChain(const TString *s) const
{
	for (int32_t i = buckets[BucketOf(s->hash)]; i >= 0;)
	{
		const SNode &node = nodes[i];
		if (node.key.tt == LUA_TSTRING && StringsEqual(node.key.value.ts, s) && !IsErased(node))
		{
			s->SetNodeHint(static_cast<uint32_t>(i));
			return &node.value;
		}
		i = NextOf(node);
	}
	return &NilObject;
}

const TObject *CTableMap::Get(const TObject *key) const
{
	switch (key->tt)
	{
	case LUA_TNUMBER:
		return GetNumber(key->value.n);
	case LUA_TSTRING:
		return GetString(key->value.ts);
	default:
		break;
	}
	for (int32_t i = buckets[BucketOf(HashKey(key))]; i >= 0; i = NextOf(nodes[i]))
		if (KeysEqual(&nodes[i].key, key) && !IsErased(nodes[i]))
			return &nodes[i].value;
	return &NilObject;
}

TObject *CTableMap::GetOrInsert(const TObject *key)
{
	switch (key->tt)
	{
	case LUA_TNUMBER:
		return GetOrInsertNumber(key->value.n);
	case LUA_TSTRING:
		return GetOrInsertString(key->value.ts);
	default:
		break;
	}
	const uint32_t h = HashKey(key);
	for (int32_t i = buckets[BucketOf(h)]; i >= 0; i = NextOf(nodes[i]))
		if (KeysEqual(&nodes[i].key, key) && !IsErased(nodes[i]))
			return &nodes[i].value;
	return &InsertNew(key, h)->value;
}

TObject *CTableMap::InsertAbsent(const TObject *key)
{
	return &InsertNew(key, HashKey(key))->value;
}

int32_t CTableMap::FirstLiveFrom(uint32_t bucket) const
{
	for (; bucket < buckets.size(); ++bucket)
		for (int32_t i = buckets[bucket]; i >= 0; i = NextOf(nodes[i]))
			if (!IsErased(nodes[i]))
				return i;
	return -1;
}

int32_t CTableMap::NextLive(int32_t node) const
{
	for (int32_t i = NextOf(nodes[node]); i >= 0; i = NextOf(nodes[i]))
		if (!IsErased(nodes[i]))
			return i;
	return FirstLiveFrom(BucketOf(HashKey(&nodes[node].key)) + 1);
}

bool CTableMap::Next(const TObject *key, TObject *nextKey, TObject *nextValue, bool *found) const
{
	*found = true;
	int32_t n = -1;
	if (key->tt == LUA_TNIL)
		n = FirstLiveFrom(0);
	else
	{
		// A live entry of the key first; an erased one still marks the place.
		int32_t at = -1;
		int32_t erasedAt = -1;
		for (int32_t i = buckets[BucketOf(HashKey(key))]; i >= 0; i = NextOf(nodes[i]))
		{
			if (!KeysEqual(&nodes[i].key, key))
				continue;
			if (!IsErased(nodes[i]))
			{
				at = i;
				break;
			}
			if (erasedAt < 0)
				erasedAt = i;
		}
		if (at < 0)
			at = erasedAt;
		if (at < 0)
		{
			*found = false;
			return false;
		}
		n = NextLive(at);
	}
	if (n < 0)
		return false;
	*nextKey = nodes[n].key;
	nextKey->spare = 0;
	*nextValue = nodes[n].value;
	return true;
}

double CTableMap::LargestNumberKey() const
{
	double largest = 0;
	ForEach([&](const TObject &key, const TObject &value) {
		if (key.tt == LUA_TNUMBER && value.tt != LUA_TNIL && key.value.n > largest)
			largest = key.value.n;
	});
	return largest;
}

void CTableMap::DropErased()
{
	for (int32_t &head : buckets)
	{
		int32_t *link = &head;
		while (*link >= 0)
		{
			const int32_t n = *link;
			if (IsErased(nodes[n]))
			{
				*link = NextOf(nodes[n]);
				FreeNode(n);
			}
			else
				link = &nodes[n].key.spare;
		}
	}
	erasedCount = 0;
}

void CTableMap::Clear()
{
	collectableEntries = 0;
	changedNodes.clear();
	changedAll = false;
	unreachedStrings = false;
	for (int32_t &head : buckets)
		head = -1;
	nodeCount = 0;
	freeNodes = -1;
	count = 0;
	erasedCount = 0;
}

void CTableMap::ReserveBuckets(uint32_t n)
{
	if (n > buckets.size())
		Rehash(n);
}
} // namespace NScript
