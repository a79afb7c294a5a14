#pragma once
// The class ids that command records may carry: every world command class
// and the two transport objects (the start parameters of a game and the CRC
// test message). A record read from a file or a peer may create only these;
// any other id in outside input is refused before an object is made.
#include <cstdint>
#include <span>

namespace NWorld
{
struct SCommandClassId
{
	uint32_t classId;
	const char *name;
};

// Every world command class id, registered in this program or not.
std::span<const SCommandClassId> GetWorldCommandClassIds();
bool IsWorldCommandClassId(uint32_t classId);
// A world command id, the start parameters or the CRC test message.
bool IsCommandRecordClassId(uint32_t classId);
} // namespace NWorld
