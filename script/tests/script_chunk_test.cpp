// Chunk loading, protected runs and the ways errors travel.
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>

#include "script/script_chunk.h"
#include "script/script_error.h"
#include "script/tests/script_test_support.h"

namespace NScriptChunkTest
{
using namespace NScript;
using NScriptTest::CScriptState;
using NScriptTest::Errors;
using NScriptTest::Output;

// The 7 pushed beforehand is a marker: finding it alone at index 1 afterwards shows that the
// failed load neither left values on the caller's stack nor took one away.
TEST(ScriptChunk, CompileErrorReportsOnceAndLeavesAFailedBufferThread)
{
	CScriptState s;
	lua_pushnumber(s.L, 7);
	const size_t threads = s.L->threads.size();
	EXPECT_EQ(lua_dostring(s.L, "x ="), LUA_ERRSYNTAX);
	ASSERT_EQ(Errors().size(), 1u);
	// rfind with position 0 can match at the start alone, so this is a prefix test.
	EXPECT_EQ(Errors()[0].rfind("<expression> expected", 0), 0u) << Errors()[0];
	EXPECT_NE(Errors()[0].find("last token read: `<eof>' at line 1 in string \"x =\""), std::string::npos);
	// The caller's stack is as it was; the buffer thread failed with no frames.
	EXPECT_EQ(lua_gettop(s.L), 1);
	EXPECT_EQ(lua_tonumber(s.L, 1), 7);
	// The handler's own thread and the buffer thread joined the list.
	ASSERT_EQ(s.L->threads.size(), threads + 2);
	// The list began with one thread, so it now reads: that thread, the buffer thread, the message
	// thread. The second element is therefore the failed load.
	const CLuaThread *buffer = (++s.L->threads.begin())->GetPtr();
	EXPECT_EQ(buffer->name, nstl::string("Buffer thread"));
	EXPECT_TRUE(buffer->failed);
	EXPECT_TRUE(buffer->frames.empty());
	EXPECT_EQ(s.L->threads.back()->name, nstl::string("Message thread"));
	EXPECT_EQ(GetProtectedRunDepth(), 0);
}

TEST(ScriptChunk, HandlerThatIsNotAFunctionIsSkipped)
{
	CScriptState s;
	ASSERT_EQ(s.Run("_ERRORMESSAGE = 5"), 0);
	EXPECT_EQ(lua_dostring(s.L, "x ="), LUA_ERRSYNTAX);
	EXPECT_TRUE(Errors().empty());
}

TEST(ScriptChunk, PrecompiledChunksAreRefused)
{
	CScriptState s;
	// sizeof counts the closing zero, so the call below subtracts one and passes six bytes: the
	// escape byte, the letters "Lua" and two more.
	const char chunk[] = "\x1bLua\x40\x01";
	EXPECT_EQ(lua_dobuffer(s.L, chunk, sizeof(chunk) - 1, "binary"), LUA_ERRSYNTAX);
	ASSERT_EQ(Errors().size(), 1u);
	EXPECT_NE(Errors()[0].find("precompiled"), std::string::npos);
	bool bufferFailed = false;
	for (const CObj<CLuaThread> &thread : s.L->threads)
		bufferFailed |= thread->name == nstl::string("Buffer thread") && thread->failed;
	EXPECT_TRUE(bufferFailed);
}

TEST(ScriptChunk, EachLoadAddsOneThreadWithItsCallPrepared)
{
	CScriptState s;
	const size_t before = s.L->threads.size();
	ASSERT_EQ(lua_dostring(s.L, "y = 1"), 0);
	ASSERT_EQ(lua_dobuffer(s.L, "z = 2", 5, "named"), 0);
	ASSERT_EQ(s.L->threads.size(), before + 2);
	// Loading runs nothing yet: the new thread waits with one frame at pc 0, while the state's
	// current thread is still the first in the list.
	const CLuaThread *last = s.L->threads.back();
	EXPECT_EQ(last->name, nstl::string("Buffer thread"));
	ASSERT_EQ(last->frames.size(), 1u);
	EXPECT_EQ(last->frames[0].pc, 0);
	EXPECT_EQ(last->frames[0].nResults, -1);
	EXPECT_EQ(s.L->Thread(), s.L->threads.front().GetPtr());
	EXPECT_EQ(lua_dobuffer(s.L, nullptr, 0, "none"), LUA_ERRSYNTAX);
}

TEST(ScriptChunk, ErrorInsideAScriptHandlerIsNotReportedAgain)
{
	CScriptState s;
	// The handler itself fails at nil + 1. If that error went back to the handler, the 'handler'
	// line would be printed again; 'unreached' would show that the handler had carried on.
	ASSERT_EQ(s.Run("function _ERRORMESSAGE(m) print('handler', m) local x = nil + 1 print('unreached') end"), 0);
	ASSERT_EQ(s.Run("local a = {} .. 1 print('after')"), 0);
	EXPECT_EQ(Output(), "handler\tattempt to concat a table value\n");
	EXPECT_EQ(s.L->errorHandlerDepth, 0);
	EXPECT_EQ(s.L->syncRunDepth, 0);
}

TEST(ScriptChunk, ErrorWithoutMessageRunsNoHandler)
{
	CScriptState s;
	// Outside a protected run lua_error returns to its caller and marks the thread failed, which
	// the last check reads.
	lua_error(s.L, nullptr);
	EXPECT_TRUE(Errors().empty());
	EXPECT_TRUE(s.L->Thread()->failed);
}

struct SProtectedJob
{
	int32_t throwWhat; // 0 nothing, 1 a raised error, 2 another exception
};

void ProtectedJob(lua_State *L, void *data)
{
	// The two pushes come before the failure on purpose: a clean run leaves them for the caller, a
	// failed one must take them off again.
	EXPECT_EQ(GetProtectedRunDepth(), 1);
	lua_pushnumber(L, 1);
	lua_pushnumber(L, 2);
	switch (static_cast<SProtectedJob *>(data)->throwWhat)
	{
	case 1:
		lua_error(L, "inside");
		ADD_FAILURE() << "lua_error returned inside a protected run";
		break;
	case 2:
		throw std::runtime_error("native fault");
	default:
		break;
	}
}

TEST(ScriptChunk, ProtectedRunsCatchAndRestore)
{
	CScriptState s;
	SProtectedJob clean{0};
	EXPECT_EQ(RunProtected(s.L, ProtectedJob, &clean), LUA_OK);
	EXPECT_EQ(lua_gettop(s.L), 2);
	// Emptying the stack gives the failing runs a known height of 0 to come back to.
	lua_settop(s.L, 0);
	SProtectedJob raised{1};
	EXPECT_EQ(RunProtected(s.L, ProtectedJob, &raised), LUA_ERRRUN);
	EXPECT_EQ(lua_gettop(s.L), 0);
	ASSERT_EQ(Errors().size(), 1u);
	EXPECT_EQ(Errors()[0], "inside");
	// Unlike an error outside a protected run, one caught here leaves the thread usable.
	EXPECT_FALSE(s.L->Thread()->failed);
	// Another exception is no success either.
	SProtectedJob fault{2};
	EXPECT_EQ(RunProtected(s.L, ProtectedJob, &fault), LUA_ERRMEM);
	EXPECT_EQ(lua_gettop(s.L), 0);
	EXPECT_EQ(GetProtectedRunDepth(), 0);
}

TEST(ScriptChunk, PrintableChunkNames)
{
	char out[80];
	const std::string longName(100, 'n');
	// The digits at the end make the tail recognisable, so the check can tell which part of the
	// name was kept.
	const std::string numbered = longName.substr(0, 90) + "0123456789";
	ChunkId(out, ("@" + numbered).c_str(), 60);
	// A long file name keeps its end: 6 characters of opening, 3 dots, 47 of the name and the
	// closing quote make 57, within the limit of 60.
	EXPECT_EQ(std::string(out), "file `..." + numbered.substr(100 - 47) + "'");
	ChunkId(out, "@a.lua", 60);
	EXPECT_STREQ(out, "file `a.lua'");
	ChunkId(out, "=stdin", 60);
	EXPECT_STREQ(out, "stdin");
	// The limit includes the closing zero, so 10 leaves room for nine letters.
	ChunkId(out, ("=" + longName).c_str(), 10);
	EXPECT_STREQ(out, "nnnnnnnnn");
	ChunkId(out, "print(1)\nprint(2)", 60);
	EXPECT_STREQ(out, "string \"print(1)...\"");
	ChunkId(out, "x = 1", 60);
	EXPECT_STREQ(out, "string \"x = 1\"");
	ChunkId(out, longName.c_str(), 60);
	// Source text keeps its start instead: 8 + 43 + 3 + 1 = 55 characters.
	EXPECT_EQ(std::string(out), "string \"" + longName.substr(0, 43) + "...\"");
	EXPECT_LT(strlen(out), 60u);
}

TEST(ScriptChunk, TextToNumber)
{
	struct SCase
	{
		const char *text;
		bool ok;
		double value;
	};
	// Blanks may surround a number, but something else after it, as in "12a" or "1 2", fails the
	// whole text, and so does text with no digits.
	const SCase cases[] = {{" 12.5 \t\n", true, 12.5}, {"-3", true, -3}, {"1e3", true, 1000}, {"0x10", true, 16},
		{"12a", false, 0}, {"", false, 0}, {"  ", false, 0}, {"1 2", false, 0}, {"abc", false, 0}};
	for (const SCase &c : cases)
	{
		double value = -1;
		EXPECT_EQ(StrToNumber(c.text, &value), c.ok) << c.text;
		if (c.ok)
		{
			EXPECT_EQ(value, c.value) << c.text;
		}
	}
}
} // namespace NScriptChunkTest
