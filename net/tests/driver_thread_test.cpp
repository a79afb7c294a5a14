// Drivers with their worker threads on loopback: a host and two clients join,
// exchange broadcasts and direct messages while the workers and the game
// thread both run passes, and shut down cleanly; then a host and a client in
// two processes.
#include "net/net_driver.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include "driver_test_support.h"

using namespace NNet;
using namespace NNetTest;

namespace
{
// Upper bound of game-thread polls; each poll sleeps 2 ms. Not a timing
// assertion: on loopback everything arrives within a few worker passes.
const int MAX_POLLS = 5000;

struct SThreadedMachine
{
	CObj<CNetDriver> driver;
	CPtr<ILinksManager> links;
	SSocketAddress address;
	std::vector<SEventRecord> events;

	explicit SThreadedMachine(ILinksManager *linksManager, int gamePort, bool isClient)
	{
		driver = CreateNetDriver(SNetDriverParams(), true);
		links = linksManager;
		address = LoopbackOf(links);
		driver->Start(GAME_VERSION, gamePort, isClient, links);
	}
	// What the multi-player layer does each frame: a pass, then the events.
	void Poll()
	{
		driver->Tick();
		for (SEventRecord &e : TakeEvents(*driver))
			events.push_back(e);
	}
	int Count(int kind, int clientId = -1, const std::string &data = std::string()) const
	{
		int n = 0;
		for (const SEventRecord &e : events)
			n += e.nKind == kind && (clientId < 0 || e.nClientId == clientId) && (data.empty() || e.data == data);
		return n;
	}
};

template <class TDone> bool PollUntil(std::vector<SThreadedMachine *> machines, TDone done)
{
	for (int i = 0; i < MAX_POLLS; ++i)
	{
		for (SThreadedMachine *m : machines)
			m->Poll();
		if (done())
			return true;
		NPlatform::SleepMs(2);
	}
	return false;
}

class DriverThreads : public ::testing::Test
{
protected:
	NPlatform::CFixedHostAddresses hostAddresses{{LOOPBACK}};
	NPlatform::CScopedHostAddresses scope{&hostAddresses};
};
} // namespace

TEST_F(DriverThreads, HostAndTwoClientsExchangeMessagesAndShutDown)
{
	SThreadedMachine host(CreateLinksManagerOnFreePort(), 0, false);
	const int port = host.address.nPort;
	EXPECT_TRUE(host.driver->IsWorkerRunning());
	host.driver->Host();
	host.driver->EnableJoins();
	auto first = std::make_unique<SThreadedMachine>(CreateLinksManagerOnFreePort(), port, true);
	auto second = std::make_unique<SThreadedMachine>(CreateLinksManagerOnFreePort(), port, true);
	CMemoryStream empty;
	first->driver->Connect(host.address, empty);
	ASSERT_TRUE(PollUntil({&host, first.get()}, [&] { return first->Count(NET_EVENT_JOINED, 0) == 1; }));
	second->driver->Connect(host.address, empty);
	// Everybody meets everybody: the host introduces the clients to each other.
	ASSERT_TRUE(PollUntil({&host, first.get(), second.get()}, [&] {
		return host.Count(NET_EVENT_JOINED) == 2 && first->Count(NET_EVENT_JOINED) == 2 && second->Count(NET_EVENT_JOINED) == 2;
	}));
	EXPECT_EQ(first->driver->GetOwnId(), 1);
	EXPECT_EQ(second->driver->GetOwnId(), 2);
	EXPECT_EQ(first->Count(NET_EVENT_JOINED, 2), 1);
	EXPECT_EQ(second->Count(NET_EVENT_JOINED, 1), 1);

	CMemoryStream fromHost = MakeStream("from the host");
	CMemoryStream fromFirst = MakeStream("from the first client");
	CMemoryStream direct = MakeStream("just for the second");
	ASSERT_TRUE(host.driver->SendToAll(fromHost));
	ASSERT_TRUE(first->driver->SendToAll(fromFirst));
	ASSERT_TRUE(first->driver->SendTo(2, direct));
	ASSERT_TRUE(PollUntil({&host, first.get(), second.get()}, [&] {
		return first->Count(NET_EVENT_BROADCAST, 0, "from the host") == 1 && second->Count(NET_EVENT_BROADCAST, 0, "from the host") == 1 &&
			host.Count(NET_EVENT_BROADCAST, 1, "from the first client") == 1 &&
			second->Count(NET_EVENT_BROADCAST, 1, "from the first client") == 1 && second->Count(NET_EVENT_DIRECT, 1, "just for the second") == 1;
	}));
	// A broadcast of the first client reaches the second only after the host
	// has confirmed it (the host introduced them), and says so.
	for (const SEventRecord &e : second->events)
	{
		if (e.nKind == NET_EVENT_BROADCAST && e.nClientId == 1)
		{
			EXPECT_EQ(e.recipients, std::vector<int>{0});
		}
	}

	// The first client leaves: its driver stops its worker and tells the others.
	first.reset();
	ASSERT_TRUE(PollUntil({&host, second.get()}, [&] { return host.Count(NET_EVENT_LEFT, 1) == 1 && second->Count(NET_EVENT_LEFT, 1) == 1; }));
	EXPECT_EQ(host.driver->GetPeerCount(), 1);
	second.reset();
	ASSERT_TRUE(PollUntil({&host}, [&] { return host.Count(NET_EVENT_LEFT, 2) == 1; }));
	EXPECT_EQ(host.driver->GetPeerCount(), 0);
	EXPECT_EQ(host.Count(NET_EVENT_HOST_LEFT), 0);
}

TEST_F(DriverThreads, StartingAndDeletingWithoutAGameIsQuick)
{
	for (int i = 0; i < 20; ++i)
	{
		SThreadedMachine machine(CreateLinksManagerOnFreePort(), 0, true);
		EXPECT_TRUE(machine.driver->IsWorkerRunning());
		machine.Poll();
		EXPECT_EQ(machine.driver->GetMode(), DRIVER_SEARCHING);
	}
}

namespace
{
// The client process: joins, answers the host's broadcast with a direct
// message, leaves when the host says "bye". Returns the exit code.
int RunClient(int hostPort)
{
	// Unbound, as the game makes it: the system picks the port at the first send.
	SThreadedMachine client(CreateLinksManager(), hostPort, true);
	CMemoryStream empty;
	client.driver->Connect(NPlatform::MakeSocketAddress(LOOPBACK, hostPort), empty);
	if (!PollUntil({&client}, [&] { return client.Count(NET_EVENT_BROADCAST, 0, "ping") == 1; }))
		return 2;
	CMemoryStream pong = MakeStream("pong");
	if (!client.driver->SendTo(0, pong))
		return 3;
	if (!PollUntil({&client}, [&] { return client.Count(NET_EVENT_DIRECT, 0, "bye") == 1; }))
		return 4;
	return 0; // deleting the driver tells the host
}
} // namespace

TEST_F(DriverThreads, HostAndClientInTwoProcesses)
{
	// The host's socket exists before the fork so that the client knows its
	// port; no thread runs yet.
	CPtr<ILinksManager> hostLinks = CreateLinksManagerOnFreePort();
	ASSERT_TRUE(hostLinks);
	const int port = LoopbackOf(hostLinks).nPort;
	const pid_t pid = fork();
	ASSERT_GE(pid, 0);
	if (pid == 0)
	{
		hostLinks = nullptr; // the child keeps only its own socket
		_exit(RunClient(port));
	}
	bool ok = false;
	{
		SThreadedMachine host(hostLinks, 0, false);
		hostLinks = nullptr;
		host.driver->Host();
		ok = PollUntil({&host}, [&] { return host.Count(NET_EVENT_JOINED, 1) == 1; });
		EXPECT_TRUE(ok);
		CMemoryStream ping = MakeStream("ping");
		EXPECT_TRUE(host.driver->SendToAll(ping));
		ok = ok && PollUntil({&host}, [&] { return host.Count(NET_EVENT_DIRECT, 1, "pong") == 1; });
		EXPECT_TRUE(ok);
		CMemoryStream bye = MakeStream("bye");
		EXPECT_TRUE(host.driver->SendTo(1, bye));
		ok = ok && PollUntil({&host}, [&] { return host.Count(NET_EVENT_LEFT, 1) == 1; });
		EXPECT_TRUE(ok);
	}
	int status = -1;
	bool exited = false;
	for (int i = 0; i < MAX_POLLS && !exited; ++i)
	{
		exited = waitpid(pid, &status, WNOHANG) == pid;
		if (!exited)
			NPlatform::SleepMs(2);
	}
	if (!exited)
	{
		kill(pid, SIGKILL);
		waitpid(pid, &status, 0);
	}
	EXPECT_TRUE(exited);
	EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}
