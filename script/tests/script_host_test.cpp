// The script host, its scheduler, the script globals and the argument check,
// driven as the user interface drives them: Reset, RegisterFunctions, text
// loaded with RunBuffer/RunString and Step; results read from the console
// channels and the script's globals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console_buffer.h"
#include "platform/debug_output.h"
#include "script/script_api.h"
#include "script/script_globals.h"
#include "script/script_host.h"
#include "script/script_scheduler.h"
#include "script/script_state.h"
#include "script/script_tagmethods.h"

using namespace NScript;

namespace
{
// A bare object for the tests that hand an object pointer to a script and then destroy its
// contents while a CObj still holds it.
class CGameThing : public CObjectBase
{
	OBJECT_NOCOPY_METHODS(CGameThing);

public:
	int value = 0;
};

// Lines of a channel without colour tags.
std::vector<std::string> TakeLines(int channel)
{
	std::vector<std::string> lines;
	// Reading consumes: the loop runs until ReadA gives null, so a call whose result is dropped
	// empties the channel. Tests use this to discard earlier lines.
	while (const char *line = GetConsoleBuffer()->ReadA(channel))
	{
		std::string text;
		for (const char *c = line; *c != 0;)
		{
			// An opening tag is skipped only if a '>' follows somewhere: "<color=red>abc" gives
			// "abc", while an unfinished "<color=" is copied as plain text.
			if (std::string(c).rfind("<color=", 0) == 0 && std::string(c).find('>') != std::string::npos)
			{
				c += std::string(c).find('>') + 1;
				continue;
			}
			text += *c++;
		}
		lines.push_back(text);
	}
	return lines;
}

// Gives each test a newly reset host with empty console channels. Channel 1 carries what scripts
// write with out, channel 2 the script errors, warnings and notices.
class ScriptHost : public ::testing::Test
{
protected:
	NPlatform::TDebugSink oldSink;
	CObj<CScriptWrapper> host;

	void SetUp() override
	{
		oldSink = NPlatform::SetDebugSink([](const char *) {});
		host = new CScriptWrapper;
		host->Reset();
		// Lines left by Reset or an earlier test would otherwise come first and shift the indexes
		// the tests check.
		TakeLines(1);
		TakeLines(2);
	}
	void TearDown() override
	{
		// The host is released before the old sink returns, so debug text written while it goes
		// away stays silent.
		host = nullptr;
		NPlatform::SetDebugSink(oldSink);
	}
	lua_State *L() { return host->GetState(); }
	// Loads the text, then runs passes.
	void Run(const char *text, int passes = 1)
	{
		// A failed ASSERT leaves Run alone, not the test that called it; that test goes on with no
		// pass made.
		ASSERT_TRUE(host->RunBuffer(text));
		for (int i = 0; i < passes; ++i)
			host->Step();
	}
	// Reads a field of the script table G, not a global variable. -999 marks a field that is
	// absent, so scripts must not store that number themselves.
	double Global(const char *name) { return host->GetScript().GetNumber("G", name, -999.0f); }
};
} // namespace

TEST_F(ScriptHost, LoadingRunsNothingUntilStep)
{
	EXPECT_FALSE(host->RunBuffer(nullptr));
	EXPECT_FALSE(host->RunBuffer(""));
	ASSERT_TRUE(host->RunBuffer("G = {ran = 1}"));
	EXPECT_EQ(host->GetScript().DumpValue("G"), "unknow variable");
	host->Step();
	EXPECT_EQ(Global("ran"), 1.0);
	// A chunk that does not compile reports and leaves a failed thread.
	EXPECT_FALSE(host->RunBuffer("x = = 1"));
	// rfind from position 0 compares just the start of the line; text after "expected" may vary.
	EXPECT_EQ(TakeLines(2).at(0).rfind("Script error: <expression> expected", 0), 0u);
}

TEST_F(ScriptHost, StepWithoutWorkLeavesOneIdleThread)
{
	host->Step();
	host->Step();
	// The second pass must not add another idle thread to the first one.
	ASSERT_EQ(L()->threads.size(), 1u);
	EXPECT_STREQ(L()->Thread()->name.c_str(), IDLE_THREAD_NAME);
	EXPECT_EQ(L()->Thread(), L()->threads.begin()->GetPtr());
}

TEST_F(ScriptHost, ResetCreatesTheGameObjectTagsOnAFreshStateOnly)
{
	EXPECT_EQ(lua_newtag(L()), 8);
	host->Reset();
	EXPECT_EQ(lua_newtag(L()), 11);
}

TEST_F(ScriptHost, SleepResumesInTheNthLaterPass)
{
	// The first pass stops at Sleep(2) with a = 1. The second leaves it asleep, the third sets 2
	// and reaches Sleep(1), the fourth sets 3.
	Run("G = {a = 0} G.a = 1 Sleep(2) G.a = 2 Sleep(1) G.a = 3");
	EXPECT_EQ(Global("a"), 1.0);
	host->Step();
	EXPECT_EQ(Global("a"), 1.0);
	host->Step();
	EXPECT_EQ(Global("a"), 2.0);
	host->Step();
	EXPECT_EQ(Global("a"), 3.0);
}

TEST_F(ScriptHost, StartThreadRunsLaterInTheSamePassAndCleansTheCaller)
{
	Run("G = {order = ''}\n"
		"function f(a, b) G.order = G.order .. 'f' .. a .. b end\n"
		"StartThread(f, 1, 2)\n"
		"G.order = G.order .. 'A'\n"
		"Sleep()\n");
	// The caller adds 'A' and sleeps, then f adds 'f12', all within the single Step of Run. Had
	// StartThread called f at once, the text would begin with 'f12'.
	EXPECT_EQ(std::string(host->GetScript().GetString("G", "order", "")), "Af12");
	// The sleeping caller's stack holds none of f, 1 and 2.
	for (const CObj<CLuaThread> &thread : L()->threads)
		for (int32_t i = 0; i < thread->top; ++i)
			EXPECT_NE(thread->stack[i].tt, LUA_TNUMBER) << thread->name.c_str();
}

TEST_F(ScriptHost, AFailedThreadIsDroppedAndOthersGoOn)
{
	Run("G = {n = 0}\n"
		"StartThread(function() while 1 do G.n = G.n + 1 Sleep() end end)\n"
		"StartThread(function() Sleep() local x = nil .. 1 end)\n"
		"StartThread()\n"
		"G.never = 1\n");
	std::vector<std::string> errors = TakeLines(2);
	ASSERT_FALSE(errors.empty());
	EXPECT_EQ(errors[0], "Script error: Must be at least one parameter for StartThread");
	// The two started threads remain; the chunk's own thread failed at the empty StartThread,
	// before it could set G.never.
	EXPECT_EQ(L()->threads.size(), 2u);
	host->Step();
	EXPECT_EQ(TakeLines(2).at(0), "Script error: attempt to concat a nil value");
	EXPECT_EQ(L()->threads.size(), 1u);
	host->Step();
	// The counting thread adds one per pass, and three passes have run, undisturbed by the two
	// failures.
	EXPECT_EQ(Global("n"), 3.0);
	EXPECT_EQ(Global("never"), -999.0);
}

TEST_F(ScriptHost, RunStringResultAndPrint)
{
	EXPECT_EQ(host->RunString("x = 1", false), 0);
	EXPECT_EQ(host->RunString("x = = 1", false), -1);
	// The current thread's stack decides the result (a native caller's values).
	lua_State *state = L();
	const int32_t top = lua_gettop(state);
	// The result is 42, not 2: it comes from this pushed value, with its fraction cut off, and not
	// from the text being run. A string that is no number gives 0.
	lua_pushnumber(state, 42.9);
	EXPECT_EQ(host->RunString("y = 2", true), 42);
	lua_pushstring(state, "text");
	EXPECT_EQ(host->RunString("y = 3", true), 0);
	lua_settop(state, top);
	TakeLines(2);
}

TEST_F(ScriptHost, TypedAccessorsAndDumps)
{
	Script &script = host->GetScript();
	script.SetNumber("cfg", "speed", 2.5);
	script.SetString("cfg", "name", "knight");
	EXPECT_FLOAT_EQ(script.GetNumber("cfg", "speed", 0.0f), 2.5f);
	EXPECT_FLOAT_EQ(script.GetNumber("cfg", "missing", 7), 7.0f);
	EXPECT_STREQ(script.GetString("cfg", "name", "none"), "knight");
	EXPECT_STREQ(script.GetString("nosuch", "name", "none"), "none");
	Run("list = {10, 'a'; k = 1}");
	// The whole text is compared, so the separators count too: 10 has no comma, "a" is followed by
	// ", ;" and k = 1 ends with a comma.
	EXPECT_EQ(std::string(script.DumpValue("list").c_str()), "list = \n{\n  10\n  \"a\", ;\n  k = 1,\n}\n");
	const std::string globals = script.DumpGlobals().c_str();
	EXPECT_EQ(globals.rfind("Globals: \n", 0), 0u);
	EXPECT_NE(globals.find("Sleep = Function\n"), std::string::npos);
	EXPECT_NE(globals.find("Threads number = "), std::string::npos);
}

TEST_F(ScriptHost, DumpsOfTablesSharingTablesStayBounded)
{
	// Each level holds the one below twice: written out in full, the top
	// would take 2^30 lines; the dump stops opening tables instead.
	Run("t = {} t[1] = t t[2] = t\n"
		"s = {1} for i = 1, 30 do s = {s, s} end");
	Script &script = host->GetScript();
	// t contains itself and so has no bottom, while s is finite but doubles at each of its 30
	// levels. DumpGlobals meets both in one dump.
	EXPECT_LT(script.DumpValue("t").size(), 50000000u);
	EXPECT_LT(script.DumpValue("s").size(), 50000000u);
	EXPECT_LT(script.DumpGlobals().size(), 50000000u);
}

TEST_F(ScriptHost, CallsIntoScriptsAndSavedObjects)
{
	CObj<CGameThing> thing = new CGameThing;
	SetCurrentHost(nullptr);
	StartScriptFunctionF("f", "i", 1);
	EXPECT_EQ(TakeLines(2).at(0), "Script error: script is unavailable at the moment");
	// Stepping makes this host current again, which the calls from native code below depend on.
	host->Step();
	Run("G = {} function f(a, b, c, d, e) G.a = a G.b = b G.c = c G.valid = IsValid(d) G.e = e end");
	// The format has one letter per script parameter. The x takes no native value, so five letters
	// go with four values.
	StartScriptFunctionF("f", "ifspx", 7, 1.5, "s", static_cast<CObjectBase *>(thing.GetPtr()));
	host->Step();
	EXPECT_EQ(Global("a"), 7.0);
	EXPECT_EQ(Global("b"), 1.5);
	EXPECT_STREQ(host->GetScript().GetString("G", "c", ""), "s");
	EXPECT_EQ(Global("valid"), 1.0);
	SaveObjectToScript("hero", thing);
	EXPECT_EQ(TakeLines(2).at(0), "Object saved to variable hero");
	Run("G.alive = IsValid(hero) G.same = IsEqual(hero, Ptr(hero))");
	EXPECT_EQ(Global("alive"), 1.0);
	EXPECT_EQ(Global("same"), 1.0);
	thing->ForceDestroyContents();
	Run("G.alive = IsValid(hero) G.ptr = Ptr(hero)");
	// IsValid now gives nil, and assigning nil removes the field that held 1, so the read falls
	// back to -999.
	EXPECT_EQ(Global("alive"), -999.0);
}

TEST_F(ScriptHost, IsEqualOfTwoDestroyedObjectsWarnsTwice)
{
	CObj<CGameThing> a = new CGameThing;
	CObj<CGameThing> b = new CGameThing;
	host->Step();
	SaveObjectToScript("a", a);
	SaveObjectToScript("b", b);
	TakeLines(2);
	a->ForceDestroyContents();
	b->ForceDestroyContents();
	Run("G = {eq = IsEqual(a, b)}");
	EXPECT_EQ(Global("eq"), 1.0);
	const std::vector<std::string> lines = TakeLines(2);
	ASSERT_EQ(lines.size(), 2u);
	EXPECT_EQ(lines[0], "Script warning: Argument 1 is no more valid, when calling function IsEqual");
	EXPECT_EQ(lines[1], "Script warning: Argument 2 is no more valid, when calling function IsEqual");
}

TEST_F(ScriptHost, OutWritesArgumentsOnOneLine)
{
	CObj<CGameThing> thing = new CGameThing;
	host->Step();
	SaveObjectToScript("obj", thing);
	TakeLines(2);
	Run("out(1, 'a', nil) out('x', obj, 'y')");
	const std::vector<std::string> lines = TakeLines(1);
	// The first call makes one line. In the second, the object's error text ends the line begun by
	// 'x', and 'y' starts a new one.
	ASSERT_EQ(lines.size(), 3u);
	EXPECT_EQ(lines[0], "1aNIL");
	EXPECT_EQ(lines[1], "x CPtr -> [Script] error: Unregistered CPtr or CObj target");
	EXPECT_EQ(lines[2], "y");
}

namespace
{
struct SCheckCase
{
	const char *signature;
	const char *call;
	bool passes;
	const char *error;
};

// Checked is a plain function pointer that carries no data of its own, so its input and results
// pass through these variables.
nstl::vector<SScriptArg> lastArgs;
bool lastResult = false;
const char *currentSignature = "";

int32_t Checked(lua_State *L)
{
	Script *script = nullptr;
	lastResult = CheckArguments(L, "Checked", currentSignature, &script, &lastArgs);
	return 0;
}
} // namespace

TEST_F(ScriptHost, ArgumentSignatures)
{
	const SScriptFunction functions[] = {{"Checked", Checked}, {nullptr, nullptr}};
	host->RegisterFunctions(functions);
	// Brackets hold a default that lets an argument be left out, and a dot admits further
	// arguments of any type. With "n[5]s" an empty call still fails, because the s has no default.
	const SCheckCase cases[] = {
		{"n", "Checked('12')", true, nullptr},
		{"n", "Checked('x')", false, "Script error: Wrong type of argument 1, when calling function Checked."},
		{"b", "Checked('yes')", false, "Script error: Wrong type of argument 1, when calling function Checked."},
		{"b", "Checked(0)", true, nullptr},
		{"sn", "Checked(5)", false, "Script error: Not enough arguments when calling function Checked."},
		{"n[5]s", "Checked()", false, "Script error: Not enough arguments when calling function Checked."},
		{"s.", "Checked('a', {}, nil)", true, nullptr},
		{"t", "Checked(1)", false, "Script error: Wrong type of argument 1, when calling function Checked."},
		{"ss[dflt]b[false]", "Checked('a')", true, nullptr},
		{"u", "Checked(1)", false, "Script error: Wrong type of argument 1, when calling function Checked."},
	};
	for (const SCheckCase &c : cases)
	{
		SCOPED_TRACE(c.signature);
		SCOPED_TRACE(c.call);
		currentSignature = c.signature;
		// Preset to the opposite of the expected result, so a case whose call never reaches
		// Checked fails.
		lastResult = !c.passes;
		Run(c.call);
		EXPECT_EQ(lastResult, c.passes);
		const std::vector<std::string> lines = TakeLines(2);
		if (c.error != nullptr)
			EXPECT_EQ(lines.at(0), c.error);
		else
			EXPECT_TRUE(lines.empty());
	}
	currentSignature = "n[5]s";
	Run("Checked()");
	TakeLines(2);
	// The check fails for the missing s, yet the argument list is filled: the default 5 is there
	// both as integer and as number.
	ASSERT_EQ(lastArgs.size(), 2u);
	EXPECT_EQ(lastArgs[0].integer, 5);
	EXPECT_FLOAT_EQ(lastArgs[0].number, 5.0f);
	currentSignature = "ss[dflt]b[false]";
	Run("Checked('a')");
	ASSERT_EQ(lastArgs.size(), 3u);
	EXPECT_STREQ(lastArgs[1].text.c_str(), "dflt");
	EXPECT_EQ(lastArgs[2].flag, 0);
	// A state that is not the current script's fails without a message.
	SetCurrentHost(nullptr);
	EXPECT_FALSE(CheckArguments(L(), "Checked", "n", nullptr, &lastArgs));
	EXPECT_TRUE(TakeLines(2).empty());
}

TEST_F(ScriptHost, SleepHasNoEffectInsideATagMethod)
{
	Run("G = {n = 0}\n"
		"");
	const int32_t tag = lua_newtag(L());
	// These calls work on the stack top: lua_settagmethod takes the function, lua_settag marks the
	// table and leaves it for lua_setglobal.
	lua_pushcfunction(L(), LuaSleep);
	lua_settagmethod(L(), tag, "index");
	lua_newtable(L());
	lua_settag(L(), tag);
	lua_setglobal(L(), "slept");
	// Reading the absent field calls LuaSleep as the "index" method. If the sleep took effect, the
	// single pass would end before the second assignment and n would stay 0.
	Run("local x = slept.field G.n = 1");
	EXPECT_EQ(Global("n"), 1.0);
}
