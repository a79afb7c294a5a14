#pragma once
// The CRC test message of a network game: after a segment ran, each machine
// sends the world checksum and the per-object checksums it has. It travels
// like a command but is not a world command.
#include <cstdint>

#include "misc/nstl/vector.h"
#include "misc/object_base.h"

namespace NWorld
{
class CCrcTestCmd : public CObjectBase
{
	OBJECT_NOCOPY_METHODS(CCrcTestCmd);

public:
	static constexpr uint32_t CLASS_ID = 0x201324C0;

	int32_t nSegment = 0;
	int32_t nWorldCRC = 0; // after the segment ran
	nstl::vector<int32_t> objectCRCs; // at the index of each object's id

	CCrcTestCmd() = default;
	CCrcTestCmd(int32_t segment, int32_t worldCRC, const nstl::vector<int32_t> &crcs)
		: nSegment(segment), nWorldCRC(worldCRC), objectCRCs(crcs)
	{
	}

	// Chunk 2 the segment, 3 the world checksum, 4 the object checksums (raw vector).
	int Serialize(IBinSaver &saver) override;
};
} // namespace NWorld
