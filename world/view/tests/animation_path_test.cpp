// The animation path: where a walking figure is after a given time, which way
// it heads, the speed that covers a polyline in a given time, its saved form;
// and the table that picks an animation of a set by its kind.
#include <gtest/gtest.h>

#include <cmath>

#include "world/view/animation_kinds.h"
#include "world/view/animation_path.h"
#include "world/view/tests/render_test_support.h"

namespace NAnimationPathTest
{
namespace
{
using NVisit::CAnimationPath;

constexpr float PI = 3.14159265f;

nstl::vector<CVec3> Points(std::initializer_list<CVec3> points)
{
	nstl::vector<CVec3> result;
	for (const CVec3 &point : points)
		result.push_back(point);
	return result;
}

void ExpectNear(const CVec3 &actual, const CVec3 &expected)
{
	EXPECT_NEAR(actual.x, expected.x, 1e-5f);
	EXPECT_NEAR(actual.y, expected.y, 1e-5f);
	EXPECT_NEAR(actual.z, expected.z, 1e-5f);
}

// Ten units east, then ten north, at 0.01 units per millisecond.
CObj<CAnimationPath> EastThenNorth()
{
	return new CAnimationPath(Points({CVec3(0, 0, 0), CVec3(10, 0, 0), CVec3(10, 10, 0)}), 0.01f);
}

TEST(AnimationPath, SamplesPositionsAndDirectionsAlongThePolyline)
{
	const CObj<CAnimationPath> path = EastThenNorth();
	struct SCase
	{
		float t;
		CVec3 position;
		CVec3 direction;
		float heading;
	};
	const SCase cases[] = {
		{-5, CVec3(0, 0, 0), CVec3(1, 0, 0), PI / 2},      // before the start: normalised first segment
		{0, CVec3(0, 0, 0), CVec3(10, 0, 0), PI / 2},      // segment directions are not normalised
		{500, CVec3(5, 0, 0), CVec3(10, 0, 0), PI / 2},
		{1000, CVec3(10, 0, 0), CVec3(0, 10, 0), PI},      // exactly on a point: the next segment
		{1500, CVec3(10, 5, 0), CVec3(0, 10, 0), PI},
		{9000, CVec3(10, 10, 0), CVec3(0, 10, 0), PI},     // past the end: still facing along the last segment
	};
	for (const SCase &c : cases)
	{
		SCOPED_TRACE(c.t);
		CVec3 position(-1, -1, -1);
		CVec3 direction;
		path->Sample(c.t, &position, &direction);
		ExpectNear(position, c.position);
		ExpectNear(direction, c.direction);
		float heading = 0;
		path->GetPositionAndHeading(c.t, &position, &heading);
		EXPECT_NEAR(heading, c.heading, 1e-6f);
	}
}

TEST(AnimationPath, OnePointAlwaysAnswersThePointFacingUpAndNoPointsAnswerNothing)
{
	const CObj<CAnimationPath> single = new CAnimationPath(Points({CVec3(3, 4, 5)}), 1.0f);
	for (float t : {0.0f, 10.0f, 1e6f})
	{
		CVec3 position;
		CVec3 direction;
		single->Sample(t, &position, &direction);
		ExpectNear(position, CVec3(3, 4, 5));
		ExpectNear(direction, CVec3(0, 0, 1));
	}
	const CObj<CAnimationPath> empty = new CAnimationPath(nstl::vector<CVec3>(), 1.0f);
	CVec3 position(7, 7, 7);
	CVec3 direction(7, 7, 7);
	empty->Sample(5, &position, &direction);
	ExpectNear(position, CVec3(7, 7, 7));
	single->Sample(5, nullptr, &direction); // a missing output is not written through
}

// The placement turns the figure's -y axis (the way the facing rule of the
// map points it) along the direction of travel, up and down slopes too.
TEST(AnimationPath, TransformPlacesTheFigureAndTurnsItAlongItsWay)
{
	const CObj<CAnimationPath> path =
		new CAnimationPath(Points({CVec3(1, 2, 0), CVec3(4, 2, 4), CVec3(4, -6, 4)}), 0.005f);
	struct SCase
	{
		float t;
		CVec3 position;
		CVec3 travel;
	};
	const SCase cases[] = {
		{200, CVec3(1.6f, 2, 0.8f), CVec3(0.6f, 0, 0.8f)}, // climbing the first segment
		{1400, CVec3(4, 0, 4), CVec3(0, -1, 0)},          // level, heading south
	};
	for (const SCase &c : cases)
	{
		SCOPED_TRACE(c.t);
		const SFBTransform placement = path->GetTransform(c.t);
		ExpectNear(placement.forward.GetTranslation(), c.position);
		ExpectNear(placement.forward.RotateVector(CVec3(0, -1, 0)), c.travel);
		SHMatrix product;
		MultiplyMatrix(&product, placement.backward, placement.forward);
		for (int i = 0; i < 4; ++i)
			for (int j = 0; j < 4; ++j)
				EXPECT_NEAR(product.m[i][j], i == j ? 1.0f : 0.0f, 1e-5f);
	}
}

TEST(AnimationPath, SpeedIsTheLengthOverTheDuration)
{
	EXPECT_FLOAT_EQ(CAnimationPath::GetSpeed(Points({CVec3(0, 0, 0), CVec3(10, 0, 0), CVec3(10, 10, 0)}), 4000), 0.005f);
	EXPECT_FLOAT_EQ(CAnimationPath::GetSpeed(Points({CVec3(0, 0, 0), CVec3(3, 4, 0)}), 1), 5.0f);
	EXPECT_EQ(CAnimationPath::GetSpeed(Points({CVec3(2, 2, 2)}), 100), 0.0f);
	EXPECT_EQ(CAnimationPath::GetSpeed(nstl::vector<CVec3>(), 100), 0.0f);
}

TEST(AnimationPath, SavesItsPointsAndSpeedWithoutABaseChunk)
{
	const CObj<CAnimationPath> path = EastThenNorth();
	const CObj<CAnimationPath> loaded = NRenderTest::SaveAndLoad(path.GetPtr());
	ASSERT_TRUE(IsValid(loaded));
	EXPECT_TRUE(loaded->GetPoints() == path->GetPoints());
	EXPECT_EQ(loaded->GetPathSpeed(), 0.01f);

	CMemoryStream stream;
	{
		CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_WRITE);
		saver->AddStruct(1, path.GetPtr());
	}
	stream.Seek(0);
	CObj<IBinSaver> reader = CreateStructureSaver(&stream, SAVER_READ);
	ASSERT_TRUE(reader->StartChunk(1, 1));
	EXPECT_EQ(reader->CountChunks(1), 0);
	ASSERT_TRUE(reader->StartChunk(2, 1));
	int32_t count = 0;
	reader->DataChunk(1, &count, 4, 1);
	EXPECT_EQ(count, 3);
	reader->FinishChunk();
	float speed = 0;
	reader->DataChunk(3, &speed, 4, 1);
	EXPECT_EQ(speed, 0.01f);
}

TEST(AnimationKinds, EveryKindLooksUpItsName)
{
	const char *const names[] = {"idle00", "move", "attack", "rangeattack", "cast", "hit", "death", "specability",
		"specability1", "specability2", "moveStart", "moveEnd", "idle00", "", ""};
	for (int32_t kind = 0; kind <= 14; ++kind)
		EXPECT_STREQ(NVisit::GetAnimationKindName(kind), names[kind]) << kind;
	EXPECT_STREQ(NVisit::GetAnimationKindName(-1), "");
}

TEST(AnimationKinds, TheFirstEntryOfTheKindsNameAnswersItsRecordNumber)
{
	NRenderTest::LoadRecords("<Base>"
							 "<SBasicSkelAnim ID=\"5\" /><SBasicSkelAnim ID=\"6\" /><SBasicSkelAnim ID=\"7\" />"
							 "<SAnimSet ID=\"1\"><Animations>"
							 "<Entry><Name>idle</Name><Animation>SBasicSkelAnim:7</Animation></Entry>"
							 "<Entry><Name>idle00</Name><Animation>SBasicSkelAnim:5</Animation></Entry>"
							 "<Entry><Name>move</Name><Animation>SBasicSkelAnim:6</Animation></Entry>"
							 "<Entry><Name>idle00</Name><Animation>SBasicSkelAnim:7</Animation></Entry>"
							 "<Entry><Name>death</Name></Entry>"
							 "</Animations></SAnimSet>"
							 "</Base>");
	const NDb::SAnimSet *set = NDbTest::Record<NDb::SAnimSet>(1);
	ASSERT_NE(set, nullptr);
	ASSERT_EQ(set->animations.size(), 5u);
	EXPECT_EQ(NVisit::FindAnimationByKind(set, NVisit::ANIMATION_IDLE), 5);
	EXPECT_EQ(NVisit::FindAnimationByKind(set, NVisit::ANIMATION_IDLE_AGAIN), 5);
	EXPECT_EQ(NVisit::FindAnimationByKind(set, NVisit::ANIMATION_MOVE), 6);
	EXPECT_EQ(NVisit::FindAnimationByKind(set, NVisit::ANIMATION_HIT), -1);   // no such entry
	EXPECT_EQ(NVisit::FindAnimationByKind(set, NVisit::ANIMATION_DEATH), -1); // an entry without a record
	EXPECT_EQ(NVisit::FindAnimationByKind(set, NVisit::ANIMATION_HELD), -1);
	EXPECT_EQ(NVisit::FindAnimationByKind(nullptr, NVisit::ANIMATION_IDLE), -1);
	EXPECT_EQ(NVisit::FindAnimationRecord(set, NVisit::ANIMATION_MOVE), NDbTest::Record<NDb::SBasicSkelAnim>(6));
	NDb::ClearCache();
}

// The records' own form: an animation keeps its speeds and references, a set
// its entries in order, and both read back from the database file they compile to.
TEST(AnimationKinds, AnimationRecordsCompileAndDumpBack)
{
	const std::string source = "<Base>"
							   "<SSound ID=\"3\" /><SEffect ID=\"4\" />"
							   "<SBasicSkelAnim ID=\"9\"><Speed>2</Speed><MoveSpeed>2.5</MoveSpeed>"
							   "<Sound>SSound:3</Sound><Effect>SEffect:4</Effect></SBasicSkelAnim>"
							   "<SBasicSkelAnim ID=\"10\" />"
							   "<SAnimSet ID=\"2\"><Animations>"
							   "<Entry><Name>move</Name><Animation>SBasicSkelAnim:9</Animation></Entry>"
							   "<Entry><Name>hit</Name><Animation>SBasicSkelAnim:10</Animation></Entry>"
							   "</Animations></SAnimSet>"
							   "</Base>";
	NDb::ClearCache();
	nstl::vector<uint8_t> image;
	std::string errors;
	ASSERT_TRUE(NDbTest::CompileSource(source, &image, &errors)) << errors;
	std::string dumped;
	ASSERT_TRUE(NDbTest::DumpImage(image, &dumped, &errors)) << errors;
	nstl::vector<uint8_t> again;
	ASSERT_TRUE(NDbTest::CompileSource(dumped, &again, &errors)) << errors;
	EXPECT_TRUE(again == image);

	NDbTest::LoadImage(image);
	const NDb::SBasicSkelAnim *move = NDbTest::Record<NDb::SBasicSkelAnim>(9);
	ASSERT_NE(move, nullptr);
	EXPECT_EQ(move->speed, 2.0f);
	EXPECT_EQ(move->moveSpeed, 2.5f);
	EXPECT_EQ(move->sound.GetPtr(), NDbTest::Record<NDb::SSound>(3));
	EXPECT_EQ(move->effect.GetPtr(), NDbTest::Record<NDb::SEffect>(4));
	const NDb::SBasicSkelAnim *plain = NDbTest::Record<NDb::SBasicSkelAnim>(10);
	ASSERT_NE(plain, nullptr);
	EXPECT_EQ(plain->speed, 1.0f); // a record without a speed plays at normal speed
	EXPECT_EQ(plain->moveSpeed, 0.0f);
	const NDb::SAnimSet *set = NDbTest::Record<NDb::SAnimSet>(2);
	ASSERT_NE(set, nullptr);
	ASSERT_EQ(set->animations.size(), 2u);
	EXPECT_TRUE(set->animations[0].name == "move");
	EXPECT_EQ(set->animations[1].animation.GetPtr(), plain);
	NDb::ClearCache();
}
} // namespace
} // namespace NAnimationPathTest
