// The singleton registry: lookups, replacing and releasing services, the
// listing order, clearing, and the process-wide list of resource shares.
#include "misc/nstl/vector.h"
#include "misc/singletons.h"
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace NSingletonTest
{
std::vector<std::string> events;

class CService : public CObjectBase
{
	OBJECT_NOCOPY_METHODS(CService);

public:
	std::string name;
	CService() = default;
	explicit CService(const char *n) : name(n) {}
	~CService() override
	{
		if (!name.empty())
			events.push_back(name + (IsContentsDestroyed() ? " destroyed" : " freed"));
	}
};

class COtherService : public CObjectBase
{
	OBJECT_NOCOPY_METHODS(COtherService);
};

// Registers a replacement for itself while the registry releases it.
class CReRegistering : public CObjectBase
{
	OBJECT_NOCOPY_METHODS(CReRegistering);

public:
	bool armed = false;
	~CReRegistering() override
	{
		if (armed)
			SetSingleton(new CService("late"), 77);
	}
};

class CTestShare : public CBasicShareBase
{
public:
	explicit CTestShare(int32_t chunkId) : CBasicShareBase(chunkId, true) {}
	void Serialize(IBinSaver &) override {}
};

class CSingletonTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		ClearSingletons();
		events.clear();
	}
	void TearDown() override { ClearSingletons(); }
};

std::vector<int> ListedIds()
{
	nstl::vector<int> ids;
	ids.push_back(-5); // replaced, not appended to
	ListSingletonIds(&ids);
	return std::vector<int>(ids.begin(), ids.end());
}

TEST_F(CSingletonTest, UnknownIdsGiveNull)
{
	SetSingleton(new CService("timer"), SINGLETON_ID_GAME_TIMER);
	for (int id : {1, SINGLETON_ID_AFTER_LOAD, SINGLETON_ID_RECORD_PROVIDER, SINGLETON_ID_CONSOLE_BUFFER})
		EXPECT_EQ(GetSingleton(id), nullptr) << id;
	ASSERT_NE(GetSingleton(SINGLETON_ID_GAME_TIMER), nullptr);
	EXPECT_EQ(GetSingleton<CService>(SINGLETON_ID_GAME_TIMER)->name, "timer");
	EXPECT_EQ(GetSingleton<COtherService>(SINGLETON_ID_GAME_TIMER), nullptr);
}

TEST_F(CSingletonTest, ReplacingReleasesTheOldService)
{
	CPtr<CService> watched = new CService("first");
	SetSingleton(watched, 5);
	SetSingleton(watched, 5); // the same service again stays alive
	EXPECT_FALSE(watched->IsContentsDestroyed());
	EXPECT_TRUE(events.empty());

	SetSingleton(new CService("second"), 5);
	EXPECT_TRUE(watched->IsContentsDestroyed());
	EXPECT_EQ(events, std::vector<std::string>{"first destroyed"});
	EXPECT_EQ(GetSingleton<CService>(5)->name, "second");

	// A service someone else still owns survives being replaced.
	CObj<CService> kept = new CService("kept");
	SetSingleton(kept, 6);
	SetSingleton(nullptr, 6);
	EXPECT_FALSE(kept->IsContentsDestroyed());
	EXPECT_EQ(GetSingleton(6), nullptr);
	EXPECT_EQ(ListedIds(), (std::vector<int>{5, 6})); // a null entry stays registered
}

// Ids are listed in the map's walking order: by bucket (13 buckets), each
// chain from the newest entry.
TEST_F(CSingletonTest, ListsIdsInTheRegistryOrder)
{
	for (int id : {0, 14, 13, 1})
		SetSingleton(new CService, id);
	EXPECT_EQ(ListedIds(), (std::vector<int>{13, 0, 1, 14}));
}

TEST_F(CSingletonTest, ClearReleasesEveryService)
{
	CPtr<CService> a = new CService("a");
	CPtr<CService> b = new CService("b");
	SetSingleton(a, 1);
	SetSingleton(b, 2);
	SetSingleton(b, 3);
	CObj<CReRegistering> reRegistering = new CReRegistering;
	reRegistering->armed = true;
	SetSingleton(reRegistering, 4);
	reRegistering = nullptr;

	ClearSingletons();
	EXPECT_TRUE(a->IsContentsDestroyed());
	EXPECT_TRUE(b->IsContentsDestroyed());
	// Only what was registered during the clear remains.
	EXPECT_EQ(ListedIds(), std::vector<int>{77});
}

TEST(ShareListTest, NewestShareComesFirstAndDestroyedSharesLeave)
{
	CBasicShareBase *before = CBasicShareBase::GetFirstShare();
	{
		CTestShare first(101);
		CTestShare second(102);
		CTestShare third(103);
		ASSERT_EQ(CBasicShareBase::GetFirstShare(), &third);
		EXPECT_EQ(third.GetNextShare(), &second);
		EXPECT_EQ(second.GetNextShare(), &first);
		EXPECT_EQ(first.GetNextShare(), before);
		EXPECT_EQ(second.GetChunkId(), 102);
		EXPECT_TRUE(second.IsCarryOver());
		{
			CTestShare gone(104);
		}
		EXPECT_EQ(CBasicShareBase::GetFirstShare(), &third);
	}
	EXPECT_EQ(CBasicShareBase::GetFirstShare(), before);
}
} // namespace NSingletonTest
