// The collector skips table entries that can mark nothing new; the plain
// collector visits every entry of every reached table. Both must free the
// same objects at every collection and call the same "gc" methods in the
// same order: scripts with "gc" tag methods run under each, every call is
// logged (with the live pool slots and table sizes at each collection's
// end), and the saved states at the end must be the same bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console_buffer.h"
#include "fileio/data_stream.h"
#include "fileio/structure_saver.h"
#include "script/script_api.h"
#include "script/script_collector.h"
#include "script/script_host.h"
#include "script/script_state.h"
#include "script/script_tagmethods.h"

namespace NScriptCollectorEqualityTest
{
using namespace NScript;

std::vector<std::string> *activeLog = nullptr;

int32_t NewTag(lua_State *L)
{
	lua_pushnumber(L, lua_newtag(L));
	return 1;
}

int32_t SetTagMethod(lua_State *L)
{
	const char *event = lua_tostring(L, 2);
	lua_pushvalue(L, 3);
	lua_settagmethod(L, static_cast<int32_t>(lua_tonumber(L, 1)), event != nullptr ? event : "");
	return 0;
}

class CThing : public CObjectBase
{
	OBJECT_NOCOPY_METHODS(CThing);
};
// One object per user datum (the same object and tag give the same datum);
// the test holds them so that no datum points at a freed one.
std::vector<CObj<CThing>> things;

int32_t NewUserData(lua_State *L)
{
	things.push_back(new CThing);
	lua_pushusertag(L, things.back(), static_cast<int32_t>(lua_tonumber(L, 1)));
	return 1;
}

int32_t Type(lua_State *L)
{
	lua_pushstring(L, lua_typename(L, lua_type(L, 1)));
	return 1;
}

int32_t Collect(lua_State *L)
{
	CollectGarbage(L);
	return 0;
}

// Called by the scripts' "gc" methods with the user datum going.
int32_t LogFree(lua_State *L)
{
	activeLog->push_back("gc " + std::to_string(L->Thread()->stack[L->Thread()->base].value.index));
	return 0;
}

template <class T> std::string LiveSlots(const ObjectPool<T> &pool)
{
	std::string slots;
	for (int32_t i = 0; i < pool.GetSlotCount(); ++i)
		if (pool.IsLive(i))
			slots += " " + std::to_string(i);
	return slots;
}

// The end-of-collection event: what each pool holds, and each table's size.
int32_t LogCollection(lua_State *L)
{
	std::string tables;
	for (int32_t i = 0; i < L->tables.GetSlotCount(); ++i)
		if (const Hash *table = L->tables.Find(i))
			tables += " " + std::to_string(i) + ":" + std::to_string(table->map.size()) + "/" + std::to_string(table->map.bucket_count());
	activeLog->push_back("collection; tables" + tables + "; closures" + LiveSlots(L->closures) + "; prototypes" + LiveSlots(L->protos) +
		"; user data" + LiveSlots(L->userData));
	return 0;
}

const SScriptFunction LIBRARY[] = {
	{"newtag", NewTag},
	{"settagmethod", SetTagMethod},
	{"newuserdata", NewUserData},
	{"collectgarbage", Collect},
	{"type", Type},
	{"logfree", LogFree},
	{nullptr, nullptr},
};

struct SRun
{
	std::vector<std::string> log;
	std::string saved;
};

void DrainConsole(std::vector<std::string> *into)
{
	IConsoleBuffer *console = GetConsoleBuffer();
	for (int channel = 0; channel < 10; ++channel)
		while (const char *line = console->ReadA(channel))
			if (into != nullptr)
				into->push_back(std::string("console ") + line);
}

SRun RunScript(const char *text, bool everyEntry)
{
	// Lines other tests of this program left are not this run's.
	DrainConsole(nullptr);
	SRun run;
	activeLog = &run.log;
	CObj<CScriptWrapper> host = new CScriptWrapper;
	host->Reset();
	host->RegisterFunctions(LIBRARY);
	lua_State *L = host->GetState();
	L->collectorVisitsEveryEntry = everyEntry;
	lua_pushcfunction(L, LogCollection);
	lua_settagmethod(L, LUA_TNIL, "gc");
	EXPECT_TRUE(host->RunBuffer(text));
	for (int pass = 0; pass < 100; ++pass)
		host->Step();
	CollectGarbage(L);
	CMemoryStream file;
	{
		CObj<IBinSaver> saver = CreateStructureSaver(&file, SAVER_WRITE);
		saver->AddObj(1, &host);
	}
	run.saved.assign(file.GetBuffer(), file.GetSize());
	host = nullptr;
	activeLog = nullptr;
	DrainConsole(&run.log);
	return run;
}

// Each sets a "gc" method on a tag of user data and makes thousands of
// collector checks (calls, table constructors, concatenations, closures).
const struct
{
	const char *name;
	const char *text;
} SCRIPTS[] = {
	{"user data kept and dropped from tables of numbers and strings",
		"local T = newtag()\n"
		"settagmethod(T, 'gc', function(u) logfree(u) lastFreed = {u, 'freed'} end)\n"
		"nums = {} for i = 1, 3000 do nums[i] = i * 0.5 end\n"
		"names = {} for i = 1, 500 do names['n' .. i] = 'v' .. i end\n"
		"holders = {}\n"
		"function churn(n, tag) local t = {} for i = 1, n do t[i] = newuserdata(tag) end return t end\n"
		"for round = 1, 60 do\n"
		"  local batch = churn(30, T)\n"
		"  holders[round] = batch[2]\n"
		"  if round > 5 then holders[round - 5] = nil end\n"
		"  for i = 1, 200 do nums[i + round] = nil nums[i] = 's' .. round .. ':' .. i end\n"
		"  names['n' .. round] = nil\n"
		"  names['k' .. round] = batch[1]\n"
		"  if round > 3 then names['k' .. (round - 3)] = 7 end\n"
		"  keepf = function(x) return x + %round end\n"
		"  if round == 30 then collectgarbage() end\n"
		"end\n"},
	{"entries cleared while a traversal stands on them",
		"local T = newtag()\n"
		"settagmethod(T, 'gc', function(u) logfree(u) end)\n"
		"big = {} for i = 1, 2000 do big[i] = 'x' .. i end\n"
		"for i = 1, 50 do big['u' .. i] = newuserdata(T) end\n"
		"for k, v in big do if type(k) == 'number' and k > 1000 then big[k] = nil end junk = {k, v} end\n"
		"for i = 1, 50, 2 do big['u' .. i] = nil end\n"
		"for i = 1, 3000 do local t = {i} t[1] = 'y' .. i end\n"},
	{"strings stored and overwritten between collections",
		"local T = newtag()\n"
		"settagmethod(T, 'gc', function(u) logfree(u) end)\n"
		"plain = {} for i = 1, 100 do plain[i] = i end\n"
		"for round = 1, 40 do\n"
		"  plain[round] = 'fresh' .. round\n"
		"  plain[round + 50] = 'gone' .. round plain[round + 50] = round\n"
		"  plain['key' .. round] = round plain['key' .. round] = nil\n"
		"  local lost = {a = 'lost' .. round, b = newuserdata(T)}\n"
		"  for i = 1, 400 do local s = 'c' .. i end\n"
		"end\n"
		"for round = 1, 10 do plain[round] = newuserdata(T) plain[round] = round end\n"
		"for i = 1, 3000 do local s = {} end\n"},
};

TEST(CollectorEquality, SameFreesAndGcCallsAsVisitingEveryEntry)
{
	for (const auto &script : SCRIPTS)
	{
		const SRun plain = RunScript(script.text, true);
		const SRun quick = RunScript(script.text, false);
		int collections = 0;
		int gcCalls = 0;
		for (const std::string &line : plain.log)
		{
			collections += line.rfind("collection", 0) == 0;
			gcCalls += line.rfind("gc ", 0) == 0;
		}
		// Enough of both for the comparison to say something.
		EXPECT_GE(collections, 5) << script.name;
		EXPECT_GE(gcCalls, 20) << script.name;
		ASSERT_EQ(quick.log.size(), plain.log.size()) << script.name;
		for (size_t i = 0; i < plain.log.size(); ++i)
			ASSERT_EQ(quick.log[i], plain.log[i]) << script.name << ", line " << i;
		EXPECT_TRUE(quick.saved == plain.saved) << script.name;
	}
}
} // namespace NScriptCollectorEqualityTest
