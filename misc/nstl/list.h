/*
 * Stores values in separately allocated nodes joined in a ring, so elements stay put while others
 * come and go. The sentinel closes the ring and serves as end(), which lets insertion and removal
 * relink neighbours without special cases for the first, last or sole element. Pushes go through
 * insert and pops through erase, which keep the links and the count in step; splice and swap hand
 * over existing nodes without copying values.
 */
#pragma once
// Circular doubly linked list behind one heap-allocated sentinel node, which
// the list allocates on construction and frees in its destructor.
#include "misc/nstl/fwd.h"
#include "misc/nstl/memory.h"
#include <initializer_list>

namespace nstl
{
namespace NDetail
{
// Links without a value. The sentinel is a bare one of these, so T needs no default constructor.
struct SListLinks
{
	SListLinks *next;
	SListLinks *prev;
};
} // namespace NDetail

template <class T> class list
{
	struct SNode : NDetail::SListLinks
	{
		T value;
		// Leaves next and prev unset; insert fills them in right after construction.
		explicit SNode(const T &v) : value(v) {}
	};
	NDetail::SListLinks *sentinel;
	size_t count = 0;

	// Valid only for nodes that hold a value; the sentinel is not an SNode, so it must not pass
	// through here.
	static SNode *AsNode(NDetail::SListLinks *p) { return static_cast<SNode *>(p); }

	template <class TValue, class TLinks> class CIterator
	{
		friend class list;
		TLinks *at = nullptr;
		explicit CIterator(TLinks *p) : at(p) {}

	public:
		using value_type = T;
		using reference = TValue &;
		using pointer = TValue *;
		using difference_type = ptrdiff_t;

		CIterator() = default;
		// A mutable iterator converts to a const one.
		operator CIterator<const T, const NDetail::SListLinks>() const
		{
			return CIterator<const T, const NDetail::SListLinks>(at);
		}
		// The const_cast only permits the downcast from const links; constness of the element
		// comes back through TValue. The iterator must not be end().
		TValue &operator*() const { return static_cast<SNode *>(const_cast<NDetail::SListLinks *>(at))->value; }
		TValue *operator->() const { return &**this; }
		CIterator &operator++()
		{
			at = at->next;
			return *this;
		}
		CIterator operator++(int)
		{
			CIterator r = *this;
			at = at->next;
			return r;
		}
		// Stepping back from end() reaches the last element, because the sentinel's prev points to
		// it.
		CIterator &operator--()
		{
			at = at->prev;
			return *this;
		}
		CIterator operator--(int)
		{
			CIterator r = *this;
			at = at->prev;
			return r;
		}
		bool operator==(const CIterator &o) const { return at == o.at; }
		bool operator!=(const CIterator &o) const { return at != o.at; }
	};

public:
	using value_type = T;
	using size_type = size_t;
	using iterator = CIterator<T, NDetail::SListLinks>;
	using const_iterator = CIterator<const T, const NDetail::SListLinks>;

	list() : sentinel(new NDetail::SListLinks) { sentinel->next = sentinel->prev = sentinel; }
	// Delegating to list() first means the object counts as constructed, so if copying an element
	// throws, the destructor frees the nodes made so far.
	list(const list &src) : list()
	{
		for (const T &v : src)
			push_back(v);
	}
	list(std::initializer_list<T> values) : list()
	{
		for (const T &v : values)
			push_back(v);
	}
	~list()
	{
		// The nodes go first, because clear walks the ring until it meets the sentinel.
		clear();
		delete sentinel;
	}
	list &operator=(const list &src)
	{
		if (this != &src)
		{
			// The copy is finished before this list changes, so a throwing copy leaves it intact;
			// tmp then frees the old nodes.
			list tmp(src);
			swap(tmp);
		}
		return *this;
	}

	size_t size() const { return count; }
	bool empty() const { return count == 0; }
	iterator begin() { return iterator(sentinel->next); }
	iterator end() { return iterator(sentinel); }
	const_iterator begin() const { return const_iterator(sentinel->next); }
	const_iterator end() const { return const_iterator(sentinel); }
	// The list must not be empty, or this would treat the sentinel as a node with a value.
	T &front() { return AsNode(sentinel->next)->value; }
	const T &front() const { return AsNode(sentinel->next)->value; }
	T &back() { return AsNode(sentinel->prev)->value; }
	const T &back() const { return AsNode(sentinel->prev)->value; }

	void push_back(const T &v) { insert(end(), v); }
	void push_front(const T &v) { insert(begin(), v); }
	void pop_front() { erase(begin()); }
	void pop_back() { erase(iterator(sentinel->prev)); }

	// Links a new node between pos and its predecessor.
	iterator insert(const_iterator pos, const T &v)
	{
		NDetail::SListLinks *at = const_cast<NDetail::SListLinks *>(pos.at);
		// Created before any link changes, so if copying v throws the list is untouched.
		SNode *node = new SNode(v);
		node->next = at;
		// at->prev must be read here and on the next line before it is redirected to the new node.
		// In an empty list both neighbours are the sentinel, and the same four steps apply.
		node->prev = at->prev;
		at->prev->next = node;
		at->prev = node;
		++count;
		return iterator(node);
	}
	iterator erase(const_iterator pos)
	{
		NDetail::SListLinks *at = const_cast<NDetail::SListLinks *>(pos.at);
		// Saved before the node is deleted, for the return value. pos must not be end(), as that
		// would unlink and delete the sentinel.
		NDetail::SListLinks *next = at->next;
		at->prev->next = next;
		next->prev = at->prev;
		--count;
		delete AsNode(at);
		return iterator(next);
	}
	iterator erase(const_iterator from, const_iterator to)
	{
		// Continues from the returned iterator, since the erased one is dead. The loop ends only
		// if to is reachable from from.
		while (from != to)
			from = erase(from);
		return iterator(const_cast<NDetail::SListLinks *>(to.at));
	}
	void clear()
	{
		NDetail::SListLinks *p = sentinel->next;
		while (p != sentinel)
		{
			NDetail::SListLinks *next = p->next;
			delete AsNode(p);
			p = next;
		}
		// The sentinel still points at freed nodes here, so it is closed on itself again to make
		// the list usable.
		sentinel->next = sentinel->prev = sentinel;
		count = 0;
	}
	// Erases every element equal to v.
	void remove(const T &v)
	{
		for (iterator it = begin(); it != end();)
			it = (*it == v) ? erase(it) : ++iterator(it);
	}
	template <class TPredicate> size_t remove_if(TPredicate pred)
	{
		size_t removed = 0;
		for (iterator it = begin(); it != end();)
		{
			if (pred(*it))
			{
				it = erase(it);
				++removed;
			}
			else
				++it;
		}
		return removed;
	}
	// Moves every node of other before pos, without copying.
	void splice(const_iterator pos, list &other)
	{
		// An empty other has only its sentinel, which would otherwise be linked into this ring.
		if (other.empty() || &other == this)
			return;
		NDetail::SListLinks *at = const_cast<NDetail::SListLinks *>(pos.at);
		NDetail::SListLinks *head = other.sentinel->next;
		NDetail::SListLinks *tail = other.sentinel->prev;
		// Splicing 2, 3 before the 4 of 1, 4 ties 2 to 1 and 3 to 4. at->prev is replaced last
		// because the first two steps still need the old predecessor.
		head->prev = at->prev;
		at->prev->next = head;
		tail->next = at;
		at->prev = tail;
		count += other.count;
		// Without this reset other would still reach the moved nodes and delete them a second
		// time.
		other.sentinel->next = other.sentinel->prev = other.sentinel;
		other.count = 0;
	}
	// Moves the single node at it (of other, or of this list) before pos.
	void splice(const_iterator pos, list &other, const_iterator it)
	{
		NDetail::SListLinks *at = const_cast<NDetail::SListLinks *>(pos.at);
		NDetail::SListLinks *node = const_cast<NDetail::SListLinks *>(it.at);
		// The node already stands where it should; going on with node equal to at would link it to
		// itself.
		if (node == at || node->next == at)
			return;
		node->prev->next = node->next;
		node->next->prev = node->prev;
		// When other is this same list, this and the later increment cancel out.
		--other.count;
		node->next = at;
		node->prev = at->prev;
		at->prev->next = node;
		at->prev = node;
		++count;
	}
	void swap(list &other) noexcept
	{
		// Exchanging sentinels moves whole rings, so iterators stay valid but now belong to the
		// other list, end() included.
		NDetail::SListLinks *s = sentinel;
		sentinel = other.sentinel;
		other.sentinel = s;
		const size_t c = count;
		count = other.count;
		other.count = c;
	}
};
} // namespace nstl
