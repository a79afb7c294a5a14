// The script interpreter against Debian's lua5.1 on the same program texts,
// in the same run: fib, numeric loops, table reads and writes with string
// and number keys, concatenation of short strings, appending to one growing
// string, method calls, a loop that keeps the collector busy, a quicksort,
// closures made in a loop and short strings made beside a large live table
// and alone.
//
// Both sides are timed the same way, as whole processes: ours is the
// scriptrun tool (a script host as the game makes it, stepped to the end),
// lua5.1 the interpreter with a prelude that gives it our "out". Each round
// runs both, one after the other, and takes the processor time (user and
// system) of each child from the kernel. Before timing, both outputs are
// compared and must be equal. The empty program's median on each side is
// that side's start-up; the summary prints each program's medians less the
// start-up, their ratio and the target (at most 1.0 for every program), and
// the whole processes' medians beside.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "bench/median_summary.h"

extern char **environ;

namespace
{
const char *const LUA51 = "/usr/bin/lua5.1";
// BENCH_SCRIPTRUN names another build's scriptrun, to measure it against
// the same reference in the same way.
const std::string SCRIPTRUN = getenv("BENCH_SCRIPTRUN") != nullptr ? getenv("BENCH_SCRIPTRUN")
																	 : std::string(ENGINE_BINARY_DIR) + "/bin/scriptrun";

// Lua 5.1 gets an "out" like ours.
const char *const LUA51_PRELUDE =
	"function out(...) local p = {} for i = 1, select('#', ...) do local v = select(i, ...) "
	"if v == nil then p[#p + 1] = 'NIL' elseif type(v) == 'number' then p[#p + 1] = string.format('%.16g', v) "
	"else p[#p + 1] = tostring(v) end end io.write(table.concat(p), '\\n') end";

struct SProgram
{
	const char *name;
	const char *text;
};

// Texts in the language both interpreters read: globals for recursion (no
// upvalues), no "%", no "#", no library beyond "out".
const SProgram PROGRAMS[] = {
	{"empty", ""},
	{"fib", "function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end\n"
			"out(fib(27))\n"},
	{"numeric_loops", "local s = 0\n"
					  "for i = 1, 3000 do for j = 1, 1000 do s = s + i * j - j end end\n"
					  "local k = 0 while k < 1000000 do k = k + 1 end\n"
					  "out(s, ' ', k)\n"},
	{"tables", "local t = {}\n"
			   "for i = 1, 200000 do t[i] = i end\n"
			   "local s = 0 for r = 1, 5 do for i = 1, 200000 do s = s + t[i] t[i] = t[i] + 1 end end\n"
			   "local rec = {alpha = 0, beta = 0, gamma = 0}\n"
			   "for i = 1, 1000000 do rec.alpha = rec.alpha + 1 rec.beta = rec.alpha + rec.gamma end\n"
			   "out(s, ' ', rec.alpha, ' ', rec.beta)\n"},
	{"concat", "local n = 0\n"
			   "local last = ''\n"
			   "for i = 1, 300000 do local s = 'item' .. i .. ':' .. (i * 2) if s ~= last then n = n + 1 end last = s end\n"
			   "out(n)\n"},
	// 8,192 appends against 13 doublings of the same two letters.
	{"append", "local s = ''\n"
			   "for i = 1, 8192 do s = s .. 'ab' end\n"
			   "local d = 'ab' for i = 1, 13 do d = d .. d end\n"
			   "if s == d then out('equal') else out('different') end\n"},
	{"methods", "Counter = {n = 0}\n"
				"function Counter:add(v) self.n = self.n + v return self end\n"
				"function Counter:get() return self.n end\n"
				"local c = {n = 0, add = Counter.add, get = Counter.get}\n"
				"for i = 1, 1000000 do c:add(i) end\n"
				"out(c:get())\n"},
	{"collector", "local keep = {}\n"
				  "local j = 0\n"
				  "for i = 1, 300000 do local t = {i, i + 1, i + 2; x = i, y = 'v'} j = j + 1 if j > 100 then j = 1 end keep[j] = t end\n"
				  "out(keep[1][1])\n"},
	// 60,000 numbers from the logistic map, sorted in place.
	{"quicksort", "function qsort(t, lo, hi)\n"
				  "  while lo < hi do\n"
				  "    local p = t[lo] local i = lo local j = hi\n"
				  "    while i <= j do\n"
				  "      while t[i] < p do i = i + 1 end\n"
				  "      while t[j] > p do j = j - 1 end\n"
				  "      if i <= j then local x = t[i] t[i] = t[j] t[j] = x i = i + 1 j = j - 1 end\n"
				  "    end\n"
				  "    if j - lo < hi - i then qsort(t, lo, j) lo = i else qsort(t, i, hi) hi = j end\n"
				  "  end\n"
				  "end\n"
				  "local t = {} local x = 0.3\n"
				  "for i = 1, 60000 do x = 3.99 * x * (1 - x) t[i] = x end\n"
				  "qsort(t, 1, 60000)\n"
				  "local ordered = 1 for i = 2, 60000 do if t[i - 1] > t[i] then ordered = 0 end end\n"
				  "out(ordered, ' ', t[1], ' ', t[30000], ' ', t[60000])\n"},
	{"closures", "local s = 0\n"
				 "for i = 1, 300000 do local f = function(a) return a * 2 + 1 end s = s + f(i) end\n"
				 "out(s)\n"},
	{"live_table", "local big = {}\n"
				   "for i = 1, 1000000 do big[i] = i end\n"
				   "local n = 0\n"
				   "for i = 1, 200000 do local s = 'k' .. i if s ~= 'k' then n = n + 1 end end\n"
				   "out(n, ' ', big[1000000])\n"},
	// The same strings without the large table.
	{"short_strings", "local n = 0\n"
					  "for i = 1, 200000 do local s = 'k' .. i if s ~= 'k' then n = n + 1 end end\n"
					  "out(n)\n"},
};

std::string TempFile(const std::string &text)
{
	char pattern[] = "/tmp/bench_script_XXXXXX";
	const int fd = mkstemp(pattern);
	if (fd < 0)
		return "";
	FILE *file = fdopen(fd, "wb");
	fwrite(text.data(), 1, text.size(), file);
	fclose(file);
	return pattern;
}

std::string ReadFile(const std::string &path)
{
	std::string text;
	if (FILE *file = fopen(path.c_str(), "rb"))
	{
		char buffer[65536];
		size_t n = 0;
		while ((n = fread(buffer, 1, sizeof(buffer), file)) > 0)
			text.append(buffer, n);
		fclose(file);
	}
	return text;
}

// Runs the command with its output into outputPath; the child's processor
// seconds, or a negative value when it could not run or failed.
double RunProcess(const std::vector<std::string> &command, const char *outputPath)
{
	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	posix_spawn_file_actions_addopen(&actions, 1, outputPath, O_WRONLY | O_CREAT | O_TRUNC, 0600);
	posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
	std::vector<char *> argv;
	for (const std::string &word : command)
		argv.push_back(const_cast<char *>(word.c_str()));
	argv.push_back(nullptr);
	pid_t child = 0;
	const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
	posix_spawn_file_actions_destroy(&actions);
	if (spawned != 0)
		return -1;
	int status = 0;
	rusage usage{};
	if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
		return -1;
	return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

std::vector<std::string> OursCommand(const std::string &programPath) { return {SCRIPTRUN, programPath}; }
std::vector<std::string> Lua51Command(const std::string &programPath) { return {LUA51, "-e", LUA51_PRELUDE, programPath}; }

// Rounds alternate ours and lua5.1's process; the counters are the medians
// of the rounds. The outputs are compared first: a program the two run
// differently is not timed.
void BenchProgram(benchmark::State &state, const SProgram *program)
{
	const std::string programPath = TempFile(program->text);
	const std::string oursOut = TempFile("");
	const std::string luaOut = TempFile("");
	if (RunProcess(OursCommand(programPath), oursOut.c_str()) < 0 || RunProcess(Lua51Command(programPath), luaOut.c_str()) < 0)
		state.SkipWithError("a program could not run");
	else if (ReadFile(oursOut) != ReadFile(luaOut))
	{
		std::fprintf(stderr, "%s: the outputs differ:\n--- ours\n%s--- lua5.1\n%s", program->name, ReadFile(oursOut).c_str(),
			ReadFile(luaOut).c_str());
		state.SkipWithError("the two outputs differ");
	}
	std::vector<double> ours;
	std::vector<double> reference;
	for (auto _ : state)
	{
		const double oursSeconds = RunProcess(OursCommand(programPath), "/dev/null");
		const double luaSeconds = RunProcess(Lua51Command(programPath), "/dev/null");
		state.SetIterationTime(std::max(oursSeconds, 1e-9));
		ours.push_back(oursSeconds);
		reference.push_back(luaSeconds);
	}
	for (const std::string &path : {programPath, oursOut, luaOut})
		unlink(path.c_str());
	state.counters["ours_ms"] = NBenchSummary::Median(ours) * 1000;
	state.counters["lua51_ms"] = NBenchSummary::Median(reference) * 1000;
}
} // namespace

int main(int argc, char **argv)
{
	if (access(LUA51, X_OK) != 0 || access(SCRIPTRUN.c_str(), X_OK) != 0)
	{
		std::fprintf(stderr, "bench_script needs %s and %s\n", LUA51, SCRIPTRUN.c_str());
		return 1;
	}
	for (const SProgram &program : PROGRAMS)
		benchmark::RegisterBenchmark((std::string("BM_Script/") + program.name).c_str(), BenchProgram, &program)
			->UseManualTime()
			->Unit(benchmark::kMillisecond)
			->MinTime(1.0);
	benchmark::Initialize(&argc, argv);
	NBenchSummary::CMedianReporter summary;
	benchmark::RunSpecifiedBenchmarks(&summary);
	benchmark::Shutdown();
	// Start-up is loading the program and opening the state: what every
	// program pays once, subtracted as the outside measurement did.
	const NBenchSummary::SResult *empty = summary.Find("BM_Script/empty/");
	const double oursStart = empty != nullptr ? empty->Counter("ours_ms") : 0;
	const double luaStart = empty != nullptr ? empty->Counter("lua51_ms") : 0;
	std::printf("start-up (the empty program): ours %.2f ms, lua5.1 %.2f ms\n", oursStart, luaStart);
	double logSum = 0;
	double worst = 0;
	int compared = 0;
	for (const SProgram &program : PROGRAMS)
	{
		const NBenchSummary::SResult *result = summary.Find(std::string("BM_Script/") + program.name + "/");
		if (result == nullptr || result->Counter("lua51_ms") <= 0 || std::string(program.name) == "empty")
			continue;
		const double ours = result->Counter("ours_ms") - oursStart;
		const double lua = result->Counter("lua51_ms") - luaStart;
		const double ratio = ours / std::max(lua, 1e-3);
		std::printf("%-14s ours %7.2f ms, lua5.1 %7.2f ms, ours / lua5.1 = %.3f (target at most 1.0: %s); whole processes %.2f and %.2f ms\n",
			program.name, ours, lua, ratio, ratio <= 1.0 ? "met" : "MISSED", result->Counter("ours_ms"), result->Counter("lua51_ms"));
		logSum += std::log(std::max(ratio, 1e-3));
		worst = std::max(worst, ratio);
		++compared;
	}
	if (compared > 0)
		std::printf("geometric mean of ratios = %.3f (worst %.3f)\n", std::exp(logSum / compared), worst);
	return 0;
}
