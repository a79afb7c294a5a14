#include "fileio/chunk_compressor.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <climits>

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
// match bit and the longest distance code a valid stream can hold.
constexpr int PEEK_BITS = 12;
constexpr int PEEK_SIZE = 1 << PEEK_BITS;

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
	// Distances beyond the window (and the 12-bit-extra codes) stay invalid.
	for (int d = 0; d < CChunkCompressor::WINDOW; ++d)
	{
		const SCode code = DistanceCode(t, d);
		for (int i = code.value; i < PEEK_SIZE; i += 1 << code.bits)
			t.distanceDecode[i] = {static_cast<uint16_t>(d), code.bits};
	}
	return t;
}

constexpr SCodeTables TABLES = BuildTables();

void WriteLength(CBitStream &out, int length)
{
	if (length <= 34)
		out.WriteBits(TABLES.length[length].value, TABLES.length[length].bits);
	else if (length <= 98)
		out.WriteBits(23 | ((length - 35) << 5), 11);
	else
		out.WriteBits(63 | ((length - 99) << 6), 13);
}

void WriteMatch(CBitStream &out, int length, int distanceCode)
{
	WriteLength(out, length);
	const SCode code = DistanceCode(TABLES, distanceCode);
	out.WriteBits(code.value, code.bits);
}

void WriteLiteral(CBitStream &out, uint8_t b)
{
	out.WriteBit(0);
	out.WriteByte(b);
}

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

// Decodes n bytes into out from the input range; the count of input bytes
// taken, or -1 when the input ends early or a match reaches before the data.
// Bits are read as a bit reader reads them: a new bit byte is taken exactly
// when a bit is needed and none is left. Never reads outside the input nor
// writes outside the n bytes.
int DecodeTokens(const uint8_t *in, const uint8_t *const end, uint8_t *const out, const int n)
{
	const uint8_t *const start = in;
	uint32_t bits = 0; // unread bits of the last bit byte
	int left = 0;
	int w = 0;
	while (w < n)
	{
		if (left == 0)
		{
			if (in == end)
				return -1;
			bits = *in++;
			left = 8;
		}
		// A run of literals: the 0 bits before the next 1 (at most 8).
		int run = std::countr_zero(bits | (1u << left));
		if (run > 0)
		{
			run = std::min(run, n - w);
			if (end - in < run)
				return -1;
			if (end - in >= 8 && n - w >= 8)
				std::memcpy(out + w, in, 8); // the bytes past the run are rewritten later
			else
				std::memcpy(out + w, in, run);
			in += run;
			w += run;
			bits >>= run;
			left -= run;
			continue;
		}
		// A match: the length code after the match bit, then the distance code.
		bits >>= 1;
		--left;
		uint32_t peek = bits;
		int available = left;
		if (end - in >= 4)
		{
			uint32_t next;
			std::memcpy(&next, in, 4);
			peek |= next << left;
			available = 32;
		}
		else
			for (const uint8_t *p = in; p < end; ++p, available += 8)
				peek |= static_cast<uint32_t>(*p) << available;
		const SCode length = TABLES.lengthDecode[peek & (PEEK_SIZE - 1)];
		const SCode distance = TABLES.distanceDecode[(peek >> length.bits) & (PEEK_SIZE - 1)];
		const int used = length.bits + distance.bits;
		if (distance.bits == 0 || used > available)
			return -1;
		if (used <= left)
		{
			bits >>= used;
			left -= used;
		}
		else
		{
			const int extra = used - left;
			const int bytes = (extra + 7) / 8;
			in += bytes;
			left = bytes * 8 - extra;
			bits = static_cast<uint32_t>(in[-1]) >> (8 - left);
		}

		// A match may start one byte before the output: the zero that precedes
		// the window. Anything earlier is not in the data.
		const int back = distance.value + 1;
		if (back > w + 1)
			return -1;
		int count = std::min<int>(length.value, n - w);
		if (back == w + 1)
		{
			out[w++] = 0;
			--count;
		}
		uint8_t *to = out + w;
		const uint8_t *from = to - back;
		if (back >= 8 && n - w >= count + 8)
		{
			// Whole 8-byte steps: each reads bytes already written.
			for (int i = 0; i < count; i += 8)
				std::memcpy(to + i, from + i, 8);
		}
		else if (back == 1)
			std::memset(to, *from, count);
		else
			for (int i = 0; i < count; ++i)
				to[i] = from[i];
		w += count;
	}
	return static_cast<int>(in - start);
}
} // namespace

void CChunkCompressor::Reset()
{
	std::fill(std::begin(window), std::end(window), 0);
	// Only link[0] is read before it is written; the rest end a walk if ever read.
	std::fill(std::begin(link), std::end(link), WINDOW);
	std::fill(std::begin(head), std::end(head), 0);
}

void CChunkCompressor::Compress(CMemoryStream &source, CMemoryStream &target)
{
	Reset();
	const int n = source.GetSize();
	const uint8_t *in = reinterpret_cast<const uint8_t *>(source.GetBuffer());
	CBitStream out;
	out.AttachWrite(&target, OutputReserve(n));
	WriteSize(out, static_cast<uint32_t>(n));
	if (n == 0)
	{
		out.Detach();
		return;
	}

	// Window position p holds input byte p - 1: position 0 stays the zero
	// that lies "before" the data, which a match may start from.
	uint8_t prev = in[0];
	PutWindow(1, prev);
	int p = 1;              // position of the previous byte
	int matchStart = -1;    // pending match, -1 for none
	int matchLength = 0;
	const int mask = WINDOW - 1;
	for (int i = 1; i < n; ++i)
	{
		const uint8_t d = in[i];
		const int hash = (prev << 2) ^ d;
		const int e = head[hash];
		head[hash] = p;
		int g = (p - e) & mask;
		if (g == 0)
			g = WINDOW;
		link[p] = g;
		PutWindow((p + 1) & mask, d);

		if (matchStart < 0)
		{
			const uint16_t pair = static_cast<uint16_t>(prev | d << 8);
			for (; g < MAX_CHAIN_DISTANCE; g += link[(p - g) & mask])
			{
				const int c = (p - g) & mask;
				if (PairAt(c) == pair)
				{
					matchStart = c;
					matchLength = 2;
					break;
				}
			}
			if (matchStart < 0)
				WriteLiteral(out, prev);
		}
		else if (matchLength >= MAX_MATCH)
		{
			WriteMatch(out, matchLength, (p - matchLength - matchStart) & mask);
			matchStart = -1;
		}
		else if (window[matchStart + matchLength] == d)
			++matchLength;
		else
		{
			// Look for an earlier copy of the n + 1 bytes that end with d: a start
			// on the chain of the match's first pair (distance m back from S)
			// whose last pair lies on the chain of (prev, d) (distance g back from p).
			const int s = (p + 1 - matchLength) & mask;
			int m = ((s - matchStart) & mask) + link[matchStart];
			bool moved = false;
			while (m < MAX_CHAIN_DISTANCE)
			{
				while (g < m)
					g += link[(p - g) & mask];
				if (g > m)
				{
					m += link[(s - m) & mask];
					continue;
				}
				const int candidate = (s - m) & mask;
				if (std::equal(window + s, window + s + matchLength + 1, window + candidate))
				{
					matchStart = candidate;
					++matchLength;
					moved = true;
					break;
				}
				m += link[candidate];
				g += link[(p - g) & mask];
			}
			if (!moved)
			{
				WriteMatch(out, matchLength, (p - matchLength - matchStart) & mask);
				matchStart = -1;
			}
		}
		prev = d;
		p = (p + 1) & mask;
	}
	// The last byte: part of the pending match, or a literal.
	if (matchStart >= 0)
		WriteMatch(out, matchLength, (p - matchLength - matchStart) & mask);
	else
		WriteLiteral(out, prev);
	out.Detach();
}

void CChunkCompressor::CompressLiterals(CMemoryStream &source, CMemoryStream &target)
{
	Reset();
	const int n = source.GetSize();
	const uint8_t *in = reinterpret_cast<const uint8_t *>(source.GetBuffer());
	CBitStream out;
	out.AttachWrite(&target, OutputReserve(n));
	WriteSize(out, static_cast<uint32_t>(n));
	for (int i = 0; i < n; ++i)
		WriteLiteral(out, in[i]);
	out.Detach();
}

void CChunkCompressor::Decompress(CMemoryStream &source, CMemoryStream &target)
{
	Reset();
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
