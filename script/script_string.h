#pragma once
// Interned strings. Every string of a state is one record of its string
// table, found by its text; equal texts are one record, so string equality is
// identity of the record. Records never move and live as long as the state.
// Texts never hold a zero byte: creation cuts them at the first one.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

#include "misc/nstl/vector.h"

namespace NScript
{
struct lua_State;
struct TString;
class CStringTable;

// The text of a long joined string that keeps its parts (see CStringTable::InternJoined).
const char *JoinedTextOf(const TString *s);

// Mark words of string records (the lexer reads them: above 2 is a reserved word).
constexpr int32_t STRING_MARK_NONE = 0;
constexpr int32_t STRING_MARK_REACHED = 1;
constexpr int32_t STRING_MARK_FIXED = 2;
constexpr int32_t STRING_MARK_RESERVED = 3; // + word number 0..17

// One interned text; its bytes follow the record and end with a NUL.
struct TString
{
	uint32_t hash;   // h = h * 5 + signed byte over the text
	uint32_t length; // bytes, without the NUL
	int32_t mark;
	uint8_t flag;
	// Run-time only, in the record's spare bytes: the low 24 bits of the
	// node where a table look-up last found this string as a key. A look-up
	// tries that node of its own table first and checks that it holds this
	// very key, so a stale hint only costs the check.
	mutable uint8_t nodeHint[3];

	static constexpr size_t FLAG_OFFSET = 12;

	// One load of the flag byte and the hint after it (little-endian).
	uint32_t GetNodeHint() const
	{
		uint32_t word;
		memcpy(&word, reinterpret_cast<const char *>(this) + FLAG_OFFSET, sizeof(word));
		return word >> 8;
	}
	void SetNodeHint(uint32_t node) const
	{
		nodeHint[0] = static_cast<uint8_t>(node);
		nodeHint[1] = static_cast<uint8_t>(node >> 8);
		nodeHint[2] = static_cast<uint8_t>(node >> 16);
	}

	// A text never starts with a zero byte, so a record whose first byte is
	// zero (and whose length is not) holds the parts of a joined text instead.
	const char *GetText() const
	{
		const char *text = reinterpret_cast<const char *>(this + 1);
		return text[0] != 0 || length == 0 ? text : JoinedTextOf(this);
	}
	size_t GetLength() const { return length; }
};

static_assert(sizeof(TString) == 16, "string records stay 16 bytes before their text");
static_assert(offsetof(TString, flag) == TString::FLAG_OFFSET, "the flag byte's place");
static_assert(std::endian::native == std::endian::little, "the hint is read as the high bytes of a word");
static_assert(offsetof(TString, nodeHint) == offsetof(TString, flag) + 1, "the hint follows the flag byte");

// The text hash of strings and of string keys.
uint32_t HashText(const char *text, size_t length);
// HashText of a text followed by another, from the hash of the first and the
// hash and length of the second, without reading either text.
uint32_t AppendHash(uint32_t firstHash, uint32_t secondHash, size_t secondLength);

// The two hashes of a text: the text hash above, which table keys and the
// string table's visiting order use, and a 64-bit one by which the table
// finds a record. Texts that differ in a few digits often share the text
// hash (each byte only multiplies it by 5), so it cannot find records alone.
struct STextHashes
{
	uint32_t text;
	uint64_t find;
};
STextHashes HashTextBoth(const char *text, size_t length);
// The hashes of a text followed by another (as AppendHash, for both).
STextHashes AppendHashes(STextHashes first, STextHashes second, size_t secondLength);
// Strings from this length on keep their 64-bit hash in the 8 bytes before
// the record; a shorter one's is found again from its few bytes.
constexpr size_t FIND_KEPT_LENGTH = 24;
inline uint64_t KeptFindHash(const TString *s)
{
	uint64_t find;
	memcpy(&find, reinterpret_cast<const char *>(s) - sizeof(find), sizeof(find));
	return find;
}
// The hashes of an interned string.
inline STextHashes HashesOf(const TString *s)
{
	if (s->length >= FIND_KEPT_LENGTH)
		return STextHashes{s->hash, KeptFindHash(s)};
	return STextHashes{s->hash, HashTextBoth(s->GetText(), s->length).find};
}

// The set of string records. Records are found through an open-addressed
// index by their 64-bit hash. The visiting order is that of a chained hash
// set of the text hashes whose bucket counts come from the prime list, where
// a new record goes to the head of its chain and a growth moves each old
// bucket's chain, in bucket order, to the heads of the new buckets; the heap
// save relies on it. The chains are needed only for a visit, so they are
// built then, by replaying the insertions and growths.
class CStringTable
{
	// A slot names its record by insertion number; the record's 64-bit hash
	// folded to 32 bits places it and rules out most others without reading
	// them.
	struct SSlot
	{
		uint32_t tag;
		uint32_t number; // insertion number + 1; 0: empty
	};
	// A change of the chained set's bucket count, before the insertion of
	// record number `at`.
	struct SGrowth
	{
		size_t at;
		size_t bucketCount;
	};
	SSlot *slots = nullptr; // a power of two of them, at most three quarters full
	size_t slotCount = 0;
	// Records in insertion order, in chunks that stay where they are: the
	// list grows without copying what it holds.
	class CRecordList
	{
		static constexpr size_t CHUNK_SHIFT = 12;
		static constexpr size_t CHUNK = size_t(1) << CHUNK_SHIFT;
		nstl::vector<TString **> chunks;
		// Past the first few, chunks come many to a large block.
		nstl::vector<TString **> batches;
		size_t count = 0;
		TString **NewChunk();

	public:
		CRecordList() = default;
		CRecordList(const CRecordList &) = delete;
		CRecordList &operator=(const CRecordList &) = delete;
		~CRecordList() { clear(); }
		size_t size() const { return count; }
		TString *operator[](size_t k) const { return chunks[k >> CHUNK_SHIFT][k & (CHUNK - 1)]; }
		void push_back(TString *s)
		{
			if ((count & (CHUNK - 1)) == 0 && (count >> CHUNK_SHIFT) == chunks.size())
				chunks.push_back(NewChunk());
			chunks[count >> CHUNK_SHIFT][count & (CHUNK - 1)] = s;
			++count;
		}
		void clear();
	};
	CRecordList order;
	nstl::vector<SGrowth> growths;
	size_t bucketCount = 0; // of the chained set
	// Records are never freed one by one (strings live as long as the
	// state), so they are carved from large blocks instead of allocated each.
	nstl::vector<char *> blocks;
	nstl::vector<size_t> blockSizes;	char *blockPosition = nullptr;
	size_t blockLeft = 0;

	int slotShift = 0; // 64 - log2 of the slot count
	// Both halves of the hash: texts that differ only in their last bytes
	// differ only in the low half, and would otherwise share a tag and crowd
	// one run of slots (names and numbers made in a loop).
	static uint32_t TagOf(uint64_t find) { return static_cast<uint32_t>(find >> 32) ^ static_cast<uint32_t>(find); }
	// The top bits of the mixed tag: a slot's place follows from the slot
	// alone, and doubling the slots maps place p to 2p or 2p + 1.
	size_t SlotOf(uint32_t tag) const { return static_cast<size_t>((uint64_t(tag) * 0x9E3779B97F4A7C15ull) >> slotShift); }
	// Doubles the slots and places the old slots' records again.
	void GrowSlots();
	TString *RecordAt(size_t i) const { return slots[i].number == 0 ? nullptr : order[slots[i].number - 1]; }
	void *AllocateRecord(size_t bytes);
	void SetBucketCount(size_t n);
	// The slot where the probe for these hashes stopped: a record equal by
	// `equal`, or an empty slot (record null).
	template <class Equal> size_t Probe(uint64_t find, size_t length, Equal equal) const;
	// A new record of `textBytes` bytes after its header in empty slot i.
	TString *Insert(size_t i, STextHashes hashes, size_t length, size_t textBytes);

	friend const char *JoinedTextOf(const TString *s);

public:
	CStringTable();
	~CStringTable();
	CStringTable(const CStringTable &) = delete;
	CStringTable &operator=(const CStringTable &) = delete;

	// The record of the text (length bytes, no zero byte inside), inserted
	// with mark 0 and flag 0 when absent.
	TString *Intern(const char *text, size_t length);
	// The same when the caller already knows the text's hashes.
	TString *Intern(const char *text, size_t length, STextHashes hashes);
	// The record of the text that joins the parts in order (each part
	// non-empty, `length` their total length, `hashes` the joined text's).
	// A long new text keeps only its parts until something reads it: a
	// string grown by appending then costs its parts, not a copy of the
	// whole text each time.
	TString *InternJoined(const TString *const *parts, size_t count, size_t length, STextHashes hashes);
	// The record of the text, or null.
	TString *Find(const char *text, size_t length) const;
	size_t size() const { return order.size(); }
	size_t bucket_count() const { return bucketCount; }
	// Grows the buckets to at least n (a count of a saved table); never shrinks.
	void ReserveBuckets(size_t n);
	// Calls f(TString *) for each record in visiting order.
	template <class F> void ForEach(F f) const
	{
		for (TString *s : VisitingOrder())
			f(s);
	}
	nstl::vector<TString *> VisitingOrder() const;
	// Frees every record (values still referring to them become dangling).
	void Clear();
};

// The interned string of length bytes of text, cut at its first zero byte.
TString *NewString(lua_State *L, const char *text, size_t length);
// The same for NUL-terminated text.
TString *NewString(lua_State *L, const char *text);
// The interned string of a text without zero bytes whose hashes are known
// (the joined texts of strings: see AppendHashes).
TString *NewStringWithHash(lua_State *L, const char *text, size_t length, STextHashes hashes);
// As NewString, then a mark word of 0 becomes 2 (names the compiler fixes).
TString *NewFixedString(lua_State *L, const char *text);
} // namespace NScript
