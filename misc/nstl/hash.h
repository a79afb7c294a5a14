#pragma once
// Hashes and equality of hash-map keys. The hashes decide bucket order, and
// with it the order in which maps are walked and written out, so they are
// fixed: unsigned 32-bit arithmetic throughout.
#include "misc/nstl/fwd.h"
#include "misc/nstl/pair.h"
#include "misc/nstl/string.h"
#include <cstdint>
#include <type_traits>

namespace nstl
{
// Integers and enumerators hash to their own value taken as unsigned.
template <class TKey> struct hash
{
	static_assert(std::is_integral_v<TKey> || std::is_enum_v<TKey>, "no hash for this key type");
	uint32_t operator()(TKey key) const { return static_cast<uint32_t>(key); }
};

// Pointers hash to their address; on 64-bit hosts the two halves are folded so
// that objects in different 4 GB regions still spread over the buckets.
template <class T> struct hash<T *>
{
	uint32_t operator()(const T *p) const
	{
		const uint64_t v = reinterpret_cast<uintptr_t>(p);
		return static_cast<uint32_t>(v ^ (v >> 32));
	}
};

// A pair of 32-bit words hashes to its first word.
template <class TFirst, class TSecond> struct hash<pair<TFirst, TSecond>>
{
	uint32_t operator()(const pair<TFirst, TSecond> &p) const { return static_cast<uint32_t>(p.first); }
};

// Narrow text: h = h * 5 + c up to the first zero, with each character taken
// as signed (characters 128-255 count as negative).
inline uint32_t HashNarrowText(const char *text)
{
	uint32_t h = 0;
	for (; *text != 0; ++text)
		h = h * 5 + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*text)));
	return h;
}

template <> struct hash<string>
{
	uint32_t operator()(const string &s) const { return HashNarrowText(s.c_str()); }
};
template <> struct hash<const char *>
{
	uint32_t operator()(const char *s) const { return HashNarrowText(s); }
};

// Wide text: h = h * 5 + c over every 16-bit character, taken as unsigned.
template <> struct hash<wstring>
{
	uint32_t operator()(const wstring &s) const
	{
		uint32_t h = 0;
		for (char16_t c : s)
			h = h * 5 + static_cast<uint32_t>(static_cast<uint16_t>(c));
		return h;
	}
};

template <class TKey> struct equal_to
{
	bool operator()(const TKey &a, const TKey &b) const { return a == b; }
};
// Zero-terminated text keys compare by their characters, not their address.
template <> struct equal_to<const char *>
{
	bool operator()(const char *a, const char *b) const
	{
		while (*a != 0 && *a == *b)
			++a, ++b;
		return *a == *b;
	}
};
} // namespace nstl
