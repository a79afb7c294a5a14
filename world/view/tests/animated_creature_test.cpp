// The animated figure: its timeline (SetAnimation, PlayAction, MoveAlongPath,
// QueueAnimation), the lengths and key moments of actions with and without an
// animator to time them, walks and where they are over time, the entries it
// displays, and its versioned and saved state.
#include <gtest/gtest.h>

#include <vector>

#include "world/state/version_tracker.h"
#include "world/view/animated_creature.h"
#include "world/view/tests/render_test_support.h"

namespace
{
using NWorld::CAnimatedCreature;
using NWorld::MakeFigurePlacement;

constexpr float PI = 3.14159265f;

// Animation sets: 1 with idle, attack, death and a move of move speed 2.5 at
// speed 2; 2 whose move has the playback speed 0; 3 with a move of move
// speed 0.
const char *const RECORDS = "<Base>"
							"<SModel ID=\"1\" />"
							"<SBasicSkelAnim ID=\"10\"><Speed>2</Speed><MoveSpeed>2.5</MoveSpeed></SBasicSkelAnim>"
							"<SBasicSkelAnim ID=\"11\" /><SBasicSkelAnim ID=\"12\" /><SBasicSkelAnim ID=\"13\" />"
							"<SBasicSkelAnim ID=\"14\"><Speed>0</Speed><MoveSpeed>3</MoveSpeed></SBasicSkelAnim>"
							"<SBasicSkelAnim ID=\"15\"><Speed>4</Speed><MoveSpeed>0</MoveSpeed></SBasicSkelAnim>"
							"<SAnimSet ID=\"1\"><Animations>"
							"<Entry><Name>idle00</Name><Animation>SBasicSkelAnim:11</Animation></Entry>"
							"<Entry><Name>move</Name><Animation>SBasicSkelAnim:10</Animation></Entry>"
							"<Entry><Name>attack</Name><Animation>SBasicSkelAnim:12</Animation></Entry>"
							"<Entry><Name>death</Name><Animation>SBasicSkelAnim:13</Animation></Entry>"
							"</Animations></SAnimSet>"
							"<SAnimSet ID=\"2\"><Animations>"
							"<Entry><Name>move</Name><Animation>SBasicSkelAnim:14</Animation></Entry>"
							"</Animations></SAnimSet>"
							"<SAnimSet ID=\"3\"><Animations>"
							"<Entry><Name>move</Name><Animation>SBasicSkelAnim:15</Animation></Entry>"
							"</Animations></SAnimSet>"
							"</Base>";

nstl::vector<CVec3> Points(std::initializer_list<CVec3> points)
{
	nstl::vector<CVec3> result;
	for (const CVec3 &point : points)
		result.push_back(point);
	return result;
}

// (start time, kind) of every entry.
std::vector<std::pair<uint32_t, int32_t>> Entries(const nstl::vector<NVisit::SPlacedPart> &parts)
{
	std::vector<std::pair<uint32_t, int32_t>> result;
	for (const NVisit::SPlacedPart &part : parts)
		result.emplace_back(part.startTime, part.kind);
	return result;
}

class AnimatedCreatureTest : public ::testing::Test
{
protected:
	CObj<NWorld::CRMVersionTracker> tracker = NWorld::CreateVersionTracker();
	NDb::SModel *model = nullptr;

	void SetUp() override
	{
		NRenderTest::LoadRecords(RECORDS);
		model = NDbTest::Record<NDb::SModel>(1);
		ASSERT_NE(model, nullptr);
	}
	void TearDown() override { NDb::ClearCache(); }

	CObj<CAnimatedCreature> Make(int32_t animSet)
	{
		return new CAnimatedCreature(tracker, model, NDbTest::Record<NDb::SAnimSet>(animSet));
	}
};

TEST_F(AnimatedCreatureTest, SetAnimationStartsTheTimelineAnewIdleOrHeld)
{
	const CObj<CAnimatedCreature> figure = Make(1);
	figure->MoveAlongPath(CAnimatedCreature::MODE_WALK, 100, Points({CVec3(0, 0, 0), CVec3(2, 0, 0)}), CVec3(2, 0, 0), 0, 0.01f);
	figure->SetAnimation(5000, CVec3(1, 2, 3), 0.5f, false);
	EXPECT_TRUE(figure->GetPathPoints().empty());
	EXPECT_EQ(figure->GetPathStartTime(), 5000u);
	ASSERT_EQ(figure->GetQueue().size(), 1u);
	EXPECT_EQ(figure->GetQueue()[0].kind, NVisit::ANIMATION_IDLE);
	EXPECT_TRUE(NRenderTest::SameTransform(figure->GetQueue()[0].placement, MakeFigurePlacement(CVec3(1, 2, 3), 0.5f)));
	EXPECT_FALSE(figure->GetQueue()[0].path);
	figure->SetAnimation(6000, CVec3(1, 2, 3), 0.5f, true);
	EXPECT_EQ(Entries(figure->GetQueue()), (std::vector<std::pair<uint32_t, int32_t>>{{6000, NVisit::ANIMATION_HELD}}));
	// The cut-scene's name for a held pose appends without dropping anything.
	figure->QueueAnimation(9000, CVec3(0, 0, 0), CVec3(4, 4, 0), 1.0f);
	EXPECT_EQ(Entries(figure->GetQueue()),
		(std::vector<std::pair<uint32_t, int32_t>>{{6000, NVisit::ANIMATION_HELD}, {9000, NVisit::ANIMATION_HELD}}));
	EXPECT_TRUE(NRenderTest::SameTransform(figure->GetQueue()[1].placement, MakeFigurePlacement(CVec3(4, 4, 0), 1.0f)));
}

// Without an animator (none until the scene engine provides one) every action
// takes 2000 ms with its key moment at 1000 ms.
TEST_F(AnimatedCreatureTest, ActionsWithoutAnAnimatorTakeTheFallbackTimes)
{
	struct SCase
	{
		int32_t kind;
		uint32_t result;
		std::vector<std::pair<uint32_t, int32_t>> entries;
	};
	const uint32_t t = 10000;
	const SCase cases[] = {
		{0, 0, {{t, 0}}},           // only the rest
		{1, 1000, {{t + 2000, 0}}}, // a walk is not played as an action
		{2, 1000, {{t, 2}, {t + 2000, 0}}},
		{4, 1000, {{t, 4}, {t + 2000, 0}}},
		{5, 2000, {{t, 5}, {t + 2000, 0}}},
		{6, 2000, {{t, 6}}}, // death: no rest follows
		{8, 1000, {{t, 8}}},
		{11, 2000, {{t, 11}, {t + 2000, 0}}},
		{12, 2000, {{t, 12}}},
		{13, 1000, {{t + 2000, 0}}},
		{40, 1000, {{t + 2000, 0}}},
	};
	for (const SCase &c : cases)
	{
		SCOPED_TRACE(c.kind);
		const CObj<CAnimatedCreature> figure = Make(1);
		nstl::vector<uint32_t> keys;
		keys.push_back(77);
		EXPECT_EQ(figure->PlayAction(c.kind, t, CVec3(5, 5, 0), CVec3(1, 1, 0), 0.25f, &keys), c.result);
		EXPECT_EQ(Entries(figure->GetQueue()), c.entries);
		// Attack-like kinds report their marks: none without an animator.
		const bool attackLike = c.kind == 2 || c.kind == 4 || c.kind == 8;
		EXPECT_EQ(keys.empty(), attackLike);
		EXPECT_EQ(figure->GetActionDuration(c.kind, false, false), 2000u);
	}
}

TEST_F(AnimatedCreatureTest, AnAttackTurnsToItsTargetAndRestsAtTheOldFacing)
{
	const CObj<CAnimatedCreature> figure = Make(1);
	const CVec3 position(4, 6, 0);
	figure->PlayAction(NVisit::ANIMATION_ATTACK, 300, CVec3(4, 9, 0), position, 0.25f);
	ASSERT_EQ(figure->GetQueue().size(), 2u);
	// Straight along +y: facing pi/2 + pi/2.
	EXPECT_TRUE(NRenderTest::SameTransform(figure->GetQueue()[0].placement, MakeFigurePlacement(position, 1.5707964f + 1.5707964f)));
	EXPECT_NEAR(1.5707964f + 1.5707964f, PI, 1e-6f);
	EXPECT_TRUE(NRenderTest::SameTransform(figure->GetQueue()[1].placement, MakeFigurePlacement(position, 0.25f)));
	// A target at the origin means no target: the figure keeps its facing.
	const CObj<CAnimatedCreature> still = Make(1);
	still->PlayAction(NVisit::ANIMATION_CAST, 300, CVec3(0, 0, 0), position, 0.25f);
	EXPECT_TRUE(NRenderTest::SameTransform(still->GetQueue()[0].placement, MakeFigurePlacement(position, 0.25f)));
	// A hit never turns.
	const CObj<CAnimatedCreature> hit = Make(1);
	hit->PlayAction(NVisit::ANIMATION_HIT, 300, CVec3(4, 9, 0), position, 0.25f);
	EXPECT_TRUE(NRenderTest::SameTransform(hit->GetQueue()[0].placement, MakeFigurePlacement(position, 0.25f)));
}

// An attack of 2.0 s with its cut marks at 0.5 s and 1.5 s and its action at 1.0 s.
TEST_F(AnimatedCreatureTest, AnAnimatorTimesActionsByTheirMarks)
{
	NRenderTest::CTestAnimatorScope animators;
	NRenderTest::SAnimationTiming attack;
	attack.duration = 2.0f;
	attack.marks["B_cut"] = {0.5f};
	attack.marks["E_cut"] = {1.5f};
	attack.marks["action"] = {1.0f, 1.75f};
	NRenderTest::AnimationTimings()[12] = attack;
	NRenderTest::SAnimationTiming death;
	death.duration = 3.0f;
	NRenderTest::AnimationTimings()[13] = death;

	const CObj<CAnimatedCreature> figure = Make(1);
	EXPECT_EQ(figure->GetActionDuration(NVisit::ANIMATION_ATTACK, true, true), 1000u);
	EXPECT_EQ(figure->GetActionDuration(NVisit::ANIMATION_ATTACK, false, true), 1500u);
	EXPECT_EQ(figure->GetActionDuration(NVisit::ANIMATION_ATTACK, true, false), 1500u);
	EXPECT_EQ(figure->GetActionDuration(NVisit::ANIMATION_ATTACK, false, false), 2000u);

	nstl::vector<uint32_t> keys;
	EXPECT_EQ(figure->PlayAction(NVisit::ANIMATION_ATTACK, 4000, CVec3(9, 0, 0), CVec3(0, 0, 0), 0, &keys, true, true), 500u);
	ASSERT_EQ(keys.size(), 2u);
	EXPECT_EQ(keys[0], 500u);
	EXPECT_EQ(keys[1], 1250u);
	EXPECT_EQ(Entries(figure->GetQueue()), (std::vector<std::pair<uint32_t, int32_t>>{{4000, 2}, {5000, 0}}));
	EXPECT_EQ(figure->GetQueue()[0].cutStart, 1);
	EXPECT_EQ(figure->GetQueue()[0].cutEnd, 1);
	EXPECT_EQ(figure->GetQueue()[1].cutStart, 0);
	EXPECT_EQ(figure->GetActionKeyTime(NVisit::ANIMATION_ATTACK, false, nullptr), 1000u);

	// Without an action mark the key moment is half the length.
	EXPECT_EQ(figure->GetActionKeyTime(NVisit::ANIMATION_DEATH, false, &keys), 1500u);
	EXPECT_TRUE(keys.empty());
	EXPECT_EQ(figure->PlayAction(NVisit::ANIMATION_DEATH, 100, CVec3(), CVec3(), 0), 3000u);

	// No model, an animation the animator cannot play or a set without the
	// kind: the fallbacks again.
	const CObj<CAnimatedCreature> bare = new CAnimatedCreature(tracker, nullptr, NDbTest::Record<NDb::SAnimSet>(1));
	EXPECT_EQ(bare->GetActionDuration(NVisit::ANIMATION_ATTACK, true, true), 2000u);
	EXPECT_EQ(figure->GetActionDuration(NVisit::ANIMATION_IDLE, false, false), 2000u); // 11 has no timing
	EXPECT_EQ(figure->GetActionKeyTime(NVisit::ANIMATION_CAST, false, nullptr), 1000u);
	EXPECT_EQ(figure->GetActionDuration(NVisit::ANIMATION_HELD, false, false), 2000u);
}

TEST_F(AnimatedCreatureTest, AWalkTakesTheLengthOverTheSpeedAndEndsAtRest)
{
	// Set 3's move does not move (move speed 0): the given speed.
	const CObj<CAnimatedCreature> figure = Make(3);
	const nstl::vector<CVec3> six = Points({CVec3(0, 0, 0), CVec3(6, 0, 0)});
	const CVec3 end(6, 0, 0);
	// 6 / 0.003f is just below 2000 and is truncated.
	EXPECT_EQ(figure->GetWalkDuration(CAnimatedCreature::MODE_WALK, six, 0.003f), 1999u);
	EXPECT_EQ(figure->MoveAlongPath(CAnimatedCreature::MODE_WALK, 1000, six, end, 1.25f, 0.003f), 1999u);
	EXPECT_EQ(Entries(figure->GetQueue()),
		(std::vector<std::pair<uint32_t, int32_t>>{{1000, NVisit::ANIMATION_MOVE}, {2999, NVisit::ANIMATION_IDLE}}));
	for (const NVisit::SPlacedPart &part : figure->GetQueue())
		EXPECT_TRUE(NRenderTest::SameTransform(part.placement, MakeFigurePlacement(end, 1.25f)));
	EXPECT_EQ(figure->GetWalkSpeed(), 0.003f);
	EXPECT_EQ(figure->GetPathStartTime(), 1000u);

	struct SCase
	{
		int32_t animSet;
		float speed;
	};
	const SCase speeds[] = {
		{1, 0.005f}, // move speed 2.5 at playback speed 2: 0.005 units per ms
		{2, 0.002f}, // playback speed 0 would stop the walk: the given speed
		{3, 0.002f},
	};
	const nstl::vector<CVec3> ten = Points({CVec3(0, 0, 0), CVec3(6, 0, 0), CVec3(6, 4, 0)});
	for (const SCase &c : speeds)
	{
		SCOPED_TRACE(c.animSet);
		const CObj<CAnimatedCreature> walker = Make(c.animSet);
		const uint32_t expected = static_cast<uint32_t>(10.0 / static_cast<double>(c.speed));
		EXPECT_EQ(walker->MoveAlongPath(CAnimatedCreature::MODE_WALK, 0, ten, CVec3(6, 4, 0), 0, 0.002f), expected);
		EXPECT_FLOAT_EQ(walker->GetWalkSpeed(), c.speed);
		EXPECT_EQ(walker->GetWalkDuration(CAnimatedCreature::MODE_WALK, ten, 0.002f), expected);
	}
	EXPECT_EQ(Make(1)->GetWalkDuration(CAnimatedCreature::MODE_WALK, ten, 0.002f), 2000u);
}

TEST_F(AnimatedCreatureTest, AnEmptyPathOrAnotherModeQueuesNoWalk)
{
	const CObj<CAnimatedCreature> figure = Make(1);
	EXPECT_EQ(figure->MoveAlongPath(CAnimatedCreature::MODE_WALK, 700, nstl::vector<CVec3>(), CVec3(1, 1, 0), 0, 0.01f), 0u);
	EXPECT_EQ(Entries(figure->GetQueue()), (std::vector<std::pair<uint32_t, int32_t>>{{700, NVisit::ANIMATION_IDLE}}));
	EXPECT_EQ(figure->GetWalkDuration(CAnimatedCreature::MODE_WALK, nstl::vector<CVec3>(), 0.01f), 0u);

	const nstl::vector<CVec3> path = Points({CVec3(0, 0, 0), CVec3(6, 0, 0)});
	const CObj<CAnimatedCreature> other = Make(1);
	EXPECT_EQ(other->MoveAlongPath(0, 900, path, CVec3(6, 0, 0), 0, 0.01f), 0u);
	EXPECT_TRUE(other->GetQueue().empty());
	EXPECT_TRUE(other->GetPathPoints() == path); // the path is still remembered
	EXPECT_EQ(other->GetPathStartTime(), 900u);
	EXPECT_EQ(other->GetWalkDuration(0, path, 0.01f), 2000u);
	// No usable speed at all: the walk takes no time rather than for ever.
	const CObj<CAnimatedCreature> stuck = Make(3);
	EXPECT_EQ(stuck->MoveAlongPath(CAnimatedCreature::MODE_WALK, 50, path, CVec3(6, 0, 0), 0, 0.0f), 0u);
	EXPECT_EQ(Entries(stuck->GetQueue()), (std::vector<std::pair<uint32_t, int32_t>>{{50, 1}, {50, 0}}));
}

TEST_F(AnimatedCreatureTest, APathPlacementFollowsTheWalkOverTime)
{
	const CObj<CAnimatedCreature> figure = Make(1); // walks at 0.005 units per ms
	CVec3 position;
	float heading = 0;
	EXPECT_FALSE(figure->GetPathPlacement(1000, &position, &heading));
	figure->MoveAlongPath(CAnimatedCreature::MODE_WALK, 1000, Points({CVec3(0, 0, 0), CVec3(10, 0, 0), CVec3(10, 5, 0)}),
		CVec3(10, 5, 0), PI, 0.001f);
	struct SCase
	{
		uint32_t time;
		CVec3 position;
		float heading;
	};
	const SCase cases[] = {
		{500, CVec3(0, 0, 0), PI / 2}, // before the walk: its first point
		{1000, CVec3(0, 0, 0), PI / 2},
		{2000, CVec3(5, 0, 0), PI / 2},
		{3500, CVec3(10, 2.5f, 0), PI},
		{90000, CVec3(10, 5, 0), PI},
	};
	for (const SCase &c : cases)
	{
		SCOPED_TRACE(c.time);
		ASSERT_TRUE(figure->GetPathPlacement(c.time, &position, &heading));
		EXPECT_NEAR(position.x, c.position.x, 1e-4f);
		EXPECT_NEAR(position.y, c.position.y, 1e-4f);
		EXPECT_NEAR(heading, c.heading, 1e-6f);
	}
}

TEST_F(AnimatedCreatureTest, TheTimelineShowsOnlyEntriesNotSupersededAndWalksCarryTheirPath)
{
	const CObj<CAnimatedCreature> figure = Make(3); // walks at the given speed
	const nstl::vector<CVec3> path = Points({CVec3(0, 0, 0), CVec3(10, 0, 0)});
	figure->SetAnimation(1000, CVec3(0, 0, 0), 0, false);
	figure->MoveAlongPath(CAnimatedCreature::MODE_WALK, 1000, path, CVec3(10, 0, 0), 0, 0.01f); // walk at 1000, rest at 2000
	figure->PlayAction(NVisit::ANIMATION_HIT, 2000, CVec3(), CVec3(10, 0, 0), 0);            // hit at 2000, rest at 4000
	figure->AddPose(3500, CVec3(10, 0, 0), 0);
	nstl::vector<nstl::vector<NVisit::SPlacedPart>> groups;
	groups.resize(3);
	figure->BuildTimeline(&groups);
	ASSERT_EQ(groups.size(), 1u);
	// The idle at 1000 gives way to the walk, the rest at 2000 to the hit, and
	// the rest at 4000 to the pose after it, which starts earlier.
	EXPECT_EQ(Entries(groups[0]), (std::vector<std::pair<uint32_t, int32_t>>{{1000, 1}, {2000, 5}, {3500, 13}}));
	ASSERT_TRUE(groups[0][0].path);
	EXPECT_TRUE(groups[0][0].path->GetPoints() == path);
	EXPECT_EQ(groups[0][0].path->GetPathSpeed(), figure->GetWalkSpeed());
	EXPECT_FALSE(groups[0][1].path);
	// The queue itself keeps every entry, none with a path.
	EXPECT_EQ(figure->GetQueue().size(), 6u);
	for (const NVisit::SPlacedPart &part : figure->GetQueue())
		EXPECT_FALSE(part.path);

	const CObj<CAnimatedCreature> empty = Make(1);
	empty->BuildTimeline(&groups);
	ASSERT_EQ(groups.size(), 1u);
	EXPECT_TRUE(groups[0].empty());
}

TEST_F(AnimatedCreatureTest, ChangesAreMarkedAndATrialRestoresTheChecksum)
{
	const CObj<CAnimatedCreature> figure = Make(1);
	figure->SetAnimation(100, CVec3(1, 1, 0), 0, false);
	const int32_t version = tracker->CommitVersion();
	const int32_t crc = tracker->GetCRC();
	const int32_t id = figure->GetObjectID();

	// Asking changes nothing.
	figure->GetActionDuration(NVisit::ANIMATION_ATTACK, false, false);
	figure->GetWalkDuration(CAnimatedCreature::MODE_WALK, Points({CVec3(0, 0, 0), CVec3(1, 0, 0)}), 0.01f);
	nstl::vector<nstl::vector<NVisit::SPlacedPart>> groups;
	figure->BuildTimeline(&groups);
	EXPECT_FALSE(tracker->IsChanged(id));

	using TChange = void (*)(CAnimatedCreature *);
	const TChange changes[] = {
		[](CAnimatedCreature *f) { f->SetAnimation(200, CVec3(2, 2, 0), 1, true); },
		[](CAnimatedCreature *f) { f->AddPose(200, CVec3(2, 2, 0), 1); },
		[](CAnimatedCreature *f) { f->PlayAction(NVisit::ANIMATION_ATTACK, 200, CVec3(3, 3, 0), CVec3(2, 2, 0), 1); },
		[](CAnimatedCreature *f) { f->MoveAlongPath(0, 200, Points({CVec3(0, 0, 0), CVec3(1, 0, 0)}), CVec3(1, 0, 0), 0, 0.01f); },
		[](CAnimatedCreature *f) {
			f->MoveAlongPath(CAnimatedCreature::MODE_WALK, 200, Points({CVec3(0, 0, 0), CVec3(1, 0, 0)}), CVec3(1, 0, 0), 0, 0.01f);
		},
	};
	for (TChange change : changes)
	{
		const nstl::vector<NVisit::SPlacedPart> before = figure->GetQueue();
		change(figure);
		EXPECT_TRUE(tracker->IsChanged(id));
		tracker->CommitVersion();
		EXPECT_NE(tracker->GetCRC(), crc);
		tracker->RestoreVersion(version);
		EXPECT_EQ(tracker->GetCRC(), crc);
		EXPECT_EQ(Entries(figure->GetQueue()), Entries(before));
		EXPECT_TRUE(figure->GetPathPoints().empty());
		EXPECT_EQ(figure->GetPathStartTime(), 100u);
	}
}

TEST_F(AnimatedCreatureTest, SavesAndLoadsItsWholeTimeline)
{
	const CObj<CAnimatedCreature> figure = new CAnimatedCreature(nullptr, model, NDbTest::Record<NDb::SAnimSet>(1));
	figure->SetAnimation(100, CVec3(1, 1, 0), 0, false);
	figure->MoveAlongPath(CAnimatedCreature::MODE_WALK, 300, Points({CVec3(1, 1, 0), CVec3(1, 5, 0)}), CVec3(1, 5, 0), 2, 0.01f);
	figure->PlayAction(NVisit::ANIMATION_ATTACK, 2000, CVec3(4, 5, 0), CVec3(1, 5, 0), 2, nullptr, true, false);
	const CObj<CAnimatedCreature> loaded = NRenderTest::SaveAndLoad(figure.GetPtr());
	ASSERT_TRUE(IsValid(loaded));
	EXPECT_EQ(loaded->GetModel(), model);
	EXPECT_EQ(loaded->GetAnimSet(), NDbTest::Record<NDb::SAnimSet>(1));
	EXPECT_TRUE(loaded->GetPathPoints() == figure->GetPathPoints());
	EXPECT_EQ(loaded->GetPathStartTime(), 300u);
	EXPECT_EQ(loaded->GetWalkSpeed(), figure->GetWalkSpeed());
	ASSERT_EQ(loaded->GetQueue().size(), figure->GetQueue().size());
	for (size_t i = 0; i < figure->GetQueue().size(); ++i)
	{
		const NVisit::SPlacedPart &a = figure->GetQueue()[i];
		const NVisit::SPlacedPart &b = loaded->GetQueue()[i];
		EXPECT_EQ(a.startTime, b.startTime);
		EXPECT_EQ(a.kind, b.kind);
		EXPECT_TRUE(NRenderTest::SameTransform(a.placement, b.placement));
		EXPECT_EQ(a.cutStart, b.cutStart);
		EXPECT_EQ(a.cutEnd, b.cutEnd);
	}
}
} // namespace
