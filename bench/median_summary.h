#pragma once
// A console reporter that keeps, for each benchmark, the one run a closing
// summary line may be computed from: the "median" aggregate when repetitions
// were asked for, the single run otherwise. The mean, standard deviation and
// other aggregates are shown in the table as usual but never kept, so a
// summary never quotes a standard deviation as a time.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace NBenchSummary
{
// The median of timings taken within one run, for a counter that must not
// move with the odd iteration another process interrupted.
inline double Median(std::vector<double> values)
{
	if (values.empty())
		return 0;
	std::sort(values.begin(), values.end());
	const size_t middle = values.size() / 2;
	return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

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

// What a closing line judges: its text, and whether ours and the reference
// (medians, in the line's unit) meet it; no judge where no target is set, and
// the text then says why.
struct STarget
{
	std::string text;
	std::function<bool(double ours, double reference)> met;
};

inline std::string Format(const char *format, double value)
{
	char text[64];
	std::snprintf(text, sizeof(text), format, value);
	return text;
}

// Four significant digits, without an exponent for large values.
inline std::string Number(double value) { return Format(value >= 10000 ? "%.0f" : "%.4g", value); }

// Ours over the reference at most limit.
inline STarget RatioAtMost(double limit)
{
	return { "target ours / reference at most " + Format("%.2f", limit),
		[limit](double ours, double reference) { return reference > 0 && ours <= limit * reference; } };
}

// Ours under limit, in the line's unit.
inline STarget OursUnder(double limit, const char *unit)
{
	return { "target ours under " + Format("%g", limit) + " " + unit, [limit](double ours, double) { return ours < limit; } };
}

inline STarget NoTarget(const std::string &why) { return { "no target: " + why, nullptr }; }

// "<target text>: met" or ": MISSED"; the bare text where none is set.
inline std::string Judge(const STarget &target, double ours, double reference)
{
	return target.text + (!target.met ? "" : target.met(ours, reference) ? ": met" : ": MISSED");
}

// The one form of a closing line:
// "<what>: ours <x> <unit>, <reference> <y> <unit>, ours / reference = <r> (<target>: met)"
// where x and y are medians and r is computed from them.
inline void PrintComparison(const std::string &what, double ours, const std::string &reference, double referenceValue, const char *unit,
	const STarget &target)
{
	const double ratio = referenceValue > 0 ? ours / referenceValue : 0.0;
	std::printf("%s: ours %s %s, %s %s %s, ours / reference = %.3g (%s)\n", what.c_str(), Number(ours).c_str(), unit, reference.c_str(),
		Number(referenceValue).c_str(), unit, ratio, Judge(target, ours, referenceValue).c_str());
}

// The line of a benchmark that has no outside reference, saying why.
inline void PrintAlone(const std::string &what, double ours, const char *unit, const std::string &whyNoReference, const STarget &target)
{
	std::printf("%s: ours %s %s, no reference: %s (%s)\n", what.c_str(), Number(ours).c_str(), unit, whyNoReference.c_str(),
		Judge(target, ours, 0).c_str());
}

// The same line for two kept results' median real times, in milliseconds;
// a missing result is said so rather than left out.
inline void PrintComparison(const std::string &what, const SResult *ours, const std::string &reference, const SResult *referenceResult,
	const STarget &target)
{
	if (ours == nullptr || referenceResult == nullptr)
		std::printf("%s: not run\n", what.c_str());
	else
		PrintComparison(what, ours->realMs, reference, referenceResult->realMs, "ms", target);
}
} // namespace NBenchSummary
