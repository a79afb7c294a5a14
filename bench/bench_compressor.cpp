// The chunk compressor against zlib at level 1 (compress2 / uncompress) on the
// same text and binary buffers of 64 KB, 1 MB and 16 MB, in the same run.
// Each iteration times ours and zlib's in turn, in processor time of the
// thread; the counters are medians over the iterations: "ours_ms", "zlib_ms",
// "time_ratio" (our median over zlib's), "ours_size" and "zlib_size"
// (compressed size over original size). Targets: compressing at least as
// fast as zlib level 1, decompressing at least twice as fast as inflate; the
// closing lines give each ratio against its target.
#include "fileio/chunk_compressor.h"
#include "fileio/data_stream.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include "bench/median_summary.h"

namespace
{
using TBytes = std::vector<uint8_t>;

// Sizes of the inputs, each a prefix of the largest.
const int SIZES[] = {64 << 10, 1 << 20, 16 << 20};
const int DATA_SIZE = 16 << 20;
constexpr double COMPRESS_TARGET = 1.0;
constexpr double DECOMPRESS_TARGET = 0.5;

// Text in the manner of configuration files, logs and mark-up.
TBytes MakeText()
{
	static const char *const words[] = {"the ", "hero ", "moves ", "across ", "a ", "map ", "of ", "towns, ",
		"mines ", "and ", "dwellings.\n", "Gold ", "Wood ", "<army slot=\"3\" count=\"", "\"/>\n", "setvar ",
		"gfx_quality = ", "bind ", "ctrl+s ", "\"save\"\n", "creature ", "level ", "castle ", "week ", "day "};
	std::mt19937 random(1);
	TBytes data;
	while (data.size() < DATA_SIZE)
	{
		for (const char *w = words[random() % std::size(words)]; *w; ++w)
			data.push_back(static_cast<uint8_t>(*w));
		if (random() % 4 == 0)
			for (char c : std::to_string(random() % 5000))
				data.push_back(static_cast<uint8_t>(c));
	}
	data.resize(DATA_SIZE);
	return data;
}

// Serialized game state: chunk headers, ids, small counters, floats and some noise.
TBytes MakeBinary()
{
	std::mt19937 random(2);
	std::normal_distribution<float> position(0.0f, 40.0f);
	TBytes data;
	auto put = [&data](const void *p, size_t n) {
		const uint8_t *b = static_cast<const uint8_t *>(p);
		data.insert(data.end(), b, b + n);
	};
	for (uint32_t id = 1; data.size() < DATA_SIZE; ++id)
	{
		const uint8_t header[2] = {1, 2 * 28};
		put(header, 2);
		put(&id, 4);
		const uint32_t classId = 0x1000 + random() % 12;
		put(&classId, 4);
		const float xyz[3] = {position(random), position(random), 0.0f};
		put(xyz, sizeof(xyz));
		const uint16_t counts[4] = {uint16_t(random() % 8), 0, uint16_t(random() % 100), 1};
		put(counts, sizeof(counts));
		const uint32_t flags = random() % 3 == 0 ? random() : 0;
		put(&flags, 4);
	}
	data.resize(DATA_SIZE);
	return data;
}

// The first `size` bytes of the text (kind 0) or binary (kind 1) input.
TBytes Data(int kind, int size)
{
	static const TBytes text = MakeText();
	static const TBytes binary = MakeBinary();
	const TBytes &all = kind == 0 ? text : binary;
	return TBytes(all.begin(), all.begin() + size);
}

// Processor time of the calling thread.
double ThreadSeconds()
{
	timespec now{};
	clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
	return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

CMemoryStream ToStream(const TBytes &data)
{
	CMemoryStream s;
	s.Write(data.data(), static_cast<int>(data.size()));
	s.Seek(0);
	return s;
}

void SetTimes(benchmark::State &state, const std::vector<double> &ours, const std::vector<double> &zlib)
{
	state.counters["ours_ms"] = NBenchSummary::Median(ours) * 1000;
	state.counters["zlib_ms"] = NBenchSummary::Median(zlib) * 1000;
	state.counters["time_ratio"] = NBenchSummary::Median(zlib) > 0 ? NBenchSummary::Median(ours) / NBenchSummary::Median(zlib) : 0;
}

void BM_Compress(benchmark::State &state)
{
	const TBytes data = Data(int(state.range(0)), int(state.range(1)));
	CMemoryStream source = ToStream(data);
	CMemoryStream target;
	TBytes zipped(compressBound(data.size()));
	uLongf zippedSize = zipped.size();
	// One untimed run each first: both outputs are allocated and touched.
	CChunkCompressor().Compress(source, target);
	compress2(zipped.data(), &zippedSize, data.data(), data.size(), 1);
	std::vector<double> ours, zlib;
	for (auto _ : state)
	{
		target.SetSizeKeepContents(0);
		double start = ThreadSeconds();
		CChunkCompressor().Compress(source, target);
		ours.push_back(ThreadSeconds() - start);
		state.SetIterationTime(ours.back());

		zippedSize = zipped.size();
		start = ThreadSeconds();
		compress2(zipped.data(), &zippedSize, data.data(), data.size(), 1);
		zlib.push_back(ThreadSeconds() - start);
	}
	state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
	SetTimes(state, ours, zlib);
	state.counters["ours_size"] = double(target.GetPosition()) / double(data.size());
	state.counters["zlib_size"] = double(zippedSize) / double(data.size());
}

void BM_Decompress(benchmark::State &state)
{
	const TBytes data = Data(int(state.range(0)), int(state.range(1)));
	CMemoryStream source = ToStream(data);
	CMemoryStream packed;
	CChunkCompressor().Compress(source, packed);
	TBytes zipped(compressBound(data.size()));
	uLongf zippedSize = zipped.size();
	compress2(zipped.data(), &zippedSize, data.data(), data.size(), 1);
	TBytes unzipped(data.size());
	CMemoryStream target;
	// One untimed run each first: both outputs are allocated and touched.
	packed.Seek(0);
	CChunkCompressor().Decompress(packed, target);
	uLongf unzippedSize = unzipped.size();
	uncompress(unzipped.data(), &unzippedSize, zipped.data(), zippedSize);
	std::vector<double> ours, zlib;
	for (auto _ : state)
	{
		packed.Seek(0);
		target.SetSizeKeepContents(0);
		double start = ThreadSeconds();
		CChunkCompressor().Decompress(packed, target);
		ours.push_back(ThreadSeconds() - start);
		state.SetIterationTime(ours.back());

		uLongf size = unzipped.size();
		start = ThreadSeconds();
		uncompress(unzipped.data(), &size, zipped.data(), zippedSize);
		zlib.push_back(ThreadSeconds() - start);
		benchmark::DoNotOptimize(unzipped.data());
	}
	if (target.GetSize() != static_cast<int>(data.size()) || !std::equal(data.begin(), data.end(), reinterpret_cast<const uint8_t *>(target.GetBuffer())))
		state.SkipWithError("round trip failed");
	state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
	SetTimes(state, ours, zlib);
	state.counters["ours_size"] = double(packed.GetSize()) / double(data.size());
	state.counters["zlib_size"] = double(zippedSize) / double(data.size());
}

void Inputs(benchmark::internal::Benchmark *benchmark)
{
	benchmark->ArgNames({"binary", "bytes"});
	for (int kind = 0; kind < 2; ++kind)
		for (int size : SIZES)
			benchmark->Args({kind, size});
}
BENCHMARK(BM_Compress)->Apply(Inputs)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Decompress)->Apply(Inputs)->UseManualTime()->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char **argv)
{
	benchmark::Initialize(&argc, argv);
	NBenchSummary::CMedianReporter summary;
	benchmark::RunSpecifiedBenchmarks(&summary);
	benchmark::Shutdown();
	for (const char *what : {"Compress", "Decompress"})
	{
		const double target = what[0] == 'C' ? COMPRESS_TARGET : DECOMPRESS_TARGET;
		for (int kind = 0; kind < 2; ++kind)
			for (int size : SIZES)
			{
				const std::string name = std::string("BM_") + what + "/binary:" + std::to_string(kind) + "/bytes:" + std::to_string(size) + "/";
				const NBenchSummary::SResult *result = summary.Find(name);
				if (result == nullptr)
					continue;
				const double ratio = result->Counter("time_ratio");
				std::printf("%-10s %-6s %8d KB: ours %.3f ms, zlib %.3f ms, ours / zlib = %.3f (target at most %.1f: %s)\n", what,
					kind == 0 ? "text" : "binary", size >> 10, result->Counter("ours_ms"), result->Counter("zlib_ms"), ratio, target,
					ratio <= target ? "met" : "missed");
			}
	}
	return 0;
}
