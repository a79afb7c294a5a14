// The chunk compressor: exact output on known inputs, round trips, and a
// decoder that refuses damaged input cleanly.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "fileio/chunk_compressor.h"
#include "fileio/data_stream.h"

namespace
{
using TBytes = std::vector<uint8_t>;

CMemoryStream ToStream(const TBytes &bytes)
{
	CMemoryStream s;
	if (!bytes.empty())
		s.Write(bytes.data(), static_cast<int>(bytes.size()));
	s.Seek(0);
	return s;
}

TBytes FromStream(CMemoryStream &s)
{
	const int size = s.GetSize();
	return TBytes(s.GetBuffer(), s.GetBuffer() + size);
}

TBytes Compress(const TBytes &data)
{
	CMemoryStream source = ToStream(data);
	CMemoryStream target;
	CChunkCompressor().Compress(source, target);
	return FromStream(target);
}

TBytes Decompress(const TBytes &packed)
{
	CMemoryStream source = ToStream(packed);
	CMemoryStream target;
	CChunkCompressor().Decompress(source, target);
	EXPECT_EQ(target.GetPosition(), target.GetSize());
	return FromStream(target);
}

////////////////////////////////////////////////////////////////////////////////
// An independent model of the format, written from the code tables: a token
// writer and a bit-by-bit decoder with the 1024-byte window.

struct SCode
{
	uint32_t value;
	int bits;
};

std::vector<SCode> LengthCode(int length)
{
	if (length == 2) return {{1, 3}};
	if (length == 3) return {{3, 5}};
	if (length == 4) return {{5, 3}};
	if (length == 5) return {{7, 5}};
	if (length == 6) return {{15, 5}};
	if (length <= 10) return {{11u + 16u * (length - 7), 6}};
	if (length <= 18) return {{19u + 32u * (length - 11), 8}};
	if (length <= 34) return {{31u + 64u * (length - 19), 10}};
	if (length <= 98) return {{23, 5}, {uint32_t(length - 35), 6}};
	return {{63, 6}, {uint32_t(length - 99), 7}};
}

std::vector<SCode> DistanceCode(int d)
{
	static const uint32_t first[10] = {28, 60, 8, 24, 40, 56, 4, 20, 36, 52};
	if (d <= 9) return {{first[d], 6}};
	if (d <= 17) return {{16u * (d - 10), 7}};
	if (d <= 33) return {{12u + 32u * (d - 18), 9}};
	if (d <= 97) return {{2, 3}, {uint32_t(d - 34), 6}};
	if (d <= 353) return {{6, 3}, {uint32_t(d - 98), 8}};
	if (d <= 1377) return {{3, 2}, {uint32_t(d - 354), 10}};
	return {{1, 2}, {uint32_t(d - 1378), 12}};
}

class CTokenWriter
{
	TBytes out;
	size_t bitByte = 0;
	int bitPos = 8;

public:
	explicit CTokenWriter(uint32_t n)
	{
		for (int i = 0; i < 4; ++i)
			out.push_back(static_cast<uint8_t>(n >> (8 * i)));
	}
	void Bits(uint32_t value, int count)
	{
		for (int i = 0; i < count; ++i)
		{
			if (bitPos == 8)
			{
				bitByte = out.size();
				out.push_back(0);
				bitPos = 0;
			}
			out[bitByte] |= ((value >> i) & 1) << bitPos++;
		}
	}
	void Literal(uint8_t b)
	{
		Bits(0, 1);
		out.push_back(b);
	}
	void Match(int length, int d)
	{
		for (const SCode &c : LengthCode(length))
			Bits(c.value, c.bits);
		for (const SCode &c : DistanceCode(d))
			Bits(c.value, c.bits);
	}
	const TBytes &Bytes() const { return out; }
};

// Decodes exactly as the format is described: prefix rules for lengths, the
// code list for distances (1024-5473 taken modulo the window), copies through
// a 1024-byte window whose last byte starts as zero. Returns false where the
// input runs out or a distance reaches before the data.
bool ReferenceDecode(const TBytes &in, TBytes *result)
{
	static const std::map<std::pair<int, uint32_t>, int> distances = [] {
		std::map<std::pair<int, uint32_t>, int> m;
		for (int d = 0; d <= 5473; ++d)
		{
			uint32_t value = 0;
			int bits = 0;
			for (const SCode &c : DistanceCode(d))
			{
				value |= c.value << bits;
				bits += c.bits;
			}
			m[{bits, value}] = d;
		}
		return m;
	}();
	if (in.size() < 4)
		return false;
	size_t pos = 4;
	uint32_t bitsHeld = 0;
	int bitsLeft = 0;
	bool ok = true;
	auto bit = [&]() -> uint32_t {
		if (bitsLeft == 0)
		{
			if (pos >= in.size())
			{
				ok = false;
				return 0;
			}
			bitsHeld = in[pos++];
			bitsLeft = 8;
		}
		const uint32_t b = bitsHeld & 1;
		bitsHeld >>= 1;
		--bitsLeft;
		return b;
	};
	auto bits = [&](int count) {
		uint32_t v = 0;
		for (int i = 0; i < count; ++i)
			v |= bit() << i;
		return static_cast<int>(v);
	};
	uint32_t n = in[0] | in[1] << 8 | in[2] << 16 | uint32_t(in[3]) << 24;
	uint8_t window[1024] = {};
	int w = 0;
	uint64_t produced = 0;
	result->clear();
	while (n > 0 && ok)
	{
		if (bit() == 0)
		{
			if (pos >= in.size())
				return false;
			const uint8_t b = in[pos++];
			result->push_back(b);
			window[w] = b;
			w = (w + 1) % 1024;
			--n;
			++produced;
			continue;
		}
		int length;
		if (bit() == 0)
			length = bit() == 0 ? 2 : 4;
		else if (bit() == 0)
		{
			if (bit() == 1)
				length = 7 + bits(2);
			else
				length = bit() == 0 ? 3 : 11 + bits(3);
		}
		else if (bit() == 0)
			length = bit() == 0 ? 5 : 35 + bits(6);
		else if (bit() == 0)
			length = 6;
		else if (bit() == 0)
			length = 19 + bits(4);
		else
			length = 99 + bits(7);
		uint32_t value = 0;
		int count = 0;
		int d = -1;
		while (ok && count < 14 && d < 0)
		{
			value |= bit() << count++;
			const auto found = distances.find({count, value});
			if (found != distances.end())
				d = found->second;
		}
		if (!ok || d < 0)
			return false;
		d %= 1024; // codes 1024-5473 wrap around the window
		if (static_cast<uint64_t>(d) > produced)
			return false;
		const uint32_t copy = std::min<uint32_t>(length, n);
		for (uint32_t i = 0; i < copy; ++i)
		{
			const uint8_t b = window[(w - d - 1 + 2048) % 1024];
			result->push_back(b);
			window[w] = b;
			w = (w + 1) % 1024;
		}
		n -= copy;
		produced += copy;
	}
	return ok;
}

std::string ErrorText(const std::function<void()> &action)
{
	try
	{
		action();
	}
	catch (const SFileIOError &error)
	{
		return error.szMessage;
	}
	return "";
}

////////////////////////////////////////////////////////////////////////////////
// Known outputs

TEST(ChunkCompressor, KnownOutputs)
{
	struct SCase
	{
		const char *name;
		TBytes source;
		TBytes packed;
	} cases[] = {
		{"empty", {}, {0, 0, 0, 0}},
		{"one byte", {'x'}, {1, 0, 0, 0, 0x00, 'x'}},
		// A literal, then a 225-byte match and a 74-byte match at distance code 0:
		// bit byte 0: literal 0, length prefix 111111, first extra bit 0 (126 = 225 - 99);
		// bit byte 1: the other six extra bits 111111, distance 0 bits 00;
		// bit byte 2: distance bits 1110, length prefix 11101 (35-98) bits 1110;
		// bit byte 3: 1, extra 39 (111001), distance bit 0; bit byte 4: 01110.
		{"300 equal bytes", TBytes(300, 'x'), {0x2c, 0x01, 0, 0, 0x7e, 'x', 0x3f, 0x77, 0x4f, 0x0e}},
		// Two zeros match the zero that precedes the data: length 2 (100), distance 0 (001110).
		{"two zeros", {0, 0}, {2, 0, 0, 0, 0xe1, 0x00}},
	};
	for (const SCase &c : cases)
	{
		const TBytes packed = Compress(c.source);
		EXPECT_EQ(packed, c.packed) << c.name;
		EXPECT_EQ(Decompress(c.packed), c.source) << c.name;
		TBytes reference;
		EXPECT_TRUE(ReferenceDecode(c.packed, &reference)) << c.name;
		EXPECT_EQ(reference, c.source) << c.name;
	}
}

TEST(ChunkCompressor, LiteralOnlyLayout)
{
	CMemoryStream source = ToStream({'a', 'b', 'c'});
	CMemoryStream target;
	CChunkCompressor().CompressLiterals(source, target);
	EXPECT_EQ(FromStream(target), (TBytes{3, 0, 0, 0, 0, 'a', 'b', 'c'}));

	TBytes nine(9, 'q');
	source = ToStream(nine);
	target.SetSize(0);
	CChunkCompressor().CompressLiterals(source, target);
	const TBytes packed = FromStream(target);
	EXPECT_EQ(packed.size(), 4u + 1 + 8 + 1 + 1);
	EXPECT_EQ(Decompress(packed), nine);
}

TEST(ChunkCompressor, LengthLargerThanWhatRemainsCopiesOnlyWhatRemains)
{
	CTokenWriter tokens(3);
	tokens.Literal('a');
	tokens.Match(4, 0);
	EXPECT_EQ(tokens.Bytes(), (TBytes{3, 0, 0, 0, 0xca, 'a', 0x01}));
	EXPECT_EQ(Decompress(tokens.Bytes()), (TBytes{'a', 'a', 'a'}));
}

TEST(ChunkCompressor, EveryLengthAndDistanceCodeDecodes)
{
	// Random history, then matches with every length 2-226 and every distance
	// 0-1023, checked against the bit-by-bit model.
	std::mt19937 random(7);
	TBytes history(1024);
	for (uint8_t &b : history)
		b = static_cast<uint8_t>(random());
	uint32_t total = 1024;
	std::vector<std::pair<int, int>> matches;
	for (int length = 2; length <= 226; ++length)
		matches.emplace_back(length, (length * 37) % 1024);
	for (int d = 0; d < 1024; ++d)
		matches.emplace_back(2 + d % 5, d);
	for (const auto &m : matches)
		total += m.first;
	CTokenWriter tokens(total);
	for (uint8_t b : history)
		tokens.Literal(b);
	for (const auto &m : matches)
		tokens.Match(m.first, m.second);
	TBytes reference;
	ASSERT_TRUE(ReferenceDecode(tokens.Bytes(), &reference));
	ASSERT_EQ(reference.size(), total);
	EXPECT_EQ(Decompress(tokens.Bytes()), reference);
}

////////////////////////////////////////////////////////////////////////////////
// Round trips

TBytes MakeData(int kind, int n, std::mt19937 &random)
{
	static const char *const words[] = {"the ", "hero ", "moves ", "across ", "a ", "map ", "of ", "towns, ",
		"mines ", "and ", "dwellings.\n", "Gold ", "1000 ", "Wood ", "<army slot=\"3\"/> "};
	TBytes data;
	data.reserve(n);
	switch (kind)
	{
	case 0: // random bytes
		while (static_cast<int>(data.size()) < n)
			data.push_back(static_cast<uint8_t>(random()));
		break;
	case 1: // text-like
		while (static_cast<int>(data.size()) < n)
			for (const char *w = words[random() % std::size(words)]; *w && static_cast<int>(data.size()) < n; ++w)
				data.push_back(static_cast<uint8_t>(*w));
		break;
	case 2: // records: a repeated structure with a few changing fields
		while (static_cast<int>(data.size()) < n)
		{
			const uint32_t id = static_cast<uint32_t>(data.size() / 16);
			const uint8_t record[16] = {1, 0, 0, 0, uint8_t(id), uint8_t(id >> 8), 0, 0, 0x80, 0x3f, 0, 0,
				uint8_t(random() % 4), 0, 0, 0};
			for (int i = 0; i < 16 && static_cast<int>(data.size()) < n; ++i)
				data.push_back(record[i]);
		}
		break;
	case 4: // four byte values at random: long chains of equal pairs
		while (static_cast<int>(data.size()) < n)
			data.push_back(static_cast<uint8_t>("\0\1ab"[random() % 4]));
		break;
	default: // long runs of one value with rare changes
		while (static_cast<int>(data.size()) < n)
		{
			const uint8_t v = static_cast<uint8_t>(random() % 3);
			const int run = 1 + static_cast<int>(random() % 600);
			for (int i = 0; i < run && static_cast<int>(data.size()) < n; ++i)
				data.push_back(v);
		}
		break;
	}
	return data;
}

TEST(ChunkCompressor, RoundTripsVariedData)
{
	std::mt19937 random(42);
	const int lengths[] = {0, 1, 2, 3, 7, 100, 797, 798, 1023, 1024, 1025, 2049, 5000, 65536, 100000};
	for (int kind = 0; kind < 4; ++kind)
		for (int n : lengths)
		{
			const TBytes data = MakeData(kind, n, random);
			const TBytes packed = Compress(data);
			ASSERT_LE(packed.size(), data.size() * 9 / 8 + 10) << kind << " " << n;
			ASSERT_EQ(Decompress(packed), data) << kind << " " << n;
			TBytes reference;
			ASSERT_TRUE(ReferenceDecode(packed, &reference)) << kind << " " << n;
			ASSERT_EQ(reference, data) << kind << " " << n;
			if (kind != 0 && n >= 5000)
			{
				EXPECT_LT(packed.size(), data.size() / 2) << kind << " " << n;
			}
		}
}

// FNV-1a over the bytes: a short fingerprint of a whole compressed stream.
uint64_t Fingerprint(const TBytes &bytes)
{
	uint64_t h = 14695981039346656037ull;
	for (uint8_t b : bytes)
		h = (h ^ b) * 1099511628211ull;
	return h;
}

// The choice of matches is part of the format: a faster match finder must
// write exactly the bytes it always wrote. The fingerprints were taken from
// the compressor's output and must never change.
TEST(ChunkCompressor, CompressedBytesOfFixedInputsNeverChange)
{
	struct SCase
	{
		int kind;
		int n;
		uint64_t fingerprint;
	};
	const SCase cases[] = {
		{0, 1, 0xfb4e99c73babacb7ull},
		{0, 2, 0x03dc4f295b9aef89ull},
		{0, 3, 0x178b6037f9f23aecull},
		{0, 100, 0x4bb3bca1ddaadd9full},
		{0, 797, 0xfcf5c57ce2ee6d2bull},
		{0, 798, 0x3cba4de487ae3826ull},
		{0, 1025, 0xb0aed0e11f088f85ull},
		{0, 5000, 0xccf4f8fb2f72a179ull},
		{0, 65536, 0xd15a92d38bef685eull},
		{0, 262144, 0x184aa1699ad8a309ull},
		{1, 1, 0xfb4e2dc73baaf533ull},
		{1, 2, 0x038729295b526ef8ull},
		{1, 3, 0x20ed973bf62b9459ull},
		{1, 100, 0x84ea223bd1b50b28ull},
		{1, 797, 0x741f178fb5f7ff95ull},
		{1, 798, 0x88ca9375774ec626ull},
		{1, 1025, 0x8231e9778c45d7e8ull},
		{1, 5000, 0xbf0fa1a27595d07full},
		{1, 65536, 0x7326c3e8141a9221ull},
		{1, 262144, 0xc84add45e8d79a02ull},
		{2, 1, 0xfb4e99c73babacb7ull},
		{2, 2, 0x022cab295a2c2d34ull},
		{2, 3, 0xd06c3a3b37f18291ull},
		{2, 100, 0xba711d2249a73179ull},
		{2, 797, 0x81cc6c3a5f58bce4ull},
		{2, 798, 0x235225619827ca41ull},
		{2, 1025, 0xb6657b0c05569b10ull},
		{2, 5000, 0xaf5266052586a420ull},
		{2, 65536, 0x539f41b32ddd7615ull},
		{2, 262144, 0x6290600bc6cd93d0ull},
		{3, 1, 0xfb4e98c73babab04ull},
		{3, 2, 0x94079f600804de66ull},
		{3, 3, 0x012f449dc48e76e2ull},
		{3, 100, 0xde3dd313f0f33b90ull},
		{3, 797, 0x60fa0e73d8fdb795ull},
		{3, 798, 0x4348193796ce2935ull},
		{3, 1025, 0xd27997a38e6aa63full},
		{3, 5000, 0x5ad2f2bca7f0459eull},
		{3, 65536, 0xdab28b56999e7ea5ull},
		{3, 262144, 0x305e2d599cc067f5ull},
		{4, 1, 0xfb4e99c73babacb7ull},
		{4, 2, 0x037d3c295b4a3abcull},
		{4, 3, 0xd0dfc53b3853ac50ull},
		{4, 100, 0xe59f24904efc2159ull},
		{4, 797, 0xe0096eba307b41cfull},
		{4, 798, 0x3a224c1e9e46a8efull},
		{4, 1025, 0x97930059f361881cull},
		{4, 5000, 0x6840b1239d65adddull},
		{4, 65536, 0xbb9bd3be8b051f10ull},
		{4, 262144, 0xe3aa808fa07283c2ull},
	};
	std::mt19937 random(2026);
	for (const SCase &c : cases)
	{
		const TBytes data = MakeData(c.kind, c.n, random);
		const TBytes packed = Compress(data);
		EXPECT_EQ(Fingerprint(packed), c.fingerprint) << c.kind << " " << c.n;
		ASSERT_EQ(Decompress(packed), data) << c.kind << " " << c.n;
	}
}

TEST(ChunkCompressor, WritesAtTheTargetPositionAndReadsFromTheSourcePosition)
{
	std::mt19937 random(3);
	const TBytes data = MakeData(1, 3000, random);
	CMemoryStream source = ToStream(data);
	CMemoryStream packed;
	packed.Write("head", 4);
	CChunkCompressor compressor;
	compressor.Compress(source, packed);
	const int end = packed.GetPosition();
	packed.Write("tail", 4);
	EXPECT_EQ(std::string(packed.GetBuffer(), 4), "head");

	packed.Seek(4);
	CMemoryStream out;
	out.Write("pre", 3);
	compressor.Decompress(packed, out); // the same object serves again
	EXPECT_EQ(packed.GetPosition(), end);
	EXPECT_EQ(out.GetSize(), 3 + 3000);
	EXPECT_EQ(std::string(out.GetBuffer(), 3), "pre");
	EXPECT_TRUE(std::equal(data.begin(), data.end(), reinterpret_cast<const uint8_t *>(out.GetBuffer()) + 3));
}

////////////////////////////////////////////////////////////////////////////////
// Damaged input

// Decompresses into a target that already holds two bytes; on failure the
// target must be as it was.
std::string DecompressDamaged(const TBytes &packed, TBytes *out = nullptr)
{
	CMemoryStream source = ToStream(packed);
	CMemoryStream target;
	target.Write("ok", 2);
	const std::string error = ErrorText([&] { CChunkCompressor().Decompress(source, target); });
	if (!error.empty())
	{
		EXPECT_EQ(target.GetPosition(), 2);
		EXPECT_EQ(target.GetSize(), 2);
		EXPECT_EQ(source.GetPosition(), static_cast<int>(packed.size()));
	}
	else if (out)
		*out = TBytes(target.GetBuffer() + 2, target.GetBuffer() + target.GetSize());
	return error;
}

TEST(ChunkCompressor, RefusesMalformedStreams)
{
	struct SCase
	{
		const char *name;
		TBytes packed;
	} cases[] = {
		{"size without data", {5, 0, 0, 0}},
		{"short size", {5, 0}},
		{"literal cut off", {2, 0, 0, 0, 0x00, 'a'}},
		{"literal flag without its byte", {3, 0, 0, 0, 0xfe}},
		{"distance cut off", {3, 0, 0, 0, 0x01}},
	};
	for (const SCase &c : cases)
		EXPECT_EQ(DecompressDamaged(c.packed), "read overflow") << c.name;

	// A distance reaching before the data: two bytes back from the first
	// output byte is refused; one byte back (the zero before it) is not.
	CTokenWriter before(3);
	before.Literal('a');
	before.Match(2, 1);
	TBytes out;
	EXPECT_EQ(DecompressDamaged(before.Bytes(), &out), "");
	EXPECT_EQ(out, (TBytes{'a', 0, 'a'}));
	CTokenWriter tooFar(3);
	tooFar.Literal('a');
	tooFar.Match(2, 2);
	EXPECT_EQ(DecompressDamaged(tooFar.Bytes()), "read overflow");
}

// Distance codes 1024 to 5473 are taken modulo the window: each decodes as
// the code below 1024 that it wraps to, in the careful decoder (close to the
// start and the end) and in the fast one (a long stream on both sides).
TEST(ChunkCompressor, DistanceCodesBeyondTheWindowWrapAround)
{
	std::mt19937 random(11);
	TBytes history(1500);
	for (uint8_t &b : history)
		b = static_cast<uint8_t>(random());
	for (int d : {1024, 1025, 1200, 1377, 1378, 1379, 2047, 2048, 3000, 5000, 5472, 5473})
	{
		for (bool tail : {false, true})
		{
			SCOPED_TRACE(std::to_string(d) + (tail ? " with a tail" : ""));
			const int tailLength = tail ? 400 : 0;
			CTokenWriter wrapped(1500 + 7 * 3 + tailLength);
			CTokenWriter plain(1500 + 7 * 3 + tailLength);
			for (uint8_t b : history)
			{
				wrapped.Literal(b);
				plain.Literal(b);
			}
			for (int i = 0; i < 3; ++i)
			{
				wrapped.Match(7, d);
				plain.Match(7, d % 1024);
			}
			for (int i = 0; i < tailLength; ++i)
			{
				wrapped.Literal(history[size_t(i)]);
				plain.Literal(history[size_t(i)]);
			}
			TBytes out;
			ASSERT_EQ(DecompressDamaged(wrapped.Bytes(), &out), "");
			EXPECT_EQ(out, Decompress(plain.Bytes()));
			TBytes reference;
			ASSERT_TRUE(ReferenceDecode(wrapped.Bytes(), &reference));
			EXPECT_EQ(out, reference);
			// Written again, the data comes back the same.
			EXPECT_EQ(Decompress(Compress(out)), out);
		}
	}
}

TEST(ChunkCompressor, RefusesAnImpossibleSizeBeforeReservingIt)
{
	CMemoryStream source = ToStream({0xff, 0xff, 0xff, 0x7f, 0xff, 0xff, 0xff});
	CMemoryStream target;
	EXPECT_EQ(ErrorText([&] { CChunkCompressor().Decompress(source, target); }), "read overflow");
	EXPECT_EQ(target.GetCapacity(), 32);
	source = ToStream({0xff, 0xff, 0xff, 0xff, 0xff});
	EXPECT_EQ(ErrorText([&] { CChunkCompressor().Decompress(source, target); }), "read overflow");
	EXPECT_EQ(target.GetCapacity(), 32);
}

// A few megabytes of input could describe gigabytes by its own measure; a
// claim beyond the fixed cap is refused before anything is reserved, where
// reserving it once wrapped the stream's int sizes or threw past every catch.
TEST(ChunkCompressor, RefusesAClaimAboveTheCapWhateverTheInputSize)
{
	for (uint32_t claim : {uint32_t(CChunkCompressor::MAX_UNPACKED_SIZE) + 1, uint32_t(1) << 30, uint32_t(0x7fffffff)})
	{
		TBytes packed(4 * 1024 * 1024, 0);
		for (int i = 0; i < 4; ++i)
			packed[i] = static_cast<uint8_t>(claim >> (8 * i));
		CMemoryStream source = ToStream(packed);
		CMemoryStream target;
		EXPECT_EQ(ErrorText([&] { CChunkCompressor().Decompress(source, target); }), "read overflow") << claim;
		EXPECT_EQ(target.GetCapacity(), 32) << claim;
	}
}

TEST(ChunkCompressor, EveryTruncationIsRefused)
{
	std::mt19937 random(11);
	const TBytes data = MakeData(1, 2000, random);
	const TBytes packed = Compress(data);
	for (size_t cut = 0; cut < packed.size(); ++cut)
		ASSERT_EQ(DecompressDamaged(TBytes(packed.begin(), packed.begin() + cut)), "read overflow") << cut;
}

TEST(ChunkCompressor, DamagedInputDecodesOrFailsCleanly)
{
	std::mt19937 random(2024);
	std::vector<TBytes> originals;
	for (int kind = 0; kind < 4; ++kind)
		originals.push_back(Compress(MakeData(kind, 1 + static_cast<int>(random() % 4000), random)));
	int failures = 0;
	for (int i = 0; i < 4000; ++i)
	{
		TBytes packed = originals[i % originals.size()];
		switch (random() % 4)
		{
		case 0: // truncated
			packed.resize(random() % packed.size());
			break;
		case 1: // a few flipped bits
			for (int k = 1 + random() % 3; k > 0; --k)
				packed[random() % packed.size()] ^= static_cast<uint8_t>(1u << (random() % 8));
			break;
		case 2: // a different size
			packed[random() % 4] = static_cast<uint8_t>(random());
			break;
		default: // garbage with a plausible size
		{
			packed.assign(random() % 300, 0);
			for (uint8_t &b : packed)
				b = static_cast<uint8_t>(random());
			if (packed.size() >= 4)
			{
				const uint32_t n = random() % 2000;
				std::memcpy(packed.data(), &n, 4);
			}
		}
		}
		TBytes out;
		const std::string error = DecompressDamaged(packed, &out);
		if (!error.empty())
		{
			ASSERT_EQ(error, "read overflow");
			++failures;
			continue;
		}
		const uint32_t n = packed[0] | packed[1] << 8 | packed[2] << 16 | uint32_t(packed[3]) << 24;
		ASSERT_EQ(out.size(), n);
		// Whatever decodes, decodes as the model says.
		TBytes reference;
		ASSERT_TRUE(ReferenceDecode(packed, &reference));
		ASSERT_EQ(out, reference);
	}
	EXPECT_GT(failures, 1000);
}
// A long stream of tokens the compressor would not choose: runs of up to
// twelve literals between matches of every length and distance, short
// distances that overlap their own copy among them.
TBytes RandomTokenStream(std::mt19937 &random)
{
	std::vector<std::pair<int, int>> tokens; // (0, byte) for a literal, (length, distance code) for a match
	uint32_t total = 0;
	auto literal = [&]() {
		tokens.emplace_back(0, static_cast<int>(random() % 256));
		++total;
	};
	for (int i = 0; i < 1100; ++i)
		literal();
	for (int i = 0; i < 6000; ++i)
	{
		for (int run = static_cast<int>(random() % 13) - 4; run > 0; --run)
			literal();
		const int kind = static_cast<int>(random() % 10);
		const int length = kind < 6 ? 2 + static_cast<int>(random() % 9) : kind < 9 ? 11 + static_cast<int>(random() % 30) : 41 + static_cast<int>(random() % 186);
		const int distance = random() % 5 < 2 ? static_cast<int>(random() % 16) : static_cast<int>(random() % 1024);
		tokens.emplace_back(length, distance);
		total += static_cast<uint32_t>(length);
	}
	CTokenWriter writer(total);
	for (const auto &[length, value] : tokens)
		if (length == 0)
			writer.Literal(static_cast<uint8_t>(value));
		else
			writer.Match(length, value);
	return writer.Bytes();
}

TEST(ChunkCompressor, LongTokenStreamsDecodeAsTheModel)
{
	std::mt19937 random(77);
	for (int round = 0; round < 4; ++round)
	{
		const TBytes stream = RandomTokenStream(random);
		TBytes reference;
		ASSERT_TRUE(ReferenceDecode(stream, &reference));
		ASSERT_EQ(Decompress(stream), reference) << "round " << round;
		// A flipped bit anywhere after the size: decodes as the model or fails cleanly.
		for (int k = 0; k < 25; ++k)
		{
			TBytes damaged = stream;
			damaged[4 + random() % (damaged.size() - 4)] ^= static_cast<uint8_t>(1u << (random() % 8));
			TBytes out;
			if (!DecompressDamaged(damaged, &out).empty())
				continue;
			TBytes expected;
			ASSERT_TRUE(ReferenceDecode(damaged, &expected));
			ASSERT_EQ(out, expected) << "round " << round << ", damage " << k;
		}
	}
}
} // namespace
