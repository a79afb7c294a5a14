// The chunk compressor against zlib at level 1 (compress2 / uncompress) on the
// same 1 MB buffers, in the same run. Counters: "time_ratio" is our time over
// zlib's; "ours_size" and "zlib_size" are compressed size over original size.
#include "fileio/chunk_compressor.h"
#include "fileio/data_stream.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <random>
#include <vector>

namespace
{
using TBytes = std::vector<uint8_t>;
using TClock = std::chrono::steady_clock;

const int DATA_SIZE = 1 << 20;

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

const TBytes &Data(int kind)
{
	static const TBytes text = MakeText();
	static const TBytes binary = MakeBinary();
	return kind == 0 ? text : binary;
}

double Seconds(TClock::time_point start)
{
	return std::chrono::duration<double>(TClock::now() - start).count();
}

CMemoryStream ToStream(const TBytes &data)
{
	CMemoryStream s;
	s.Write(data.data(), static_cast<int>(data.size()));
	s.Seek(0);
	return s;
}

void BM_Compress(benchmark::State &state, int kind)
{
	const TBytes &data = Data(kind);
	CMemoryStream source = ToStream(data);
	CMemoryStream target;
	TBytes zipped(compressBound(data.size()));
	uLongf zippedSize = 0;
	double ours = 0, zlib = 0;
	for (auto _ : state)
	{
		target.SetSizeKeepContents(0);
		auto start = TClock::now();
		CChunkCompressor().Compress(source, target);
		ours += Seconds(start);

		state.PauseTiming();
		zippedSize = zipped.size();
		start = TClock::now();
		compress2(zipped.data(), &zippedSize, data.data(), data.size(), 1);
		zlib += Seconds(start);
		state.ResumeTiming();
	}
	state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
	state.counters["time_ratio"] = zlib > 0 ? ours / zlib : 0;
	state.counters["ours_size"] = double(target.GetPosition()) / data.size();
	state.counters["zlib_size"] = double(zippedSize) / data.size();
}
BENCHMARK_CAPTURE(BM_Compress, text, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Compress, binary, 1)->Unit(benchmark::kMillisecond);

void BM_Decompress(benchmark::State &state, int kind)
{
	const TBytes &data = Data(kind);
	CMemoryStream source = ToStream(data);
	CMemoryStream packed;
	CChunkCompressor().Compress(source, packed);
	TBytes zipped(compressBound(data.size()));
	uLongf zippedSize = zipped.size();
	compress2(zipped.data(), &zippedSize, data.data(), data.size(), 1);
	TBytes unzipped(data.size());
	CMemoryStream target;
	double ours = 0, zlib = 0;
	for (auto _ : state)
	{
		packed.Seek(0);
		target.SetSizeKeepContents(0);
		auto start = TClock::now();
		CChunkCompressor().Decompress(packed, target);
		ours += Seconds(start);

		state.PauseTiming();
		uLongf size = unzipped.size();
		start = TClock::now();
		uncompress(unzipped.data(), &size, zipped.data(), zippedSize);
		zlib += Seconds(start);
		benchmark::DoNotOptimize(unzipped.data());
		state.ResumeTiming();
	}
	if (target.GetSize() != static_cast<int>(data.size()) || !std::equal(data.begin(), data.end(), reinterpret_cast<const uint8_t *>(target.GetBuffer())))
		state.SkipWithError("round trip failed");
	state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
	state.counters["time_ratio"] = zlib > 0 ? ours / zlib : 0;
	state.counters["ours_size"] = double(packed.GetSize()) / data.size();
	state.counters["zlib_size"] = double(zippedSize) / data.size();
}
BENCHMARK_CAPTURE(BM_Decompress, text, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Decompress, binary, 1)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
