/*
 * Stores elements in one block whose slots below last hold live objects and whose slots from there
 * to capEnd are raw memory. Filling a raw slot takes construction and a live one assignment, a
 * split that operator=, insert and erase follow. Inserts without room build the new content in a
 * fresh block and pass it to Replace; the others shift the tail through InsertInPlace. Changing
 * the block copies the elements and kills earlier iterators, so insert returns a new position.
 */
#pragma once
// Growable array: begin, end and capacity end. When the capacity is short an
// insert grows it to size + max(size, inserted), so an empty vector grows to
// exactly what is inserted and then doubles; those capacities are relied on.
#include "misc/nstl/fwd.h"
#include "misc/nstl/memory.h"
#include <initializer_list>
#include <utility>

namespace nstl
{
template <class T> class vector
{
	T *first = nullptr;
	T *last = nullptr;
	T *capEnd = nullptr;

public:
	using value_type = T;
	using size_type = size_t;
	using iterator = T *;
	using const_iterator = const T *;
	using reference = T &;
	using const_reference = const T &;

	vector() = default;
	explicit vector(size_t n)
	{
		AllocateExactly(n);
		last = NDetail::DefaultConstruct(first, n);
	}
	vector(size_t n, const T &value)
	{
		AllocateExactly(n);
		last = NDetail::FillConstruct(first, n, value);
	}
	vector(const vector &src)
	{
		AllocateExactly(src.size());
		last = NDetail::CopyConstruct(src.first, src.last, first);
	}
	vector(vector &&src) noexcept { swap(src); }
	vector(std::initializer_list<T> values)
	{
		AllocateExactly(values.size());
		last = NDetail::CopyConstruct(values.begin(), values.end(), first);
	}
	// The second template parameter admits just types that can be dereferenced and incremented, so
	// vector<int>(3, 7) picks the count and value form.
	template <class TIter, class = decltype(*std::declval<TIter &>(), ++std::declval<TIter &>())>
	vector(TIter from, TIter to)
	{
		insert(end(), from, to);
	}
	~vector()
	{
		NDetail::Destroy(first, last);
		NDetail::FreeRaw(first);
	}

	vector &operator=(const vector &src)
	{
		if (this == &src)
			return *this;
		// The block is reused when it is large enough. With capacity 8 and size 5, a source of 3
		// assigns three elements and destroys two; a source of 7 assigns five and constructs two.
		const size_t n = src.size();
		if (n > capacity())
		{
			// Copy first, then release the old elements.
			T *fresh = NDetail::AllocateRaw<T>(n);
			NDetail::CopyConstruct(src.first, src.last, fresh);
			NDetail::Destroy(first, last);
			NDetail::FreeRaw(first);
			first = fresh;
			last = fresh + n;
			capEnd = fresh + n;
		}
		else if (n <= size())
		{
			T *newLast = first;
			for (const T *s = src.first; s != src.last; ++s, ++newLast)
				*newLast = *s;
			NDetail::Destroy(newLast, last);
			last = newLast;
		}
		else
		{
			const T *s = src.first;
			for (T *d = first; d != last; ++d, ++s)
				*d = *s;
			last = NDetail::CopyConstruct(s, static_cast<const T *>(src.last), last);
		}
		return *this;
	}
	vector &operator=(vector &&src) noexcept
	{
		vector tmp(static_cast<vector &&>(src));
		swap(tmp);
		return *this;
	}

	size_t size() const { return static_cast<size_t>(last - first); }
	bool empty() const { return last == first; }
	size_t capacity() const { return static_cast<size_t>(capEnd - first); }
	T *data() { return first; }
	const T *data() const { return first; }
	iterator begin() { return first; }
	iterator end() { return last; }
	const_iterator begin() const { return first; }
	const_iterator end() const { return last; }
	T &operator[](size_t i) { return first[i]; }
	const T &operator[](size_t i) const { return first[i]; }
	T &front() { return *first; }
	const T &front() const { return *first; }
	T &back() { return last[-1]; }
	const T &back() const { return last[-1]; }

	void push_back(const T &value)
	{
		if (last != capEnd)
		{
			new (static_cast<void *>(last)) T(value);
			++last;
		}
		else
			insert(last, size_t(1), value);
	}
	void pop_back()
	{
		--last;
		NDetail::Destroy(last, last + 1);
	}

	iterator insert(iterator pos, const T &value) { return insert(pos, size_t(1), value); }
	iterator insert(iterator pos, size_t n, const T &value)
	{
		// Kept as an index because pos dangles once the block is replaced.
		const size_t offset = static_cast<size_t>(pos - first);
		if (n == 0)
			return pos;
		if (static_cast<size_t>(capEnd - last) < n)
		{
			// The value may live in this vector: it is copied before the old storage goes.
			const size_t newCapacity = GrownCapacity(n);
			T *fresh = NDetail::AllocateRaw<T>(newCapacity);
			T *d = NDetail::CopyConstruct(first, pos, fresh);
			d = NDetail::FillConstruct(d, n, value);
			d = NDetail::CopyConstruct(pos, last, d);
			Replace(fresh, d, fresh + newCapacity);
		}
		else
		{
			// value may sit in the tail that is about to shift, so the new elements come from a
			// local copy.
			const T copy(value);
			InsertInPlace(pos, n, [&copy]() -> const T & { return copy; });
		}
		return first + offset;
	}
	template <class TIter, class = decltype(*std::declval<TIter &>(), ++std::declval<TIter &>())>
	iterator insert(iterator pos, TIter from, TIter to)
	{
		const size_t offset = static_cast<size_t>(pos - first);
		size_t n = 0;
		// The range is walked once to count and again to copy, so its iterators must allow a
		// second pass. It must not lie in this vector, whose tail moves before the values are read
		// in place.
		for (TIter it = from; it != to; ++it)
			++n;
		if (n == 0)
			return pos;
		if (static_cast<size_t>(capEnd - last) < n)
		{
			const size_t newCapacity = GrownCapacity(n);
			T *fresh = NDetail::AllocateRaw<T>(newCapacity);
			T *d = NDetail::CopyConstruct(first, pos, fresh);
			d = NDetail::CopyConstruct(from, to, d);
			d = NDetail::CopyConstruct(pos, last, d);
			Replace(fresh, d, fresh + newCapacity);
		}
		else
		{
			InsertInPlace(pos, n, [&from]() -> decltype(auto) { return *from++; });
		}
		return first + offset;
	}

	iterator erase(iterator pos) { return erase(pos, pos + 1); }
	iterator erase(iterator from, iterator to)
	{
		if (from == to)
			return from;
		// Later elements are assigned downwards and the leftovers at the end destroyed: erasing
		// [1, 3) of five moves elements 3 and 4 to 1 and 2, and the size becomes 3.
		T *d = from;
		for (T *s = to; s != last; ++s, ++d)
			*d = *s;
		NDetail::Destroy(d, last);
		last = d;
		return from;
	}

	void clear()
	{
		NDetail::Destroy(first, last);
		last = first;
	}
	void resize(size_t n)
	{
		if (n <= size())
			erase(first + n, last);
		else
		{
			const size_t extra = n - size();
			if (static_cast<size_t>(capEnd - last) < extra)
				Reallocate(GrownCapacity(extra));
			last = NDetail::DefaultConstruct(last, extra);
		}
	}
	void resize(size_t n, const T &value)
	{
		if (n <= size())
			erase(first + n, last);
		else
			insert(last, n - size(), value);
	}
	void reserve(size_t n)
	{
		if (n > capacity())
			Reallocate(n);
	}
	void swap(vector &other) noexcept
	{
		T *t;
		t = first, first = other.first, other.first = t;
		t = last, last = other.last, other.last = t;
		t = capEnd, capEnd = other.capEnd, other.capEnd = t;
	}

	bool operator==(const vector &other) const
	{
		if (size() != other.size())
			return false;
		for (size_t i = 0; i < size(); ++i)
			if (!(first[i] == other.first[i]))
				return false;
		return true;
	}
	bool operator!=(const vector &other) const { return !(*this == other); }

private:
	// With 4 elements, inserting 1 gives 8 and inserting 6 gives 10.
	size_t GrownCapacity(size_t inserted) const { return size() + NDetail::MaxSize(size(), inserted); }
	void AllocateExactly(size_t n)
	{
		// Zero elements give null pointers. An earlier block is not freed, so this is for
		// constructors; they raise last once the elements exist.
		first = last = NDetail::AllocateRaw<T>(n);
		capEnd = first + n;
	}
	void Replace(T *fresh, T *freshLast, T *freshCapEnd)
	{
		// fresh must already hold its elements, since they may have been copied from the block
		// freed here.
		NDetail::Destroy(first, last);
		NDetail::FreeRaw(first);
		first = fresh;
		last = freshLast;
		capEnd = freshCapEnd;
	}
	void Reallocate(size_t newCapacity)
	{
		T *fresh = NDetail::AllocateRaw<T>(newCapacity);
		T *d = NDetail::CopyConstruct(first, last, fresh);
		Replace(fresh, d, fresh + newCapacity);
	}
	// Inserts n values at pos within the capacity: the tail is copy-constructed
	// past the end and assigned backwards, then the new values are assigned
	// (or constructed where they land past the old end). next() yields each value.
	template <class TNext> void InsertInPlace(T *pos, size_t n, TNext next)
	{
		T *oldLast = last;
		const size_t tail = static_cast<size_t>(oldLast - pos);
		if (tail > n)
		{
			// More tail than new values: inserting x y at 1 in a b c d e constructs d e at 5 and
			// 6, assigns c to 4 and then b to 3, backwards because the ranges overlap, and writes
			// x y to 1 and 2.
			NDetail::CopyConstruct(oldLast - n, oldLast, oldLast);
			last += n;
			for (T *s = oldLast - n, *d = oldLast; s != pos;)
				*--d = *--s;
			for (size_t i = 0; i < n; ++i)
				pos[i] = next();
		}
		else
		{
			// Tail no longer than the gap: inserting three at 4 of five elements constructs the
			// old one at 7, assigns slot 4, which is still live, and constructs 5 and 6. At the
			// end of the vector the tail is empty and the new values are all constructed.
			NDetail::CopyConstruct(pos, oldLast, pos + n);
			for (size_t i = 0; i < tail; ++i)
				pos[i] = next();
			for (T *d = oldLast; d != pos + n; ++d)
				new (static_cast<void *>(d)) T(next());
			last += n;
		}
	}
};
} // namespace nstl
