#pragma once
// A console reporter that keeps, for each benchmark, the one run a closing
// summary line may be computed from: the "median" aggregate when repetitions
// were asked for, the single run otherwise. The mean, standard deviation and
// other aggregates are shown in the table as usual but never kept, so a
// summary never quotes a standard deviation as a time.
#include <benchmark/benchmark.h>

#include <map>
#include <string>

namespace NBenchSummary
{
struct SResult
{
	double realMs = 0;
	double cpuMs = 0;
	std::map<std::string, double> counters;

	double Counter(const std::string &name) const
	{
		const auto found = counters.find(name);
		return found == counters.end() ? 0.0 : found->second;
	}
};

class CMedianReporter : public benchmark::ConsoleReporter
{
public:
	void ReportRuns(const std::vector<Run> &runs) override
	{
		for (const Run &run : runs)
		{
			if (run.error_occurred || (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median"))
				continue;
			SResult &result = results[run.run_name.str()];
			const double toMs = ToMilliseconds(run.time_unit);
			result.realMs = run.GetAdjustedRealTime() * toMs;
			result.cpuMs = run.GetAdjustedCPUTime() * toMs;
			result.counters.clear();
			for (const auto &[name, counter] : run.counters)
				result.counters[name] = counter.value;
		}
		ConsoleReporter::ReportRuns(runs);
	}

	// The kept result of the first benchmark whose full name starts with
	// prefix, or null when none ran.
	const SResult *Find(const std::string &prefix) const
	{
		for (const auto &[name, result] : results)
			if (name.rfind(prefix, 0) == 0)
				return &result;
		return nullptr;
	}

private:
	static double ToMilliseconds(benchmark::TimeUnit unit)
	{
		switch (unit)
		{
		case benchmark::kNanosecond:
			return 1e-6;
		case benchmark::kMicrosecond:
			return 1e-3;
		case benchmark::kMillisecond:
			return 1.0;
		default:
			return 1e3;
		}
	}

	std::map<std::string, SResult> results;
};
} // namespace NBenchSummary
