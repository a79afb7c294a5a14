// The small-id pool: fresh ids in order, released ids reused last released
// first, releases of unused ids ignored, growth far past the start size, and
// pools loaded from damaged saves.
#include "misc/id_pool.h"
#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace
{
// Ids are kept in the order the pool gave them, so the tests can compare reuse order as well as
// membership.
std::vector<int> AllocateMany(CIdPool &pool, int count)
{
	std::vector<int> ids;
	for (int i = 0; i < count; ++i)
		ids.push_back(pool.Allocate());
	return ids;
}

TEST(IdPoolTest, FreshPoolHandsOutOneTwoThree)
{
	// The start size is only a hint: 0, 1 and 2 are too small for three ids, yet the ids must
	// match those of a pool of 50.
	for (int initialSize : {0, 1, 2, 50})
	{
		CIdPool pool;
		pool.Reset(initialSize);
		EXPECT_EQ(AllocateMany(pool, 3), (std::vector<int>{1, 2, 3})) << initialSize;
	}
}

TEST(IdPoolTest, ReleasedIdsComeBackLastReleasedFirst)
{
	CIdPool pool;
	pool.Reset(0);
	AllocateMany(pool, 3);
	// Release order 2, 1 makes 1 the first id to come back, then 2. With both used up, the next
	// new id is 4, since 3 was never released.
	pool.Release(2);
	pool.Release(1);
	EXPECT_FALSE(pool.IsUsed(1));
	EXPECT_EQ(AllocateMany(pool, 3), (std::vector<int>{1, 2, 4}));
	EXPECT_TRUE(pool.IsUsed(4));
}

// An id recorded as free twice would later go to two owners. After releases 3, 1, 3 the last one
// must not move 3 to the front, so the pool gives 1, 3, and then the new id 4.
TEST(IdPoolTest, ReleasingAnUnusedIdChangesNothing)
{
	struct SCase
	{
		const char *name;
		std::vector<int> releases;
		std::vector<int> expected;
	};
	const SCase cases[] = {
		{"twice", {2, 2}, {2, 4, 5}},
		{"twice between others", {3, 1, 3}, {1, 3, 4}},
		{"never handed out", {0, -1, 4, 1000}, {4, 5, 6}},
	};
	for (const SCase &c : cases)
	{
		CIdPool pool;
		// No Reset call here: a default-constructed pool must already start at id 1.
		AllocateMany(pool, 3);
		for (int id : c.releases)
			pool.Release(id);
		EXPECT_EQ(AllocateMany(pool, 3), c.expected) << c.name;
	}
}

TEST(IdPoolTest, GrowsAndResets)
{
	CIdPool pool;
	const std::vector<int> ids = AllocateMany(pool, 1000);
	for (int i = 0; i < 1000; ++i)
		ASSERT_EQ(ids[i], i + 1);
	for (int id = 1; id <= 1000; id += 2)
		pool.Release(id);
	// Odd ids come back from the highest released down, then new ones follow.
	EXPECT_EQ(pool.Allocate(), 999);
	EXPECT_EQ(pool.Allocate(), 997);
	// Reset drops both the ids still in use, such as 2, and the odd ids waiting for reuse, so
	// counting restarts at 1.
	pool.Reset(0);
	EXPECT_FALSE(pool.IsUsed(2));
	EXPECT_EQ(AllocateMany(pool, 2), (std::vector<int>{1, 2}));
}
// Hands the pool the three chunks as a save holds them.
struct SLoadedPool
{
	nstl::hash_map<int, bool> used;
	nstl::vector<int> links;
	int next = 1;

	// Always reading, so Serialize takes its values from the Add overloads. Their chunk checks pin
	// the saved layout: 1 the used ids, 2 the links, 3 the next id.
	bool IsReading() const { return true; }
	void Add(int chunk, nstl::hash_map<int, bool> *value)
	{
		EXPECT_EQ(chunk, 1);
		*value = used;
	}
	void Add(int chunk, nstl::vector<int> *value)
	{
		EXPECT_EQ(chunk, 2);
		*value = links;
	}
	void Add(int chunk, int *value)
	{
		EXPECT_EQ(chunk, 3);
		*value = next;
	}
};

TEST(IdPoolTest, ALoadedPoolIsBoundByTheIdsItHoldsNotByTheirValues)
{
	struct SCase
	{
		const char *name;
		std::vector<int> used;
		std::vector<int> links;
		int next;
		std::vector<int> expected;
	};
	// Each expected list is the lowest ids not in use, whatever the saved links and next id say.
	// In the first case 1 and 3 are taken, so 2, 4, 5 follow although the save names 9 as next.
	// Following the self-link of 2 would hand out 2 again and again.
	const SCase cases[] = {
		{"an id near 2^31 in use", {1, 3, INT_MAX - 1}, {0, 0}, 9, {2, 4, 5}},
		{"the highest id there is", {INT_MAX}, {0, 0, 0, 0}, 1, {1, 2, 3}},
		{"a link beyond the table", {1}, {0, 0, INT_MAX, 0}, 2, {2, 3, 4}},
		{"a link to itself", {1}, {0, 0, 2, 0}, 2, {2, 3, 4}},
		{"the next id in use", {1, 2}, {0, 0, 0, 0, 0}, 2, {3, 4, 5}},
	};
	for (const SCase &c : cases)
	{
		SLoadedPool saved;
		for (int id : c.used)
			saved.used[id] = true;
		for (int link : c.links)
			saved.links.push_back(link);
		saved.next = c.next;
		CIdPool pool;
		pool.Serialize(saved);
		EXPECT_EQ(AllocateMany(pool, 3), c.expected) << c.name;
		// Ids from the save must be releasable like allocated ones, even INT_MAX, which lies far
		// beyond the link table.
		for (int id : c.used)
		{
			EXPECT_TRUE(pool.IsUsed(id)) << c.name;
			pool.Release(id);
			EXPECT_FALSE(pool.IsUsed(id)) << c.name;
		}
		EXPECT_EQ(AllocateMany(pool, 1).size(), 1u) << c.name;
	}
}
} // namespace
