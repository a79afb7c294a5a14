// Birds over a map: how many a map gets, how a bird flies (speed, height,
// heading), its wrap at the far edge onto a new lane, and what is made
// without a record, a model or an animation.
#include <gtest/gtest.h>

#include <cmath>

#include "fileio/resource_db.h"
#include "misc/class_registry.h"
#include "misc/geometry_random.h"
#include "scene/animation/skeleton_animator.h"
#include "scene/view/game_view.h"
#include "terrain/ambience/birds.h"
#include "world/world_registrations.h"

LINK_REGISTRATION_UNIT(WorldModelClasses)

using namespace NRender;

namespace
{
void SetClock(CCTime *clock, uint32_t value)
{
	clock->SetValue(value);
	clock->IncrementVersion();
	AdvanceFrameRing();
}
CVec3 Place(CBirdsPlacer *placer)
{
	placer->Refresh();
	return placer->GetValue().forward.GetTranslation();
}
} // namespace

TEST(Birds, TheDensityGivesBirdsPerThousandTiles)
{
	struct SCase
	{
		int32_t width, height, density, birds;
	};
	const SCase cases[] = {{10, 10, 15, 1}, {10, 10, 9, 0}, {72, 72, 10, 51}, {72, 72, 0, 0}, {72, 72, -3, 0}};
	for (const SCase &c : cases)
		EXPECT_EQ(CountBirds(c.width, c.height, c.density), c.birds) << c.width << " " << c.density;
}

TEST(Birds, ABirdOfTheDefaultRecordFliesTwoUnitsASecondAtHeightTen)
{
	const NDb::SAdvMapBirds defaults;
	CObj<CCTime> clock = new CCTime(10000);
	SeedRandomLCG(1234);
	CObj<CBirdsPlacer> placer = new CBirdsPlacer(200.0f, 100.0f, clock, float(defaults.firstValue) * 0.0001f, defaults.secondValue);
	const CVec3 start = placer->GetPosition();
	EXPECT_GE(start.x, 0.0f);
	EXPECT_LE(start.x, 199.0f);
	EXPECT_GE(start.y, 0.0f);
	EXPECT_LE(start.y, 99.0f);
	// Far enough from the edge for the second below.
	ASSERT_LT(start.x, 197.0f);
	SetClock(clock, 11000);
	const CVec3 later = Place(placer);
	EXPECT_NEAR(later.x - start.x, 2.0f, 1e-4f);
	EXPECT_FLOAT_EQ(later.y, start.y);
	EXPECT_FLOAT_EQ(later.z, 10.0f);
	// Heading: a quarter turn about the vertical axis (its x axis points along +y).
	const CVec3 axis = placer->GetValue().forward.RotateVector(CVec3(1, 0, 0));
	EXPECT_NEAR(axis.x, 0.0f, 1e-6f);
	EXPECT_NEAR(axis.y, 1.0f, 1e-6f);
}

TEST(Birds, ABirdPastTheFarEdgeWrapsOnceOntoANewLane)
{
	CObj<CCTime> clock = new CCTime(0);
	SeedRandomLCG(99);
	CObj<CBirdsPlacer> placer = new CBirdsPlacer(100.0f, 60.0f, clock, 0.01f, 10.0f);
	const CVec3 start = placer->GetPosition();
	// 250 000 ms at 0.01: 2500 units, many crossings; one remainder, one new lane.
	const uint32_t seedBefore = GetRandomLCGSeed();
	SetClock(clock, 250000);
	const CVec3 wrapped = Place(placer);
	EXPECT_NEAR(wrapped.x, std::fmod(start.x + 2500.0f, 100.0f), 1e-2f);
	SeedRandomLCG(seedBefore);
	const float lane = float(RandomLCG()) * 59.0f / 32767.0f;
	EXPECT_FLOAT_EQ(wrapped.y, lane);
	// An area of one unit or less puts every lane at 0 or below.
	CObj<CBirdsPlacer> narrow = new CBirdsPlacer(100.0f, 1.0f, clock, 0.01f, 10.0f);
	EXPECT_LE(narrow->GetPosition().y, 0.0f);
	CObj<CBirdsPlacer> flat = new CBirdsPlacer(100.0f, 0.5f, clock, 0.01f, 10.0f);
	EXPECT_LE(flat->GetPosition().y, 0.0f);
}

TEST(Birds, NothingIsMadeWithoutARecordADensityOrAModel)
{
	CObj<NGScene::CGameView> view = new NGScene::CGameView;
	CObj<CCTime> clock = new CCTime(10000);
	nstl::vector<CObj<CObjectBase>> objects;
	nstl::vector<CObj<NAnimation::CSkeletonAnimator>> animators;
	objects.push_back(new CCTime(1)); // what was there stays without a record
	CreateBirds(&objects, &animators, 72, 72, view, clock, nullptr, 10);
	EXPECT_EQ(objects.size(), 1u);
	NDb::SAdvMapBirds *record = NDb::GetOrCreate<NDb::SAdvMapBirds>(9701);
	CreateBirds(&objects, &animators, 72, 72, view, clock, record, 0);
	EXPECT_EQ(objects.size(), 1u);
	// A record without a model: the lists are cleared and stay empty.
	CreateBirds(&objects, &animators, 72, 72, view, clock, record, 10);
	EXPECT_TRUE(objects.empty());
	EXPECT_TRUE(animators.empty());
	// An ambient effect needs its entry and its effect.
	EXPECT_EQ(CreateAmbientEffect(view, clock, nullptr), nullptr);
	SAmbientEffect entry;
	entry.height = 12.0f;
	EXPECT_EQ(CreateAmbientEffect(view, clock, &entry), nullptr);
}
