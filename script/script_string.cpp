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

CStringTable::CStringTable() : buckets(nstl::NextHashPrime(10), nullptr)
{
	modMagic = ~uint64_t(0) / buckets.size() + 1;
}

CStringTable::~CStringTable()
{
	Clear();
}

TString *CStringTable::Find(const char *text, size_t length) const
{
	const uint32_t h = HashText(text, length);
	for (TString *s = buckets[BucketOf(h)]; s != nullptr; s = s->next)
		if (s->hash == h && s->length == length && memcmp(s->GetText(), text, length) == 0)
			return s;
	return nullptr;
}

TString *CStringTable::Intern(const char *text, size_t length)
{
	return Intern(text, length, HashText(text, length));
}

TString *CStringTable::Intern(const char *text, size_t length, const uint32_t h)
{
	for (TString *s = buckets[BucketOf(h)]; s != nullptr; s = s->next)
		if (s->hash == h && s->length == length && memcmp(s->GetText(), text, length) == 0)
			return s;
	if (count + 1 > buckets.size())
		Rehash(nstl::NextHashPrime(count + 1));
	void *memory = AllocateRecord(sizeof(TString) + length + 1);
	TString *s = new (memory) TString;
	s->hash = h;
	s->length = static_cast<uint32_t>(length);
	s->mark = STRING_MARK_NONE;
	s->flag = 0;
	s->SetNodeHint(~0u);
	char *bytes = reinterpret_cast<char *>(s + 1);
	memcpy(bytes, text, length);
	bytes[length] = 0;
	TString *&head = buckets[BucketOf(h)];
	s->next = head;
	head = s;
	++count;
	return s;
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

// Each old bucket in order: its chain's head moves to the head of its new bucket.
void CStringTable::Rehash(size_t bucketCount)
{
	nstl::vector<TString *> old(bucketCount, nullptr);
	old.swap(buckets);
	modMagic = ~uint64_t(0) / buckets.size() + 1;
	for (TString *&head : old)
	{
		while (head != nullptr)
		{
			TString *s = head;
			head = s->next;
			TString *&target = buckets[BucketOf(s->hash)];
			s->next = target;
			target = s;
		}
	}
}

void CStringTable::ReserveBuckets(size_t n)
{
	if (n > buckets.size())
		Rehash(n);
}

void CStringTable::Clear()
{
	for (TString *&head : buckets)
		head = nullptr;
	for (char *block : blocks)
		::operator delete(block);
	blocks.clear();
	blockPosition = nullptr;
	blockLeft = 0;
	count = 0;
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

TString *NewStringWithHash(lua_State *L, const char *text, size_t length, uint32_t hash)
{
	return L->strings.Intern(text, length, hash);
}

TString *NewFixedString(lua_State *L, const char *text)
{
	TString *s = NewString(L, text);
	if (s->mark == STRING_MARK_NONE)
		s->mark = STRING_MARK_FIXED;
	return s;
}
} // namespace NScript
