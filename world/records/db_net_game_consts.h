#pragma once
// The network game's constants: six numbers, of which a connection uses the
// UDP port; the others are read and kept but mean nothing to the game.
#include <cstdint>

#include "fileio/resource_db.h"

namespace NDb
{
struct SNetGameConsts : public CResource
{
	DB_RECORD_METHODS(SNetGameConsts, 0x300A7B40);

public:
	int32_t nValue7 = 0;
	int32_t nValue8 = 0;
	int32_t nPort = 0;
	int32_t nValue10 = 0;
	int32_t nValue11 = 0;
	int32_t nValue12 = 0;

	// Chunks 7 to 12 in member order; chunk 9 is the port.
	int Serialize(IBinSaver &saver) override;
};
} // namespace NDb
