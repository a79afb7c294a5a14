/*
 * Moves skinned positions through float bone matrices and turns packed normals through 16-bit
 * fixed-point copies of them. A position blends up to four bones and a normal up to three, both
 * chosen by the byte weights of the skin record. The compact copies must be made first; a normal
 * is then unpacked into lanes, rotated per bone, weighted, summed, renormalised through a table
 * and repacked. The batch functions take the SSE2 route when the build and HasSSE allow it, and
 * NPlain otherwise. Both normal routes run the same integer steps in the same order, which keeps
 * their results identical.
 */
#include "scene/animation/skinning.h"

#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "scene/scene_registration.h"
#include "scene/vertex_lighting.h"

namespace NGScene
{
namespace
{
// Rounds to 1/2048 steps, so 1.0 becomes 2048 and the range is about -16 to 16. Clamping comes
// before the cast because converting an out-of-range float to an integer is undefined.
int16_t Fixed(float value)
{
	const float scaled = std::nearbyint(value * 2048.0f);
	// Written as a negated comparison so that NaN, which fails every comparison, also ends here as
	// -32768.
	if (!(scaled > -32768.0f))
		return -32768;
	if (scaled > 32767.0f)
		return 32767;
	return static_cast<int16_t>(scaled);
}

// Four signed 16-bit lanes with the wrapping and saturating operations the
// fixed-point normal arithmetic is defined by.
struct SLanes
{
	int16_t l[4] = {0, 0, 0, 0};
};

// Keeps the low 16 bits, as the vector shifts and subtractions do; Saturate matches _mm_adds_epi16
// and MulHigh matches _mm_mulhi_epi16. Swapping one for another would make the two normal routes
// differ.
int16_t Wrap(int32_t value) { return static_cast<int16_t>(static_cast<uint16_t>(value)); }
int16_t Saturate(int32_t value) { return static_cast<int16_t>(value < -32768 ? -32768 : (value > 32767 ? 32767 : value)); }
int16_t MulHigh(int16_t a, int16_t b) { return static_cast<int16_t>((int32_t(a) * int32_t(b)) >> 16); }

// Puts each of the low three bytes in the high half of a lane and removes the bias: 0x80 gives 0,
// 0xFF gives 32512 and 0 gives -32768. Byte 0 is z, byte 1 is y and byte 2 is x; the top byte does
// not take part.
SLanes Unpack(uint32_t normal, const SNormalBias &bias)
{
	SLanes v;
	for (int k = 0; k < 3; ++k)
		v.l[k] = Wrap(int32_t(((normal >> (8 * k)) & 0xFF) << 8) - bias.lanes[k]);
	v.l[3] = Wrap(-int32_t(bias.lanes[3]));
	return v;
}

// Step 2 of the rotation: the sum of the three lane products.
SLanes Rotate(const SLanes &v, const NGfx::SCompactTransformer &t)
{
	const int16_t vz = v.l[0], vy = v.l[1], vx = v.l[2], v3 = v.l[3];
	const int16_t s0[4] = {vz, vy, vx, v3};
	const int16_t s1[4] = {vx, vz, vy, v3};
	const int16_t s2[4] = {vy, vx, vz, v3};
	SLanes sum;
	for (int k = 0; k < 4; ++k)
	{
		// The high half of the product divides by 65536, so a matrix element of 1.0 (2048) scales
		// a lane by 1/32: 32512 becomes 1016. Finish and Weighted shift left to win back part of
		// that scale.
		const int16_t p = Saturate(int32_t(MulHigh(s0[k], t.q[0][k])) + MulHigh(s1[k], t.q[1][k]));
		sum.l[k] = Saturate(int32_t(p) + MulHigh(s2[k], t.q[2][k]));
	}
	return sum;
}

// Steps 3 to 5: scale up, renormalise through the table and repack.
uint32_t Finish(SLanes s, uint32_t normal)
{
	for (int k = 0; k < 4; ++k)
		s.l[k] = Wrap(int32_t(uint16_t(s.l[k])) << 3);
	uint32_t e = 0;
	// The sum is unsigned because three lanes at full scale reach 3 x 2^30, beyond int32_t. The
	// fourth lane is 0 with the default bias, so the table index e >> 18 is at most 12288. For the
	// lane value 1016, the shift gives 8128 and the index is 252.
	for (int k = 0; k < 4; ++k)
		e += static_cast<uint32_t>(int32_t(s.l[k]) * int32_t(s.l[k]));
	const int16_t t = GetInverseSqrtTable()[e >> 18];
	uint32_t out = normal & 0xFF000000u;
	for (int k = 0; k < 3; ++k)
	{
		const int16_t scaled = Wrap(int32_t(uint16_t(MulHigh(s.l[k], t))) << 5);
		// Adding 0x8000 restores the bias and 0x80 rounds to the nearest byte before the low half
		// is dropped: 0 packs to 0x80 and 0x7F00 to 0xFF.
		const uint16_t biased = static_cast<uint16_t>(uint16_t(scaled) + 0x8080);
		out |= uint32_t(biased >> 8) << (8 * k);
	}
	return out;
}

// A rotated normal scaled by its byte weight: (s << 4) times weight x 64, high half.
SLanes Weighted(SLanes s, int weight)
{
	const int16_t ramp = static_cast<int16_t>(64 * weight);
	for (int k = 0; k < 4; ++k)
		s.l[k] = MulHigh(Wrap(int32_t(uint16_t(s.l[k])) << 4), ramp);
	return s;
}

SLanes AddSaturated(const SLanes &a, const SLanes &b)
{
	SLanes r;
	for (int k = 0; k < 4; ++k)
		r.l[k] = Saturate(int32_t(a.l[k]) + b.l[k]);
	return r;
}

// Adds to acc without clearing it, so the caller starts from zeros. The weight scales the
// translation too, which makes the sum equal to one transform by the blended matrix.
void PointTransform(const SHMatrix &m, const CVec3 &p, float w, float *acc)
{
	for (int r = 0; r < 3; ++r)
		acc[r] += w * (m.m[r][0] * p.x + m.m[r][1] * p.y + m.m[r][2] * p.z + m.m[r][3]);
}

CVec3 MatrixPoint(const SHMatrix &m, const CVec3 &p)
{
	return CVec3(m.m[0][0] * p.x + m.m[0][1] * p.y + m.m[0][2] * p.z + m.m[0][3],
		m.m[1][0] * p.x + m.m[1][1] * p.y + m.m[1][2] * p.z + m.m[1][3],
		m.m[2][0] * p.x + m.m[2][1] * p.y + m.m[2][2] * p.z + m.m[2][3]);
}

// How many bones of a record move its position: 1 when the second byte
// weight is 0, else two, three with a third byte weight, four with a fourth after a third.
int PositionBoneCount(const SPackedSkin &skin)
{
	// The byte weights decide how many bones count, while the float weights do the scaling. A zero
	// ends the list, so a later nonzero weight is not looked at.
	if (skin.byteWeights[1] == 0)
		return 1;
	if (skin.byteWeights[2] == 0)
		return 2;
	return skin.byteWeights[3] == 0 ? 3 : 4;
}

#if defined(__SSE2__)
// Rows 0 to 2 of the bone matrices blended by weight, each times the
// position (x, y, z, 1): the three results are the sums across the lanes
// of *a, *b and *c, each taken as (lane 0 + lane 1) + (lane 2 + lane 3).
inline void BlendRowsTimesPoint(const SPackedSkin &skin, __m128 point, const SHMatrix *bones, __m128 *a, __m128 *b, __m128 *c)
{
	const int count = PositionBoneCount(skin);
	const SHMatrix &m0 = bones[skin.bones[0]];
	__m128 r0, r1, r2;
	if (count == 1)
	{
		// A single bone is taken whole, without reading its float weight. These loads need 16-byte
		// aligned matrices, which SkinPositions checks before it comes here.
		r0 = _mm_load_ps(m0.m[0]);
		r1 = _mm_load_ps(m0.m[1]);
		r2 = _mm_load_ps(m0.m[2]);
	}
	else
	{
		__m128 w = _mm_set1_ps(skin.weights[0]);
		r0 = _mm_mul_ps(w, _mm_load_ps(m0.m[0]));
		r1 = _mm_mul_ps(w, _mm_load_ps(m0.m[1]));
		r2 = _mm_mul_ps(w, _mm_load_ps(m0.m[2]));
		for (int k = 1; k < count; ++k)
		{
			const SHMatrix &m = bones[skin.bones[k]];
			w = _mm_set1_ps(skin.weights[k]);
			r0 = _mm_add_ps(r0, _mm_mul_ps(w, _mm_load_ps(m.m[0])));
			r1 = _mm_add_ps(r1, _mm_mul_ps(w, _mm_load_ps(m.m[1])));
			r2 = _mm_add_ps(r2, _mm_mul_ps(w, _mm_load_ps(m.m[2])));
		}
	}
	*a = _mm_mul_ps(r0, point);
	*b = _mm_mul_ps(r1, point);
	*c = _mm_mul_ps(r2, point);
}

// The sums across the lanes of four vectors, each (lane 0 + lane 1) + (lane 2 + lane 3), in lanes 0 to 3.
inline __m128 SumAcross4(__m128 a, __m128 b, __m128 c, __m128 d)
{
	// This is a 4x4 transpose followed by additions: the first pair of moves yields (a0, b0, c0,
	// d0) and (a1, b1, c1, d1), the second pair yields lanes 2 and 3.
	const __m128 ab0 = _mm_unpacklo_ps(a, b), ab1 = _mm_unpackhi_ps(a, b);
	const __m128 cd0 = _mm_unpacklo_ps(c, d), cd1 = _mm_unpackhi_ps(c, d);
	return _mm_add_ps(_mm_add_ps(_mm_movelh_ps(ab0, cd0), _mm_movehl_ps(cd0, ab0)),
		_mm_add_ps(_mm_movelh_ps(ab1, cd1), _mm_movehl_ps(cd1, ab1)));
}

// (x, y, z, 1) from the first three lanes of v.
inline __m128 WithOne(__m128 v)
{
	// A four-float load of a point also picks up a neighbouring float in lane 3. The mask clears
	// it, so that OR can put in the exact bits of 1.0.
	const __m128 xyz = _mm_castsi128_ps(_mm_setr_epi32(-1, -1, -1, 0));
	return _mm_or_ps(_mm_and_ps(v, xyz), _mm_setr_ps(0, 0, 0, 1.0f));
}

inline __m128 SkinPositionVector(const SPackedSkin &skin, const CVec3 &p, const SHMatrix *bones)
{
	__m128 a, b, c;
	BlendRowsTimesPoint(skin, _mm_setr_ps(p.x, p.y, p.z, 1.0f), bones, &a, &b, &c);
	return SumAcross4(a, b, c, _mm_setzero_ps());
}

inline void StorePoint(__m128 v, CVec3 *out)
{
	// Writes 8 bytes and then 4, exactly one CVec3; a full 16-byte store would run into the next
	// point or past the end of the array.
	_mm_storel_pi(reinterpret_cast<__m64 *>(&out->x), v);
	_mm_store_ss(&out->z, _mm_movehl_ps(v, v));
}

// The fixed-point normal rotation on the vector unit: lanes 0 to 3 of one register.
inline __m128i RotateVector(__m128i v, const NGfx::SCompactTransformer &t)
{
	const __m128i q0 = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(t.q[0]));
	const __m128i q1 = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(t.q[1]));
	const __m128i q2 = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(t.q[2]));
	// v = (vz, vy, vx, v3): (vx, vz, vy, v3) and (vy, vx, vz, v3).
	const __m128i s1 = _mm_shufflelo_epi16(v, _MM_SHUFFLE(3, 1, 0, 2));
	const __m128i s2 = _mm_shufflelo_epi16(v, _MM_SHUFFLE(3, 0, 2, 1));
	const __m128i p = _mm_adds_epi16(_mm_mulhi_epi16(v, q0), _mm_mulhi_epi16(s1, q1));
	return _mm_adds_epi16(p, _mm_mulhi_epi16(s2, q2));
}

inline __m128i UnpackVector(uint32_t normal, __m128i bias)
{
	// Clearing the top byte leaves lane 3 at 0. Interleaving with zeros below the bytes multiplies
	// them by 256, as Unpack does with its shift.
	const __m128i bytes = _mm_cvtsi32_si128(static_cast<int>(normal & 0x00FFFFFFu));
	return _mm_sub_epi16(_mm_unpacklo_epi8(_mm_setzero_si128(), bytes), bias);
}

inline __m128i WeightedVector(__m128i s, int weight)
{
	return _mm_mulhi_epi16(_mm_slli_epi16(s, 4), _mm_set1_epi16(static_cast<int16_t>(64 * weight)));
}

inline uint32_t FinishVector(__m128i s, uint32_t normal, const int16_t *table)
{
	s = _mm_slli_epi16(s, 3);
	// The multiply-add gives two 32-bit sums, lanes 0 + 1 and 2 + 3. Two lanes of -32768 give
	// 2^31, which is right once read as unsigned.
	const __m128i squares = _mm_madd_epi16(s, s);
	const uint32_t e = static_cast<uint32_t>(_mm_cvtsi128_si32(squares)) +
		static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(squares, 4)));
	s = _mm_slli_epi16(_mm_mulhi_epi16(s, _mm_set1_epi16(table[e >> 18])), 5);
	// The shift is logical, so the lanes hold 0 to 255 and the pack that follows cannot clamp
	// them.
	s = _mm_srli_epi16(_mm_add_epi16(s, _mm_set1_epi16(static_cast<int16_t>(0x8080))), 8);
	const uint32_t packed = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(s, s)));
	return (packed & 0x00FFFFFFu) | (normal & 0xFF000000u);
}

#endif
} // namespace

void MakeCompactTransform(const SHMatrix &matrix, NGfx::SCompactTransformer *out)
{
	const auto &r = matrix.m;
	// The elements are laid out by diagonals to suit the shuffled lanes in Rotate. Lane 0 adds z x
	// r[2][2], x x r[2][0] and y x r[2][1], which is row 2 applied to the normal; lanes 1 and 2
	// give rows 1 and 0 likewise.
	const float rows[3][3] = {{r[2][2], r[1][1], r[0][0]}, {r[2][0], r[1][2], r[0][1]}, {r[2][1], r[1][0], r[0][2]}};
	for (int i = 0; i < 3; ++i)
	{
		for (int k = 0; k < 3; ++k)
			out->q[i][k] = Fixed(rows[i][k]);
		out->q[i][3] = 0;
	}
}

void MakeCompactTransformTransposed(const SHMatrix &matrix, NGfx::SCompactTransformer *out)
{
	const auto &r = matrix.m;
	// The same layout with row and column exchanged: lane 0 adds z x r[2][2], x x r[0][2] and y x
	// r[1][2], which is column 2. The translation is not used in either form.
	const float rows[3][3] = {{r[2][2], r[1][1], r[0][0]}, {r[0][2], r[2][1], r[1][0]}, {r[1][2], r[0][1], r[2][0]}};
	for (int i = 0; i < 3; ++i)
	{
		for (int k = 0; k < 3; ++k)
			out->q[i][k] = Fixed(rows[i][k]);
		out->q[i][3] = 0;
	}
}

uint32_t RotateNormal1(uint32_t normal, const SNormalBias &bias, const NGfx::SCompactTransformer &a)
{
	return Finish(Rotate(Unpack(normal, bias), a), normal);
}

uint32_t RotateNormal2(uint32_t normal, const SNormalBias &bias, const NGfx::SCompactTransformer &a, int weightA,
	const NGfx::SCompactTransformer &b, int weightB)
{
	const SLanes v = Unpack(normal, bias);
	return Finish(AddSaturated(Weighted(Rotate(v, a), weightA), Weighted(Rotate(v, b), weightB)), normal);
}

uint32_t RotateNormal3(uint32_t normal, const SNormalBias &bias, const NGfx::SCompactTransformer &a, int weightA,
	const NGfx::SCompactTransformer &b, int weightB, const NGfx::SCompactTransformer &c, int weightC)
{
	const SLanes v = Unpack(normal, bias);
	// The order is a plus b, then c. Saturating sums depend on their order, and the vector route
	// adds in this one.
	const SLanes ab = AddSaturated(Weighted(Rotate(v, a), weightA), Weighted(Rotate(v, b), weightB));
	return Finish(AddSaturated(ab, Weighted(Rotate(v, c), weightC)), normal);
}

uint32_t SkinNormal(uint32_t normal, const SPackedSkin &skin, const NGfx::SCompactTransformer *transforms)
{
	const SNormalBias bias;
	const uint8_t *w = skin.byteWeights;
	const uint8_t *b = skin.bones;
	if (w[1] == 0)
		return RotateNormal1(normal, bias, transforms[b[0]]);
	if (w[2] == 0)
		return RotateNormal2(normal, bias, transforms[b[0]], w[0], transforms[b[1]], w[1]);
	// A fourth weight is left out, so the sum may come out short; Finish brings the length back.
	return RotateNormal3(normal, bias, transforms[b[0]], w[0], transforms[b[1]], w[1], transforms[b[2]], w[2]);
}

void NPlain::SkinNormals(const SPackedSkin *skins, const uint32_t *normals, uint32_t *out, int count,
	const NGfx::SCompactTransformer *transforms)
{
	for (int i = 0; i < count; ++i)
		out[i] = SkinNormal(normals[i], skins[i], transforms);
}

void SkinNormals(const SPackedSkin *skins, const uint32_t *normals, uint32_t *out, int count,
	const NGfx::SCompactTransformer *transforms)
{
#if defined(__SSE2__)
	if (HasSSE())
	{
		const int16_t *table = GetInverseSqrtTable();
		const SNormalBias biasWords;
		const __m128i bias = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(biasWords.lanes));
		for (int i = 0; i < count; ++i)
		{
			const SPackedSkin &skin = skins[i];
			const uint8_t *w = skin.byteWeights;
			const uint8_t *b = skin.bones;
			// The input normal is read in full before out[i] is written, so out may be the same
			// array as normals.
			const __m128i v = UnpackVector(normals[i], bias);
			__m128i s;
			if (w[1] == 0)
				s = RotateVector(v, transforms[b[0]]);
			else
			{
				s = _mm_adds_epi16(WeightedVector(RotateVector(v, transforms[b[0]]), w[0]),
					WeightedVector(RotateVector(v, transforms[b[1]]), w[1]));
				if (w[2] != 0)
					s = _mm_adds_epi16(s, WeightedVector(RotateVector(v, transforms[b[2]]), w[2]));
			}
			out[i] = FinishVector(s, normals[i], table);
		}
		return;
	}
#endif
	NPlain::SkinNormals(skins, normals, out, count, transforms);
}

void NPlain::TransformPositions(const SHMatrix &m, const CVec3 *positions, CVec3 *out, int count)
{
	int i = 0;
	// Four results are computed before the first is stored; transforming an array onto itself
	// works.
	for (; i + 4 <= count; i += 4)
	{
		const CVec3 a = MatrixPoint(m, positions[i]), b = MatrixPoint(m, positions[i + 1]);
		const CVec3 c = MatrixPoint(m, positions[i + 2]), d = MatrixPoint(m, positions[i + 3]);
		out[i] = a;
		out[i + 1] = b;
		out[i + 2] = c;
		out[i + 3] = d;
	}
	for (; i < count; ++i)
		out[i] = MatrixPoint(m, positions[i]);
}

void TransformPositions(const SHMatrix &m, const CVec3 *positions, CVec3 *out, int count)
{
#if defined(__SSE2__)
	if (count > 3 && HasSSE())
	{
		// Holds the matrix by columns, so that a point becomes c0 x + c1 y + c2 z + c3 with no sum
		// across lanes. The additions are paired differently from MatrixPoint, hence the small
		// rounding differences.
		const __m128 c0 = _mm_setr_ps(m.m[0][0], m.m[1][0], m.m[2][0], 0);
		const __m128 c1 = _mm_setr_ps(m.m[0][1], m.m[1][1], m.m[2][1], 0);
		const __m128 c2 = _mm_setr_ps(m.m[0][2], m.m[1][2], m.m[2][2], 0);
		const __m128 c3 = _mm_setr_ps(m.m[0][3], m.m[1][3], m.m[2][3], 0);
		auto one = [&](int i) {
			const CVec3 &p = positions[i];
			StorePoint(_mm_add_ps(_mm_add_ps(_mm_mul_ps(c0, _mm_set1_ps(p.x)), _mm_mul_ps(c1, _mm_set1_ps(p.y))),
						   _mm_add_ps(_mm_mul_ps(c2, _mm_set1_ps(p.z)), c3)),
				&out[i]);
		};
		int i = 0;
		// An odd count handles one point first so that the rest go in pairs: 5 points run as 1 + 2
		// + 2.
		if (count & 1)
			one(i++);
		for (; i < count; i += 2)
		{
			one(i);
			one(i + 1);
		}
		return;
	}
#endif
	NPlain::TransformPositions(m, positions, out, count);
}

CVec3 NPlain::SkinPosition(const SPackedSkin &skin, const CVec3 &p, const SHMatrix *bones)
{
	const int count = PositionBoneCount(skin);
	if (count == 1)
		return MatrixPoint(bones[skin.bones[0]], p);
	float acc[3] = {0, 0, 0};
	for (int k = 0; k < count; ++k)
		PointTransform(bones[skin.bones[k]], p, skin.weights[k], acc);
	return CVec3(acc[0], acc[1], acc[2]);
}

void NPlain::SkinPositions(const SPackedSkin *skins, const CVec3 *positions, CVec3 *out, int count, const SHMatrix *bones)
{
	for (int i = 0; i < count; ++i)
		out[i] = SkinPosition(skins[i], positions[i], bones);
}

void SkinPositions(const SPackedSkin *skins, const CVec3 *positions, CVec3 *out, int count, const SHMatrix *bones)
{
#if defined(__SSE2__)
	// Unaligned matrices go to the plain route, because the aligned loads of their rows would
	// fault.
	if (HasSSE() && (reinterpret_cast<uintptr_t>(bones) & 15) == 0 && count > 0)
	{

		// The loop steps through points as bare floats (p + 3 is the next point), which needs
		// CVec3 to be three packed floats.
		static_assert(sizeof(CVec3) == 12);
		// Four vertices at a time: their twelve results are twelve sums
		// across lanes, found by three transposes and written as the 48
		// bytes the four outputs occupy.
		int i = 0;
		for (; i + 4 <= count; i += 4)
		{
			const float *p = &positions[i].x;
			__m128 a0, b0, c0, a1, b1, c1, a2, b2, c2, a3, b3, c3;
			BlendRowsTimesPoint(skins[i], WithOne(_mm_loadu_ps(p)), bones, &a0, &b0, &c0);
			BlendRowsTimesPoint(skins[i + 1], WithOne(_mm_loadu_ps(p + 3)), bones, &a1, &b1, &c1);
			BlendRowsTimesPoint(skins[i + 2], WithOne(_mm_loadu_ps(p + 6)), bones, &a2, &b2, &c2);
			// The last point is read from its end backwards, so nothing past the array is read.
			const __m128 last = _mm_loadu_ps(p + 8);
			// The load at p + 8 holds (z of the third point, x, y, z of the fourth); the shuffle
			// moves x, y, z to lanes 0 to 2.
			BlendRowsTimesPoint(skins[i + 3], WithOne(_mm_shuffle_ps(last, last, _MM_SHUFFLE(0, 3, 2, 1))), bones, &a3, &b3, &c3);
			float *o = &out[i].x;
			// The three stores hold x0 y0 z0 x1, then y1 z1 x2 y2, then z2 x3 y3 z3. They come
			// after the four points have been read, so working in place is possible.
			_mm_storeu_ps(o, SumAcross4(a0, b0, c0, a1));
			_mm_storeu_ps(o + 4, SumAcross4(b1, c1, a2, b2));
			_mm_storeu_ps(o + 8, SumAcross4(c2, a3, b3, c3));
		}
		for (; i < count; ++i)
			StorePoint(SkinPositionVector(skins[i], positions[i], bones), &out[i]);
		return;
	}
#endif
	NPlain::SkinPositions(skins, positions, out, count, bones);
}
} // namespace NGScene
