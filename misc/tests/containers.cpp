// Containers: growth rules, hashes and walking order that files depend on,
// plus the ordinary operations other code relies on.
#include "misc/nstl/array2d.h"
#include "misc/nstl/hash_map.h"
#include "misc/nstl/list.h"
#include "misc/nstl/stable_merge.h"
#include "misc/nstl/string.h"
#include "misc/nstl/vector.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace
{
// Counts live instances so leaks and double destruction show up.
struct SCounted
{
	// Shared by the tests that count instances. They compare it with absolute numbers, so each
	// must bring it back to 0 before it ends.
	static int alive;
	int value = 0;
	SCounted() { ++alive; }
	SCounted(int v) : value(v) { ++alive; }
	SCounted(const SCounted &o) : value(o.value) { ++alive; }
	// Assignment overwrites an object that already exists, so the count must not change here.
	SCounted &operator=(const SCounted &o) = default;
	~SCounted() { --alive; }
	bool operator==(const SCounted &o) const { return value == o.value; }
};
int SCounted::alive = 0;

template <class T> std::vector<int> Values(const nstl::vector<T> &v)
{
	std::vector<int> r;
	for (const T &x : v)
		r.push_back(static_cast<int>(x.value));
	return r;
}
} // namespace

TEST(Vector, PushGrowsByDoublingFromOne)
{
	nstl::vector<int> v;
	std::vector<size_t> caps;
	for (int i = 0; i < 9; ++i)
	{
		v.push_back(i);
		caps.push_back(v.capacity());
	}
	// The capacity doubles when a push finds the vector full: pushes 1, 2, 3, 5 and 9 reallocate,
	// giving 1, 2, 4, 8 and 16.
	EXPECT_EQ(caps, (std::vector<size_t>{1, 2, 4, 4, 8, 8, 8, 8, 16}));
	for (int i = 0; i < 9; ++i)
		EXPECT_EQ(v[i], i);
}

TEST(Vector, InsertingFiveIntoFullTwoGivesSeven)
{
	nstl::vector<int> v;
	v.reserve(2);
	v.push_back(1);
	v.push_back(2);
	ASSERT_EQ(v.capacity(), 2u);
	const int extra[] = {10, 11, 12, 13, 14};
	// Doubling 2 would give 4, too few for 2 + 5 elements, so the capacity becomes exactly the 7
	// needed.
	v.insert(v.begin() + 1, extra, extra + 5);
	EXPECT_EQ(v.capacity(), 7u);
	EXPECT_EQ(std::vector<int>(v.begin(), v.end()), (std::vector<int>{1, 10, 11, 12, 13, 14, 2}));
}

TEST(Vector, ExactCapacitiesAndReserveNeverShrinks)
{
	nstl::vector<int> a(5, 7);
	EXPECT_EQ(a.capacity(), 5u);
	nstl::vector<int> b(a);
	EXPECT_EQ(b.capacity(), 5u);
	b.reserve(3);
	EXPECT_EQ(b.capacity(), 5u);
	b.reserve(9);
	EXPECT_EQ(b.capacity(), 9u);
	// Elements made from a bare count are value-initialised, so pointers start out null.
	nstl::vector<int *> p(3);
	for (int *x : p)
		EXPECT_EQ(x, nullptr);
}

// Inserting in place, across the old end and with reallocation, against std::vector.
TEST(Vector, InsertEraseMatchStdWithObjects)
{
	// The fixed seed repeats the same sequence of operations in each run, so a failing step number
	// can be reproduced.
	std::mt19937 rng(5);
	{
		nstl::vector<SCounted> v;
		std::vector<int> ref;
		for (int step = 0; step < 2000; ++step)
		{
			// The position may equal the size, so inserting at the end is covered as well.
			const size_t at = ref.empty() ? 0 : rng() % (ref.size() + 1);
			switch (rng() % 5)
			{
			case 0:
			case 1:
			{
				// The count runs from 0 to 3, so inserting nothing is tried too and must leave the
				// vector as it was.
				const size_t n = rng() % 4;
				v.insert(v.begin() + at, n, SCounted(step));
				ref.insert(ref.begin() + at, n, step);
				break;
			}
			case 2:
			{
				// The three source objects count as alive until this block closes, which happens
				// before the instance check after the switch.
				const SCounted src[] = {SCounted(step), SCounted(-step), SCounted(step + 1)};
				v.insert(v.begin() + at, src, src + 3);
				const int r[] = {step, -step, step + 1};
				ref.insert(ref.begin() + at, r, r + 3);
				break;
			}
			case 3:
				if (!ref.empty())
				{
					// The draw of 0 to 2 is cut to what remains after the position: with size 5,
					// position 4 and a draw of 2, one element goes. At the end the range is empty.
					const size_t n = std::min<size_t>(rng() % 3, ref.size() - std::min(at, ref.size()));
					const size_t from = std::min(at, ref.size());
					v.erase(v.begin() + from, v.begin() + from + n);
					ref.erase(ref.begin() + from, ref.begin() + from + n);
				}
				break;
			default:
			{
				const size_t n = rng() % 40;
				v.resize(n, SCounted(9));
				ref.resize(n, 9);
			}
			}
			ASSERT_EQ(Values(v), ref) << "step " << step;
			// Spare capacity must hold no constructed objects: there is one live instance per
			// element, and the step's temporaries are gone by now.
			ASSERT_EQ(SCounted::alive, static_cast<int>(ref.size()));
		}
		// Assignment in all three shapes: grow, shrink, and fill within capacity.
		nstl::vector<SCounted> small(2, SCounted(1)), big(30, SCounted(2));
		small = big;
		EXPECT_EQ(Values(small), Values(big));
		big.reserve(60);
		big = v;
		EXPECT_EQ(Values(big), ref);
		nstl::vector<SCounted> few(1, SCounted(3));
		big = few;
		EXPECT_EQ(Values(big), std::vector<int>{3});
	}
	// Checked after the inner scope has closed, so the destructors of the four vectors are part of
	// the test.
	EXPECT_EQ(SCounted::alive, 0);
}

TEST(Vector, InsertOfOwnElementIsSafe)
{
	nstl::vector<nstl::string> v;
	v.push_back("a");
	v.push_back("b");
	v.push_back(v[0]); // reallocates
	v.reserve(10);
	// The argument refers to a slot that the shift overwrites. Read after the shift, slot 2 would
	// hold the old v[1], "b", and the result would begin with "b" instead of "a".
	v.insert(v.begin(), v[2]); // shifts in place
	ASSERT_EQ(v.size(), 4u);
	EXPECT_TRUE(v[0] == "a" && v[1] == "a" && v[2] == "b" && v[3] == "a");
}

TEST(String, AppendingToFullSixGivesTwelve)
{
	nstl::string s("abcdef");
	EXPECT_EQ(s.capacity(), 6u);
	s.push_back('g');
	// A full string doubles, 6 to 12, while an empty one starts at 1, the same rule as for the
	// vector.
	EXPECT_EQ(s.capacity(), 12u);
	EXPECT_STREQ(s.c_str(), "abcdefg");
	nstl::string e;
	e += 'x';
	EXPECT_EQ(e.capacity(), 1u);
	s.reserve(3);
	EXPECT_EQ(s.capacity(), 12u);
}

TEST(String, ShrinkingAStringWithoutBufferKeepsItEmpty)
{
	// A default-constructed string must get through calls that store and remove nothing and still
	// return a valid empty C string.
	nstl::string s;
	s.resize(0);
	s.erase(0, 0);
	s.append("", 0);
	EXPECT_TRUE(s.empty());
	EXPECT_STREQ(s.c_str(), "");
}

TEST(String, OperationsMatchStd)
{
	const std::string text = "the quick brown fox jumps over the lazy dog";
	const nstl::string s(text.c_str());
	EXPECT_EQ(s.size(), text.size());
	// The cases include a needle that is absent ("cat") and an empty one. For an absent needle
	// both sides return npos, so the two classes must share its value.
	for (const char *needle : {"the", "o", "dog", "cat", "", "g"})
	{
		EXPECT_EQ(s.find(needle), text.find(needle)) << needle;
		EXPECT_EQ(s.find(needle, 5), text.find(needle, 5)) << needle;
		EXPECT_EQ(s.rfind(needle), text.rfind(needle)) << needle;
		EXPECT_EQ(s.rfind(needle, 20), text.rfind(needle, 20)) << needle;
		EXPECT_EQ(s.find_first_of(needle), text.find_first_of(needle)) << needle;
		EXPECT_EQ(s.find_last_of(needle), text.find_last_of(needle)) << needle;
		EXPECT_EQ(s.find_last_of(needle, 10), text.find_last_of(needle, 10)) << needle;
	}
	EXPECT_EQ(s.rfind('o'), text.rfind('o'));
	EXPECT_EQ(s.find('z', 100), nstl::string::npos);
	EXPECT_STREQ(s.substr(4, 5).c_str(), "quick");
	EXPECT_STREQ(s.substr(40).c_str(), "dog");
	// A start past the end gives an empty string here, whereas std::string would throw, so this
	// case has its own expectation instead of a comparison.
	EXPECT_TRUE(s.substr(99).empty());

	nstl::string t("hello");
	t.insert(0, nstl::string(">> "));
	t.insert(t.size(), "!");
	// The text is ">> hello!" at this point; removing two characters from index 1 leaves
	// ">hello!".
	t.erase(1, 2);
	EXPECT_STREQ(t.c_str(), ">hello!");
	t.erase(3);
	EXPECT_STREQ(t.c_str(), ">he");
	t.resize(5, '.');
	EXPECT_STREQ(t.c_str(), ">he..");
	t.resize(1);
	EXPECT_STREQ(t.c_str(), ">");
	// Appending the string to itself must read its old contents even if the buffer grows: ">"
	// becomes ">>", then three x, then the first character of "ab".
	t.append(t).append(3, 'x').append("ab", 1);
	EXPECT_STREQ(t.c_str(), ">>xxxa");
	EXPECT_EQ(t, ">>xxxa");
	EXPECT_NE(t, ">>xxx");
	EXPECT_TRUE(nstl::string("abc") < nstl::string("abd"));
	EXPECT_TRUE(nstl::string("ab") < "abc");
	EXPECT_TRUE("ab" < nstl::string("b"));
	EXPECT_STREQ((nstl::string("a") + "b" + nstl::string("c") + 'd').c_str(), "abcd");
	EXPECT_STREQ(("x" + nstl::string("y")).c_str(), "xy");
	nstl::string self("abc");
	const nstl::string &same = self;
	self = same;
	// The source points into the string's own buffer, one character in, so the copy has to cope
	// with overlapping memory.
	self = self.c_str() + 1;
	EXPECT_STREQ(self.c_str(), "bc");
	EXPECT_STREQ(nstl::string().c_str(), "");
	// With an explicit length, an embedded zero is an ordinary character and does not end the
	// text.
	EXPECT_EQ(nstl::string("a\0b", 3).size(), 3u);
}

TEST(String, WideText)
{
	nstl::wstring w(u"h\u00e9llo");
	EXPECT_EQ(w.size(), 5u);
	w += u'!';
	EXPECT_TRUE(w == u"h\u00e9llo!");
	EXPECT_EQ(w.find(u"llo"), 2u);
}

TEST(Hash, StringHashesAreFixed)
{
	// Narrow characters count as signed: 0xE9 is -23, which wraps to 2^32 - 23 = 4294967273. Both
	// key types must give the same hash.
	EXPECT_EQ(nstl::hash<nstl::string>()(nstl::string("\xE9")), 4294967273u);
	EXPECT_EQ(nstl::hash<const char *>()("\xE9"), 4294967273u);
	// 'a' * 5 + 'b' = 97 * 5 + 98
	EXPECT_EQ(nstl::hash<nstl::string>()(nstl::string("ab")), 583u);
	// Wide characters count as unsigned 16-bit values.
	EXPECT_EQ(nstl::hash<nstl::wstring>()(nstl::wstring(u"\u00e9")), 0xE9u);
	// 65535 * 5 + 1 = 327676 needs more than 16 bits, so the running value must be wider than a
	// character.
	EXPECT_EQ(nstl::hash<nstl::wstring>()(nstl::wstring(u"\uffff\u0001")), 0xffffu * 5 + 1);
	EXPECT_EQ(nstl::hash<int>()(-1), 0xffffffffu);
	EXPECT_EQ((nstl::hash<nstl::pair<int, int>>()(nstl::pair<int, int>(7, 9))), 7u);
}

TEST(HashMap, NextHashPrimeTable)
{
	EXPECT_EQ(nstl::NextHashPrime(0), 13u);
	EXPECT_EQ(nstl::NextHashPrime(13), 13u);
	// The result is the smallest table entry that is not below the request; 13 is itself an entry,
	// so 14 is the first request to move on to 29.
	EXPECT_EQ(nstl::NextHashPrime(14), 29u);
	EXPECT_EQ(nstl::NextHashPrime(3221225474ull), 4294967291u);
	// A request above the largest entry gets that largest entry.
	EXPECT_EQ(nstl::NextHashPrime(1ull << 40), 4294967291u);
}

TEST(HashMap, GrowsFrom13To29OnFourteenthElement)
{
	nstl::hash_map<int, int> m(10);
	EXPECT_EQ(m.bucket_count(), 13u);
	for (int i = 0; i < 13; ++i)
		m[i] = i;
	EXPECT_EQ(m.bucket_count(), 13u);
	// The table grows when the elements would outnumber the buckets, so 13 elements in 13 buckets
	// still fit and the 14th moves it to 29.
	m[13] = 13;
	EXPECT_EQ(m.bucket_count(), 29u);
	for (int i = 0; i < 14; ++i)
		EXPECT_EQ(m[i], i);
}

TEST(HashMap, WalksBucketsInOrderNewestFirst)
{
	// Keys 1, 14 and 27 all leave 1 when divided by 13 and share a bucket. New elements go to the
	// head of the chain, so 27 is met first; key 2 follows in the next bucket.
	nstl::hash_map<int, int> m(13);
	m[1] = 0;
	m[14] = 0;
	m[27] = 0;
	m[2] = 0;
	std::vector<int> keys;
	for (const auto &kv : m)
		keys.push_back(kv.first);
	EXPECT_EQ(keys, (std::vector<int>{27, 14, 1, 2}));
}

// Rehash takes each old chain head first, which reverses chains that stay together.
TEST(HashMap, RehashOrder)
{
	nstl::hash_map<int, int> m(13);
	for (int k : {0, 29, 58, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10})
		m[k] = k;
	ASSERT_EQ(m.bucket_count(), 13u);
	m[11] = 11; // 14th: 29 buckets
	ASSERT_EQ(m.bucket_count(), 29u);
	std::vector<int> keys;
	for (const auto &kv : m)
		keys.push_back(kv.first);
	// 0, 29 and 58 sit in buckets 0, 3 and 6 of 13 and all move to bucket 0
	// of 29, each pushed at the head in the order the old buckets are visited.
	EXPECT_EQ(keys[0], 58);
	EXPECT_EQ(keys[1], 29);
	EXPECT_EQ(keys[2], 0);
}

TEST(HashMap, FindEraseInsertAgainstStdMap)
{
	std::mt19937 rng(11);
	nstl::hash_map<nstl::string, int> m;
	std::map<std::string, int> ref;
	for (int step = 0; step < 3000; ++step)
	{
		// With 300 possible keys over 3000 steps, operations often meet a key that is already
		// present.
		const std::string key = "k" + std::to_string(rng() % 300);
		const nstl::string nkey(key.c_str());
		switch (rng() % 4)
		{
		case 0:
			m[nkey] = step;
			ref[key] = step;
			break;
		case 1:
		{
			// Inserting an existing key must return false and keep the old value, as emplace does
			// in the reference map.
			const bool inserted = m.insert(nkey, step).second;
			EXPECT_EQ(inserted, ref.emplace(key, step).second);
			break;
		}
		case 2:
			EXPECT_EQ(m.erase(nkey), ref.erase(key));
			break;
		default:
		{
			auto it = m.find(nkey);
			auto rit = ref.find(key);
			ASSERT_EQ(it == m.end(), rit == ref.end());
			if (rit != ref.end())
			{
				EXPECT_EQ(it->second, rit->second);
				m.erase(it);
				ref.erase(rit);
			}
		}
		}
		ASSERT_EQ(m.size(), ref.size());
	}
	// Collecting into a sorted map takes the walking order out of the comparison.
	std::map<std::string, int> walked;
	for (const auto &kv : m)
		walked[kv.first.c_str()] = kv.second;
	EXPECT_EQ(walked, ref);

	// A copy keeps the walking order; clear keeps the bucket count.
	nstl::hash_map<nstl::string, int> copy(m);
	auto a = m.begin();
	for (auto b = copy.begin(); b != copy.end(); ++a, ++b)
		EXPECT_TRUE(a->first == b->first);
	const size_t buckets = m.bucket_count();
	m.clear();
	EXPECT_TRUE(m.empty());
	EXPECT_EQ(m.begin(), m.end());
	EXPECT_EQ(m.bucket_count(), buckets);
}

TEST(HashMap, SetBucketCountKeepsElements)
{
	nstl::hash_map<int, int> m;
	for (int i = 0; i < 20; ++i)
		m[i * 7] = i;
	EXPECT_TRUE(m.set_bucket_count(97));
	EXPECT_EQ(m.bucket_count(), 97u);
	// A count of 0 is refused with false and the table stays as it was.
	EXPECT_FALSE(m.set_bucket_count(0));
	EXPECT_EQ(m.bucket_count(), 97u);
	for (int i = 0; i < 20; ++i)
		EXPECT_EQ(m[i * 7], i);
	EXPECT_EQ(m.size(), 20u);
}

TEST(List, Operations)
{
	{
		nstl::list<SCounted> l;
		EXPECT_TRUE(l.empty());
		EXPECT_EQ(l.begin(), l.end());
		l.push_back(2);
		l.push_front(1);
		l.push_back(4);
		auto it = l.begin();
		++it;
		++it;
		// The iterator stands on 4. Insertion happens before it and returns the new element.
		it = l.insert(it, SCounted(3));
		EXPECT_EQ(it->value, 3);
		std::vector<int> seen;
		for (const SCounted &c : l)
			seen.push_back(c.value);
		EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4}));
		seen.clear();
		// end() is past the last element, so the iterator steps back before it is read.
		for (auto r = l.end(); r != l.begin();)
			seen.push_back((--r)->value);
		EXPECT_EQ(seen, (std::vector<int>{4, 3, 2, 1}));
		EXPECT_EQ(l.erase(it)->value, 4);
		l.pop_front();
		l.pop_back();
		EXPECT_EQ(l.size(), 1u);
		EXPECT_EQ(l.front().value, 2);
		EXPECT_EQ(l.back().value, 2);
		nstl::list<SCounted> other(l);
		other.push_back(5);
		// Splicing moves the elements 2 and 5 in front of the remaining 2, giving 2, 5, 2 and
		// leaving the source list empty.
		l.splice(l.begin(), other);
		EXPECT_TRUE(other.empty());
		EXPECT_EQ(l.size(), 3u);
		EXPECT_EQ(l.front().value, 2);
		EXPECT_EQ(l.remove_if([](const SCounted &c) { return c.value == 2; }), 2u);
		// Just the 5 is left, so neither list's own bookkeeping may hold an instance of the
		// element type.
		EXPECT_EQ(SCounted::alive, 1);
		l.clear();
		EXPECT_EQ(SCounted::alive, 0);
		// Leaves one element for the destructor to free, which the count after the scope confirms.
		l.push_back(6);
	}
	EXPECT_EQ(SCounted::alive, 0);
}

TEST(Array2D, SizesRowsAndCopies)
{
	CArray2D<int> a;
	CArray2D<int> emptyCopy(a);
	EXPECT_EQ(emptyCopy.GetSizeX(), 0);
	EXPECT_EQ(emptyCopy.GetSizeY(), 0);
	a.SetSizes(3, 2);
	for (int y = 0; y < 2; ++y)
		for (int x = 0; x < 3; ++x)
			a[y][x] = y * 10 + x;
	EXPECT_EQ(a.GetData()[4], 11); // row-major
	int *before = a.GetData();
	// Setting the sizes it already has must keep the storage, so the data pointer stays the same.
	a.SetSizes(3, 2);
	EXPECT_EQ(a.GetData(), before);
	CArray2D<int> b;
	b = a;
	EXPECT_EQ(b[1][2], 12);
	EXPECT_NE(b.GetData(), a.GetData());
}

TEST(StableMerge, PassAndSort)
{
	// Runs of 2: [3,5] [1,4] [2] -> the lone last run is copied unchanged.
	const int src[] = {3, 5, 1, 4, 2};
	int dst[5] = {};
	nstl::StableMergePass(src, dst, 5, 2, [](int l, int r) { return l <= r; });
	EXPECT_EQ(std::vector<int>(dst, dst + 5), (std::vector<int>{1, 3, 4, 5, 2}));
	// With a strict comparison, ties take the right run's element.
	const int ties[] = {1, 1};
	// Pointers to two equal values show which run an element came from, which the values alone
	// could not.
	const int *tp[] = {&ties[0], &ties[1]};
	const int *out[2];
	nstl::StableMergePass(tp, out, 2, 1, [](const int *l, const int *r) { return *l < *r; });
	EXPECT_EQ(out[0], &ties[1]);

	std::mt19937 rng(3);
	std::vector<std::pair<int, int>> items;
	// Only 20 different keys for 1000 items make many ties; the second member records the original
	// position, so a tie put out of order shows up.
	for (int i = 0; i < 1000; ++i)
		items.push_back({static_cast<int>(rng() % 20), i});
	std::vector<const std::pair<int, int> *> ptrs;
	for (const auto &p : items)
		ptrs.push_back(&p);
	// Here the comparison is strict, yet ties must stay in their original order, unlike in the
	// single pass above. Only the pointers move; the items stay put for the expected copy.
	nstl::StableSort(ptrs.data(), ptrs.size(), [](const auto *l, const auto *r) { return l->first < r->first; });
	std::vector<std::pair<int, int>> expected = items;
	std::stable_sort(expected.begin(), expected.end(), [](const auto &l, const auto &r) { return l.first < r.first; });
	for (size_t i = 0; i < items.size(); ++i)
		ASSERT_EQ(*ptrs[i], expected[i]);
}
