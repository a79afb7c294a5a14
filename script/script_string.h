#pragma once
// Interned strings. Every string of a state is one record of its string
// table, found by its text; equal texts are one record, so string equality is
// identity of the record. Records never move and live as long as the state.
// Texts never hold a zero byte: creation cuts them at the first one.
#include <cstddef>
#include <cstdint>

#include "misc/nstl/vector.h"

namespace NScript
{
struct lua_State;

// Mark words of string records (the lexer reads them: above 2 is a reserved word).
constexpr int32_t STRING_MARK_NONE = 0;
constexpr int32_t STRING_MARK_REACHED = 1;
constexpr int32_t STRING_MARK_FIXED = 2;
constexpr int32_t STRING_MARK_RESERVED = 3; // + word number 0..17

// One interned text; its bytes follow the record and end with a NUL.
struct TString
{
	TString *next;   // chain of its string-table bucket
	uint32_t hash;   // h = h * 5 + signed byte over the text
	uint32_t length; // bytes, without the NUL
	int32_t mark;
	uint8_t flag;
	// Run-time only, in the record's spare bytes: the low 24 bits of the
	// node where a table look-up last found this string as a key. A look-up
	// tries that node of its own table first and checks that it holds this
	// very key, so a stale hint only costs the check.
	mutable uint8_t nodeHint[3];

	uint32_t GetNodeHint() const { return nodeHint[0] | uint32_t(nodeHint[1]) << 8 | uint32_t(nodeHint[2]) << 16; }
	void SetNodeHint(uint32_t node) const
	{
		nodeHint[0] = static_cast<uint8_t>(node);
		nodeHint[1] = static_cast<uint8_t>(node >> 8);
		nodeHint[2] = static_cast<uint8_t>(node >> 16);
	}

	const char *GetText() const { return reinterpret_cast<const char *>(this + 1); }
	size_t GetLength() const { return length; }
};

static_assert(sizeof(TString) == 24, "string records stay 24 bytes before their text");

// The text hash of strings and of string keys.
uint32_t HashText(const char *text, size_t length);
// HashText of a text followed by another, from the hash of the first and the
// hash and length of the second, without reading either text.
uint32_t AppendHash(uint32_t firstHash, uint32_t secondHash, size_t secondLength);

// The hash set of string records. Bucket counts come from the prime list and
// a new record goes to the head of its chain, so the visiting order (buckets
// ascending, chains from their heads) is fixed by the texts and the order of
// insertion; the heap save relies on it.
class CStringTable
{
	nstl::vector<TString *> buckets;
	size_t count = 0;
	// ceil(2^64 / bucket count): the bucket of a hash without a division.
	uint64_t modMagic = 0;
	// Records are never freed one by one (strings live as long as the
	// state), so they are carved from large blocks instead of allocated each.
	nstl::vector<char *> blocks;
	char *blockPosition = nullptr;
	size_t blockLeft = 0;

	void Rehash(size_t bucketCount);
	// h modulo the bucket count.
	size_t BucketOf(uint32_t h) const
	{
		return static_cast<size_t>((static_cast<unsigned __int128>(modMagic * h) * buckets.size()) >> 64);
	}
	void *AllocateRecord(size_t bytes);

public:
	CStringTable();
	~CStringTable();
	CStringTable(const CStringTable &) = delete;
	CStringTable &operator=(const CStringTable &) = delete;

	// The record of the text (length bytes, no zero byte inside), inserted
	// with mark 0 and flag 0 when absent.
	TString *Intern(const char *text, size_t length);
	// The same when the caller already knows HashText of the text.
	TString *Intern(const char *text, size_t length, uint32_t hash);
	// The record of the text, or null.
	TString *Find(const char *text, size_t length) const;
	// Starts loading the bucket of a hash that is about to be interned.
	void PrefetchBucket(uint32_t h) const { __builtin_prefetch(&buckets[BucketOf(h)]); }

	size_t size() const { return count; }
	size_t bucket_count() const { return buckets.size(); }
	// Grows the buckets to at least n (a count of a saved table); never shrinks.
	void ReserveBuckets(size_t n);
	// Calls f(TString *) for each record in visiting order.
	template <class F> void ForEach(F f) const
	{
		for (TString *head : buckets)
			for (TString *s = head; s != nullptr; s = s->next)
				f(s);
	}
	// Frees every record (values still referring to them become dangling).
	void Clear();
};

// The interned string of length bytes of text, cut at its first zero byte.
TString *NewString(lua_State *L, const char *text, size_t length);
// The same for NUL-terminated text.
TString *NewString(lua_State *L, const char *text);
// The interned string of a text without zero bytes whose HashText is known
// (the joined texts of strings: see AppendHash).
TString *NewStringWithHash(lua_State *L, const char *text, size_t length, uint32_t hash);
// As NewString, then a mark word of 0 becomes 2 (names the compiler fixes).
TString *NewFixedString(lua_State *L, const char *text);
} // namespace NScript
