#pragma once
// Hash map with chained buckets. Bucket counts come from a fixed table of
// primes and a new node goes to the head of its chain, so the walking order
// (buckets in index order, each chain from its head) is fully determined by
// the keys and the insertion order; it is written to files.
#include "misc/nstl/fwd.h"
#include "misc/nstl/hash.h"
#include "misc/nstl/pair.h"
#include "misc/nstl/vector.h"
#include <cstdint>

namespace nstl
{
// The first tabulated bucket count not below n (4294967291 beyond the table).
inline uint32_t NextHashPrime(uint64_t n)
{
	static constexpr uint32_t primes[] = {13u, 29u, 53u, 97u, 193u, 389u, 769u, 1543u, 3079u, 6151u,
		12289u, 24593u, 49157u, 98317u, 196613u, 393241u, 786433u, 1572869u, 3145739u, 6291469u,
		12582917u, 25165843u, 50331653u, 100663319u, 201326611u, 402653189u, 805306457u, 1610612741u,
		3221225473u, 4294967291u};
	for (uint32_t p : primes)
		if (p >= n)
			return p;
	return primes[sizeof(primes) / sizeof(primes[0]) - 1];
}

template <class TKey, class TValue, class THash, class TEqual> class hash_map
{
public:
	using key_type = TKey;
	using mapped_type = TValue;
	using value_type = pair<const TKey, TValue>;
	using size_type = size_t;

private:
	struct SNode
	{
		SNode *next;
		value_type value;
		SNode(SNode *n, const value_type &v) : next(n), value(v) {}
	};

	[[no_unique_address]] THash hasher;
	[[no_unique_address]] TEqual equal;
	vector<SNode *> buckets;
	size_t elementCount = 0;

	template <class TItem, class TMap> class CIterator
	{
		friend class hash_map;
		TMap *map = nullptr;
		SNode *node = nullptr;
		CIterator(TMap *m, SNode *n) : map(m), node(n) {}

	public:
		using value_type = TItem;
		using reference = TItem &;
		using pointer = TItem *;
		using difference_type = ptrdiff_t;

		CIterator() = default;
		operator CIterator<const value_type, const hash_map>() const
		{
			return CIterator<const value_type, const hash_map>(map, node);
		}
		TItem &operator*() const { return node->value; }
		TItem *operator->() const { return &node->value; }
		// The chain successor, or the head of the next non-empty bucket.
		CIterator &operator++()
		{
			if (node->next != nullptr)
				node = node->next;
			else
				node = map->FirstNodeFrom(map->BucketOf(node->value.first) + 1);
			return *this;
		}
		CIterator operator++(int)
		{
			CIterator r = *this;
			++*this;
			return r;
		}
		bool operator==(const CIterator &o) const { return node == o.node; }
		bool operator!=(const CIterator &o) const { return node != o.node; }
	};

public:
	using iterator = CIterator<value_type, hash_map>;
	using const_iterator = CIterator<const value_type, const hash_map>;

	explicit hash_map(size_t sizeHint = 10) : buckets(NextHashPrime(sizeHint), nullptr) {}
	hash_map(const hash_map &src) : hasher(src.hasher), equal(src.equal), buckets(src.buckets.size(), nullptr)
	{
		CopyNodesFrom(src);
	}
	hash_map(hash_map &&src) noexcept : hash_map(1) { swap(src); }
	~hash_map() { clear(); }

	hash_map &operator=(const hash_map &src)
	{
		if (this != &src)
		{
			hash_map tmp(src);
			swap(tmp);
		}
		return *this;
	}
	hash_map &operator=(hash_map &&src) noexcept
	{
		swap(src);
		return *this;
	}

	size_t size() const { return elementCount; }
	bool empty() const { return elementCount == 0; }
	size_t bucket_count() const { return buckets.size(); }

	iterator begin() { return iterator(this, FirstNodeFrom(0)); }
	iterator end() { return iterator(this, nullptr); }
	const_iterator begin() const { return const_iterator(this, FirstNodeFrom(0)); }
	const_iterator end() const { return const_iterator(this, nullptr); }

	// The first node with the key in its chain, or end().
	iterator find(const TKey &key) { return iterator(this, FindNode(key)); }
	const_iterator find(const TKey &key) const { return const_iterator(this, FindNode(key)); }
	size_t count(const TKey &key) const { return FindNode(key) != nullptr ? 1 : 0; }

	// The value of the key, inserted with a default value when missing.
	TValue &operator[](const TKey &key)
	{
		if (SNode *node = FindNode(key))
			return node->value.second;
		return PushNode(value_type(key, TValue()))->value.second;
	}

	// Inserts when the key is missing; an existing key keeps its value.
	// Returns the key's element and whether it was inserted.
	pair<iterator, bool> insert(const value_type &item)
	{
		if (SNode *node = FindNode(item.first))
			return pair<iterator, bool>(iterator(this, node), false);
		return pair<iterator, bool>(iterator(this, PushNode(item)), true);
	}
	pair<iterator, bool> insert(const TKey &key, const TValue &value) { return insert(value_type(key, value)); }

	// Removes every node with the key; returns how many went.
	size_t erase(const TKey &key)
	{
		size_t removed = 0;
		SNode **link = &buckets[BucketOf(key)];
		while (*link != nullptr)
		{
			SNode *node = *link;
			if (equal(node->value.first, key))
			{
				*link = node->next;
				delete node;
				--elementCount;
				++removed;
			}
			else
				link = &node->next;
		}
		return removed;
	}
	// Removes the element at it; returns the element after it.
	iterator erase(const_iterator it)
	{
		SNode *target = it.node;
		iterator next(this, target);
		++next;
		for (SNode **link = &buckets[BucketOf(target->value.first)]; *link != nullptr; link = &(*link)->next)
		{
			if (*link == target)
			{
				*link = target->next;
				delete target;
				--elementCount;
				break;
			}
		}
		return next;
	}

	// Deletes every node; the bucket count stays.
	void clear()
	{
		for (SNode *&head : buckets)
		{
			while (head != nullptr)
			{
				SNode *next = head->next;
				delete head;
				head = next;
			}
		}
		elementCount = 0;
	}

	// Makes room for n elements without a further rehash (buckets never shrink).
	void resize(size_t n) { GrowFor(n); }
	// Gives the map exactly n buckets (as a saved map records them) and
	// redistributes its nodes; 0 is refused and returns false.
	bool set_bucket_count(size_t n)
	{
		if (n == 0)
			return false;
		if (n != buckets.size())
			Rehash(n);
		return true;
	}

	void swap(hash_map &other) noexcept
	{
		buckets.swap(other.buckets);
		const size_t c = elementCount;
		elementCount = other.elementCount;
		other.elementCount = c;
	}

private:
	size_t BucketOf(const TKey &key) const
	{
		return static_cast<uint32_t>(hasher(key)) % static_cast<uint32_t>(buckets.size());
	}

	SNode *FirstNodeFrom(size_t bucket) const
	{
		for (; bucket < buckets.size(); ++bucket)
			if (buckets[bucket] != nullptr)
				return buckets[bucket];
		return nullptr;
	}
	SNode *FindNode(const TKey &key) const
	{
		for (SNode *node = buckets[BucketOf(key)]; node != nullptr; node = node->next)
			if (equal(node->value.first, key))
				return node;
		return nullptr;
	}
	// The grow check for the count + 1, then the node goes to the head of its chain.
	SNode *PushNode(const value_type &item)
	{
		GrowFor(elementCount + 1);
		SNode *&head = buckets[BucketOf(item.first)];
		head = new SNode(head, item);
		++elementCount;
		return head;
	}
	void GrowFor(size_t wanted)
	{
		if (wanted <= buckets.size())
			return;
		const size_t m = NextHashPrime(wanted);
		if (m > buckets.size())
			Rehash(m);
	}
	// Each old bucket in index order: take the head of its chain repeatedly and
	// push it at the head of its new bucket's chain.
	void Rehash(size_t n)
	{
		vector<SNode *> old(n, nullptr);
		old.swap(buckets);
		for (SNode *&head : old)
		{
			while (head != nullptr)
			{
				SNode *node = head;
				head = node->next;
				SNode *&target = buckets[BucketOf(node->value.first)];
				node->next = target;
				target = node;
			}
		}
	}
	// Copies chain by chain keeping each chain's order (same bucket count).
	void CopyNodesFrom(const hash_map &src)
	{
		for (size_t b = 0; b < src.buckets.size(); ++b)
		{
			SNode **tail = &buckets[b];
			for (const SNode *node = src.buckets[b]; node != nullptr; node = node->next)
			{
				*tail = new SNode(nullptr, node->value);
				tail = &(*tail)->next;
			}
		}
		elementCount = src.elementCount;
	}
};
} // namespace nstl
