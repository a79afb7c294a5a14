// Skinning routines: positions against a double-precision blend, packed
// normals against a double-precision rotate-blend-normalise, and the vector
// paths against the plain ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "scene/animation/skinning.h"
#include "scene/vertex_lighting.h"

using namespace NGScene;

namespace
{
SHMatrix RandomPlacement(std::mt19937 &rng)
{
	std::uniform_real_distribution<float> angle(-3.14f, 3.14f), offset(-5.0f, 5.0f);
	SHMatrix m;
	MakeMatrixFromAngles(&m, CVec3(offset(rng), offset(rng), offset(rng)), angle(rng), angle(rng), angle(rng));
	return m;
}

uint32_t Pack(double x, double y, double z, uint32_t top)
{
	// A unit component packs to 128 + 127 x c, as the fixed-point repacking gives.
	auto b = [](double f) { return static_cast<uint32_t>(std::clamp(std::lround(f * 127.0 + 128.0), 0L, 255L)); };
	return b(z) | (b(y) << 8) | (b(x) << 16) | (top << 24);
}

int Byte(uint32_t word, int k) { return static_cast<int>((word >> (8 * k)) & 0xFF); }

// The normal rotated by each bone's 3x3, blended by byte weights / 64, made unit length.
uint32_t ReferenceNormal(uint32_t normal, const SPackedSkin &skin, const std::vector<SHMatrix> &bones)
{
	const double v[3] = {(Byte(normal, 2) - 128) / 128.0, (Byte(normal, 1) - 128) / 128.0, (Byte(normal, 0) - 128) / 128.0};
	const int used = skin.byteWeights[1] == 0 ? 1 : (skin.byteWeights[2] == 0 ? 2 : 3);
	double sum[3] = {0, 0, 0};
	for (int k = 0; k < used; ++k)
	{
		const double w = used == 1 ? 1.0 : skin.byteWeights[k] / 64.0;
		const SHMatrix &m = bones[skin.bones[k]];
		for (int r = 0; r < 3; ++r)
			sum[r] += w * (double(m.m[r][0]) * v[0] + double(m.m[r][1]) * v[1] + double(m.m[r][2]) * v[2]);
	}
	const double len = std::sqrt(sum[0] * sum[0] + sum[1] * sum[1] + sum[2] * sum[2]);
	return Pack(sum[0] / len, sum[1] / len, sum[2] / len, normal >> 24);
}

SPackedSkin Skin(std::initializer_list<float> weights, std::initializer_list<int> bones)
{
	SPackedSkin skin;
	int k = 0;
	for (float w : weights)
	{
		skin.weights[k] = w;
		skin.byteWeights[k] = static_cast<uint8_t>(std::lround(w * 64));
		++k;
	}
	k = 0;
	for (int b : bones)
		skin.bones[k++] = static_cast<uint8_t>(b);
	return skin;
}

struct SFixture
{
	std::vector<SHMatrix> bones;
	std::vector<NGfx::SCompactTransformer> compact;
	std::vector<SPackedSkin> skins;
	std::vector<CVec3> positions;
	std::vector<uint32_t> normals;
};

// Random unit normals and one-, two-, three- and four-bone records over
// bones turned up to half a radian from one common placement, as
// neighbouring bones of a skeleton are (far apart turns can cancel a blended
// normal to nearly nothing, which no 16-bit renormalisation recovers).
SFixture RandomFixture(int count, int boneCount, uint32_t seed)
{
	std::mt19937 rng(seed);
	SFixture f;
	std::uniform_real_distribution<float> near(-0.25f, 0.25f), offset(-5.0f, 5.0f);
	const float base[3] = {near(rng) * 12, near(rng) * 12, near(rng) * 12};
	for (int b = 0; b < boneCount; ++b)
	{
		SHMatrix m;
		MakeMatrixFromAngles(&m, CVec3(offset(rng), offset(rng), offset(rng)), base[0] + near(rng), base[1] + near(rng), base[2] + near(rng));
		f.bones.push_back(m);
	}
	f.compact.resize(boneCount);
	for (int b = 0; b < boneCount; ++b)
		MakeCompactTransform(f.bones[b], &f.compact[b]);
	std::uniform_real_distribution<float> unit(-1, 1), coord(-10, 10);
	std::uniform_int_distribution<int> bone(0, boneCount - 1), used(1, 4);
	for (int i = 0; i < count; ++i)
	{
		const int n = used(rng);
		const float split[4][4] = {{1, 0, 0, 0}, {0.75f, 0.25f, 0, 0}, {0.5f, 0.25f, 0.25f, 0}, {0.25f, 0.25f, 0.25f, 0.25f}};
		const float *w = split[n - 1];
		f.skins.push_back(Skin({w[0], w[1], w[2], w[3]}, {bone(rng), bone(rng), bone(rng), bone(rng)}));
		f.positions.emplace_back(coord(rng), coord(rng), coord(rng));
		CVec3 normal(unit(rng), unit(rng), unit(rng));
		Normalize(&normal);
		f.normals.push_back(Pack(normal.x, normal.y, normal.z, static_cast<uint32_t>(i & 0xFF)));
	}
	return f;
}
} // namespace

TEST(Skinning, CompactTransformsHoldTheRotationTimes2048InTheirLaneOrder)
{
	SHMatrix m = SHMatrix::Identity();
	float value = 0.0f;
	for (int r = 0; r < 3; ++r)
		for (int c = 0; c < 3; ++c)
			m.m[r][c] = (value += 0.125f) - 0.5f; // r00 = -0.375 ... r22 = 0.625
	auto fixed = [&](int r, int c) { return static_cast<int16_t>(std::lround(m.m[r][c] * 2048)); };
	NGfx::SCompactTransformer direct, transposed;
	MakeCompactTransform(m, &direct);
	MakeCompactTransformTransposed(m, &transposed);
	const int16_t expectDirect[3][4] = {{fixed(2, 2), fixed(1, 1), fixed(0, 0), 0}, {fixed(2, 0), fixed(1, 2), fixed(0, 1), 0},
		{fixed(2, 1), fixed(1, 0), fixed(0, 2), 0}};
	const int16_t expectTransposed[3][4] = {{fixed(2, 2), fixed(1, 1), fixed(0, 0), 0}, {fixed(0, 2), fixed(2, 1), fixed(1, 0), 0},
		{fixed(1, 2), fixed(0, 1), fixed(2, 0), 0}};
	for (int i = 0; i < 3; ++i)
		for (int k = 0; k < 4; ++k)
		{
			EXPECT_EQ(direct.q[i][k], expectDirect[i][k]) << i << "," << k;
			EXPECT_EQ(transposed.q[i][k], expectTransposed[i][k]) << i << "," << k;
		}
}

TEST(Skinning, IdentityKeepsANormalAndItsTopByte)
{
	NGfx::SCompactTransformer identity;
	MakeCompactTransform(SHMatrix::Identity(), &identity);
	const uint32_t normal = 0xA5FF8080u; // x 255, y 128, z 128, top byte 0xA5
	EXPECT_EQ(RotateNormal1(normal, SNormalBias(), identity), normal);
}

TEST(Skinning, TransposedFormOfTheInverseRotatesLikeTheDirectForm)
{
	std::mt19937 rng(7);
	const SHMatrix m = RandomPlacement(rng);
	SHMatrix inverse;
	ASSERT_TRUE(InvertAffine(&inverse, m));
	NGfx::SCompactTransformer direct, transposed;
	MakeCompactTransform(m, &direct);
	MakeCompactTransformTransposed(inverse, &transposed);
	for (uint32_t normal : {0xFFFF8080u, 0x00808000u, 0x12345678u})
	{
		const uint32_t a = RotateNormal1(normal, SNormalBias(), direct), b = RotateNormal1(normal, SNormalBias(), transposed);
		for (int k = 0; k < 3; ++k)
			EXPECT_NEAR(Byte(a, k), Byte(b, k), 1);
	}
}

TEST(Skinning, NormalsFollowADoublePrecisionBlendWithinOneStep)
{
	const SFixture f = RandomFixture(4000, 6, 11);
	std::vector<uint32_t> out(f.normals.size());
	SkinNormals(f.skins.data(), f.normals.data(), out.data(), static_cast<int>(out.size()), f.compact.data());
	int worst = 0;
	for (size_t i = 0; i < out.size(); ++i)
	{
		const uint32_t expect = ReferenceNormal(f.normals[i], f.skins[i], f.bones);
		for (int k = 0; k < 3; ++k)
			worst = std::max(worst, std::abs(Byte(out[i], k) - Byte(expect, k)));
		ASSERT_EQ(out[i] >> 24, f.normals[i] >> 24);
	}
	EXPECT_LE(worst, 3); // 16-bit products and the table's square root
}

TEST(Skinning, VectorNormalPathEqualsThePlainPathExactly)
{
	SFixture f = RandomFixture(3000, 5, 23);
	// Extreme bytes and weights that saturate the sums.
	for (uint32_t n : {0x00000000u, 0xFFFFFFFFu, 0x00FF00FFu, 0x80808080u})
		for (int w : {1, 64, 200, 255})
		{
			SPackedSkin skin;
			skin.byteWeights[0] = skin.byteWeights[1] = skin.byteWeights[2] = static_cast<uint8_t>(w);
			skin.bones[1] = 1;
			skin.bones[2] = 2;
			f.skins.push_back(skin);
			f.normals.push_back(n);
		}
	std::vector<uint32_t> fast(f.normals.size()), plain(f.normals.size());
	const int count = static_cast<int>(fast.size());
	SkinNormals(f.skins.data(), f.normals.data(), fast.data(), count, f.compact.data());
	NPlain::SkinNormals(f.skins.data(), f.normals.data(), plain.data(), count, f.compact.data());
	EXPECT_EQ(fast, plain);
}

TEST(Skinning, ByteWeightsChooseTheBonesOfPositionsAndNormals)
{
	std::vector<SHMatrix> bones(2, SHMatrix::Identity());
	bones[0] = SHMatrix::Translation(CVec3(2, 0, 0));
	QuatToMatrix(CQuat(3.14159265f / 2, CVec3(0, 0, 1)), &bones[1]); // +X turns to +Y
	bones[1].m[1][3] = 4;
	std::vector<NGfx::SCompactTransformer> compact(2);
	MakeCompactTransform(bones[0], &compact[0]);
	MakeCompactTransform(bones[1], &compact[1]);
	const CVec3 p(1, 0, 0);
	const uint32_t normalX = 0x00FF8080u;
	struct SCase
	{
		SPackedSkin skin;
		CVec3 position;
		uint32_t normal;
	};
	SPackedSkin alone = Skin({1, 0, 0, 0}, {0, 1, 0, 0});
	alone.weights[0] = 0.3f; // ignored with a single bone
	alone.weights[1] = 0.7f;
	const SPackedSkin half = Skin({0.5f, 0.5f, 0, 0}, {0, 1, 0, 0});
	const SCase cases[] = {
		{alone, CVec3(3, 0, 0), normalX},
		// (3, 0, 0) and (0, 5, 0) half each; the normal halfway between +X and +Y.
		{half, CVec3(1.5f, 2.5f, 0), ReferenceNormal(normalX, half, bones)},
	};
	for (const SCase &c : cases)
	{
		for (int aligned = 0; aligned < 2; ++aligned)
		{
			// An unaligned copy of the matrices takes the plain path.
			std::vector<float> storage(16 * 2 + 8);
			float *base = storage.data();
			while ((reinterpret_cast<uintptr_t>(base) & 15) != (aligned ? 0u : 4u))
				++base;
			std::memcpy(base, bones.data(), sizeof(SHMatrix) * 2);
			CVec3 out;
			SkinPositions(&c.skin, &p, &out, 1, reinterpret_cast<const SHMatrix *>(base));
			EXPECT_NEAR(out.x, c.position.x, 1e-5f);
			EXPECT_NEAR(out.y, c.position.y, 1e-5f);
			EXPECT_NEAR(out.z, c.position.z, 1e-5f);
		}
		const uint32_t normal = SkinNormal(normalX, c.skin, compact.data());
		for (int k = 0; k < 3; ++k)
			EXPECT_NEAR(Byte(normal, k), Byte(c.normal, k), 2) << k;
	}
}

TEST(Skinning, PositionsFollowADoublePrecisionBlend)
{
	const SFixture f = RandomFixture(2001, 6, 5);
	struct alignas(16) SAligned
	{
		SHMatrix m;
	};
	std::vector<SAligned> aligned(f.bones.size());
	for (size_t b = 0; b < f.bones.size(); ++b)
		aligned[b].m = f.bones[b];
	const int count = static_cast<int>(f.positions.size());
	std::vector<CVec3> fast(count), plain(count);
	SkinPositions(f.skins.data(), f.positions.data(), fast.data(), count, &aligned[0].m);
	NPlain::SkinPositions(f.skins.data(), f.positions.data(), plain.data(), count, f.bones.data());
	for (int i = 0; i < count; ++i)
	{
		const SPackedSkin &s = f.skins[i];
		const int used = s.byteWeights[1] == 0 ? 1 : (s.byteWeights[2] == 0 ? 2 : (s.byteWeights[3] == 0 ? 3 : 4));
		double expect[3] = {0, 0, 0};
		for (int k = 0; k < used; ++k)
		{
			const SHMatrix &m = f.bones[s.bones[k]];
			const double w = used == 1 ? 1.0 : s.weights[k];
			const CVec3 &q = f.positions[i];
			for (int r = 0; r < 3; ++r)
				expect[r] += w * (double(m.m[r][0]) * q.x + double(m.m[r][1]) * q.y + double(m.m[r][2]) * q.z + m.m[r][3]);
		}
		const float got[2][3] = {{fast[i].x, fast[i].y, fast[i].z}, {plain[i].x, plain[i].y, plain[i].z}};
		for (const auto &g : got)
			for (int r = 0; r < 3; ++r)
				ASSERT_NEAR(g[r], expect[r], 1e-4) << i;
	}
}

TEST(Skinning, TransformPositionsMatchesTheMatrixForEveryCount)
{
	std::mt19937 rng(3);
	const SHMatrix m = RandomPlacement(rng);
	for (int count : {0, 1, 3, 4, 5, 8, 11})
	{
		std::vector<CVec3> in, out(count);
		for (int i = 0; i < count; ++i)
			in.emplace_back(float(i), float(2 * i - 3), 0.5f * i);
		TransformPositions(m, in.data(), out.data(), count);
		for (int i = 0; i < count; ++i)
		{
			const CVec4 expect = m.TransformPoint(in[i]);
			EXPECT_NEAR(out[i].x, expect.x, 1e-4f);
			EXPECT_NEAR(out[i].y, expect.y, 1e-4f);
			EXPECT_NEAR(out[i].z, expect.z, 1e-4f);
		}
	}
}

// The vector path's exact bits, pinned: an FNV-1a fingerprint of every
// output coordinate for records of one to four bones in random order and in
// runs, taken before the path was made faster. Reordering the work must not
// change a single rounding.
TEST(Skinning, VectorPositionPathKeepsItsExactBits)
{
#if defined(__clang__)
	// The fingerprints were taken from the GCC build; another compiler may
	// round the same sums otherwise. The paths' agreement with the double
	// blend is tested above for every compiler.
	GTEST_SKIP() << "fingerprints of the GCC build";
#endif
	struct SCase
	{
		uint32_t seed;
		int runLength;
		uint64_t fingerprint;
	};
	const SCase cases[] = {{21, 1, 1366605253595606273ull}, {22, 64, 11701384108485652435ull}, {23, 3, 11354250959177064125ull}};
	for (const SCase &c : cases)
	{
		SFixture f = RandomFixture(3001, 32, c.seed);
		// Runs of records sharing one bone count, as the vertices of a limb have.
		for (size_t i = 0; i < f.skins.size(); ++i)
			f.skins[i] = f.skins[i - i % size_t(c.runLength)];
		struct alignas(16) SAligned
		{
			SHMatrix m;
		};
		std::vector<SAligned> aligned(f.bones.size());
		for (size_t b = 0; b < f.bones.size(); ++b)
			aligned[b].m = f.bones[b];
		const int count = static_cast<int>(f.positions.size());
		std::vector<CVec3> fast(count);
		SkinPositions(f.skins.data(), f.positions.data(), fast.data(), count, &aligned[0].m);
		uint64_t hash = 0xcbf29ce484222325ull;
		for (const CVec3 &p : fast)
		{
			for (float value : {p.x, p.y, p.z})
			{
				uint32_t bits = 0;
				std::memcpy(&bits, &value, 4);
				for (int k = 0; k < 4; ++k)
				{
					hash ^= (bits >> (8 * k)) & 0xFF;
					hash *= 0x100000001b3ull;
				}
			}
		}
		EXPECT_EQ(hash, c.fingerprint) << "seed " << c.seed;
	}
}
