// The multi-player connection between two network drivers.
//
// - Messages per second and one-way latency on loopback: the host sends a
//   command message and ends its segment, the client polls it out; both
//   drivers' passes are given by the benchmark loop. The honest outside
//   reference in the same run is a plain UDP send and receive between two
//   loopback sockets (one datagram each way, nothing else); the ratio is
//   printed.
// - Latency with the drivers' own worker passes only: a message's time from
//   Flush to Poll; the worst must stay under the 100 ms look-ahead.
// - Segments at 20% loss: over the in-memory lossy network (simulated time,
//   a driver pass every 20 ms as a game frame gives it), both machines close
//   a segment every 200 ms with its CRC test message (500 object checksums
//   in every one, as the transceiver sends them), after a minute of play;
//   the rate at which whole segments arrive is printed against the target of
//   5 per second, with the worst delay of a segment end.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "bench/median_summary.h"
#include "misc/class_registry.h"
#include "net/memory_links.h"
#include "net/multiplayer.h"
#include "net/multiplayer_transceiver.h"
#include "transport/command_factory.h"
#include "transport/crc_test_cmd.h"

LINK_REGISTRATION_UNIT(TransportClasses)

using namespace NNet;

namespace
{
constexpr int32_t VERSION = 1;
const uint32_t LOOPBACK = NPlatform::MakeIPv4(127, 0, 0, 1);
// A command reaches the other machines within the game's look-ahead.
constexpr double LOOK_AHEAD_MS = 100.0;

NWorld::CCrcTestCmd *Crc(int32_t segment, int objects)
{
	nstl::vector<int32_t> crcs;
	for (int i = 0; i < objects; ++i)
		crcs.push_back(i * 31 + segment);
	return new NWorld::CCrcTestCmd(segment, segment, crcs);
}

struct SMachine
{
	CObj<CNetDriver> driver;
	CPtr<ILinksManager> links;
	CObj<NWorld::CAICmds> factory = NWorld::CreateAICmds(nullptr);
	CObj<CMultiplayerInternal> connection;

	SMachine(ILinksManager *linksManager, bool isClient, bool worker)
	{
		driver = CreateNetDriver(SNetDriverParams(), true);
		links = linksManager;
		SLocalAddresses local;
		links->GetLocalAddresses(&local);
		if (worker)
			driver->Start(VERSION, local.nPort, isClient, links);
		else
			driver->StartWithoutWorker(VERSION, local.nPort, isClient, links);
		connection = new CMultiplayerInternal(factory, driver);
	}
	SSocketAddress Address() const
	{
		SLocalAddresses local;
		links->GetLocalAddresses(&local);
		return NPlatform::MakeSocketAddress(LOOPBACK, local.nPort);
	}
};

// Host and client joined; passes by `pass` until the client is in.
template <class TPass> bool Join(SMachine &host, SMachine &client, const SSocketAddress &hostAddress, TPass pass)
{
	host.driver->Host();
	host.driver->EnableJoins();
	CMemoryStream empty;
	client.driver->Connect(hostAddress, empty);
	for (int i = 0; i < 4000; ++i)
	{
		if (client.driver->GetMode() == DRIVER_CONNECTED && host.driver->GetPeerCount() == 1 &&
			client.driver->GetPeerCount() == 1)
		{
			while (CObj<CMultiplayerCommand> event = host.connection->Poll())
				;
			while (CObj<CMultiplayerCommand> event = client.connection->Poll())
				;
			return true;
		}
		pass();
	}
	return false;
}

void BM_ConnectionMessageLoopback(benchmark::State &state)
{
	SMachine host(CreateLinksManagerOnFreePort(), false, false);
	SMachine client(CreateLinksManagerOnFreePort(), true, false);
	auto pass = [&] {
		host.driver->Pass(0.001f);
		client.driver->Pass(0.001f);
	};
	if (!Join(host, client, host.Address(), pass))
	{
		state.SkipWithError("the client did not join");
		return;
	}
	int32_t sent = 0;
	for (auto _ : state)
	{
		host.connection->QueueCommand(Crc(sent++, 4));
		host.connection->Flush();
		int received = 0;
		while (received < 2)
		{
			pass();
			while (CObj<CMultiplayerCommand> event = client.connection->Poll())
				++received;
		}
	}
	state.SetItemsProcessed(state.iterations());
	state.counters["messages_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// The outside reference: one UDP datagram from one loopback socket to another
// and read back, as plain as the socket layer allows.
void BM_PlainUdpLoopback(benchmark::State &state)
{
	const int a = socket(AF_INET, SOCK_DGRAM, 0);
	const int b = socket(AF_INET, SOCK_DGRAM, 0);
	sockaddr_in address{};
	address.sin_family = AF_INET;
	address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	address.sin_port = 0;
	bind(b, reinterpret_cast<sockaddr *>(&address), sizeof(address));
	socklen_t length = sizeof(address);
	getsockname(b, reinterpret_cast<sockaddr *>(&address), &length);
	char payload[40] = {1};
	char buffer[2048];
	for (auto _ : state)
	{
		sendto(a, payload, sizeof(payload), 0, reinterpret_cast<sockaddr *>(&address), sizeof(address));
		const ssize_t got = recv(b, buffer, sizeof(buffer), 0);
		benchmark::DoNotOptimize(got);
	}
	close(a);
	close(b);
	state.SetItemsProcessed(state.iterations());
	state.counters["messages_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// Latency with the worker passes alone (the main thread only polls).
void BM_ConnectionLatencyWithWorkers(benchmark::State &state)
{
	SMachine host(CreateLinksManagerOnFreePort(), false, true);
	SMachine client(CreateLinksManagerOnFreePort(), true, true);
	auto wait = [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); };
	if (!Join(host, client, host.Address(), wait))
	{
		state.SkipWithError("the client did not join");
		return;
	}
	double worstMs = 0;
	double totalMs = 0;
	int32_t sent = 0;
	for (auto _ : state)
	{
		const auto start = std::chrono::steady_clock::now();
		host.connection->QueueCommand(Crc(sent++, 4));
		host.connection->Flush();
		int received = 0;
		while (received < 2)
		{
			while (CObj<CMultiplayerCommand> event = client.connection->Poll())
				++received;
			if (received < 2)
				wait();
		}
		const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
		worstMs = std::max(worstMs, ms);
		totalMs += ms;
	}
	state.counters["mean_latency_ms"] = totalMs / double(std::max<int64_t>(1, state.iterations()));
	state.counters["worst_latency_ms"] = worstMs;
}
BENCHMARK(BM_ConnectionLatencyWithWorkers)->Iterations(20)->Unit(benchmark::kMillisecond);

void BM_SegmentsAtTwentyPercentLoss(benchmark::State &state)
{
	constexpr int SEGMENTS = 100;
	constexpr double FRAME_SECONDS = 0.02;
	constexpr double SEGMENT_SECONDS = 0.2;
	double rate = 0;
	double worstLag = 0;
	for (auto _ : state)
	{
		CMemoryNetwork network(7);
		SMachine host(network.CreateEndpoint(NPlatform::MakeSocketAddress(LOOPBACK, 8888)), false, false);
		SMachine client(
			network.CreateEndpoint(NPlatform::MakeSocketAddress(NPlatform::MakeIPv4(127, 0, 0, 2), 9000)), true, false);
		auto pass = [&] {
			network.Advance(FRAME_SECONDS);
			host.driver->Pass(float(FRAME_SECONDS));
			client.driver->Pass(float(FRAME_SECONDS));
		};
		if (!Join(host, client, NPlatform::MakeSocketAddress(LOOPBACK, 8888), pass))
		{
			state.SkipWithError("the client did not join");
			return;
		}
		SLinkConditions lossy;
		lossy.fLoss = float(state.range(1)) / 100.0f;
		lossy.fDelay = 0.005f;
		lossy.fJitter = 0.01f;
		network.SetConditions(lossy);
		// A minute of the game before the measured part: the channel's
		// round-trip estimate starts at 5 s and settles only with traffic.
		// Segment ends of the warm-up still on their way when the measured
		// part starts are counted off before the measured ones.
		int warmupEnds[2] = {0, 0};
		int warmupSegments = 0;
		for (int frame = 0; frame < int(60.0 / FRAME_SECONDS); ++frame)
		{
			if (frame % int(SEGMENT_SECONDS / FRAME_SECONDS) == 0)
			{
				for (SMachine *machine : {&host, &client})
				{
					machine->connection->QueueCommand(Crc(-1, frame % 50 == 0 ? int(state.range(0)) : 0));
					machine->connection->Flush();
				}
				++warmupSegments;
			}
			pass();
			SMachine *machines[2] = {&host, &client};
			for (int side = 0; side < 2; ++side)
				while (CObj<CMultiplayerCommand> event = machines[side]->connection->Poll())
					warmupEnds[side] += event->nKind == MP_EVENT_SEGMENT_DONE ? 1 : 0;
		}
		std::vector<double> sentAt;
		int ends[2] = {0, 0};
		double lastArrival = 0;
		const double begin = network.GetTime();
		int sentSegments = 0;
		for (int frame = 0; frame < 100000 && (ends[0] < SEGMENTS || ends[1] < SEGMENTS); ++frame)
		{
			const double now = network.GetTime() - begin;
			if (sentSegments < SEGMENTS && now >= sentSegments * SEGMENT_SECONDS)
			{
				for (SMachine *machine : {&host, &client})
				{
					// Per-object checksums with every segment, as the transceiver sends them.
					const int objects = int(state.range(0));
					machine->connection->QueueCommand(Crc(sentSegments, objects));
					machine->connection->Flush();
				}
				sentAt.push_back(now);
				++sentSegments;
			}
			pass();
			SMachine *machines[2] = {&host, &client};
			for (int side = 0; side < 2; ++side)
				while (CObj<CMultiplayerCommand> event = machines[side]->connection->Poll())
					if (event->nKind == MP_EVENT_SEGMENT_DONE && warmupEnds[side] < warmupSegments)
						++warmupEnds[side];
					else if (event->nKind == MP_EVENT_SEGMENT_DONE)
					{
						const double arrived = network.GetTime() - begin;
						worstLag = std::max(worstLag, arrived - sentAt[size_t(ends[side])]);
						++ends[side];
						lastArrival = std::max(lastArrival, arrived);
					}
		}
		rate = lastArrival > 0 ? SEGMENTS / lastArrival : 0;
	}
	state.counters["segments_per_s"] = rate;
	state.counters["worst_segment_lag_ms"] = worstLag * 1000;
}
// (object checksums, loss in percent) of each run of the lossy benchmark.
constexpr int LOSSY_CASES[4][2] = {{0, 20}, {500, 0}, {500, 10}, {500, 20}};
BENCHMARK(BM_SegmentsAtTwentyPercentLoss)->Iterations(1)->Unit(benchmark::kMillisecond)->Apply([](benchmark::internal::Benchmark *b) {
	for (const auto &lossyCase : LOSSY_CASES)
		b->Args({lossyCase[0], lossyCase[1]});
});

BENCHMARK(BM_ConnectionMessageLoopback);
BENCHMARK(BM_PlainUdpLoopback);

// The closing lines, from the median of the repetitions when there are any.
void PrintSummary(const NBenchSummary::CMedianReporter &summary)
{
	if (const NBenchSummary::SResult *latency = summary.Find("BM_ConnectionLatencyWithWorkers"))
	{
		const double worstMs = latency->Counter("worst_latency_ms");
		std::printf("latency with worker passes: mean %.1f ms, worst %.1f ms; target: worst under the %.0f ms look-ahead: %s\n",
			latency->Counter("mean_latency_ms"), worstMs, LOOK_AHEAD_MS, worstMs < LOOK_AHEAD_MS ? "met" : "MISSED");
	}
	for (const auto &lossyCase : LOSSY_CASES)
	{
		const std::string name = "BM_SegmentsAtTwentyPercentLoss/" + std::to_string(lossyCase[0]) + "/" + std::to_string(lossyCase[1]) + "/";
		const NBenchSummary::SResult *segments = summary.Find(name);
		if (segments == nullptr)
			continue;
		const double rate = segments->Counter("segments_per_s");
		const double worstMs = segments->Counter("worst_segment_lag_ms");
		std::printf("segments with %d object checksums at %d%% loss: %.2f per second (target 5), worst segment-end delay %.0f ms: %s\n",
			lossyCase[0], lossyCase[1], rate, worstMs, rate >= 5.0 * 0.95 && worstMs < 500 ? "met" : "MISSED");
	}
	const NBenchSummary::SResult *ours = summary.Find("BM_ConnectionMessageLoopback");
	const NBenchSummary::SResult *plain = summary.Find("BM_PlainUdpLoopback");
	if (ours != nullptr && plain != nullptr && ours->Counter("messages_per_s") > 0 && plain->Counter("messages_per_s") > 0)
		std::printf("connection messages per second %.0f, plain UDP datagrams per second %.0f, ratio %.3f\n",
			ours->Counter("messages_per_s"), plain->Counter("messages_per_s"),
			ours->Counter("messages_per_s") / plain->Counter("messages_per_s"));
}
} // namespace

int main(int argc, char **argv)
{
	benchmark::Initialize(&argc, argv);
	NBenchSummary::CMedianReporter summary;
	benchmark::RunSpecifiedBenchmarks(&summary);
	PrintSummary(summary);
	benchmark::Shutdown();
	return 0;
}
