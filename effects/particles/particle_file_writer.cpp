/*
 * Builds the bytes of a particle file in one growing buffer. WriteParticleFile first sizes it for
 * the header and all records and fills those in place with Put, while WriteTrack appends each
 * track's keys at the end. ReadParticleFile reads the same layout back.
 */
#include "effects/particles/particle_file_writer.h"

#include <cstring>

#include "effects/particles/particle_file.h"

namespace NGScene
{
namespace
{
// Never grows the buffer: the range written must already exist.
template <class T> void Put(std::vector<uint8_t> *out, size_t at, const T &value) { std::memcpy(out->data() + at, &value, sizeof(T)); }
template <class T> void Append(std::vector<uint8_t> *out, const T &value)
{
	out->resize(out->size() + sizeof(T));
	Put(out, out->size() - sizeof(T), value);
}

void AppendValue(std::vector<uint8_t> *out, const CVec3 &v)
{
	Append(out, v.x);
	Append(out, v.y);
	Append(out, v.z);
}
void AppendValue(std::vector<uint8_t> *out, const CVec2 &v)
{
	Append(out, v.x);
	Append(out, v.y);
}
template <class T> void AppendValue(std::vector<uint8_t> *out, const T &v) { Append(out, v); }

// Appends the keys and fills the track's count and offset (from byte 4).
template <class T> void WriteTrack(std::vector<uint8_t> *out, size_t trackAt, const std::vector<std::pair<int16_t, T>> &keys)
{
	Put(out, trackAt, static_cast<uint16_t>(keys.size()));
	// Taken before any key is appended, so it points at the first one: with one particle the first
	// track starts at 16 + 34 = 50 and stores 46.
	Put(out, trackAt + 2, static_cast<uint32_t>(out->size() - 4));
	for (const auto &key : keys)
	{
		Append(out, key.first);
		AppendValue(out, key.second);
	}
}
} // namespace

std::vector<uint8_t> WriteParticleFile(const SParticleFileSource &source)
{
	std::vector<uint8_t> out(size_t(PARTICLE_FILE_HEADER) + source.particles.size() * PARTICLE_FILE_RECORD, 0);
	Put(&out, 0, source.headerWord);
	Put(&out, 4, source.duration);
	Put(&out, 8, source.ticksPerSecond);
	Put(&out, 12, static_cast<int32_t>(source.particles.size()));
	for (size_t i = 0; i < source.particles.size(); ++i)
	{
		const SParticleSource &p = source.particles[i];
		const size_t at = size_t(PARTICLE_FILE_HEADER) + i * PARTICLE_FILE_RECORD;
		Put(&out, at, p.birth);
		Put(&out, at + 2, p.death);
		// Track entries lie 6 bytes apart from byte 4, in the order of EParticleTrack; an empty
		// list gives a count of 0, which ReadParticleFile refuses.
		WriteTrack(&out, at + 4, p.positions);
		WriteTrack(&out, at + 10, p.rotations);
		WriteTrack(&out, at + 16, p.sizes);
		WriteTrack(&out, at + 22, p.colours);
		WriteTrack(&out, at + 28, p.frames);
	}
	return out;
}
} // namespace NGScene
