#pragma once
// An LZ77 coder for the serializer's large chunks: a 1 KB sliding window,
// byte literals and fixed prefix codes for match lengths and distances, written
// as a bit stream interleaved with the literal bytes.
//
// Compressed layout: the uncompressed length N (4 bytes, little-endian), then
// tokens until N bytes are described. A literal is a 0 bit and one raw byte; a
// match is a length code (starting with a 1 bit) and a distance code.
#include <cstdint>

class CMemoryStream;

class CChunkCompressor
{
public:
	// Compresses the whole source (position 0 to its size) and writes the
	// result at the target's position, leaving the position after it.
	void Compress(CMemoryStream &source, CMemoryStream &target);
	// The same layout with every byte sent as a literal; always decodes.
	void CompressLiterals(CMemoryStream &source, CMemoryStream &target);
	// Decodes from the source's position and writes N bytes at the target's
	// position. A truncated or malformed input, or an N larger than the input
	// can describe or than MAX_UNPACKED_SIZE, raises SFileIOError
	// "read overflow": the source's position moves to its end, the target's
	// position and size stay as they were, and no byte is read past the input
	// or written past the N bytes.
	void Decompress(CMemoryStream &source, CMemoryStream &target);

	// The largest uncompressed size a chunk may claim (256 MB): larger claims
	// are refused as damage, so a small file cannot make the reader reserve
	// gigabytes.
	static constexpr int MAX_UNPACKED_SIZE = 1 << 28;
	// Window positions of the match finder.
	static constexpr int WINDOW = 1024;
	// Longest match the coder sends.
	static constexpr int MAX_MATCH = 225;
	// Matches are taken only from copies closer than this, so a growing
	// match stays in the window.
	static constexpr int MAX_CHAIN_DISTANCE = 798;
};
