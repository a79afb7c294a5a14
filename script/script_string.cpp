#include "script/script_string.h"

#include <cstring>
#include <new>

#include "misc/nstl/hash_map.h"
#include "platform/virtual_memory.h"
#include "script/script_state.h"
#include "script/script_storage.h"

namespace NScript
{
uint32_t HashText(const char *text, size_t length)
{
	uint32_t h = 0;
	for (size_t i = 0; i < length; ++i)
		h = h * 5 + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(text[i])));
	return h;
}

uint32_t AppendHash(uint32_t firstHash, uint32_t secondHash, size_t secondLength)
{
	// Each byte of the second text multiplies the first text's hash by 5 once
	// more: firstHash * 5^length + secondHash, all modulo 2^32.
	uint32_t power = 1;
	uint32_t base = 5;
	for (size_t n = secondLength; n != 0; n >>= 1)
	{
		if ((n & 1) != 0)
			power *= base;
		base *= base;
	}
	return firstHash * power + secondHash;
}

namespace
{
// The multiplier of the 64-bit hash (odd, bits spread over the word).
constexpr uint64_t FIND_MULTIPLIER = 0x9E3779B97F4A7C15ull;
constexpr size_t FIRST_SLOTS = 64;
constexpr size_t FIRST_BUCKETS_REQUEST = 10;

uint64_t PowerOf(uint64_t base, size_t n)
{
	uint64_t power = 1;
	for (; n != 0; n >>= 1)
	{
		if ((n & 1) != 0)
			power *= base;
		base *= base;
	}
	return power;
}

// h modulo the bucket count, without a division.
struct SBucketModulo
{
	uint64_t magic;
	size_t count;
	explicit SBucketModulo(size_t bucketCount) : magic(~uint64_t(0) / bucketCount + 1), count(bucketCount) {}
	size_t operator()(uint32_t h) const
	{
		return static_cast<size_t>((static_cast<unsigned __int128>(magic * h) * count) >> 64);
	}
};
} // namespace

STextHashes HashTextBoth(const char *text, size_t length)
{
	uint32_t h = 0;
	uint64_t find = 0;
	for (size_t i = 0; i < length; ++i)
	{
		h = h * 5 + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(text[i])));
		find = find * FIND_MULTIPLIER + static_cast<uint8_t>(text[i]);
	}
	return STextHashes{h, find};
}

STextHashes AppendHashes(STextHashes first, STextHashes second, size_t secondLength)
{
	return STextHashes{AppendHash(first.text, second.text, secondLength),
		first.find * PowerOf(FIND_MULTIPLIER, secondLength) + second.find};
}

namespace
{
// Record-list chunks allocated one by one before they come in batches.
constexpr size_t SINGLE_CHUNKS = 8;
constexpr size_t CHUNK_BATCH_BYTES = NPlatform::LARGE_PAGE_BYTES;
} // namespace

TString **CStringTable::CRecordList::NewChunk()
{
	if (chunks.size() < SINGLE_CHUNKS)
		return static_cast<TString **>(::operator new(CHUNK * sizeof(TString *)));
	constexpr size_t PER_BATCH = CHUNK_BATCH_BYTES / (CHUNK * sizeof(TString *));
	const size_t inBatch = (chunks.size() - SINGLE_CHUNKS) % PER_BATCH;
	if (inBatch == 0)
		batches.push_back(static_cast<TString **>(AllocateRawStorage(CHUNK_BATCH_BYTES)));
	return batches.back() + inBatch * CHUNK;
}

void CStringTable::CRecordList::clear()
{
	for (size_t k = 0; k < chunks.size() && k < SINGLE_CHUNKS; ++k)
		::operator delete(chunks[k]);
	for (TString **batch : batches)
		ReleaseStorage(batch, CHUNK_BATCH_BYTES);
	chunks.clear();
	batches.clear();
	count = 0;
}

CStringTable::CStringTable() : slotShift(64 - __builtin_ctzll(FIRST_SLOTS))
{
	slots = static_cast<SSlot *>(AllocateStorage(FIRST_SLOTS * sizeof(SSlot)));
	slotCount = FIRST_SLOTS;
	bucketCount = nstl::NextHashPrime(FIRST_BUCKETS_REQUEST);
}

CStringTable::~CStringTable()
{
	Clear();
	ReleaseStorage(slots, slotCount * sizeof(SSlot));
}

namespace
{
// What a joined record holds after its header in place of its text.
struct SJoinedParts
{
	uint8_t zero; // 0, which no text starts with
	uint8_t unused[3];
	uint32_t count;
	CStringTable *table;     // allocates the text when it is first read
	mutable const char *text; // the joined text, built on its first read
	const TString *const *Parts() const { return reinterpret_cast<const TString *const *>(this + 1); }
};

// Joined records are worth it for long texts of few parts.
constexpr size_t JOINED_MIN_LENGTH = 256;

const SJoinedParts *JoinedPartsOf(const TString *s)
{
	const char *text = reinterpret_cast<const char *>(s + 1);
	return text[0] == 0 && s->length != 0 ? reinterpret_cast<const SJoinedParts *>(text) : nullptr;
}

// Writes the text of s at `to`, walking parts of parts without a read of
// their own texts (which would keep a copy of each), and without recursion:
// an appended string's parts nest as deep as it was appended to.
void CopyText(const TString *s, char *to)
{
	struct SPending
	{
		const TString *s;
		char *to;
	};
	nstl::vector<SPending> pending;
	pending.push_back(SPending{s, to});
	while (!pending.empty())
	{
		const SPending next = pending.back();
		pending.pop_back();
		const SJoinedParts *joined = JoinedPartsOf(next.s);
		if (joined == nullptr || joined->text != nullptr)
		{
			memcpy(next.to, joined == nullptr ? next.s->GetText() : joined->text, next.s->length);
			continue;
		}
		char *at = next.to;
		for (uint32_t i = 0; i < joined->count; ++i)
		{
			pending.push_back(SPending{joined->Parts()[i], at});
			at += joined->Parts()[i]->length;
		}
	}
}
} // namespace

const char *JoinedTextOf(const TString *s)
{
	const SJoinedParts *joined = JoinedPartsOf(s);
	if (joined->text == nullptr)
	{
		char *text = static_cast<char *>(joined->table->AllocateRecord(s->length + 1));
		CopyText(s, text);
		text[s->length] = 0;
		joined->text = text;
	}
	return joined->text;
}

template <class Equal> size_t CStringTable::Probe(uint64_t find, size_t length, Equal equal) const
{
	const size_t mask = slotCount - 1;
	const uint32_t tag = TagOf(find);
	for (size_t i = SlotOf(tag);; i = (i + 1) & mask)
	{
		const SSlot &slot = slots[i];
		if (slot.number == 0)
			return i;
		if (slot.tag == tag)
		{
			const TString *s = order[slot.number - 1];
			if (s->length == length && (length < FIND_KEPT_LENGTH || KeptFindHash(s) == find) && equal(s))
				return i;
		}
	}
}

TString *CStringTable::Find(const char *text, size_t length) const
{
	const uint64_t find = HashTextBoth(text, length).find;
	return RecordAt(Probe(find, length, [&](const TString *s) { return memcmp(s->GetText(), text, length) == 0; }));
}

TString *CStringTable::Intern(const char *text, size_t length)
{
	return Intern(text, length, HashTextBoth(text, length));
}

TString *CStringTable::Intern(const char *text, size_t length, const STextHashes hashes)
{
	const size_t i = Probe(hashes.find, length, [&](const TString *s) { return memcmp(s->GetText(), text, length) == 0; });
	if (TString *found = RecordAt(i))
		return found;
	TString *s = Insert(i, hashes, length, length + 1);
	char *bytes = reinterpret_cast<char *>(s + 1);
	memcpy(bytes, text, length);
	bytes[length] = 0;
	return s;
}

TString *CStringTable::InternJoined(const TString *const *parts, size_t count, size_t length, STextHashes hashes)
{
	const size_t i = Probe(hashes.find, length, [&](const TString *s) {
		const char *text = s->GetText();
		for (size_t k = 0; k < count; ++k)
		{
			if (memcmp(text, parts[k]->GetText(), parts[k]->length) != 0)
				return false;
			text += parts[k]->length;
		}
		return true;
	});
	if (TString *found = RecordAt(i))
		return found;
	const size_t partBytes = sizeof(SJoinedParts) + count * sizeof(TString *);
	if (length < JOINED_MIN_LENGTH || partBytes * 2 > length)
	{
		TString *s = Insert(i, hashes, length, length + 1);
		char *bytes = reinterpret_cast<char *>(s + 1);
		for (size_t k = 0; k < count; ++k)
		{
			CopyText(parts[k], bytes);
			bytes += parts[k]->length;
		}
		*bytes = 0;
		return s;
	}
	TString *s = Insert(i, hashes, length, partBytes);
	SJoinedParts *joined = new (s + 1) SJoinedParts;
	joined->zero = 0;
	joined->count = static_cast<uint32_t>(count);
	joined->table = this;
	joined->text = nullptr;
	memcpy(const_cast<const TString **>(joined->Parts()), parts, count * sizeof(TString *));
	return s;
}

TString *CStringTable::Insert(size_t i, STextHashes hashes, size_t length, size_t textBytes)
{
	// The chained set grows as a core hash map does, before the insertion.
	if (order.size() + 1 > bucketCount)
		SetBucketCount(nstl::NextHashPrime(order.size() + 1));
	const size_t prefix = length >= FIND_KEPT_LENGTH ? sizeof(uint64_t) : 0;
	char *memory = static_cast<char *>(AllocateRecord(prefix + sizeof(TString) + textBytes));
	if (prefix != 0)
		memcpy(memory, &hashes.find, sizeof(uint64_t));
	TString *s = new (memory + prefix) TString;
	s->hash = hashes.text;
	s->length = static_cast<uint32_t>(length);
	s->mark = STRING_MARK_NONE;
	s->flag = 0;
	s->SetNodeHint(~0u);
	order.push_back(s);
	if ((order.size() + 1) * 4 > slotCount * 3)
	{
		GrowSlots();
		const size_t mask = slotCount - 1;
		for (i = SlotOf(TagOf(hashes.find)); slots[i].number != 0; i = (i + 1) & mask)
		{
		}
	}
	slots[i] = SSlot{TagOf(hashes.find), static_cast<uint32_t>(order.size())};
	return s;
}

// The growth reads no record. Taken from just after an empty slot (where no
// probe run wraps around), the old slots come in the order of their places,
// so the new slots are written front to back.
void CStringTable::GrowSlots()
{
	SSlot *const old = slots;
	const size_t oldCount = slotCount;
	slots = static_cast<SSlot *>(AllocateStorage(oldCount * 2 * sizeof(SSlot)));
	slotCount = oldCount * 2;
	--slotShift;
	const size_t mask = slotCount - 1;
	size_t start = 0;
	while (old[start].number != 0)
		++start;
	for (size_t k = 1; k <= oldCount; ++k)
	{
		const SSlot slot = old[(start + k) & (oldCount - 1)];
		if (slot.number == 0)
			continue;
		size_t i = SlotOf(slot.tag);
		while (slots[i].number != 0)
			i = (i + 1) & mask;
		slots[i] = slot;
	}
	ReleaseStorage(old, oldCount * sizeof(SSlot));
}

void CStringTable::SetBucketCount(size_t n)
{
	bucketCount = n;
	growths.push_back(SGrowth{order.size(), n});
}

void *CStringTable::AllocateRecord(size_t bytes)
{
	constexpr size_t SMALL_BLOCK_BYTES = 64 * 1024;
	// Past this many small blocks a table makes strings in bulk: its blocks
	// are then large ones on large pages.
	constexpr size_t SMALL_BLOCKS = 8;
	// Kept hashes and the parts of joined texts are read as 8-byte words.
	bytes = (bytes + alignof(uint64_t) - 1) & ~(alignof(uint64_t) - 1);
	if (bytes > SMALL_BLOCK_BYTES / 4)
	{
		// A long text gets a block of its own; the current block stays open.
		char *block = static_cast<char *>(AllocateRawStorage(bytes));
		blocks.push_back(block);
		blockSizes.push_back(bytes);
		return block;
	}
	if (bytes > blockLeft)
	{
		const size_t size = blocks.size() < SMALL_BLOCKS ? SMALL_BLOCK_BYTES : NPlatform::LARGE_PAGE_BYTES;
		blockPosition = static_cast<char *>(AllocateRawStorage(size));
		blocks.push_back(blockPosition);
		blockSizes.push_back(size);
		blockLeft = size;
	}
	void *memory = blockPosition;
	blockPosition += bytes;
	blockLeft -= bytes;
	return memory;
}

// Replays the chained set: the records inserted in order at the heads of
// their chains, and at each growth every old bucket in order moving its
// chain, from the head, to the heads of the new buckets. Chains link record
// numbers; -1 ends them.
nstl::vector<TString *> CStringTable::VisitingOrder() const
{
	nstl::vector<int32_t> heads(nstl::NextHashPrime(FIRST_BUCKETS_REQUEST), -1);
	nstl::vector<int32_t> next(order.size(), -1);
	SBucketModulo bucketOf(heads.size());
	size_t growth = 0;
	for (size_t k = 0; k <= order.size(); ++k)
	{
		for (; growth < growths.size() && growths[growth].at == k; ++growth)
		{
			nstl::vector<int32_t> old(growths[growth].bucketCount, -1);
			old.swap(heads);
			bucketOf = SBucketModulo(heads.size());
			for (int32_t &head : old)
			{
				while (head >= 0)
				{
					const int32_t n = head;
					head = next[n];
					int32_t &target = heads[bucketOf(order[n]->hash)];
					next[n] = target;
					target = n;
				}
			}
		}
		if (k == order.size())
			break;
		int32_t &head = heads[bucketOf(order[k]->hash)];
		next[k] = head;
		head = static_cast<int32_t>(k);
	}
	nstl::vector<TString *> visiting;
	visiting.reserve(order.size());
	for (const int32_t head : heads)
		for (int32_t n = head; n >= 0; n = next[n])
			visiting.push_back(order[n]);
	return visiting;
}

void CStringTable::ReserveBuckets(size_t n)
{
	if (n > bucketCount)
		SetBucketCount(n);
}

void CStringTable::Clear()
{
	memset(static_cast<void *>(slots), 0, slotCount * sizeof(SSlot));
	for (size_t k = 0; k < blocks.size(); ++k)
		ReleaseStorage(blocks[k], blockSizes[k]);
	blocks.clear();
	blockSizes.clear();
	order.clear();
	growths.clear();
	blockPosition = nullptr;
	blockLeft = 0;
	// The chained set keeps its bucket count, as the buckets of a cleared map stay.
	if (bucketCount != nstl::NextHashPrime(FIRST_BUCKETS_REQUEST))
		growths.push_back(SGrowth{0, bucketCount});
}

TString *NewString(lua_State *L, const char *text, size_t length)
{
	const void *zero = memchr(text, 0, length);
	if (zero != nullptr)
		length = static_cast<size_t>(static_cast<const char *>(zero) - text);
	return L->strings.Intern(text, length);
}

TString *NewString(lua_State *L, const char *text)
{
	return L->strings.Intern(text, strlen(text));
}

TString *NewStringWithHash(lua_State *L, const char *text, size_t length, STextHashes hashes)
{
	return L->strings.Intern(text, length, hashes);
}

TString *NewFixedString(lua_State *L, const char *text)
{
	TString *s = NewString(L, text);
	if (s->mark == STRING_MARK_NONE)
		s->mark = STRING_MARK_FIXED;
	return s;
}
} // namespace NScript
