// Occluder fading on records made by hand: a camera looking at a focus
// object fades out what stands between them and nothing behind or beside
// it; an empty focus list fades everything back in once; degenerate planes
// are left out of the volume.
#include <gtest/gtest.h>

#include <vector>

#include "render/fader_control.h"
#include "render/occluder_fading.h"

namespace
{
using namespace NRender;

// A fader that only remembers what it was told last.
class CTestFader : public CObjectBase
{
	OBJECT_NOCOPY_METHODS(CTestFader);

public:
	CPtr<CObjectBase> object;
	int fadeIns = 0;
	int fadeOuts = 0;
	bool out = false;
};

class CWorldThing : public CObjectBase
{
	OBJECT_NOCOPY_METHODS(CWorldThing);
};

class OccluderFadingTest : public testing::Test
{
protected:
	SFaderControl previous;
	std::vector<CObj<CObjectBase>> held;
	nstl::vector<SFadeRecord> records;
	SHMatrix camera;
	bool anyFaded = false;

	void SetUp() override
	{
		SFaderControl control;
		control.fadeIn = [](CObjectBase *f) {
			auto *fader = static_cast<CTestFader *>(f);
			++fader->fadeIns;
			fader->out = false;
		};
		control.fadeOut = [](CObjectBase *f) {
			auto *fader = static_cast<CTestFader *>(f);
			++fader->fadeOuts;
			fader->out = true;
		};
		control.getObject = [](CObjectBase *f) { return static_cast<CTestFader *>(f)->object.GetPtr(); };
		previous = SetFaderControl(control);
		// At (0, -20, 10), looking at the origin.
		CVec3 direction(0, 20, -10);
		Normalize(&direction);
		MakeMatrixLookDir(&camera, CVec3(0, -20, 10), direction);
	}
	void TearDown() override { SetFaderControl(previous); }

	// A record of a thing of the given radius standing at the position.
	std::pair<CWorldThing *, CTestFader *> Add(const CVec3 &position, float radius)
	{
		CWorldThing *thing = new CWorldThing;
		CTestFader *fader = new CTestFader;
		fader->object = thing;
		held.push_back(thing);
		held.push_back(fader);
		SFBTransform placement;
		MakeFBTransformPos(&placement, position);
		SFadeRecord record(thing, fader, nullptr, placement, nullptr);
		record.radius = radius;
		records.push_back(record);
		return {thing, fader};
	}
	void Frame(const std::vector<CObjectBase *> &focus)
	{
		nstl::vector<CObjectBase *> list(focus.begin(), focus.end());
		RunOccluderFading(&records, list, camera, &anyFaded);
	}
};

TEST_F(OccluderFadingTest, WhatStandsBetweenFadesOutAndComesBackWhenMovedAside)
{
	const auto focus = Add(CVec3(0, 0, 0), 2.0f);
	const auto between = Add(CVec3(0, -10, 5), 0.5f);
	const auto behind = Add(CVec3(0, 8, -4), 0.5f);
	const auto aside = Add(CVec3(9, -10, 5), 0.5f);
	Frame({focus.first});
	EXPECT_TRUE(between.second->out);
	EXPECT_FALSE(behind.second->out);
	EXPECT_FALSE(aside.second->out);
	EXPECT_EQ(focus.second->fadeIns + focus.second->fadeOuts, 0) << "a focus object is never faded";
	EXPECT_TRUE(anyFaded);
	// Moved sideways by more than its radius plus the tube's half width.
	MakeFBTransformPos(&records[1].placement, CVec3(0.5f + 2.0f * 0.70710677f + 0.1f, -10, 5));
	Frame({focus.first});
	EXPECT_FALSE(between.second->out);
}

TEST_F(OccluderFadingTest, TwoFocusObjectsGiveTwoVolumes)
{
	const auto left = Add(CVec3(-6, 0, 0), 1.0f);
	const auto right = Add(CVec3(6, 0, 0), 1.0f);
	const auto beforeLeft = Add(CVec3(-3, -10, 5), 0.3f);
	const auto beforeRight = Add(CVec3(3, -10, 5), 0.3f);
	Frame({left.first, right.first});
	EXPECT_TRUE(beforeLeft.second->out);
	EXPECT_TRUE(beforeRight.second->out);
}

TEST_F(OccluderFadingTest, AnEmptyFocusListFadesEverythingInOnce)
{
	const auto focus = Add(CVec3(0, 0, 0), 2.0f);
	const auto between = Add(CVec3(0, -10, 5), 0.5f);
	Frame({focus.first});
	ASSERT_TRUE(between.second->out);
	const int before = between.second->fadeIns;
	Frame({});
	EXPECT_FALSE(between.second->out);
	EXPECT_EQ(between.second->fadeIns, before + 1);
	Frame({});
	EXPECT_EQ(between.second->fadeIns, before + 1) << "later frames call nothing";
}

TEST_F(OccluderFadingTest, RecordsOfGoneObjectsAreDropped)
{
	const auto focus = Add(CVec3(0, 0, 0), 2.0f);
	Add(CVec3(0, -10, 5), 0.5f);
	held[2] = nullptr; // the second thing's last owner lets go
	Frame({focus.first});
	EXPECT_EQ(records.size(), 1u);
}

TEST(OcclusionVolume, PlanesThatCannotBeNormalisedAreLeftOut)
{
	nstl::vector<SOcclusionPlane> planes;
	// A focus object of radius 0: the tube's sides collapse to lines.
	BuildOcclusionVolume(CVec3(0, -20, 10), CVec3(1, 0, 0), CVec3(0, 0, 1), CVec3(0, 0, 0), 0.0f, &planes);
	EXPECT_TRUE(planes.empty());
	EXPECT_FALSE(IsInsideVolume(planes, CVec3(0, -10, 5), 0.5f));
	BuildOcclusionVolume(CVec3(0, -20, 10), CVec3(1, 0, 0), CVec3(0, 0, 1), CVec3(0, 0, 0), 1.0f, &planes);
	EXPECT_EQ(planes.size(), 5u);
	for (const SOcclusionPlane &plane : planes)
		EXPECT_NEAR(Length(plane.normal), 1.0f, 1e-5f);
}

TEST(Normalisation, UnitShortAndOrdinaryVectors)
{
	CVec3 unit(0, 1, 0), tiny(1e-13f, 0, 0), ordinary(3, 0, 4);
	EXPECT_TRUE(NormalizeInPlace(&unit));
	EXPECT_FALSE(NormalizeInPlace(&tiny));
	EXPECT_EQ(tiny.x, 1e-13f);
	EXPECT_TRUE(NormalizeInPlace(&ordinary));
	EXPECT_NEAR(ordinary.x, 0.6f, 1e-6f);
	EXPECT_NEAR(ordinary.z, 0.8f, 1e-6f);
}
} // namespace
