// First hits through the AI map checked against Embree on the same
// triangles: a field of turned convex shapes, a few thousand random rays
// from outside it, the nearest interval of ours against Embree's nearest hit
// (the same shape, the same distance).
#include <gtest/gtest.h>

#include <embree3/rtcore.h>

#include <cmath>
#include <limits>
#include <random>

#include "ai/tests/convex_scene.h"

namespace
{
using namespace NAI;
using namespace NConvexScene;

TEST(TraceAgainstEmbree, FirstHitsOfRandomRaysMatch)
{
	const std::vector<SShape> shapes = MakeShapes();
	const std::vector<SPlacedShape> placed = PlaceShapes(120, 40, 12, 0.8f, 3.0f, 11);

	CObj<CAIMap> map = CreateAIMap();
	std::vector<CObj<CObjectBase>> owners;
	nstl::vector<CObj<CObjectBase>> hulls;
	FillMap(map, shapes, placed, &owners, &hulls);

	RTCDevice device = rtcNewDevice(nullptr);
	ASSERT_NE(device, nullptr);
	RTCScene scene = rtcNewScene(device);
	for (const SPlacedShape &shape : placed)
	{
		std::vector<CVec3> corners;
		GetWorldTriangles(shapes[size_t(shape.kind)], shape.placement, &corners);
		RTCGeometry geometry = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_TRIANGLE);
		float *vertices = static_cast<float *>(
			rtcSetNewGeometryBuffer(geometry, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3, 3 * sizeof(float), corners.size()));
		unsigned *indices = static_cast<unsigned *>(
			rtcSetNewGeometryBuffer(geometry, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3, 3 * sizeof(unsigned), corners.size() / 3));
		for (size_t i = 0; i < corners.size(); ++i)
		{
			vertices[3 * i] = corners[i].x;
			vertices[3 * i + 1] = corners[i].y;
			vertices[3 * i + 2] = corners[i].z;
			indices[i] = unsigned(i);
		}
		rtcCommitGeometry(geometry);
		rtcAttachGeometry(scene, geometry); // ids in shape order from 0
		rtcReleaseGeometry(geometry);
	}
	rtcCommitScene(scene);

	std::mt19937 random(5);
	std::uniform_real_distribution<float> unit(0, 1);
	constexpr int RAYS = 4000;
	int hits = 0, misses = 0, disagreements = 0;
	for (int i = 0; i < RAYS; ++i)
	{
		// From a sphere of radius 60 around the field towards a point inside it.
		CVec3 from(unit(random) - 0.5f, unit(random) - 0.5f, unit(random) - 0.5f);
		Normalize(&from);
		from = from * 60 + CVec3(20, 20, 6);
		CVec3 direction = CVec3(unit(random) * 40, unit(random) * 40, unit(random) * 12) - from;
		Normalize(&direction);

		nstl::vector<STraceInterval> out;
		map->CollectAlongSegment(SSegment{from, direction}, &out, -1, {}, true);
		const STraceInterval *ours = nullptr;
		for (const STraceInterval &interval : out)
			if (interval.exit.t >= 0)
			{
				ours = &interval;
				break;
			}

		RTCIntersectContext context;
		rtcInitIntersectContext(&context);
		RTCRayHit ray{};
		ray.ray.org_x = from.x;
		ray.ray.org_y = from.y;
		ray.ray.org_z = from.z;
		ray.ray.dir_x = direction.x;
		ray.ray.dir_y = direction.y;
		ray.ray.dir_z = direction.z;
		ray.ray.tnear = 0;
		ray.ray.tfar = std::numeric_limits<float>::infinity();
		ray.ray.mask = 0xFFFFFFFF;
		ray.hit.geomID = RTC_INVALID_GEOMETRY_ID;
		rtcIntersect1(scene, &context, &ray);
		const bool embreeHit = ray.hit.geomID != RTC_INVALID_GEOMETRY_ID;

		if (embreeHit != (ours != nullptr))
		{
			// Only rays that graze an edge may disagree.
			++disagreements;
			continue;
		}
		if (!embreeHit)
		{
			++misses;
			continue;
		}
		++hits;
		const CObjectBase *expectedOwner = owners[ray.hit.geomID].GetPtr();
		if (ours->owner->owner.GetPtr() != expectedOwner && std::fabs(ours->entry.t - ray.ray.tfar) > 1e-3f)
		{
			++disagreements;
			continue;
		}
		EXPECT_NEAR(ours->entry.t, ray.ray.tfar, 2e-3f * (1 + ray.ray.tfar)) << i;
		// The entry normal faces the ray, as Embree's geometric normal does up to its winding.
		CVec3 ng(ray.hit.Ng_x, ray.hit.Ng_y, ray.hit.Ng_z);
		Normalize(&ng);
		EXPECT_NEAR(std::fabs(Dot(ng, ours->entry.normal)), 1.0f, 1e-3f) << i;
		EXPECT_LT(Dot(ours->entry.normal, direction), 0) << i;
	}
	rtcReleaseScene(scene);
	rtcReleaseDevice(device);
	EXPECT_GT(hits, RAYS / 4);
	EXPECT_GT(misses, RAYS / 20);
	EXPECT_LE(disagreements, RAYS / 500) << "rays that graze an edge";
}
} // namespace
