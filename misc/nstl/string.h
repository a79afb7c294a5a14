/*
 * Owns a growable text buffer and edits, searches and compares it. Appends that fit write into the
 * spare capacity; those that do not fill a new buffer and take it over, after which earlier
 * pointers and iterators into the text are dead. Allocate, Grow and Assign manage the buffer,
 * CopyIn moves characters and SetLength then sets the end and writes the terminator, so the copy
 * comes first and the length last. Searches return an index or npos; insert, erase and substr
 * accept positions past the end without an error.
 */
#pragma once
// Text of narrow or wide characters: begin, end and capacity end, with a
// terminating zero always stored at end (the buffer holds one character more
// than the capacity). An empty, never-grown string owns no buffer.
#include <cstring>

#include "misc/nstl/fwd.h"
#include "misc/nstl/memory.h"

// g++ 12 reports impossible lengths (SIZE_MAX, "region of size 0") for
// copies it inlines through the empty-string paths; the warning is a known
// false positive there, so it is silenced for this header only.
#pragma GCC diagnostic push
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#pragma GCC diagnostic ignored "-Wrestrict"
#endif

namespace nstl
{
template <class TChar> class basic_string
{
	// Either these are all null, or first <= last <= capEnd and *last is zero; capEnd itself is a
	// writable slot, kept for the terminator.
	TChar *first = nullptr;
	TChar *last = nullptr;
	TChar *capEnd = nullptr;

	static const TChar *EmptyText()
	{
		// One shared zero for the character type stands in for the missing buffer, so c_str()
		// never returns null.
		static const TChar zero = 0;
		return &zero;
	}

public:
	using value_type = TChar;
	using size_type = size_t;
	using iterator = TChar *;
	using const_iterator = const TChar *;
	// Means not found as a result; as a count or start it exceeds any length, so the clamps cut it
	// to what the text holds.
	static constexpr size_t npos = static_cast<size_t>(-1);

	static size_t Length(const TChar *text)
	{
		// The text must not be null and must end in a zero, as the scan has no other limit.
		size_t n = 0;
		while (text[n] != 0)
			++n;
		return n;
	}

	basic_string() = default;
	basic_string(const TChar *text) { Assign(text, Length(text)); }
	basic_string(const TChar *text, size_t n) { Assign(text, n); }
	basic_string(const TChar *from, const TChar *to) { Assign(from, static_cast<size_t>(to - from)); }
	basic_string(size_t n, TChar c)
	{
		Allocate(n);
		for (size_t i = 0; i < n; ++i)
			first[i] = c;
		SetLength(n);
	}
	basic_string(const basic_string &src) { Assign(src.data(), src.size()); }
	// This string starts with null pointers, so the swap leaves src empty and without a buffer.
	basic_string(basic_string &&src) noexcept { swap(src); }
	~basic_string() { NDetail::FreeRaw(first); }

	basic_string &operator=(const basic_string &src)
	{
		if (this != &src)
			Assign(src.data(), src.size());
		return *this;
	}
	basic_string &operator=(basic_string &&src) noexcept
	{
		// The temporary takes src's buffer and the swap hands it the old one, which its destructor
		// frees. Moving a string onto itself therefore keeps the text.
		basic_string tmp(static_cast<basic_string &&>(src));
		swap(tmp);
		return *this;
	}
	// Goes through assign() because text may point into this string, as in s = s.c_str() + 2.
	basic_string &operator=(const TChar *text) { return assign(text, Length(text)); }
	basic_string &operator=(TChar c) { return assign(&c, 1); }
	basic_string &assign(const TChar *text, size_t n)
	{
		// The source may be part of this text: copy through a temporary then.
		if (first != nullptr && text >= first && text <= last)
		{
			basic_string tmp(text, n);
			swap(tmp);
		}
		else
			Assign(text, n);
		return *this;
	}

	size_t size() const { return static_cast<size_t>(last - first); }
	size_t length() const { return size(); }
	bool empty() const { return last == first; }
	size_t capacity() const { return static_cast<size_t>(capEnd - first); }
	const TChar *c_str() const { return first ? first : EmptyText(); }
	const TChar *data() const { return c_str(); }
	// Unlike the const form this returns null while no buffer exists.
	TChar *data() { return first; }
	iterator begin() { return first; }
	iterator end() { return last; }
	const_iterator begin() const { return first; }
	const_iterator end() const { return last; }
	TChar &operator[](size_t i) { return first[i]; }
	// Going through c_str() lets index size() read the terminator, also in a string without a
	// buffer.
	TChar operator[](size_t i) const { return c_str()[i]; }
	TChar &front() { return *first; }
	TChar front() const { return *first; }
	TChar &back() { return last[-1]; }
	TChar back() const { return last[-1]; }

	void push_back(TChar c)
	{
		// Doubles a full buffer: capacities run 0, 1, 2, 4, 8. The terminator written after c fits
		// because the buffer has one slot beyond the capacity.
		if (last == capEnd)
			Grow(NDetail::MaxSize(1, size()));
		*last++ = c;
		*last = 0;
	}
	void pop_back() { *--last = 0; }

	basic_string &append(const basic_string &s) { return append(s.data(), s.size()); }
	basic_string &append(const TChar *text) { return append(text, Length(text)); }
	basic_string &append(const TChar *text, size_t n)
	{
		if (n == 0)
			return *this;
		if (static_cast<size_t>(capEnd - last) < n)
		{
			// The appended text may be part of this one: keep the old buffer until copied.
			basic_string grown;
			// Capacity becomes size plus the larger of n and size: a full 10 characters plus 3
			// give 20, plus 15 give 25.
			grown.Allocate(size() + NDetail::MaxSize(n, size()));
			grown.CopyIn(0, data(), size());
			grown.CopyIn(size(), text, n);
			grown.SetLength(size() + n);
			swap(grown);
			return *this;
		}
		CopyIn(size(), text, n);
		SetLength(size() + n);
		return *this;
	}
	basic_string &append(size_t n, TChar c)
	{
		if (n == 0)
			return *this;
		if (static_cast<size_t>(capEnd - last) < n)
			Grow(NDetail::MaxSize(n, size()));
		for (size_t i = 0; i < n; ++i)
			last[i] = c;
		SetLength(size() + n);
		return *this;
	}
	basic_string &operator+=(const basic_string &s) { return append(s); }
	basic_string &operator+=(const TChar *text) { return append(text); }
	basic_string &operator+=(TChar c)
	{
		push_back(c);
		return *this;
	}

	basic_string &insert(size_t pos, const basic_string &s) { return insert(pos, s.data(), s.size()); }
	basic_string &insert(size_t pos, const TChar *text) { return insert(pos, text, Length(text)); }
	basic_string &insert(size_t pos, const TChar *text, size_t n)
	{
		if (pos > size())
			pos = size();
		// The result is built apart, so text may point into this string. If it fits the present
		// capacity it is copied back, which keeps the buffer and its capacity; otherwise the new
		// buffer of exact size is taken over.
		basic_string result;
		result.Allocate(size() + n);
		result.CopyIn(0, data(), pos);
		result.CopyIn(pos, text, n);
		result.CopyIn(pos + n, data() + pos, size() - pos);
		result.SetLength(size() + n);
		if (result.size() <= capacity())
			Assign(result.data(), result.size());
		else
			swap(result);
		return *this;
	}
	basic_string &insert(size_t pos, size_t n, TChar c) { return insert(pos, basic_string(n, c)); }

	basic_string &erase(size_t pos = 0, size_t n = npos)
	{
		if (pos >= size())
			return *this;
		// Comparing with the remainder instead of adding pos + n keeps npos from overflowing.
		// Erasing from 2 in a text of 5 cuts n to 3, and the length becomes 2.
		if (n > size() - pos)
			n = size() - pos;
		TChar *d = first + pos;
		for (TChar *s = d + n; s != last; ++s, ++d)
			*d = *s;
		SetLength(size() - n);
		return *this;
	}
	iterator erase(iterator pos)
	{
		const size_t at = static_cast<size_t>(pos - first);
		erase(at, 1);
		return first + at;
	}

	basic_string substr(size_t pos = 0, size_t n = npos) const
	{
		if (pos >= size())
			return basic_string();
		if (n > size() - pos)
			n = size() - pos;
		return basic_string(data() + pos, n);
	}

	size_t find(TChar c, size_t pos = 0) const
	{
		for (size_t i = pos; i < size(); ++i)
			if (first[i] == c)
				return i;
		return npos;
	}
	size_t find(const TChar *text, size_t pos, size_t n) const
	{
		// The first test keeps size() - n from wrapping below zero. With size 5 and n 2 the last
		// start tried is 3; an empty text is found at pos itself, up to and including size().
		if (n > size() || pos > size() - n)
			return npos;
		for (size_t i = pos; i + n <= size(); ++i)
			if (Equal(first + i, text, n))
				return i;
		return npos;
	}
	size_t find(const TChar *text, size_t pos = 0) const { return find(text, pos, Length(text)); }
	size_t find(const basic_string &s, size_t pos = 0) const { return find(s.data(), pos, s.size()); }

	size_t rfind(TChar c, size_t pos = npos) const
	{
		if (empty())
			return npos;
		// Starts at pos or the last character, whichever is lower. The test for 0 sits in the loop
		// because an unsigned index would wrap when lowered past it.
		size_t i = pos < size() ? pos : size() - 1;
		for (;; --i)
		{
			if (first[i] == c)
				return i;
			if (i == 0)
				return npos;
		}
	}
	size_t rfind(const TChar *text, size_t pos, size_t n) const
	{
		if (n > size())
			return npos;
		size_t i = size() - n;
		if (pos < i)
			i = pos;
		for (;; --i)
		{
			if (Equal(data() + i, text, n))
				return i;
			if (i == 0)
				return npos;
		}
	}
	size_t rfind(const TChar *text, size_t pos = npos) const { return rfind(text, pos, Length(text)); }
	size_t rfind(const basic_string &s, size_t pos = npos) const { return rfind(s.data(), pos, s.size()); }

	size_t find_first_of(const TChar *set, size_t pos = 0) const
	{
		const size_t setSize = Length(set);
		for (size_t i = pos; i < size(); ++i)
			if (Contains(set, setSize, first[i]))
				return i;
		return npos;
	}
	size_t find_first_of(const basic_string &set, size_t pos = 0) const { return find_first_of(set.c_str(), pos); }
	size_t find_first_of(TChar c, size_t pos = 0) const { return find(c, pos); }
	size_t find_last_of(const TChar *set, size_t pos = npos) const
	{
		if (empty())
			return npos;
		const size_t setSize = Length(set);
		for (size_t i = pos < size() ? pos : size() - 1;; --i)
		{
			if (Contains(set, setSize, first[i]))
				return i;
			if (i == 0)
				return npos;
		}
	}
	size_t find_last_of(const basic_string &set, size_t pos = npos) const { return find_last_of(set.c_str(), pos); }
	size_t find_last_of(TChar c, size_t pos = npos) const { return rfind(c, pos); }
	size_t find_first_not_of(const TChar *set, size_t pos = 0) const
	{
		const size_t setSize = Length(set);
		for (size_t i = pos; i < size(); ++i)
			if (!Contains(set, setSize, first[i]))
				return i;
		return npos;
	}

	// Negative, zero or positive as in lexicographic order of the character values.
	int compare(const TChar *text, size_t n) const
	{
		// The first difference decides; when the shared part is equal the shorter text comes
		// first, so "ab" compared with "abc" gives -1.
		const size_t common = size() < n ? size() : n;
		for (size_t i = 0; i < common; ++i)
			if (first[i] != text[i])
				return first[i] < text[i] ? -1 : 1;
		return size() < n ? -1 : (size() > n ? 1 : 0);
	}
	int compare(const basic_string &s) const { return compare(s.data(), s.size()); }
	int compare(const TChar *text) const { return compare(text, Length(text)); }

	bool operator==(const basic_string &s) const { return size() == s.size() && Equal(data(), s.data(), size()); }
	bool operator==(const TChar *text) const
	{
		// Equal when the lengths and the characters are equal.
		return Length(text) == size() && Equal(data(), text, size());
	}
	bool operator<(const basic_string &s) const { return compare(s) < 0; }
	bool operator<(const TChar *text) const { return compare(text) < 0; }
	bool operator>(const basic_string &s) const { return compare(s) > 0; }
	bool operator<=(const basic_string &s) const { return compare(s) <= 0; }
	bool operator>=(const basic_string &s) const { return compare(s) >= 0; }

	void resize(size_t n, TChar c = 0)
	{
		if (n <= size())
			SetLength(n);
		else
			append(n - size(), c);
	}
	// Grows the buffer to max(n, size) + 1 characters; never shrinks it.
	void reserve(size_t n)
	{
		// n exceeds the size here, so n - size() cannot wrap, and Grow makes the capacity exactly
		// n.
		if (n > capacity())
			Grow(n - size());
	}
	void clear()
	{
		if (first != nullptr)
			SetLength(0);
	}
	void swap(basic_string &other) noexcept
	{
		TChar *t;
		t = first, first = other.first, other.first = t;
		t = last, last = other.last, other.last = t;
		t = capEnd, capEnd = other.capEnd, other.capEnd = t;
	}

private:
	static bool Equal(const TChar *a, const TChar *b, size_t n)
	{
		for (size_t i = 0; i < n; ++i)
			if (a[i] != b[i])
				return false;
		return true;
	}
	static bool Contains(const TChar *set, size_t setSize, TChar c)
	{
		for (size_t i = 0; i < setSize; ++i)
			if (set[i] == c)
				return true;
		return false;
	}
	void CopyIn(size_t at, const TChar *text, size_t n)
	{
		// memmove allows the source to overlap the target; the zero test allows null pointers with
		// an empty copy. Room for the characters is the caller's duty, and the terminator is left
		// to SetLength.
		if (n != 0)
			std::memmove(first + at, text, n * sizeof(TChar));
	}
	void SetLength(size_t n)
	{
		// A string that never allocated owns no buffer; its length can only be 0.
		if (first == nullptr)
			return;
		last = first + n;
		*last = 0;
	}
	// A fresh buffer of capacity n (n + 1 characters) holding an empty text.
	void Allocate(size_t n)
	{
		// Overwrites first without freeing it: the caller has saved or freed an earlier buffer, or
		// starts from an empty string.
		first = NDetail::AllocateRaw<TChar>(n + 1);
		capEnd = first + n;
		SetLength(0);
	}
	// Capacity becomes size + extra, keeping the text and its terminator.
	void Grow(size_t extra)
	{
		// Length and old pointer are saved because Allocate resets all three fields; the old
		// buffer is freed after its text is copied.
		const size_t n = size();
		TChar *old = first;
		Allocate(n + extra);
		if (old != nullptr)
			CopyIn(0, old, n);
		SetLength(n);
		NDetail::FreeRaw(old);
	}
	// Replaces the text; reallocates to exactly n when the capacity is short.
	void Assign(const TChar *text, size_t n)
	{
		if (n > capacity() || first == nullptr)
		{
			if (n == 0 && first == nullptr)
				return;
			// The old text goes before the new one is copied, so text must not lie in a buffer
			// that is too small. Capacity 8 stays 8 for 5 characters and becomes 12 for 12.
			NDetail::FreeRaw(first);
			Allocate(n);
		}
		CopyIn(0, text, n);
		SetLength(n);
	}
};

template <class TChar> bool operator!=(const basic_string<TChar> &a, const basic_string<TChar> &b) { return !(a == b); }
template <class TChar> bool operator!=(const basic_string<TChar> &a, const TChar *b) { return !(a == b); }
template <class TChar> bool operator==(const TChar *a, const basic_string<TChar> &b) { return b == a; }
template <class TChar> bool operator!=(const TChar *a, const basic_string<TChar> &b) { return !(b == a); }
template <class TChar> bool operator<(const TChar *a, const basic_string<TChar> &b) { return b.compare(a) > 0; }

template <class TChar> basic_string<TChar> operator+(const basic_string<TChar> &a, const basic_string<TChar> &b)
{
	basic_string<TChar> r;
	// Reserving the full length makes both appends fit, so there is one allocation at most.
	r.reserve(a.size() + b.size());
	r.append(a);
	r.append(b);
	return r;
}
template <class TChar> basic_string<TChar> operator+(const basic_string<TChar> &a, const TChar *b)
{
	const size_t n = basic_string<TChar>::Length(b);
	basic_string<TChar> r;
	r.reserve(a.size() + n);
	r.append(a);
	r.append(b, n);
	return r;
}
template <class TChar> basic_string<TChar> operator+(const TChar *a, const basic_string<TChar> &b)
{
	const size_t n = basic_string<TChar>::Length(a);
	basic_string<TChar> r;
	r.reserve(n + b.size());
	r.append(a, n);
	r.append(b);
	return r;
}
template <class TChar> basic_string<TChar> operator+(const basic_string<TChar> &a, TChar c)
{
	basic_string<TChar> r;
	r.reserve(a.size() + 1);
	r.append(a);
	r.push_back(c);
	return r;
}
template <class TChar> basic_string<TChar> operator+(TChar c, const basic_string<TChar> &b)
{
	basic_string<TChar> r;
	r.reserve(b.size() + 1);
	r.push_back(c);
	r.append(b);
	return r;
}
} // namespace nstl

#pragma GCC diagnostic pop
