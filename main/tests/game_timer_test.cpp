// The game clock with its speed, pause requests and segments, and the timer
// saved and loaded through the structure serializer.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "console/console_registry.h"
#include "console/tests/console_test_helpers.h"
#include "fileio/data_stream.h"
#include "fileio/structure_saver.h"
#include "main/game_timer.h"
#include "main/saved_singletons.h"
#include "main/tests/kept_singletons.h"
#include "misc/class_registry.h"
#include "misc/singletons.h"

namespace
{
using Bytes = std::vector<uint8_t>;

// Runs `fill` against a writing serializer over a memory stream and answers the bytes. The inner
// block releases the saver before the buffer is read, so anything it still writes as it goes away
// is in the copy.
Bytes Save(const std::function<void(IBinSaver &)> &fill)
{
	CMemoryStream stream;
	{
		CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_WRITE);
		fill(*saver);
	}
	const char *data = stream.GetBuffer();
	return Bytes(data, data + stream.GetSize());
}

void Load(const Bytes &file, const std::function<void(IBinSaver &)> &read)
{
	CMemoryStream stream;
	stream.Write(file.data(), static_cast<int>(file.size()));
	// Writing leaves the position at the end, so the stream is rewound before the reading saver is
	// made over it.
	stream.Seek(0);
	CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_READ);
	read(*saver);
}

std::vector<int32_t> Keys(const CGameTimer &timer)
{
	return std::vector<int32_t>(timer.GetPauseKeys().begin(), timer.GetPauseKeys().end());
}

struct SStepCase
{
	int32_t speed;
	uint32_t from;
	uint32_t to;
	uint32_t gameMs;
	uint32_t absMs;
};

// The frame time is capped before the factor is applied: 2000 ms become 500, then 500 * 2 = 1000
// at speed 1 and 500 / 2 = 250 at speed -1. The absolute clock takes the full 2000. Differences
// are unsigned, so 0x40 - 0xFFFFFF00 gives 0x140 = 320.
TEST(GameTimer, StepAdvancesBothClocksWithTheGameClockCapped)
{
	const SStepCase cases[] = {
		{0, 1000, 1040, 40, 40},
		{0, 1000, 3000, 500, 2000},       // a 2 s frame: game time capped at 500 ms
		{1, 1000, 3000, 1000, 2000},      // ... times the factor 2
		{-1, 1000, 3000, 250, 2000},      // ... times the factor 1/2
		{0, 0xFFFFFF00u, 0x40, 320, 320}, // the tick count wraps around
		// A clock going back reads as a huge step, capped at 0x7fffffff and
		// rounded to single precision.
		{0, 5000, 4000, 500, 0x80000000u},
	};
	for (const SStepCase &c : cases)
	{
		CGameTimer timer;
		timer.SetSpeed(c.speed);
		timer.Init(c.from);
		timer.Step(c.to);
		EXPECT_EQ(*timer.GetGameTime(), c.gameMs) << c.speed << " " << c.from << "->" << c.to;
		EXPECT_EQ(*timer.GetAbsTime(), c.absMs) << c.speed << " " << c.from << "->" << c.to;
	}
}

// With no earlier tick the first step only records its own; otherwise the whole tick count would
// be taken as elapsed time. The second step then advances by 123466 - 123456 = 10.
TEST(GameTimer, FirstStepWithoutPreviousTickAdvancesNothing)
{
	CGameTimer timer;
	timer.Step(123456);
	EXPECT_EQ(*timer.GetGameTime(), 0u);
	EXPECT_EQ(*timer.GetAbsTime(), 0u);
	timer.Step(123466);
	EXPECT_EQ(*timer.GetGameTime(), 10u);
}

TEST(GameTimer, SlowSpeedsCarryTheFractionOfAMillisecond)
{
	CGameTimer timer;
	timer.SetSpeed(-1); // factor 1/2
	timer.Init(100);
	timer.Step(101);
	EXPECT_EQ(*timer.GetGameTime(), 0u); // 0.5 rounds to the even 0
	timer.Step(102);
	// The 0.5 left over from the first step joins the 0.5 of this one, so the clock moves by 1 and
	// nothing remains. Rounding each step alone would leave it at 0 for good.
	EXPECT_EQ(*timer.GetGameTime(), 1u);
	EXPECT_EQ(timer.GetGameClock().fraction, 0.0f);

	timer.SetSpeed(-2); // factor 1/3: 100 steps of 1 ms give 33 ms
	timer.Init(100);
	for (uint32_t t = 101; t <= 200; ++t)
		timer.Step(t);
	EXPECT_EQ(*timer.GetGameTime(), 33u);
	EXPECT_EQ(*timer.GetAbsTime(), 100u);
}

// A speed n of zero or more gives the factor n + 1, a negative one gives 1 / (1 - n): 3 makes 4,
// -4 makes 1/5. The range is -10 to 10, so 25 is taken as 10 and the factor stays within 1/11 to
// 11.
TEST(GameTimer, SpeedIsClampedAndSetsTheFactor)
{
	const struct
	{
		int32_t asked;
		int32_t speed;
		float factor;
	} cases[] = {
		{0, 0, 1.0f}, {3, 3, 4.0f}, {10, 10, 11.0f}, {25, 10, 11.0f},
		{-1, -1, 0.5f}, {-4, -4, 0.2f}, {-30, -10, 1.0f / 11.0f},
	};
	for (const auto &c : cases)
	{
		CGameTimer timer;
		EXPECT_EQ(timer.SetSpeed(c.asked), c.speed);
		EXPECT_EQ(timer.GetSpeed(), c.speed);
		EXPECT_FLOAT_EQ(timer.GetGameClock().factor, c.factor) << c.asked;
		EXPECT_EQ(timer.GetAbsClock().factor, 1.0f);
	}
}

// A positive key goes in by value ahead of the negative ones, a negative key goes to the end, and
// a key already present is not added again. For 2, -5, 1, -5 the list grows as {2}, {2, -5}, {1,
// 2, -5} and then stays so.
TEST(GameTimer, PauseKeysKeepAscendingOrderWithNegativeKeysLast)
{
	const struct
	{
		std::vector<int32_t> added;
		std::vector<int32_t> keys;
	} cases[] = {
		{{5, 1, 3}, {1, 3, 5}},
		{{3, 3}, {3}},
		{{2, -5, 1, -5}, {1, 2, -5}},
		{{-3, -5}, {-3, -5}}, // negative keys stay in arrival order
	};
	for (const auto &c : cases)
	{
		CGameTimer timer;
		for (int32_t key : c.added)
			timer.SetPause(true, key);
		EXPECT_EQ(Keys(timer), c.keys);
		EXPECT_EQ(timer.GetLastPauseKey(), c.keys.back());
	}
	CGameTimer timer;
	EXPECT_EQ(timer.GetLastPauseKey(), -1);
}

TEST(GameTimer, PausedClockDropsTheTimeUntilEveryKeyIsReleased)
{
	CGameTimer timer;
	timer.Init(1000);
	timer.SetPause(true, 3);
	// Requests under one key are not counted: this second one changes nothing, and the single
	// release of key 3 below ends both.
	timer.SetPause(true, 3);
	timer.SetPause(true, 7);
	EXPECT_TRUE(timer.IsPausedBy(3));
	EXPECT_FALSE(timer.IsPausedBy(4));
	// A paused step holds the game clock but still records the tick, so the step after the last
	// release measures 1230 - 1200 = 30 ms and not the whole pause.
	timer.Step(1100);
	EXPECT_EQ(*timer.GetGameTime(), 0u);
	EXPECT_EQ(*timer.GetAbsTime(), 100u);

	timer.SetPause(false, 3);
	timer.SetPause(false, 4); // absent: nothing happens
	timer.Step(1200);
	EXPECT_EQ(*timer.GetGameTime(), 0u);
	timer.SetPause(false, 7);
	EXPECT_FALSE(timer.GetGameClock().paused);
	timer.Step(1230);
	EXPECT_EQ(*timer.GetGameTime(), 30u); // the paused time is not made up
	EXPECT_EQ(*timer.GetAbsTime(), 230u);
}

TEST(GameTimer, SegmentsFollowTheGameClock)
{
	CGameTimer timer;
	timer.Init(1);
	timer.Step(101);
	// With segments of 50 ms, 100 ms of game time hold two whole ones. Each successful NextSegment
	// uses up one and moves the segment start on by 50.
	EXPECT_EQ(timer.GetPendingSegments(), 2u);
	EXPECT_TRUE(timer.NextSegment());
	EXPECT_TRUE(timer.NextSegment());
	EXPECT_EQ(*timer.GetSegmentStart(), 100u);
	timer.Step(150); // game clock at 149
	// The next segment needs the game clock to reach 100 + 50 = 150. At 149 nothing is ready and
	// NextSegment leaves the start alone; at exactly 150 it goes ahead.
	EXPECT_FALSE(timer.IsSegmentReady());
	EXPECT_FALSE(timer.NextSegment());
	EXPECT_EQ(timer.GetPendingSegments(), 0u);
	timer.Step(151); // 150
	EXPECT_TRUE(timer.IsSegmentReady());
	EXPECT_TRUE(timer.NextSegment());
	EXPECT_EQ(*timer.GetSegmentStart(), 150u);
	EXPECT_EQ(timer.GetSegmentNumber(), 3);
	EXPECT_EQ(timer.GetSegmentLength(), 50.0f);

	timer.Init(500);
	EXPECT_EQ(*timer.GetSegmentStart(), 0u);
	EXPECT_EQ(timer.GetSegmentNumber(), 0);
}

TEST(GameTimer, ResetRestoresTheDefaultsAndCloneCopiesEverything)
{
	CObj<CGameTimer> timer = new CGameTimer(80);
	timer->Init(10);
	timer->Step(60);
	timer->SetSpeed(2);
	timer->SetPause(true, 4);
	CObj<CGameTimer> copy = dynamic_cast<CGameTimer *>(timer->Clone());
	ASSERT_TRUE(copy);
	EXPECT_EQ(*copy->GetGameTime(), 50u);
	EXPECT_EQ(copy->GetSpeed(), 2);
	EXPECT_EQ(copy->GetSegmentLength(), 80.0f);
	EXPECT_EQ(Keys(*copy), std::vector<int32_t>{4});

	// The reset returns to the default length of 50, not to the 80 given at construction.
	timer->DestroyContents();
	EXPECT_EQ(*timer->GetGameTime(), 0u);
	EXPECT_EQ(timer->GetSpeed(), 0);
	EXPECT_EQ(timer->GetSegmentLength(), 50.0f);
	EXPECT_TRUE(timer->GetPauseKeys().empty());
	// The reference count has to survive the reset, since `timer` still holds the object and will
	// release it later.
	EXPECT_EQ(timer->GetOwningWord() & CObjectBase::OWN_MASK, 1u);
}

TEST(GameTimer, SavedAndLoadedThroughTheStructureSerializer)
{
	CObj<CGameTimer> timer = new CGameTimer(40);
	timer->SetSpeed(-1);
	timer->Init(1000);
	timer->Step(1003); // game 1.5 -> 2 ms, fraction -0.5
	// 398 ms at half speed are 199, less the carried 0.5 is 198.5, which rounds to the even 198.
	// The game clock stands at 200 with 0.5 left over, so the file holds a fraction that is not
	// zero.
	timer->Step(1401);
	timer->NextSegment();
	timer->SetPause(true, 9);
	timer->SetPause(true, 2);
	const Bytes file = Save([&](IBinSaver &saver) { saver.Add(1, &timer); });

	// Loading makes a new timer through the class factory.
	CObj<CGameTimer> loaded;
	Load(file, [&](IBinSaver &saver) { saver.Add(1, &loaded); });
	ASSERT_TRUE(loaded);
	ASSERT_NE(loaded.GetPtr(), timer.GetPtr());
	EXPECT_EQ(*loaded->GetGameTime(), *timer->GetGameTime());
	EXPECT_EQ(*loaded->GetAbsTime(), 401u);
	EXPECT_EQ(loaded->GetGameClock().fraction, timer->GetGameClock().fraction);
	EXPECT_EQ(loaded->GetGameClock().factor, 0.5f);
	EXPECT_TRUE(loaded->GetGameClock().paused);
	EXPECT_FALSE(loaded->GetAbsClock().paused);
	EXPECT_EQ(*loaded->GetSegmentStart(), 40u);
	EXPECT_EQ(loaded->GetSegmentNumber(), 1);
	EXPECT_EQ(loaded->GetSpeed(), -1);
	EXPECT_EQ(loaded->GetSegmentLength(), 40.0f);
	EXPECT_EQ(Keys(*loaded), (std::vector<int32_t>{2, 9}));

	// The last tick is not stored: the first step after loading advances nothing.
	EXPECT_EQ(loaded->GetGameClock().lastTick, 0u);
	const uint32_t absBefore = *loaded->GetAbsTime();
	// A last tick of zero means there is no earlier one. A tick saved in one run would mean
	// nothing against the tick count of another, so this step only records its own.
	loaded->Step(777777);
	EXPECT_EQ(*loaded->GetAbsTime(), absBefore);
}

TEST(GameTimer, RegisteredSingletonIsReadBackInPlace)
{
	const NKeptSingletonsTest::CKeptSingletons kept;
	ClearSingletons();
	CObj<CGameTimer> timer = new CGameTimer;
	SetSingleton(timer, SINGLETON_ID_GAME_TIMER);
	EXPECT_EQ(GetGameTimer(), timer.GetPtr());
	EXPECT_TRUE(NClassRegistry::IsClassRegistered(SINGLETON_ID_GAME_TIMER));
	timer->Init(5);
	timer->Step(305);
	timer->SetSpeed(4);
	const Bytes file = Save([](IBinSaver &saver) { SerializeSingletons(1, saver); });

	timer->Init(0);
	timer->SetSpeed(0);
	// Moves the timer away from the saved state and leaves its last tick at 50, so the 0 expected
	// below can only come from the load.
	timer->Step(50);
	Load(file, [](IBinSaver &saver) { SerializeSingletons(1, saver); });
	EXPECT_EQ(*timer->GetGameTime(), 300u);
	EXPECT_EQ(timer->GetSpeed(), 4);
	EXPECT_EQ(timer->GetGameClock().lastTick, 0u);
}

TEST(GameTimer, AbsentOrZeroSegmentLengthReadsAsFifty)
{
	struct SEmpty
	{
		// Writes nothing, so the chunk exists in the file but holds none of the timer's fields.
		int Serialize(IBinSaver &) { return 0; }
	} empty;
	const Bytes file = Save([&](IBinSaver &saver) { saver.Add(1, &empty); });
	CGameTimer timer(70);
	Load(file, [&](IBinSaver &saver) { saver.AddStruct(1, &timer); });
	EXPECT_EQ(timer.GetSegmentLength(), 50.0f);
	EXPECT_EQ(timer.GetSpeed(), 0);
	EXPECT_TRUE(timer.GetPauseKeys().empty());
}
} // namespace

namespace
{
class CTimerConsoleTest : public ::testing::Test
{
protected:
	// `kept` stands before `timer` so that it records the services before SetUp changes them. Its
	// destructor restores them, which also drops a console buffer made here.
	const NKeptSingletonsTest::CKeptSingletons kept;
	CObj<CGameTimer> timer = new CGameTimer;
	void SetUp() override
	{
		SetSingleton(timer, SINGLETON_ID_GAME_TIMER);
		// The program may run without a console.
		if (GetConsoleBuffer() == nullptr)
			SetSingleton(new CConsoleBuffer(), SINGLETON_ID_CONSOLE_BUFFER);
	}
};

TEST_F(CTimerConsoleTest, GameSpeedSetsTheClampedSpeedAndSaysWhatItDidNotDo)
{
	const struct
	{
		const char16_t *line;
		int32_t speed;
		float factor;
		const char *said; // the console line, empty for none
	} cases[] = {
		{u"game_speed -1", -1, 0.5f, ""},
		{u"game_speed 0x2", 2, 3.0f, ""},
		{u"game_speed 25", 10, 11.0f, "<color=red>game_speed: 25 is outside -10..10, the speed is 10"},
		{u"game_speed -30", -10, 1.0f / 11.0f, "<color=red>game_speed: -30 is outside -10..10, the speed is -10"},
		{u"game_speed fast", 5, 6.0f, "<color=red>game_speed: 'fast' is not a number"},
		{u"game_speed abc", 5, 6.0f, "<color=red>game_speed: 'abc' is not a number"},
		{u"game_speed 2x", 5, 6.0f, "<color=red>game_speed: '2x' is not a number"},
		{u"game_speed", 5, 6.0f, "<color=red>usage: game_speed N (a whole number from -10 to 10)"},
	};
	for (const auto &c : cases)
	{
		SCOPED_TRACE(testing::PrintToString(std::u16string(c.line)));
		// A starting speed of 5, which no accepted line asks for, tells a refused line (still 5,
		// factor 6) from one that set a speed.
		timer->SetSpeed(5);
		NConsoleTest::DrainChannel(CONSOLE_CHANNEL_GENERAL);
		NGlobal::ProcessCommandLine(c.line);
		EXPECT_EQ(timer->GetSpeed(), c.speed);
		EXPECT_FLOAT_EQ(timer->GetGameClock().factor, c.factor);
		const std::vector<std::string> lines = NConsoleTest::DrainChannel(CONSOLE_CHANNEL_GENERAL);
		EXPECT_EQ(lines, *c.said ? std::vector<std::string>{c.said} : std::vector<std::string>());
	}
}

TEST_F(CTimerConsoleTest, PauseGameTwiceAddsOneKeyThatOnlyCodeReleases)
{
	timer->Init(100);
	NGlobal::ProcessCommandLine(u"pause_game 3");
	NGlobal::ProcessCommandLine(u"pause_game 3");
	// Without a key the command adds no pause, and none of these lines releases key 3.
	NGlobal::ProcessCommandLine(u"pause_game");
	EXPECT_EQ(Keys(*timer), std::vector<int32_t>{3});
	timer->Step(200);
	EXPECT_EQ(*timer->GetGameTime(), 0u);
	timer->SetPause(false, 3);
	timer->Step(250);
	EXPECT_EQ(*timer->GetGameTime(), 50u);
}
} // namespace
