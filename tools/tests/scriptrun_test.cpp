// Runs the built scriptrun on the language corpus (programs with hand-written
// expected output) and compares programs of the subset shared with Lua 5.1
// against Debian's lua5.1 run on the same text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace NScriptrunTest
{
namespace
{
const std::string SCRIPTRUN = std::string(ENGINE_BINARY_DIR) + "/bin/scriptrun";
const std::string SCRIPT_TESTS = std::string(ENGINE_SOURCE_DIR) + "/script/tests";
const char *const LUA51 = "/usr/bin/lua5.1";

std::string Quote(const std::string &s)
{
	return "'" + s + "'";
}

std::string ReadFile(const std::string &path)
{
	std::ifstream in(path, std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct SResult
{
	int status = -1;
	std::string out;
};

// Runs a shell command, collecting stdout (stderr joins it when asked).
SResult RunCommand(const std::string &command)
{
	SResult result;
	FILE *pipe = popen(command.c_str(), "r");
	if (pipe == nullptr)
		return result;
	char buffer[4096];
	size_t n = 0;
	while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
		result.out.append(buffer, n);
	const int status = pclose(pipe);
	result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
	return result;
}

std::vector<std::string> ProgramsIn(const std::string &folder)
{
	std::vector<std::string> files;
	for (const auto &entry : std::filesystem::directory_iterator(folder))
		if (entry.path().extension() == ".lua")
			files.push_back(entry.path().string());
	std::sort(files.begin(), files.end());
	return files;
}

std::string TempFile(const std::string &text)
{
	char pattern[] = "/tmp/scriptrun_test_XXXXXX";
	const int fd = mkstemp(pattern);
	if (fd < 0)
		return "";
	FILE *file = fdopen(fd, "wb");
	fwrite(text.data(), 1, text.size(), file);
	fclose(file);
	return pattern;
}
} // namespace

TEST(ScriptRun, CorpusMatchesExpectedOutput)
{
	const std::vector<std::string> programs = ProgramsIn(SCRIPT_TESTS + "/corpus");
	ASSERT_GE(programs.size(), 10u);
	for (const std::string &program : programs)
	{
		SCOPED_TRACE(program);
		const std::string expectedPath = program.substr(0, program.size() - 4) + ".expected";
		ASSERT_TRUE(std::filesystem::exists(expectedPath));
		const std::string expected = ReadFile(expectedPath);
		const SResult result = RunCommand(SCRIPTRUN + " --test-lib " + Quote(program));
		EXPECT_EQ(result.status, 0);
		EXPECT_EQ(result.out, expected);
		// Saving the script state after every pass and going on with the
		// state read back changes nothing, sleeping threads included.
		const SResult saved = RunCommand(SCRIPTRUN + " --test-lib --save-each-pass " + Quote(program));
		EXPECT_EQ(saved.status, 0);
		EXPECT_EQ(saved.out, expected);
	}
}

TEST(ScriptRun, UnreadableFileFailsAndScriptErrorsDoNot)
{
	EXPECT_NE(RunCommand(SCRIPTRUN + " /nonexistent/script.lua 2>/dev/null").status, 0);
	const std::string path = TempFile("x = = 1\n");
	const SResult result = RunCommand(SCRIPTRUN + " " + Quote(path));
	std::filesystem::remove(path);
	EXPECT_EQ(result.status, 0);
	EXPECT_NE(result.out.find("Script error: <expression> expected"), std::string::npos) << result.out;
}

TEST(ScriptRun, NestedFunctionLimit)
{
	// One function may hold 131072 nested functions; one more is refused.
	std::string text;
	for (int i = 0; i <= 131072; ++i)
		text += "f = function() end\n";
	const std::string path = TempFile(text);
	const SResult result = RunCommand(SCRIPTRUN + " " + Quote(path));
	std::filesystem::remove(path);
	EXPECT_EQ(result.status, 0);
	EXPECT_NE(result.out.find("Script error: too many nested functions (limit=131072)"), std::string::npos)
		<< result.out.substr(0, 200);
}

TEST(ScriptRun, SharedSubsetMatchesLua51)
{
	if (access(LUA51, X_OK) != 0)
		GTEST_SKIP() << "lua5.1 is not installed";
	// Lua 5.1 gets an "out" that writes like ours: nil as NIL, numbers "%.16g".
	const std::string prelude = ReadFile(SCRIPT_TESTS + "/differential/lua51_prelude.lua.txt");
	const std::vector<std::string> programs = ProgramsIn(SCRIPT_TESTS + "/differential");
	ASSERT_GE(programs.size(), 4u);
	for (const std::string &program : programs)
	{
		SCOPED_TRACE(program);
		const SResult ours = RunCommand(SCRIPTRUN + " " + Quote(program));
		const SResult reference = RunCommand(std::string(LUA51) + " -e " + Quote(prelude) + " " + Quote(program) + " 2>&1");
		EXPECT_EQ(reference.status, 0) << reference.out;
		EXPECT_EQ(ours.status, 0);
		EXPECT_EQ(ours.out, reference.out);
	}
}
} // namespace NScriptrunTest
