// The geometry of decals on moving parts against a plain loop over the
// triangles: a thrown decal keeps the whole triangles that face against its
// direction with a corner near its centre's depth and image coordinates
// across each side of the square; an explosion maps each triangle through
// its own frame. Both take the part's positions now, its normals and skins,
// share the vertices of kept triangles, write the tangents, and choose by
// the positions captured when the decal was made.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <vector>

#include "misc/grid_routines.h"
#include "scene/decals/decal_geometry.h"

using namespace NGScene;

namespace NDecalGeometryTest
{
namespace
{
// A part as decals see it: its description and where it stands.
class CFakeSurface : public CObjectBase, public IDecalSurface
{
	OBJECT_NOCOPY_METHODS(CFakeSurface);

public:
	CObj<CObjectInfo> info;
	SHMatrix placement = SHMatrix::Identity();

	SDecalKey GetDecalKey() const override { return SDecalKey{this, 1}; }
	const CObjectBase *GetSurfaceNode() const override { return info.GetPtr(); }
	void HoldDecalPart(CObjectBase *) override {}
	bool GetSurfaceGeometry(std::vector<CVec3> *positions, std::vector<uint16_t> *) override
	{
		positions->assign(info->positions.begin(), info->positions.end());
		return true;
	}
	CObjectInfo *GetSurfaceInfo() override { return info.GetPtr(); }
	SHMatrix GetSurfacePlacement() const override { return placement; }
};

// A rough ground of 12 x 12 cells, one unit each, around the origin, with
// steep steps and a few degenerate triangles; every position has two
// vertices (two normals), and a skin whose first weight names the position.
CObjectInfo *MakeGround(std::mt19937 &random)
{
	CObjectInfo *info = new CObjectInfo;
	std::uniform_real_distribution<float> bump(-0.3f, 0.3f);
	constexpr int SIDE = 13;
	for (int y = 0; y < SIDE; ++y)
		for (int x = 0; x < SIDE; ++x)
		{
			const float step = (x == 5 || y == 8) ? 1.0f : 0.0f;
			info->positions.push_back(CVec3(float(x) - 6, float(y) - 6, bump(random) + step));
			SPackedSkin skin;
			skin.weights[0] = float(info->positions.size());
			info->skins.push_back(skin);
		}
	for (size_t p = 0; p < info->positions.size(); ++p)
		for (int copy = 0; copy < 2; ++copy)
		{
			SPackedVertex vertex;
			vertex.normal = copy == 0 ? CVec3(0, 0, 1) : CVec3(0.6f, 0, 0.8f);
			info->packedVertices.push_back(vertex);
			info->positionMap.push_back(static_cast<uint16_t>(p));
		}
	auto vertex = [&](int x, int y) { return static_cast<uint16_t>(2 * (y * SIDE + x) + ((x + y) % 3 == 0 ? 1 : 0)); };
	for (int y = 0; y + 1 < SIDE; ++y)
		for (int x = 0; x + 1 < SIDE; ++x)
		{
			// Counter-clockwise seen from above: facing up.
			info->triangles.push_back(STriangle(vertex(x, y), vertex(x + 1, y), vertex(x + 1, y + 1)));
			info->triangles.push_back(STriangle(vertex(x, y), vertex(x + 1, y + 1), vertex(x, y + 1)));
		}
	// Degenerate ones: two corners at one position (by two vertices), and
	// an upside-down triangle.
	info->triangles.push_back(STriangle(2 * 84, 2 * 84 + 1, 2 * 85));
	info->triangles.push_back(STriangle(2 * 84, 2 * 98, 2 * 85));
	info->triangleCount = static_cast<int32_t>(info->triangles.size());
	return info;
}

// One kept corner as the loop expects it.
struct SExpected
{
	uint16_t vertex;
	float u, v;
	uint32_t tangentV;
};
using TExpected = std::vector<std::array<SExpected, 3>>;

bool Touches(const std::array<SExpected, 3> &corners)
{
	bool above0u = false, below1u = false, above0v = false, below1v = false;
	for (const SExpected &c : corners)
	{
		above0u = above0u || c.u > 0;
		below1u = below1u || c.u < 1;
		above0v = above0v || c.v > 0;
		below1v = below1v || c.v < 1;
	}
	return above0u && below1u && above0v && below1v;
}

float Clamp15(float value) { return std::clamp(value, -15.0f, 15.0f); }

// The thrown decal: image axes in the frame that looks along the negated
// direction, turned by the angle; u = 0.5 at the centre and one more per size.
TExpected ExpectedThrown(const CObjectInfo &info, const std::vector<CVec3> &captured, const SDecalDesc &desc)
{
	const CVec3 towards = -desc.direction;
	SHMatrix look;
	MakeMatrixLookDir(&look, CVec3(0, 0, 0), towards);
	const float s = std::sin(desc.angle), c = std::cos(desc.angle);
	const CVec3 uAxis = look.RotateVector(CVec3(-s * desc.size, 0, -c * desc.size));
	const CVec3 vAxis = look.RotateVector(CVec3(-c * desc.size, 0, s * desc.size));
	CVec3 forward = towards;
	Normalize(&forward);
	TExpected kept;
	for (const STriangle &t : info.triangles)
	{
		const CVec3 c0 = captured[info.positionMap[t.i1]], c1 = captured[info.positionMap[t.i2]], c2 = captured[info.positionMap[t.i3]];
		const CVec3 n = Cross(c2 - c0, c1 - c0);
		if (Length(n) > 0 && Dot(n, forward) >= -0.4f * Length(n))
			continue;
		std::array<SExpected, 3> corners;
		float nearest = 1e30f, furthest = -1e30f;
		for (int k = 0; k < 3; ++k)
		{
			const CVec3 p = captured[info.positionMap[t[k]]];
			const float depth = Dot(p - desc.position, forward);
			nearest = std::min(nearest, depth);
			furthest = std::max(furthest, depth);
			corners[size_t(k)] = SExpected{t[k], Clamp15(0.5f + Dot(p - desc.position, uAxis) / Length2(uAxis)),
				Clamp15(0.5f + Dot(p - desc.position, vAxis) / Length2(vAxis)), PackNormal(CVec3(0, 1, 0))};
		}
		if (nearest <= 0.2f && furthest >= -0.2f && Touches(corners))
			kept.push_back(corners);
	}
	return kept;
}

// The explosion: each triangle's frame (N = the normalised cross product of
// the second edge and the first, T = N x (0.5, 0.23, 0), B = N x T), the
// falloff W = 1 - h^2 at height h radii, s and t along T and B in radii
// over W, turned by the angle; a vertex keeps the values of the first kept
// triangle that used it.
TExpected ExpectedExplosion(const CObjectInfo &info, const std::vector<CVec3> &captured, const CVec3 &centre, float radius, float angle)
{
	TExpected kept;
	std::vector<int> firstUse(info.packedVertices.size(), -1);
	std::vector<SExpected> given(info.packedVertices.size());
	for (const STriangle &t : info.triangles)
	{
		const CVec3 c0 = captured[info.positionMap[t.i1]], c1 = captured[info.positionMap[t.i2]], c2 = captured[info.positionMap[t.i3]];
		CVec3 n = Cross(c2 - c0, c1 - c0), tangent(1, 0, 0), bitangent(0, 1, 0);
		if (Length(n) > 0)
		{
			Normalize(&n);
			tangent = Cross(n, CVec3(0.5f, 0.23f, 0));
			Normalize(&tangent);
			bitangent = Cross(n, tangent);
			Normalize(&bitangent);
		}
		else
			n = CVec3(0, 0, 1);
		std::array<SExpected, 3> corners;
		for (int k = 0; k < 3; ++k)
		{
			if (firstUse[t[k]] >= 0)
			{
				corners[size_t(k)] = given[t[k]];
				continue;
			}
			const CVec3 r = captured[info.positionMap[t[k]]] - centre;
			const float h = Dot(r, n) / radius;
			const float w = std::max(1 - h * h, 0.0001f);
			const float s = Dot(r, tangent) / (radius * w), tt = Dot(r, bitangent) / (radius * w);
			corners[size_t(k)] = SExpected{t[k], Clamp15((s * std::cos(angle) - tt * std::sin(angle) + 1) / 2),
				Clamp15((s * std::sin(angle) + tt * std::cos(angle) + 1) / 2), PackNormal(CVec3(w, std::sqrt(1 - w * w), 0))};
		}
		if (!Touches(corners))
			continue;
		for (const SExpected &c : corners)
			if (firstUse[c.vertex] < 0)
			{
				firstUse[c.vertex] = 1;
				given[c.vertex] = c;
			}
		kept.push_back(corners);
	}
	return kept;
}

// The node's value against the loop: the same triangles in the same order,
// each corner the source vertex's current position, normal and skin with
// the expected image coordinates and tangents; a vertex shared by kept
// triangles once.
void ExpectSameTriangles(CPerPolyDecal *node, const CObjectInfo &source, const TExpected &expected)
{
	CObjectInfo *value = node->GetValue();
	ASSERT_TRUE(value);
	ASSERT_EQ(value->triangles.size(), expected.size());
	const nstl::vector<uint32_t> &tangentsU = FindEntryByKey16(*value, DECAL_TANGENT_U_ARRAY_KEY);
	const nstl::vector<uint32_t> &tangentsV = FindEntryByKey16(*value, DECAL_TANGENT_V_ARRAY_KEY);
	ASSERT_EQ(tangentsU.size(), value->positions.size());
	ASSERT_EQ(tangentsV.size(), value->positions.size());
	ASSERT_EQ(value->skins.size(), value->positions.size());
	std::vector<int> outputOf(source.packedVertices.size(), -1);
	for (size_t i = 0; i < expected.size(); ++i)
		for (int k = 0; k < 3; ++k)
		{
			const SExpected &e = expected[i][size_t(k)];
			const uint16_t out = value->triangles[i][k];
			ASSERT_LT(out, value->positions.size());
			// Each source vertex becomes one output vertex.
			if (outputOf[e.vertex] < 0)
				outputOf[e.vertex] = out;
			ASSERT_EQ(outputOf[e.vertex], out) << "triangle " << i;
			const uint16_t position = source.positionMap[e.vertex];
			EXPECT_EQ(value->positions[out], source.positions[position]);
			EXPECT_EQ(value->packedVertices[out].normal, source.packedVertices[e.vertex].normal);
			EXPECT_EQ(value->skins[out].weights[0], source.skins[position].weights[0]);
			EXPECT_NEAR(value->packedVertices[out].u / 2048.0f, e.u, 1.0f / 2048) << "triangle " << i << " corner " << k;
			EXPECT_NEAR(value->packedVertices[out].v / 2048.0f, e.v, 1.0f / 2048) << "triangle " << i << " corner " << k;
			EXPECT_EQ(tangentsU[out], PackNormal(CVec3(1, 0, 0)));
			EXPECT_EQ(tangentsV[out], e.tangentV);
		}
	const size_t used = size_t(std::count_if(outputOf.begin(), outputOf.end(), [](int o) { return o >= 0; }));
	EXPECT_EQ(value->positions.size(), used);
}

// Where the ground stood when the decals were made: moved and turned since.
std::vector<CVec3> Captured(const CObjectInfo &info, const SHMatrix &then)
{
	std::vector<CVec3> captured;
	for (const CVec3 &p : info.positions)
		captured.push_back(then.TransformPoint(p).GetXYZ());
	return captured;
}
} // namespace

TEST(DecalGeometry, ThrownDecalsKeepTheTrianglesTheLoopKeeps)
{
	std::mt19937 random(7);
	CObj<CFakeSurface> ground = new CFakeSurface;
	ground->info = MakeGround(random);
	SFBTransform then;
	MakeFBTransformDegrees(&then, CVec3(1, -2, 0.5f), 30);
	const std::vector<CVec3> captured = Captured(*ground->info, then.forward);
	std::uniform_real_distribution<float> spread(-5, 5), turn(-3.2f, 3.2f);
	int nonEmpty = 0;
	for (int i = 0; i < 40; ++i)
	{
		SDecalDesc desc;
		desc.position = captured[size_t(random() % captured.size())] + CVec3(spread(random) * 0.1f, spread(random) * 0.1f, 0);
		// Mostly down, some slanted, some along the ground.
		desc.direction = i % 5 == 4 ? CVec3(1, 0.2f, -0.3f) : CVec3(spread(random) * 0.1f, spread(random) * 0.1f, -1);
		desc.size = 0.5f + float(i % 4);
		desc.angle = turn(random);
		CObj<CPerPolyDecalGeometry> node = new CPerPolyDecalGeometry(ground, captured, desc.position, -desc.direction, CVec2(desc.size, desc.size),
			desc.angle, CVec2(0.5f, 0.5f));
		const TExpected expected = ExpectedThrown(*ground->info, captured, desc);
		nonEmpty += expected.empty() ? 0 : 1;
		SCOPED_TRACE(i);
		ExpectSameTriangles(node, *ground->info, expected);
	}
	EXPECT_GT(nonEmpty, 25);
}

TEST(DecalGeometry, ExplosionsMapEachTriangleThroughItsOwnFrame)
{
	std::mt19937 random(8);
	CObj<CFakeSurface> ground = new CFakeSurface;
	ground->info = MakeGround(random);
	SFBTransform then;
	MakeFBTransformDegrees(&then, CVec3(-1, 0.5f, 0), -45);
	const std::vector<CVec3> captured = Captured(*ground->info, then.forward);
	std::uniform_real_distribution<float> turn(-3.2f, 3.2f), up(0, 1.5f);
	for (int i = 0; i < 30; ++i)
	{
		const CVec3 centre = captured[size_t(random() % captured.size())] + CVec3(0, 0, up(random));
		const float radius = 0.5f + float(i % 5) * 0.7f, angle = turn(random);
		CObj<CExplosionDecalGeometry> node = new CExplosionDecalGeometry(ground, captured, centre, radius, angle);
		SCOPED_TRACE(i);
		ExpectSameTriangles(node, *ground->info, ExpectedExplosion(*ground->info, captured, centre, radius, angle));
	}
}

TEST(DecalGeometry, TheImageSquareAndTheExplosionFrameWhereTheyAreKnown)
{
	// A flat square of two triangles at z = 1, facing up.
	CObj<CFakeSurface> square = new CFakeSurface;
	square->info = new CObjectInfo;
	square->info->positions = {CVec3(-4, -4, 1), CVec3(4, -4, 1), CVec3(4, 4, 1), CVec3(-4, 4, 1)};
	for (uint16_t i = 0; i < 4; ++i)
	{
		square->info->packedVertices.push_back(SPackedVertex());
		square->info->positionMap.push_back(i);
	}
	square->info->triangles = {STriangle(0, 1, 2), STriangle(0, 2, 3)};
	const std::vector<CVec3> captured(square->info->positions.begin(), square->info->positions.end());
	// An explosion at a point of the plane: the first tangent of the frame
	// (N x (0.5, 0.23, 0) with N = -z) is one radius from u = 0.5 to u = 1.
	const CVec3 centre(0.5f, 0.5f, 1);
	CVec3 tangent = Cross(CVec3(0, 0, -1), CVec3(0.5f, 0.23f, 0));
	Normalize(&tangent);
	{
		CObj<CFakeSurface> probe = new CFakeSurface;
		probe->info = new CObjectInfo(*square->info);
		// One vertex at the centre, one a radius along the tangent.
		probe->info->positions[1] = centre + tangent * 2.0f;
		probe->info->positions[2] = centre;
		probe->info->positions[3] = centre + CVec3(-1, 1, 0);
		probe->info->positions[0] = centre + CVec3(-1, -2, 0);
		const std::vector<CVec3> at(probe->info->positions.begin(), probe->info->positions.end());
		CObj<CExplosionDecalGeometry> node = new CExplosionDecalGeometry(probe, at, centre, 2, 0);
		CObjectInfo *value = node->GetValue();
		ASSERT_TRUE(value);
		ASSERT_FALSE(value->triangles.empty());
		for (size_t i = 0; i < value->positions.size(); ++i)
		{
			if (value->positions[i] == centre)
			{
				EXPECT_EQ(value->packedVertices[i].u, 1024);
				EXPECT_EQ(value->packedVertices[i].v, 1024);
			}
			if (value->positions[i] == centre + tangent * 2.0f)
			{
				EXPECT_EQ(value->packedVertices[i].u, 2048);
			}
		}
	}
	// A thrown decal far beside the square: every corner beyond one side, nothing kept.
	CObj<CPerPolyDecalGeometry> beside = new CPerPolyDecalGeometry(square, captured, CVec3(20, 0, 1), CVec3(0, 0, 1), CVec2(2, 2), 0, CVec2(0.5f, 0.5f));
	ASSERT_TRUE(beside->GetValue());
	EXPECT_EQ(beside->GetValue()->triangleCount, 0);
	// Thrown from below (towards +z): the square faces away, nothing kept.
	CObj<CPerPolyDecalGeometry> below = new CPerPolyDecalGeometry(square, captured, CVec3(0, 0, 1), CVec3(0, 0, -1), CVec2(2, 2), 0, CVec2(0.5f, 0.5f));
	EXPECT_EQ(below->GetValue()->triangleCount, 0);
	// Thrown from 0.3 above the square: beyond the depth tolerance.
	CObj<CPerPolyDecalGeometry> high = new CPerPolyDecalGeometry(square, captured, CVec3(0, 0, 1.3f), CVec3(0, 0, 1), CVec2(2, 2), 0, CVec2(0.5f, 0.5f));
	EXPECT_EQ(high->GetValue()->triangleCount, 0);
	// From 0.1 above: both triangles whole, unclipped and not lifted, the
	// coordinates beyond the square limited to 15 (the square's corners lie
	// 4 units or more from the centre of a decal 0.2 wide: 20 image units).
	CObj<CPerPolyDecalGeometry> close = new CPerPolyDecalGeometry(square, captured, CVec3(0, 0, 1.1f), CVec3(0, 0, 1), CVec2(0.2f, 0.2f), 0, CVec2(0.5f, 0.5f));
	CObjectInfo *value = close->GetValue();
	ASSERT_EQ(value->triangleCount, 2);
	ASSERT_EQ(value->positions.size(), 4u);
	int16_t lowest = 0, highest = 0;
	for (const SPackedVertex &v : value->packedVertices)
	{
		lowest = std::min({lowest, v.u, v.v});
		highest = std::max({highest, v.u, v.v});
	}
	EXPECT_EQ(lowest, -15 * 2048);
	EXPECT_EQ(highest, 15 * 2048);
	for (size_t i = 0; i < 4; ++i)
		EXPECT_EQ(value->positions[i], square->info->positions[i]);
}

TEST(DecalGeometry, APartThatIsGoneLeavesAnEmptyDecal)
{
	std::mt19937 random(9);
	CObj<CFakeSurface> ground = new CFakeSurface;
	ground->info = MakeGround(random);
	CObj<CPerPolyDecalGeometry> node = new CPerPolyDecalGeometry(ground, {}, CVec3(0, 0, 0.3f), CVec3(0, 0, 1), CVec2(3, 3), 0, CVec2(0.5f, 0.5f));
	// Captured at the first build: the part's positions in the world now.
	ASSERT_TRUE(node->GetValue());
	EXPECT_GT(node->GetValue()->triangleCount, 0);
	EXPECT_EQ(node->GetCaptured().size(), ground->info->positions.size());
	ground->ForceDestroyContents();
	EXPECT_TRUE(node->NeedUpdate());
	node->Recalc();
	ASSERT_TRUE(node->GetValue());
	EXPECT_EQ(node->GetValue()->triangleCount, 0);
	EXPECT_EQ(node->GetPart(), nullptr);
	EXPECT_FALSE(node->NeedUpdate());
}
} // namespace NDecalGeometryTest
