#pragma once
// Skinning on the processor: positions moved by one matrix or blended over up
// to four bones, and packed normals rotated by a compact 16-bit fixed-point
// copy of the bone matrices. The fast paths give the results of the plain
// paths apart from float rounding (positions) and exactly (normals).
#include <cstdint>

#include "misc/matrix.h"
#include "misc/nstl/vector.h"

#include "gfx/mesh_types.h"

namespace NGfx
{
// The 3x3 part of a matrix times 2048 as int16, in three quadruples whose
// element 0 works on z, 1 on y and 2 on x; element 3 is always 0.
struct SCompactTransformer
{
	int16_t q[3][4] = {};
};
static_assert(sizeof(SCompactTransformer) == 24);
} // namespace NGfx

namespace NGScene
{
// The bias subtracted from the unpacked bytes: (b - 128) * 256 per lane.
struct SNormalBias
{
	uint16_t lanes[4] = {0x8000, 0x8000, 0x8000, 0};
};

void MakeCompactTransform(const SHMatrix &matrix, NGfx::SCompactTransformer *out);
// From the inverse of a placement: the normal matrix of that placement.
void MakeCompactTransformTransposed(const SHMatrix &matrix, NGfx::SCompactTransformer *out);

uint32_t RotateNormal1(uint32_t normal, const SNormalBias &bias, const NGfx::SCompactTransformer &a);
uint32_t RotateNormal2(uint32_t normal, const SNormalBias &bias, const NGfx::SCompactTransformer &a, int weightA,
	const NGfx::SCompactTransformer &b, int weightB);
uint32_t RotateNormal3(uint32_t normal, const SNormalBias &bias, const NGfx::SCompactTransformer &a, int weightA,
	const NGfx::SCompactTransformer &b, int weightB, const NGfx::SCompactTransformer &c, int weightC);

// One normal of a skinned vertex: one, two or three bones by its byte weights
// (a fourth bone never moves normals).
uint32_t SkinNormal(uint32_t normal, const SPackedSkin &skin, const NGfx::SCompactTransformer *transforms);
// Every normal by its skin record; the vector path when the processor has it.
void SkinNormals(const SPackedSkin *skins, const uint32_t *normals, uint32_t *out, int count,
	const NGfx::SCompactTransformer *transforms);

// out[i] = M * (positions[i], 1) with rows 0 to 2 of M.
void TransformPositions(const SHMatrix &matrix, const CVec3 *positions, CVec3 *out, int count);
// Blends every position over its bones (see SkinPosition for the rule).
void SkinPositions(const SPackedSkin *skins, const CVec3 *positions, CVec3 *out, int count, const SHMatrix *bones);

// The plain paths, for the fast paths' tests and the benchmark.
namespace NPlain
{
CVec3 SkinPosition(const SPackedSkin &skin, const CVec3 &position, const SHMatrix *bones);
void TransformPositions(const SHMatrix &matrix, const CVec3 *positions, CVec3 *out, int count);
void SkinPositions(const SPackedSkin *skins, const CVec3 *positions, CVec3 *out, int count, const SHMatrix *bones);
void SkinNormals(const SPackedSkin *skins, const uint32_t *normals, uint32_t *out, int count,
	const NGfx::SCompactTransformer *transforms);
} // namespace NPlain
} // namespace NGScene
