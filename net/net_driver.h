#pragma once
// The network driver: everything the multi-player game sees of the network.
// It owns one links manager and a worker thread that gives the network a pass
// every 100 ms, and keeps one network game: searching, connecting or
// connected, one reliable channel per other member, the group with its
// ordered delivery, the join handshake and the search for local games. The
// game starts it as host or client, sends byte streams to all members or to
// one, and polls an event queue. One process-wide lock guards every driver:
// the worker holds it for each pass, the game thread for every operation but
// Start and the three getters of single numbers.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <pthread.h>

#include "fileio/data_stream.h"
#include "misc/nstl/list.h"
#include "misc/nstl/string.h"
#include "misc/nstl/vector.h"
#include "misc/object_base.h"
#include "net/game_browser.h"
#include "net/group.h"
#include "net/join_handshake.h"
#include "net/links_manager.h"
#include "net/peer.h"
#include "platform/sockets/socket_wait.h"

namespace NNet
{
struct SNetDriverParams
{
	int32_t nTimeout = 60;     // seconds of silence after which a member is removed
	float fLifetime = 20.0f;   // packet acknowledgement limit, lost-packet memory, found-game listing
};

enum EDriverMode
{
	DRIVER_SEARCHING = 0,
	DRIVER_CONNECTED = 1,
	DRIVER_CONNECTING = 2,
};

enum ENetEventKind
{
	NET_EVENT_JOINED = 0,      // data: the member's 36-byte address record
	NET_EVENT_LEFT = 1,
	NET_EVENT_DIRECT = 2,      // id: the sender
	NET_EVENT_BROADCAST = 3,   // id: the sender; recipients: who confirmed it
	NET_EVENT_HOST_LEFT = 4,   // follows event 1 for client 0
	NET_EVENT_DROPPED = 5,     // this machine was dropped from the game
};

struct SNetEvent
{
	int nKind = 0;
	int nClientId = 0;
	nstl::vector<int> recipients;
	CMemoryStream data;
};

class IDriver : public CObjectBase
{
public:
	// Starts the worker; the driver keeps a plain reference to the links manager.
	virtual void Start(int32_t version, int32_t port, bool isClient, ILinksManager *links) = 0;
	virtual int GetMode() = 0;
	// 0, or the EJoinResult of the last failed attempt.
	virtual int GetLastResult() = 0;
	virtual void Connect(const SSocketAddress &host, CMemoryStream &payload) = 0;
	virtual void Host() = 0;
	virtual void SetGameInfo(const SGameInfo &info) = 0;
	virtual void ClearGameInfo() = 0;
	virtual void EnableJoins() = 0;
	virtual void DisableJoins() = 0;
	virtual bool GetFoundGame(int index, SSocketAddress *address, bool *versionDiffers, float *ping, SGameInfo *info) = 0;
	virtual void Unused0() = 0;
	// Copies the whole stream to every member; false outside a game.
	virtual bool SendToAll(CMemoryStream &data) = 0;
	virtual bool SendTo(int clientId, CMemoryStream &data) = 0;
	virtual void DropClient(int clientId) = 0;
	// The oldest event; recipients may be null.
	virtual bool ReceiveEvent(int *kind, int *clientId, nstl::vector<int> *recipients, CMemoryStream *data) = 0;
	// Average round-trip seconds; -1 for an unknown id.
	virtual float GetClientPing(int clientId) = 0;
	// Seconds since the last datagram of that member; -1 for an unknown id.
	virtual float GetClientLag(int clientId) = 0;
	// One pass of the network on the calling thread.
	virtual void Tick() = 0;
	virtual int GetOwnId() = 0;
	virtual void Unused1() = 0;
	virtual void Unused2() = 0;
	virtual void Unused3(int32_t) = 0;
	virtual nstl::string GetClientAddress(int clientId) = 0;
	virtual int GetClientPort(int clientId) = 0;
	// Valid until the next call.
	virtual const char *GetClientName(int clientId) = 0;
};

class CNetDriver : public IDriver
{
	OBJECT_NOCOPY_METHODS(CNetDriver);

public:
	CNetDriver() = default;
	CNetDriver(const SNetDriverParams &params, bool announce);
	~CNetDriver() override;

	void Start(int32_t version, int32_t port, bool isClient, ILinksManager *links) override;
	int GetMode() override { return nMode.load(); }
	int GetLastResult() override { return nLastResult.load(); }
	void Connect(const SSocketAddress &host, CMemoryStream &payload) override;
	void Host() override;
	void SetGameInfo(const SGameInfo &info) override;
	void ClearGameInfo() override;
	void EnableJoins() override;
	void DisableJoins() override;
	bool GetFoundGame(int index, SSocketAddress *address, bool *versionDiffers, float *ping, SGameInfo *info) override;
	void Unused0() override {}
	bool SendToAll(CMemoryStream &data) override;
	bool SendTo(int clientId, CMemoryStream &data) override;
	void DropClient(int clientId) override;
	bool ReceiveEvent(int *kind, int *clientId, nstl::vector<int> *recipients, CMemoryStream *data) override;
	float GetClientPing(int clientId) override;
	float GetClientLag(int clientId) override;
	void Tick() override;
	int GetOwnId() override { return nOwnId.load(); }
	void Unused1() override {}
	void Unused2() override {}
	void Unused3(int32_t) override {}
	nstl::string GetClientAddress(int clientId) override;
	int GetClientPort(int clientId) override;
	const char *GetClientName(int clientId) override;

	// Start without a worker: the caller gives every pass with Tick or Pass.
	// Tests drive the driver this way on one thread with an injected clock.
	void StartWithoutWorker(int32_t version, int32_t port, bool isClient, ILinksManager *links);
	// One pass of dt seconds, under the lock (Tick measures dt itself).
	void Pass(float dt);
	// Every later Tick counts this many seconds instead of the time measured
	// since the last pass (0: measured). Tests over the in-memory network,
	// whose time moves only when the test says, give simulated passes this way.
	void SetTickSeconds(float seconds) { fTickSeconds = seconds; }
	bool IsWorkerRunning() const { return bWorkerRunning; }
	int32_t GetGameKey();
	int GetPeerCount();

private:
	SNetDriverParams params;
	bool bAnnounce = true;
	bool bIsClient = false;
	nstl::list<SPeer> peers;
	std::atomic<int> nMode{DRIVER_SEARCHING};
	std::atomic<int> nLastResult{JOIN_RESULT_NONE};
	std::atomic<int> nOwnId{0}; // mirrors the handshake's own id for lock-free reading
	int64_t nTickStamp = 0;     // performance-counter reading of the last pass
	std::atomic<float> fTickSeconds{0.0f};
	CGameBrowser discovery;
	CJoinHandshake handshake;
	CGroup group;
	nstl::list<SNetEvent> events;
	bool bAcceptJoins = false;
	CPtr<ILinksManager> links;
	int32_t nPort = 0;
	SSocketAddress source; // of the datagram being handled
	CMemoryStream incoming;
	CMemoryStream datagram; // the one writer of outgoing datagrams
	nstl::string clientName;

	// The worker and its hand-shake with Start and the destructor.
	pthread_t worker{};
	bool bWorkerRunning = false;
	std::mutex workerMutex;
	std::condition_variable workerSignal;
	bool bWorkerStarted = false; // guarded by workerMutex
	std::atomic<bool> bStop{false};
	// Wakes the worker for a pass before its period is up: a message to
	// send, or the stop.
	NPlatform::TWakeEventHandle wakeEvent = NPlatform::INVALID_WAKE_EVENT_HANDLE;

	void StartCommon(int32_t version, int32_t port, bool isClient, ILinksManager *linksManager);
	static void *WorkerThread(void *driver);
	void RunWorker();
	void StopWorker();
	void SendLeaveNotices();

	SPeer *FindPeer(int clientId);
	void DeletePeers(int clientId);
	void QueueEvent(int kind, int clientId);
	bool Send(const SSocketAddress &to);

	void RunPass(float dt);
	void ReceivePass();
	void OnJoinRequest(const uint8_t *bytes, int size);
	void OnLeaveNotice(const uint8_t *bytes, int size);
	// False: the rest of the receive pass waits for the next pass.
	bool OnAddressProbe(const uint8_t *bytes, int size);
	void OnDropNotice(const uint8_t *bytes, int size);
	void ConnectingStep();
	// Drop notices for members the group removed, then the group's events
	// turned into peers and driver events.
	void TakeGroupChanges();
	void ConnectedStep(float dt);
};

// A driver as the multi-player game makes it (timeout 60, lifetime 20, announce).
CNetDriver *CreateNetDriver(const SNetDriverParams &params, bool announce);
} // namespace NNet
