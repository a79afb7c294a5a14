/*
 * Decodes a particle file into a CParticleFile, checking each size before the bytes it covers are
 * read. The header gives the record count, the records give the tracks, and the whole input is
 * copied last, because GetKey later reads keys from that copy. On failure the target may be partly
 * filled, so the caller has to discard it.
 */
#include "effects/particles/particle_file.h"

#include <cmath>
#include <cstring>

namespace NGScene
{
namespace
{
// Copies instead of casting the pointer: 34-byte records and 6-byte track entries leave fields at
// unaligned addresses.
template <class T> T Read(const uint8_t *at)
{
	T value;
	std::memcpy(&value, at, sizeof(T));
	return value;
}

const char *const TRACK_NAMES[5] = {"position", "rotation", "size", "colour", "texture-frame"};
} // namespace

bool ReadParticleFile(const uint8_t *data, size_t size, CParticleFile *file, std::string *error)
{
	if (!data || size < size_t(PARTICLE_FILE_HEADER))
	{
		*error = "shorter than the 16-byte header";
		return false;
	}
	file->headerWord = Read<int32_t>(data);
	file->duration = Read<float>(data + 4);
	file->ticksPerSecond = Read<float>(data + 8);
	const int32_t count = Read<int32_t>(data + 12);
	if (!std::isfinite(file->duration) || !std::isfinite(file->ticksPerSecond))
	{
		*error = "the duration or the ticks per second is not a number";
		return false;
	}
	// The sum is made in 64 bits so that a large count cannot wrap; two records need 16 + 2 * 34 =
	// 84 bytes.
	if (count < 0 || uint64_t(PARTICLE_FILE_HEADER) + uint64_t(count) * PARTICLE_FILE_RECORD > size)
	{
		*error = "the particle count " + std::to_string(count) + " does not fit in the file";
		return false;
	}
	file->records.assign(size_t(count), SParticleRecord());
	for (int32_t i = 0; i < count; ++i)
	{
		const uint8_t *at = data + PARTICLE_FILE_HEADER + size_t(i) * PARTICLE_FILE_RECORD;
		SParticleRecord &record = file->records[size_t(i)];
		record.birth = Read<int16_t>(at);
		record.death = Read<int16_t>(at + 2);
		for (int32_t kind = 0; kind < 5; ++kind)
		{
			const uint8_t *track = at + 4 + kind * 6;
			const uint32_t keys = Read<uint16_t>(track);
			// Offsets count from byte 4 of the file.
			const uint64_t offset = 4 + uint64_t(Read<uint32_t>(track + 2));
			const char *fault = nullptr;
			if (keys == 0)
				fault = "has no keys";
			else if (offset + uint64_t(keys) * uint64_t(PARTICLE_KEY_SIZES[kind]) > size)
				fault = "has keys outside the file";
			if (fault)
			{
				*error = "particle " + std::to_string(i) + ": the " + TRACK_NAMES[kind] + " track " + fault;
				return false;
			}
			record.tracks[kind].offset = static_cast<uint32_t>(offset);
			record.tracks[kind].count = keys;
		}
	}
	file->bytes.assign(data, data + size);
	return true;
}
} // namespace NGScene
