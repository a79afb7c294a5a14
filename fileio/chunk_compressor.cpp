#include "fileio/chunk_compressor.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <climits>
#include <memory>

#include "fileio/data_stream.h"

namespace
{
// A code sent least significant bit first; for the decoding tables, `value` is
// the decoded length or distance and bits 0 marks an input that is not a code.
struct SCode
{
	uint16_t value;
	uint8_t bits;
};

// Decoding looks at this many bits at once: the longest length code after its
// match bit and every distance code but the 12-bit-extra ones.
constexpr int PEEK_BITS = 12;
constexpr int PEEK_SIZE = 1 << PEEK_BITS;
// The largest distance code of the 10-bit-extra codes.
constexpr int LAST_WINDOW_DISTANCE_CODE = 1377;
// The 12-bit-extra distance codes: two prefix bits 1 0, then the code less
// FIRST_LONG_DISTANCE_CODE in 12 bits. The coder never sends them; a stored
// stream may hold them.
constexpr uint32_t LONG_DISTANCE_PREFIX = 1;
constexpr int LONG_DISTANCE_PREFIX_BITS = 2;
constexpr int LONG_DISTANCE_EXTRA_BITS = 12;
constexpr int FIRST_LONG_DISTANCE_CODE = LAST_WINDOW_DISTANCE_CODE + 1;

// Length codes 1-34 (1 is never sent), including the leading match bit.
constexpr SCode ShortLengthCode(int length)
{
	switch (length)
	{
	case 1: return {0, 1};
	case 2: return {1, 3};
	case 3: return {3, 5};
	case 4: return {5, 3};
	case 5: return {7, 5};
	case 6: return {15, 5};
	}
	if (length <= 10)
		return {static_cast<uint16_t>(11 + 16 * (length - 7)), 6};
	if (length <= 18)
		return {static_cast<uint16_t>(19 + 32 * (length - 11)), 8};
	return {static_cast<uint16_t>(31 + 64 * (length - 19)), 10};
}

// Distance codes 0-33 (distance code = back distance - 1).
constexpr SCode ShortDistanceCode(int d)
{
	constexpr uint16_t first[10] = {28, 60, 8, 24, 40, 56, 4, 20, 36, 52};
	if (d < 10)
		return {first[d], 6};
	if (d < 18)
		return {static_cast<uint16_t>(16 * (d - 10)), 7};
	return {static_cast<uint16_t>(12 + 32 * (d - 18)), 9};
}

struct SCodeTables
{
	SCode length[35];
	SCode distance[34];
	// Indexed by the next 12 bits of input (after a match bit for lengths).
	SCode lengthDecode[PEEK_SIZE];
	SCode distanceDecode[PEEK_SIZE];
};

// The full code of a distance 0-1023 as one value of up to 12 bits.
constexpr SCode DistanceCode(const SCodeTables &t, int d)
{
	if (d < 34)
		return t.distance[d];
	if (d < 98)
		return {static_cast<uint16_t>(2 | ((d - 34) << 3)), 9};
	if (d < 354)
		return {static_cast<uint16_t>(6 | ((d - 98) << 3)), 11};
	return {static_cast<uint16_t>(3 | ((d - 354) << 2)), 12};
}

// Decodes a length from the bits that follow the match bit, read one by one
// as the prefix rules give them.
constexpr SCode DecodeLength(uint32_t bits)
{
	int used = 0;
	auto next = [&](int count) {
		const uint32_t v = (bits >> used) & ((1u << count) - 1);
		used += count;
		return static_cast<int>(v);
	};
	int length = 0;
	if (next(1) == 0)
		length = next(1) == 0 ? 2 : 4;
	else if (next(1) == 0)
	{
		if (next(1) == 1)
			length = 7 + next(2);
		else
			length = next(1) == 0 ? 3 : 11 + next(3);
	}
	else if (next(1) == 0)
		length = next(1) == 0 ? 5 : 35 + next(6);
	else if (next(1) == 0)
		length = 6;
	else if (next(1) == 0)
		length = 19 + next(4);
	else
		length = 99 + next(7);
	return {static_cast<uint16_t>(length), static_cast<uint8_t>(used)};
}

constexpr SCodeTables BuildTables()
{
	SCodeTables t{};
	for (int i = 1; i <= 34; ++i)
		t.length[i] = ShortLengthCode(i);
	for (int i = 0; i < 34; ++i)
		t.distance[i] = ShortDistanceCode(i);
	for (int i = 0; i < PEEK_SIZE; ++i)
		t.lengthDecode[i] = DecodeLength(static_cast<uint32_t>(i));
	// Every distance the 10-bit-extra codes can hold (up to 1377) is taken,
	// modulo the window, as stored files may hold them; the 12-bit-extra
	// codes do not fit the look-up (see DecodeLongDistance).
	for (int d = 0; d <= LAST_WINDOW_DISTANCE_CODE; ++d)
	{
		const SCode code = DistanceCode(t, d);
		for (int i = code.value; i < PEEK_SIZE; i += 1 << code.bits)
			t.distanceDecode[i] = {static_cast<uint16_t>(d % CChunkCompressor::WINDOW), code.bits};
	}
	return t;
}

constexpr SCodeTables TABLES = BuildTables();

// The decoding tables packed for the fast loop, two bytes an entry: a length
// with the bits of its code and match bit above it, a back distance (1-1024)
// with the bits of its code above it.
struct SFastTables
{
	uint16_t length[PEEK_SIZE];
	uint16_t distance[PEEK_SIZE];
};

constexpr SFastTables BuildFastTables()
{
	SFastTables t{};
	for (int i = 0; i < PEEK_SIZE; ++i)
	{
		t.length[i] = static_cast<uint16_t>(TABLES.lengthDecode[i].value | (TABLES.lengthDecode[i].bits + 1) << 8);
		t.distance[i] = static_cast<uint16_t>((TABLES.distanceDecode[i].value + 1) | TABLES.distanceDecode[i].bits << 11);
	}
	return t;
}

constexpr SFastTables FAST_TABLES = BuildFastTables();

// The bits a match's two codes take together, by the 12 bits after its match
// bit, when those bits tell it: the length codes of up to 8 bits (lengths up
// to 18) followed by a valid distance code, whose length the first 5 bits of
// the distance code tell. 0 elsewhere. One look-up gives the fast loop where
// the next token starts, without waiting for the length before the distance.
struct SUsedBits
{
	uint8_t bits[PEEK_SIZE];
};

constexpr SUsedBits BuildUsedBits()
{
	SUsedBits t{};
	for (int i = 0; i < PEEK_SIZE; ++i)
	{
		const int lengthBits = FAST_TABLES.length[i] >> 8;
		if (lengthBits > 8)
			continue;
		const int distanceBits = FAST_TABLES.distance[(i >> (lengthBits - 1)) & 31] >> 11;
		t.bits[i] = static_cast<uint8_t>(distanceBits == 0 ? 0 : lengthBits + distanceBits);
	}
	return t;
}

constexpr SUsedBits USED_BITS = BuildUsedBits();

// The table above relies on it: the first 5 bits of a distance code tell
// how many bits it takes.
constexpr bool DistanceBitsFollowFromFiveBits()
{
	for (int i = 0; i < PEEK_SIZE; ++i)
		if (FAST_TABLES.distance[i] >> 11 != FAST_TABLES.distance[i & 31] >> 11)
			return false;
	return true;
}
static_assert(DistanceBitsFollowFromFiveBits());

// Whole codes of every length the coder sends and of every distance.
struct SMatchCode
{
	uint32_t value;
	int bits;
};

struct SMatchCodes
{
	SMatchCode length[CChunkCompressor::MAX_MATCH + 1];
	SMatchCode distance[CChunkCompressor::WINDOW];
};

constexpr SMatchCodes BuildMatchCodes()
{
	SMatchCodes codes{};
	for (int length = 2; length <= CChunkCompressor::MAX_MATCH; ++length)
	{
		if (length <= 34)
			codes.length[length] = {TABLES.length[length].value, TABLES.length[length].bits};
		else if (length <= 98)
			codes.length[length] = {static_cast<uint32_t>(23 | ((length - 35) << 5)), 11};
		else
			codes.length[length] = {static_cast<uint32_t>(63 | ((length - 99) << 6)), 13};
	}
	for (int d = 0; d < CChunkCompressor::WINDOW; ++d)
		codes.distance[d] = {DistanceCode(TABLES, d).value, DistanceCode(TABLES, d).bits};
	return codes;
}

constexpr SMatchCodes MATCH_CODES = BuildMatchCodes();

// The coder's output written straight into the target's window, laid out as
// the bit stream lays it out: a bit byte is placed at the write position the
// moment a bit is needed and the previous bit byte is full, and raw bytes go
// wherever the write position is. Codes are put in a bit byte several bits at
// a time.
class CTokenWriter
{
public:
	// Called when fewer than ROOM bytes are left: makes more room and
	// returns the (possibly moved) buffer and its new limit.
	using TGrow = uint8_t *(*)(void *context, int used, int *limit);
	// The most bytes one token writes: a match of 25 bits in up to four
	// bit bytes, or a literal's bit byte and byte.
	static constexpr int ROOM = 8;

	CTokenWriter(uint8_t *data, int pos, int limit, TGrow grow, void *context)
		: data(data), pos(pos), limit(limit), grow(grow), context(context)
	{
	}
	int Position() const { return pos; }

	void Byte(uint8_t b) { data[pos++] = b; }
	// The low `count` (at most 25) bits of value, least significant first;
	// value has no bits above them. Bits that do not fit the current bit byte
	// go to new bit bytes, which follow one another since no byte comes
	// between them.
	void Bits(uint32_t value, int count)
	{
		const int room = 8 - bitPos;
		if (count <= room)
		{
			data[bitByte] = static_cast<uint8_t>(data[bitByte] | value << bitPos);
			bitPos += count;
			return;
		}
		if (room > 0)
			data[bitByte] = static_cast<uint8_t>(data[bitByte] | (value & ((1u << room) - 1)) << bitPos);
		value >>= room;
		count -= room;
		const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
			static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
		std::memcpy(data + pos, bytes, 4); // the bytes past the new bit bytes are written again later
		const int used = (count + 7) / 8;
		bitByte = pos + used - 1;
		pos += used;
		bitPos = count - 8 * (used - 1);
	}
	// A literal's 0 bit needs no writing, only a place.
	void Literal(uint8_t b)
	{
		MakeRoom();
		if (bitPos == 8)
		{
			bitByte = pos++;
			data[bitByte] = 0;
			bitPos = 0;
		}
		++bitPos;
		Byte(b);
	}
	void Match(int length, int distanceCode)
	{
		MakeRoom();
		const SMatchCode &lengthCode = MATCH_CODES.length[length];
		const SMatchCode &distance = MATCH_CODES.distance[distanceCode];
		Bits(lengthCode.value | distance.value << lengthCode.bits, lengthCode.bits + distance.bits);
	}

private:
	void MakeRoom()
	{
		if (limit - pos < ROOM)
			data = grow(context, pos, &limit);
	}

	uint8_t *data;
	int pos;
	int limit;
	TGrow grow;
	void *context;
	// The bit byte being filled and the next bit in it (8: none).
	int bitByte = 0;
	int bitPos = 8;
};

// How many of the first `limit` bytes from a and b agree.
int MatchingBytes(const uint8_t *a, const uint8_t *b, int limit)
{
	int count = 0;
	while (limit - count >= 8)
	{
		uint64_t x;
		uint64_t y;
		std::memcpy(&x, a + count, 8);
		std::memcpy(&y, b + count, 8);
		if (x != y)
			return count + std::countr_zero(x ^ y) / 8;
		count += 8;
	}
	while (count < limit && a[count] == b[count])
		++count;
	return count;
}

// Stream positions of the match finder: position 0 is the zero that lies
// "before" the data (a match may start there), position t >= 1 holds input
// byte t - 1. The pair at t is the bytes at t and t + 1, the first one low.
//
// The coder takes the nearest earlier copy of a pair, and for a growing match
// the nearest copy farther than the current one that agrees in every byte, in
// both cases closer than MAX_CHAIN_DISTANCE. Chains of positions with the same
// hash, nearest first, hand it every position that can be such a copy in that
// order, and only a few others, which their bytes rule out: every position is
// on the chain of the hash of its pair, and on the chain of the hash of its
// four bytes, which the search for a farther copy of a match of three bytes
// or more walks from the match's last four bytes.
class CMatchFinder
{
public:
	// One per thread: small enough to clear for every input, kept so that
	// no input pays for allocating it. Made on first use: as thread storage
	// of its own, its 40 KB were cleared at the start of every thread and
	// program, also of those that never compress.
	static CMatchFinder &ForThisThread()
	{
		static thread_local std::unique_ptr<CMatchFinder> finder;
		if (!finder)
			finder = std::make_unique<CMatchFinder>();
		return *finder;
	}

	void Start(const uint8_t *input, int n)
	{
		in = input;
		quadEnd = n - 2;
		std::fill(std::begin(pairHead), std::end(pairHead), -1);
		std::fill(std::begin(quadHead), std::end(quadHead), -1);
		Link(0, PairAt(0), quadEnd > 0 ? QuadAt(0) : 0);
	}
	uint16_t PairAt(int t) const
	{
		if (t == 0)
			return static_cast<uint16_t>(in[0] << 8);
		uint16_t pair;
		std::memcpy(&pair, in + t - 1, 2);
		return pair;
	}
	// Puts position t >= 1 on its chains and returns the previous head of
	// its pair's chain, -1 when there is none.
	int Insert(int t)
	{
		uint16_t pair;
		std::memcpy(&pair, in + t - 1, 2);
		uint32_t quad = 0;
		if (t < quadEnd)
			std::memcpy(&quad, in + t - 1, 4);
		return Link(t, pair, quad);
	}
	// The position before c on the pair chain, -1 at its end.
	int PairPrevious(int c) const { return pairPrevious[c & RING_MASK]; }
	// For a match of `length` bytes from s copied from `start`, which does
	// not go on with the byte after them: the nearest position farther than
	// `start` and closer than MAX_CHAIN_DISTANCE to s whose length + 1 bytes
	// agree with those from s, -1 when there is none.
	int FartherCopy(int start, int s, int length) const
	{
		constexpr int window = CChunkCompressor::MAX_CHAIN_DISTANCE;
		if (length < 3)
		{
			for (int c = pairPrevious[start & RING_MASK]; c >= 0 && s - c < window; c = pairPrevious[c & RING_MASK])
				if (in[c + length - 1] == in[s + length - 1] && SameBytes(c, s, length + 1))
					return c;
			return -1;
		}
		// Such a copy ends with the four bytes that end with the new one: the
		// chain of those four bytes, walked from where they last lie, hands
		// the ends of all such copies nearest first. Those nearer than `start`
		// did not agree in the first `length` bytes.
		const int offset = length - 3;
		for (int p = quadPrevious[(s + offset) & RING_MASK]; p >= offset; p = quadPrevious[p & RING_MASK])
		{
			const int c = p - offset;
			if (s - c >= window)
				break;
			if (c < start && SameBytes(c, s, length + 1))
				return c;
		}
		return -1;
	}
	// Whether the count bytes from position c equal those from position s > c.
	bool SameBytes(int c, int s, int count) const
	{
		if (c == 0)
			return in[s - 1] == 0 && MatchingBytes(in, in + s, count - 1) == count - 1;
		return MatchingBytes(in + c - 1, in + s - 1, count) == count;
	}

private:
	// Positions a search reads lie less than 1024 behind the newest one.
	static constexpr int RING = 1024;
	static constexpr int RING_MASK = RING - 1;
	static constexpr int HASH_BITS = 12;

	static uint32_t Hash(uint32_t bytes) { return (bytes * 2654435761u) >> (32 - HASH_BITS); }
	int Link(int t, uint16_t pair, uint32_t quad)
	{
		int32_t &pairFirst = pairHead[Hash(pair)];
		const int before = pairFirst;
		pairPrevious[t & RING_MASK] = before;
		pairFirst = t;
		if (t < quadEnd)
		{
			int32_t &quadFirst = quadHead[Hash(quad)];
			quadPrevious[t & RING_MASK] = quadFirst;
			quadFirst = t;
		}
		return before;
	}
	// Bytes t to t + 3 (t < quadEnd).
	uint32_t QuadAt(int t) const
	{
		if (t == 0)
			return static_cast<uint32_t>(in[0]) << 8 | static_cast<uint32_t>(in[1]) << 16 | static_cast<uint32_t>(in[2]) << 24;
		uint32_t quad;
		std::memcpy(&quad, in + t - 1, 4);
		return quad;
	}

	const uint8_t *in = nullptr;
	int quadEnd = 0;
	int32_t pairHead[1 << HASH_BITS];
	int32_t pairPrevious[RING];
	int32_t quadHead[1 << HASH_BITS];
	int32_t quadPrevious[RING];
};

// Room for the worst case: nine bits per byte plus the length and a partial byte.
int OutputReserve(int n)
{
	const int64_t reserve = static_cast<int64_t>(n) * 9 / 8 + 10;
	return static_cast<int>(std::min<int64_t>(reserve, INT_MAX / 2));
}

void WriteSize(CBitStream &out, uint32_t n)
{
	for (int i = 0; i < 4; ++i)
		out.WriteByte(static_cast<uint8_t>(n >> (8 * i)));
}

// Where decoding stands: the next input byte, the unread bits of the last
// bit byte (none above the lowest `left`) and the bytes written so far.
struct SDecodeState
{
	const uint8_t *in;
	uint32_t bits = 0;
	int left = 0;
	int w = 0;
};

// A 12-bit-extra distance code at the bottom of the bits, as the window
// takes it (modulo its size); no bits when the bits start another code.
SCode DecodeLongDistance(uint64_t bits)
{
	if ((bits & ((1u << LONG_DISTANCE_PREFIX_BITS) - 1)) != LONG_DISTANCE_PREFIX)
		return {0, 0};
	const int code = FIRST_LONG_DISTANCE_CODE + int((bits >> LONG_DISTANCE_PREFIX_BITS) & ((1u << LONG_DISTANCE_EXTRA_BITS) - 1));
	return {static_cast<uint16_t>(code % CChunkCompressor::WINDOW), LONG_DISTANCE_PREFIX_BITS + LONG_DISTANCE_EXTRA_BITS};
}

// Decodes one token with every bound tested: the first window of the output,
// where a match may reach the zero before the data, and the ends of the input
// and output. False when the input ends early or a match reaches before the
// data. Bits are read as a bit reader reads them: a new bit byte is taken
// exactly when a bit is needed and none is left.
bool DecodeToken(SDecodeState &s, const uint8_t *const end, uint8_t *const out, const int n)
{
	if (s.left == 0)
	{
		if (s.in == end)
			return false;
		s.bits = *s.in++;
		s.left = 8;
	}
	// A run of literals: the 0 bits before the next 1 (at most 8).
	int run = std::countr_zero(s.bits | (1u << s.left));
	if (run > 0)
	{
		run = std::min(run, n - s.w);
		if (end - s.in < run)
			return false;
		std::memcpy(out + s.w, s.in, run);
		s.in += run;
		s.w += run;
		s.bits >>= run;
		s.left -= run;
		return true;
	}
	// A match: the length code after the match bit, then the distance code.
	s.bits >>= 1;
	--s.left;
	uint64_t peek = s.bits;
	int available = s.left;
	for (const uint8_t *p = s.in; p < end && available < 32; ++p, available += 8)
		peek |= static_cast<uint64_t>(*p) << available;
	const SCode length = TABLES.lengthDecode[peek & (PEEK_SIZE - 1)];
	SCode distance = TABLES.distanceDecode[(peek >> length.bits) & (PEEK_SIZE - 1)];
	if (distance.bits == 0)
		distance = DecodeLongDistance(peek >> length.bits);
	const int used = length.bits + distance.bits;
	if (distance.bits == 0 || used > available)
		return false;
	const int bytes = used > s.left ? (used - s.left + 7) / 8 : 0;
	s.in += bytes;
	s.left += 8 * bytes - used;
	s.bits = static_cast<uint32_t>(peek >> used) & ((1u << s.left) - 1);

	// A match may start one byte before the output: the zero that precedes
	// the window. Anything earlier is not in the data.
	const int back = distance.value + 1;
	if (back > s.w + 1)
		return false;
	int count = std::min<int>(length.value, n - s.w);
	if (back == s.w + 1)
	{
		out[s.w++] = 0;
		--count;
	}
	uint8_t *to = out + s.w;
	for (int i = 0; i < count; ++i)
		to[i] = to[i - back];
	s.w += count;
	return true;
}

// The fast loop runs while every read and write of a token stays inside the
// data without a test: a token reads at most a bit byte, eight literal bytes
// and an eight-byte look at its codes, and writes at most a longest match
// rounded up to whole 16-byte steps after a run of literals.
constexpr int FAST_INPUT_MARGIN = 32;
constexpr int FAST_OUTPUT_MARGIN = CChunkCompressor::MAX_MATCH + 32;

// Decodes tokens while the output is short of outLimit and the input short
// of inLimit, stopping before a match that reaches further back than the
// bytes written (the careful decoder takes it); NEAR_START: the output may
// hold fewer bytes than the window, and such matches are looked for.
//
// The codes are read from `peek`: the unread bits of the bit byte (its lowest
// `left`) followed by the bytes from `in` on, as if they were bit bytes too,
// which they are for as long as a code runs on; at least the lowest 31 bits
// are known at a token's start. A match's codes always run into the bytes
// after its bit byte, so once it is decoded the byte before `in` holds the
// bits that are left. While a match is decoded, the bits from its start are
// read again from memory (`fresh`), and the next token's bits are those
// shifted past the match: the decoding of one match never waits for a read.
// Literals and matches are copied in whole steps; the bytes written past a
// token are written again by the tokens that follow.
// How the fast loop stopped: at a limit, or before a match that the careful
// decoder takes (one that reaches the zero before the data or beyond it, or
// one with a 12-bit-extra distance code).
enum EFastResult
{
	FAST_LIMIT,
	FAST_NEEDS_CARE,
};

template <bool NEAR_START>
EFastResult DecodeFast(SDecodeState &s, const uint8_t *const inLimit, uint8_t *const out, const int outLimit)
{
	const uint8_t *in = s.in;
	int left = s.left;
	uint8_t *to = out + s.w;
	uint8_t *const toLimit = out + outLimit;
	uint64_t next;
	std::memcpy(&next, in, 8);
	uint64_t peek = s.bits | next << left;
	EFastResult result = FAST_LIMIT;
	while (to < toLimit && in < inLimit)
	{
		// A spent bit byte: the next byte is one, already at the bottom of peek.
		if (left == 0)
		{
			++in;
			left = 8;
		}
		const int run = std::countr_zero(peek | (uint64_t(1) << left));
		uint64_t fresh;
		if (run > 0)
		{
			// The bytes after the run come from the same two reads.
			uint64_t high;
			std::memcpy(&next, in, 8);
			std::memcpy(&high, in + 8, 8);
			std::memcpy(to, &next, 8);
			in += run;
			to += run;
			left -= run;
			next = static_cast<uint64_t>((static_cast<unsigned __int128>(high) << 64 | next) >> (8 * run));
			peek = ((peek >> run) & ((uint64_t(1) << left) - 1)) | next << left;
			if (left == 0)
				continue;
			fresh = peek;
		}
		else
		{
			// The bit byte is the byte before `in` (or `in` was just stepped past it).
			std::memcpy(&next, in - 1, 8);
			fresh = next >> (8 - left);
		}
		const uint64_t peekAtMatch = peek;
		int used = USED_BITS.bits[(peek >> 1) & (PEEK_SIZE - 1)];
		const int length = FAST_TABLES.length[(peek >> 1) & (PEEK_SIZE - 1)];
		const int lengthBits = length >> 8;
		const int distance = FAST_TABLES.distance[(peek >> lengthBits) & (PEEK_SIZE - 1)];
		if (used == 0) [[unlikely]]
		{
			// A longer length code, or a 12-bit-extra distance code.
			const int distanceBits = distance >> 11;
			if (distanceBits == 0)
			{
				peek = peekAtMatch;
				result = FAST_NEEDS_CARE;
				break;
			}
			used = lengthBits + distanceBits;
		}
		const int back = distance & 2047;
		if (NEAR_START && back > to - out)
		{
			// Near the start of the data: the careful decoder takes this match.
			peek = peekAtMatch;
			result = FAST_NEEDS_CARE;
			break;
		}
		peek = fresh >> used;
		in += (used - left + 7) >> 3;
		left = (left - used) & 7;

		const uint8_t *from = to - back;
		const int count = length & 255;
		if (back >= 16)
		{
			// Each step reads only bytes written before it.
			std::memcpy(to, from, 16);
			if (count > 16) [[unlikely]]
				for (int i = 16; i < count; i += 16)
					std::memcpy(to + i, from + i, 16);
		}
		else if (back >= 8)
		{
			std::memcpy(to, from, 8);
			std::memcpy(to + 8, from + 8, 8);
			for (int i = 16; i < count; i += 8)
				std::memcpy(to + i, from + i, 8);
		}
		else if (back == 1)
			std::memset(to, *from, count);
		else
			for (int i = 0; i < count; ++i)
				to[i] = from[i];
		to += count;
	}
	s.in = in;
	s.bits = static_cast<uint32_t>(peek & ((uint64_t(1) << left) - 1));
	s.left = left;
	s.w = static_cast<int>(to - out);
	return result;
}

// Decodes n bytes into out from the input range; the count of input bytes
// taken, or -1 when the input ends early or a match reaches before the data
// (every bit pattern is a code of the format). Never reads outside the input nor writes
// outside the n bytes.
int DecodeTokens(const uint8_t *const in, const uint8_t *const end, uint8_t *const out, const int n)
{
	SDecodeState s{in};
	const uint8_t *const inLimit = end - in > FAST_INPUT_MARGIN ? end - FAST_INPUT_MARGIN : in;
	const int outLimit = n - FAST_OUTPUT_MARGIN;
	while (s.w < n)
	{
		// The fast loop starts on a spent bit byte: from then on the bits a
		// token starts with always lie in the byte before the input position.
		if (s.left == 0 && s.w < outLimit && s.in < inLimit)
		{
			// Past the first window no match reaches before the data.
			const EFastResult result = s.w < CChunkCompressor::WINDOW
				? DecodeFast<true>(s, inLimit, out, std::min(outLimit, CChunkCompressor::WINDOW))
				: DecodeFast<false>(s, inLimit, out, outLimit);
			if (result == FAST_NEEDS_CARE && !DecodeToken(s, end, out, n))
				return -1;
		}
		else if (!DecodeToken(s, end, out, n))
			return -1;
	}
	return static_cast<int>(s.in - in);
}
} // namespace

void CChunkCompressor::Compress(CMemoryStream &source, CMemoryStream &target)
{
	const int n = source.GetSize();
	const uint8_t *in = reinterpret_cast<const uint8_t *>(source.GetBuffer());
	CDataStream &dest = target;
	dest.nFlags |= CDataStream::FLAG_DIRTY;
	const int reserve = OutputReserve(n);
	if (reserve > dest.nCapacity - dest.nCurrent)
		dest.ReserveWrite(reserve);
	const auto grow = [](void *context, int used, int *limit) {
		CDataStream &stream = *static_cast<CDataStream *>(context);
		stream.nCurrent = used;
		stream.ReserveWrite(std::max(CTokenWriter::ROOM, stream.nCapacity));
		*limit = stream.nCapacity;
		return reinterpret_cast<uint8_t *>(stream.pWindow);
	};
	CTokenWriter out(reinterpret_cast<uint8_t *>(dest.pWindow), dest.nCurrent, dest.nCapacity, grow, &dest);
	const auto finish = [&dest, &out]() { dest.nCurrent = out.Position(); };
	// The reserve holds at least the four bytes of the length.
	for (int i = 0; i < 4; ++i)
		out.Byte(static_cast<uint8_t>(static_cast<uint32_t>(n) >> (8 * i)));
	if (n == 0)
	{
		finish();
		return;
	}

	CMatchFinder &finder = CMatchFinder::ForThisThread();
	finder.Start(in, n);
	int matchStart = -1; // pending match's copy, -1 for none
	int matchLength = 0;
	for (int t = 1; t < n; ++t)
	{
		if (matchStart >= 0 && matchLength < MAX_MATCH)
		{
			// The bytes that simply go on matching, taken at once: each
			// position still goes on its chains.
			const int run = MatchingBytes(in + matchStart + matchLength - 1, in + t, std::min(MAX_MATCH - matchLength, n - t));
			for (int end = t + run; t < end; ++t)
				finder.Insert(t);
			matchLength += run;
			if (t == n)
				break;
		}
		// The pair of the previous byte (at position t) and the new one.
		const uint8_t prev = in[t - 1];
		const uint8_t d = in[t];
		const uint16_t pair = static_cast<uint16_t>(prev | d << 8);
		const int before = finder.Insert(t);

		if (matchStart < 0)
		{
			for (int c = before; c >= 0 && t - c < MAX_CHAIN_DISTANCE; c = finder.PairPrevious(c))
				if (finder.PairAt(c) == pair)
				{
					matchStart = c;
					matchLength = 2;
					break;
				}
			if (matchStart < 0)
				out.Literal(prev);
		}
		else if (matchLength >= MAX_MATCH)
		{
			out.Match(matchLength, t - matchLength - matchStart);
			matchStart = -1;
		}
		else if (in[matchStart + matchLength - 1] == d) // the copy's next byte (never position 0)
			++matchLength;
		else
		{
			// An earlier copy of the match and d, farther than the current one.
			const int farther = finder.FartherCopy(matchStart, t + 1 - matchLength, matchLength);
			if (farther >= 0)
			{
				matchStart = farther;
				++matchLength;
			}
			else
			{
				out.Match(matchLength, t - matchLength - matchStart);
				matchStart = -1;
			}
		}
	}
	// The last byte: part of the pending match, or a literal.
	if (matchStart >= 0)
		out.Match(matchLength, n - matchLength - matchStart);
	else
		out.Literal(in[n - 1]);
	finish();
}

void CChunkCompressor::CompressLiterals(CMemoryStream &source, CMemoryStream &target)
{
	const int n = source.GetSize();
	const uint8_t *in = reinterpret_cast<const uint8_t *>(source.GetBuffer());
	CBitStream out;
	out.AttachWrite(&target, OutputReserve(n));
	WriteSize(out, static_cast<uint32_t>(n));
	for (int i = 0; i < n; ++i)
	{
		out.WriteBit(0);
		out.WriteByte(in[i]);
	}
	out.Detach();
}

void CChunkCompressor::Decompress(CMemoryStream &source, CMemoryStream &target)
{
	const uint32_t size = source.ReadUInt32();
	CDataStream &from = source;
	from.RaiseDataEnd();
	const uint8_t *input = reinterpret_cast<const uint8_t *>(from.pWindow) + from.nCurrent;
	const int inputSize = from.nDataEnd - from.nCurrent;
	const auto fail = [&source]() {
		source.Seek(source.GetSize());
		throw SFileIOError("read overflow");
	};
	// The coder spends at least 19 bits on a match of 226 bytes, so the input
	// cannot describe more than 96 bytes per byte (and a few for the header);
	// beyond that, or beyond what any stored chunk holds, N comes from damage
	// and is refused before room is reserved for it.
	const int64_t limit = std::min<int64_t>(static_cast<int64_t>(inputSize) * 96 + 256, MAX_UNPACKED_SIZE);
	if (static_cast<int64_t>(size) > limit)
		fail();
	const int n = static_cast<int>(size);

	CDataStream &dest = target;
	if (n > dest.nCapacity - dest.nCurrent)
		dest.ReserveWrite(n);
	uint8_t *out = reinterpret_cast<uint8_t *>(dest.pWindow) + dest.nCurrent;
	const int consumed = DecodeTokens(input, input + inputSize, out, n);
	if (consumed < 0)
		fail();
	from.nCurrent += consumed;
	dest.nFlags |= CDataStream::FLAG_DIRTY;
	dest.nCurrent += n;
}
