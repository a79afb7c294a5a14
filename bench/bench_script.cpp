// The script interpreter against Debian's lua5.1 on the same program texts,
// in the same run: fib, numeric loops, table reads and writes with string
// and number keys, concatenation of short strings, appending to one growing
// string, method calls and a loop that keeps the
// collector busy. Both are timed the same way: processor time of a warm
// compile and run of the text, process start-up excluded. Ours runs in-process
// through a script host (load, step to the end) after one untimed run of its
// own; lua5.1 runs as a subprocess
// whose driver warms up with one run and times a second one itself. Rounds of
// the two alternate. "time_ratio" is our median time over lua5.1's; the
// summary prints each ratio against the target (at most 1.0) and their
// geometric mean. Without lua5.1 only our times are reported.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench/median_summary.h"
#include "console/console_buffer.h"
#include "console/console_buffer.h"
#include "platform/debug_output.h"
#include "script/script_host.h"
#include "script/script_state.h"

namespace
{
const char *const LUA51 = "/usr/bin/lua5.1";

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

const SProgram PROGRAMS[] = {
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
	{"append", "local s = ''\n"
			   "for i = 1, 10000 do s = s .. 'ab' end\n"
			   "out(string.len(s))\n"},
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
};

std::string ProgramText(const SProgram &program)
{
	return program.text;
}

// Processor time of the calling thread.
double ThreadSeconds()
{
	timespec now{};
	clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
	return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// Compiling and running the text to its end, in processor time; the host is
// made before and destroyed after the timed part, as lua5.1's state is.
double RunOurs(const std::string &text)
{
	CObj<NScript::CScriptWrapper> host = new NScript::CScriptWrapper;
	host->Reset();
	const double begin = ThreadSeconds();
	host->RunBuffer(text.c_str());
	for (int pass = 0; pass < 1000; ++pass)
	{
		host->Step();
		bool work = false;
		for (const CObj<NScript::CLuaThread> &thread : host->GetState()->threads)
			work = work || (!thread->failed && !thread->frames.empty());
		if (!work)
			break;
	}
	const double seconds = ThreadSeconds() - begin;
	host = nullptr;
	IConsoleBuffer *console = GetConsoleBuffer();
	while (console->ReadA(1) != nullptr)
	{
	}
	while (console->ReadA(2) != nullptr)
	{
	}
	return seconds;
}

std::string TempScript(const std::string &text)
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

// The driver lua5.1 runs: it reads the program named by its first argument,
// compiles and runs it once to warm up, collects the garbage, then times a
// second compile and run with os.clock (processor time) and writes the
// seconds to stderr. Process start-up is never timed.
const char *const LUA51_DRIVER =
	"local file = assert(io.open(arg[1], 'rb')) local source = file:read('*a') file:close()\n"
	"local function once() local begin = os.clock() assert(loadstring(source))() return os.clock() - begin end\n"
	"once() collectgarbage('collect')\n"
	"io.stderr:write(string.format('%.9f', once()))\n";

// Processor seconds of lua5.1's warm run of the program, 0 on failure.
double RunLua51(const std::string &driverPath, const std::string &programPath)
{
	// The program's output goes to /dev/null, the driver's time to the pipe.
	const std::string command = std::string(LUA51) + " -e \"" + LUA51_PRELUDE + "\" " + driverPath + " " + programPath + " 2>&1 >/dev/null";
	FILE *pipe = popen(command.c_str(), "r");
	if (pipe == nullptr)
		return 0;
	double seconds = 0;
	if (fscanf(pipe, "%lf", &seconds) != 1)
		seconds = 0;
	return pclose(pipe) == 0 ? seconds : 0;
}

double Median(std::vector<double> values)
{
	if (values.empty())
		return 0;
	std::sort(values.begin(), values.end());
	const size_t middle = values.size() / 2;
	return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Rounds alternate ours and lua5.1's run of the program; the counters are the
// medians of the rounds.
void BenchProgram(benchmark::State &state, const SProgram *program)
{
	const std::string text = ProgramText(*program);
	const bool haveLua = access(LUA51, X_OK) == 0;
	const std::string programPath = haveLua ? TempScript(text) : "";
	const std::string driverPath = haveLua ? TempScript(LUA51_DRIVER) : "";
	std::vector<double> ours;
	std::vector<double> reference;
	// One untimed run first, as lua5.1's driver makes before the run it
	// times: the first run of a process takes its memory fresh from the
	// system, and a program whose strings outlive it (they live as long as
	// the host) would otherwise be timed by its page faults alone.
	RunOurs(text);
	for (auto _ : state)
	{
		const double seconds = RunOurs(text);
		state.SetIterationTime(seconds);
		ours.push_back(seconds);
		if (haveLua)
			if (const double luaSeconds = RunLua51(driverPath, programPath); luaSeconds > 0)
				reference.push_back(luaSeconds);
	}
	for (const std::string &path : {programPath, driverPath})
		if (!path.empty())
			unlink(path.c_str());
	state.counters["ours_ms"] = Median(ours) * 1000;
	if (!reference.empty())
	{
		state.counters["lua51_ms"] = Median(reference) * 1000;
		state.counters["time_ratio"] = Median(ours) / Median(reference);
	}
}
} // namespace

int main(int argc, char **argv)
{
	NPlatform::SetDebugSink([](const char *) {});
	for (const SProgram &program : PROGRAMS)
		benchmark::RegisterBenchmark((std::string("BM_Script/") + program.name).c_str(), BenchProgram, &program)
			->UseManualTime()
			->Unit(benchmark::kMillisecond)
			->MinTime(1.0);
	benchmark::Initialize(&argc, argv);
	NBenchSummary::CMedianReporter summary;
	benchmark::RunSpecifiedBenchmarks(&summary);
	benchmark::Shutdown();
	double logSum = 0;
	double worst = 0;
	int compared = 0;
	for (const SProgram &program : PROGRAMS)
	{
		const NBenchSummary::SResult *result = summary.Find(std::string("BM_Script/") + program.name + "/");
		if (result == nullptr || result->Counter("lua51_ms") <= 0)
			continue;
		const double ratio = result->Counter("ours_ms") / result->Counter("lua51_ms");
		printf("%-16s ours %.2f ms, lua5.1 %.2f ms, ours / lua5.1 = %.3f (target at most 1.0: %s)\n", program.name,
			result->Counter("ours_ms"), result->Counter("lua51_ms"), ratio, ratio <= 1.0 ? "met" : "missed");
		logSum += std::log(ratio);
		worst = std::max(worst, ratio);
		++compared;
	}
	if (compared > 0)
		printf("geometric mean of ratios = %.3f (worst %.3f)\n", std::exp(logSum / compared), worst);
	return 0;
}
