// The collector: when it runs, what it frees and keeps, the "gc" events.
#include <gtest/gtest.h>

#include "script/script_collector.h"
#include "script/script_tagmethods.h"
#include "script/tests/script_test_support.h"

namespace NScriptCollectorTest
{
using namespace NScript;
using NScriptTest::CScriptState;

int collections = 0;
std::vector<int32_t> collectedUserData;

int32_t CountCollection(lua_State *L)
{
	EXPECT_TRUE(lua_isnil(L, 1));
	++collections;
	return 0;
}

int32_t RecordUserData(lua_State *L)
{
	EXPECT_EQ(lua_type(L, 1), LUA_TUSERDATA);
	collectedUserData.push_back(L->Thread()->stack[L->Thread()->base].value.index);
	return 0;
}

class CGameObject : public CObjectBase
{
	OBJECT_NOCOPY_METHODS(CGameObject);
};

class CCollectorTest : public ::testing::Test
{
protected:
	CScriptState s;
	lua_State *L = s.L;

	void SetUp() override
	{
		collections = 0;
		collectedUserData.clear();
		lua_pushcfunction(L, CountCollection);
		lua_settagmethod(L, LUA_TNIL, "gc");
	}
};

TEST_F(CCollectorTest, EveryThousandAndFirstCheckCollects)
{
	L->gcStepCounter = 0;
	for (int i = 0; i < 1000; ++i)
		CheckCollector(L);
	EXPECT_EQ(collections, 0);
	CheckCollector(L);
	EXPECT_EQ(collections, 1);
	EXPECT_EQ(L->gcStepCounter, 0);
	for (int i = 0; i < 1001; ++i)
		CheckCollector(L);
	EXPECT_EQ(collections, 2);
	// While blocked, checks do not count.
	L->gcBlockCount = 1;
	for (int i = 0; i < 5000; ++i)
		CheckCollector(L);
	L->gcBlockCount = 0;
	EXPECT_EQ(collections, 2);
	EXPECT_EQ(L->gcStepCounter, 0);
}

TEST_F(CCollectorTest, NilEntriesAreVisitedUntilTheCollectionErasesThem)
{
	ASSERT_EQ(s.Run("t = {a = 1, b = 2, c = 3}\n t.b = nil\n n = 0\n for k, v in t do n = n + 1 end"), 0);
	lua_getglobal(L, "n");
	EXPECT_EQ(lua_tonumber(L, -1), 3);
	lua_getglobal(L, "t");
	const Hash *table = static_cast<const Hash *>(lua_topointer(L, -1));
	EXPECT_EQ(table->map.size(), 3u);
	CollectGarbage(L);
	EXPECT_EQ(table->map.size(), 2u);
	ASSERT_EQ(s.Run("n = 0\n for k, v in t do n = n + 1 end"), 0);
	lua_getglobal(L, "n");
	EXPECT_EQ(lua_tonumber(L, -1), 2);
}

TEST_F(CCollectorTest, HeldReferencesReadCollectedLockedOnesKeepTheirTable)
{
	lua_newtable(L);
	const int32_t held = lua_ref(L, 0);
	lua_newtable(L);
	const int32_t locked = lua_ref(L, 1);
	lua_pushnumber(L, 5);
	const int32_t number = lua_ref(L, 0);
	CollectGarbage(L);
	EXPECT_EQ(L->refs[held].state, REF_COLLECTED);
	EXPECT_EQ(lua_getref(L, held), 0);
	ASSERT_EQ(lua_getref(L, locked), 1);
	EXPECT_TRUE(L->tables.IsLive(lua_istable(L, -1) ? L->Thread()->stack[L->Thread()->top - 1].value.index : -1));
	ASSERT_EQ(lua_getref(L, number), 1);
	EXPECT_EQ(lua_tonumber(L, -1), 5);
	lua_unref(L, locked);
	EXPECT_EQ(L->refFree, locked);
	lua_unref(L, locked); // a second release changes nothing
	EXPECT_EQ(L->refFree, locked);
	EXPECT_EQ(lua_getref(L, locked), 0);
}

// Two user data side by side: only the unreachable one goes, after its
// "gc" method; its game object loses the script's owning reference.
TEST_F(CCollectorTest, UnreachableUserDataGetGcCallAndAreDestroyed)
{
	lua_newtag(L);
	const int32_t cobjTag = lua_newtag(L);
	lua_pushcfunction(L, RecordUserData);
	lua_settagmethod(L, cobjTag, "gc");
	CPtr<CGameObject> kept(new CGameObject);
	CPtr<CGameObject> dropped(new CGameObject);
	lua_pushusertag(L, kept, TAG_COBJ);
	lua_setglobal(L, "kept");
	lua_pushusertag(L, dropped, TAG_COBJ);
	const int32_t droppedIndex = L->Thread()->stack[L->Thread()->top - 1].value.index;
	lua_pop(L, 1);
	const int32_t keptIndex = droppedIndex - 1;
	EXPECT_FALSE(dropped->IsContentsDestroyed());
	CollectGarbage(L);
	EXPECT_EQ(collectedUserData, std::vector<int32_t>{droppedIndex});
	EXPECT_FALSE(L->userData.IsLive(droppedIndex));
	EXPECT_TRUE(L->userData.IsLive(keptIndex));
	EXPECT_TRUE(dropped->IsContentsDestroyed());
	EXPECT_FALSE(kept->IsContentsDestroyed());
	EXPECT_EQ(collections, 1);
	EXPECT_TRUE(L->tagMethods[cobjTag].collected.empty());
}

TEST_F(CCollectorTest, ClosingTheStateReleasesEveryUserDatum)
{
	lua_newtag(L);
	lua_newtag(L);
	CPtr<CGameObject> object(new CGameObject);
	lua_pushusertag(L, object, TAG_COBJ);
	lua_setglobal(L, "object");
	CollectGarbage(L);
	EXPECT_FALSE(object->IsContentsDestroyed());
	lua_State *other = lua_open();
	std::swap(s.L, other);
	lua_close(other); // the fixture's state
	EXPECT_TRUE(object->IsContentsDestroyed());
}

TEST_F(CCollectorTest, ScratchBufferShrinksAboveFiveHundredTwelveBytes)
{
	L->scratch.resize(600);
	CollectGarbage(L);
	EXPECT_EQ(L->scratch.size(), 300u);
	L->scratch.resize(512);
	CollectGarbage(L);
	EXPECT_EQ(L->scratch.size(), 512u);
	EXPECT_EQ(GrowScratch(L, 100).size(), 512u);
	EXPECT_EQ(GrowScratch(L, 700).size(), 700u);
}

TEST_F(CCollectorTest, UnreachableFunctionsAndTablesAreFreedReachableOnesStay)
{
	ASSERT_EQ(s.Run("function keep() return 1 end\n local t = {1, 2, 3}\n local f = function() return 2 end"), 0);
	const int32_t closuresBefore = L->closures.GetSlotCount();
	CollectGarbage(L);
	int32_t liveClosures = 0;
	for (int32_t i = 0; i < L->closures.GetSlotCount(); ++i)
		liveClosures += L->closures.IsLive(i) ? 1 : 0;
	// The natives ("print", "_ERRORMESSAGE" twice over) and keep().
	EXPECT_LT(liveClosures, closuresBefore);
	ASSERT_EQ(s.Run("print(keep())"), 0);
	EXPECT_EQ(NScriptTest::Output(), "1\n");
	// The registry table (reference 0) and the globals stay.
	EXPECT_TRUE(L->tables.IsLive(L->globalsTable));
	EXPECT_TRUE(L->tables.IsLive(L->refs[0].value.value.index));
}
} // namespace NScriptCollectorTest

namespace NScriptCollectorTest
{
// Strings reached through tables get their mark, also those stored after a
// collection already went over the table.
TEST_F(CCollectorTest, StringsReachedThroughTablesAreMarked)
{
	ASSERT_EQ(s.Run("t = {}\n t['first' .. 1] = 'value' .. 1"), 0);
	CollectGarbage(L);
	EXPECT_EQ(NewString(L, "first1")->mark, STRING_MARK_REACHED);
	EXPECT_EQ(NewString(L, "value1")->mark, STRING_MARK_REACHED);
	ASSERT_EQ(s.Run("t['second' .. 2] = 'other' .. 2\n t.first1 = 'third' .. 3\n g = 1"), 0);
	CollectGarbage(L);
	ASSERT_EQ(s.Run("g = 'global' .. 4"), 0);
	CollectGarbage(L);
	for (const char *text : {"second2", "other2", "third3", "global4"})
		EXPECT_EQ(NewString(L, text)->mark, STRING_MARK_REACHED) << text;
	EXPECT_EQ(NewString(L, "never reached")->mark, STRING_MARK_NONE);
	EXPECT_EQ(NewString(L, "while")->mark, STRING_MARK_RESERVED + 17);
}
} // namespace NScriptCollectorTest

namespace NScriptCollectorTest
{
// Large tables built with few checks bring the next collection forward.
TEST_F(CCollectorTest, LargeTableGrowthCollectsBeforeTheThousandthCheck)
{
	L->gcStepCounter = 0;
	ASSERT_EQ(s.Run("local a = {} for i = 1, 100000 do a[i] = i end a = nil local b = {}"), 0);
	EXPECT_LT(L->gcStepCounter, COLLECTOR_CHECKS_PER_RUN);
	EXPECT_EQ(collections, 1);
	EXPECT_GE(L->tableBytesPerCollection, COLLECTOR_MIN_TABLE_BYTES_PER_RUN);
	EXPECT_LT(L->tableBytesSinceCollection, L->tableBytesPerCollection);
}
} // namespace NScriptCollectorTest

namespace NScriptCollectorTest
{
// A saved state may nest prototypes far deeper than the compiler would;
// marking them must not take native stack per level.
TEST_F(CCollectorTest, ADeepChainOfNestedPrototypesIsMarkedAndKept)
{
	constexpr int32_t depth = 300000;
	const int32_t first = NewProto(L);
	int32_t previous = first;
	for (int32_t i = 1; i < depth; ++i)
	{
		const int32_t next = NewProto(L);
		GetProto(L, previous)->nestedProtos.push_back(next);
		previous = next;
	}
	NewScriptClosure(L, first, 0);
	lua_setglobal(L, "deep");
	CollectGarbage(L);
	EXPECT_TRUE(L->protos.IsLive(first));
	EXPECT_TRUE(L->protos.IsLive(previous));
	EXPECT_EQ(GetProto(L, previous)->mark, 0);
}
} // namespace NScriptCollectorTest

namespace NScriptCollectorTest
{
int32_t KeepNewTableAndDatum(lua_State *L)
{
	lua_newtable(L);
	lua_setglobal(L, "made");
	lua_pushvalue(L, 1);
	lua_setglobal(L, "kept");
	return 0;
}

// A "gc" method runs between marking and sweeping: what it creates and
// stores stays, and the datum it keeps in a value is gone safely.
TEST_F(CCollectorTest, WhatAGcMethodCreatesSurvivesTheSweep)
{
	const int32_t tag = lua_newtag(L);
	lua_pushcfunction(L, KeepNewTableAndDatum);
	lua_settagmethod(L, tag, "gc");
	lua_pushusertag(L, nullptr, tag);
	lua_pop(L, 1);
	CollectGarbage(L);
	lua_getglobal(L, "made");
	ASSERT_EQ(lua_type(L, -1), LUA_TTABLE);
	EXPECT_TRUE(L->tables.IsLive(L->Thread()->stack[L->Thread()->top - 1].value.index));
	lua_pop(L, 1);
	lua_getglobal(L, "kept");
	EXPECT_EQ(lua_type(L, -1), LUA_TUSERDATA);
	EXPECT_EQ(lua_touserdata(L, -1), nullptr);
	EXPECT_EQ(lua_tag(L, -1), LUA_TUSERDATA);
	lua_pop(L, 1);
	// The next collection finds the table reachable and keeps it.
	CollectGarbage(L);
	ASSERT_EQ(s.Run("made.x = 1 print(made.x)"), 0);
	EXPECT_EQ(NScriptTest::Output(), "1\n");
}
} // namespace NScriptCollectorTest
