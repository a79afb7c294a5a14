// The script interpreter against Debian's lua5.1 on the same program texts,
// in the same run: fib, numeric loops, table reads and writes with string
// and number keys, concatenation, method calls and a loop that keeps the
// collector busy. Ours runs in-process through a script host (create, load,
// step to the end); lua5.1 runs as a subprocess on the same text, timed as a
// whole. "time_ratio" is our time over lua5.1's; the geometric mean of the
// ratios is printed at the end. Without lua5.1 only our times are reported.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <unistd.h>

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

double RunOurs(const std::string &text)
{
	const auto begin = std::chrono::steady_clock::now();
	CObj<NScript::CScriptWrapper> host = new NScript::CScriptWrapper;
	host->Reset();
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
	host = nullptr;
	const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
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

double RunLua51(const std::string &path)
{
	const std::string command = std::string(LUA51) + " -e \"" + LUA51_PRELUDE + "\" " + path + " > /dev/null";
	const auto begin = std::chrono::steady_clock::now();
	const int status = system(command.c_str());
	const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
	return status == 0 ? seconds : 0;
}

std::map<std::string, double> &Ratios()
{
	static std::map<std::string, double> ratios;
	return ratios;
}

void BenchProgram(benchmark::State &state, const SProgram *program)
{
	const std::string text = ProgramText(*program);
	const bool haveLua = access(LUA51, X_OK) == 0;
	const std::string path = haveLua ? TempScript(text) : "";
	double ours = 0;
	double reference = 0;
	for (auto _ : state)
	{
		ours += RunOurs(text);
		if (haveLua)
			reference += RunLua51(path);
	}
	if (!path.empty())
		unlink(path.c_str());
	const double n = static_cast<double>(state.iterations());
	state.counters["ours_ms"] = ours * 1000 / n;
	if (reference > 0)
	{
		state.counters["lua51_ms"] = reference * 1000 / n;
		state.counters["time_ratio"] = ours / reference;
		Ratios()[program->name] = ours / reference;
	}
}
} // namespace

int main(int argc, char **argv)
{
	NPlatform::SetDebugSink([](const char *) {});
	for (const SProgram &program : PROGRAMS)
		benchmark::RegisterBenchmark((std::string("BM_Script/") + program.name).c_str(), BenchProgram, &program)
			->Unit(benchmark::kMillisecond)
			->MinTime(1.0);
	benchmark::Initialize(&argc, argv);
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
	if (!Ratios().empty())
	{
		double logSum = 0;
		double worst = 0;
		for (const auto &[name, ratio] : Ratios())
		{
			printf("%-16s ours / lua5.1 = %.3f\n", name.c_str(), ratio);
			logSum += std::log(ratio);
			worst = std::max(worst, ratio);
		}
		printf("geometric mean of ratios = %.3f (worst %.3f)\n", std::exp(logSum / static_cast<double>(Ratios().size())),
			worst);
	}
	return 0;
}
