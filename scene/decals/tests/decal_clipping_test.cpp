// Cutting a part's triangles to a decal volume: what is kept (facing the
// decal, inside the box or the explosion's cube), its area, its texture
// coordinates across the volume and the lift off the surface.
#include <gtest/gtest.h>

#include <cmath>

#include "scene/decals/decal_clipping.h"

using namespace NGScene;

namespace
{
// A square of the plane z = height, 20 units on a side, facing up (or down).
void Square(float height, bool up, std::vector<CVec3> *positions, std::vector<uint16_t> *triangles)
{
	*positions = {CVec3(-10, -10, height), CVec3(10, -10, height), CVec3(10, 10, height), CVec3(-10, 10, height)};
	*triangles = up ? std::vector<uint16_t>{0, 1, 2, 0, 2, 3} : std::vector<uint16_t>{0, 2, 1, 0, 3, 2};
}

float Area(const SDecalMesh &mesh)
{
	float area = 0;
	for (size_t t = 0; t + 2 < mesh.triangles.size(); t += 3)
	{
		const CVec3 &a = mesh.vertices[mesh.triangles[t]].position, &b = mesh.vertices[mesh.triangles[t + 1]].position,
					&c = mesh.vertices[mesh.triangles[t + 2]].position;
		area += Length(Cross(b - a, c - a)) * 0.5f;
	}
	return area;
}

struct SBoxCase
{
	const char *name;
	float height;
	bool up;
	CVec3 centre;
	CVec2 size;
	float area;
};
} // namespace

TEST(DecalClipping, ThrownDecalsKeepTheFacingSurfaceInsideTheirBox)
{
	const SBoxCase CASES[] = {
		{"inside", 0, true, CVec3(1, 2, 0), CVec2(2, 4), 8},
		{"over the edge", 0, true, CVec3(9.5f, 0, 0), CVec2(2, 2), 3},
		{"facing away", 0, false, CVec3(1, 2, 0), CVec2(2, 4), 0},
		{"beyond the depth", 0.6f, true, CVec3(1, 2, 0), CVec2(2, 4), 0},
		{"no size", 0, true, CVec3(1, 2, 0), CVec2(0, 4), 0},
	};
	for (const SBoxCase &c : CASES)
	{
		SCOPED_TRACE(c.name);
		std::vector<CVec3> positions;
		std::vector<uint16_t> triangles;
		Square(c.height, c.up, &positions, &triangles);
		SDecalMesh mesh;
		ClipToDecalBox(positions, triangles, c.centre, CVec3(0, 0, -1), c.size, CVec2(0.5f, 0.5f), &mesh);
		EXPECT_NEAR(Area(mesh), c.area, 1e-3f);
		for (const SDecalVertex &v : mesh.vertices)
		{
			EXPECT_NEAR(v.position.z, c.height + DECAL_LIFT, 1e-6f);
			EXPECT_GE(v.u, -1e-5f);
			EXPECT_LE(v.u, 1 + 1e-5f);
			EXPECT_GE(v.v, -1e-5f);
			EXPECT_LE(v.v, 1 + 1e-5f);
			// x grows with u, y against v (texture rows go down).
			EXPECT_NEAR(v.u, 0.5f + (v.position.x - c.centre.x) / c.size.x, 1e-4f);
			EXPECT_NEAR(v.v, 0.5f - (v.position.y - c.centre.y) / c.size.y, 1e-4f);
		}
	}
}

TEST(DecalClipping, ExplosionsKeepTheSurfaceFacingThePointInsideTheCube)
{
	std::vector<CVec3> positions;
	std::vector<uint16_t> triangles;
	Square(0, true, &positions, &triangles);
	SDecalMesh mesh;
	ClipToDecalSphere(positions, triangles, CVec3(0, 0, 1), 2, &mesh);
	EXPECT_NEAR(Area(mesh), 16, 1e-3f);
	for (const SDecalVertex &v : mesh.vertices)
	{
		EXPECT_NEAR(v.u, 0.5f + v.position.x / 4, 1e-4f);
		EXPECT_NEAR(v.v, 0.5f - v.position.y / 4, 1e-4f);
	}
	ClipToDecalSphere(positions, triangles, CVec3(0, 0, -1), 2, &mesh); // under the surface
	EXPECT_TRUE(mesh.vertices.empty());
	ClipToDecalSphere(positions, triangles, CVec3(0, 0, 3), 2, &mesh); // too far above
	EXPECT_TRUE(mesh.vertices.empty());
}

TEST(DecalClipping, DamagedTrianglesAreSkipped)
{
	std::vector<CVec3> positions = {CVec3(0, 0, 0), CVec3(1, 0, 0), CVec3(0, 1, 0), CVec3(0, 0, 0)};
	// An index past the positions, a triangle of no area, one of a NaN corner.
	positions.push_back(CVec3(std::nanf(""), 0, 0));
	const std::vector<uint16_t> triangles = {0, 1, 9, 0, 3, 1, 0, 1, 4};
	SDecalMesh mesh;
	ClipToDecalBox(positions, triangles, CVec3(0, 0, 0), CVec3(0, 0, -1), CVec2(4, 4), CVec2(0.5f, 0.5f), &mesh);
	EXPECT_TRUE(mesh.vertices.empty());
	CObj<CObjectInfo> info = MakeDecalObjectInfo(mesh);
	EXPECT_EQ(info->triangleCount, 0);
}
