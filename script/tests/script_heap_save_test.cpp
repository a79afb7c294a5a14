// Saving a script host with its whole state and reading it back: globals and
// table order, sleeping threads, native closures bound by name, strings, and
// the refusal of damaged saved states.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "console/console_buffer.h"
#include "fileio/data_stream.h"
#include "fileio/structure_saver.h"
#include "platform/debug_output.h"
#include "script/instruction_format.h"
#include "script/script_api.h"
#include "script/script_host.h"
#include "script/script_state.h"

using namespace NScript;

namespace
{
// Reading removes the lines, so the tests also call this just to empty a channel before the part
// they want to observe.
std::vector<std::string> TakeLines(int channel)
{
	std::vector<std::string> lines;
	while (const char *line = GetConsoleBuffer()->ReadA(channel))
		lines.push_back(line);
	return lines;
}

bool AnyLineHas(const std::vector<std::string> &lines, const std::string &text)
{
	for (const std::string &line : lines)
		if (line.find(text) != std::string::npos)
			return true;
	return false;
}

int32_t Twice(lua_State *L)
{
	lua_pushnumber(L, lua_tonumber(L, 1) * 2);
	return 1;
}

// Tests push this straight onto the stack without giving it to RegisterFunctions, so a loading
// host has no name to find it by.
int32_t NeverRegistered(lua_State *L)
{
	lua_pushnumber(L, 1);
	return 1;
}

CMemoryStream Save(CObj<CScriptWrapper> host)
{
	CMemoryStream file;
	{
		// The inner scope destroys the saver before the stream is returned, so no saver still
		// refers to the stream when the caller gets it.
		CObj<IBinSaver> saver = CreateStructureSaver(&file, SAVER_WRITE);
		saver->AddObj(1, &host);
	}
	return file;
}

CObj<CScriptWrapper> Load(CMemoryStream &file)
{
	// A stream just written stands at its end, so it is rewound first. The id 1 given to AddObj
	// below must match the one used in Save.
	file.Seek(0);
	CObj<CScriptWrapper> host;
	CObj<IBinSaver> saver = CreateStructureSaver(&file, SAVER_READ);
	saver->AddObj(1, &host);
	return host;
}

class ScriptHeapSave : public ::testing::Test
{
protected:
	NPlatform::TDebugSink oldSink;
	CObj<CScriptWrapper> host;

	void SetUp() override
	{
		oldSink = NPlatform::SetDebugSink([](const char *) {});
		host = new CScriptWrapper;
		host->Reset();
		const SScriptFunction functions[] = {{"Twice", Twice}, {nullptr, nullptr}};
		host->RegisterFunctions(functions);
		// Lines written during setup are dropped, so what a test later finds on channel 2 comes
		// from its own steps.
		TakeLines(1);
		TakeLines(2);
	}
	void TearDown() override
	{
		// The host goes while the silent sink is still in place, so debug output from closing its
		// state is swallowed too.
		host = nullptr;
		NPlatform::SetDebugSink(oldSink);
	}
	// The original host stays alive next to the loaded one. Tests that must show the copy stands
	// alone release the original themselves.
	CObj<CScriptWrapper> RoundTrip()
	{
		CMemoryStream file = Save(host);
		return Load(file);
	}
};
} // namespace

TEST_F(ScriptHeapSave, GlobalsTablesAndTheirOrderSurvive)
{
	// String and number keys are added in turn, then 14 of the 40 string keys (k1, k4, up to k40)
	// are set to nil. The dumps are compared as text, so a change in traversal order fails the
	// test as much as a lost value.
	ASSERT_TRUE(host->RunBuffer("t = {}\n"
								"for i = 1, 40 do t['k' .. i] = i t[i * 3] = 'v' .. i end\n"
								"for i = 1, 40, 3 do t['k' .. i] = nil end\n"
								"nested = {1, 2, 3; name = 'n', inner = {x = 1.5}}\n"
								"f = function(a) return a end\n"
								"doubled = Twice(21)\n"));
	host->Step();
	const nstl::string before = host->GetScript().DumpGlobals();
	CObj<CScriptWrapper> loaded = RoundTrip();
	ASSERT_TRUE(IsValid(loaded));
	EXPECT_EQ(std::string(loaded->GetScript().DumpGlobals().c_str()), std::string(before.c_str()));
	EXPECT_TRUE(TakeLines(2).empty());
}

TEST_F(ScriptHeapSave, ASleepingThreadResumesWithItsRemainingCount)
{
	// The count runs 3, 2, then the save; the first step after loading leaves 1 and stage is still
	// 1, the second resumes the script. Stage becomes 2 and Twice(2) stores 4.
	ASSERT_TRUE(host->RunBuffer("G = {stage = 1} Sleep(3) G.stage = G.stage + 1 G.twice = Twice(G.stage)"));
	host->Step(); // sleeps with 3
	host->Step(); // 2 left
	CObj<CScriptWrapper> loaded = RoundTrip();
	host = nullptr;
	ASSERT_TRUE(IsValid(loaded));
	loaded->Step();
	EXPECT_FLOAT_EQ(loaded->GetScript().GetNumber("G", "stage", 0.0f), 1.0f);
	loaded->Step();
	EXPECT_FLOAT_EQ(loaded->GetScript().GetNumber("G", "stage", 0.0f), 2.0f);
	// The registered native function was bound again by its name.
	EXPECT_FLOAT_EQ(loaded->GetScript().GetNumber("G", "twice", 0.0f), 4.0f);
}

TEST_F(ScriptHeapSave, AnUnregisteredNativeFunctionLoadsUnbound)
{
	lua_State *L = host->GetState();
	lua_pushcfunction(L, NeverRegistered);
	lua_setglobal(L, "unbound");
	CObj<CScriptWrapper> loaded = RoundTrip();
	ASSERT_TRUE(IsValid(loaded));
	ASSERT_TRUE(loaded->RunBuffer("G = {before = 1} G.result = unbound() G.after = 1"));
	loaded->Step();
	EXPECT_FLOAT_EQ(loaded->GetScript().GetNumber("G", "before", 0.0f), 1.0f);
	// The last argument is the value returned for a missing field, so 0 here means the thread
	// stopped at the unbound call and did not reach the assignment.
	EXPECT_FLOAT_EQ(loaded->GetScript().GetNumber("G", "after", 0.0f), 0.0f);
	const std::vector<std::string> lines = TakeLines(2);
	EXPECT_TRUE(AnyLineHas(lines, "attempt to call a native function that is not bound")) << (lines.empty() ? "" : lines[0]);
}

TEST_F(ScriptHeapSave, ReferencedStringsReadBeforeTheStringTableStayValid)
{
	lua_State *L = host->GetState();
	lua_pushstring(L, "a string only a reference holds");
	// The number is used again on the loaded state, so references must keep their positions
	// through a save.
	const int32_t ref = lua_ref(L, 1);
	CObj<CScriptWrapper> loaded = RoundTrip();
	// With the original state gone, the text read below has to belong to the loaded one.
	host = nullptr;
	ASSERT_TRUE(IsValid(loaded));
	lua_State *M = loaded->GetState();
	ASSERT_EQ(lua_getref(M, ref), 1);
	EXPECT_STREQ(lua_tostring(M, -1), "a string only a reference holds");
	lua_pop(M, 1);
}

TEST_F(ScriptHeapSave, TwoHostsInOneFileKeepTheirThreadsStrings)
{
	// The writer puts both hosts before their threads, so the first host's
	// threads are read while the second host's state is being filled.
	ASSERT_TRUE(host->RunBuffer("local s = 'first ' .. 'host' Sleep() G = {s = s}"));
	host->Step();
	CObj<CScriptWrapper> second = new CScriptWrapper;
	second->Reset();
	ASSERT_TRUE(second->RunBuffer("local s = 'second ' .. 'host' Sleep() G = {s = s}"));
	second->Step();
	CMemoryStream file;
	{
		CObj<IBinSaver> saver = CreateStructureSaver(&file, SAVER_WRITE);
		saver->AddObj(1, &host);
		saver->AddObj(2, &second);
	}
	host = nullptr;
	second = nullptr;
	file.Seek(0);
	CObj<CScriptWrapper> first;
	{
		CObj<IBinSaver> saver = CreateStructureSaver(&file, SAVER_READ);
		saver->AddObj(1, &first);
		saver->AddObj(2, &second);
	}
	ASSERT_TRUE(IsValid(first));
	ASSERT_TRUE(IsValid(second));
	second->Step();
	EXPECT_STREQ(second->GetScript().GetString("G", "s", "none"), "second host");
	// The second host is released before the first one runs. Had the first host's thread taken its
	// string from the second host's state, the text would be gone by the next step.
	second = nullptr;
	first->Step();
	EXPECT_STREQ(first->GetScript().GetString("G", "s", "none"), "first host");
	EXPECT_TRUE(TakeLines(2).empty());
}

namespace
{
// One way to spoil a live state before it is saved, with the text the refusal must give after its
// common prefix.
struct SDamage
{
	const char *name;
	void (*apply)(lua_State *L);
	const char *reason;
};

Proto *FirstProtoWithCode(lua_State *L)
{
	// Find yields null for a slot that holds nothing, so gaps in the pool are skipped. The
	// prototype returned is the first in slot order with more than two instructions; the damages
	// overwrite its instruction 0.
	for (int32_t i = 0; i < L->protos.GetSlotCount(); ++i)
		if (Proto *p = L->protos.Find(i))
			if (p->code.size() > 2)
				return p;
	return nullptr;
}

CLuaThread *SleepingThread(lua_State *L)
{
	// A thread with a frame left has not finished. SaveDamagedHost leaves one such thread, stopped
	// in its Sleep call.
	for (CObj<CLuaThread> &t : L->threads)
		if (!t->frames.empty())
			return t;
	return nullptr;
}

// Each entry changes the state in memory and the ordinary save then writes it, so the file's own
// structure stays intact and the refusal has to come from checking the script state. The large
// numbers (5000, 99999, 100000) lie far beyond what the small script creates.
const SDamage DAMAGES[] = {
	{"value naming a missing table", [](lua_State *L) { SetIndexed(&SleepingThread(L)->stack[0], LUA_TTABLE, 99999); },
		"a value names a missing table"},
	{"unknown type tag", [](lua_State *L) { SleepingThread(L)->stack[0].tt = 42; }, "a value has an unknown type"},
	{"string constant out of range",
		[](lua_State *L) { FirstProtoWithCode(L)->code[0] = CreateU(OP_PUSHSTRING, 5000); },
		"the code names a missing string constant"},
	{"unknown instruction", [](lua_State *L) { FirstProtoWithCode(L)->code[0] = 60; },
		"the code has an unknown instruction"},
	{"jump outside the code", [](lua_State *L) { FirstProtoWithCode(L)->code[0] = CreateS(OP_JMP, 100000); },
		"a jump leaves the code"},
	{"stack overflow by pushes",
		[](lua_State *L) { FirstProtoWithCode(L)->code[0] = CreateU(OP_PUSHNIL, 5000); },
		"the code overflows its stack"},
	{"program counter out of range", [](lua_State *L) { SleepingThread(L)->frames.back().pc = 100000; },
		"a frame's program counter is damaged"},
	{"frame naming a missing function", [](lua_State *L) { SleepingThread(L)->frames.back().closureIndex = 77777; },
		"a frame names a missing function"},
	{"globals table missing", [](lua_State *L) { L->globalsTable = 12345; }, "the globals table is missing"},
	{"collector block count below zero", [](lua_State *L) { L->gcBlockCount = -1; },
		"the collector's counters are damaged"},
	{"free list loop",
		[](lua_State *L) {
			// Allocating and freeing puts the slot on the free list; linking it to itself makes a
			// list that a plain walk would follow for ever.
			const int32_t t = L->tables.Allocate(new Hash);
			L->tables.Free(t);
			L->tables.SetLink(t, t);
		},
		"a pool's free list is damaged"},
};

// A host stopped inside a running loop, then damaged and saved.
void SaveDamagedHost(const SDamage &damage, CMemoryStream *file)
{
	CObj<CScriptWrapper> host = new CScriptWrapper;
	host->Reset();
	// The endless loop with Sleep keeps a frame and its locals alive, which several damages need.
	// A failed ASSERT returns from this helper alone, so callers wrap it in
	// ASSERT_NO_FATAL_FAILURE to stop as well.
	ASSERT_TRUE(host->RunBuffer("local a, b = 1, 'x' G = {n = 0} while 1 do G.n = G.n + a Sleep() end"));
	host->Step();
	// The damage comes after the last step, so the spoiled state is saved without being run.
	damage.apply(host->GetState());
	*file = Save(host);
}
} // namespace

TEST_F(ScriptHeapSave, DamagedStatesAreRefusedWithAMessage)
{
	for (const SDamage &damage : DAMAGES)
	{
		SCOPED_TRACE(damage.name);
		CMemoryStream file;
		ASSERT_NO_FATAL_FAILURE(SaveDamagedHost(damage, &file));
		// Lines from preparing the host are dropped here. The next reading comes after both the
		// load and the first step, so it catches the refusal from either.
		TakeLines(2);
		CObj<CScriptWrapper> loaded = Load(file);
		// Refusing the state does not lose the host: the object itself is still read and can be
		// used.
		ASSERT_TRUE(IsValid(loaded));
		loaded->Step();
		const std::vector<std::string> lines = TakeLines(2);
		EXPECT_TRUE(AnyLineHas(lines, std::string("saved script state refused: ") + damage.reason))
			<< (lines.empty() ? "(no line)" : lines[0]);
		// The host goes on with a fresh state.
		ASSERT_TRUE(loaded->RunBuffer("G = {ok = 1}"));
		loaded->Step();
		EXPECT_FLOAT_EQ(loaded->GetScript().GetNumber("G", "ok", 0.0f), 1.0f);
	}
}

namespace
{
// Its one use is to give the tag a working "gc" method, whose index the test then replaces for the
// save.
int32_t QuietGc(lua_State *)
{
	return 0;
}
} // namespace

TEST_F(ScriptHeapSave, ADamagedStateClosedBeforeItsFirstUseRunsNothing)
{
	// A host read from a saved game may go before anything used it (another
	// game is loaded at once); closing its state must not trust it either.
	for (const SDamage &damage : DAMAGES)
	{
		SCOPED_TRACE(damage.name);
		CMemoryStream file;
		ASSERT_NO_FATAL_FAILURE(SaveDamagedHost(damage, &file));
		// Nothing steps the loaded host, so it is closed at the end of this pass in the state it
		// was read in. There is no message to compare: the test passes if closing does not fault.
		CObj<CScriptWrapper> loaded = Load(file);
		ASSERT_TRUE(IsValid(loaded));
	}
	// A "gc" method naming a missing function, with a user datum to collect.
	host = new CScriptWrapper;
	host->Reset();
	const SScriptFunction methods[] = {{"gc", QuietGc}, {nullptr, nullptr}};
	const int32_t tag = host->GetScript().NewTagWithMethods(methods);
	lua_State *L = host->GetState();
	lua_pushusertag(L, nullptr, tag);
	lua_setglobal(L, "datum");
	const int32_t method = L->tagMethods[tag].methods[TM_GC];
	L->tagMethods[tag].methods[TM_GC] = 99999;
	CMemoryStream file = Save(host);
	// The true index goes back before the live host is released, so that closing it uses a method
	// that exists; the wrong index remains in the file alone.
	L->tagMethods[tag].methods[TM_GC] = method;
	host = nullptr;
	TakeLines(2);
	// The returned host is a temporary and is destroyed at the end of this statement, before
	// anything has used it.
	Load(file);
}

TEST_F(ScriptHeapSave, AUserDatumNamingItsOwnHostIsRefused)
{
	// Such a host would keep itself alive for ever once read; with a plain
	// reference only while nothing owns it, as a damaged file can leave it.
	for (const int32_t tag : {TAG_COBJ, TAG_CPTR})
	{
		SCOPED_TRACE(tag);
		host = new CScriptWrapper;
		host->Reset();
		lua_State *L = host->GetState();
		lua_pushusertag(L, host.GetPtr(), tag);
		// The index is read while the datum is still on top of the stack, because setting the
		// global takes it off.
		const int32_t datum = L->Thread()->stack[L->Thread()->top - 1].value.index;
		lua_setglobal(L, "self");
		CMemoryStream file = Save(host);
		// With the file written, the datum's owning reference to its host is dropped; otherwise
		// the live host would hold itself and the release below would not free it.
		L->userData[datum]->owningRef = nullptr;
		host = nullptr;
		TakeLines(2);
		CObj<CScriptWrapper> loaded = Load(file);
		ASSERT_TRUE(IsValid(loaded));
		loaded->Step();
		const std::vector<std::string> lines = TakeLines(2);
		EXPECT_TRUE(AnyLineHas(lines, "saved script state refused: a user datum names a script host"))
			<< (lines.empty() ? "(no line)" : lines[0]);
		// Read with nobody taking the host: it goes with the saver
		// (LeakSanitizer watches).
		file.Seek(0);
		CObj<IBinSaver> saver = CreateStructureSaver(&file, SAVER_READ);
	}
}

TEST_F(ScriptHeapSave, ACallParameterNamingItselfReadsWithoutIt)
{
	CObj<CLUACallParam> param = new CLUACallParam;
	param->kind = CLUACallParam::KIND_OBJECT;
	param->object = param.GetPtr();
	CMemoryStream file;
	{
		CObj<IBinSaver> saver = CreateStructureSaver(&file, SAVER_WRITE);
		saver->AddObj(1, &param);
	}
	// The link is cleared after the saver has gone, so the file contains the self-reference while
	// the live object ends without it.
	param->object = nullptr;
	file.Seek(0);
	CObj<CLUACallParam> loaded;
	{
		CObj<IBinSaver> saver = CreateStructureSaver(&file, SAVER_READ);
		saver->AddObj(1, &loaded);
	}
	ASSERT_TRUE(IsValid(loaded));
	EXPECT_EQ(loaded->object.GetPtr(), nullptr);
	// Read with nobody taking it: it goes with the saver (LeakSanitizer watches).
	file.Seek(0);
	CObj<IBinSaver> saver = CreateStructureSaver(&file, SAVER_READ);
}

TEST_F(ScriptHeapSave, CorruptedBytesNeverCrash)
{
	// The script puts varied things into the save: a table with both kinds of keys, a function
	// with variable arguments, a second thread sleeping with a count and a main thread inside a
	// loop.
	ASSERT_TRUE(host->RunBuffer("t = {1, 2; x = 'y'} function f(a, ...) Sleep(2) return a end\n"
								"StartThread(f, 1, 2) while 1 do Sleep() t[1] = t[1] + 1 end"));
	host->Step();
	CMemoryStream file = Save(host);
	const int size = file.GetSize();
	std::vector<uint8_t> original(static_cast<size_t>(size));
	file.Seek(0);
	file.Read(original.data(), size);
	// Every few bytes in turn takes a few damaging values; each damaged copy
	// loads, steps and dumps without a fault (AddressSanitizer watches).
	for (int at = 0; at < size; at += 1 + size / 150)
	{
		for (uint8_t value : {uint8_t(0x00), uint8_t(0xFF), uint8_t(original[at] ^ 0x10)})
		{
			// Starting from a fresh copy keeps the damage to one byte at a time.
			std::vector<uint8_t> bytes = original;
			bytes[at] = value;
			CMemoryStream damaged;
			damaged.Write(bytes.data(), size);
			CObj<CScriptWrapper> loaded = Load(damaged);
			// No host at all is an accepted outcome for a damaged file; one that does arrive must
			// survive being run and dumped.
			if (!IsValid(loaded))
				continue;
			loaded->Step();
			loaded->Step();
			loaded->GetScript().DumpGlobals();
		}
	}
	TakeLines(1);
	TakeLines(2);
}

TEST_F(ScriptHeapSave, LongAppendedStringsSurviveWithTheirTexts)
{
	// Strings grown by appending keep their parts until read; the save reads
	// them all, and reading them must not change what a second save writes.
	ASSERT_TRUE(host->RunBuffer("s = '' for i = 1, 300 do s = s .. 'ab' .. i end\n"
								"d = 'xy' for i = 1, 8 do d = d .. d end\n"
								"t = {} t[s] = 1 t[d .. '!'] = 2\n"));
	host->Step();
	std::string grown;
	for (int i = 1; i <= 300; ++i)
		grown += "ab" + std::to_string(i);
	const nstl::string before = host->GetScript().DumpGlobals();
	EXPECT_NE(std::string(before.c_str()).find(grown), std::string::npos);
	CMemoryStream first = Save(host);
	CMemoryStream second = Save(host);
	// Equal sizes are asserted first because memcmp reads the first file's length from both
	// buffers.
	ASSERT_EQ(first.GetSize(), second.GetSize());
	EXPECT_EQ(memcmp(first.GetBuffer(), second.GetBuffer(), first.GetSize()), 0);
	CObj<CScriptWrapper> loaded = Load(first);
	ASSERT_TRUE(IsValid(loaded));
	EXPECT_EQ(std::string(loaded->GetScript().DumpGlobals().c_str()), std::string(before.c_str()));
}
