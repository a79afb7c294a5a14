// The AI map's exact answers along segments, pinned: an FNV-1a fingerprint
// of every interval (entry and exit parameters and normals, the owner's
// place in the field and the part id) for picking rays, rays in every
// direction and rays along the axes through a field of turned shapes,
// taken before the segment query was made faster. Any change to a bit or
// to the order of the answers changes the fingerprint.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>

#include "ai/tests/convex_scene.h"

namespace
{
using namespace NAI;
using namespace NConvexScene;

class CFingerprint
{
public:
	void Add(uint32_t value)
	{
		for (int i = 0; i < 4; ++i)
		{
			hash ^= (value >> (8 * i)) & 0xffu;
			hash *= 0x100000001b3ull;
		}
	}
	void Add(float value)
	{
		uint32_t bits = 0;
		std::memcpy(&bits, &value, 4);
		Add(bits);
	}
	void Add(const CVec3 &v)
	{
		Add(v.x);
		Add(v.y);
		Add(v.z);
	}
	uint64_t Get() const { return hash; }

private:
	uint64_t hash = 0xcbf29ce484222325ull;
};

TEST(SegmentAnswersFingerprint, TheAnswersStayExactlyAsTheyWere)
{
#if defined(__clang__)
	// The fingerprint was taken from the GCC build; another compiler may
	// round the same tracing otherwise. The answers against tracing every
	// hull one by one are tested for every compiler.
	GTEST_SKIP() << "fingerprint of the GCC build";
#endif
	const std::vector<SShape> shapes = MakeShapes();
	const std::vector<SPlacedShape> placed = PlaceShapes(3000, 120, 8, 0.5f, 3.0f, 17);
	CObj<CAIMap> map = CreateAIMap();
	std::vector<CObj<CObjectBase>> owners;
	nstl::vector<CObj<CObjectBase>> hulls;
	FillMap(map, shapes, placed, &owners, &hulls);
	std::map<const CObjectBase *, uint32_t> places;
	for (size_t i = 0; i < owners.size(); ++i)
		places[owners[i].GetPtr()] = uint32_t(i);

	std::mt19937 random(23);
	std::uniform_real_distribution<float> unit(0, 1);
	struct SRay
	{
		CVec3 start, vector;
	};
	std::vector<SRay> rays;
	for (int i = 0; i < 1500; ++i)
	{
		// Picking rays falling from a camera height, as the benchmark casts them.
		const CVec3 start(unit(random) * 120, unit(random) * 120, 40);
		CVec3 direction = (CVec3(unit(random) * 120, unit(random) * 120, 0) - start) * 0.1f;
		direction.z = -40;
		rays.push_back({start, direction});
	}
	for (int i = 0; i < 1000; ++i)
	{
		// Any direction, any length, from anywhere over the field.
		const CVec3 start(unit(random) * 200 - 20, unit(random) * 200 - 20, unit(random) * 20 - 5);
		const CVec3 vector((unit(random) - 0.5f) * 300, (unit(random) - 0.5f) * 300, (unit(random) - 0.5f) * 30);
		rays.push_back({start, vector});
	}
	for (int i = 0; i < 300; ++i)
	{
		// Along the axes: the box tests' parallel cases.
		const CVec3 start(unit(random) * 120, unit(random) * 120, unit(random) * 8);
		const int axis = i % 3;
		const float length = (i % 2 == 0 ? 1.0f : -1.0f) * (20 + unit(random) * 200);
		rays.push_back({start, CVec3(axis == 0 ? length : 0, axis == 1 ? length : 0, axis == 2 ? length : 0)});
	}

	CFingerprint fingerprint;
	nstl::vector<STraceInterval> out;
	size_t intervals = 0;
	for (const SRay &ray : rays)
	{
		out.clear();
		map->CollectAlongSegment(SSegment{ray.start, ray.vector}, &out, -1, {}, true);
		fingerprint.Add(uint32_t(out.size()));
		for (const STraceInterval &interval : out)
		{
			fingerprint.Add(interval.entry.t);
			fingerprint.Add(interval.entry.normal);
			fingerprint.Add(interval.exit.t);
			fingerprint.Add(interval.exit.normal);
			const CObjectBase *owner = interval.owner != nullptr ? interval.owner->owner.GetPtr() : nullptr;
			fingerprint.Add(owner != nullptr && places.count(owner) != 0 ? places[owner] : 0xffffffffu);
			fingerprint.Add(uint32_t(interval.id));
		}
		intervals += out.size();
	}
	// Many rays meet several shapes, so the order of the answers is pinned too.
	EXPECT_GT(intervals, rays.size());
	EXPECT_EQ(fingerprint.Get(), 5468197122343435272ull) << intervals << " intervals";
}
} // namespace
