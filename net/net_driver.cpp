// The network driver's operations, the process-wide lock and the worker thread.
#include "net/net_driver.h"

#include <chrono>
#include <cstdio>

#include "net/datagrams.h"
#include "platform/clock.h"

namespace NNet
{
namespace
{
// The one lock of every driver in the process. A constant-initialised mutex
// exists before the program's entry and needs no clean-up at exit.
std::mutex driverLock;

constexpr size_t WORKER_STACK_BYTES = 1048576;
constexpr int WORKER_PERIOD_MS = 100;

int64_t ReadStamp() { return NPlatform::GetPerformanceCounter(); }

float SecondsBetween(int64_t from, int64_t to)
{
	const int64_t frequency = NPlatform::GetPerformanceFrequency();
	if (frequency <= 0)
		return 0;
	return static_cast<float>(static_cast<double>(to - from) / static_cast<double>(frequency));
}
} // namespace

CNetDriver::CNetDriver(const SNetDriverParams &driverParams, bool announce) : params(driverParams), bAnnounce(announce) {}

CNetDriver *CreateNetDriver(const SNetDriverParams &params, bool announce) { return new CNetDriver(params, announce); }

CNetDriver::~CNetDriver()
{
	// The worker is stopped first, so that it never waits for the lock that
	// this thread is about to take.
	StopWorker();
	// Closed only after the join, because the worker waits on this event.
	NPlatform::CloseWakeEvent(wakeEvent);
	std::lock_guard<std::mutex> guard(driverLock);
	SendLeaveNotices();
	links = nullptr;
}

// Writes the state without the driver lock, so both callers stop the worker first. bStop is
// cleared here because a stopped worker leaves it set, and Tick would then do nothing. The fresh
// stamp keeps the time before the start out of the first measured pass.
void CNetDriver::StartCommon(int32_t version, int32_t port, bool isClient, ILinksManager *linksManager)
{
	links = linksManager;
	discovery.SetVersion(version);
	handshake.SetVersion(version);
	nPort = port;
	nMode = DRIVER_SEARCHING;
	nLastResult = JOIN_RESULT_NONE;
	bAcceptJoins = true;
	nTickStamp = ReadStamp();
	bIsClient = isClient;
	bStop = false;
}

void CNetDriver::Start(int32_t version, int32_t port, bool isClient, ILinksManager *linksManager)
{
	StopWorker();
	StartCommon(version, port, isClient, linksManager);
	pthread_attr_t attributes;
	pthread_attr_init(&attributes);
	pthread_attr_setstacksize(&attributes, WORKER_STACK_BYTES);
	{
		std::lock_guard<std::mutex> guard(workerMutex);
		// Reset before the thread exists: a true left by an earlier worker would end the wait
		// below at once.
		bWorkerStarted = false;
	}
	if (wakeEvent == NPlatform::INVALID_WAKE_EVENT_HANDLE)
		wakeEvent = NPlatform::OpenWakeEvent();
	bWorkerRunning = pthread_create(&worker, &attributes, &CNetDriver::WorkerThread, this) == 0;
	pthread_attr_destroy(&attributes);
	// Without a thread nobody would set bWorkerStarted, and the wait below would never end.
	if (!bWorkerRunning)
		return;
	std::unique_lock<std::mutex> wait(workerMutex);
	workerSignal.wait(wait, [this] { return bWorkerStarted; });
}

void CNetDriver::StartWithoutWorker(int32_t version, int32_t port, bool isClient, ILinksManager *linksManager)
{
	StopWorker();
	StartCommon(version, port, isClient, linksManager);
}

void *CNetDriver::WorkerThread(void *driver)
{
	static_cast<CNetDriver *>(driver)->RunWorker();
	return nullptr;
}

void CNetDriver::RunWorker()
{
	{
		std::lock_guard<std::mutex> guard(workerMutex);
		bWorkerStarted = true;
	}
	workerSignal.notify_all();
	// The links manager stays the same while the worker runs (Start stops
	// the worker before it takes another one).
	const NPlatform::TSocketHandle socket = !links ? NPlatform::INVALID_SOCKET_HANDLE : links->GetSocket();
	while (!bStop)
	{
		// A pass at least once a period, and at once when a datagram arrives
		// or a message waits to be sent: a message never waits for a timed
		// pass on either side. The stop wakes the wait too.
		NPlatform::WaitForSocketOrWake(socket, wakeEvent, WORKER_PERIOD_MS);
		if (bStop)
			break;
		Tick();
	}
}

void CNetDriver::StopWorker()
{
	// Joining a thread that was never created is undefined, so without a worker this does nothing
	// and may be called before any start.
	if (!bWorkerRunning)
		return;
	{
		std::lock_guard<std::mutex> guard(workerMutex);
		// Set before the wake, so that the woken worker sees it instead of waiting out another
		// period.
		bStop = true;
	}
	workerSignal.notify_all();
	NPlatform::SignalWakeEvent(wakeEvent);
	// The caller must not hold driverLock: the worker may be waiting for it in Tick, and the join
	// would never return.
	pthread_join(worker, nullptr);
	bWorkerRunning = false;
}

// Runs under driverLock, since it writes into the shared datagram buffer. In searching mode
// nothing is sent.
void CNetDriver::SendLeaveNotices()
{
	if (!links)
		return;
	switch (nMode.load())
	{
	case DRIVER_CONNECTING:
		// Not admitted yet: the host knows this machine only by its address.
		WriteClientIdNotice(datagram, DATAGRAM_LEAVE_NOTICE, -1);
		Send(handshake.GetHostAddress());
		break;
	case DRIVER_CONNECTED:
		// A client that does not announce tells only the host, member 0; otherwise every peer gets
		// a notice, each carrying that peer's own id.
		if (bIsClient && !bAnnounce)
		{
			if (SPeer *host = FindPeer(0))
			{
				WriteClientIdNotice(datagram, DATAGRAM_LEAVE_NOTICE, 0);
				Send(host->address);
			}
			break;
		}
		for (SPeer &peer : peers)
		{
			WriteClientIdNotice(datagram, DATAGRAM_LEAVE_NOTICE, peer.nClientId);
			Send(peer.address);
		}
		break;
	default:
		break;
	}
}

void CNetDriver::Connect(const SSocketAddress &host, CMemoryStream &payload)
{
	std::lock_guard<std::mutex> guard(driverLock);
	// Mode and handshake change under one lock: a pass that saw the connecting mode with an idle
	// handshake would report JOIN_RESULT_NO_ANSWER and fall back to searching.
	nMode = DRIVER_CONNECTING;
	handshake.Begin(host, payload, static_cast<int32_t>(NPlatform::GetTickCountMs()));
}

void CNetDriver::Host()
{
	std::lock_guard<std::mutex> guard(driverLock);
	// OnJoinRequest admits machines only in this mode, and only when bIsClient is false.
	nMode = DRIVER_CONNECTED;
}

void CNetDriver::SetGameInfo(const SGameInfo &info)
{
	// Serialised before the lock: only storing the result needs it.
	SGameInfo copy = info;
	CMemoryStream serialized;
	WriteGameInfo(copy, &serialized);
	std::lock_guard<std::mutex> guard(driverLock);
	discovery.SetDescription(serialized);
}

void CNetDriver::ClearGameInfo()
{
	std::lock_guard<std::mutex> guard(driverLock);
	discovery.ClearDescription();
}

void CNetDriver::EnableJoins()
{
	std::lock_guard<std::mutex> guard(driverLock);
	bAcceptJoins = true;
}

void CNetDriver::DisableJoins()
{
	std::lock_guard<std::mutex> guard(driverLock);
	// Closes the game to new addresses only; a repeated request that belongs to a member's pending
	// join is still answered with an accept.
	bAcceptJoins = false;
}

bool CNetDriver::GetFoundGame(int index, SSocketAddress *address, bool *versionDiffers, float *ping, SGameInfo *info)
{
	std::lock_guard<std::mutex> guard(driverLock);
	const SFoundGame *game = discovery.GetFoundGame(index);
	if (game == nullptr)
		return false;
	*address = game->address;
	*versionDiffers = game->bVersionDiffers;
	*ping = game->fPing;
	// Read from a copy, because reading moves the stream position and the stored description has
	// to serve later calls.
	CMemoryStream description = game->description;
	ReadGameInfo(description, info);
	return true;
}

bool CNetDriver::SendToAll(CMemoryStream &data)
{
	std::lock_guard<std::mutex> guard(driverLock);
	if (nMode != DRIVER_CONNECTED)
		return false;
	CMemoryStream copy = data;
	group.Broadcast(copy);
	// A pass moves the group's outgoing messages into the peers' channels; the wake starts that
	// pass now instead of up to 100 ms later.
	NPlatform::SignalWakeEvent(wakeEvent);
	return true;
}

bool CNetDriver::SendTo(int clientId, CMemoryStream &data)
{
	std::lock_guard<std::mutex> guard(driverLock);
	if (nMode != DRIVER_CONNECTED || FindPeer(clientId) == nullptr)
		return false;
	CMemoryStream copy = data;
	group.SendTo(clientId, copy);
	NPlatform::SignalWakeEvent(wakeEvent);
	return true;
}

void CNetDriver::DropClient(int clientId)
{
	std::lock_guard<std::mutex> guard(driverLock);
	// Only the group changes here. The peer entry stays until a pass runs TakeGroupChanges, which
	// needs its address for the drop notice and deletes it on the group's gone event.
	if (FindPeer(clientId) != nullptr)
		group.RemoveMember(clientId, bAnnounce);
}

bool CNetDriver::ReceiveEvent(int *kind, int *clientId, nstl::vector<int> *recipients, CMemoryStream *data)
{
	std::lock_guard<std::mutex> guard(driverLock);
	if (events.empty())
		return false;
	// A reference into the queue, so everything is copied out before pop_front destroys the event.
	SNetEvent &event = events.front();
	*kind = event.nKind;
	*clientId = event.nClientId;
	if (recipients != nullptr)
		*recipients = event.recipients;
	*data = event.data;
	data->Seek(0);
	events.pop_front();
	return true;
}

float CNetDriver::GetClientPing(int clientId)
{
	std::lock_guard<std::mutex> guard(driverLock);
	const SPeer *peer = FindPeer(clientId);
	return peer != nullptr ? peer->tracker.GetAverageTime() : -1.0f;
}

float CNetDriver::GetClientLag(int clientId)
{
	std::lock_guard<std::mutex> guard(driverLock);
	const SPeer *peer = FindPeer(clientId);
	return peer != nullptr ? peer->tracker.GetSilence() : -1.0f;
}

nstl::string CNetDriver::GetClientAddress(int clientId)
{
	std::lock_guard<std::mutex> guard(driverLock);
	const SPeer *peer = FindPeer(clientId);
	return peer != nullptr ? FormatHost(peer->address) : nstl::string();
}

int CNetDriver::GetClientPort(int clientId)
{
	std::lock_guard<std::mutex> guard(driverLock);
	const SPeer *peer = FindPeer(clientId);
	return peer != nullptr ? peer->address.nPort : 0;
}

const char *CNetDriver::GetClientName(int clientId)
{
	std::lock_guard<std::mutex> guard(driverLock);
	// The text is kept in a member so that the returned pointer outlasts this call; the next call,
	// for whichever client, overwrites it.
	if (const SPeer *peer = FindPeer(clientId))
		clientName = FormatAddress(peer->address);
	else
	{
		char text[40];
		std::snprintf(text, sizeof(text), "Invalid client %d", clientId);
		clientName = text;
	}
	return clientName.c_str();
}

int32_t CNetDriver::GetGameKey()
{
	std::lock_guard<std::mutex> guard(driverLock);
	return handshake.GetGameKey();
}

int CNetDriver::GetPeerCount()
{
	std::lock_guard<std::mutex> guard(driverLock);
	return static_cast<int>(peers.size());
}

void CNetDriver::Tick()
{
	std::lock_guard<std::mutex> guard(driverLock);
	// bStop is tested again under the lock, since the stop may have come while this thread waited
	// for it.
	if (bStop || !links)
		return;
	const int64_t now = ReadStamp();
	const float fixed = fTickSeconds.load();
	const float dt = fixed > 0.0f ? fixed : SecondsBetween(nTickStamp, now);
	// Moved on even when a fixed step is used, so that a return to measured time does not count
	// the ticks already given.
	nTickStamp = now;
	RunPass(dt);
}

void CNetDriver::Pass(float dt)
{
	std::lock_guard<std::mutex> guard(driverLock);
	if (!links)
		return;
	RunPass(dt);
}

// Callers hold driverLock, which is not recursive, so this helper must not take it. The pointer is
// good until that peer is erased.
SPeer *CNetDriver::FindPeer(int clientId)
{
	for (SPeer &peer : peers)
		if (peer.nClientId == clientId)
			return &peer;
	return nullptr;
}

void CNetDriver::DeletePeers(int clientId)
{
	for (auto it = peers.begin(); it != peers.end();)
		it = it->nClientId == clientId ? peers.erase(it) : ++it;
}

void CNetDriver::QueueEvent(int kind, int clientId)
{
	// Callers add recipients and data through events.back() before they release the lock, so
	// ReceiveEvent never sees a half-filled event.
	events.push_back(SNetEvent());
	events.back().nKind = kind;
	events.back().nClientId = clientId;
}
} // namespace NNet
