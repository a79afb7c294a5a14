// The reliable channel over real UDP sockets on loopback: two machines in one
// process, then in two processes. Ports are picked by the system.
#include "net/links_manager.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include "net_test_machine.h"
#include "platform/clock.h"
#include "platform/sockets/host_addresses.h"

using namespace NNet;
using namespace NNetTest;
using NPlatform::MakeIPv4;
using NPlatform::MakeSocketAddress;

namespace NUdpStreamTest
{
namespace
{
const uint32_t LOOPBACK = MakeIPv4(127, 0, 0, 1);
// Simulated seconds per pass: the trackers run on this, not on the wall clock.
const float PASS_SECONDS = 0.01f;
// Bounds the loops, so a stalled exchange fails instead of hanging: 20,000 passes are 200
// simulated seconds.
const int MAX_PASSES = 20000;

// Takes only the port from the reported addresses and pairs it with loopback.
SSocketAddress LoopbackOf(ILinksManager *links)
{
	SLocalAddresses local;
	links->GetLocalAddresses(&local);
	return MakeSocketAddress(LOOPBACK, local.nPort);
}

const char *const BYE = "bye";

bool IsBye(CMemoryStream &data) { return data.GetSize() == 3 && std::memcmp(data.GetBuffer(), BYE, 3) == 0; }

// The echoing side: sends back every direct message until "bye", then
// settles what is in flight. Returns the process exit code.
int RunEcho(CTestMachine &machine)
{
	// The message list keeps growing, so this index persists across passes and each message is
	// handled once.
	size_t handled = 0;
	bool bye = false;
	for (int pass = 0; pass < MAX_PASSES; ++pass)
	{
		machine.Pass(PASS_SECONDS);
		for (; handled < machine.messages.size(); ++handled)
		{
			SGroupEvent &e = machine.messages[handled];
			if (IsBye(e.data))
				bye = true;
			else
				machine.group.SendTo(e.nClientId, e.data);
		}
		SPeer *host = machine.FindPeer(0);
		// Leaving earlier could lose the last echoes: nothing may wait to be sent, and at most one
		// packet may be in flight.
		if (bye && host != nullptr && !host->channel.HasDataToSend() && host->tracker.GetInFlight() <= 1)
			return 0;
		NPlatform::SleepMs(1);
	}
	return 1;
}

class UdpStream : public ::testing::Test
{
protected:
	// Must stay declared before the scope, which takes its address; members are built in this
	// order and destroyed in reverse.
	NPlatform::CFixedHostAddresses host{{LOOPBACK}};
	NPlatform::CScopedHostAddresses scope{&host};

	static void Introduce(CTestMachine &a, CTestMachine &b)
	{
		a.AddMember(b.nOwnId, b.MakeRecord(LoopbackOf(b.links)));
		b.AddMember(a.nOwnId, a.MakeRecord(LoopbackOf(a.links)));
	}
};
} // namespace

TEST_F(UdpStream, TwoSocketsExchangeAStream)
{
	CTestMachine a(0, CreateLinksManagerOnFreePort());
	CTestMachine b(1, CreateLinksManagerOnFreePort());
	ASSERT_TRUE(a.links && b.links);
	Introduce(a, b);
	std::vector<CMemoryStream> sent[2];
	for (int i = 0; i < 60; ++i)
	{
		sent[0].push_back(MakePayload(1 + i * 97, i));
		a.group.SendTo(1, sent[0].back());
		// Lengths stay between 1 and 9,000 bytes, and the seeds from 100 up keep this side's
		// payloads distinct from the other's.
		sent[1].push_back(MakePayload(1 + (i * 331) % 9000, 100 + i));
		b.group.Broadcast(sent[1].back());
	}
	for (int pass = 0; pass < MAX_PASSES && (a.messages.size() < 60 || b.messages.size() < 60); ++pass)
	{
		a.Pass(PASS_SECONDS);
		b.Pass(PASS_SECONDS);
		if (pass % 8 == 7)
			NPlatform::SleepMs(1);
	}
	ASSERT_EQ(b.messages.size(), 60u);
	ASSERT_EQ(a.messages.size(), 60u);
	for (int i = 0; i < 60; ++i)
	{
		EXPECT_TRUE(SamePayload(b.messages[i].data, sent[0][i])) << i;
		EXPECT_EQ(b.messages[i].nKind, GROUP_EVENT_DIRECT);
		EXPECT_TRUE(SamePayload(a.messages[i].data, sent[1][i])) << i;
		EXPECT_EQ(a.messages[i].nKind, GROUP_EVENT_BROADCAST);
	}
	EXPECT_EQ(a.receiveResults[PEER_PACKET_WRONG_ADDRESS], 0);
}

TEST_F(UdpStream, TwoProcessesEchoAStream)
{
	CTestMachine parent(0, CreateLinksManagerOnFreePort());
	CTestMachine child(1, CreateLinksManagerOnFreePort());
	ASSERT_TRUE(parent.links && child.links);
	Introduce(parent, child);
	// Forking after the introduction means each process already knows the other's port, with
	// nothing to exchange.
	const pid_t pid = fork();
	ASSERT_GE(pid, 0);
	if (pid == 0)
	{
		parent.links.Reset(); // the child keeps only its own socket
		// _exit skips the exit handlers and stream flushing inherited from the parent, so the
		// child cannot run the test program's shutdown a second time.
		_exit(RunEcho(child));
	}
	child.links.Reset();

	const int count = 40;
	std::vector<CMemoryStream> sent;
	for (int i = 0; i < count; ++i)
	{
		sent.push_back(MakePayload(1 + (i * 1237) % 3000, i));
		parent.group.SendTo(1, sent.back());
	}
	bool byeSent = false;
	int status = -1;
	bool exited = false;
	for (int pass = 0; pass < MAX_PASSES && !exited; ++pass)
	{
		parent.Pass(PASS_SECONDS);
		// Waiting for all 40 echoes puts the closing message last; it is not echoed, so the final
		// count stays 40.
		if (!byeSent && parent.messages.size() >= static_cast<size_t>(count))
		{
			CMemoryStream bye;
			bye.Write(BYE, 3);
			parent.group.SendTo(1, bye);
			byeSent = true;
		}
		// WNOHANG returns 0 while the child runs, so the parent keeps passing and the child can
		// settle its last packets.
		exited = waitpid(pid, &status, WNOHANG) == pid;
		NPlatform::SleepMs(1);
	}
	if (!exited)
	{
		kill(pid, SIGKILL);
		// Reaps the killed child, so no zombie process outlives the test.
		waitpid(pid, &status, 0);
	}
	EXPECT_TRUE(exited);
	// Exit code 0 means the child saw the closing message and settled before its passes ran out.
	EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
	ASSERT_EQ(parent.messages.size(), static_cast<size_t>(count));
	for (int i = 0; i < count; ++i)
		EXPECT_TRUE(SamePayload(parent.messages[i].data, sent[i])) << i;
}
} // namespace NUdpStreamTest
