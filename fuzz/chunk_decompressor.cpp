// Feeds the bytes to the chunk compressor's decoder as the structure saver
// hands it a compressed chunk: CChunkCompressor::Decompress from a memory
// stream at position 0 into an empty one. A refusal must be the stream error
// with both streams left as documented; a decoded chunk must have exactly the
// stated size, and when it is small it is compressed again and must come back
// unchanged (the saver relies on that round trip when it writes).
// Seeds: Compress output of a few texts and binary blocks (texts, zeros, runs,
// a counting pattern, random bytes, the empty chunk) and a literal-only chunk.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fileio/chunk_compressor.h"
#include "fileio/data_stream.h"

namespace
{
// Round trips cost a compression; keep them to chunks of saver size.
constexpr int ROUND_TRIP_LIMIT = 1 << 13;

void Check(bool condition)
{
	if (!condition)
		abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	if (size > (1u << 24))
		return 0;
	CMemoryStream source;
	if (size > 0)
		source.Write(data, static_cast<int>(size));
	source.Seek(0);
	CMemoryStream target;
	CChunkCompressor compressor;
	try
	{
		compressor.Decompress(source, target);
	}
	catch (const SFileIOError &)
	{
		// Refused: the source is used up and the target is untouched.
		Check(source.GetPosition() == source.GetSize());
		Check(target.GetPosition() == 0 && target.GetSize() == 0);
		return 0;
	}
	Check(size >= 4);
	uint32_t stated = 0;
	memcpy(&stated, data, 4);
	const int n = target.GetSize();
	Check(static_cast<uint32_t>(n) == stated && target.GetPosition() == n);
	Check(source.GetPosition() <= static_cast<int>(size));
	if (n > ROUND_TRIP_LIMIT)
		return 0;

	target.Seek(0);
	CMemoryStream packed;
	compressor.Compress(target, packed);
	packed.Seek(0);
	CMemoryStream again;
	compressor.Decompress(packed, again);
	Check(again.GetSize() == n && packed.GetPosition() == packed.GetSize());
	Check(n == 0 || memcmp(again.GetBuffer(), target.GetBuffer(), static_cast<size_t>(n)) == 0);
	return 0;
}
