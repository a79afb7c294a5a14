// Damaged files: every truncation and thousands of corrupted versions of a
// valid file, plain and compressed, are read without a crash or a read out of
// bounds (the sanitizer build checks the bounds).
#include <gtest/gtest.h>

#include <random>

#ifdef ENGINE_SANITIZE
#include <sanitizer/lsan_interface.h>
#endif

#include "fileio/structure_saver.h"
#include "fileio/tests/saver_test_objects.h"

using NSaverTest::Bytes;
using NSaverTest::CNode;
using NSaverTest::Load;
using NSaverTest::Save;

namespace
{
struct SRecord
{
	int32_t id = 0;
	nstl::wstring title;
	int Serialize(IBinSaver &s)
	{
		s.Add(1, &id);
		s.Add(2, &title);
		return 0;
	}
};

struct SWorld
{
	CObj<CNode> root;
	nstl::vector<CPtr<CNode>> nodes;
	nstl::vector<uint32_t> raw;
	nstl::list<SRecord> records;
	nstl::hash_map<nstl::string, int32_t> names;
	CArray2D<int16_t> grid;
	nstl::string text;

	int Serialize(IBinSaver &s)
	{
		s.Add(1, &root);
		s.Add(2, &nodes);
		s.Add(3, &raw);
		s.Add(4, &records);
		s.Add(5, &names);
		s.Add(6, &grid);
		s.Add(7, &text);
		return 0;
	}

	static SWorld Make()
	{
		SWorld w;
		w.root = new CNode(1);
		CObj<CNode> last = w.root;
		for (int i = 2; i <= 12; ++i)
		{
			last->next = new CNode(i);
			last->next->other = w.root.GetPtr();
			w.nodes.push_back(last->next.GetPtr());
			last = last->next;
		}
		for (uint32_t i = 0; i < 70; ++i)
			w.raw.push_back(i * 2654435761u);
		for (int i = 0; i < 5; ++i)
			w.records.push_back(SRecord{i, u"record"});
		for (const char *name : {"alpha", "beta", "gamma", "delta"})
			w.names[name] = static_cast<int32_t>(nstl::HashNarrowText(name));
		w.grid.SetSizes(9, 7);
		for (int i = 0; i < 63; ++i)
			w.grid.GetData()[i] = static_cast<int16_t>(i * 3);
		w.text = "a text long enough to need a four-byte chunk length, "
				 "because it runs past one hundred and twenty-seven characters in all";
		return w;
	}
};

void ReadDamaged(const Bytes &file)
{
#ifdef ENGINE_SANITIZE
	// Damaged keys can tie owning pointers into cycles, which counted pointers
	// never free; those objects are not what this test looks for.
	__lsan::ScopedDisabler cyclesMayLeak;
#endif
	SWorld loaded;
	Load(file, [&](IBinSaver &s) { loaded.Serialize(s); });
	// Whatever was loaded can be walked.
	int steps = 0;
	for (CNode *n = loaded.root.GetPtr(); n != nullptr && steps < 100; n = n->next.GetPtr(), ++steps)
		(void)n->value;
}

class CDamagedFiles : public ::testing::TestWithParam<int>
{
protected:
	Bytes file;
	void SetUp() override
	{
		SWorld world = SWorld::Make();
		file = Save(GetParam(), [&](IBinSaver &s) { world.Serialize(s); });
		ASSERT_GT(file.size(), 200u);
	}
};

TEST_P(CDamagedFiles, ValidFileLoads)
{
	SWorld loaded;
	Load(file, [&](IBinSaver &s) { loaded.Serialize(s); });
	ASSERT_TRUE(IsValid(loaded.root));
	ASSERT_EQ(loaded.nodes.size(), 11u);
	EXPECT_EQ(loaded.nodes[10]->value, 12);
	EXPECT_EQ(loaded.nodes[10]->other.GetPtr(), loaded.root.GetPtr());
	EXPECT_EQ(loaded.raw.size(), 70u);
	EXPECT_EQ(loaded.records.size(), 5u);
	EXPECT_EQ(loaded.names["gamma"], static_cast<int32_t>(nstl::HashNarrowText("gamma")));
	EXPECT_EQ(loaded.grid[6][8], 62 * 3);
}

TEST_P(CDamagedFiles, EveryTruncation)
{
	for (size_t size = 0; size < file.size(); ++size)
		ReadDamaged(Bytes(file.begin(), file.begin() + static_cast<ptrdiff_t>(size)));
}

TEST_P(CDamagedFiles, FlippedBytes)
{
	std::mt19937 random(12345);
	for (int round = 0; round < 3000; ++round)
	{
		Bytes damaged = file;
		const int flips = 1 + static_cast<int>(random() % 4);
		for (int i = 0; i < flips; ++i)
			damaged[random() % damaged.size()] ^= static_cast<uint8_t>(1 + random() % 255);
		ReadDamaged(damaged);
	}
}

TEST_P(CDamagedFiles, RandomLengths)
{
	// Overwrite a byte and the three after it with a random length value,
	// odd (four-byte form) or even (one-byte form).
	std::mt19937 random(777);
	for (int round = 0; round < 2000; ++round)
	{
		Bytes damaged = file;
		const size_t at = random() % (damaged.size() - 4);
		const uint32_t value = random() % 3 == 0 ? static_cast<uint32_t>(random()) : static_cast<uint32_t>(random() % 4096);
		damaged[at] = static_cast<uint8_t>(value);
		if (value & 1)
			for (size_t i = 1; i < 4; ++i)
				damaged[at + i] = static_cast<uint8_t>(value >> (8 * i));
		ReadDamaged(damaged);
	}
}

TEST_P(CDamagedFiles, RandomGarbage)
{
	std::mt19937 random(99);
	for (int round = 0; round < 500; ++round)
	{
		Bytes garbage(random() % 300);
		for (uint8_t &b : garbage)
			b = static_cast<uint8_t>(random());
		ReadDamaged(garbage);
	}
}

INSTANTIATE_TEST_SUITE_P(Modes, CDamagedFiles, ::testing::Values(SAVER_WRITE, SAVER_WRITE_COMPRESSED));
} // namespace
