// The console registry: values, registration, line parsing and execution,
// the built-in commands and their texts, and executing files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "console/console_registry.h"
#include "console/console_stream.h"
#include "console/tests/console_test_helpers.h"
#include "misc/string_utils.h"

namespace NConsoleRegistryTest
{
using namespace NConsoleTest;

// Keeps the low byte of each 16-bit unit, which undoes the byte-by-byte widening of narrow text.
// Units above 0xFF would lose their high byte, so the tests stay within one-byte characters.
std::string Narrow(const nstl::wstring &text)
{
	std::string result;
	for (char16_t c : text)
		result.push_back(static_cast<char>(c));
	return result;
}

// Runs a line as if it were typed at the console, outside any file, so the execution store level
// is STORE_KEEP.
void RunLine(const char *line)
{
	NGlobal::ProcessCommandLine(NStr::ToWideString(line));
}

// What the handlers and callbacks of a test saw.
struct SCall
{
	// The tag passed as context at registration. It tells apart two registrations that share the
	// same function and name.
	std::string who;
	std::string name;
	std::vector<std::string> args;
	float number = 0;
	std::string text;
	// What GetVar returned while the callback was running, which shows whether the variable was
	// already changed by then.
	float valueDuringCall = 0;
};
// Handlers are plain functions whose single context pointer already carries the tag, so they
// record into this shared list. The fixture empties it before each of its tests.
std::vector<SCall> calls;

// The context must be null or point to a zero-terminated string, because it is read as the tag.
void RecordCommand(const nstl::string &name, const nstl::vector<nstl::wstring> &args, void *context)
{
	SCall call;
	call.who = context ? static_cast<const char *>(context) : "";
	call.name = name.c_str();
	for (const nstl::wstring &arg : args)
		call.args.push_back(Narrow(arg));
	calls.push_back(call);
}

void RecordChange(const nstl::string &name, const NGlobal::CValue &value, void *data)
{
	SCall call;
	call.who = data ? static_cast<const char *>(data) : "";
	call.name = name.c_str();
	call.number = value.GetFloat();
	call.text = Narrow(value.GetString());
	// Reads the variable back by name in the middle of the change. The -99 would show up if the
	// name could not be found at that moment.
	call.valueDuringCall = NGlobal::GetVar(name.c_str(), NGlobal::CValue(-99)).GetFloat();
	calls.push_back(call);
}

// Writable arrays rather than literals, because the context parameter is a non-const void pointer.
char firstTag[] = "first";
char secondTag[] = "second";

// The registry and the console buffer outlive a single test, so the fixture drops old output
// before the test and removes the test's names after it. A test passes each name it creates to
// Own.
class CConsoleRegistryTest : public ::testing::Test
{
protected:
	std::vector<std::string> names;
	void SetUp() override
	{
		calls.clear();
		// Lines left by an earlier test would otherwise appear in the exact comparisons of this
		// one.
		DrainChannel(CONSOLE_CHANNEL_GENERAL);
	}
	// Some tests have already lost a name by this point, such as multi, which its own test
	// removes. Removing a missing name therefore has to be harmless.
	void TearDown() override
	{
		for (const std::string &name : names)
			NGlobal::RemoveVar(name.c_str());
	}
	void Own(const char *name) { names.push_back(name); }
};

// A number made into a value gets a short text form, so 1e7f reads "1e+07". A text is kept exactly
// as given, and its number comes from the leading numeric part: "2.5abc" gives 2.5 and "word"
// gives 0.
TEST(CValueTest, NumbersAndTexts)
{
	struct SCase
	{
		NGlobal::CValue value;
		float number;
		const char *text;
	};
	const SCase cases[] = {
		{NGlobal::CValue(1), 1.0f, "1"},
		{NGlobal::CValue(1.5f), 1.5f, "1.5"},
		{NGlobal::CValue(0.1), 0.1f, "0.1"},
		{NGlobal::CValue(1e7f), 1e7f, "1e+07"},
		{NGlobal::CValue("2.5abc"), 2.5f, "2.5abc"},
		{NGlobal::CValue("word"), 0.0f, "word"},
		{NGlobal::CValue(u" -3e2"), -300.0f, " -3e2"},
		{NGlobal::CValue(), 0.0f, ""},
	};
	for (const SCase &c : cases)
	{
		EXPECT_EQ(c.value.GetFloat(), c.number) << c.text;
		EXPECT_EQ(Narrow(c.value.GetString()), c.text);
	}
	// Narrow text is widened byte by byte, without a code page.
	EXPECT_EQ(NGlobal::CValue("\x80").GetString()[0], u'\x80');
}

// The splitter alone drops nothing. Two spaces in a row enclose an empty word, an empty line is
// one empty word, and quotes protect spaces but stay in the word. An unclosed quote runs to the
// end of the line.
TEST(SplitCommandLineTest, WordsQuotesAndSeparators)
{
	struct SCase
	{
		const char16_t *line;
		std::vector<std::string> words;
	};
	const SCase cases[] = {
		{u"a b", {"a", "b"}},
		{u"a  b", {"a", "", "b"}},
		{u"a\tb\rc", {"a", "b", "c"}},
		{u"say \"a b\" c", {"say", "\"a b\"", "c"}},
		{u"x\"a b\"y z", {"x\"a b\"y", "z"}},
		{u"open \"a b", {"open", "\"a b"}},
		{u"", {""}},
	};
	for (const SCase &c : cases)
	{
		nstl::vector<nstl::wstring> words;
		NGlobal::SplitCommandLine(c.line, &words);
		std::vector<std::string> got;
		for (const nstl::wstring &w : words)
			got.push_back(Narrow(w));
		EXPECT_EQ(got, c.words) << Narrow(c.line);
	}
}

// Unlike the bare splitter, line execution drops empty words, so the repeated spaces and the
// trailing tab add no arguments. The quotes still reach the handler.
TEST_F(CConsoleRegistryTest, CommandsGetTheirWordsUpToAComment)
{
	Own("foo");
	NGlobal::RegisterCommand("foo", &RecordCommand, firstTag);
	RunLine("foo bar // baz");
	RunLine("  foo   \"a b\"  c\t");
	RunLine("// foo");
	RunLine("   ");
	// Four lines were run but only two calls are expected: a line that is all comment or all
	// blanks runs nothing and, as checked below, prints nothing. The assertion also guards the
	// indexing that follows.
	ASSERT_EQ(calls.size(), 2u);
	EXPECT_EQ(calls[0].args, std::vector<std::string>({"bar"}));
	EXPECT_EQ(calls[0].who, "first");
	EXPECT_EQ(calls[1].args, std::vector<std::string>({"\"a b\"", "c"}));
	EXPECT_TRUE(DrainChannel(CONSOLE_CHANNEL_GENERAL).empty());
}

// The message repeats the whole line, with its double space, and not just the first word.
TEST_F(CConsoleRegistryTest, UnknownNamePrintsTheTwoRedLines)
{
	RunLine("nosuch  1 2");
	EXPECT_EQ(DrainChannel(CONSOLE_CHANNEL_GENERAL),
		std::vector<std::string>({"<color=red>Unknow command name'nosuch  1 2'",
			"<color=red>Type 'help' to list available commands."}));
	nstl::vector<nstl::string> all;
	// A failed lookup must not leave a record behind, or the name would appear in help.
	NGlobal::ListNames(&all);
	for (const nstl::string &name : all)
		EXPECT_NE(name, nstl::string("nosuch"));
}

TEST_F(CConsoleRegistryTest, SetVarAndTheBareVariableLine)
{
	Own("x");
	NGlobal::RegisterVar("x", &RecordChange, firstTag, NGlobal::CValue(0), NGlobal::STORE_NONE);
	RunLine("setvar x = 1.5");
	ASSERT_EQ(calls.size(), 1u);
	EXPECT_EQ(calls[0].number, 1.5f);
	EXPECT_EQ(calls[0].text, "1.5");

	RunLine("setvar x 1.5");
	// The empty last word is dropped, leaving too few words.
	RunLine("setvar x = ");
	// Neither malformed line reached the callback, so the count is still that of the first
	// assignment.
	EXPECT_EQ(calls.size(), 1u);
	RunLine("x");
	RunLine("setvar x");
	// The first two usage lines answer the assignment without an equals sign and the one without a
	// value. The bare name prints the text and the number, and "setvar x" gives the last usage
	// line.
	EXPECT_EQ(DrainChannel(CONSOLE_CHANNEL_GENERAL),
		std::vector<std::string>({"usage: setvar 'name' = 'value'", "usage: setvar 'name' = 'value'",
			"x string = '1.5' float = '1.5'", "usage: setvar 'name' = 'value'"}));

	// A bare line with a value sets it; further words are ignored.
	RunLine("x 7 8");
	EXPECT_EQ(NGlobal::GetVar("x", NGlobal::CValue()).GetFloat(), 7.0f);
	// Quotes keep spaces in a value and are not part of it.
	RunLine("setvar x = \"John Smith\"");
	EXPECT_EQ(Narrow(NGlobal::GetVar("x", NGlobal::CValue()).GetString()), "John Smith");
}

// The first default stays: 3 is kept and the 9 of the second registration is ignored, while the
// store level rises from STORE_NONE to STORE_USER.
TEST_F(CConsoleRegistryTest, SecondRegistrationKeepsTheValueAndRaisesTheLevel)
{
	Own("twice");
	const int a = NGlobal::RegisterVar("twice", &RecordChange, firstTag, NGlobal::CValue(3), NGlobal::STORE_NONE);
	const int b = NGlobal::RegisterVar("twice", &RecordChange, secondTag, NGlobal::CValue(9), NGlobal::STORE_USER);
	EXPECT_GT(a, 1);
	// Each registration gets its own id from a running count, even under the same name, so that
	// one can be removed without the other.
	EXPECT_EQ(b, a + 1);
	EXPECT_EQ(NGlobal::GetVar("twice", NGlobal::CValue()).GetFloat(), 3.0f);
	EXPECT_EQ(NGlobal::GetRecordsMap()->records["twice"].storeLevel, NGlobal::STORE_USER);

	// STORE_KEEP changes the value and leaves the level as it was, which the last check of this
	// test confirms.
	NGlobal::SetVar("twice", NGlobal::CValue(5), NGlobal::STORE_KEEP);
	ASSERT_EQ(calls.size(), 2u);
	EXPECT_EQ(calls[0].who, "first");
	EXPECT_EQ(calls[1].who, "second");
	// The callbacks see the old value.
	EXPECT_EQ(calls[0].valueDuringCall, 3.0f);
	EXPECT_EQ(calls[1].valueDuringCall, 3.0f);
	EXPECT_EQ(NGlobal::GetVar("twice", NGlobal::CValue()).GetFloat(), 5.0f);
	EXPECT_EQ(NGlobal::GetRecordsMap()->records["twice"].storeLevel, NGlobal::STORE_USER);
}

// With both kinds under one name, the 4 goes to the command as an argument. The variable keeps 1
// and its change callback stays silent, hence the single call.
TEST_F(CConsoleRegistryTest, CommandHandlersWinOverTheVariable)
{
	Own("both");
	NGlobal::RegisterVar("both", &RecordChange, secondTag, NGlobal::CValue(1), NGlobal::STORE_NONE);
	NGlobal::RegisterCommand("both", &RecordCommand, firstTag);
	RunLine("both 4");
	ASSERT_EQ(calls.size(), 1u);
	EXPECT_EQ(calls[0].who, "first");
	EXPECT_EQ(NGlobal::GetVar("both", NGlobal::CValue()).GetFloat(), 1.0f);
}

TEST_F(CConsoleRegistryTest, UnregisteringKeepsTheOthersAndTheRecord)
{
	Own("multi");
	const int a = NGlobal::RegisterCommand("multi", &RecordCommand, firstTag);
	{
		// The holder's registration lasts for this block only. Inside it the line reaches both
		// handlers in order of registration, and after it only the first.
		NGlobal::CCommandHolder holder("multi", &RecordCommand, secondTag);
		RunLine("multi");
		ASSERT_EQ(calls.size(), 2u);
		EXPECT_EQ(calls[1].who, "second");
	}
	RunLine("multi");
	ASSERT_EQ(calls.size(), 3u);
	EXPECT_EQ(calls[2].who, "first");
	// Removes the handler by its id. The record itself stays, so the name is still known.
	NGlobal::UnregisterCommand("multi", a);
	EXPECT_EQ(NGlobal::GetRecordsMap()->records.count("multi"), 1u);
	// An empty record acts as a variable.
	RunLine("multi 2");
	EXPECT_EQ(calls.size(), 3u);
	EXPECT_EQ(NGlobal::GetVar("multi", NGlobal::CValue()).GetFloat(), 2.0f);
	// Removing the variable takes the record and its value away, so the next read returns the
	// fallback of -1 instead of 2.
	NGlobal::RemoveVar("multi");
	EXPECT_EQ(NGlobal::GetVar("multi", NGlobal::CValue(-1)).GetFloat(), -1.0f);
}

TEST_F(CConsoleRegistryTest, HelpListsEveryNameInByteOrder)
{
	for (const char *name : {"b", "a", "ab", "B"})
	{
		Own(name);
		// Setting an unknown name creates it, so no registration is needed to get it listed.
		NGlobal::SetVar(name, NGlobal::CValue(1), NGlobal::STORE_KEEP);
	}
	nstl::vector<nstl::string> all;
	NGlobal::ListNames(&all);
	RunLine("help");
	const std::vector<std::string> lines = DrainChannel(CONSOLE_CHANNEL_GENERAL);
	// The registry also holds names from outside this test, so the count is compared with
	// ListNames plus the header and total lines. Having at least two lines also makes the range
	// below valid.
	ASSERT_EQ(lines.size(), all.size() + 2);
	EXPECT_EQ(lines.front(), "<color=blue>Commands:");
	EXPECT_EQ(lines.back(), "<color=blue>Total:" + std::to_string(all.size()));
	const std::vector<std::string> listed(lines.begin() + 1, lines.end() - 1);
	EXPECT_TRUE(std::is_sorted(listed.begin(), listed.end()));
	std::vector<std::string> ours;
	for (const std::string &name : listed)
		if (name == "a" || name == "ab" || name == "b" || name == "B")
			ours.push_back(name);
	// Byte order puts capitals before small letters, so B comes first, and a prefix comes before
	// the longer name.
	EXPECT_EQ(ours, std::vector<std::string>({"B", "a", "ab", "b"}));
	EXPECT_TRUE(std::count(listed.begin(), listed.end(), "help") == 1);
}

// FloatIsOne compares exactly, so "0.999" is false even though it rounds to 1. FloatToInt rounds
// to nearest with halves going to the even number: 0.5 gives 0, 2.5 gives 2, 3.5 gives 4.
TEST(ChangeCallbackTest, BoundDataConversions)
{
	struct SCase
	{
		const char *text;
		bool isOne;
		int32_t rounded;
	};
	const SCase cases[] = {
		{"1", true, 1}, {"1.0", true, 1}, {"2", false, 2}, {"0.999", false, 1}, {"-1", false, -1},
		{"0.5", false, 0}, {"2.5", false, 2}, {"3.5", false, 4}, {"-2.5", false, -2}, {"1.4", false, 1},
	};
	for (const SCase &c : cases)
	{
		const NGlobal::CValue value(c.text);
		// Starts as the opposite of the expected answer, and the numbers as -77, so a callback
		// that writes nothing fails the check.
		bool flag = !c.isOne;
		int32_t integer = -77;
		float number = -77;
		NGlobal::FloatIsOne("v", value, &flag);
		NGlobal::FloatToInt("v", value, &integer);
		NGlobal::CopyDword("v", value, &number);
		EXPECT_EQ(flag, c.isOne) << c.text;
		EXPECT_EQ(integer, c.rounded) << c.text;
		EXPECT_EQ(number, value.GetFloat()) << c.text;
	}
}

TEST_F(CConsoleRegistryTest, ExecutingAFileGivesNewVariablesItsLevel)
{
	Own("file_new");
	Own("file_known");
	Own("file_cmd");
	NGlobal::RegisterVar("file_known", nullptr, nullptr, NGlobal::CValue(0), NGlobal::STORE_NONE);
	NGlobal::RegisterCommand("file_cmd", &RecordCommand, nullptr);
	CScratchFolder folder;
	// The name on disk differs in case from the one executed below, and the executed path has a
	// backslash, so opening it depends on the file layer resolving both.
	const std::string path = folder / "Settings.CFG";
	// Mixes both comment styles, blank lines, CRLF and plain LF endings, leading spaces, a
	// trailing comment and a last line without a line end.
	WriteFileBytes(path, "; comment\r\n// another\r\n\r\n\n  setvar file_new = 4\r\nsetvar file_known = 5\r\n"
						 "file_cmd one two // rest\nfile_cmd last");

	ASSERT_TRUE(NGlobal::ExecuteFile((folder.Path() + "\\settings.cfg").c_str(), NGlobal::STORE_GLOBAL));
	// The file's level applies only while it runs.
	EXPECT_EQ(NGlobal::GetExecutionStoreLevel(), NGlobal::STORE_KEEP);
	EXPECT_EQ(DrainChannel(CONSOLE_CHANNEL_GENERAL),
		std::vector<std::string>({"Executing " + folder.Path() + "\\settings.cfg"}));
	// A reference to the live map, so the later checks see the changes made after this point.
	auto &records = NGlobal::GetRecordsMap()->records;
	EXPECT_EQ(records["file_new"].storeLevel, NGlobal::STORE_GLOBAL);
	EXPECT_EQ(records["file_new"].value.GetFloat(), 4.0f);
	// The file's level goes only to names the file creates. A known variable takes the new value
	// and keeps its own level.
	EXPECT_EQ(records["file_known"].storeLevel, NGlobal::STORE_NONE);
	EXPECT_EQ(records["file_known"].value.GetFloat(), 5.0f);
	ASSERT_EQ(calls.size(), 2u);
	EXPECT_EQ(calls[0].args, std::vector<std::string>({"one", "two"}));
	EXPECT_EQ(calls[1].args, std::vector<std::string>({"last"}));

	// From the console a new name gets level 0.
	Own("console_new");
	RunLine("setvar console_new = 1");
	EXPECT_EQ(records["console_new"].storeLevel, NGlobal::STORE_NONE);

	// Resetting the level restores defaults and drops what only the file made.
	NGlobal::RegisterVar("file_known", nullptr, nullptr, NGlobal::CValue(0), NGlobal::STORE_GLOBAL);
	// The registration above raised file_known to this level, so the reset covers it and takes it
	// from 5 back to its default 0. file_new was never registered and is erased.
	NGlobal::ResetStoreLevel(NGlobal::STORE_GLOBAL);
	EXPECT_EQ(records.count("file_new"), 0u);
	EXPECT_EQ(records["file_known"].value.GetFloat(), 0.0f);
}

TEST_F(CConsoleRegistryTest, ExecRunsFilesRelativeToTheParentFolder)
{
	Own("exec_a");
	Own("exec_b");
	CScratchFolder folder;
	ASSERT_EQ(mkdir((folder / "run").c_str(), 0700), 0);
	WriteFileBytes(folder / "first.cfg", "setvar exec_a = 1\n");
	WriteFileBytes(folder / "second.cfg", "setvar exec_b = 2\n");
	// Declared after the scratch folder and so destroyed before it: the old working folder is
	// restored before the tree is deleted.
	CFolderChange inRun(folder / "run");
	// exec puts "..\" before each name, so the files lie one level above the working folder. A
	// missing file is reported and the rest still run.
	RunLine("exec first.cfg missing.cfg SECOND.cfg");
	EXPECT_EQ(DrainChannel(CONSOLE_CHANNEL_GENERAL),
		std::vector<std::string>({"Executing ..\\first.cfg", "Can't open ..\\missing.cfg", "Executing ..\\SECOND.cfg"}));
	EXPECT_EQ(NGlobal::GetVar("exec_a", NGlobal::CValue()).GetFloat(), 1.0f);
	EXPECT_EQ(NGlobal::GetVar("exec_b", NGlobal::CValue()).GetFloat(), 2.0f);
	EXPECT_FALSE(NGlobal::ExecuteFile("..\\missing.cfg", NGlobal::STORE_USER));
	EXPECT_EQ(NGlobal::GetExecutionStoreLevel(), NGlobal::STORE_KEEP);
}

// The nested exec lines use the same "..\" prefix, so names resolve from the working folder and
// not from the folder of the file that holds them.
TEST_F(CConsoleRegistryTest, FilesThatExecThemselvesOrEachOtherStopAtADepthLimit)
{
	Own("runs");
	struct SCase
	{
		const char *what;
		std::vector<std::pair<std::string, std::string>> files;
		std::vector<std::string> executed; // the files in turn, repeated to the limit
	};
	const SCase cases[] = {
		{"itself", {{"self.cfg", "exec self.cfg\nsetvar runs = 7\n"}}, {"self.cfg"}},
		{"each other", {{"a.cfg", "exec b.cfg\nsetvar runs = 7\n"}, {"b.cfg", "exec a.cfg\n"}}, {"a.cfg", "b.cfg"}},
	};
	for (const SCase &c : cases)
	{
		SCOPED_TRACE(c.what);
		CScratchFolder folder;
		ASSERT_EQ(mkdir((folder / "run").c_str(), 0700), 0);
		for (const auto &[name, text] : c.files)
			WriteFileBytes(folder / name, text);
		CFolderChange inRun(folder / "run");
		// Without this the 7 left by the first case would let the second pass unproved.
		NGlobal::SetVar("runs", NGlobal::CValue(0), NGlobal::STORE_KEEP);
		RunLine(("exec " + c.files[0].first).c_str());
		std::vector<std::string> expected;
		for (int i = 0; i < 16; ++i)
			expected.push_back("Executing ..\\" + c.executed[i % c.executed.size()]);
		// Sixteen files are open when the next is refused. With a.cfg and b.cfg taking turns,
		// index 15 is b.cfg and the refused one is 16 % 2 = 0, a.cfg.
		expected.push_back("<color=red>exec nested deeper than 16 files, not executed: ..\\" + c.executed[16 % c.executed.size()]);
		EXPECT_EQ(DrainChannel(CONSOLE_CHANNEL_GENERAL), expected);
		// The files go on after the refused line.
		EXPECT_EQ(NGlobal::GetVar("runs", NGlobal::CValue()).GetFloat(), 7.0f);
		EXPECT_EQ(NGlobal::GetExecutionStoreLevel(), NGlobal::STORE_KEEP);
	}
}

TEST_F(CConsoleRegistryTest, NestedExecKeepsTheOuterLevel)
{
	Own("outer_after");
	Own("inner_var");
	CScratchFolder folder;
	ASSERT_EQ(mkdir((folder / "run").c_str(), 0700), 0);
	WriteFileBytes(folder / "inner.cfg", "setvar inner_var = 1\n");
	// Lies in the working folder because ExecuteFile takes its path as given, while inner.cfg is
	// reached through exec and so lies one level up.
	WriteFileBytes(folder / "run/outer.cfg", "exec inner.cfg\nsetvar outer_after = 2\n");
	CFolderChange inRun(folder / "run");
	NGlobal::ExecuteFile("outer.cfg", NGlobal::STORE_USER);
	auto &records = NGlobal::GetRecordsMap()->records;
	// A file run by exec does not inherit the level of the file that called it. The next check
	// shows that the outer level is back for the line after the exec.
	EXPECT_EQ(records["inner_var"].storeLevel, NGlobal::STORE_NONE);
	EXPECT_EQ(records["outer_after"].storeLevel, NGlobal::STORE_USER);
}
} // namespace NConsoleRegistryTest
