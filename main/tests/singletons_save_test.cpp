// The singleton registry and the resource shares saved with a game and
// loaded again through the structure serializer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fileio/tests/saver_test_objects.h"
#include "main/saved_singletons.h"
#include "misc/singletons.h"

namespace NSingletonSaveTest
{
using NSaverTest::Bytes;

// Saving and loading both pass this id; with different ids the load would not find the data.
constexpr uint8_t SINGLETONS_CHUNK = 12;

class CCounterService : public CObjectBase
{
	OBJECT_NOCOPY_METHODS(CCounterService);

public:
	int32_t value = 0;
	// Counts writes and reads together and is not saved itself.
	int serializeCalls = 0;
	CCounterService() = default;
	explicit CCounterService(int32_t v) : value(v) {}
	int Serialize(IBinSaver &saver) override
	{
		++serializeCalls;
		saver.Add(1, &value);
		return 0;
	}
};

std::vector<int> shareOrder;

class CValueShare : public CBasicShareBase
{
public:
	int32_t value;
	CValueShare(int32_t chunkId, int32_t v) : CBasicShareBase(chunkId, true), value(v) {}
	void Serialize(IBinSaver &saver) override
	{
		// Records the order in which the shares are visited, during a load as well as a save.
		shareOrder.push_back(GetChunkId());
		saver.Add(static_cast<uint8_t>(GetChunkId()), &value);
	}
};

class CSingletonSaveTest : public ::testing::Test
{
protected:
	// The registry is shared by the whole process, so each test starts and ends with it empty.
	void SetUp() override { ClearSingletons(); }
	void TearDown() override { ClearSingletons(); }

	static Bytes SaveSingletons()
	{
		return NSaverTest::Save(SAVER_WRITE, [](IBinSaver &saver) { SerializeSingletons(SINGLETONS_CHUNK, saver); });
	}
	static void LoadSingletons(const Bytes &file)
	{
		NSaverTest::Load(file, [](IBinSaver &saver) { SerializeSingletons(SINGLETONS_CHUNK, saver); });
	}
};

TEST_F(CSingletonSaveTest, ServicesComeBackUnderTheirIdsAndSharedOnesOnce)
{
	CObj<CCounterService> a = new CCounterService(10);
	CObj<CCounterService> b = new CCounterService(20);
	SetSingleton(a, 1);
	SetSingleton(b, 2);
	// The same object under a second id: one save has to write it once, not once for each id.
	SetSingleton(a, 3);
	const Bytes file = SaveSingletons();
	EXPECT_EQ(a->serializeCalls, 1);
	EXPECT_EQ(b->serializeCalls, 1);

	a->value = 0;
	b->value = 0;
	LoadSingletons(file);
	EXPECT_EQ(a->value, 10);
	EXPECT_EQ(b->value, 20);
	// One call from the save and one from the load, though the service is registered under ids 1
	// and 3.
	EXPECT_EQ(a->serializeCalls, 2);

	// Every pass starts afresh: a second save writes the services again.
	SaveSingletons();
	EXPECT_EQ(a->serializeCalls, 3);
}

TEST_F(CSingletonSaveTest, AnIdThatIsNotRegisteredIsSkipped)
{
	SetSingleton(new CCounterService(10), 1);
	SetSingleton(new CCounterService(20), 2);
	SetSingleton(new CCounterService(40), 4);
	const Bytes file = SaveSingletons();

	// Ids 1 and 4 get new services and id 2 stays free, so the load has to pass over the data for
	// 2 and still find that of 4.
	ClearSingletons();
	CObj<CCounterService> first = new CCounterService;
	CObj<CCounterService> fourth = new CCounterService;
	SetSingleton(first, 1);
	SetSingleton(fourth, 4);
	LoadSingletons(file);
	EXPECT_EQ(first->value, 10);
	EXPECT_EQ(fourth->value, 40);
	EXPECT_EQ(GetSingleton(2), nullptr); // loading creates nothing
}

TEST_F(CSingletonSaveTest, MissingOrDamagedChunksLeaveTheServices)
{
	CObj<CCounterService> service = new CCounterService(5);
	SetSingleton(service, 1);
	// The first file has no chunk of singletons at all, the second has one that can't be right.
	const Bytes files[] = {
		NSaverTest::Save(SAVER_WRITE, [](IBinSaver &) {}),
		// A pair count far beyond what the chunk holds.
		NSaverTest::Save(SAVER_WRITE,
			[](IBinSaver &saver) {
				saver.StartChunk(SINGLETONS_CHUNK, 1);
				saver.StartChunk(1, 1);
				// Only the four bytes of the count follow, without a single pair behind them.
				int32_t count = 0x7FFFFFFF;
				saver.DataChunk(2, &count, 4, 1);
				saver.FinishChunk();
				saver.FinishChunk();
			}),
	};
	for (const Bytes &file : files)
	{
		LoadSingletons(file);
		EXPECT_EQ(service->value, 5);
		// No service was even asked to read, so the bad chunk is turned down before any of them is
		// touched.
		EXPECT_EQ(service->serializeCalls, 0);
	}
}

TEST(ShareSaveTest, EverySharesDataRoundTripsNewestFirst)
{
	// The order of these two declarations matters: 121 is made after 120 and so has to be visited
	// first.
	CValueShare older(120, 7);
	CValueShare newer(121, 8);
	shareOrder.clear();
	const Bytes file = NSaverTest::Save(SAVER_WRITE, [](IBinSaver &saver) { SerializeShares(saver); });
	// Shares of the program itself may be on the list too: only the order of ours counts.
	std::vector<int> ours;
	for (int id : shareOrder)
		if (id == 120 || id == 121)
			ours.push_back(id);
	EXPECT_EQ(ours, (std::vector<int>{121, 120}));

	// Zeroed so that 7 and 8 can only come back from the file.
	older.value = 0;
	newer.value = 0;
	NSaverTest::Load(file, [](IBinSaver &saver) { SerializeShares(saver); });
	EXPECT_EQ(older.value, 7);
	EXPECT_EQ(newer.value, 8);
}
} // namespace NSingletonSaveTest
