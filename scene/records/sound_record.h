#pragma once
// The sound record: one sound file and how it plays. Its file is not named
// by the record: it is "bin\Sounds\<record number>" in the data storage.
// It lives with the scene's records because animations, spells and map
// objects name it; the sound code plays it. One class for the id, so the
// record compiler writes its fields and every program reads them.
#include <cstdint>

#include "fileio/resource_db.h"

namespace NDb
{
struct SSound : public CResource
{
	DB_RECORD_METHODS(SSound, 0x4E118380);

public:
	uint8_t Looped = 0;       // loops, between the loop points when either is positive
	float MinDistance = 0;    // 3D playback, world units
	float MaxDistance = 0;
	int32_t Priority = 0;     // of the 3D sample, 0 least important
	int32_t LoopStart = 0;    // frames
	int32_t LoopEnd = 0;      // frames; positive also keeps the 3D sample off hardware 3D

	int Serialize(IBinSaver &saver) override;
};
} // namespace NDb
