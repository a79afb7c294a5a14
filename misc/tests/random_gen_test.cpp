// ISAAC against published outputs, the order in which a block is handed out,
// the global generator's fixed start, the effect generator's seeding, the
// linear congruential helpers and the weighted pick.
#include "misc/random_gen.h"
#include "platform/clock.h"
#include "platform/debug_output.h"
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace
{
// The global generator as it stood before main: every run starts from it.
const SIsaacState globalStateAtStart = GetGlobalRandomState();

std::vector<uint32_t> Draw(SIsaacState *state, int n)
{
	std::vector<uint32_t> out;
	for (int i = 0; i < n; ++i)
		out.push_back(IsaacNext(state));
	return out;
}

SIsaacState SeededState(const std::vector<uint32_t> &seedWords)
{
	SIsaacState state;
	for (size_t i = 0; i < seedWords.size(); ++i)
		state.results[i] = seedWords[i];
	IsaacInit(&state);
	return state;
}

std::vector<uint8_t> StateBytes(const SIsaacState &state)
{
	std::vector<uint8_t> bytes(ISAAC_STATE_BYTES);
	IsaacStateToBytes(state, bytes.data());
	return bytes;
}

// Captures the debugger output for the lifetime of a scope.
class CCapturedDebugText
{
public:
	CCapturedDebugText() : previous(NPlatform::SetDebugSink([this](const char *t) { text += t; })) {}
	~CCapturedDebugText() { NPlatform::SetDebugSink(previous); }
	std::string text;

private:
	NPlatform::TDebugSink previous;
};
} // namespace

// The reference test program seeds with 256 zero words, initialises (which
// generates one block) and prints the next blocks results[0], results[1]...
// Drawing hands a block out from results[255] down, so the first printed
// word is draw 512 and the sixteenth is draw 497.
TEST(IsaacTest, ZeroSeedGivesThePublishedVectors)
{
	static const uint32_t published[16] = {0xf650e4c8, 0xe448e96d, 0x98db2fb4, 0xf5fad54f, 0x433f1afb, 0xedec154a,
		0xd8370487, 0x46ca4f9a, 0x5de3743e, 0x88381097, 0xf1d444eb, 0x823cedb6, 0x6a83e1e0, 0x4a5f6355, 0xc7442433,
		0x25890e2e};
	SIsaacState state = SeededState({});
	const std::vector<uint32_t> draws = Draw(&state, 512);
	for (int k = 0; k < 16; ++k)
		EXPECT_EQ(draws[511 - k], published[k]) << "printed word " << k;
}

// Seeded outputs published with another ISAAC implementation, which hands
// the words out in the same order: the draws from first and from 10,001st on.
TEST(IsaacTest, SeededStatesGiveTheirPublishedDraws)
{
	struct SCase
	{
		std::vector<uint32_t> seed;
		int skip;
		std::vector<uint32_t> expected;
	};
	const SCase cases[] = {
		{{1, 23, 456, 7890, 12345}, 0,
			{2558573138u, 873787463u, 263499565u, 2103644246u, 3595684709u, 4203127393u, 264982119u, 2765226902u,
				2737944514u, 3900253796u}},
		{{12345, 67890, 54321, 9876}, 10000,
			{3676831399u, 3183332890u, 2834741178u, 3854698763u, 2717568474u, 1576568959u, 3507990155u, 179069555u,
				141456972u, 2478885421u}},
	};
	for (const SCase &c : cases)
	{
		SIsaacState state = SeededState(c.seed);
		Draw(&state, c.skip);
		EXPECT_EQ(Draw(&state, 10), c.expected) << "seed " << c.seed[0] << ", skip " << c.skip;
	}
}

TEST(IsaacTest, BlockIsHandedOutFromTheTopDown)
{
	SIsaacState state = SeededState({});
	ASSERT_EQ(state.count, 256);
	const SIsaacState initial = state;
	EXPECT_EQ(IsaacNext(&state), initial.results[255]);
	for (int i = 2; i < 256; ++i)
		IsaacNext(&state);
	EXPECT_EQ(state.count, 1);
	EXPECT_EQ(IsaacNext(&state), initial.results[0]); // the 256th
	EXPECT_EQ(state.count, 0);

	SIsaacState nextBlock = initial;
	IsaacGenerate(&nextBlock);
	EXPECT_EQ(IsaacNext(&state), nextBlock.results[255]); // the 257th generates
	EXPECT_EQ(state.count, 255);
	EXPECT_EQ(state.c, 2u);
}

TEST(GlobalRandomTest, EveryRunStartsFromTheZeroSeed)
{
	SIsaacState zeroSeeded = SeededState({});
	EXPECT_EQ(StateBytes(globalStateAtStart), StateBytes(zeroSeeded));

	ASSERT_TRUE(SetGlobalRandomState(globalStateAtStart));
	std::vector<uint32_t> global;
	for (int i = 0; i < 600; ++i)
		global.push_back(NextRandom());
	EXPECT_EQ(global, Draw(&zeroSeeded, 600));
}

TEST(GlobalRandomTest, DamagedCounterIsRefusedAndTheSequenceGoesOn)
{
	ASSERT_TRUE(SetGlobalRandomState(globalStateAtStart));
	NextRandom();
	SIsaacState expected = GetGlobalRandomState();
	for (int32_t count : {-1, 257, INT_MIN, INT_MAX})
	{
		SIsaacState damaged = globalStateAtStart;
		damaged.count = count;
		CCapturedDebugText debug;
		EXPECT_FALSE(SetGlobalRandomState(damaged)) << count;
		EXPECT_NE(debug.text.find("damaged"), std::string::npos) << count;
	}
	EXPECT_EQ(NextRandom(), IsaacNext(&expected));

	// A counter of 0 (block used up) and 256 (fresh block) are both in range.
	for (int32_t count : {0, 256})
	{
		SIsaacState edge = globalStateAtStart;
		edge.count = count;
		EXPECT_TRUE(SetGlobalRandomState(edge));
		EXPECT_EQ(NextRandom(), IsaacNext(&edge));
	}
}

TEST(IsaacTest, SavedFormIsLittleEndianInFieldOrder)
{
	SIsaacState state;
	state.count = 0x01020304;
	state.results[0] = 0xA1A2A3A4;
	state.memory[255] = 0xB1B2B3B4;
	state.a = 0x11223344;
	state.c = 0xC1C2C3C4;
	const std::vector<uint8_t> bytes = StateBytes(state);
	ASSERT_EQ(bytes.size(), 2064u);
	const auto wordAt = [&](size_t at) {
		return std::vector<uint8_t>(bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(at) + 4);
	};
	EXPECT_EQ(wordAt(0), (std::vector<uint8_t>{0x04, 0x03, 0x02, 0x01}));
	EXPECT_EQ(wordAt(4), (std::vector<uint8_t>{0xA4, 0xA3, 0xA2, 0xA1}));
	EXPECT_EQ(wordAt(4 + 1024 + 1020), (std::vector<uint8_t>{0xB4, 0xB3, 0xB2, 0xB1}));
	EXPECT_EQ(wordAt(2052), (std::vector<uint8_t>{0x44, 0x33, 0x22, 0x11}));
	EXPECT_EQ(wordAt(2060), (std::vector<uint8_t>{0xC4, 0xC3, 0xC2, 0xC1}));

	SIsaacState back;
	IsaacStateFromBytes(bytes.data(), &back);
	EXPECT_EQ(StateBytes(back), bytes);
}

TEST(EffectRandomTest, SeedsDifferFromRunToRunAndFromTheGlobalGenerator)
{
	SIsaacState first;
	SIsaacState second;
	FillEntropySeed(&first);
	FillEntropySeed(&second);
	EXPECT_NE(StateBytes(first), StateBytes(second));

	SIsaacState zeroSeeded = SeededState({});
	std::vector<uint32_t> effect;
	for (int i = 0; i < 8; ++i)
		effect.push_back(NextEffectRandom());
	EXPECT_NE(effect, Draw(&zeroSeeded, 8));
	for (int i = 0; i < 1000; ++i)
	{
		const float value = EffectRandom(-2.0f, 3.0f);
		ASSERT_GE(value, -2.0f);
		ASSERT_LE(value, 3.0f);
	}
}

// With n = 32768 Next gives the raw 15-bit output, which must match the
// well-known sequence of the C run-time rand() after srand(1).
TEST(LcgRandomTest, MatchesTheRunTimeRandSequence)
{
	LcgRandom::SetSeed(1);
	const std::vector<int> expected = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};
	std::vector<int> got;
	for (size_t i = 0; i < expected.size(); ++i)
		got.push_back(LcgRandom::Next(32768));
	EXPECT_EQ(got, expected);
}

TEST(LcgRandomTest, NextStaysWithinItsRange)
{
	LcgRandom::SetSeed(12345);
	for (int i = 0; i < 10000; ++i)
	{
		const int value = LcgRandom::Next(10);
		ASSERT_GE(value, 0);
		ASSERT_LE(value, 9);
	}
	// Truncation toward zero for a negative range; no overflow for a huge one.
	for (int i = 0; i < 1000; ++i)
	{
		const int negative = LcgRandom::Next(-10);
		ASSERT_LE(negative, 0);
		ASSERT_GT(negative, -10);
		const int huge = LcgRandom::Next(INT_MAX);
		ASSERT_GE(huge, 0);
		ASSERT_LT(huge, INT_MAX);
	}
}

TEST(LcgRandomTest, SeedsFromTheTickCount)
{
	NPlatform::CFakeClock clock(3000000000ull, 1000);
	NPlatform::CScopedClock scoped(&clock);
	LcgRandom::SeedFromTickCount();
	EXPECT_EQ(LcgRandom::GetSeed(), 1000);
	LcgRandom::SeedScrambled();
	EXPECT_EQ(LcgRandom::GetSeed(), 1000 * 214013 + 2531011);
}

TEST(WeightedChoiceTest, PicksInProportionToTheWeights)
{
	CWeightedChoice choice;
	choice.AddWeight(1.0f);
	choice.AddWeight(2.0f);
	EXPECT_EQ(choice.GetTotals().size(), 3u);
	int32_t seed = 7;
	int counts[3] = {};
	for (int i = 0; i < 30000; ++i)
		++counts[choice.WeightedPick(&seed)];
	EXPECT_EQ(counts[2], 0); // the last entry is the total, never an index
	EXPECT_NEAR(static_cast<double>(counts[1]) / counts[0], 2.0, 0.1);

	// Each pick steps the seed once: the same seed gives the same pick.
	int32_t again = 7;
	int32_t stepped = LcgRandom::Step(7);
	const int first = choice.WeightedPick(&again);
	EXPECT_EQ(again, stepped);
	const int32_t u = (((stepped >> 16) & 0x7FFF) * 65535) >> 15;
	EXPECT_EQ(first, static_cast<float>(u) * (3.0f / 65535.0f) < 1.0f ? 0 : 1);
}

TEST(WeightedChoiceTest, ZeroTotalAndZeroWeights)
{
	CWeightedChoice empty;
	int32_t seed = 99;
	EXPECT_EQ(empty.WeightedPick(&seed), 0);
	empty.AddWeight(0.0f); // the list 0, 0
	EXPECT_EQ(empty.WeightedPick(&seed), 0);
	EXPECT_EQ(seed, 99);

	// A weight of 0 between two others is never picked.
	CWeightedChoice gap;
	gap.AddWeight(1.0f);
	gap.AddWeight(0.0f);
	gap.AddWeight(1.0f);
	int counts[4] = {};
	for (int i = 0; i < 5000; ++i)
		++counts[gap.WeightedPick(&seed)];
	EXPECT_EQ(counts[1], 0);
	EXPECT_GT(counts[0], 0);
	EXPECT_GT(counts[2], 0);

	gap.Clear();
	EXPECT_EQ(gap.GetTotals().size(), 1u);
}
