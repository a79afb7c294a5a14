#include "effects/particles/particle_tracks.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace NGScene
{
namespace
{
template <class T> T Read(const uint8_t *at)
{
	T value;
	std::memcpy(&value, at, sizeof(T));
	return value;
}

int16_t Tick(const CParticleFile &file, const SParticleRecord &record, int32_t kind, uint32_t k) { return Read<int16_t>(file.GetKey(record, kind, k)); }

// Rounds to the nearest integer, halves to even (adding and taking away
// 1.5 x 2^52 leaves exactly that in the default rounding mode); values past
// 2^50 (and NaN) give 0 rather than undefined behaviour.
int64_t RoundEven(double x)
{
	if (!(std::fabs(x) < 1e15))
		return 0;
	constexpr double MAGIC = 6755399441055744.0;
	return static_cast<int64_t>((x + MAGIC) - MAGIC);
}

template <class T> T Lerp(const T &lo, const T &hi, float f) { return lo * (1 - f) + hi * f; }

// 1023 entries so that index 511 + 129 and its neighbour stay inside.
const std::array<float, 1023> &SineTable()
{
	static const std::array<float, 1023> table = [] {
		std::array<float, 1023> t{};
		for (size_t i = 0; i < t.size(); ++i)
			t[i] = static_cast<float>(std::sin(double(i) * 2.0 * 3.14159265358979323846 / 512.0));
		return t;
	}();
	return table;
}

int32_t Weight(double w) { return static_cast<int32_t>(std::clamp<int64_t>(RoundEven(w), -32768, 32767)); }
} // namespace

STrackPlace FindTrackPlace(const CParticleFile &file, const SParticleRecord &record, int32_t kind, float a)
{
	STrackPlace place;
	const uint32_t count = record.tracks[kind].count;
	if (count <= 1)
		return place;
	place.single = false;
	uint32_t lo = 0, hi = count - 1;
	// With two keys there is nothing to search.
	const int64_t c = count > 2 ? RoundEven(double(a) - 0.5) : 0;
	while (hi - lo > 1)
	{
		const uint32_t mid = (lo + hi) / 2;
		if (Tick(file, record, kind, mid) > c)
			hi = mid;
		else
			lo = mid;
	}
	place.lo = lo;
	place.hi = hi;
	const float tickLo = Tick(file, record, kind, lo);
	const float tickHi = Tick(file, record, kind, hi);
	place.f = (a - tickLo) / (tickHi - tickLo);
	return place;
}

CVec3 EvaluatePosition(const CParticleFile &file, const SParticleRecord &record, float a)
{
	const STrackPlace p = FindTrackPlace(file, record, TRACK_POSITION, a);
	auto value = [&](uint32_t k) {
		const uint8_t *at = file.GetKey(record, TRACK_POSITION, k) + 2;
		return CVec3(Read<float>(at), Read<float>(at + 4), Read<float>(at + 8));
	};
	return p.single ? value(0) : Lerp(value(p.lo), value(p.hi), p.f);
}

float EvaluateRotation(const CParticleFile &file, const SParticleRecord &record, float a)
{
	const STrackPlace p = FindTrackPlace(file, record, TRACK_ROTATION, a);
	auto value = [&](uint32_t k) { return Read<float>(file.GetKey(record, TRACK_ROTATION, k) + 2); };
	return p.single ? value(0) : Lerp(value(p.lo), value(p.hi), p.f);
}

CVec2 EvaluateSize(const CParticleFile &file, const SParticleRecord &record, float a)
{
	const STrackPlace p = FindTrackPlace(file, record, TRACK_SIZE, a);
	auto value = [&](uint32_t k) {
		const uint8_t *at = file.GetKey(record, TRACK_SIZE, k) + 2;
		return CVec2(Read<float>(at), Read<float>(at + 4));
	};
	return p.single ? value(0) : Lerp(value(p.lo), value(p.hi), p.f);
}

int16_t EvaluateFrame(const CParticleFile &file, const SParticleRecord &record, float a)
{
	// The frame of the key below: the last key only closes the last interval.
	const STrackPlace p = FindTrackPlace(file, record, TRACK_FRAME, a);
	return Read<int16_t>(file.GetKey(record, TRACK_FRAME, p.lo) + 2);
}

uint32_t EvaluateColour(const CParticleFile &file, const SParticleRecord &record, float a, float light)
{
	const STrackPlace p = FindTrackPlace(file, record, TRACK_COLOUR, a);
	const uint32_t lo = Read<uint32_t>(file.GetKey(record, TRACK_COLOUR, p.lo) + 2);
	const uint32_t hi = Read<uint32_t>(file.GetKey(record, TRACK_COLOUR, p.hi) + 2);
	return MixParticleColours(lo, hi, p.f, light, p.single);
}

uint32_t MixParticleColours(uint32_t lo, uint32_t hi, float f, float light, bool single)
{
	const int32_t whole = Weight(double(light) * 16384.0);
	const int32_t wLo = single ? whole : Weight(double(light) * (1.0 - double(f)) * 16384.0);
	// The weights are 16-bit; past the last key (f > 1) the second one can
	// outgrow that: it saturates rather than wrapping to a dark colour.
	const int32_t wHi = single ? 0 : std::clamp(whole - wLo, -32768, 32767);
	uint32_t result = 0;
	for (int shift = 0; shift < 32; shift += 8)
	{
		const int32_t xLo = static_cast<int32_t>(((lo >> shift) & 255) * 257) >> 2;
		const int32_t xHi = static_cast<int32_t>(((hi >> shift) & 255) * 257) >> 2;
		const int32_t m = ((xLo * wLo) >> 16) + ((xHi * wHi) >> 16);
		// The sum saturates to a byte either way.
		result |= uint32_t(std::clamp(m >> 4, 0, 255)) << shift;
	}
	return result;
}

void TableSinCos(float radians, float *sine, float *cosine)
{
	const std::array<float, 1023> &t = SineTable();
	const float x = radians * 81.48733f;
	const int64_t e = RoundEven(double(x) - 0.5);
	const size_t k = size_t(e & 511);
	const float q = x - static_cast<float>(e);
	*sine = t[k] + q * (t[k + 1] - t[k]);
	*cosine = t[k + 128] + q * (t[k + 129] - t[k + 128]);
}
} // namespace NGScene
