// Fuzz target: the bytes as datagrams arriving at a network driver, taken by
// the driver's real receive pass (peer packets with the reliable channel and
// acknowledgements, group messages, the join handshake, address probes, leave
// and drop notices, game searches and adverts). The driver's links manager
// is an in-memory one that hands it the input's datagrams and drops what it
// sends. Time is a fake clock, so every input meets the same driver.
//
// Input: one mode byte, then records of a control byte, a 16-bit
// little-endian length and that many bytes (one datagram each).
//   mode bit 0: 0 a host with client 1 admitted (the datagrams come to the
//               host), 1 a client that asked the host to admit it (the
//               datagrams come to the client)
//   control bit 0: sent by the other machine (0) or by a stranger (1)
//   control bit 1: the driver takes a pass after this datagram, of
//                  0.05 s << (bits 2..4) seconds
// After the last record the driver takes one more pass; its events are taken.
//
// Seeds (fuzz/seeds/net_datagrams): the datagrams a host driver and a client
// driver sent each other in a game over the in-memory network (join, the
// group's introduction, game messages both ways, acknowledgements, address
// probes, leave notices), as each side received them.
#include <algorithm>
#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

#include "fileio/data_stream.h"
#include "net/datagrams.h"
#include "net/links_manager.h"
#include "net/multiplayer.h"
#include "net/net_driver.h"
#include "platform/clock.h"
#include "transport/command_factory.h"

namespace
{
using namespace NNet;

constexpr float PASS_SECONDS = 0.05f;
constexpr int MAX_RECORDS = 128;
constexpr int MAX_PASSES = 32;
constexpr uint32_t START_TICK = 1000;
// Time before the drivers are made: the game key is read from the clock.
constexpr uint32_t WARM_UP_MS = 1234;

const SSocketAddress HOST_ADDRESS = NPlatform::MakeSocketAddress(NPlatform::MakeIPv4(127, 0, 0, 1), NET_GAME_PORT);
const SSocketAddress CLIENT_ADDRESS = NPlatform::MakeSocketAddress(NPlatform::MakeIPv4(127, 0, 0, 2), 40000);
const SSocketAddress STRANGER_ADDRESS = NPlatform::MakeSocketAddress(NPlatform::MakeIPv4(127, 0, 0, 3), 40001);

SLocalAddresses Reported(const SSocketAddress &address)
{
	SLocalAddresses local;
	local.nPort = address.nPort;
	local.addresses[0] = address.nAddress;
	return local;
}

// The links of the driver under test: datagrams wait until its receive pass
// takes them; what it sends goes nowhere.
class CInputLinks : public ILinksManager
{
	OBJECT_NOCOPY_METHODS(CInputLinks);

public:
	CInputLinks() = default;
	explicit CInputLinks(const SSocketAddress &own) : reported(Reported(own)) {}

	void Post(const SSocketAddress &source, const uint8_t *bytes, int size)
	{
		waiting.emplace_back(source, std::vector<uint8_t>(bytes, bytes + size));
	}

	bool MakeAddress(SSocketAddress *address, int port) override
	{
		*address = NPlatform::MakeSocketAddress(BROADCAST, port);
		return true;
	}
	bool IsLocalAddress(const SSocketAddress &address) override
	{
		return IsAddressInNetwork(NPlatform::MakeSocketAddress(BROADCAST, 0), address);
	}
	bool Send(const SSocketAddress &, CMemoryStream &) override { return true; }
	bool Receive(SSocketAddress *source, CMemoryStream &stream) override
	{
		if (waiting.empty())
			return false;
		const std::vector<uint8_t> &bytes = waiting.front().second;
		*source = waiting.front().first;
		stream.SetSizeKeepContents(0);
		if (!bytes.empty())
			stream.Write(bytes.data(), int(bytes.size()));
		stream.Seek(0);
		waiting.pop_front();
		return true;
	}
	bool GetLocalAddresses(SLocalAddresses *addresses) override
	{
		*addresses = reported;
		return true;
	}
	bool AcceptAddress(const SSocketAddress &) override { return true; }

private:
	static constexpr uint32_t BROADCAST = 0x7FFFFFFF; // 127.255.255.255
	SLocalAddresses reported;
	std::deque<std::pair<SSocketAddress, std::vector<uint8_t>>> waiting;
};

// The driver under test on its links, the other machine's and a stranger's
// addresses, and the fake clock the driver reads.
class CDatagramScene
{
public:
	explicit CDatagramScene(bool client) : bClient(client)
	{
		previousClock = NPlatform::SetClock(&clock);
		clock.AdvanceMs(WARM_UP_MS);
		links = new CInputLinks(bClient ? CLIENT_ADDRESS : HOST_ADDRESS);
		driver = CreateNetDriver(SNetDriverParams(), true);
		CMemoryStream empty;
		if (bClient)
		{
			driver->StartWithoutWorker(GetNetGameVersion(), NET_GAME_PORT, true, links);
			driver->Connect(HOST_ADDRESS, empty);
		}
		else
		{
			driver->StartWithoutWorker(GetNetGameVersion(), NET_GAME_PORT, false, links);
			driver->Host();
			driver->EnableJoins();
			// Client 1's join request, as its driver writes it at this moment.
			CMemoryStream request;
			WriteJoinRequest(request, GetNetGameVersion(), int32_t(NPlatform::GetTickCountMs()), Reported(CLIENT_ADDRESS),
				empty);
			links->Post(CLIENT_ADDRESS, reinterpret_cast<const uint8_t *>(request.GetBuffer()), request.GetSize());
		}
		Pass(PASS_SECONDS);
	}
	~CDatagramScene()
	{
		driver = nullptr;
		NPlatform::SetClock(previousClock);
	}
	CDatagramScene(const CDatagramScene &) = delete;
	CDatagramScene &operator=(const CDatagramScene &) = delete;

	void Pass(float seconds)
	{
		driver->Pass(seconds);
		clock.AdvanceNs(uint64_t(double(seconds) * 1e9));
	}
	void Deliver(bool fromStranger, const uint8_t *bytes, int size)
	{
		links->Post(fromStranger ? STRANGER_ADDRESS : bClient ? HOST_ADDRESS : CLIENT_ADDRESS, bytes, size);
	}
	// What the game would take and ask after the pass.
	void TakeEvents()
	{
		int kind = 0;
		int clientId = 0;
		nstl::vector<int> recipients;
		CMemoryStream data;
		while (driver->ReceiveEvent(&kind, &clientId, &recipients, &data))
		{
		}
		for (int id = 0; id < 3; ++id)
		{
			driver->GetClientName(id);
			driver->GetClientPing(id);
		}
	}

private:
	NPlatform::CFakeClock clock{3000000000ull, START_TICK};
	NPlatform::IClock *previousClock = nullptr;
	CObj<CInputLinks> links;
	CObj<CNetDriver> driver;
	bool bClient;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	if (size < 1)
		return 0;
	CDatagramScene scene((data[0] & 1) != 0);
	size_t at = 1;
	int passes = 0;
	for (int records = 0; records < MAX_RECORDS && at + 3 <= size; ++records)
	{
		const uint8_t control = data[at];
		const size_t length = std::min<size_t>({size_t(data[at + 1] | data[at + 2] << 8), size - at - 3,
			size_t(MAX_DATAGRAM_BYTES)});
		at += 3;
		scene.Deliver((control & 1) != 0, data + at, int(length));
		at += length;
		if ((control & 2) != 0 && passes < MAX_PASSES)
		{
			scene.Pass(PASS_SECONDS * float(1 << ((control >> 2) & 7)));
			++passes;
		}
	}
	scene.Pass(PASS_SECONDS);
	scene.TakeEvents();
	return 0;
}
