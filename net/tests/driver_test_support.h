#pragma once
// Drivers on loopback for tests: sockets on ports the system picks, a host
// whose only address is 127.0.0.1, passes given by hand with simulated
// seconds, and the events a driver queued.
#include <cstring>
#include <string>
#include <vector>

#include "fileio/data_stream.h"
#include "net/datagrams.h"
#include "net/links_manager.h"
#include "net/net_driver.h"
#include "platform/clock.h"
#include "platform/sockets/host_addresses.h"

namespace NNetTest
{
using namespace NNet;

const uint32_t LOOPBACK = NPlatform::MakeIPv4(127, 0, 0, 1);
const int32_t GAME_VERSION = 0x0105;
// Simulated seconds per pass.
const float PASS_SECONDS = 0.05f;

inline SSocketAddress LoopbackOf(ILinksManager *links)
{
	SLocalAddresses local;
	links->GetLocalAddresses(&local);
	return NPlatform::MakeSocketAddress(LOOPBACK, local.nPort);
}

struct SEventRecord
{
	int nKind = 0;
	int nClientId = 0;
	std::vector<int> recipients;
	std::string data;
};

// Every event the driver has queued so far, oldest first.
inline std::vector<SEventRecord> TakeEvents(IDriver &driver)
{
	std::vector<SEventRecord> taken;
	SEventRecord record;
	nstl::vector<int> recipients;
	CMemoryStream data;
	while (driver.ReceiveEvent(&record.nKind, &record.nClientId, &recipients, &data))
	{
		record.recipients.assign(recipients.begin(), recipients.end());
		record.data.assign(data.GetBuffer(), data.GetBuffer() + data.GetSize());
		taken.push_back(record);
	}
	return taken;
}

inline CMemoryStream MakeStream(const std::string &text)
{
	CMemoryStream stream;
	if (!text.empty())
		stream.Write(text.data(), static_cast<int>(text.size()));
	return stream;
}

// A driver on its own loopback socket, passes given by the test.
struct STestDriver
{
	CObj<CNetDriver> driver;
	CPtr<ILinksManager> links;
	SSocketAddress address;

	explicit STestDriver(int32_t version = GAME_VERSION, bool isClient = false, int port = -1)
	{
		driver = CreateNetDriver(SNetDriverParams(), true);
		links = CreateLinksManagerOnFreePort();
		address = LoopbackOf(links);
		driver->StartWithoutWorker(version, port < 0 ? address.nPort : port, isClient, links);
	}
	void Pass(float dt = PASS_SECONDS) { driver->Pass(dt); }
};

// Gives each driver passes until done() or the pass limit; true when done.
template <class TDone> bool PumpUntil(std::vector<STestDriver *> drivers, TDone done, int maxPasses = 400)
{
	for (int pass = 0; pass < maxPasses; ++pass)
	{
		if (done())
			return true;
		for (STestDriver *d : drivers)
			d->Pass();
	}
	return done();
}

// Every datagram waiting on a plain socket, as byte strings.
inline std::vector<std::string> Drain(ILinksManager &links, std::vector<SSocketAddress> *sources = nullptr)
{
	std::vector<std::string> datagrams;
	CMemoryStream stream;
	SSocketAddress from;
	while (links.Receive(&from, stream))
	{
		datagrams.emplace_back(stream.GetBuffer(), stream.GetBuffer() + stream.GetSize());
		if (sources != nullptr)
			sources->push_back(from);
	}
	return datagrams;
}

inline void SendBytes(ILinksManager &links, const SSocketAddress &to, const std::string &bytes)
{
	CMemoryStream stream = MakeStream(bytes);
	links.Send(to, stream);
}

inline std::string Bytes(CMemoryStream &stream) { return std::string(stream.GetBuffer(), stream.GetBuffer() + stream.GetSize()); }
} // namespace NNetTest
