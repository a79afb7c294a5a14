#include "script/script_string.h"

#include <cstring>
#include <new>

#include "misc/nstl/hash_map.h"
#include "script/script_state.h"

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

CStringTable::CStringTable() : slots(FIRST_SLOTS, SSlot{0, nullptr}), slotShift(64 - __builtin_ctzll(FIRST_SLOTS))
{
	bucketCount = nstl::NextHashPrime(FIRST_BUCKETS_REQUEST);
}

CStringTable::~CStringTable()
{
	Clear();
}

TString *CStringTable::Find(const char *text, size_t length) const
{
	const uint64_t find = HashTextBoth(text, length).find;
	const size_t mask = slots.size() - 1;
	for (size_t i = SlotOf(find);; i = (i + 1) & mask)
	{
		const SSlot &slot = slots[i];
		if (slot.record == nullptr)
			return nullptr;
		if (slot.find == find && slot.record->length == length && memcmp(slot.record->GetText(), text, length) == 0)
			return slot.record;
	}
}

TString *CStringTable::Intern(const char *text, size_t length)
{
	return Intern(text, length, HashTextBoth(text, length));
}

TString *CStringTable::Intern(const char *text, size_t length, const STextHashes hashes)
{
	size_t mask = slots.size() - 1;
	size_t i = SlotOf(hashes.find);
	for (;; i = (i + 1) & mask)
	{
		const SSlot &slot = slots[i];
		if (slot.record == nullptr)
			break;
		if (slot.find == hashes.find && slot.record->length == length &&
			memcmp(slot.record->GetText(), text, length) == 0)
			return slot.record;
	}
	// The chained set grows as a core hash map does, before the insertion.
	if (order.size() + 1 > bucketCount)
		SetBucketCount(nstl::NextHashPrime(order.size() + 1));
	char *memory = static_cast<char *>(AllocateRecord(sizeof(uint64_t) + sizeof(TString) + length + 1));
	memcpy(memory, &hashes.find, sizeof(uint64_t));
	TString *s = new (memory + sizeof(uint64_t)) TString;
	s->next = nullptr;
	s->hash = hashes.text;
	s->length = static_cast<uint32_t>(length);
	s->mark = STRING_MARK_NONE;
	s->flag = 0;
	s->SetNodeHint(~0u);
	char *bytes = reinterpret_cast<char *>(s + 1);
	memcpy(bytes, text, length);
	bytes[length] = 0;
	order.push_back(s);
	if ((order.size() + 1) * 4 > slots.size() * 3)
	{
		GrowSlots();
		mask = slots.size() - 1;
		for (i = SlotOf(hashes.find); slots[i].record != nullptr; i = (i + 1) & mask)
		{
		}
	}
	slots[i] = SSlot{hashes.find, s};
	return s;
}

void CStringTable::GrowSlots()
{
	nstl::vector<SSlot> old(slots.size() * 2, SSlot{0, nullptr});
	old.swap(slots);
	--slotShift;
	const size_t mask = slots.size() - 1;
	for (const SSlot &slot : old)
	{
		if (slot.record == nullptr)
			continue;
		size_t i = SlotOf(slot.find);
		while (slots[i].record != nullptr)
			i = (i + 1) & mask;
		slots[i] = slot;
	}
}

void CStringTable::SetBucketCount(size_t n)
{
	bucketCount = n;
	growths.push_back(SGrowth{order.size(), n});
}

void *CStringTable::AllocateRecord(size_t bytes)
{
	constexpr size_t BLOCK_BYTES = 64 * 1024;
	bytes = (bytes + alignof(TString) - 1) & ~(alignof(TString) - 1);
	if (bytes > BLOCK_BYTES / 4)
	{
		// A long text gets a block of its own; the current block stays open.
		char *block = static_cast<char *>(::operator new(bytes));
		blocks.push_back(block);
		return block;
	}
	if (bytes > blockLeft)
	{
		blockPosition = static_cast<char *>(::operator new(BLOCK_BYTES));
		blocks.push_back(blockPosition);
		blockLeft = BLOCK_BYTES;
	}
	void *memory = blockPosition;
	blockPosition += bytes;
	blockLeft -= bytes;
	return memory;
}

// Replays the chained set: the records inserted in order at the heads of
// their chains, and at each growth every old bucket in order moving its
// chain, from the head, to the heads of the new buckets.
nstl::vector<TString *> CStringTable::BuildChains() const
{
	nstl::vector<TString *> heads(nstl::NextHashPrime(FIRST_BUCKETS_REQUEST), nullptr);
	SBucketModulo bucketOf(heads.size());
	size_t growth = 0;
	for (size_t k = 0; k <= order.size(); ++k)
	{
		for (; growth < growths.size() && growths[growth].at == k; ++growth)
		{
			nstl::vector<TString *> old(growths[growth].bucketCount, nullptr);
			old.swap(heads);
			bucketOf = SBucketModulo(heads.size());
			for (TString *&head : old)
			{
				while (head != nullptr)
				{
					TString *s = head;
					head = s->next;
					TString *&target = heads[bucketOf(s->hash)];
					s->next = target;
					target = s;
				}
			}
		}
		if (k == order.size())
			break;
		TString *s = order[k];
		TString *&head = heads[bucketOf(s->hash)];
		s->next = head;
		head = s;
	}
	return heads;
}

void CStringTable::ReserveBuckets(size_t n)
{
	if (n > bucketCount)
		SetBucketCount(n);
}

void CStringTable::Clear()
{
	for (SSlot &slot : slots)
		slot = SSlot{0, nullptr};
	for (char *block : blocks)
		::operator delete(block);
	blocks.clear();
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
