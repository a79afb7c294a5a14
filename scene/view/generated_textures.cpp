/*
 * Builds small lookup textures in memory and keeps one of each in holders at file level. A getter
 * returns the held texture while it is valid; otherwise the texels are computed or filled in as
 * ARGB words, copied row by row into a locked level, and the new texture takes the holder's place.
 * The fog table also keeps the parameters it was built from and is built again when a request
 * differs from them. Holders and dither state are shared by all callers without a lock, so calls
 * must not overlap.
 */
#include "scene/view/generated_textures.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "gfx/texture_format_kind.h"
#include "gfx/texture_lock.h"
#include "misc/vectors.h"

namespace NGScene
{
namespace
{
// BuildFogTable's steps are 25/256 and 500/256, so another size here also changes the heights and
// distances the table spans.
constexpr int32_t FOG_SIZE = 256;

// 0..1, NaN as 0.
float Saturate(float v) { return v > 0 ? (v < 1 ? v : 1.0f) : 0.0f; }
uint32_t ToByte(float v) { return static_cast<uint32_t>(std::lround(Saturate(v / 255.0f) * 255.0f)); }

// The integral of the height fog's density up to v.
float HeightIntegral(float v, float top, float low, float range)
{
	// The density is 2 up to low and falls linearly to 0 at top, so above top nothing more is
	// added. The pieces meet: u = 0 gives 0 at low, u = 1 gives range at top.
	if (v > top)
		return range;
	if (v < low)
		return 2.0f * (v - low);
	const float u = (v - low) / range;
	return range * u * (2.0f - u);
}

uint32_t FogTexel(const SFogParameters &fog, float z, float s)
{
	const float *F = fog.f;
	// Pulls low just under the top when F[15] is at or above it, so that HeightIntegral has a
	// range to divide by.
	const float low = std::min(F[4] - 0.0001f, F[15]);
	const float range = F[4] - low;
	float e = F[9] - z;
	if (std::fabs(e) < 0.0001f)
		e = 0.0001f;
	// The mean density between the eye's height and z, times the distance s.
	const float A = std::fabs(HeightIntegral(z, F[4], low, range) - HeightIntegral(F[9], F[4], low, range)) * F[5] * s / std::fabs(e);
	float B = 0;
	// With F[0] = 100 and F[14] = 50, a distance of 250 gives 1 - 2^-2 = 0.75. A halving distance
	// of zero or less means full fog right behind the start.
	if (s - F[14] > 0)
		B = F[0] > 0 ? 1.0f - std::exp2(-(s - F[14]) / F[0]) : 1.0f;
	const float a = Saturate(A);
	const float b = Saturate(B);
	// The height fog keeps only what the distance fog leaves, and the colours are stored already
	// multiplied by these shares. With a = b = 0.5, k is 0.25 and the alpha 0.75.
	const float k = (1 - b) * a;
	const uint32_t red = ToByte((F[1] * b + F[6] * k) * 255.0f);
	const uint32_t green = ToByte((F[2] * b + F[7] * k) * 255.0f);
	const uint32_t blue = ToByte((F[3] * b + F[8] * k) * 255.0f);
	const uint32_t alpha = ToByte((a + b - a * b) * 255.0f);
	return (alpha << 24) | (red << 16) | (green << 8) | blue;
}

// Faces 0 to 2 look along +x, +y and +z, 3 to 5 along -x, -y and -z. The same number goes to the
// cube's Lock, so both must mean the same face.
CVec3 CubeDirection(int32_t face, float a, float b)
{
	switch (face)
	{
	case 0: return CVec3(1, -b, -a);
	case 1: return CVec3(a, 1, b);
	case 2: return CVec3(a, -b, 1);
	case 3: return CVec3(-1, -b, a);
	case 4: return CVec3(a, -1, -b);
	default: return CVec3(-a, -b, -1);
	}
}

float Dither(uint32_t *state)
{
	*state = *state * 8923457u + 4937852u;
	return static_cast<float>((*state >> 8) & 0xFFFFu) / 65535.0f;
}

// Writes ARGB texels into a locked level, row by row.
void WriteRows(NGfx::I2DBufferLock *lock, const std::vector<uint32_t> &texels, int32_t width, int32_t height)
{
	if (!lock || !lock->GetData())
		return;
	uint8_t *row = static_cast<uint8_t *>(lock->GetData());
	// The target steps by the pitch, which may be larger than the width * 4 bytes copied.
	for (int32_t y = 0; y < height; ++y, row += lock->GetPitch())
		std::memcpy(row, texels.data() + static_cast<size_t>(y) * width, static_cast<size_t>(width) * 4);
}

NGfx::CTexture *MakeFilled(CObj<NGfx::CTexture> *holder, const std::vector<uint32_t> &texels, int32_t width, int32_t height)
{
	*holder = NGfx::MakeTexture(width, height, 1, NGfx::TFK_A8R8G8B8, NGfx::TEXTURE_MANAGED, 1);
	if (IsValid(*holder))
	{
		std::unique_ptr<NGfx::I2DBufferLock> lock((*holder)->Lock(0, NGfx::LOCK_WRITE));
		WriteRows(lock.get(), texels, width, height);
	}
	return holder->GetPtr();
}

CObj<NGfx::CTexture> noShadow;
CObj<NGfx::CTexture> white;
CObj<NGfx::CTexture> noCaster;
CObj<NGfx::CCubeTexture> normalisationCube;
uint32_t normalisationState = NORMALISATION_DITHER_START;
CObj<NGfx::CTexture> fogTable;
SFogParameters fogTableRecord;
} // namespace

bool IsSameFogTable(const SFogParameters &a, const SFogParameters &b)
{
	for (int i : {0, 1, 2, 3, 4, 5, 6, 7, 8, 14, 15})
		if (a.f[i] != b.f[i])
			return false;
	return std::fabs(a.f[9] - b.f[9]) < 0.1f;
}

std::vector<uint32_t> BuildFogTable(const SFogParameters &fog)
{
	std::vector<uint32_t> texels(FOG_SIZE * FOG_SIZE);
	for (int32_t y = 0; y < FOG_SIZE; ++y)
		for (int32_t x = 0; x < FOG_SIZE; ++x)
			texels[y * FOG_SIZE + x] = FogTexel(fog, x * 0.09765625f, y * 1.953125f);
	return texels;
}

std::vector<uint32_t> BuildNormalisationFace(int32_t face, uint32_t *state)
{
	const int32_t n = NORMALISATION_CUBE_SIZE;
	std::vector<uint32_t> texels(n * n);
	for (int32_t y = 0; y < n; ++y)
		for (int32_t x = 0; x < n; ++x)
		{
			// 127 is the face size less one: texel 0 gives -1 and texel 127 gives 1, so the outer
			// texels lie on the cube's edges.
			const float a = x * 2.0f / 127.0f - 1.0f;
			const float b = y * 2.0f / 127.0f - 1.0f;
			CVec3 d = CubeDirection(face, a, b);
			const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
			d = CVec3(d.x / length, d.y / length, d.z / length);
			uint32_t rgb[3];
			const float components[3] = {d.x, d.y, d.z};
			for (int c = 0; c < 3; ++c)
			{
				// A component of 0 lands on 127 and 1 on 254, each with up to half a step of
				// noise; -1 can round to -1, hence the clamp. Each component draws once, so the
				// loop order is part of the result.
				const float value = (components[c] + 1.0f) * 127.0f + Dither(state) - 0.5f;
				rgb[c] = static_cast<uint32_t>(std::clamp(std::lround(value), 0L, 255L));
			}
			// A z of 0.9 gives 110 and 0.5 only 1.
			const uint32_t alpha = d.z > 0 ? static_cast<uint32_t>(std::lround(255.0 * std::pow(static_cast<double>(d.z), 8.0))) : 0;
			texels[y * n + x] = (alpha << 24) | (rgb[0] << 16) | (rgb[1] << 8) | rgb[2];
		}
	return texels;
}

NGfx::CTexture *GetNoShadowTexture()
{
	if (!IsValid(noShadow))
		MakeFilled(&noShadow, {0x00000000u}, 1, 1);
	return noShadow.GetPtr();
}

NGfx::CTexture *GetNoCasterTexture()
{
	if (!IsValid(noCaster))
		MakeFilled(&noCaster, {0x00FFFFFFu}, 1, 1);
	return noCaster.GetPtr();
}

NGfx::CTexture *GetWhiteTexture()
{
	if (!IsValid(white))
		MakeFilled(&white, {0xFFFFFFFFu}, 1, 1);
	return white.GetPtr();
}

NGfx::CCubeTexture *GetNormalisationCube()
{
	if (IsValid(normalisationCube))
		return normalisationCube.GetPtr();
	normalisationCube = NGfx::MakeCubeTexture(NORMALISATION_CUBE_SIZE, 1, NGfx::TFK_A8R8G8B8, false);
	if (!IsValid(normalisationCube))
		return nullptr;
	for (int32_t face = 0; face < 6; ++face)
	{
		const std::vector<uint32_t> texels = BuildNormalisationFace(face, &normalisationState);
		std::unique_ptr<NGfx::I2DBufferLock> lock(normalisationCube->Lock(face, 0, NGfx::LOCK_WRITE));
		WriteRows(lock.get(), texels, NORMALISATION_CUBE_SIZE, NORMALISATION_CUBE_SIZE);
	}
	return normalisationCube.GetPtr();
}

NGfx::CTexture *GetFogTable(const SFogParameters &fog)
{
	if (IsValid(fogTable) && IsSameFogTable(fogTableRecord, fog))
		return fogTable.GetPtr();
	// The record changes only with a rebuild, so small moves of the eye add up against the built
	// table until they reach 0.1.
	fogTableRecord = fog;
	return MakeFilled(&fogTable, BuildFogTable(fog), FOG_SIZE, FOG_SIZE);
}
} // namespace NGScene
