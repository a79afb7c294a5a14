// UTF-8 decoding and encoding of mixed text, against glibc's iconv doing the
// same conversion in the same run. The closing lines give both times from
// the medians of the repetitions and our time over iconv's.
#include "misc/string_utils.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <iconv.h>
#include <string>

#include "bench/median_summary.h"

namespace
{
// Appends whole units, so no multi-byte character is cut at the end. A unit is 39 bytes, so the
// loop stops after 1681 of them, at 65559 bytes.
std::string MakeUtf8Text()
{
	// Latin, accented, CJK and a supplementary-plane character.
	const std::string unit = "Castle of the Sun: caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80 | ";
	std::string text;
	while (text.size() < 64 * 1024)
		text += unit;
	return text;
}

// Seconds for one conversion with iconv.
double IconvSeconds(iconv_t cd, const std::string &in, std::string &scratch)
{
	// Four times the input is ample in both directions: UTF-8 to UTF-16 at most doubles the bytes,
	// and UTF-16 to UTF-8 grows them by at most half. Sizing comes before the clock starts, so
	// allocation is not charged to iconv.
	scratch.resize(in.size() * 4 + 16);
	const auto start = std::chrono::steady_clock::now();
	// iconv takes a non-const source pointer but only reads through it. It advances both pointers
	// and lowers both counts, so they are set anew for each conversion.
	char *src = const_cast<char *>(in.data());
	size_t srcLeft = in.size();
	char *dst = scratch.data();
	size_t dstLeft = scratch.size();
	// The descriptor is reused by every iteration; this call puts it back in its initial state.
	iconv(cd, nullptr, nullptr, nullptr, nullptr);
	iconv(cd, &src, &srcLeft, &dst, &dstLeft);
	benchmark::DoNotOptimize(dst);
	return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The encoding names come in iconv_open's order, target first. The input must hold the same text
// that ours converts, as bytes in the source encoding.
template <class TOurs>
void Compare(benchmark::State &state, const char *to, const char *from, const std::string &input, TOurs ours)
{
	iconv_t cd = iconv_open(to, from);
	std::string scratch;
	double oursTotal = 0, iconvTotal = 0;
	for (auto _ : state)
	{
		const auto start = std::chrono::steady_clock::now();
		ours();
		oursTotal += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
		// The iconv run is kept out of the benchmark's own clock, so the table's time and
		// throughput describe our conversion alone.
		state.PauseTiming();
		iconvTotal += IconvSeconds(cd, input, scratch);
		state.ResumeTiming();
	}
	iconv_close(cd);
	state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input.size()));
	state.counters["ours_ms"] = oursTotal * 1000 / double(state.iterations());
	state.counters["iconv_ms"] = iconvTotal * 1000 / double(state.iterations());
}

void BM_FromUtf8(benchmark::State &state)
{
	const std::string text = MakeUtf8Text();
	const nstl::string narrow(text.data(), text.size());
	nstl::wstring wide;
	// Naming the byte order makes iconv write plain UTF-16 without a byte order mark.
	Compare(state, "UTF-16LE", "UTF-8", text, [&] {
		NStr::FromUtf8(wide, narrow);
		benchmark::DoNotOptimize(wide.data());
	});
}
BENCHMARK(BM_FromUtf8)->Repetitions(5);

void BM_ToUtf8(benchmark::State &state)
{
	const std::string text = MakeUtf8Text();
	nstl::wstring wide;
	NStr::FromUtf8(wide, nstl::string(text.data(), text.size()));
	// iconv needs bytes, so each 16-bit unit counts as two. They are copied in memory order, which
	// matches UTF-16LE on a little-endian machine.
	const std::string wideBytes(reinterpret_cast<const char *>(wide.data()), wide.size() * 2);
	nstl::string narrow;
	Compare(state, "UTF-8", "UTF-16LE", wideBytes, [&] {
		NStr::ToUtf8(narrow, wide);
		benchmark::DoNotOptimize(narrow.data());
	});
}
BENCHMARK(BM_ToUtf8)->Repetitions(5);
} // namespace

int main(int argc, char **argv)
{
	benchmark::Initialize(&argc, argv);
	NBenchSummary::CMedianReporter summary;
	benchmark::RunSpecifiedBenchmarks(&summary);
	benchmark::Shutdown();
	const NBenchSummary::STarget target = NBenchSummary::NoTarget("none was set with the string utilities");
	// The bare name is enough as a prefix, although the registered name continues with the
	// repetition count. Character 3 is the first after "BM_", F or T, and picks the text.
	for (const char *name : { "BM_FromUtf8", "BM_ToUtf8" })
		if (const NBenchSummary::SResult *result = summary.Find(name))
			NBenchSummary::PrintComparison(std::string(name[3] == 'F' ? "64 KB of UTF-8 to UTF-16" : "64 KB of UTF-16 to UTF-8"),
				result->Counter("ours_ms"), "glibc iconv", result->Counter("iconv_ms"), "ms", target);
	return 0;
}
