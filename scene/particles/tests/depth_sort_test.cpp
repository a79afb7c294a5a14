// The transparent renderer's two sorts against std::stable_sort on random
// keys: the radix sort orders by the upper 24 bits of the float keys, ties
// in insertion order when non-negative and reversed when negative; the
// records' merge sort is ascending.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "scene/particles/depth_sort.h"

using namespace NGScene;

namespace
{
// The key as the radix sort sees it: the lowest 8 bits cleared.
float Truncated(float key)
{
	uint32_t bits;
	std::memcpy(&bits, &key, 4);
	bits &= ~255u;
	std::memcpy(&key, &bits, 4);
	return key;
}

// std::stable_sort by the truncated key (-0 before +0, as their bits
// differ), then every run of equal negative keys reversed.
std::vector<uint32_t> Reference(const std::vector<float> &keys)
{
	std::vector<uint32_t> order(keys.size());
	for (size_t i = 0; i < order.size(); ++i)
		order[i] = uint32_t(i);
	auto less = [&](uint32_t a, uint32_t b) {
		const float ta = Truncated(keys[a]), tb = Truncated(keys[b]);
		return ta < tb || (ta == tb && std::signbit(ta) && !std::signbit(tb));
	};
	std::stable_sort(order.begin(), order.end(), less);
	for (size_t i = 0; i < order.size();)
	{
		size_t j = i + 1;
		while (j < order.size() && !less(order[i], order[j]))
			++j;
		if (std::signbit(keys[order[i]]))
			std::reverse(order.begin() + long(i), order.begin() + long(j));
		i = j;
	}
	return order;
}

struct SKeyCase
{
	const char *name;
	float low, high;
	// Keys rounded to this step, so many of them tie (0: none rounded).
	float step;
	int count;
};

const SKeyCase KEY_CASES[] = {
	{"distinct positive", 0.0f, 500.0f, 0.0f, 5000},
	{"positive with ties", 0.0f, 50.0f, 0.5f, 5000},
	{"mixed signs with ties", -40.0f, 40.0f, 0.25f, 5000},
	{"negative only", -1000.0f, -0.001f, 0.0f, 3000},
	{"many around zero", -1.0f, 1.0f, 0.125f, 2000},
	{"one", 3.0f, 3.0f, 0.0f, 1},
	{"none", 0.0f, 0.0f, 0.0f, 0},
};
} // namespace

TEST(DepthSort, RadixSortMatchesStableSortOnRandomKeys)
{
	std::mt19937 random(1234);
	for (const SKeyCase &c : KEY_CASES)
	{
		SCOPED_TRACE(c.name);
		std::uniform_real_distribution<float> value(c.low, c.high);
		std::vector<float> keys(c.count);
		for (float &key : keys)
		{
			key = value(random);
			if (c.step > 0)
				key = std::round(key / c.step) * c.step;
		}
		std::vector<uint32_t> order;
		RadixSortKeys(keys.data(), int32_t(keys.size()), &order);
		EXPECT_EQ(order, Reference(keys));
	}
}

TEST(DepthSort, RadixSortIgnoresTheLowestEightBits)
{
	// Keys that differ only in their lowest 8 bits keep their insertion order when positive.
	float keys[3];
	const uint32_t bits[3] = {0x40400080u, 0x40400010u, 0x404000F0u};
	std::memcpy(keys, bits, sizeof(keys));
	std::vector<uint32_t> order;
	RadixSortKeys(keys, 3, &order);
	EXPECT_EQ(order, (std::vector<uint32_t>{0, 1, 2}));
	// The overlay key is the largest of all; 1e9 is an ordinary key.
	const float overlay[4] = {1e10f, 5.0f, 1e9f, -3.0f};
	RadixSortKeys(overlay, 4, &order);
	EXPECT_EQ(order, (std::vector<uint32_t>{3, 1, 2, 0}));
}

TEST(DepthSort, RecordMergeSortIsAscendingOnRandomDepths)
{
	std::mt19937 random(99);
	for (int n : {0, 1, 2, 3, 5, 8, 100, 1000, 1025})
	{
		SCOPED_TRACE(n);
		std::uniform_real_distribution<float> value(-100.0f, 100.0f);
		std::vector<float> depths(n);
		for (float &depth : depths)
			depth = value(random);
		std::vector<uint32_t> order;
		MergeSortRecordsByDepth(depths.data(), n, &order);
		std::vector<uint32_t> expected(n);
		for (int i = 0; i < n; ++i)
			expected[i] = uint32_t(i);
		std::stable_sort(expected.begin(), expected.end(), [&](uint32_t a, uint32_t b) { return depths[a] < depths[b]; });
		EXPECT_EQ(order, expected);
	}
}

TEST(DepthSort, RecordMergeSortPutsTheSecondRunFirstOnTies)
{
	const float two[2] = {1.0f, 1.0f};
	std::vector<uint32_t> order;
	MergeSortRecordsByDepth(two, 2, &order);
	EXPECT_EQ(order, (std::vector<uint32_t>{1, 0}));
	// Equal depths among others still come out as a permutation in ascending order.
	const float mixed[6] = {2.0f, 1.0f, 2.0f, 0.0f, 1.0f, 2.0f};
	MergeSortRecordsByDepth(mixed, 6, &order);
	std::vector<uint32_t> sorted = order;
	std::sort(sorted.begin(), sorted.end());
	EXPECT_EQ(sorted, (std::vector<uint32_t>{0, 1, 2, 3, 4, 5}));
	for (size_t i = 1; i < order.size(); ++i)
		EXPECT_LE(mixed[order[i - 1]], mixed[order[i]]);
}
