// What every tool does for a newcomer: "--help" prints the usage on standard
// output and exits 0; an input it cannot read (a folder where a file belongs,
// a missing file, a file where a folder belongs) is named on standard error
// with exit status 1, never a crash.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace
{
namespace fs = std::filesystem;
// Ends in a slash because Run appends the bare tool name.
const std::string BIN = std::string(ENGINE_BINARY_DIR) + "/bin/";

struct SRun
{
	int status = -1;
	std::string out;
	std::string err;
};

// Each test starts in a new folder with one subfolder and one short text file, the wrong kinds of
// input that the cases name by relative path.
class CToolTest : public ::testing::Test
{
protected:
	fs::path tmp;
	void SetUp() override
	{
		char pattern[] = "/tmp/tool_help_test_XXXXXX";
		ASSERT_NE(mkdtemp(pattern), nullptr);
		tmp = pattern;
		fs::create_directory(tmp / "folder");
		std::ofstream(tmp / "file.txt") << "text";
	}
	void TearDown() override { fs::remove_all(tmp); }
	// A missing file reads as an empty string.
	static std::string Read(const fs::path &path)
	{
		std::ifstream in(path, std::ios::binary);
		return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
	}
	// Changes into the test folder first, so relative names show up in messages exactly as passed,
	// and outputs and the two capture files land where TearDown removes them. If cd fails, the
	// tool is not run.
	SRun Run(const std::string &tool, const std::string &args) const
	{
		const std::string command = "cd '" + tmp.string() + "' && timeout 60 '" + BIN + tool + "' " + args +
			" >out.txt 2>err.txt";
		const int raw = std::system(command.c_str());
		SRun run;
		// A tool killed by a signal gives -1 or a status above 128, and one stopped by the time
		// limit gives 124, so neither can pass for the expected 0 or 1.
		run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
		run.out = Read(tmp / "out.txt");
		run.err = Read(tmp / "err.txt");
		return run;
	}
};

TEST_F(CToolTest, HelpPrintsTheUsage)
{
	for (const char *tool : {"pakls", "gdbc", "scriptrun", "fontc", "modelc", "lightc", "particlec"})
	{
		SCOPED_TRACE(tool);
		const SRun run = Run(tool, "--help");
		EXPECT_EQ(run.status, 0);
		// Position 0 means the usage must be the very first thing printed, not merely present.
		EXPECT_EQ(run.out.find(std::string("usage: ") + tool), 0u) << run.out;
		EXPECT_EQ(run.err, "");
	}
}

TEST_F(CToolTest, AnUnreadableInputIsNamedWithExitOne)
{
	// said is matched as a part of standard error, so it may leave out what follows. Where
	// file.txt is given as a description, it can be opened but its word "text" is no valid line,
	// so the message carries the file and line number. The fontc cases name a face file below a
	// folder that is missing or is really a file.
	const struct
	{
		const char *tool;
		const char *args;
		const char *said;
	} cases[] = {
		{"scriptrun", "folder", "scriptrun: cannot read folder"},
		{"scriptrun", "missing.lua", "scriptrun: cannot read missing.lua"},
		{"gdbc", "compile folder -o out.gdb", "folder: is a folder, not a file"},
		{"gdbc", "dump missing.gdb -o out.xml", "missing.gdb: cannot read the file"},
		{"pakls", "file.txt", "pakls: file.txt is not a folder"},
		{"pakls", "missing", "pakls: missing is not a folder"},
		{"fontc", "System 16 1 2 out --font-dir missing", "fontc: cannot read the face missing/DejaVuSans.ttf"},
		{"fontc", "System 16 1 2 out --font-dir file.txt", "fontc: cannot read the face file.txt/DejaVuSans.ttf"},
		{"modelc", "dump folder", "modelc: cannot read folder"},
		{"modelc", "dump file.txt", "modelc: file.txt: model file too short"},
		{"modelc", "demo missing.txt -o out", "modelc: cannot read missing.txt"},
		{"modelc", "gltf file.txt -o out.model", "modelc: file.txt: "},
		{"lightc", "folder -o out", "lightc: cannot read folder"},
		{"lightc", "missing.txt -o out", "lightc: cannot read missing.txt"},
		{"lightc", "file.txt -o folder", "file.txt:1: cannot read \"text\""},
		{"particlec", "folder -o out", "particlec: cannot read folder"},
		{"particlec", "missing.txt -o out", "particlec: cannot read missing.txt"},
		{"particlec", "file.txt -o folder", "file.txt:1: cannot read \"text\""},
	};
	for (const auto &c : cases)
	{
		// Names the failing command in the report, since all cases share the same checks.
		SCOPED_TRACE(std::string(c.tool) + " " + c.args);
		const SRun run = Run(c.tool, c.args);
		EXPECT_EQ(run.status, 1);
		EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
	}
	// Checked once after the loop, as the cases share one folder: a refused input must leave no
	// output under any of the names passed. The captured out.txt is a different name from "out"
	// and does not disturb this.
	EXPECT_FALSE(fs::exists(tmp / "out.gdb"));
	EXPECT_FALSE(fs::exists(tmp / "out.xml"));
	EXPECT_FALSE(fs::exists(tmp / "out"));
	EXPECT_FALSE(fs::exists(tmp / "out.model"));
}
} // namespace
