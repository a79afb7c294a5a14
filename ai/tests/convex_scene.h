#pragma once
// A field of convex shapes (cubes, tetrahedra and spheres of 32 faces,
// turned and placed at random) for the tests and benchmarks that trace the
// same triangles through the AI map and through Embree.
#include <cmath>
#include <random>
#include <vector>

#include "ai/ai_map.h"
#include "world/view/mem_mesh.h"

namespace NConvexScene
{
struct SShape
{
	nstl::vector<CVec3> vertices;
	nstl::vector<NWorld::SMeshTriangle> triangles;
};

struct SPlacedShape
{
	int kind = 0; // 0 cube, 1 tetrahedron, 2 sphere
	SHMatrix placement;
	float scale = 1;
};

inline std::vector<SShape> MakeShapes()
{
	std::vector<SShape> shapes(3);
	for (int i = 0; i < 8; ++i)
		shapes[0].vertices.push_back(CVec3((i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.5f : -0.5f));
	const uint16_t quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
	for (const auto &q : quads)
	{
		shapes[0].triangles.push_back(NWorld::SMeshTriangle{q[0], q[1], q[2]});
		shapes[0].triangles.push_back(NWorld::SMeshTriangle{q[0], q[2], q[3]});
	}
	shapes[1].vertices = {CVec3(-0.5f, -0.4f, -0.3f), CVec3(0.6f, -0.4f, -0.3f), CVec3(-0.5f, 0.6f, -0.3f), CVec3(-0.5f, -0.4f, 0.7f)};
	shapes[1].triangles = {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}};
	CObj<NWorld::CMemObject> sphere = new NWorld::CMemObject;
	sphere->BuildSphere(CVec3(0, 0, 0), 0.6f, 1);
	shapes[2].vertices = sphere->GetPoints();
	shapes[2].triangles = sphere->GetTriangles();
	return shapes;
}

// count shapes with centres in [0, extent)^2 x [0, height), sizes from minSize to maxSize.
inline std::vector<SPlacedShape> PlaceShapes(int count, float extent, float height, float minSize, float maxSize, uint32_t seed)
{
	std::mt19937 random(seed);
	std::uniform_real_distribution<float> unit(0, 1);
	std::vector<SPlacedShape> placed;
	for (int i = 0; i < count; ++i)
	{
		SPlacedShape shape;
		shape.kind = i % 3;
		shape.scale = minSize + (maxSize - minSize) * unit(random);
		SHMatrix turn;
		MakeMatrixFromAngles(&turn, CVec3(unit(random) * extent, unit(random) * extent, unit(random) * height), unit(random) * 6.28f,
			unit(random) * 6.28f, unit(random) * 6.28f);
		shape.placement.MultiplyByScale(turn, shape.scale, shape.scale, shape.scale);
		placed.push_back(shape);
	}
	return placed;
}

// The placed triangles of one shape, three world-space corners each.
inline void GetWorldTriangles(const SShape &shape, const SHMatrix &placement, std::vector<CVec3> *corners)
{
	for (const NWorld::SMeshTriangle &t : shape.triangles)
		for (uint16_t index : {t.a, t.b, t.c})
			corners->push_back(placement.TransformPoint(shape.vertices[index]).GetXYZ());
}

// Hulls of the shapes in the map, owned by the owner objects (one per shape, kept by the caller).
inline void FillMap(NAI::CAIMap *map, const std::vector<SShape> &shapes, const std::vector<SPlacedShape> &placed,
	std::vector<CObj<CObjectBase>> *owners, nstl::vector<CObj<CObjectBase>> *hulls)
{
	for (const SPlacedShape &shape : placed)
	{
		CObj<CObjectBase> owner = new CCTime(uint32_t(owners->size()));
		owners->push_back(owner);
		CObj<NWorld::CMemObject> mesh = new NWorld::CMemObject;
		mesh->BuildFlatMesh(shapes[size_t(shape.kind)].vertices, shapes[size_t(shape.kind)].triangles);
		map->SetCurrent(hulls, owner);
		map->AddHullFromGeometry(mesh, shape.placement, owner, 0, 1);
		map->SetCurrent(nullptr, nullptr);
	}
}
} // namespace NConvexScene
