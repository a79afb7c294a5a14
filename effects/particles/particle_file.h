#pragma once
// A particle file of the folder "Effects": a baked animation of particles,
// each with a birth and a death tick and five key tracks (position,
// rotation, size, colour, texture frame). Little-endian:
//   0  int32  header word (kept, not interpreted)
//   4  float  duration in seconds (older emissions show nothing)
//   8  float  ticks per second (key times are 16-bit ticks)
//  12  int32  particle count N
//  16  N records of 34 bytes: int16 birth, int16 death, then five tracks of
//      {uint16 key count, uint32 offset of the keys counted from byte 4}
// Keys start with an int16 tick: position 14 bytes (3 floats), rotation 6
// (float radians), size 10 (2 floats), colour 6 (ARGB), frame 4 (int16).
// The reader checks every count and offset against the file's length (a
// track needs at least one key); a damaged file is refused whole. Keys stay
// in the file's bytes and are read where they lie, so records may share them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "misc/vectors.h"
#include "scene/particle_animators.h"

namespace NGScene
{
constexpr int32_t PARTICLE_FILE_HEADER = 16;
constexpr int32_t PARTICLE_FILE_RECORD = 34;
constexpr int32_t PARTICLE_KEY_SIZES[5] = {14, 6, 10, 6, 4};

enum EParticleTrack : int32_t
{
	TRACK_POSITION = 0,
	TRACK_ROTATION = 1,
	TRACK_SIZE = 2,
	TRACK_COLOUR = 3,
	TRACK_FRAME = 4,
};

// The keys of one track of one record: where they start in the file's bytes.
struct STrackKeys
{
	uint32_t offset = 0;
	uint32_t count = 0;
};

struct SParticleRecord
{
	int16_t birth = 0;
	int16_t death = 0;
	STrackKeys tracks[5];
};

// The particle description built from a file; shared by every effect that
// plays it, never saved.
class CParticleFile : public CParticlesInfo
{
	OBJECT_NOCOPY_METHODS(CParticleFile);

public:
	int32_t headerWord = 0;
	float duration = 0;
	float ticksPerSecond = 0;
	std::vector<SParticleRecord> records;
	std::vector<uint8_t> bytes;

	int32_t GetCount() const { return static_cast<int32_t>(records.size()); }
	// The address of key k of a track (checked when the file was read).
	const uint8_t *GetKey(const SParticleRecord &record, int32_t kind, uint32_t k) const
	{
		return bytes.data() + record.tracks[kind].offset + size_t(k) * PARTICLE_KEY_SIZES[kind];
	}
};

// Fills file from the bytes; false with the reason in error when damaged.
bool ReadParticleFile(const uint8_t *data, size_t size, CParticleFile *file, std::string *error);
} // namespace NGScene
