// Script values, interned strings, pools, tables and threads: the memory
// model every other part of the engine relies on.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "misc/nstl/hash_map.h"
#include "platform/debug_output.h"
#include "script/script_collector.h"
#include "script/script_tagmethods.h"
#include "script/tests/script_test_support.h"

namespace NScriptValuesTest
{
using namespace NScript;
using NScriptTest::CScriptState;

class CGameObject : public CObjectBase
{
	OBJECT_NOCOPY_METHODS(CGameObject);
};

TEST(ScriptValues, RecordSizesAndTypeNames)
{
	EXPECT_EQ(sizeof(TObject), 16u);
	EXPECT_EQ(sizeof(CallInfo), 20u);
	EXPECT_EQ(sizeof(CallFrame), 20u);
	EXPECT_EQ(sizeof(Ref), 24u);
	const char *const names[] = {"userdata", "nil", "number", "string", "table", "function"};
	for (int32_t t = 0; t < 6; ++t)
		EXPECT_STREQ(TypeName(t), names[t]);
	EXPECT_STREQ(TypeName(LUA_TNONE), "no value");
}

TEST(ScriptStrings, SameTextIsOneRecordAndTextStopsAtZero)
{
	CScriptState s;
	TString *a = NewString(s.L, "hello", 5);
	EXPECT_EQ(NewString(s.L, "hello"), a);
	EXPECT_NE(NewString(s.L, "hellO"), a);
	const char withZero[] = {'a', 'b', 0, 'c', 'd'};
	TString *cut = NewString(s.L, withZero, sizeof(withZero));
	EXPECT_EQ(cut->GetLength(), 2u);
	EXPECT_EQ(cut, NewString(s.L, "ab"));
	EXPECT_EQ(cut->GetText()[2], 0);
	// Reserved words carry 3 + their number; fixed names 2; new strings 0.
	EXPECT_EQ(NewString(s.L, "and")->mark, 3);
	EXPECT_EQ(NewString(s.L, "while")->mark, 20);
	EXPECT_EQ(NewFixedString(s.L, "self")->mark, 2);
	EXPECT_EQ(NewFixedString(s.L, "for")->mark, 3 + 6);
	EXPECT_EQ(NewString(s.L, "ordinary")->mark, 0);
}

TEST(ScriptStrings, HashIsTimesFivePlusSignedByte)
{
	const char text[] = {'A', static_cast<char>(0xE9), 'z'};
	uint32_t h = 0;
	h = h * 5 + 65;
	h = h * 5 + static_cast<uint32_t>(-23);
	h = h * 5 + 122;
	EXPECT_EQ(HashText(text, 3), h);
	EXPECT_EQ(HashText("abc", 3), nstl::HashNarrowText("abc"));
}

TEST(ScriptStrings, AppendedHashIsTheHashOfTheJoinedText)
{
	// Lengths around the powers of two of the exponent and bytes above 127.
	std::vector<char> text;
	for (int i = 0; i < 300; ++i)
		text.push_back(static_cast<char>(1 + (i * 97) % 255));
	for (size_t split : {size_t(0), size_t(1), size_t(7), size_t(64), size_t(129), size_t(300)})
		EXPECT_EQ(AppendHash(HashText(text.data(), split), HashText(text.data() + split, text.size() - split),
					  text.size() - split),
			HashText(text.data(), text.size()))
			<< split;
	// A concatenation's record is the one the whole text interns to.
	CScriptState s;
	TString *joined = NewStringWithHash(s.L, text.data(), text.size(),
		AppendHashes(HashTextBoth(text.data(), 100), HashTextBoth(text.data() + 100, 200), 200));
	EXPECT_EQ(joined, NewString(s.L, text.data(), text.size()));
	EXPECT_EQ(HashesOf(joined).find, HashTextBoth(text.data(), text.size()).find);
}

// The string table grows like the core library's hash map: the visiting
// order of both must agree for the same insertions.
TEST(ScriptStrings, VisitingOrderFollowsPrimeBucketsAndHeadInsertion)
{
	CStringTable table;
	nstl::hash_map<nstl::string, int, nstl::hash<nstl::string>, nstl::equal_to<nstl::string>> reference;
	for (int i = 0; i < 300; ++i)
	{
		char text[16];
		snprintf(text, sizeof(text), "s%d", i * 7);
		table.Intern(text, strlen(text));
		reference[nstl::string(text)] = i;
	}
	EXPECT_EQ(table.bucket_count(), reference.bucket_count());
	std::vector<std::string> ours;
	table.ForEach([&](const TString *s) { ours.push_back(s->GetText()); });
	std::vector<std::string> expected;
	for (const auto &item : reference)
		expected.push_back(item.first.c_str());
	EXPECT_EQ(ours, expected);
}

// Bucket counts read back from a save and a clearing keep the visiting order
// a core hash map has after the same steps.
TEST(ScriptStrings, VisitingOrderFollowsReservedBucketsAndClearing)
{
	CStringTable table;
	nstl::hash_map<nstl::string, int, nstl::hash<nstl::string>, nstl::equal_to<nstl::string>> reference;
	auto insert = [&](int from, int to) {
		for (int i = from; i < to; ++i)
		{
			char text[16];
			snprintf(text, sizeof(text), "k%d", i * 13);
			table.Intern(text, strlen(text));
			reference[nstl::string(text)] = i;
		}
	};
	auto reserve = [&](size_t n) {
		table.ReserveBuckets(n);
		if (n > reference.bucket_count())
			reference.set_bucket_count(n);
	};
	auto check = [&]() {
		EXPECT_EQ(table.bucket_count(), reference.bucket_count());
		EXPECT_EQ(table.size(), reference.size());
		std::vector<std::string> ours;
		table.ForEach([&](const TString *s) { ours.push_back(s->GetText()); });
		std::vector<std::string> expected;
		for (const auto &item : reference)
			expected.push_back(item.first.c_str());
		EXPECT_EQ(ours, expected);
	};
	reserve(53);
	insert(0, 40);
	reserve(97);
	reserve(11);
	insert(40, 200);
	check();
	table.Clear();
	reference.clear();
	check();
	insert(200, 700);
	reserve(1543);
	check();
}

// Texts that differ only where their text hashes agree ("15" and "20" both
// hash to 298) are distinct records, each found again.
TEST(ScriptStrings, TextsOfEqualTextHashAreDistinctRecords)
{
	CScriptState s;
	std::vector<std::string> texts;
	for (int a = 0; a < 64; ++a)
	{
		std::string text = "item";
		for (int bit = 0; bit < 6; ++bit)
			text += (a >> bit & 1) != 0 ? "15" : "20";
		texts.push_back(text);
	}
	std::vector<TString *> records;
	for (const std::string &text : texts)
	{
		records.push_back(NewString(s.L, text.c_str()));
		EXPECT_EQ(records.back()->hash, records.front()->hash);
	}
	for (size_t k = 0; k < texts.size(); ++k)
	{
		EXPECT_EQ(NewString(s.L, texts[k].c_str()), records[k]);
		EXPECT_STREQ(records[k]->GetText(), texts[k].c_str());
		EXPECT_EQ(s.L->strings.Find(texts[k].c_str(), texts[k].size()), records[k]);
	}
	EXPECT_EQ(s.L->strings.Find("item151515151521", 16), nullptr);
}

// Enough strings that the index and the record blocks are large ones (on
// large pages), past many growths: every text is found again as its record.
TEST(ScriptStrings, ManyStringsAreFoundAgainAfterGrowths)
{
	CScriptState s;
	const size_t before = s.L->strings.size();
	std::vector<TString *> records;
	for (int i = 0; i < 300000; ++i)
		records.push_back(NewString(s.L, ("item" + std::to_string(i) + ":" + std::to_string(i * 2)).c_str()));
	EXPECT_EQ(s.L->strings.size(), before + records.size());
	for (int i = 0; i < 300000; i += 7)
	{
		const std::string text = "item" + std::to_string(i) + ":" + std::to_string(i * 2);
		ASSERT_EQ(NewString(s.L, text.c_str()), records[i]) << text;
		ASSERT_EQ(s.L->strings.Find(text.c_str(), text.size()), records[i]) << text;
		ASSERT_STREQ(records[i]->GetText(), text.c_str());
	}
	EXPECT_EQ(s.L->strings.Find("item300000:600000", 17), nullptr);
	EXPECT_EQ(s.L->strings.size(), before + records.size());
}

TEST(ScriptPools, FreedSlotsAreReusedLastFreedFirst)
{
	ObjectPool<CallInfo> pool;
	EXPECT_EQ(pool.Allocate(new CallInfo), 0);
	EXPECT_EQ(pool.Allocate(new CallInfo), 1);
	EXPECT_EQ(pool.Allocate(new CallInfo), 2);
	pool.Free(1);
	EXPECT_EQ(pool.Allocate(new CallInfo), 1);
	pool.Clear();
	EXPECT_EQ(pool.GetFreeHead(), 2);
	EXPECT_EQ(pool.Allocate(new CallInfo), 2);
	EXPECT_EQ(pool.Allocate(new CallInfo), 1);
	EXPECT_EQ(pool.Allocate(new CallInfo), 0);
	EXPECT_EQ(pool.Allocate(new CallInfo), 3);
	EXPECT_EQ(pool.Find(7), nullptr);
	EXPECT_EQ(pool.Find(-1), nullptr);
}

TEST(ScriptTables, KeyHashesAndEquality)
{
	const TObject a = MakeNumber(1.9);
	const TObject b = MakeNumber(1.0);
	EXPECT_EQ(HashKey(&a), 1u);
	EXPECT_EQ(HashKey(&b), 1u);
	EXPECT_FALSE(KeysEqual(&a, &b));
	EXPECT_EQ(HashKey(&NilObject), 0u);
	EXPECT_EQ(HashNumberKey(-1.5), 0xFFFFFFFFu);
	EXPECT_EQ(HashNumberKey(4294967297.0), 1u);
	EXPECT_EQ(HashNumberKey(1e300), 0u);
	const TObject table = MakeIndexed(LUA_TTABLE, 17);
	EXPECT_EQ(HashKey(&table), 2u);

	CTableMap map;
	map.Write(map.GetOrInsert(&a), MakeNumber(19));
	map.Write(map.GetOrInsert(&b), MakeNumber(10));
	EXPECT_EQ(map.size(), 2u);
	EXPECT_EQ(map.Get(&a)->value.n, 19);
	EXPECT_EQ(map.Get(&b)->value.n, 10);
	EXPECT_EQ(map.bucket_count(), 13u);
}

// Number keys visit in the order of the core library's hash map with the
// same hash: prime buckets, head insertion, growth before the insertion;
// also when the table's nodes are one large block.
TEST(ScriptTables, VisitingOrderMatchesTheReferenceMap)
{
	struct SHash
	{
		uint32_t operator()(double d) const { return HashNumberKey(d); }
	};
	struct SCase
	{
		int count;
		double (*key)(int i);
	};
	const SCase cases[] = {
		{500, [](int i) { return (i * 37) % 211 + (i % 3) * 0.5; }},
		{200000, [](int i) { return double((i * 7919) % 300007); }},
	};
	for (const SCase &c : cases)
	{
		nstl::hash_map<double, int, SHash, nstl::equal_to<double>> reference;
		CTableMap map;
		for (int i = 0; i < c.count; ++i)
		{
			reference[c.key(i)] = i;
			map.Write(map.GetOrInsertNumber(c.key(i)), MakeNumber(i));
		}
		EXPECT_EQ(map.size(), reference.size());
		EXPECT_EQ(map.bucket_count(), reference.bucket_count());
		std::vector<std::pair<double, double>> expected;
		for (const auto &item : reference)
			expected.emplace_back(item.first, item.second);
		std::vector<std::pair<double, double>> ours;
		TObject key = NilObject;
		TObject next;
		TObject value;
		bool found = true;
		while (map.Next(&key, &next, &value, &found))
		{
			ours.emplace_back(next.value.n, value.value.n);
			key = next;
		}
		EXPECT_TRUE(found);
		EXPECT_EQ(ours, expected) << c.count << " keys";
	}
}

// The collector's erasure of a nil entry keeps a traversal standing on it going.
TEST(ScriptTables, TraversalSurvivesErasureOfItsCurrentEntry)
{
	CTableMap map;
	for (int i = 1; i <= 5; ++i)
		map.Write(map.GetOrInsertNumber(i), MakeNumber(i * 10));
	TObject key = NilObject;
	TObject first;
	TObject value;
	bool found = true;
	ASSERT_TRUE(map.Next(&key, &first, &value, &found));
	map.Write(map.GetOrInsert(&first), NilObject);
	map.SweepAndVisit([](const TObject &, const TObject &) {}, false);
	EXPECT_EQ(map.size(), 4u);
	EXPECT_TRUE(IsNil(map.Get(&first)));
	int visited = 0;
	key = first;
	TObject next;
	while (map.Next(&key, &next, &value, &found))
	{
		EXPECT_FALSE(KeysEqual(&next, &first));
		++visited;
		key = next;
	}
	EXPECT_TRUE(found);
	EXPECT_EQ(visited, 4);
	// Inserting the key again puts a new entry at the head of its chain.
	map.Write(map.GetOrInsert(&first), MakeNumber(1));
	EXPECT_EQ(map.size(), 5u);
	EXPECT_EQ(map.Get(&first)->value.n, 1);
	// The next pass drops the erased entry for good.
	map.SweepAndVisit([](const TObject &, const TObject &) {}, false);
	map.SweepAndVisit([](const TObject &, const TObject &) {}, false);
	TObject unknown = MakeNumber(99);
	EXPECT_FALSE(map.Next(&unknown, &next, &value, &found));
	EXPECT_FALSE(found);
}

// Number keys are found wherever their entries stand: tables filled in key
// order (where key n stands at the n-th entry), in other orders, with keys
// between the whole numbers, and after entries were erased and the keys
// given again.
TEST(ScriptTables, NumberKeysAreFoundInEveryFillingOrder)
{
	struct SCase
	{
		const char *name;
		double (*key)(int i);
	};
	const SCase cases[] = {
		{"ascending", [](int i) { return double(i + 1); }},
		{"descending", [](int i) { return double(300 - i); }},
		{"halves", [](int i) { return (i + 2) * 0.5; }},
		{"shifted", [](int i) { return double(i + 3); }},
	};
	for (const SCase &c : cases)
	{
		CTableMap map;
		std::map<double, double> reference;
		for (int i = 0; i < 300; ++i)
		{
			map.Write(map.GetOrInsertNumber(c.key(i)), MakeNumber(i));
			reference[c.key(i)] = i;
		}
		// Every seventh entry erased by a pass, then every fourteenth given again.
		for (int i = 0; i < 300; i += 7)
		{
			map.Write(map.GetOrInsertNumber(c.key(i)), NilObject);
			reference.erase(c.key(i));
		}
		map.SweepAndVisit([](const TObject &, const TObject &) {}, false);
		for (int i = 0; i < 300; i += 14)
		{
			map.Write(map.GetOrInsertNumber(c.key(i)), MakeNumber(-i));
			reference[c.key(i)] = -i;
		}
		EXPECT_EQ(map.size(), reference.size()) << c.name;
		for (double k = -1; k <= 302; k += 0.5)
		{
			const auto found = reference.find(k);
			const TObject *value = map.GetNumber(k);
			if (found == reference.end())
				EXPECT_TRUE(IsNil(value)) << c.name << " key " << k;
			else
				EXPECT_EQ(value->value.n, found->second) << c.name << " key " << k;
		}
	}
}

TEST(ScriptUserData, OneRecordPerObjectAndTag)
{
	CScriptState s;
	lua_newtag(s.L);
	lua_newtag(s.L);
	CObj<CGameObject> object(new CGameObject);
	const int32_t plain = UserDataFor(s.L, object, TAG_CPTR);
	EXPECT_EQ(UserDataFor(s.L, object, TAG_CPTR), plain);
	const int32_t owning = UserDataFor(s.L, object, TAG_COBJ);
	EXPECT_NE(owning, plain);
	EXPECT_EQ(UserDataFor(s.L, object, TAG_COBJ), owning);
	EXPECT_EQ(UserDataFor(s.L, object, -1), plain);
	EXPECT_EQ(s.L->userData[plain]->plainRef.GetPtr(), object.GetPtr());
	EXPECT_EQ(s.L->userData[owning]->owningRef.GetPtr(), object.GetPtr());
	// Other tags carry no object, so every request makes a record.
	CObj<CGameObject> other(new CGameObject);
	const int32_t untagged = UserDataFor(s.L, other, 0);
	EXPECT_EQ(s.L->userData[untagged]->plainRef.GetPtr(), nullptr);
}

TEST(ScriptThreads, StackDoublesOnTheLastSlotAndIndicesStay)
{
	CScriptState s;
	CLuaThread *thread = s.L->Thread();
	EXPECT_EQ(thread->stack.size(), 1024u);
	EXPECT_EQ(thread->name, nstl::string("First thread"));
	for (int i = 0; i < 1023; ++i)
		lua_pushnumber(s.L, i);
	EXPECT_EQ(thread->stack.size(), 1024u);
	lua_pushnumber(s.L, 1023);
	EXPECT_EQ(thread->stack.size(), 2048u);
	EXPECT_EQ(thread->stack[1023].value.n, 1023);
	EXPECT_EQ(thread->stack[5].value.n, 5);
}

TEST(ScriptTags, EventNamesAndBasicTags)
{
	EXPECT_EQ(EventByName("gettable"), 0);
	EXPECT_EQ(EventByName("function"), 14);
	EXPECT_EQ(EventByName("le"), 15);
	EXPECT_EQ(EventByName("ge"), 17);
	EXPECT_EQ(EventByName("nothing"), -1);
	CScriptState s;
	EXPECT_EQ(s.L->tagMethods.size(), 6u);
	EXPECT_EQ(lua_newtag(s.L), 6);
	EXPECT_EQ(lua_newtag(s.L), 7);
	for (const TMEntry &entry : s.L->tagMethods)
		for (int32_t method : entry.methods)
			EXPECT_EQ(method, -1);
}

TEST(ScriptState, OpeningState)
{
	std::vector<std::string> debug;
	NPlatform::TDebugSink old = NPlatform::SetDebugSink([&](const char *text) { debug.push_back(text); });
	lua_State *L = lua_open();
	EXPECT_EQ(L->threads.size(), 1u);
	EXPECT_EQ(L->Thread(), L->threads.front().GetPtr());
	EXPECT_EQ(L->gcBlockCount, 0);
	EXPECT_EQ(L->hooksAllowed, 1);
	ASSERT_EQ(L->refs.size(), 1u);
	EXPECT_EQ(L->refs[0].state, REF_LOCKED);
	EXPECT_EQ(L->refs[0].value.tt, LUA_TTABLE);
	lua_getglobal(L, "_ERRORMESSAGE");
	EXPECT_TRUE(lua_iscfunction(L, -1));
	lua_close(L);
	NPlatform::SetDebugSink(old);
	const std::vector<std::string> expected = {
		"Opening LUA stack f_luaOpen\n", "Opening LUA stack (new thread)\n", "Freeing LUA stack\n"};
	EXPECT_EQ(debug, expected);
}
} // namespace NScriptValuesTest
